#include "foundation/tree/Identifiers.h"
#include "support/CapturedAnalytics.h"
#include "support/ComponentProbe.h"
#include "support/ModelTreeFixture.h"
#include "support/RecordingCommandTarget.h"
#include "support/TestEnvironment.h"
#include "support/WriteRecorder.h"
#include "views/HeadControlView.h"

#include <gtest/gtest.h>

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

using test_support::WriteRecorder;

class HeadControlViewTest : public ::testing::Test
{
protected:
    UI::HeadControlView& makeBar()
    {
        bar = std::make_unique<UI::HeadControlView> (tree.rootHandle());
        bar->setSize (1100, 44);
        return *bar;
    }

    /** Clicks the button as the framework does (on the message loop) and lets the click arrive. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        test_support::pumpMessagesFor (50);
    }

    test_support::ModelTreeFixture tree;
    juce::ValueTree transport = tree.transportNode();
    std::unique_ptr<UI::HeadControlView> bar;
};
} // namespace

TEST_F (HeadControlViewTest, TimeTextTruncatesEveryPartAndWrapsTheMinutes)
{
    auto& view = makeBar();
    EXPECT_EQ (view.getTimeLabel().getName(), "00:00:000");
    EXPECT_EQ (view.getTimeLabel().getText(), "00:00:000");

    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00:000"}, {59.9999, "00:59:999"}, {61.0, "01:01:000"}, {3725.5, "02:05:500"}};

    for (const auto& [seconds, text] : cases)
    {
        transport.setProperty (ids::currentTime, seconds, nullptr);
        EXPECT_EQ (view.getTimeLabel().getText(), juce::String (text)) << seconds;
    }
}

TEST_F (HeadControlViewTest, AttachShowsTheNodeAndLoadedEnablesTheTransportButtons)
{
    transport.setProperty (ids::transportState, 3, nullptr);
    transport.setProperty (ids::looping, true, nullptr);
    transport.setProperty (ids::volumeMaster, 0.5, nullptr);
    transport.removeProperty (ids::currentTime, nullptr); // read as 0 when missing

    auto& view = makeBar();
    EXPECT_EQ (view.getTimeLabel().getText(), "00:00:000");
    EXPECT_TRUE (view.getPlayButton().getToggleState());
    EXPECT_TRUE (view.getLoopButton().getToggleState());
    test_support::pumpMessagesFor (50);
    EXPECT_DOUBLE_EQ (view.getVolumeSlider().getValue(), 0.5);

    for (auto* button : {&view.getBackButton(), &view.getPlayButton(), &view.getLoopButton()})
        EXPECT_FALSE (button->isEnabled());

    transport.setProperty (ids::loaded, true, nullptr);

    for (auto* button : {&view.getBackButton(), &view.getPlayButton(), &view.getLoopButton()})
        EXPECT_TRUE (button->isEnabled());

    transport.setProperty (ids::loaded, false, nullptr);
    EXPECT_FALSE (view.getPlayButton().isEnabled());
}

TEST_F (HeadControlViewTest, AMissingNodeOrPropertyRaisesTheTreeError)
{
    const std::pair<juce::Identifier, const char*> cases[] = {
        {ids::transportPlayer, "Unable to find valid child with name : transport_player"},
        {ids::loaded, "No such property : loaded"},
        {ids::transportState, "No such property : transport_state"},
        {ids::looping, "No such property : looping"},
        {ids::volumeMaster, "No such property : volume_master"},
    };

    for (const auto& [missing, message] : cases)
    {
        test_support::ModelTreeFixture broken;

        if (missing == ids::transportPlayer)
            broken.root.removeChild (broken.transportNode(), nullptr);
        else
            broken.transportNode().removeProperty (missing, nullptr);

        try
        {
            UI::HeadControlView view (broken.rootHandle());
            ADD_FAILURE() << "no error for " << message;
        }
        catch (const KovraValueTreeException& error)
        {
            EXPECT_TRUE (juce::String (error.what()).contains (message)) << error.what();
        }
    }
}

TEST_F (HeadControlViewTest, BackWritesThePositionBeforeTheStopMarker)
{
    transport.setProperty (ids::loaded, true, nullptr);
    transport.setProperty (ids::timestampBack, 12.5, nullptr);
    auto& view = makeBar();
    WriteRecorder recorder (transport);

    click (view.getBackButton());

    ASSERT_EQ (recorder.names(), juce::StringArray ({"current_time", "timestamp_stop"}));
    EXPECT_EQ (recorder.writes[0].second, juce::var (12.5));
    EXPECT_EQ (recorder.writes[1].second, juce::var (12.5));
    // The bar is left out of its own write; it shows the position when the player next writes it.
    EXPECT_EQ (view.getTimeLabel().getText(), "00:00:000");

    // A read that fails writes nothing.
    transport.removeProperty (ids::timestampBack, nullptr);
    recorder.writes.clear();
    EXPECT_THROW (view.getBackButton().onClick(), KovraValueTreeException);
    EXPECT_TRUE (recorder.writes.empty());
}

TEST_F (HeadControlViewTest, PlayAndLoopWriteRequestsAndFollowTheModelWithoutWriting)
{
    transport.setProperty (ids::loaded, true, nullptr);
    auto& view = makeBar();
    auto& play = view.getPlayButton();
    auto& loop = view.getLoopButton();
    WriteRecorder recorder (transport);

    click (play);
    EXPECT_EQ (transport[ids::transportState], juce::var (2));

    // The player answers with its real state; the bar follows it silently.
    for (const auto& [state, on] :
         std::initializer_list<std::pair<int, bool>>{{3, true}, {1, false}, {0, false}, {3, true}})
    {
        transport.setProperty (ids::transportState, state, nullptr);
        EXPECT_EQ (play.getToggleState(), on) << state;
    }

    click (play); // shows pause: a click asks for a pause
    EXPECT_EQ (transport[ids::transportState], juce::var (1));
    EXPECT_TRUE (transport[ids::transportState].isInt());

    click (loop);
    EXPECT_EQ (transport[ids::looping], juce::var (true));
    click (loop);
    EXPECT_EQ (transport[ids::looping], juce::var (false));

    recorder.writes.clear();
    transport.setProperty (ids::looping, true, nullptr);
    EXPECT_TRUE (loop.getToggleState());
    test_support::pumpMessagesFor (30);
    EXPECT_EQ (recorder.names(), juce::StringArray ("looping")); // only the other listener's write
}

TEST_F (HeadControlViewTest, VolumeFromTheModelIsShownWithoutWritingBackAChange)
{
    auto& view = makeBar();
    WriteRecorder recorder (transport);

    transport.setProperty (ids::volumeMaster, 0.5, nullptr);
    test_support::pumpMessagesFor (50);

    EXPECT_DOUBLE_EQ (view.getVolumeSlider().getValue(), 0.5);
    EXPECT_EQ (recorder.names(), juce::StringArray ("volume_master"));

    // Dragged to the right end.
    view.getVolumeSlider().setValue (view.getVolumeSlider().getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (transport[ids::volumeMaster], juce::var (2.0));
}

TEST_F (HeadControlViewTest, ShortcutsClickOnlyWhileATrackIsLoaded)
{
    auto& view = makeBar();
    EXPECT_TRUE (view.getBackButton().isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (view.getPlayButton().isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (view.getLoopButton().isRegisteredForShortcut (
        juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 'l')));

    WriteRecorder recorder (transport);
    click (view.getPlayButton());
    click (view.getBackButton());
    EXPECT_TRUE (recorder.writes.empty());

    transport.setProperty (ids::loaded, true, nullptr);
    recorder.writes.clear();
    click (view.getPlayButton());
    EXPECT_EQ (recorder.names(), juce::StringArray ("transport_state"));
}

TEST_F (HeadControlViewTest, FileAndExportButtonsInvokeTheirCommandsAndFollowTheirActiveState)
{
    test_support::RecordingCommandTarget commands{CommandIDs::importAudioFile, CommandIDs::openProject,
                                                  CommandIDs::saveProject, CommandIDs::exportAudio};
    commands.setActive (CommandIDs::exportAudio, false);
    auto& view = makeBar();
    auto& exportButton = view.getExportButton();

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return ! exportButton.isEnabled(); }));

    for (auto* button : {&view.getImportButton(), &view.getOpenButton(), &view.getSaveButton()})
        click (*button);

    ASSERT_EQ (commands.records.size(), 3u);
    const juce::CommandID expected[] = {CommandIDs::importAudioFile, CommandIDs::openProject,
                                        CommandIDs::saveProject};

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (commands.records[i].id, expected[i]);
        EXPECT_EQ (commands.records[i].method, Invocation::fromButton);
    }

    commands.setActive (CommandIDs::exportAudio, true);
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return exportButton.isEnabled(); }));
    commands.setActive (CommandIDs::exportAudio, false);
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return ! exportButton.isEnabled(); }));
}

TEST_F (HeadControlViewTest, TransportButtonsLogTheirEventsWithTheStateAfterTheClick)
{
    transport.setProperty (ids::loaded, true, nullptr);
    auto& view = makeBar();
    test_support::CapturedAnalytics analytics;

    click (view.getBackButton());
    click (view.getPlayButton());
    click (view.getPlayButton());
    click (view.getLoopButton());

    ASSERT_EQ (analytics.names(),
               juce::StringArray ({"button_back", "button_play", "button_play", "button_loop"}));
    const char* states[] = {nullptr, "On", "Off", "On"};

    for (size_t i = 0; i < analytics.events.size(); ++i)
    {
        const auto& event = analytics.events[i];
        EXPECT_EQ (event.type, 0);

        if (states[i] == nullptr)
            EXPECT_EQ (event.parameters.size(), 0) << i;
        else
            EXPECT_EQ (event.parameters["ButtonState"], states[i]) << i;
    }
}

TEST_F (HeadControlViewTest, LaysOutTheRowAndDrawsTheBar)
{
    auto& view = makeBar();
    view.setSize (1100, 44);

    EXPECT_EQ (view.getLogo().getBounds(), juce::Rectangle<int> (5, 7, 200, 30));
    EXPECT_EQ (view.getVolumeSlider().getBounds(), juce::Rectangle<int> (935, 0, 160, 30));
    EXPECT_EQ (view.getLevelMeter().getBounds(), juce::Rectangle<int> (942, 30, 145, 10));

    // Each group of three is one segmented control; the time sits between the groups.
    EXPECT_EQ (view.getImportButton().getRight(), view.getOpenButton().getX());
    EXPECT_EQ (view.getOpenButton().getRight(), view.getSaveButton().getX());
    EXPECT_EQ (view.getBackButton().getRight(), view.getPlayButton().getX());
    EXPECT_EQ (view.getPlayButton().getRight(), view.getLoopButton().getX());
    EXPECT_EQ (view.getTimeLabel().getWidth(), 200);
    EXPECT_LT (view.getSaveButton().getRight(), view.getTimeLabel().getX());
    EXPECT_LT (view.getTimeLabel().getRight(), view.getBackButton().getX());
    EXPECT_LT (view.getLoopButton().getRight(), view.getExportButton().getX());
    EXPECT_LT (view.getExportButton().getRight(), view.getVolumeSlider().getX());

    const auto image = test_support::snapshotOf (view);
    const auto label = view.getTimeLabel().getBounds();
    EXPECT_TRUE (
        test_support::hasColour (image, label.getX() + 10, label.getCentreY(), juce::Colour (0xff333748)));
    EXPECT_GT (test_support::countPixels (image, label, juce::Colour (0xffededed), 40), 20)
        << "the time text";
    EXPECT_GT (test_support::countPixels (image, view.getLogo().getBounds(), juce::Colour (0xffededed), 40),
               50)
        << "the logo";
}

TEST_F (HeadControlViewTest, TheMeterLetsGoOfASourceDeletedBeforeIt)
{
    auto& view = makeBar();
    auto source = std::make_unique<FFAU::LevelMeterSource>();
    view.setMeterSource (source.get());
    EXPECT_EQ (view.getLevelMeter().getMeterSource(), source.get());

    source.reset();
    EXPECT_EQ (view.getLevelMeter().getMeterSource(), nullptr);
    view.getLevelMeter().refresh();
    EXPECT_EQ (view.getLevelMeter().getDisplay().bars[0].rmsDecibels, FFAU::LevelMeter::minDecibels);
    test_support::snapshotOf (view);
}
