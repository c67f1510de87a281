#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <utility>
#include <vector>

#include "audio/OriginalSource.h"
#include "audio/SourceReadAhead.h"
#include "audio/StemSource.h"
#include "foundation/sources/ProjectSources.h"

namespace strength
{
class StrengthProcessor;
}

namespace model
{

/** Plays a project: its original track and the stems of its selected separation, read in step,
    run through the de-bleed processor together, and mixed.

    The output is the processed original track while the original track is
    activated, otherwise the sum of the activated stems, each with a gain ramp
    from its previous to its current gain over the block. The processor's
    output lags its input by its latency, so after every jump it is first fed
    the audio leading up to the new position, de-bleeding as in play; the
    first block heard is then already the de-bleeded audio of that position,
    for any block size.

    Playback never touches the disk on the audio thread: a read-ahead thread
    keeps the coming audio in memory. A jump elsewhere is answered from that
    memory when it can be (the return to a loop's start always can, see
    setLoopStart()); otherwise the mixer plays silence without moving on until
    the audio has been read. A thread that may wait calls waitForReadAhead()
    after a jump so that the next block is already the right one.

    Positions and lengths are in samples of the sources' own rate.

    Threads: getNextAudioBlock() and setNextReadPosition() hold the mixer's
    lock, and so do the short swaps of setSources(), clearSources(),
    prepareToPlay() and releaseResources(); no disk access and no waiting
    ever happens while it is held, so the audio thread never waits long.
*/
class SourceMixer : public juce::PositionableAudioSource
{
public:
    SourceMixer();
    ~SourceMixer() override;

    /** Replaces every source with those of the project. Raises std::bad_weak_ptr for a reader the
        project has released, KovraValueTreeException for a missing node or value and
        exception::StrengthProcessingError for more stems than the de-bleed filter takes.
        The mixer keeps the readers it plays alive until its sources are replaced or cleared,
        so a project may drop a separation while playback still reads it. */
    void setSources (const ProjectSources& sources);

    /** True when the mixer plays exactly these sources: the same project and the same readers. */
    bool isLoadedFrom (const ProjectSources& sources) const;

    void clearSources();

    /** Raises exception::StrengthProcessingError when the de-bleed filter cannot be set up. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }

    bool isLoaded() const noexcept { return loaded.load(); }

    /** Channels per source: those of the original track, at most two. */
    int getNumChannels() const noexcept { return numChannels.load(); }

    double getSampleRate() const noexcept;

    /** True when there are two stems or more and not all of them have the first stem's gain. */
    bool gainsModified() const;

    /** The sources the mixer plays (an exporter is made over them); empty ones when none are
        loaded. Message thread, or holding the message-manager lock. */
    ProjectSources getLoadedSources() const;

    /** Keeps the audio at this position (seconds) ready for a jump back to it; negative for none. */
    void setLoopStart (double seconds);

    /** Waits, at most the time given, until the next block can be played from memory.
        Never call it from the audio thread. */
    bool waitForReadAhead (int timeoutMs = 2000);

protected:
    /** An exporter renders offline on its own thread: it reads the sources directly. */
    enum class Reading
    {
        ahead,
        direct
    };

    explicit SourceMixer (Reading reading);

    /** Reads the next samples of every source straight from the sources into the buffers
        (the de-bleed layout) and gives a buffer referring to them. */
    juce::AudioBuffer<float> readSources (int numSamples, std::vector<std::vector<float>>& buffers);

    /** Feeds the processor the audio up to the read position, so that its next output is the
        de-bleeded audio of that position. False when the audio is not at hand yet. */
    bool primeProcessor();

    const Reading reading;
    std::atomic<bool> loaded{false};
    std::unique_ptr<OriginalSource> originalSource;
    std::vector<std::unique_ptr<StemSource>> stemSources;
    std::vector<std::vector<float>> channelBuffers;
    std::unique_ptr<strength::StrengthProcessor> processor;
    juce::CriticalSection lock;
    std::atomic<juce::int64> readPosition{0};

private:
    int getNumProcessingChannels() const noexcept;
    void installSources (std::unique_ptr<OriginalSource> original,
                         std::vector<std::unique_ptr<StemSource>> stems,
                         std::vector<std::shared_ptr<juce::AudioFormatReader>> readers);
    bool fetch (int numSamples);
    bool processChunk (int numSamples);
    void updateStrengths() noexcept;
    void mixChunk (const juce::AudioSourceChannelInfo& info, int offset, int numSamples, bool originalHeard);
    juce::AudioBuffer<float> channelView (int numSamples);
    void startReading();
    void stopReading();
    juce::int64 toSamples (double seconds) const noexcept;
    int framesNeededAfterJump() const noexcept;
    int getPrimingHistory() const noexcept;
    juce::int64 getPrimingStart() const noexcept;

    SourceReadAhead readAhead;
    ProjectSources currentSources;
    std::vector<std::shared_ptr<juce::AudioFormatReader>> readersInUse;
    std::shared_ptr<std::vector<double>> strengths;
    struct StemBlock
    {
        bool heard = false;
        float startGain = 0.0f;
        float endGain = 0.0f;
    };
    std::vector<StemBlock> stemBlocks;
    std::vector<float*> channelPointers;
    std::atomic<int> numChannels{0};
    std::atomic<juce::int64> totalLength{-1};
    std::atomic<double> sourceSampleRate{0.0};
    std::atomic<int> blockSize{0};
    std::atomic<int> latency{0};
    bool prepared = false;
    bool needsPriming = false;
    std::atomic<double> loopStartSeconds{-1.0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceMixer)
};

} // namespace model
