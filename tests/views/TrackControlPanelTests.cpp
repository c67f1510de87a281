/*
 * Checks the two track control panels, the original track's and a stem's, against a project held
 * in a value tree. The tests change node properties and look at the controls, or operate the
 * controls and look at the nodes, while a WriteRecorder lists the property writes and
 * CapturedAnalytics the logged events. Together they pin down that a model change reaches the
 * controls without being written back or logged. Clicks and some slider writes arrive through the
 * message queue, so messages must be pumped before the result is checked.
 */
#include "support/CapturedAnalytics.h"
#include "support/WriteRecorder.h"
#include "support/views/TrackAreaFixture.h"
#include "views/TrackControlPanelOriginalView.h"
#include "views/TrackControlPanelStemView.h"

namespace
{
using test_support::pumpMessagesFor;
using test_support::WriteRecorder;

class TrackControlPanelTest : public views_test::TrackAreaFixture
{
protected:
    // Stems are addressed by index, not by type: index 3 of this separation holds type 4, while
    // indices 0 to 2 happen to equal their types.
    TrackControlPanelTest() { addSeparation (0, {0, 1, 2, 4}); }

    // Goes down the tree in two steps, project to separation 0 and then to the stem at the index.
    // The panel reads its node while being built, so tests set the properties they want shown at
    // the start before calling this.
    std::unique_ptr<UI::TrackControlPanelStemView> makeStemPanel (int index, juce::KeyPress key = {})
    {
        const auto separation = KovraValueTree::withIndexPrefix (projectHandle(), 0);
        auto panel = std::make_unique<UI::TrackControlPanelStemView> (
            KovraValueTree::withIndexPrefix (separation, index), juce::String(), juce::Colour (0xff4dbde6),
            key);
        panel->setSize (200, 150);
        return panel;
    }

    static void click (juce::Button& button)
    {
        // triggerClick only posts the click, so without the pumping the button's handler would not
        // have run when the caller checks the model.
        button.triggerClick();
        pumpMessagesFor (30);
    }

    /** The off icon's paths are white (or grey while inactive); the on icon is the same in black. */
    static bool iconHasColour (const juce::Drawable& icon, juce::uint32 argb)
    {
        // replaceColour changes the drawable and reports whether it found the colour. Working on a
        // copy keeps the panel's icon intact for the next check; the red itself is of no interest.
        auto copy = icon.createCopy();
        return copy->replaceColour (juce::Colour (argb), juce::Colours::red);
    }
};
} // namespace

TEST_F (TrackControlPanelTest, SourceWritesActivatedLogsTheClickAndFollowsTheModelSilently)
{
    UI::TrackControlPanelOriginalView panel (projectHandle(), "Original");
    panel.setSize (200, 75);
    auto& source = panel.getSourceButton();
    EXPECT_EQ (source.getButtonText(), "Source");
    EXPECT_EQ (source.getTooltip(), "Activate Original Source");
    EXPECT_FALSE (source.getToggleState());
    EXPECT_EQ (panel.getNameLabel().getText(), "Original");

    test_support::CapturedAnalytics analytics;
    // Attached after the panel is built, so the list holds nothing but what the click causes.
    WriteRecorder recorder (originalNode());
    click (source);

    EXPECT_EQ (originalNode()[ids::activated], juce::var (true));
    EXPECT_EQ (recorder.names(), juce::StringArray ("activated"));
    ASSERT_EQ (analytics.names(), juce::StringArray ("button_original_track_source"));
    EXPECT_EQ (analytics.events[0].parameters["ButtonState"], "On");
    EXPECT_EQ (analytics.events[0].type, 0);

    // The model is changed directly here, in both directions. The button has to follow at once,
    // and the event count must stay at the one from the click.
    originalNode().setProperty (ids::activated, false, nullptr);
    EXPECT_FALSE (source.getToggleState());
    originalNode().setProperty (ids::activated, true, nullptr);
    EXPECT_TRUE (source.getToggleState());
    EXPECT_EQ (analytics.events.size(), 1u);

    // One row: the name 100 px and the button 60 px, spread evenly.
    EXPECT_EQ (panel.getNameLabel().getWidth(), 100);
    // The 200 px leave 40 px beside the two items, 20 px for each, half on either side: the name
    // covers 10 to 110, the button 130 to 190.
    EXPECT_EQ (panel.getNameLabel().getX(), 10);
    EXPECT_EQ (source.getX(), 130);
    EXPECT_EQ (source.getWidth(), 60);
}

TEST_F (TrackControlPanelTest, StemPanelShowsItsNodeAndWritesTheRoundedGainBack)
{
    auto node = stemNode (0, 1);
    node.setProperty (ids::gain, 0.7, nullptr);
    node.setProperty (ids::strength, 12.0, nullptr);
    node.setProperty (ids::bypass, false, nullptr);
    node.setProperty (ids::mute, true, nullptr);

    auto panel = makeStemPanel (1);
    EXPECT_EQ (panel->getNameLabel().getText(), "Drums");
    EXPECT_TRUE (panel->isMuted());
    EXPECT_FALSE (panel->isSoloed());
    EXPECT_TRUE (panel->getDebleedButton().getToggleState());
    EXPECT_TRUE (panel->getStrengthSlider().isEnabled());
    EXPECT_EQ (panel->getDebleedButton().findColour (juce::TextButton::buttonOnColourId),
               juce::Colour (0xfffbae42));

    // The recorder must be in place before messages are pumped, because the gain is written back
    // during that pumping and not while the panel is built.
    WriteRecorder recorder (node);
    pumpMessagesFor (50);

    // The slider holds single precision; its echo stores that, and the strength's echo changes nothing.
    EXPECT_EQ (panel->getVolumeSlider().getValue(), (double)0.7f);
    // 0.7 has no exact single precision form, so the slider's value differs from the node's and
    // counts as a change. 12.0 is exact, so storing it again is no change and "strength" stays out
    // of the list.
    EXPECT_EQ (node[ids::gain], juce::var ((double)0.7f));
    EXPECT_EQ (panel->getStrengthSlider().getValue(), 12.0);
    EXPECT_EQ (recorder.names(), juce::StringArray ("gain"));

    // Later changes of "strength" are not shown; the other properties are, without a write.
    recorder.clear();
    node.setProperty (ids::strength, 20.0, nullptr);
    node.setProperty (ids::solo, true, nullptr);
    node.setProperty (ids::mute, false, nullptr);
    node.setProperty (ids::bypass, true, nullptr);
    pumpMessagesFor (30);
    EXPECT_EQ (panel->getStrengthSlider().getValue(), 12.0);
    EXPECT_TRUE (panel->isSoloed());
    EXPECT_FALSE (panel->isMuted());
    EXPECT_FALSE (panel->getDebleedButton().getToggleState());
    EXPECT_FALSE (panel->getStrengthSlider().isEnabled());
    // These are the test's own four writes in their order; a further name would mean that the
    // panel answered a model change with a write.
    EXPECT_EQ (recorder.names(), juce::StringArray ({"strength", "solo", "mute", "bypass"}));
}

TEST_F (TrackControlPanelTest, DebleedTogglesBypassAndTheStrengthSliderOnlyWhileActive)
{
    auto panel = makeStemPanel (0);
    auto node = stemNode (0, 0);
    auto& debleed = panel->getDebleedButton();
    auto& strength = panel->getStrengthSlider();
    EXPECT_FALSE (strength.isEnabled());
    // Asserted because the icon is dereferenced below; a panel whose stem type is unknown has no
    // on icon.
    ASSERT_NE (panel->getOnIcon(), nullptr);
    EXPECT_TRUE (iconHasColour (*panel->getOffIcon(), 0xffffffff));
    EXPECT_TRUE (iconHasColour (*panel->getOnIcon(), 0xff000000));

    click (debleed);
    // The property is the inverse of the button: De-bleed on stores bypass as false, off stores
    // true.
    EXPECT_EQ (node[ids::bypass], juce::var (false));
    EXPECT_TRUE (debleed.getToggleState());
    EXPECT_EQ (debleed.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff4dbde6));
    EXPECT_TRUE (strength.isEnabled());

    click (debleed);
    EXPECT_EQ (node[ids::bypass], juce::var (true));
    EXPECT_FALSE (strength.isEnabled());

    // An inactive stem: De-bleed and strength disabled, the symbol grey; Volume, Solo and Mute still work.
    click (debleed);
    // De-bleed was switched on again first, so the disabled strength slider can only come from the
    // inactive stem and not from the bypass.
    panel->setActive (false);
    EXPECT_FALSE (debleed.isEnabled());
    EXPECT_FALSE (strength.isEnabled());
    EXPECT_TRUE (iconHasColour (*panel->getOffIcon(), 0xff808080));
    EXPECT_FALSE (iconHasColour (*panel->getOffIcon(), 0xffffffff));

    for (juce::Component* control :
         {(juce::Component*)&panel->getVolumeSlider(), (juce::Component*)&panel->getSoloButton(),
          (juce::Component*)&panel->getMuteButton()})
        EXPECT_TRUE (control->isEnabled());

    click (panel->getMuteButton());
    EXPECT_EQ (node[ids::mute], juce::var (true));

    panel->setActive (true);
    // Bypass is still false from the third click, so activating the stem is enough to bring the
    // slider back.
    EXPECT_TRUE (strength.isEnabled());
    EXPECT_TRUE (iconHasColour (*panel->getOffIcon(), 0xffffffff));

    // The strength slider's double-click returns to the default strength and writes it.
    strength.setValue (30.0, juce::sendNotificationSync);
    EXPECT_EQ (node[ids::strength], juce::var (30.0));
    // The synchronous notification above and the direct mouse call both write before they return,
    // so no messages are pumped here.
    strength.mouseDoubleClick (views_test::mouseAt (strength, {20.0f, 10.0f}, {20.0f, 10.0f}, false));
    EXPECT_EQ (node[ids::strength], juce::var (4.0));
}

TEST_F (TrackControlPanelTest, ShortcutKeyClicksDebleedAndNamesItselfInTheTooltip)
{
    const juce::KeyPress key ('x', juce::ModifierKeys(), 'x');
    auto panel = makeStemPanel (0, key);
    EXPECT_TRUE (panel->getDebleedButton().isRegisteredForShortcut (key));
    EXPECT_EQ (panel->getDebleedButton().getTooltip(), "Activate De-bleed (X)");

    // A default KeyPress is not a valid key: the button gets no shortcut and the tooltip no
    // bracketed key name.
    auto keyless = makeStemPanel (1);
    EXPECT_FALSE (keyless->getDebleedButton().isRegisteredForShortcut (key));
    EXPECT_EQ (keyless->getDebleedButton().getTooltip(), "Activate De-bleed");
}

TEST_F (TrackControlPanelTest, SoloAndMuteLogWithTheStemNameAndAnUnknownTypeKeepsTheDefaultColour)
{
    // Set before the panel is built, so it starts with a type that has no icon, name or colour of
    // its own.
    stemNode (0, 3).setProperty (ids::type, 7, nullptr);
    auto drums = makeStemPanel (1);
    auto unknown = makeStemPanel (3);
    test_support::CapturedAnalytics analytics;

    click (drums->getSoloButton());
    click (drums->getMuteButton());
    click (unknown->getSoloButton());
    EXPECT_EQ (stemNode (0, 1)[ids::solo], juce::var (true));
    EXPECT_EQ (stemNode (0, 1)[ids::mute], juce::var (true));

    // Asserted because the events are indexed below. The model name of a button's event is in its
    // parameters, so both solo clicks share one event name.
    ASSERT_EQ (analytics.names(), juce::StringArray ({"button_solo", "button_mute", "button_solo"}));
    EXPECT_EQ (analytics.events[0].parameters["label"], "Drums");
    EXPECT_EQ (analytics.events[0].parameters["ButtonState"], "On");
    EXPECT_EQ (analytics.events[1].parameters["LABEL"], "Drums"); // keys compare without case
    EXPECT_EQ (analytics.events[2].parameters["label"], "");

    EXPECT_EQ (unknown->getOnIcon(), nullptr);
    EXPECT_EQ (unknown->getDebleedButton().findColour (juce::TextButton::buttonOnColourId),
               juce::Colour (0xffd6d8dc));
}

TEST_F (TrackControlPanelTest, LayoutKeepsTheDebleedRowAtItsWidthAndCutsLongNames)
{
    stemNode (0, 0).setProperty (ids::trackName, "A stem name far too long for its place", nullptr);
    auto panel = makeStemPanel (0);
    panel->setSize (200, 150);

    const auto label = panel->getDebleedLabel().getBounds();
    const auto button = panel->getDebleedButton().getBounds();
    // Label, slider and button together span 175 px, the same as the volume slider, although the
    // panel is 200 px wide.
    EXPECT_EQ (button.getRight() - label.getX(), 175);
    EXPECT_EQ (panel->getStrengthSlider().getX(), label.getRight());
    EXPECT_EQ (button.getWidth(), 30);
    EXPECT_EQ (button.getHeight(), 20);
    EXPECT_EQ (panel->getSoloButton().getRight(), panel->getMuteButton().getX());
    EXPECT_EQ (panel->getVolumeSlider().getWidth(), 175);
    EXPECT_EQ (panel->getNameLabel().getWidth(), 100);
    // A minimum scale of 1 forbids squeezing the text, so a name wider than 100 px is cut instead
    // of being drawn narrower.
    EXPECT_EQ (panel->getNameLabel().getMinimumHorizontalScale(), 1.0f);

    // The upper block and the De-bleed row lie between the two spacers, in that order.
    EXPECT_GE (panel->getNameLabel().getY(), 10);
    // With a height of 150 px and 10 px kept free at the top and bottom, the contents have to stay
    // between 10 and 140.
    EXPECT_LE (panel->getVolumeSlider().getBottom(), label.getY());
    EXPECT_LE (label.getBottom(), 140);
}
