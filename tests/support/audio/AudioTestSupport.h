#pragma once

#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <vector>

#include "foundation/sources/ProjectSources.h"

namespace audio_test
{

/** The test signal: a sum of two slow sines, different in every sample of a few seconds,
    so an output taken from the wrong place shows. Channel 1 is shifted in phase. */
float signalAt (int channel, juce::int64 position, double sampleRate = 44100.0);

/** A reader that computes its samples, so the audio path can be checked sample by sample. */
class SignalReader : public juce::AudioFormatReader
{
public:
    using Signal = std::function<float (int channel, juce::int64 position)>;

    SignalReader (int channels, juce::int64 length, double rate, Signal signal);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    Signal signal;
};

/** Settings of one stem node. */
struct StemSettings
{
    bool activated = true;
    double gain = 1.0;
    double strength = 4.0;
    bool bypass = true;
    bool silent = false; // the stem's file holds silence instead of the signal
};

/** A root with one project (index 0): its original track and, unless no stems are given, the
    separation of type 0 with the stems. Every file carries the test signal. */
struct TestProject
{
    explicit TestProject (std::vector<StemSettings> stems = {}, int channels = 2, double lengthSeconds = 10.0,
                          double sampleRate = 44100.0);

    model::ProjectSources getSources() const;

    juce::ValueTree stemNode (int index) const;

    juce::ValueTree root{"root"};
    juce::ValueTree projectNode;
    juce::ValueTree originalNode;
    juce::ValueTree separationNode;
    std::vector<std::shared_ptr<juce::AudioFormatReader>> readers;
    double sampleRate;
};

/** Expected output sample of the original at a source position. */
inline float expectedAt (int channel, juce::int64 position)
{
    return signalAt (channel, position);
}

/** The largest difference between a buffer region and the signal from a source position. */
float worstError (const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples,
                  juce::int64 fromPosition, float gain = 1.0f, double sampleRate = 44100.0);

} // namespace audio_test
