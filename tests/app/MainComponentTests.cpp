/*
 * Checks the main component's commands, audio device handling, recent files and layout against a
 * fake document model. The fixture's state object is handed to the fake model's factory, so a test
 * changes the model's answers through it and reads back which files were opened. Commands go
 * straight to getCommandInfo and perform, with no command manager between. User settings are the
 * second shared channel: a test puts a saved value there before it makes a component, then checks
 * what the component wrote. Closing a window takes effect through the message loop, so those tests
 * pump messages before they look at the result.
 */
#include "foundation/commands/CommandIDs.h"
#include "support/app/ShellFixture.h"
#include "support/ui/FakeAudioDevices.h"

namespace
{
using MainComponentTest = test_support::ShellFixture;
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

// Asks the component afresh on each call, so a caller that changes the state between two calls
// sees the new flags. A kept info object would still hold the old ones.
juce::ApplicationCommandInfo infoOf (MainComponent& component, juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    component.getCommandInfo (id, info);
    return info;
}

bool isActive (const juce::ApplicationCommandInfo& info)
{
    // The framework stores the opposite flag, so a command counts as active when the disabled bit
    // is clear. An info whose flags nobody touched is therefore active.
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}

bool isTicked (const juce::ApplicationCommandInfo& info)
{
    return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
}
} // namespace

TEST_F (MainComponentTest, OwnsExportDeviceAndScrollingCommands)
{
    MainComponent component (test_support::FakeDocumentModel::factory (state));

    // Array equality compares position by position, so this fixes the order of the commands as
    // well as the set.
    juce::Array<juce::CommandID> commands;
    component.getAllCommands (commands);
    EXPECT_EQ (commands, juce::Array<juce::CommandID> (
                             {CommandIDs::exportAudio, CommandIDs::selectAudioDevice, CommandIDs::noScrolling,
                              CommandIDs::pageScrolling, CommandIDs::followPlayheadScrolling}));

    const auto exportInfo = infoOf (component, CommandIDs::exportAudio);
    EXPECT_EQ (exportInfo.shortName, "Export");
    EXPECT_FALSE (isActive (exportInfo));

    // The component is not told about this change. The command turns active because its info is
    // worked out from the model when asked.
    state->separation = true;
    EXPECT_TRUE (isActive (infoOf (component, CommandIDs::exportAudio)));
    EXPECT_TRUE (isActive (infoOf (component, CommandIDs::selectAudioDevice)));

    // A command outside the list above is refused with false, which in the framework's command
    // chain means that this target did not handle it.
    EXPECT_FALSE (component.perform (Invocation (CommandIDs::zoomIn)));

    // The export dialog is made once and opened once at a time.
    EXPECT_TRUE (component.perform (Invocation (CommandIDs::exportAudio)));
    // These two pointers are kept so that the second command can be shown to reuse both the dialog
    // and its window. That command still returns true, since it was handled.
    auto* exportDialog = component.getExportDialog();
    ASSERT_NE (exportDialog, nullptr);
    auto* window = exportDialog->getDialogWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (component.perform (Invocation (CommandIDs::exportAudio)));
    EXPECT_EQ (component.getExportDialog(), exportDialog);
    EXPECT_EQ (exportDialog->getDialogWindow(), window);
}

TEST_F (MainComponentTest, ScrollingCommandsWriteAndTickTheMode)
{
    MainComponent component (test_support::FakeDocumentModel::factory (state));
    // The position in this array is the number stored in the settings: pageScrolling is at index 1
    // and is saved as 1.
    const std::array<juce::CommandID, 3> modes{CommandIDs::noScrolling, CommandIDs::pageScrolling,
                                               CommandIDs::followPlayheadScrolling};

    // Before a command has run, the first mode is the ticked one.
    EXPECT_TRUE (isTicked (infoOf (component, modes[0])));

    // Mode 0 comes last because it is already in force at the start. After 2 it is a real change,
    // so the check on it proves a write.
    for (int mode : {1, 2, 0})
    {
        EXPECT_TRUE (component.perform (Invocation (modes[(size_t)mode])));
        // The fallback of -1 matches none of the modes, so a setting that was not written fails
        // here.
        EXPECT_EQ (userSettings().getIntValue (settings_keys::zoomScrolling, -1), mode);

        // Exactly one mode may be ticked. For mode 2 the comparison gives false, false, true over
        // the three commands.
        for (size_t i = 0; i < modes.size(); ++i)
            EXPECT_EQ (isTicked (infoOf (component, modes[i])), (int)i == mode) << mode << " " << i;
    }
}

TEST_F (MainComponentTest, StartsWithoutASoundCardAndWithAForeignDeviceSetting)
{
    // One of these texts does not parse as XML, and another parses but has a different root tag
    // from the DEVICESETUP element that the device manager writes. The component must come up with
    // its document model in place for each of them.
    for (const auto* saved : {"", "<not xml", "<OTHER deviceType=\"x\"/>"})
    {
        // Written before the component is made, so whatever its start reads from this setting is
        // the bad value.
        userSettings().setValue (settings_keys::audioDevice, saved);
        MainComponent component (test_support::FakeDocumentModel::factory (state));
        EXPECT_EQ (component.getDocumentModel().getRootHandle().tree.getType().toString(), "root");
        EXPECT_FALSE (component.hasUnsavedProjects());
    }
}

TEST_F (MainComponentTest, AudioDeviceWindowOpensOnceAndStoresTheSetUpWhenClosed)
{
    MainComponent component (test_support::FakeDocumentModel::factory (state));
    test_support::FakeDeviceSpec speakers;
    speakers.name = "Speakers";
    component.deviceManager.addAudioDeviceType (std::make_unique<test_support::FakeDeviceType> (
        "Fake", std::vector<test_support::FakeDeviceSpec>{speakers}));
    // Passing true marks this as a chosen device. The device manager then keeps the set-up in the
    // state it gives out for saving; a device opened merely as a default would leave it nothing to
    // give.
    component.deviceManager.setCurrentAudioDeviceType ("Fake", true);
    ASSERT_NE (component.deviceManager.getCurrentAudioDevice(), nullptr);

    component.perform (Invocation (CommandIDs::selectAudioDevice));
    auto* window = component.getAudioDeviceWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Select Audio Device");
    EXPECT_EQ (window->getContentComponent(), component.getAudioDevicePanel());

    // A repeated command while the window is open must leave the same window in place.
    component.perform (Invocation (CommandIDs::selectAudioDevice));
    EXPECT_EQ (component.getAudioDeviceWindow(), window);

    // Ending the modal state only posts the result. The panel goes away when the message loop
    // delivers it, hence the pumping before anything is checked.
    window->exitModalState (0);
    ASSERT_TRUE (
        test_support::pumpMessagesUntil ([&] { return component.getAudioDevicePanel() == nullptr; }));

    // On disk at once, not after the settings file's usual delay.
    const auto onDisk = juce::parseXML (userSettings().getFile());
    ASSERT_NE (onDisk, nullptr);
    // The settings file keeps each value in an element with a name attribute. A value that is
    // itself XML is nested there as a child element, so the device set-up is looked up one level
    // further down.
    const auto* value = onDisk->getChildByAttribute ("name", "audio_device");
    ASSERT_NE (value, nullptr);
    const auto* device = value->getChildByName ("DEVICESETUP");
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (device->getStringAttribute ("deviceType"), "Fake");
    EXPECT_EQ (device->getStringAttribute ("audioOutputDeviceName"), "Speakers");
}

namespace
{
/** Makes the fake type the machine's only sound system, with no device open yet. */
void useOnlyFakeDevices (juce::AudioDeviceManager& devices, std::vector<test_support::FakeDeviceSpec> specs)
{
    // Closed first, so that no device of a type about to be removed is still open.
    devices.closeAudioDevice();
    juce::Array<juce::AudioIODeviceType*> system;

    // The pointers are copied out first because removing a type changes the very array that this
    // loop walks.
    for (auto* type : devices.getAvailableDeviceTypes())
        system.add (type);

    for (auto* type : system)
        devices.removeAudioDeviceType (type);

    devices.addAudioDeviceType (std::make_unique<test_support::FakeDeviceType> ("Fake", std::move (specs)));
}
} // namespace

TEST_F (MainComponentTest, AnAbsentDeviceIsNotStoredAndTheNextStartOpensTheDefaultDevice)
{
    // Cleared so that the containsKey check at the end of the run can be false only if that run
    // stored nothing.
    userSettings().removeValue (settings_keys::audioDevice);

    {
        // A run without a sound card: the device window closes with no device to store.
        MainComponent component (test_support::FakeDocumentModel::factory (state));
        // An empty list gives a device type that exists but offers no devices, which is why no
        // current device is expected after the type is selected.
        useOnlyFakeDevices (component.deviceManager, {});
        component.deviceManager.setCurrentAudioDeviceType ("Fake", true);
        ASSERT_EQ (component.deviceManager.getCurrentAudioDevice(), nullptr);

        component.perform (Invocation (CommandIDs::selectAudioDevice));
        ASSERT_NE (component.getAudioDeviceWindow(), nullptr);
        component.getAudioDeviceWindow()->exitModalState (0);
        ASSERT_TRUE (
            test_support::pumpMessagesUntil ([&] { return component.getAudioDevicePanel() == nullptr; }));
        EXPECT_FALSE (userSettings().containsKey (settings_keys::audioDevice));
    }

    test_support::FakeDeviceSpec speakers;
    speakers.name = "Speakers";

    // What such a run stored before, and devices that are gone: the start plays through the default device.
    for (const auto* saved :
         {R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="" audioInputDeviceName=""/>)",
          R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="USB Headphones"/>)",
          R"(<DEVICESETUP deviceType="Gone" audioOutputDeviceName="USB Headphones"/>)"})
    {
        SCOPED_TRACE (saved);
        userSettings().setValue (settings_keys::audioDevice, saved);
        MainComponent component (test_support::FakeDocumentModel::factory (state));
        // The swap has to come before openAudioDevice, so that the opening finds the fake speakers
        // and none of the machine's own devices.
        useOnlyFakeDevices (component.deviceManager, {speakers});

        component.openAudioDevice();
        auto* device = component.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << "silent although a device is there";
        EXPECT_EQ (device->getName(), "Speakers");
    }
}

TEST_F (MainComponentTest, RecentFileIndexOutsideTheListOpensNothing)
{
    const auto file = test_support::getTemporaryHome().getChildFile ("one.kov4r");
    ASSERT_TRUE (file.create());
    state->recent.add (file);
    MainComponent component (test_support::FakeDocumentModel::factory (state));

    // The list holds one file, so 0 is the only valid index: -1 lies below it, 1 is the first past
    // the end and 9 is well beyond.
    for (const auto index : {-1, 1, 9})
        component.openRecentFile (index);

    EXPECT_TRUE (state->opened.isEmpty());

    component.openRecentFile (0);
    EXPECT_EQ (state->opened, juce::Array<juce::File> ({file}));
}

TEST_F (MainComponentTest, TransportBarTopsTheColumnAndTheProjectTabsEndIt)
{
    for (const auto height : {706, 600})
    {
        MainComponent component (test_support::FakeDocumentModel::factory (state));
        component.setSize (1100, height);
        auto* bar = component.getTransportBar();
        auto* tabs = component.getProjectTabs();
        ASSERT_NE (bar, nullptr);
        ASSERT_NE (tabs, nullptr);

        EXPECT_EQ (bar->getParentComponent(), &component);
        EXPECT_TRUE (bar->isVisible() && tabs->isVisible());
        // Setting the height to 0 on one side compares just the position and width, because the
        // height is allowed to vary between 30 and 60.
        EXPECT_EQ (bar->getBounds().withHeight (0), juce::Rectangle<int> (0, 0, 1100, 0));
        EXPECT_GE (bar->getHeight(), 30) << height;
        EXPECT_LE (bar->getHeight(), 60) << height;
        EXPECT_EQ (tabs->getBounds(), juce::Rectangle<int> (0, height - 30, 1100, 30));

        // The places of the central frame, the separation panel (at least 60) and the three lines stay free.
        EXPECT_GE (tabs->getY() - bar->getBottom(), 2 + 2 + 60 + 2) << height;

        // The meter shows the model's output levels.
        EXPECT_EQ (bar->getLevelMeter().getMeterSource(), component.getDocumentModel().getLevelMeterSource());
    }
}

TEST_F (MainComponentTest, TheColumnHoldsEveryViewWithLinesBetweenAndTheMenuAboveItsButton)
{
    for (const auto size :
         {juce::Point<int> (1100, 706), juce::Point<int> (975, 570), juce::Point<int> (1300, 800)})
    {
        // A new component for each size, so no layout is carried over from the size before.
        MainComponent component (test_support::FakeDocumentModel::factory (state));
        component.setSize (size.x, size.y);
        auto* bar = component.getTransportBar();
        auto* frame = component.getCentralFrame();
        auto* panel = component.getSeparationPanel();
        auto* menu = component.getSeparationMenu();
        auto* tabs = component.getProjectTabs();
        // Stops the test before the pointers are used in the measurements below.
        ASSERT_TRUE (frame != nullptr && panel != nullptr && menu != nullptr);

        // Top to bottom: bar, line, frame, line, panel, line, tabs; every view as wide as the window.
        EXPECT_EQ (frame->getY(), bar->getBottom() + 2) << size.toString();
        EXPECT_EQ (panel->getY(), frame->getBottom() + 2) << size.toString();
        EXPECT_EQ (tabs->getY(), panel->getBottom() + 2) << size.toString();
        EXPECT_GE (panel->getHeight(), 60) << size.toString();
        EXPECT_LE (panel->getHeight(), 120) << size.toString();
        EXPECT_EQ (frame->getWidth(), size.x);
        EXPECT_EQ (panel->getWidth(), size.x);

        // The menu: hidden, over everything, 500 x 230, ending 15 pixels above its button's top.
        EXPECT_FALSE (menu->isVisible());
        EXPECT_TRUE (menu->isAlwaysOnTop());
        EXPECT_EQ (menu->getParentComponent(), &component);
        EXPECT_EQ (menu->getWidth(), 500);
        EXPECT_EQ (menu->getHeight(), 230);
        // The button's edges are given relative to the panel, while the menu is a child of the
        // main component. Adding the panel's position brings both into the same coordinates.
        EXPECT_EQ (menu->getRight(), panel->getX() + panel->getMenuButtonRight()) << size.toString();
        // With a panel at y 550 and a button 20 below its top, the menu would end at 555 and,
        // being 230 high, start at 325.
        EXPECT_EQ (menu->getBottom(), panel->getY() + panel->getMenuButtonY() - 15) << size.toString();
    }
}

TEST_F (MainComponentTest, TheHomePagesWebViewStepsAsideWhileTheSeparationMenuShows)
{
    MainComponent component (test_support::FakeDocumentModel::factory (state));
    auto* frame = component.getCentralFrame();
    auto* menu = component.getSeparationMenu();
    ASSERT_TRUE (frame->getWebBrowser().isVisible());

    // A native web view is drawn over the framework's own components whatever their order, so
    // being always on top would not keep the menu visible above it. The visibility is changed
    // directly here, so the frame has to follow the menu itself and not a command.
    menu->setVisible (true);
    EXPECT_FALSE (frame->getWebBrowser().isVisible());

    menu->setVisible (false);
    EXPECT_TRUE (frame->getWebBrowser().isVisible());
}
