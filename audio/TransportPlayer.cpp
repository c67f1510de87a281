/*
 * Plays the loaded sources through a JUCE transport and mirrors it in a value tree node, so that
 * other code controls playback by writing properties and follows it by reading them. Requests
 * arrive as property changes, run through a state table and reach the transport; its change
 * messages complete the transition, and the result goes back to the node without notifying the
 * player itself. The audio callback shares atomics with the message thread and leaves tree writes
 * to a timer. bind must run before playback, since it creates the mixer and the transport.
 */
#include "audio/TransportPlayer.h"

#include "foundation/analytics/Analytics.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"

namespace model
{

namespace
{
using SharedCommandManager = juce::SharedResourcePointer<juce::ApplicationCommandManager>;

// Plain literals, passed to TRANS only when the message is shown, so the translation in force at
// that moment is used.
const char* const noDeviceTitle = "No audio output device";
const char* const noDeviceMessage = "Nothing can be played: no audio output device is open.";
const char* const noDeviceDetail = "Choose a device under Options > Select Audio Device...";
const char* const selectDeviceButton = "Select Audio Device...";

constexpr int positionTimerMs = 20;
constexpr int maxOutputChannels = 2;

/** A seek waits at most this long for the audio of the new position, so the next block
    already plays it; a disk that does not answer in time only delays the sound. */
constexpr int seekReadAheadTimeoutMs = 500;
} // namespace

// clang-format off
// What a request does, by current state (rows) and requested state (columns).
const TransportPlayer::Transition TransportPlayer::transitions[4][4] = {
    /* 0 */ { { notPlayed, Action::none },          { notPlayed, Action::stopTransport }, { notPlayed, Action::start }, { notPlayed, Action::none } },
    /* 1 */ { { notPlayed, Action::stopTransport }, { pausing, Action::none },            { pausing, Action::none },    { pausing, Action::none } },
    /* 2 */ { { notPlayed, Action::stopTransport }, { starting, Action::none },           { starting, Action::none },   { playing, Action::none } },
    /* 3 */ { { notPlayed, Action::stopTransport }, { pausing, Action::stopAndReturn },   { playing, Action::none },    { playing, Action::none } },
};
// clang-format on

TransportPlayer::TransportPlayer() : levelMeterSource (std::make_unique<FFAU::LevelMeterSource>())
{
    JUCE_ASSERT_MESSAGE_THREAD;

    CommandManagerTarget::registerTarget (*this);
}

TransportPlayer::~TransportPlayer()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    unregisterTarget();
    stopTimer();
    nodeListener.detach();
    transportListener.detach();

    // The transport holds a bare pointer to the mixer, so it lets go of it here and is destroyed
    // first; the other order would leave it pointing at freed memory.
    if (transport != nullptr)
        transport->setSource (nullptr);

    transport.reset();
    mixer.reset();
}

void TransportPlayer::bind (const KovraValueTree& root)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    nodeListener.detach();
    transportListener.detach();

    node = root.tree.getChildWithName (ids::transportPlayer);

    if (! node.isValid())
        node = KovraValueTree::createChild (ids::transportPlayer, root);

    // A -1 selection end never lies ahead of the playhead, so renderPiece does not wrap until a
    // real selection arrives.
    state = notPlayed;
    looping = false;
    moved = false;
    selectionBegin = -1.0;
    selectionEnd = -1.0;
    deviceRate = 0.0;
    backPosition = 0.0;
    stopMarker = 0.0;

    mixer = std::make_unique<SourceMixer>();
    transport = std::make_unique<juce::AudioTransportSource>();

    // Published before the listener is attached: these writes notify every listener, and the
    // player would otherwise take its own starting values as requests.
    publishState();

    nodeListener.attach (node);
    transportListener.attach (*transport);
    startTimer (positionTimerMs);
}

void TransportPlayer::publishState()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (! node.isValid())
        return;

    node.setProperty (ids::transportState, state.load(), nullptr);
    node.setProperty (ids::loaded, mixer->isLoaded(), nullptr);
    node.setProperty (ids::volumeMaster, static_cast<double> (transport->getGain()), nullptr);
    node.setProperty (ids::currentTime, getPositionInSeconds(), nullptr);
    node.setProperty (ids::endTime, getLengthInSeconds(), nullptr);
    node.setProperty (ids::looping, looping.load(), nullptr);
    node.setProperty (ids::selectionBegin, selectionBegin.load(), nullptr);
    node.setProperty (ids::selectionEnd, selectionEnd.load(), nullptr);
    node.setProperty (ids::timestampBack, backPosition, nullptr);
    node.setProperty (ids::timestampStop, stopMarker, nullptr);
}

// Skips this player's own propertyChanged while other listeners still hear the change. Without
// that, each playhead update from the timer would come back as a seek, and each state report as a
// new request.
template <typename Value>
void TransportPlayer::writeExcludingSelf (const juce::Identifier& property, const Value& value)
{
    if (node.isValid())
        node.setPropertyExcludingListener (this, property, value, nullptr);
}

void TransportPlayer::writeState()
{
    writeExcludingSelf (ids::transportState, state.load());
}

void TransportPlayer::announceState()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        writeState();
        return;
    }

    // The tree is written on the message thread only. The lambda reads the state when it runs, not
    // when it is posted, and the weak reference covers a player deleted in between.
    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<TransportPlayer> (this)]
        {
            if (weakThis != nullptr)
                weakThis->writeState();
        });
}

void TransportPlayer::loadSources (const ProjectSources& sources, bool restore)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Kept because the state is forced to notPlayed for the swap; with restore set, it decides
    // below whether playback starts again.
    const auto previous = state.load();

    if (previous != notPlayed)
    {
        state = notPlayed;
        transport->stop();
        writeState();
    }

    mixer->setSources (sources);

    // Setting the source again releases the old chain, moves the mixer to 0 and, while
    // the device runs, prepares it for the new sources.
    transport->setSource (mixer.get(), 0, nullptr, sources.sampleRate, maxOutputChannels);
    updateLoopStart();

    writeExcludingSelf (ids::loaded, mixer->isLoaded());
    writeExcludingSelf (ids::endTime, getLengthInSeconds());

    if (restore)
    {
        // The node still holds the playhead from before the swap, while the transport is back at
        // 0. seek limits it to the new length: a playhead at 90 s with 60 s of new audio lands on
        // 60 s, and that is written back.
        seek (KovraValueTree::getDouble (node, ids::currentTime), true);

        if (previous == playing)
        {
            if (state == notPlayed)
                start();

            writeState();
        }
        else
        {
            // The state is notPlayed by now, so a previous starting runs through the table and
            // starts again, a previous pausing ends as notPlayed, and a previous notPlayed returns
            // at once.
            setState (previous);
        }
    }
    else
    {
        setTimestampStop (0.0, true);
    }
}

void TransportPlayer::unloadSources()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // The state is not set here: if the transport was playing, its change message later brings
    // changeListenerCallback to notPlayed.
    transport->stop();
    mixer->clearSources();
    publishState();
}

bool TransportPlayer::returnsOnStop()
{
    // Read afresh on every call, so a toggled setting already counts for the next stop; without a
    // settings file the answer is false.
    settings::SharedSettings holder;
    auto* file = holder->getUserSettings();
    return file != nullptr && file->getBoolValue (settings_keys::returnOnStop.toString(), false);
}

// Changes only the member; callers write the state to the node afterwards. Without a device the
// state stays as the caller left it, notPlayed, and that write then withdraws the request.
void TransportPlayer::start()
{
    if (deviceRunning)
    {
        // Set before the transport starts, because its change message turns starting, and no other
        // state, into playing.
        state = starting;
        transport->start();
        return;
    }

    // A transport without a device would claim to play while the time stands still.
    tellNoOutputDevice();
}

void TransportPlayer::tellNoOutputDevice()
{
    // Once: further requests while the message is up add nothing to it.
    if (noDeviceMessageShown)
        return;

    auto* displayer = UI::MessageDisplayer::getInstance();

    // Leaves the flag unset, so a later request can still show the message once a displayer
    // exists.
    if (displayer == nullptr)
        return;

    noDeviceMessageShown = true;
    displayer->showMessage (
        -1, TRANS (noDeviceTitle), TRANS (noDeviceMessage), TRANS (noDeviceDetail),
        [weakThis = juce::WeakReference<TransportPlayer> (this)] (int result)
        {
            if (weakThis != nullptr)
                weakThis->noDeviceMessageShown = false;

            if (result == 1)
                SharedCommandManager()->invoke (
                    juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::selectAudioDevice), true);
        },
        TRANS (selectDeviceButton), true, TRANS ("Cancel"));
}

void TransportPlayer::setState (int requested)
{
    const auto current = state.load();

    if (requested == current)
        return;

    if (requested >= notPlayed && requested <= playing && current >= notPlayed && current <= playing)
    {
        // The next state is stored before the action runs, since start overrides it. Requesting
        // starting from notPlayed first stores notPlayed, then start raises it to starting if a
        // device runs. Requesting playing from notPlayed is refused: the table keeps notPlayed,
        // and the final write puts that back in the node.
        const auto& transition = transitions[current][requested];
        state = transition.next;

        switch (transition.action)
        {
            case Action::none:
                break;
            case Action::stopTransport:
                transport->stop();
                break;
            case Action::start:
                start();
                break;
            case Action::stopAndReturn:
                transport->stop();

                if (returnsOnStop())
                    seek (stopMarker, true);

                break;
        }
    }

    // A refused or unknown request is overwritten with the state that holds.
    writeState();
}

void TransportPlayer::pause()
{
    const juce::MessageManagerLock mml;

    if (state == playing)
    {
        // Marks the coming stop as a pause; from notPlayed, changeListenerCallback would move the
        // playhead back instead of leaving it where it stopped.
        state = pausing;

        // Posted before the stop, whose change message then follows it and writes the stop.
        announceState();
        transport->stop();
    }
}

void TransportPlayer::resume()
{
    const juce::MessageManagerLock mml;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        resumeNow();
        return;
    }

    // The views that follow the state expect their changes on the message thread.
    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<TransportPlayer> (this)]
        {
            if (weakThis != nullptr)
                weakThis->resumeNow();
        });
}

void TransportPlayer::resumeNow()
{
    // A finished pause also rests in notPlayed with its position kept, so starting from here
    // continues where it stopped. While a pause is still completing, the call does nothing.
    if (state == notPlayed)
    {
        start();
        writeState();
    }
}

void TransportPlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (source != transport.get())
        return;

    if (transport->isPlaying())
    {
        if (state == playing)
            return;

        // Confirms a start. In pausing or notPlayed a stop has been requested meanwhile, so a late
        // message must not turn the state back to playing.
        if (state == starting)
            state = playing;

        writeState();
        return;
    }

    if (state == pausing)
    {
        // A pause stays where it stopped.
        state = notPlayed;
        transport->stop();
        writeState();
        return;
    }

    // Reached after a requested stop and also when the sources play to their end. Either way the
    // playhead returns: to the stop marker if the setting is on, otherwise to the loop start, or
    // to 0 when not looping.
    state = notPlayed;
    transport->stop();
    writeState();
    seek (returnsOnStop() ? stopMarker : backPosition, true);
}

void TransportPlayer::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // A value tree listener also hears changes in nodes below its own, which are not meant for the
    // player.
    if (! KovraValueTree::isSameType (changed, node))
        return;

    if (property == ids::transportState)
    {
        // With nothing loaded no request can be met, so the node gets the true state back at once.
        if (! mixer->isLoaded())
            writeState();
        else
            setState (KovraValueTree::getInt (changed, property));
    }
    else if (property == ids::currentTime)
    {
        // The value came from the node, so it is not written there again.
        seek (KovraValueTree::getDouble (changed, property), false);
    }
    else if (property == ids::volumeMaster)
    {
        transport->setGain (static_cast<float> (KovraValueTree::getDouble (changed, property)));
    }
    else if (property == ids::selectionEnd)
    {
        selectionEnd = KovraValueTree::getDouble (changed, property);
        SharedCommandManager()->commandStatusChanged();
    }
    else if (property == ids::selectionBegin)
    {
        selectionBegin = KovraValueTree::getDouble (changed, property);
        updateTimestampBack();
        // The jump target depends on the selection start and the looping flag, so both branches
        // refresh it; the selection end has no part in it.
        updateLoopStart();
        SharedCommandManager()->commandStatusChanged();
    }
    else if (property == ids::looping)
    {
        looping = KovraValueTree::getBool (changed, property);
        updateTimestampBack();
        updateLoopStart();
    }
    else if (property == ids::timestampStop)
    {
        setTimestampStop (KovraValueTree::getDouble (changed, property), false);
    }
}

void TransportPlayer::updateTimestampBack()
{
    backPosition = looping ? selectionBegin.load() : 0.0;
    writeExcludingSelf (ids::timestampBack, backPosition);
}

void TransportPlayer::updateLoopStart()
{
    // The mixer keeps the audio at the loop start in memory, so that the jump back
    // from the audio thread never waits for the disk.
    const auto begin = selectionBegin.load();
    mixer->setLoopStart (looping && begin >= 0.0 ? begin : -1.0);
}

void TransportPlayer::setTimestampStop (double seconds, bool write)
{
    if (seconds == stopMarker)
        return;

    stopMarker = seconds;

    if (write)
        writeExcludingSelf (ids::timestampStop, stopMarker);
}

double TransportPlayer::getPositionInSeconds() const
{
    return transport->getCurrentPosition();
}

double TransportPlayer::getLengthInSeconds() const
{
    // Without sources the transport would give the length -1 sample as a negative time.
    return mixer != nullptr && mixer->isLoaded() ? transport->getLengthInSeconds() : 0.0;
}

double TransportPlayer::getSampleRate() const
{
    return mixer != nullptr ? mixer->getSampleRate() : 0.0;
}

float TransportPlayer::getVolume() const
{
    return transport != nullptr ? transport->getGain() : 0.0f;
}

void TransportPlayer::seek (double seconds, bool write)
{
    if (seconds == getPositionInSeconds())
        return;

    // Negative targets are passed on: the sources read silence before the start.
    const auto target = juce::jmin (seconds, getLengthInSeconds());
    // Everything above the length is cut to it, so without sources a positive target becomes 0.
    transport->setPosition (target);
    mixer->waitForReadAhead (seekReadAheadTimeoutMs);

    if (write)
        writeExcludingSelf (ids::currentTime, target);
}

void TransportPlayer::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // The audio thread only raises the flag; several blocks between two ticks lead to one write,
    // and exchange keeps a block that arrives during the write for the next tick.
    if (moved.exchange (false))
        writeExcludingSelf (ids::currentTime, getPositionInSeconds());
}

void TransportPlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // Nothing to prepare before bind(); the controller binds the player before it opens the device.
    if (transport == nullptr)
        return;

    transport->prepareToPlay (samplesPerBlockExpected, sampleRate);
    deviceRate = sampleRate;
    // From here on start accepts requests; until then it shows the missing device message.
    deviceRunning = true;
    blockSize = samplesPerBlockExpected;

    // Every buffer is written once here: the first write to fresh memory costs the audio thread a
    // page fault.
    loopBuffer = std::make_unique<juce::AudioBuffer<float>> (maxOutputChannels, samplesPerBlockExpected);
    loopBuffer->clear();
    meterBuffer.setSize (maxOutputChannels, 2 * samplesPerBlockExpected);
    meterBuffer.clear();
    levelMeterSource->measureBlock (meterBuffer);
}

void TransportPlayer::releaseResources()
{
    deviceRunning = false;

    if (transport != nullptr)
        transport->releaseResources();
}

void TransportPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The block size must be above 0 for the loop below to advance: a piece of 0 samples would
    // never finish the block.
    if (mixer == nullptr || ! mixer->isLoaded() || loopBuffer == nullptr || blockSize <= 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    auto& buffer = *info.buffer;

    // The loop buffer holds one prepared block; a longer device block is played in pieces.
    for (int done = 0; done < info.numSamples;)
    {
        // With 512 prepared samples, a device block of 1200 is played as 512, 512 and 176.
        const auto piece = juce::jmin (blockSize.load(), info.numSamples - done);
        renderPiece (buffer, info.startSample + done, piece);
        done += piece;
    }

    // Done once all pieces are in place, so the second channel of a mono source also gets the
    // parts that came through the loop buffer.
    if (mixer->getNumChannels() == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, info.startSample, buffer, 0, info.startSample, info.numSamples);

    moved = true;
    measureLevels (buffer, info.startSample, info.numSamples);
}

void TransportPlayer::renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // Each value is read once, so the test and the split below agree even if the message thread
    // changes the selection meanwhile.
    const auto rate = deviceRate.load();
    const auto position = getPositionInSeconds();
    const auto end = selectionEnd.load();

    // Wraps only if the end lies inside this piece. A playhead already at or past the end plays
    // straight on. At 48000 Hz, with the end at 10 s and the position 1/128 s before it, a piece
    // of 512 samples gives 375 up to the end and 137 from the selection start.
    if (! (looping && rate > 0.0 && end > position && position + numSamples / rate > end))
    {
        transport->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, startSample, numSamples));
        return;
    }

    // The block crosses the selection end: its rest continues from the selection start.
    const auto beforeEnd = juce::jlimit (0, numSamples, static_cast<int> ((end - position) * rate));

    if (beforeEnd > 0)
        transport->getNextAudioBlock (juce::AudioSourceChannelInfo (loopBuffer.get(), 0, beforeEnd));

    // Goes to the transport directly, not through seek, which would wait for the disk and write to
    // the tree on the audio thread.
    transport->setPosition (selectionBegin.load());
    transport->getNextAudioBlock (
        juce::AudioSourceChannelInfo (loopBuffer.get(), beforeEnd, numSamples - beforeEnd));

    const auto channels = juce::jmin (mixer->getNumChannels(), buffer.getNumChannels(), maxOutputChannels);

    for (int c = 0; c < channels; ++c)
    {
        // The flag holds while nothing but silence has been put into the loop buffer, so clearing
        // the output gives the same result as copying.
        if (loopBuffer->hasBeenCleared())
            buffer.clear (c, startSample, numSamples);
        else
            buffer.copyFrom (c, startSample, *loopBuffer, c, 0, numSamples);
    }
}

void TransportPlayer::measureLevels (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // The meter shows one level: the loudest channel, sample by sample (negative halves
    // count as silence).
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (meterBuffer.getNumSamples(), numSamples - done);
        meterBuffer.clear();
        auto* level = meterBuffer.getWritePointer (0);

        for (int j = 0; j < length; ++j)
        {
            // Channels at 0.2 and 0.5 give 0.5; -0.8 and 0.1 give 0.1, since the search starts
            // from 0.
            auto loudest = 0.0f;

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                loudest = juce::jmax (loudest, buffer.getSample (c, startSample + done + j));

            level[j] = loudest;
        }

        // Refers to the meter buffer's memory without copying, so a shorter last part is measured
        // at its own length and not with the silence behind it.
        juce::AudioBuffer<float> measured (meterBuffer.getArrayOfWritePointers(), maxOutputChannels, length);
        levelMeterSource->measureBlock (measured);
        done += length;
    }
}

void TransportPlayer::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (CommandIDs::playheadReturnOnStop);
}

void TransportPlayer::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (commandID != CommandIDs::playheadReturnOnStop)
        return;

    command_manager::fillCommandInfo (commandID, result);
    result.setTicked (returnsOnStop());
}

bool TransportPlayer::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (info.commandID != CommandIDs::playheadReturnOnStop)
        return false;

    {
        settings::SharedSettings holder;

        if (auto* file = holder->getUserSettings())
            file->setValue (settings_keys::returnOnStop.toString(),
                            ! file->getBoolValue (settings_keys::returnOnStop.toString(), false));
    }

    // Toggling the setting in either direction also moves the stop marker to the selection start.
    setTimestampStop (selectionBegin, true);
    analytics::logEvent (analytics_events::menuReturnOnStop, {}, analytics_events::triggerEvent);
    return true;
}

} // namespace model
