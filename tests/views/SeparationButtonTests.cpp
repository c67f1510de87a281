/*
 * Drives separation buttons through the properties of a project tree and checks the state, look
 * and click behaviour that result. The fixture writes the selected, available and pending
 * separations; an attached button derives its state from them, and the state decides its colours,
 * tooltip and radio group membership. Clicks go the other way, changing the project's properties,
 * after which the buttons follow. A button has no project until attachTo is called and again after
 * detach.
 */
#include "foundation/tree/Identifiers.h"
#include "support/EnumPrinters.h"
#include "support/ModelTreeFixture.h"
#include "support/TestEnvironment.h"
#include "support/views/ProjectRequests.h"
#include "views/SeparationButton.h"

#include <gtest/gtest.h>

namespace
{
using State = UI::SeparationButton::State;

/** Separation buttons of project 0 in one parent, as the panel holds them. */
class SeparationButtonTest : public ::testing::Test
{
protected:
    SeparationButtonTest() { project = tree.addProject (0, "Song"); }

    // The reference stays valid when later calls grow the vector, since each button lives on the
    // heap. Sharing one parent matters because JUCE radio groups work among siblings.
    UI::SeparationButton& makeButton (int type)
    {
        buttons.push_back (std::make_unique<UI::SeparationButton> (type));
        parent.addAndMakeVisible (*buttons.back());
        return *buttons.back();
    }

    // Finds the project by its index under the root, so it matches the project member only while
    // that is the first one added.
    KovraValueTree projectHandle() const { return KovraValueTree::withIndexPrefix (tree.rootHandle(), 0); }

    // Makes three separate changes, so an attached button may pass through mixed states; only the
    // state after the last one counts. The tests read it without pumping messages, so the button
    // has to be up to date by then.
    void write (const char* selected, const juce::Array<int>& available, const juce::Array<int>& pending)
    {
        project.setProperty (ids::selectedSeparation, selected, nullptr);
        KovraValueTree::setIntArray (project, ids::availableSeparation, available);
        KovraValueTree::setIntArray (project, ids::pendingSeparation, pending);
    }

    /** A click as the framework delivers it, toggling included. */
    static void click (juce::Button& button)
    {
        // triggerClick only posts the click, so the message loop must run before a test can see
        // its effect.
        button.triggerClick();
        test_support::pumpMessagesFor (30);
    }

    test_support::ModelTreeFixture tree;
    juce::ValueTree project;
    juce::Component parent;
    // Declared last so that the buttons are destroyed first, while their parent and the tree still
    // exist.
    std::vector<std::unique_ptr<UI::SeparationButton>> buttons;
};

/** How a button looks and clicks in one state. */
struct Look
{
    bool enabled;
    bool on;
    juce::uint32 buttonColour;
    juce::uint32 textColour;
    bool inRadioGroup; // joins radio group 1 and toggles on click
    const char* tooltip;
};
} // namespace

// The cases pin down which property wins for type 2. Being selected is enough for shown, even with
// nothing listed as available. Otherwise available beats pending, so {2} in both gives selectable,
// and pending alone gives processing. Other types in the lists do not count: {0, 3} available and
// {1} pending leave it launchable.
TEST_F (SeparationButtonTest, ShowsWhatTheProjectHasOfItsType)
{
    struct Case
    {
        const char* selected;
        juce::Array<int> available;
        juce::Array<int> pending;
        int state;
    };

    // For the "Backing" button (type 2).
    const Case cases[] = {
        {"-1", {}, {}, State::launchable},    {"-1", {}, {2}, State::processing},
        {"-1", {2}, {2}, State::selectable},  {"2", {}, {}, State::shown},
        {"4", {0, 2}, {}, State::selectable}, {"-1", {0, 3}, {1}, State::launchable},
    };

    // Indexed by the state's number, so the rows must keep the order noProject, launchable,
    // processing, selectable, shown.
    const Look looks[] = {
        {false, false, 0xff333748, 0xffededed, false, "Launch Backing Separation"},
        {true, false, 0xff333748, 0xffededed, false, "Launch Backing Separation"},
        {false, false, 0xff262936, 0xff454d68, false, "Processing Backing Separation"},
        {true, false, 0xffadb0b7, 0xff22252d, true, "Select Backing Separation"},
        {true, true, 0xff3c82c8, 0xffededed, true, "Backing Separation"},
    };

    auto& button = makeButton (2);
    EXPECT_EQ (button.getButtonText(), "Backing");
    EXPECT_EQ (button.getState(), State::noProject);
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.findColour (juce::ComboBox::outlineColourId).getARGB(), 0xff454d68u);

    button.attachTo (projectHandle());

    for (const auto& c : cases)
    {
        write (c.selected, c.available, c.pending);
        // Stops the test on a mismatch, before the state is used to pick the expected row.
        ASSERT_EQ (button.getState(), c.state) << c.selected;

        const auto& expected = looks[c.state];
        EXPECT_EQ (button.isEnabled(), expected.enabled) << c.state;
        EXPECT_EQ (button.getToggleState(), expected.on) << c.state;
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), expected.buttonColour)
            << c.state;
        // The on and off colours must agree, so the look follows the state and not the toggle.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), expected.buttonColour);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), expected.textColour)
            << c.state;
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId).getARGB(), expected.textColour);
        EXPECT_EQ (button.getRadioGroupId() == 1, expected.inRadioGroup) << c.state;
        EXPECT_EQ (button.getClickingTogglesState(), expected.inRadioGroup) << c.state;
        EXPECT_EQ (button.getTooltip(), expected.tooltip) << c.state;
    }

    button.detach();
    EXPECT_EQ (button.getState(), State::noProject);
    EXPECT_FALSE (button.isEnabled());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getTooltip(), "Launch Backing Separation");

    // Detached, it hears the project no more.
    write ("2", {}, {});
    // While attached, the same write gave State::shown in the table above.
    EXPECT_EQ (button.getState(), State::noProject);
}

TEST_F (SeparationButtonTest, ASelectedTextWithoutDigitsCountsAsTheFirstType)
{
    auto& first = makeButton (0);
    auto& second = makeButton (1);
    write ("", {}, {});
    // Attached after the write, so both buttons must read the values already present instead of
    // waiting for a change.
    first.attachTo (projectHandle());
    second.attachTo (projectHandle());
    EXPECT_EQ (first.getState(), State::shown);
    EXPECT_EQ (second.getState(), State::launchable);
}

TEST_F (SeparationButtonTest, ATypeOutsideTheTableHasNoCaption)
{
    auto& button = makeButton (7);
    EXPECT_EQ (button.getButtonText(), "");
    // The tooltip is built around the caption, so without one the spaces on both sides of it
    // remain.
    EXPECT_EQ (button.getTooltip(), "Launch  Separation");
}

TEST_F (SeparationButtonTest, ALaunchClickAsksTheProjectAndNeverSwitchesTheShownSeparationOff)
{
    const test_support::ProjectRequests requests (project);
    auto& shown = makeButton (0);
    auto& drums = makeButton (3);
    write ("0", {0, 3}, {});
    shown.attachTo (projectHandle());
    drums.attachTo (projectHandle());
    ASSERT_EQ (shown.getState(), State::shown);
    ASSERT_EQ (drums.getState(), State::selectable);

    // The drums separation goes away (its files were missing): the button launches again.
    KovraValueTree::setIntArray (project, ids::availableSeparation, {0});
    // While selectable, the button was in the radio group and toggled on click. It must have left
    // the group by now, or the click below would turn it on and switch its sibling off.
    ASSERT_EQ (drums.getState(), State::launchable);
    EXPECT_EQ (drums.getTooltip(), "Launch Drums Separation");

    click (drums);
    EXPECT_TRUE (shown.getToggleState()) << "the shown separation's button stays on";
    EXPECT_FALSE (drums.getToggleState());
    EXPECT_EQ (KovraValueTree::getIntArray (project, ids::pendingSeparation), juce::Array<int> ({3}));
    EXPECT_EQ (drums.getState(), State::processing);
}

TEST_F (SeparationButtonTest, ASelectClickShowsTheSeparationAndTheOthersFollow)
{
    auto& shown = makeButton (0);
    auto& acapella = makeButton (1);
    write ("0", {0, 1}, {});
    shown.attachTo (projectHandle());
    acapella.attachTo (projectHandle());

    click (acapella);
    // The click stores the type as text, and both buttons take their new state from it: type 1 is
    // now selected, while type 0 is still available and so becomes selectable.
    EXPECT_EQ (project[ids::selectedSeparation].toString(), "1");
    EXPECT_EQ (acapella.getState(), State::shown);
    EXPECT_TRUE (acapella.getToggleState());
    EXPECT_EQ (shown.getState(), State::selectable);
    EXPECT_FALSE (shown.getToggleState());

    // The shown separation's button stays on when clicked again.
    click (acapella);
    EXPECT_TRUE (acapella.getToggleState());
    EXPECT_EQ (project[ids::selectedSeparation].toString(), "1");
}
