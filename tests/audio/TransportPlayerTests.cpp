/*
 * Drives a TransportPlayer through its tree node and checks what it writes back there and which
 * audio it delivers. A test writes a property such as transportState or currentTime, the player
 * reacts, and the outcome is read from the node, from getState() or from pulled blocks. Blocks
 * come from a thread that imitates a device where the transport has to keep running, or by hand
 * where exact samples are compared. In the states used here 0 is stopped, 1 a pause under way, 2 a
 * start under way and 3 playing. The steps from 2 to 3 and from 1 to 0 arrive as messages, so
 * tests pump the message loop while they wait.
 */
#include <gtest/gtest.h>

#include "audio/TransportPlayer.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/dialogs/StatusView.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "support/TestEnvironment.h"
#include "support/audio/AudioTestSupport.h"

using audio_test::StemSettings;
using audio_test::TestProject;
using audio_test::worstError;

namespace
{
constexpr double rate = 44100.0;
constexpr float tolerance = 1.0e-4f;

/** Stands in for the sound card: pulls blocks from the player as a device thread would. */
class DeviceStandIn : private juce::Thread
{
public:
    explicit DeviceStandIn (model::TransportPlayer& p) : juce::Thread ("Device stand-in"), player (p)
    {
        // Pulling begins at once, so the player has to be set up before this object is made.
        startThread();
    }

    ~DeviceStandIn() override { stopThread (2000); }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, 512);

        while (! threadShouldExit())
        {
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            // A block of 512 samples lasts about 11.6 ms at 44100 Hz, so a pause of 1 ms plays the
            // project faster than real time and keeps the tests short. The wait also ends early
            // when stopThread() notifies the thread.
            wait (1);
        }
    }

    model::TransportPlayer& player;
};

/** The command owner of the shell, recording the device window requests. */
class DeviceDialogOwner final : public command_manager::CommandManagerTarget
{
public:
    DeviceDialogOwner() { registerTarget (*this); }
    ~DeviceDialogOwner() override { unregisterTarget(); }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        commands.add (CommandIDs::selectAudioDevice);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        command_manager::fillCommandInfo (id, info);
    }

    bool perform (const InvocationInfo&) override
    {
        // The command is not looked at, because getAllCommands() offers selectAudioDevice alone.
        ++requests;
        return true;
    }

    int requests = 0;
};

/** The settings file and the command manager, which the shell keeps for the whole run. */
struct Shell
{
    // The storage has to be set up before a setting is read or written. Removing the saved device
    // keeps a value stored by an earlier test row from reaching the next fixture.
    Shell()
    {
        settings::setUpStorage (*settingsHolder);
        settingsHolder->getUserSettings()->removeValue (settings_keys::audioDevice.toString());
    }

    settings::SharedSettings settingsHolder;
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;
};

// Shell is a base class so that its constructor has finished before the project and the player are
// built. The members are destroyed in reverse order, so the player goes before the project it was
// loaded from.
struct PlayerFixture : Shell
{
    explicit PlayerFixture (std::vector<StemSettings> stems = {}, int channels = 2, double seconds = 10.0,
                            int blockSize = 512)
        : project (std::move (stems), channels, seconds)
    {
        player.bind (KovraValueTree (project.root));
        // Copies of a juce::ValueTree share their data, so this handle shows what the player
        // writes later, and a change made through it reaches the player.
        node = project.root.getChildWithName (ids::transportPlayer);
        // No block size: no sound device runs the player.
        if (blockSize > 0)
            player.prepareToPlay (blockSize, rate);

        player.loadSources (project.getSources(), false);
    }

    void setSetting (const juce::Identifier& key, const juce::var& value)
    {
        settingsHolder->getUserSettings()->setValue (key.toString(), value);
    }

    // The player hears the change within this call, so a test can check the accepted or refused
    // state on the next line without pumping. A ValueTree notifies nobody when the new value
    // equals the old one.
    void request (const juce::Identifier& property, const juce::var& value)
    {
        node.setProperty (property, value, nullptr);
    }

    int nodeState() const { return node[ids::transportState]; }
    double nodeTime() const { return node[ids::currentTime]; }

    juce::AudioBuffer<float> pull (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // Clearing makes sure that sound found in the block was put there by the player.
        buffer.clear();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
        return buffer;
    }

    /** Starts the transport without a device thread, so blocks are pulled by hand. */
    void startPlaying()
    {
        request (ids::transportState, 2);
        // A failed assertion leaves only this function; the calling test goes on and fails in its
        // later checks.
        ASSERT_TRUE (test_support::pumpMessagesUntil ([this] { return player.getState() == 3; }));
    }

    TestProject project;
    model::TransportPlayer player;
    juce::ValueTree node;
};

// Compares length samples beginning at index start of the buffer with the project's signal
// beginning at sample from, and returns the larger error of the two channels.
float worstOfBothChannels (const juce::AudioBuffer<float>& buffer, int start, int length, juce::int64 from)
{
    return juce::jmax (worstError (buffer, 0, start, length, from),
                       worstError (buffer, 1, start, length, from));
}
} // namespace

TEST (TransportPlayer, BindPublishesTheInitialState)
{
    PlayerFixture f;
    EXPECT_EQ (f.nodeState(), 0);
    EXPECT_TRUE ((bool)f.node[ids::loaded]);
    EXPECT_EQ ((double)f.node[ids::volumeMaster], 1.0);
    EXPECT_EQ ((double)f.node[ids::endTime], 10.0);
    EXPECT_FALSE ((bool)f.node[ids::looping]);
    // Both ends hold -1 until a selection is written; the looping and return-on-stop tests below
    // see this value copied into the back position and the stop marker.
    EXPECT_EQ ((double)f.node[ids::selectionBegin], -1.0);
    EXPECT_EQ ((double)f.node[ids::selectionEnd], -1.0);
    EXPECT_EQ ((double)f.node[ids::timestampBack], 0.0);
    EXPECT_EQ ((double)f.node[ids::timestampStop], 0.0);
    EXPECT_EQ (f.player.getSampleRate(), rate);

    f.request (ids::volumeMaster, 0.25);
    EXPECT_FLOAT_EQ (f.player.getVolume(), 0.25f);
}

TEST (TransportPlayer, StateRequestsFollowTheTransitionTable)
{
    // No row requests the state it starts from, since that would change nothing in the tree and
    // the player would not be told. In row {1, 2, 1} play is requested during a pause: the player
    // stays at 1 and the node, which briefly held 2, is set back to 1. Values outside 0 to 3, such
    // as 7 and -1, are refused in the same way.
    const struct
    {
        int from;
        int requested;
        int expected;
    } cases[] = {
        {0, 1, 0}, {0, 2, 2}, {0, 3, 0}, {0, 7, 0}, {1, 0, 0}, {1, 2, 1}, {1, 3, 1},
        {2, 0, 0}, {2, 1, 2}, {2, 3, 3}, {3, 0, 0}, {3, 1, 1}, {3, 2, 3}, {3, -1, 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.requested));
        PlayerFixture f;
        DeviceStandIn device (f.player);

        // Reach the starting state; transport messages are only delivered while pumping.
        if (c.from == 3 || c.from == 1)
            f.startPlaying();
        if (c.from == 2)
            f.request (ids::transportState, 2);
        if (c.from == 1)
            f.request (ids::transportState, 1);

        // States 1 and 2 are passing ones that move on to 0 and 3 when messages arrive. Nothing is
        // pumped between reaching them and the last check, so they hold still while the request is
        // tested.
        ASSERT_EQ (f.player.getState(), c.from);
        f.request (ids::transportState, c.requested);
        EXPECT_EQ (f.player.getState(), c.expected);
        EXPECT_EQ (f.nodeState(), c.expected);
    }
}

TEST (TransportPlayer, PlaysOnlyWhileASoundDeviceRunsItElseSaysWhereToChooseOne)
{
    // Only a running device counts, whatever set-up the settings file holds.
    const struct
    {
        const char* name;
        const char* deviceSetting;
        int blockSize; // 0: no device ever prepared the player
        bool deviceStops;
        bool plays;
    } cases[] = {
        {"device, nothing saved", nullptr, 512, false, true},
        {"device, a set-up without a device saved", "<DEVICESETUP audioOutputDeviceName=\"\"/>", 512, false,
         true},
        {"no device, nothing saved", nullptr, 0, false, false},
        {"device stopped, its set-up saved", "<DEVICESETUP audioOutputDeviceName=\"Built-in\"/>", 512, true,
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayerFixture f ({}, 2, 10.0, c.blockSize);
        DeviceDialogOwner shell;
        // The displayer is made anew for each row and deleted at its end, so the first message of
        // a row has the id 0 and none is left over from the row before.
        auto* displayer = UI::MessageDisplayer::getInstance();

        if (c.deviceSetting != nullptr)
            f.setSetting (settings_keys::audioDevice, c.deviceSetting);

        // The player was prepared by the fixture, so this row covers a device that ran once and
        // then went away, unlike the row with block size 0, where prepareToPlay() was not called.
        if (c.deviceStops)
            f.player.releaseResources();

        std::unique_ptr<DeviceStandIn> device;

        if (! c.deviceStops && c.blockSize > 0)
            device = std::make_unique<DeviceStandIn> (f.player);

        f.request (ids::transportState, 2);

        if (c.plays)
        {
            // An accepted request leaves 2 in the node at once; 3 follows when the transport's
            // message is delivered.
            EXPECT_EQ (f.nodeState(), 2);
            EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeState() == 3; }));
            EXPECT_FALSE (displayer->hasMessage (0));
        }
        else
        {
            // Play is refused at once, and asking again adds no second message.
            EXPECT_EQ (f.nodeState(), 0);
            // The refusal put the node back to 0, so writing 2 is a real change again and reaches
            // the player a second time.
            f.request (ids::transportState, 2);
            test_support::pumpMessagesFor (100);
            EXPECT_EQ (f.player.getState(), 0);
            EXPECT_EQ (f.nodeState(), 0);
            EXPECT_EQ (f.node[ids::currentTime], juce::var (0.0));

            auto* dialog = displayer->getDialog (0);
            ASSERT_NE (dialog, nullptr) << "nothing says why";
            EXPECT_FALSE (displayer->hasMessage (1));
            EXPECT_EQ (dialog->getView()->getMessageLabel().getText(),
                       "Nothing can be played: no audio output device is open.");
            ASSERT_NE (dialog->getView()->getDetailLabel(), nullptr);
            EXPECT_TRUE (
                dialog->getView()->getDetailLabel()->getText().contains ("Options > Select Audio Device"));

            // Its first button opens the device window; no window opened before.
            EXPECT_EQ (shell.requests, 0);
            // triggerClick() posts a message instead of running the click directly, so the device
            // request and the closing of the box both show up only while pumping.
            dialog->getView()->getFirstButton().triggerClick();
            EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return shell.requests == 1; }));
            EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return ! displayer->hasMessage (0); }));

            // Closed, it is shown again for the next request.
            f.request (ids::transportState, 2);
            EXPECT_TRUE (displayer->hasMessage (0));
        }

        UI::MessageDisplayer::deleteInstance();
    }
}

TEST (TransportPlayer, RequestsWhileNothingIsLoadedAreWrittenBack)
{
    PlayerFixture f;
    // Unloading leaves the player bound to the tree: it still hears the play request below and
    // writes 0 back within the same call.
    f.player.unloadSources();
    EXPECT_FALSE ((bool)f.node[ids::loaded]);
    EXPECT_EQ ((double)f.node[ids::endTime], 0.0);

    f.request (ids::transportState, 2);
    EXPECT_EQ (f.nodeState(), 0);
    EXPECT_EQ (f.player.getState(), 0);

    juce::AudioBuffer<float> buffer (2, 64);
    // Unlike pull(), this buffer starts with a sample of 1.0, so the silence found afterwards
    // proves that the player clears the block itself when it has nothing to play.
    buffer.setSample (0, 3, 1.0f);
    f.player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (TransportPlayer, StoppingReturnsToTheStopMarkerOrTheBackPosition)
{
    const struct
    {
        bool returnOnStop;
        int requested;
        // Read for the stop rows only. The pause rows compare with 1.5 and 4.0 directly, so the -1
        // is not a time.
        double expectedTime;
    } cases[] = {
        {true, 1, 1.5},  // pause: moves at once, and not again when the transport reports the stop
        {false, 1, -1},  // pause without return: stays where it stopped
        {true, 0, 1.5},  // stop: the stop marker
        {false, 0, 0.0}, // stop: the back position
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int)c.returnOnStop) + " " + juce::String (c.requested));
        PlayerFixture f;
        f.setSetting (settings_keys::returnOnStop, c.returnOnStop);
        f.request (ids::timestampStop, 1.5);
        f.request (ids::currentTime, 4.0);
        DeviceStandIn device (f.player);
        f.startPlaying();
        // Playing on for a moment moves the position beyond 4.0, which the pause without return
        // relies on when it expects a later time than that.
        test_support::pumpMessagesFor (30);

        f.request (ids::transportState, c.requested);

        if (c.requested == 1)
        {
            EXPECT_EQ (f.nodeState(), 1);
            const auto stoppedAt = f.nodeTime();

            if (c.returnOnStop)
            {
                EXPECT_EQ (stoppedAt, 1.5);
            }

            ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeState() == 0; }));
            // Pumping on after the stop lets a late position update arrive; if one overwrote the
            // marker, the time would no longer be 1.5.
            test_support::pumpMessagesFor (50);

            if (c.returnOnStop)
                EXPECT_EQ (f.nodeTime(), 1.5);
            else
                EXPECT_GT (f.nodeTime(), 4.0);
        }
        else
        {
            // For a stop the state is 0 right away, but the position may follow later, so the wait
            // is for the time and the state is checked after it.
            ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeTime() == c.expectedTime; }));
            EXPECT_EQ (f.player.getState(), 0);
        }
    }
}

TEST (TransportPlayer, PlayingToTheEndStopsAtTheBackPosition)
{
    PlayerFixture f ({}, 2, 1.0);
    DeviceStandIn device (f.player);
    f.request (ids::transportState, 2);
    // Seeing 3 first shows that the 0 awaited next is the end of playback and not a refused
    // request.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeState() == 3; }));
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeState() == 0; }));
    test_support::pumpMessagesFor (50);
    EXPECT_EQ (f.nodeTime(), 0.0);
    EXPECT_EQ (f.player.getState(), 0);
}

// While looping is on, the back position follows the start of the selection: -1 with no selection,
// then 2.0 once 2.0 to 3.0 is selected. Switching looping off puts it back to 0.0.
TEST (TransportPlayer, LoopingSelectionSetsTheBackPosition)
{
    PlayerFixture f;
    f.request (ids::looping, true);
    EXPECT_EQ ((double)f.node[ids::timestampBack], -1.0);

    f.request (ids::selectionBegin, 2.0);
    f.request (ids::selectionEnd, 3.0);
    EXPECT_EQ ((double)f.node[ids::timestampBack], 2.0);

    f.request (ids::looping, false);
    EXPECT_EQ ((double)f.node[ids::timestampBack], 0.0);
}

TEST (TransportPlayer, BlockCrossingTheSelectionEndContinuesFromTheSelectionStart)
{
    for (int blockSize : {512, 100, 1024})
    {
        SCOPED_TRACE (blockSize);
        PlayerFixture f ({}, 2, 10.0, blockSize);
        f.request (ids::selectionBegin, 2.0);
        f.request (ids::selectionEnd, 3.0);
        f.request (ids::looping, true);
        f.request (ids::currentTime, 2.9);
        f.startPlaying();

        // 2.9 s is sample 127890, which leaves 4410 samples to the selection end at 132300. The
        // loop below gives up after about 8000 samples, so a player that does not wrap fails the
        // test instead of running on.
        juce::int64 position = static_cast<juce::int64> (2.9 * rate);
        bool wrapped = false;

        for (int block = 0; block < 8000 / blockSize && ! wrapped; ++block)
        {
            auto buffer = f.pull (blockSize);

            // A block that ends more than 8 samples before 132300 lies wholly ahead of the seam
            // and is compared in one piece. With blocks of 512 this holds for eight blocks, up to
            // position 131986.
            if (position + blockSize < 132300 - 8)
            {
                ASSERT_LT (worstOfBothChannels (buffer, 0, blockSize, position), tolerance);
                position += blockSize;
                continue;
            }

            // The seam lies within a few samples of 3.0 s (the transport reports its position
            // a little ahead of what it played); after it the audio of 2.0 s follows.
            int seam = -1;

            // Tries each split point k: the first k samples must continue the old position and the
            // rest must be the audio from 88200, the selection start at 2.0 s. The upper bound is
            // inclusive because the seam may fall exactly on the end of the block.
            for (int k = 0; k <= blockSize && seam < 0; ++k)
                if (worstOfBothChannels (buffer, 0, k, position) < tolerance &&
                    worstOfBothChannels (buffer, k, blockSize - k, 88200) < tolerance)
                    seam = k;

            ASSERT_GE (seam, 0);
            EXPECT_NEAR (static_cast<double> (position + seam), 132300.0, 8.0);
            wrapped = true;
            // The samples after the seam already belong to the next round. With blocks of 512 and
            // a seam exactly at 132300, seam is 314, so 198 samples of the new round were played
            // and the next block starts at 88398.
            position = 88200 + blockSize - seam;
        }

        ASSERT_TRUE (wrapped);
        EXPECT_LT (worstOfBothChannels (f.pull (blockSize), 0, blockSize, position), tolerance);
    }
}

TEST (TransportPlayer, FirstBlockAfterASeekIsTheAudioOfTheNewPosition)
{
    for (int blockSize : {512, 128, 441, 1024, 2048})
    {
        SCOPED_TRACE (blockSize);
        PlayerFixture f ({StemSettings{}, StemSettings{true, 1.0, 4.0, true, true}}, 2, 10.0, blockSize);
        f.startPlaying();
        f.pull (blockSize); // the stems fade in

        for (double seconds : {5.0, 1.25, 7.5})
        {
            f.request (ids::currentTime, seconds);
            const auto position = static_cast<juce::int64> (seconds * rate);
            // The block is pulled straight after the request with no pumping between, so audio
            // still buffered from the old position would show up here as an error.
            EXPECT_LT (worstOfBothChannels (f.pull (blockSize), 0, blockSize, position), tolerance);
        }

        // Irregular device blocks after preparing for one size still play on without a gap.
        auto position = static_cast<juce::int64> (7.5 * rate) + blockSize;

        // The sizes go above and below the prepared one: 515 is more than four blocks when 128 was
        // prepared, while at 2048 all but the last are smaller. The position advances by exactly
        // the samples pulled, so a dropped or repeated sample shifts the comparison and fails it.
        for (int size : {515, 509, 100, 3, blockSize})
        {
            SCOPED_TRACE (size);
            EXPECT_LT (worstOfBothChannels (f.pull (size), 0, size, position), tolerance);
            position += size;
        }
    }
}

TEST (TransportPlayer, MonoProjectIsHeardOnBothChannelsAndMetered)
{
    PlayerFixture f ({}, 1);
    f.startPlaying();
    auto block = f.pull (512);
    EXPECT_LT (worstError (block, 0, 0, 512, 0), tolerance);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (block.getSample (1, i), block.getSample (0, i));

    auto* meter = f.player.getLevelMeterSource();
    EXPECT_GT (meter->getMaxLevel (0), 0.1f);
    // The meter follows the project's single channel, so the second one stays at zero although
    // both outputs carry sound.
    EXPECT_EQ (meter->getMaxLevel (1), 0.0f);
}

TEST (TransportPlayer, PositionReachesTheTreeFromTheTimer)
{
    PlayerFixture f;
    f.startPlaying();
    f.pull (512);
    f.pull (512);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeTime() > 0.0; }));
    // Two blocks are 1024 samples, about 0.0232 s. Nothing pulls further audio while pumping, so
    // the position stands still until the timer publishes it; 8 samples of slack cover the
    // transport's reported lead.
    EXPECT_NEAR (f.nodeTime(), 1024.0 / rate, 8.0 / rate);
}

TEST (TransportPlayer, ReturnOnStopCommandTogglesTheSettingAndSetsTheStopMarker)
{
    PlayerFixture f;
    auto& manager = f.commandManager;

    // Asks the player for the command's info anew on each call, so the tick shows the setting as
    // it is at that moment.
    const auto ticked = [&]
    {
        juce::ApplicationCommandInfo info (CommandIDs::playheadReturnOnStop);
        f.player.getCommandInfo (CommandIDs::playheadReturnOnStop, info);
        EXPECT_EQ (info.shortName, "Playhead Return On Stop");
        EXPECT_EQ (info.categoryName, "Options");
        return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    };

    EXPECT_FALSE (ticked());
    f.request (ids::timestampStop, 4.0);
    EXPECT_TRUE (manager->invokeDirectly (CommandIDs::playheadReturnOnStop, false));
    EXPECT_TRUE (ticked());
    // Toggling copies the selection start into the stop marker. Nothing is selected yet, so the
    // 4.0 written above becomes -1; after the second toggle the marker is the 2.5 selected by
    // then.
    EXPECT_EQ ((double)f.node[ids::timestampStop], -1.0);

    f.request (ids::selectionBegin, 2.5);
    EXPECT_TRUE (manager->invokeDirectly (CommandIDs::playheadReturnOnStop, false));
    EXPECT_FALSE (ticked());
    EXPECT_EQ ((double)f.node[ids::timestampStop], 2.5);

    // A command that the player does not handle must return false.
    juce::ApplicationCommandTarget::InvocationInfo other (CommandIDs::zoomIn);
    EXPECT_FALSE (f.player.perform (other));
}

TEST (TransportPlayer, PauseAndResumeFromAnotherThread)
{
    PlayerFixture f;
    DeviceStandIn device (f.player);
    std::thread worker ([&] { f.player.resume(); });

    // The state reaches the node through messages, so this thread pumps before it joins; joining
    // first would also block a worker that waits for the message thread.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeState() == 3; }));
    worker.join();

    std::thread pauser ([&] { f.player.pause(); });
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeState() == 0; }));
    pauser.join();
}

TEST (TransportPlayer, ReloadingWithRestoreKeepsThePositionAndPlayState)
{
    // Declared before the fixture and so destroyed after it, because the player still has this
    // project's sources loaded when the test ends.
    TestProject other ({StemSettings{}, StemSettings{}});
    PlayerFixture f ({StemSettings{}});
    DeviceStandIn device (f.player);
    f.request (ids::currentTime, 3.0);
    f.startPlaying();

    // Another separation of the same project: playback goes on from where it was.
    f.player.loadSources (f.project.getSources(), true);
    // Restoring a playing transport starts it again, so the state is 2 right after loading and
    // reaches 3 through a message like an ordinary start.
    EXPECT_EQ (f.player.getState(), 2);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.nodeState() == 3; }));
    EXPECT_GE (f.nodeTime(), 3.0);

    // Another project starts from the beginning, stopped.
    f.player.unloadSources();
    f.player.loadSources (other.getSources(), false);
    EXPECT_EQ (f.player.getState(), 0);
    EXPECT_EQ ((double)f.node[ids::timestampStop], 0.0);
}
