/*
 * Checks the audio device dialog against a real JUCE device manager that is given fake device
 * types, so no sound hardware is needed. A test describes its devices, opens them through
 * FakeManager, builds the dialog on that manager, and compares what the controls show with what
 * the manager reports. Choices are made through the controls with synchronous notifications; where
 * the effect arrives by message, the test pumps the queue. The manager is declared before the
 * dialog so that the dialog is destroyed first. Two tests call static functions of the channel
 * list and need neither.
 */
#include "foundation/settings/SettingsStorage.h"
#include "support/TestEnvironment.h"
#include "support/ui/FakeAudioDevices.h"
#include "support/ui/TextRoom.h"
#include "ui/AudioDeviceDialog.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"

#include <gtest/gtest.h>

namespace
{
using test_support::FakeDeviceSpec;
using test_support::FakeDeviceType;
using Panel = UI::AudioDeviceSettingsPanel;
using ChannelList = Panel::ChannelSelectorListBox;

constexpr int dialogWidth = 400;

/** A device manager over fake device types, opened on the first device of the first type. */
struct FakeManager
{
    explicit FakeManager (std::vector<std::vector<FakeDeviceSpec>> types)
    {
        // The types are added before initialise, because a manager that has none by then creates
        // the platform's own. They are named "Fake 1", "Fake 2" and so on, in the order given.
        for (size_t i = 0; i < types.size(); ++i)
            manager.addAudioDeviceType (
                std::make_unique<FakeDeviceType> ("Fake " + juce::String ((int)i + 1), types[i]));

        // No inputs, two outputs and no saved state.
        manager.initialise (0, 2, nullptr, true);
    }

    // Closes the device while the manager and its fake types still exist.
    ~FakeManager() { manager.closeAudioDevice(); }

    juce::AudioDeviceManager manager;
};

std::unique_ptr<UI::AudioDeviceDialog> makeDialog (juce::AudioDeviceManager& manager)
{
    auto dialog = std::make_unique<UI::AudioDeviceDialog> (manager, 0, 0, 2, 2, false, false, true, false);
    // The height is only a starting value: the dialog works out its own from its rows, as the
    // first test checks. The width stays.
    dialog->setSize (dialogWidth, 500);
    return dialog;
}

// Replaces the spec's default outputs with "Out 1" up to the number asked for. The channel list
// tests rely on these names.
FakeDeviceSpec device (const juce::String& name, int outputs = 2)
{
    FakeDeviceSpec spec;
    spec.name = name;
    spec.outputs.clear();

    for (int i = 1; i <= outputs; ++i)
        spec.outputs.add ("Out " + juce::String (i));

    return spec;
}

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

// An alert window carries its title as its component name, so the open top-level windows are
// searched by type and name. The alert may appear only after messages have run, so callers poll
// this.
bool alertShowing (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (alert->getName() == title)
                return true;

    return false;
}
} // namespace

TEST (AudioDeviceDialog, HeightFollowsTheRowsWithAndWithoutATypeRow)
{
    for (const auto typeCount : {1, 2})
    {
        SCOPED_TRACE (typeCount);
        FakeManager fake (
            std::vector<std::vector<FakeDeviceSpec>> ((size_t)typeCount, {device ("Speakers")}));
        const auto dialog = makeDialog (fake.manager);
        auto* panel = dialog->getSettingsPanel();
        ASSERT_NE (panel, nullptr);

        // With one type there is no type box and the panel starts at 15. With two, the row adds 42
        // pixels and the panel starts at 57.
        const auto typeRow = typeCount > 1 ? 24 + 18 : 0;
        EXPECT_EQ (dialog->getDeviceTypeBox() != nullptr, typeCount > 1);
        EXPECT_EQ (panel->getY(), 15 + typeRow);
        EXPECT_EQ (panel->getWidth(), dialogWidth);
        EXPECT_EQ (dialog->getHeight(), 15 + typeRow + panel->getHeight() + 6 + 24);
    }
}

TEST (AudioDeviceDialog, TypeBoxSwitchesTheManagerAndRebuildsThePanelOnlyThen)
{
    FakeManager fake ({{device ("Speakers")}, {device ("Headphones")}});
    const auto dialog = makeDialog (fake.manager);
    auto* box = dialog->getDeviceTypeBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (itemTexts (*box), juce::StringArray ({"Fake 1", "Fake 2"}));
    // Item ids are the index plus one, since a combo box uses 0 for no selection.
    EXPECT_EQ (box->getItemId (1), 2);
    EXPECT_EQ (box->getText(), "Fake 1");

    // The safe pointer becomes null when the panel is deleted, so a rebuild shows even if a new
    // panel were to get the old address.
    const juce::Component::SafePointer<Panel> firstPanel (dialog->getSettingsPanel());
    dialog->updateAllControls(); // what a timer tick or a change message does
    EXPECT_EQ (dialog->getSettingsPanel(), firstPanel.getComponent());

    // The synchronous notification runs the box's handler inside this call, so the results can be
    // checked at once.
    box->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (firstPanel.getComponent(), nullptr);
    EXPECT_EQ (fake.manager.getCurrentAudioDeviceType(), "Fake 2");
    ASSERT_NE (dialog->getSettingsPanel(), nullptr);
    EXPECT_EQ (dialog->getSettingsPanel()->getOutputDeviceBox()->getText(), "Headphones");
}

TEST (AudioDeviceDialog, OffersOnlyThreeBufferSizesWorkedOutAtTheDeviceRate)
{
    struct Case
    {
        double reportedRate;
        int reportedSize;
        juce::StringArray expected;
        // Item ids are the buffer sizes themselves; 0 means nothing is selected.
        int selectedId;
    };

    // The time is the size divided by the rate: 512 / 44100 is 11.6 ms. A size that is not
    // offered, such as 480, leaves the box without a selection. A reported rate of 0 is worked out
    // at 48000 instead, so 256 samples give 5.3 ms.
    const Case cases[] = {
        {44100.0, 512, {"256 samples (5.8 ms)", "512 samples (11.6 ms)", "1024 samples (23.2 ms)"}, 512},
        {44100.0, 480, {"256 samples (5.8 ms)", "512 samples (11.6 ms)", "1024 samples (23.2 ms)"}, 0},
        {0.0, 256, {"256 samples (5.3 ms)", "512 samples (10.7 ms)", "1024 samples (21.3 ms)"}, 256},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reportedSize);
        auto spec = device ("Speakers");
        // The device supports more sizes than the three expected, which shows that the others are
        // filtered out.
        spec.bufferSizes = {128, 256, 480, 512, 1024, 2048};
        spec.reportedRate = c.reportedRate;
        spec.reportedBufferSize = c.reportedSize;
        FakeManager fake ({{spec}});

        const auto dialog = makeDialog (fake.manager);
        auto* box = dialog->getSettingsPanel()->getBufferSizeBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (itemTexts (*box), c.expected);
        EXPECT_EQ (box->getSelectedId(), c.selectedId);
    }
}

TEST (AudioDeviceDialog, SampleRateBoxShowsNothingForARateItDoesNotList)
{
    auto spec = device ("Speakers");
    // The device runs at a rate that is missing from its own list, so no item can match.
    spec.reportedRate = 22050.0;
    FakeManager fake ({{spec}});
    const auto dialog = makeDialog (fake.manager);
    auto* box = dialog->getSettingsPanel()->getSampleRateBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (itemTexts (*box), juce::StringArray ({"44100 Hz", "48000 Hz"}));
    EXPECT_EQ (box->getSelectedId(), 0);
}

TEST (AudioDeviceDialog, ChannelPairsAreListedOnlyForMoreThanTwoOutputs)
{
    struct Case
    {
        int outputs;
        juce::StringArray rows; // empty: no list at all
    };

    // With an odd count the last channel gets a row of its own, without a partner.
    const Case cases[] = {
        {2, {}},
        {6, {"Out 1 + 2", "Out 3 + 4", "Out 5 + 6"}},
        {5, {"Out 1 + 2", "Out 3 + 4", "Out 5"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outputs);
        FakeManager fake ({{device ("Interface", c.outputs)}});
        const auto dialog = makeDialog (fake.manager);
        auto* list = dialog->getSettingsPanel()->getOutputChannelList();

        if (c.rows.isEmpty())
        {
            EXPECT_EQ (list, nullptr);
            // Without a list there are no rows to compare, and the checks below would use a null
            // pointer.
            continue;
        }

        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getItemNames(), c.rows);
    }
}

TEST (AudioDeviceDialog, ChannelPairNamesDropOnlyTheWordsBothShare)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* expected;
    };

    // Whole words are compared, not characters: "Out 11" and "Out 12" share only "Out", so the
    // result is "Out 11 + 12" and not "Out 11 + 2". Case is ignored, and the first name keeps its
    // spelling.
    const Case cases[] = {
        {"Output 1", "Output 2", "Output 1 + 2"}, {"Out 11", "Out 12", "Out 11 + 12"},
        {"out 3", "OUT 4", "out 3 + 4"},          {"Left", "Right", "Left + Right"},
        {"Main L", "Main R", "Main L + R"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ChannelList::getNameForChannelPair (c.first, c.second), c.expected) << c.first;
}

TEST (AudioDeviceDialog, OnePairBehavesLikeRadioButtons)
{
    FakeManager fake ({{device ("Interface", 6)}});
    // Not const as in the other tests, because this one destroys the dialog itself to see what the
    // manager is left with.
    auto dialog = makeDialog (fake.manager);
    auto* list = dialog->getSettingsPanel()->getOutputChannelList();
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (list->isRowOn (0));

    list->flipEnablement (0); // the only active pair cannot be switched off
    EXPECT_TRUE (list->isRowOn (0));

    // Rows stand for pairs, so row 2 is channels 5 and 6, which are bits 4 and 5 of the manager's
    // mask. Switching it on switches the first pair off.
    list->flipEnablement (2);
    EXPECT_FALSE (list->isRowOn (0));
    EXPECT_TRUE (list->isRowOn (2));
    EXPECT_EQ (fake.manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b110000);

    // Letting the panel go applies the device again with its default outputs.
    dialog.reset();
    // Bits 0 and 1 are the first pair again, so the choice made in the list did not outlast the
    // panel.
    EXPECT_EQ (fake.manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b11);
    EXPECT_NE (fake.manager.getCurrentAudioDevice(), nullptr);
}

TEST (AudioDeviceDialog, FlipBitKeepsTheCountBetweenItsLimits)
{
    struct Case
    {
        // The limits are for the number of set bits, not for their positions.
        int bits, index, min, max, expected;
    };

    // A set bit is cleared only while more than the minimum are set. Setting one when the maximum
    // is reached first clears another: the lowest if it lies below the new bit, otherwise the
    // highest. For 0b0101 with bit 1 and a maximum of 2, bit 0 goes and 0b0110 is left.
    const Case cases[] = {
        {0b0001, 0, 1, 1, 0b0001}, // the last one stays
        {0b0001, 2, 1, 1, 0b0100}, // moves up: the lowest gives way
        {0b0100, 0, 1, 1, 0b0001}, // moves down: the highest gives way
        {0b0011, 1, 1, 2, 0b0001}, // above the minimum a bit may go
        {0b0101, 1, 0, 2, 0b0110}, // at the maximum, below the new one: the lowest goes
        {0b0000, 3, 0, 2, 0b1000},
    };

    for (const auto& c : cases)
    {
        juce::BigInteger bits (c.bits);
        ChannelList::flipBit (bits, c.index, c.min, c.max);
        EXPECT_EQ (bits.toInteger(), c.expected) << c.bits << " flip " << c.index;
    }
}

TEST (AudioDeviceDialog, NoDeviceEntryClosesTheDeviceAndItsRows)
{
    FakeManager fake ({{device ("Speakers")}});
    const auto dialog = makeDialog (fake.manager);
    auto* panel = dialog->getSettingsPanel();
    // This pointer is used again after the device has closed: the output box stays while the rate
    // and buffer rows are removed.
    auto* box = panel->getOutputDeviceBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (itemTexts (*box), juce::StringArray ({"Speakers", "<< none >>"}));
    EXPECT_TRUE (panel->getTestButton()->isEnabled());

    // The "none" entry has the id -1, apart from the devices, which count from 1.
    box->setSelectedId (-1, juce::sendNotificationSync);
    // The rows are removed when the manager's change message arrives, not inside the call above.
    // The wait gives up after a time, and the checks below then report what is still there.
    test_support::pumpMessagesUntil ([&] { return panel->getSampleRateBox() == nullptr; });

    EXPECT_EQ (fake.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel->getSampleRateBox(), nullptr);
    EXPECT_EQ (panel->getBufferSizeBox(), nullptr);
    EXPECT_FALSE (panel->getTestButton()->isEnabled());
    EXPECT_EQ (box->getSelectedId(), -1);
}

TEST (AudioDeviceDialog, ADeviceThatFailsToOpenIsReportedAndTheBoxShowsWhatIsOpen)
{
    auto broken = device ("Broken");
    broken.opens = false;
    FakeManager fake ({{device ("Speakers"), broken}});
    const auto dialog = makeDialog (fake.manager);
    auto* box = dialog->getSettingsPanel()->getOutputDeviceBox();

    // Id 2 is the second device, the one that refuses to open.
    box->setSelectedId (2, juce::sendNotificationSync);

    EXPECT_TRUE (test_support::pumpMessagesUntil (
        [] { return alertShowing ("Error when trying to open audio device!"); }));
    // The device that was open before is not restored, so the box falls back to the "none" entry.
    EXPECT_EQ (fake.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (box->getSelectedId(), -1);

    // Closes the alert and lets its messages run, so that it is not still open when the next test
    // starts.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test_support::pumpMessagesFor (100);
}

TEST (AudioDeviceDialog, ControlPanelButtonsOnlyForDevicesThatHaveOne)
{
    for (const auto hasPanel : {false, true})
    {
        auto spec = device ("Speakers");
        spec.hasControlPanel = hasPanel;
        FakeManager fake ({{spec}});
        const auto dialog = makeDialog (fake.manager);
        auto* panel = dialog->getSettingsPanel();
        // Both buttons depend on the same property of the device, and are null rather than hidden
        // when it has no control panel.
        EXPECT_EQ (panel->getControlPanelButton() != nullptr, hasPanel);
        EXPECT_EQ (panel->getResetButton() != nullptr, hasPanel);
    }
}

// With a device open, the panel's labels ("Active output channels:", "Sample rate:", "Audio buffer size:")
// are drawn at their size, or near it, in every language, at the size the program opens the dialog at.
TEST (AudioDeviceDialog, EveryTextIsDrawnAtItsSizeInEveryLanguage)
{
    // There is no fixture here, so the test sets up the settings storage itself, before a language
    // is applied. The holder is declared first and so outlives the manager and the dialogs.
    const settings::SharedSettings holder;
    settings::setUpStorage (*holder);
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // More than two outputs are needed for the channel list, and with it its label, to appear.
    FakeManager fake ({{device ("Speakers", 4)}});

    for (const auto language : {1000, 1001, 1003})
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (LanguageManager().applyLanguage (language));
        // Drops the typefaces of the previous language before the new dialog is measured.
        juce::Typeface::clearTypefaceCache();
        UI::AudioDeviceDialog dialog (fake.manager, 0, 0, 2, 2, false, false, true, false);
        dialog.setSize (dialogWidth, 500); // as the program opens it
        // The rate box exists only while a device is open. Without this check, a closed device
        // would leave few labels to measure and the test could pass for the wrong reason.
        ASSERT_NE (dialog.getSettingsPanel()->getSampleRateBox(), nullptr);
        EXPECT_EQ (test_support::textsWithoutRoom (dialog).joinIntoString ("; "), "");
    }

    // Translations and the default look-and-feel are both global. They are reset after the last
    // dialog is gone and before the local look-and-feel is destroyed, so later tests start from
    // JUCE's defaults.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
