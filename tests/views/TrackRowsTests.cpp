/*
 * Drives a view of separated stems by clicking its Solo and Mute buttons, then checks the result
 * in the rows and in the stem nodes' "activated" property. Each view test adds a separation to the
 * model before it builds the view, because the view takes its rows from those nodes. One plain
 * test covers the activation rule itself, and the view tests check that clicks, model writes and
 * the original's switch lead to the same outcome. The last ones cover row order, geometry and
 * missing nodes.
 */
#include "support/WriteRecorder.h"
#include "support/views/TrackAreaFixture.h"
#include "views/SeparatedTracksView.h"
#include "views/StemActivation.h"

namespace
{
using test_support::pumpMessagesFor;
using test_support::WriteRecorder;

class TrackRowsTest : public views_test::TrackAreaFixture
{
protected:
    std::unique_ptr<UI::SeparatedTracksView> makeStems (int separationType, bool originalActivated = false)
    {
        auto view = std::make_unique<UI::SeparatedTracksView> (
            KovraValueTree::withNamePrefix (projectHandle(), juce::String (separationType)), cache,
            originalActivated);
        // The top of 115 makes positions in the parent differ from positions inside the view,
        // which getRowsBottom() depends on.
        view->setBounds (0, 115, 900, 600);
        return view;
    }

    /** The "activated" of every stem node of the separation, in row order. */
    std::vector<bool> activated (int separationType, int count) const
    {
        std::vector<bool> result;

        for (int i = 0; i < count; ++i)
            result.push_back (stemNode (separationType, i)[ids::activated]);

        return result;
    }

    static void click (juce::Button& button)
    {
        // triggerClick() only posts a message, so the button acts while the loop is pumped;
        // without the pump a test would read the old state.
        button.triggerClick();
        pumpMessagesFor (30);
    }

    /** Holds modifier keys as the framework last saw them, for the length of a scope. */
    struct HeldKeys
    {
        // The button reads these modifiers when the posted click is handled, so the object has to
        // live until click() returns.
        explicit HeldKeys (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
        // Resets to no keys, not to the earlier value, so nested scopes would lose the outer keys.
        ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };
};
} // namespace

TEST (StemActivation, TheRuleTableDecidesEveryCombination)
{
    // The rule in words: heard when the original is not, Mute is off, and Solo is on or no unmuted stem is.
    for (int bits = 0; bits < 16; ++bits)
    {
        // Each bit is one input. For example, 8 is an unsoloed stem while another is soloed, so
        // silent; 12 adds its own Solo, so it is heard.
        const bool original = bits & 1, mute = bits & 2, solo = bits & 4, anySoloed = bits & 8;
        const auto expected = ! original && ! mute && (solo || ! anySoloed);
        EXPECT_EQ (UI::StemActivation::isActive (original, mute, solo, anySoloed), expected) << bits;
        EXPECT_EQ (UI::StemActivation::isAudible (mute, solo, anySoloed), ! mute && (solo || ! anySoloed))
            << bits;
    }

    // A stem that is both muted and soloed does not count as soloed, so it cannot silence the
    // others.
    EXPECT_FALSE (UI::StemActivation::countsAsSoloed (true, true));
    EXPECT_TRUE (UI::StemActivation::countsAsSoloed (false, true));

    // Solo adds to the others only when Shift or Ctrl is the sole flag; both together, or Shift
    // with a mouse button flag, make it exclusive again.
    const std::pair<int, bool> keys[] = {
        {0, true},
        {juce::ModifierKeys::shiftModifier, false},
        {juce::ModifierKeys::ctrlModifier, false},
        {juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, true},
        {juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier, true},
        {juce::ModifierKeys::altModifier, true}};

    for (const auto& [flags, exclusive] : keys)
        EXPECT_EQ (UI::StemActivation::soloIsExclusive (juce::ModifierKeys (flags)), exclusive) << flags;
}

TEST_F (TrackRowsTest, SoloIsExclusiveUnlessShiftOrCtrlAloneIsHeld)
{
    addSeparation (0, {0, 1, 2, 4});
    auto view = makeStems (0);
    const auto& rows = view->getRows();
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (activated (0, 4), std::vector<bool> (4, true));

    click (rows[0]->getPanel().getSoloButton());
    EXPECT_EQ (activated (0, 4), (std::vector<bool>{true, false, false, false}));

    // An exclusive Solo also clears the earlier one, in the row and in its node alike.
    click (rows[1]->getPanel().getSoloButton());
    EXPECT_FALSE (rows[0]->isSoloed());
    EXPECT_EQ (stemNode (0, 0)[ids::solo], juce::var (false));
    EXPECT_EQ (activated (0, 4), (std::vector<bool>{false, true, false, false}));

    for (const auto held : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier})
    {
        // Scoped to one pass, so Shift is released before Ctrl is held; the two together would be
        // exclusive.
        HeldKeys keys (held);
        click (rows[held == juce::ModifierKeys::shiftModifier ? 2 : 3]->getPanel().getSoloButton());
    }

    // Rows 2 and 3 joined the Solo of row 1, while row 0 stays silent as the only one without it.
    EXPECT_EQ (activated (0, 4), (std::vector<bool>{false, true, true, true}));

    // A write from the model itself is a Solo like any other.
    stemNode (0, 0).setProperty (ids::solo, true, nullptr);
    // No messages are pumped here: the view has to answer the property change before setProperty()
    // returns.
    EXPECT_EQ (activated (0, 4), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE (rows[0]->getPanel().isSoloed());
}

TEST_F (TrackRowsTest, AMutedSoloSilencesNobodyAndTheOriginalSilencesEverything)
{
    addSeparation (0, {0, 1, 2, 4});
    auto view = makeStems (0);
    const auto& rows = view->getRows();

    click (rows[2]->getPanel().getSoloButton());
    click (rows[2]->getPanel().getMuteButton());
    // Once muted, the Solo of row 2 no longer counts, so the rows without Solo are heard and only
    // row 2 is silent.
    EXPECT_EQ (activated (0, 4), (std::vector<bool>{true, true, false, true}));

    view->setOriginalActivated (true);
    EXPECT_EQ (activated (0, 4), std::vector<bool> (4, false));
    EXPECT_FALSE (rows[0]->getWaveform().isEnabled());

    // The export dialog hears them by their own buttons.
    const auto states = view->getStemStates();
    ASSERT_EQ (states.size(), 4u);
    EXPECT_TRUE (states[0].audible);
    EXPECT_FALSE (states[2].audible);
    // Row 3 holds stem 4, as the separation skips 3: names follow the stem, not the row index.
    EXPECT_EQ (states[3].trackName, "Other");

    view->setOriginalActivated (false);
    // Mute and Solo outlast the original's turn, so switching it off restores the earlier pattern.
    EXPECT_EQ (activated (0, 4), (std::vector<bool>{true, true, false, true}));
    EXPECT_TRUE (rows[0]->getWaveform().isEnabled());
    EXPECT_FALSE (rows[2]->getWaveform().isEnabled());
}

TEST_F (TrackRowsTest, EachRealChangeOfActivatedNotifiesOnce)
{
    addSeparation (0, {0, 1});
    auto view = makeStems (0);
    // Attached after the view is built, so the counts leave out whatever its construction wrote.
    WriteRecorder stem0 (stemNode (0, 0));
    WriteRecorder stem1 (stemNode (0, 1));

    click (view->getRows()[0]->getPanel().getSoloButton());
    EXPECT_EQ (stem0.count ("activated"), 0); // stays heard
    EXPECT_EQ (stem1.count ("activated"), 1);

    // Neither call changes an outcome, the original being off already, so neither may write.
    view->updateStemActivation();
    view->setOriginalActivated (false);
    EXPECT_EQ (stem1.count ("activated"), 1);

    // Muting the soloed row changes both stems: stem 0 falls silent, and stem 1 is heard again
    // because no unmuted Solo is left.
    click (view->getRows()[0]->getPanel().getMuteButton());
    EXPECT_EQ (stem0.count ("activated"), 1);
    EXPECT_EQ (stem1.count ("activated"), 2);
}

TEST_F (TrackRowsTest, AnInactiveRowDisablesItsStrengthUntilItIsHeardAgain)
{
    addSeparation (0, {0, 1});
    auto view = makeStems (0);
    auto& panel = view->getRows()[1]->getPanel();

    click (panel.getDebleedButton());
    EXPECT_TRUE (panel.getStrengthSlider().isEnabled());

    click (view->getRows()[0]->getPanel().getSoloButton());
    // The de-bleed choice stays on while its button is disabled, which lets the slider come back
    // later without another click.
    EXPECT_TRUE (panel.getDebleedButton().getToggleState());
    EXPECT_FALSE (panel.getDebleedButton().isEnabled());
    EXPECT_FALSE (panel.getStrengthSlider().isEnabled());

    // A second click takes the Solo off, so row 1 is heard again.
    click (view->getRows()[0]->getPanel().getSoloButton());
    EXPECT_TRUE (panel.getStrengthSlider().isEnabled());
}

TEST_F (TrackRowsTest, RowsTakeTheirKeysColoursAndFilesInStemOrder)
{
    addSeparation (0, {0, 1, 2, 3, 4});
    auto view = makeStems (0);
    const auto& rows = view->getRows();
    ASSERT_EQ (rows.size(), 5u);

    const char keys[] = {'x', 'c', 'v', 'b'};

    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE (rows[i]->getPanel().getDebleedButton().isRegisteredForShortcut (
            juce::KeyPress (keys[i], juce::ModifierKeys(), (juce::juce_wchar)keys[i])));

    // The fifth row lies beyond the four shortcut keys, and its tooltip names none.
    EXPECT_EQ (rows[4]->getPanel().getDebleedButton().getTooltip(), "Activate De-bleed");
    EXPECT_EQ (rows[3]->getPanel().getStrengthSlider().findColour (juce::Slider::trackColourId),
               juce::Colour (0xff3db468).darker (0.2f));
    EXPECT_EQ (rows[4]->getPanel().getStrengthSlider().findColour (juce::Slider::trackColourId),
               juce::Colour (0xffc57df5).darker (0.2f));
    // The thumbnail's hash comes from its source, so equal hashes show that the row loaded its own
    // stem's file; false leaves the file time out of the hash.
    EXPECT_EQ (rows[2]->getWaveform().getThumbnail().getHashCode(),
               juce::FileInputSource (*stems[2]->file, false).hashCode());
    EXPECT_EQ (rows[2]->getTrackName(), "Bass");
}

TEST_F (TrackRowsTest, TwoStemsKeepTheRowHeightOfFourAndShortViewsShrinkToSixtyPixels)
{
    addSeparation (1, {0, 4});
    auto view = makeStems (1);
    view->setBounds (0, 115, 900, 600);
    // Row height is a quarter of the view's even with two rows: 600 / 4 = 150, not 300.
    EXPECT_EQ (view->getRows()[0]->getBounds(), juce::Rectangle<int> (0, 0, 900, 150));
    EXPECT_EQ (view->getRows()[1]->getBounds(), juce::Rectangle<int> (0, 150, 900, 150));
    // Measured in the parent's coordinates: the view's top plus two rows of 150.
    EXPECT_EQ (view->getRowsBottom(), 115 + 300);

    // Each row: the panel on the left, the waveform right of it.
    EXPECT_EQ (view->getRows()[0]->getControlPanel()->getBounds(), juce::Rectangle<int> (0, 0, 200, 150));
    EXPECT_EQ (view->getRows()[0]->getWaveform().getBounds(), juce::Rectangle<int> (200, 0, 700, 150));

    view->setSize (900, 400);
    EXPECT_EQ (view->getRows()[1]->getBounds(), juce::Rectangle<int> (0, 100, 900, 100));

    // A quarter of 200 would be 50, so the minimum of 60 applies.
    view->setSize (600, 200);
    EXPECT_EQ (view->getRows()[1]->getBounds(), juce::Rectangle<int> (0, 60, 600, 60));
}

TEST_F (TrackRowsTest, ASeparationWithoutStemsShowsNoRowAndEndsWhereItBegins)
{
    addSeparation (2, {});
    auto view = makeStems (2);
    EXPECT_TRUE (view->getRows().empty());
    EXPECT_EQ (view->getRowsBottom(), 115);
    EXPECT_TRUE (view->getStemStates().empty());
    // Nothing is asserted after this; the range change and the drawing just have to cope with
    // having no rows.
    view->setVisibleRange (0.2, 0.4);
    views_test::render (*view);
}

TEST_F (TrackRowsTest, AStemWithoutItsFileOrNodeRaisesTheTreeError)
{
    addSeparation (0, {0, 1});
    stemNode (0, 1).removeProperty (ids::file, nullptr);
    EXPECT_THROW (makeStems (0), KovraValueTreeException);
    // Separation 3 was never added, so here the whole node is missing rather than one property.
    EXPECT_THROW (makeStems (3), KovraValueTreeException);
}
