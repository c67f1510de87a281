#pragma once

#include <atomic>
#include <juce_audio_devices/juce_audio_devices.h>
#include <memory>

#include "audio/LevelMeterSource.h"
#include "audio/SourceMixer.h"
#include "foundation/commands/CommandManagerTarget.h"
#include "foundation/sources/ProjectSources.h"
#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/ScopedListener.h"

namespace model
{

/** Plays the current project through the sound card and publishes the play state in the model tree.

    Views never call the player: they write requests ("transport_state",
    "current_time", "volume_master", "looping", the selection) into the root's
    "transport_player" node, and the player carries them out and writes back
    what it did. Play states: 0 "Not Played", 1 "Pausing", 2 "Starting",
    3 "Playing"; 1 and 2 last until the transport reports that it stopped or
    started.

    It owns the mixer, the framework's transport that plays it at the device's
    rate, the output level source of the transport bar, and the command
    "Playhead Return On Stop".

    It plays only while a sound device runs it (between the device's
    prepareToPlay() and releaseResources()); without one a play request leaves
    the state at 0 and tells the user where to choose a device.

    Threads: everything runs on the message thread except the audio callbacks
    (audio thread), and pause() and resume(), which any thread may call: they
    take the message-manager lock, and what they write into the tree is written
    on the message thread, where the views listen. What the audio thread shares
    with the message thread (loop, selection, device rate, the moved flag) is
    atomic.
*/
class TransportPlayer : public KovraValueTree::Listener,
                        public juce::ChangeListener,
                        public juce::Timer,
                        public juce::AudioSource,
                        public command_manager::CommandManagerTarget
{
public:
    enum State
    {
        notPlayed = 0,
        pausing = 1,
        starting = 2,
        playing = 3
    };

    TransportPlayer();
    ~TransportPlayer() override;

    /** Follows the root's "transport_player" node and publishes the initial state. */
    void bind (const KovraValueTree& root);

    /** Plays another set of sources; with restore, from the node's position and in the state
        it was in. Lets the mixer's failures through. */
    void loadSources (const ProjectSources& sources, bool restore);

    void unloadSources();

    /** Writes every property of the node, telling every listener. */
    void publishState();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Any thread: pauses while playing. The transport has stopped when it returns; the new state
        reaches the tree on the message thread. */
    void pause();

    /** Any thread: starts again when stopped; from another thread, on the message thread soon after. */
    void resume();

    FFAU::LevelMeterSource* getLevelMeterSource() noexcept { return levelMeterSource.get(); }
    SourceMixer* getMixer() noexcept { return mixer.get(); }
    const SourceMixer* getMixer() const noexcept { return mixer.get(); }

    double getLengthInSeconds() const;
    double getSampleRate() const;
    float getVolume() const;

    /** The selection in seconds; -1 when there is none. */
    double getSelectionBegin() const noexcept { return selectionBegin.load(); }
    double getSelectionEnd() const noexcept { return selectionEnd.load(); }

    int getState() const noexcept { return state.load(); }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

private:
    enum class Action
    {
        none,
        stopTransport,
        start,
        stopAndReturn
    };

    struct Transition
    {
        int next;
        Action action;
    };

    static const Transition transitions[4][4];

    static bool returnsOnStop();

    void setState (int requested);
    void start();
    void resumeNow();
    void tellNoOutputDevice();
    void seek (double seconds, bool write);
    void setTimestampStop (double seconds, bool write);
    void updateTimestampBack();
    void updateLoopStart();
    double getPositionInSeconds() const;
    void renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void measureLevels (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    template <typename Value>
    void writeExcludingSelf (const juce::Identifier& property, const Value& value);
    void writeState();

    /** Writes the state into the tree on the message thread, after what was posted before. */
    void announceState();

    juce::ValueTree node;
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> nodeListener{*this};
    std::atomic<int> state{notPlayed};
    std::atomic<bool> looping{false};
    std::atomic<bool> moved{false};
    std::atomic<double> selectionBegin{-1.0};
    std::atomic<double> selectionEnd{-1.0};
    std::atomic<double> deviceRate{0.0};
    std::unique_ptr<juce::AudioBuffer<float>> loopBuffer;
    std::unique_ptr<SourceMixer> mixer;
    std::unique_ptr<juce::AudioTransportSource> transport;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> transportListener{*this};
    double backPosition = 0.0;
    double stopMarker = 0.0;
    std::unique_ptr<FFAU::LevelMeterSource> levelMeterSource;
    juce::AudioBuffer<float> meterBuffer;
    std::atomic<int> blockSize{0};
    std::atomic<bool> deviceRunning{false};
    bool noDeviceMessageShown = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransportPlayer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportPlayer)
};

} // namespace model
