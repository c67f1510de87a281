/*
 * Builds projects whose audio is computed from a formula, so that output can be checked sample by
 * sample. TestProject makes the tree nodes and one SignalReader per track, getSources hands both
 * over, and worstError compares a rendered buffer with the same signalAt the readers use.
 */
#include "support/audio/AudioTestSupport.h"

#include <cmath>
#include <cstring>

#include "foundation/tree/Identifiers.h"

namespace audio_test
{

float signalAt (int channel, juce::int64 position, double sampleRate)
{
    // Positions before the start are silent, as they are in SignalReader.
    if (position < 0)
        return 0.0f;

    const auto t = static_cast<double> (position) / sampleRate;
    const auto phase = 0.7 * channel;
    // The amplitudes add up to 0.5 at most, so a gain of up to 2 stays within full scale.
    return static_cast<float> (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 217.3 * t + phase) +
                               0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.37 * t));
}

SignalReader::SignalReader (int channels, juce::int64 length, double rate, Signal signalToRead)
    : juce::AudioFormatReader (nullptr, "Signal"), signal (std::move (signalToRead))
{
    sampleRate = rate;
    bitsPerSample = 32;
    lengthInSamples = length;
    numChannels = (unsigned int)channels;
    // Declares that the int pointers given to readSamples really point to floats, which the cast
    // there relies on.
    usesFloatingPointData = true;
}

bool SignalReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                juce::int64 startSampleInFile, int numSamples)
{
    for (int c = 0; c < numDestChannels; ++c)
    {
        // A null entry is a channel the caller does not want.
        if (destChannels[c] == nullptr)
            continue;

        auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
        // Destination channels beyond the source repeat its last one: with a mono source, channel
        // 1 reads min (1, 0) = 0.
        const auto sourceChannel = juce::jmin (c, (int)numChannels - 1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto position = startSampleInFile + i;
            out[i] = position >= 0 && position < lengthInSamples ? signal (sourceChannel, position) : 0.0f;
        }
    }

    return true;
}

TestProject::TestProject (std::vector<StemSettings> stems, int channels, double lengthSeconds, double rate)
    : sampleRate (rate)
{
    const auto length = static_cast<juce::int64> (lengthSeconds * rate);
    const auto makeReader = [&] (bool silent)
    {
        // The inner lambda copies its values because the reader keeps it after this constructor
        // has returned.
        return std::make_shared<SignalReader> (channels, length, rate,
                                               [silent, rate] (int channel, juce::int64 position) {
                                                   return silent ? 0.0f : signalAt (channel, position, rate);
                                               });
    };

    projectNode = juce::ValueTree ("0_project");
    root.appendChild (projectNode, nullptr);
    projectNode.setProperty (ids::selectedSeparation, stems.empty() ? "-1" : "0", nullptr);

    originalNode = juce::ValueTree ("0_original_track");
    projectNode.appendChild (originalNode, nullptr);
    // The original is active only when there are no stems to play in its place.
    originalNode.setProperty (ids::activated, stems.empty(), nullptr);
    // The original's reader comes first, so stem i has reader i + 1. getSources keeps this order.
    readers.push_back (makeReader (false));

    if (stems.empty())
        return;

    separationNode = juce::ValueTree ("0_0_separation");
    projectNode.appendChild (separationNode, nullptr);
    separationNode.setProperty (ids::trackCount, static_cast<int> (stems.size()), nullptr);

    for (size_t i = 0; i < stems.size(); ++i)
    {
        // The stem's index leads the name, so the third stem is "2_0_0_stem_track".
        juce::ValueTree stem (juce::String ((int)i) + "_0_0_stem_track");
        separationNode.appendChild (stem, nullptr);
        stem.setProperty (ids::type, static_cast<int> (i), nullptr);
        stem.setProperty (ids::solo, false, nullptr);
        stem.setProperty (ids::mute, false, nullptr);
        stem.setProperty (ids::bypass, stems[i].bypass, nullptr);
        stem.setProperty (ids::gain, stems[i].gain, nullptr);
        stem.setProperty (ids::strength, stems[i].strength, nullptr);
        stem.setProperty (ids::activated, stems[i].activated, nullptr);
        readers.push_back (makeReader (stems[i].silent));
    }
}

model::ProjectSources TestProject::getSources() const
{
    model::ProjectSources sources;
    sources.sampleRate = static_cast<float> (sampleRate);
    sources.project = KovraValueTree::withIndexPrefix (KovraValueTree (projectNode), 0);

    for (auto& reader : readers)
        sources.readers.push_back (reader);

    return sources;
}

juce::ValueTree TestProject::stemNode (int index) const
{
    // Gives an invalid tree when the index is out of range or the project has no stems.
    return separationNode.getChild (index);
}

float worstError (const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples,
                  juce::int64 fromPosition, float gain, double rate)
{
    float worst = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Buffer sample startSample + i is held against signal position fromPosition + i. The
        // buffer channel also selects the signal's phase, so swapped channels show up as an error.
        const auto expected = gain * signalAt (channel, fromPosition + i, rate);
        worst = juce::jmax (worst, std::abs (buffer.getSample (channel, startSample + i) - expected));
    }

    return worst;
}

} // namespace audio_test
