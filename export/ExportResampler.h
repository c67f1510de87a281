#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace model
{

/** Converts rendered audio to the export's sample rate, block by block.

    Output frame k is the input at position k x ratio (ratio = source rate /
    target rate), read by 5-point Lagrange interpolation around it, so the
    output is aligned with the input: at equal rates it is the input itself.
    The output holds floor(input length / ratio) frames, as if the whole input
    had been converted at once; input beyond the end reads as silence. At
    equal rates nothing is interpolated or kept: the frames are copied.
*/
class ExportResampler
{
public:
    ExportResampler (int numChannels, double ratio, juce::int64 inputLength);

    juce::int64 getOutputLength() const noexcept { return outputLength; }

    /** True at equal rates: the output is the input itself, so the caller uses the input in place
        and only counts it through passThrough(). */
    bool isPassThrough() const noexcept { return ratio == 1.0; }

    /** At equal rates, counts numSamples more input frames and gives how many of them belong to
        the output (the first ones; the rest lie beyond the output's end). */
    int passThrough (int numSamples) noexcept;

    /** Takes the next input frames (the first numChannels channels of the block) and puts every
        output frame that can now be made into output, which is resized as needed. Gives how many. */
    int process (const juce::AudioBuffer<float>& input, int numSamples, juce::AudioBuffer<float>& output);

    /** After the last input: makes the remaining output frames. */
    int finish (juce::AudioBuffer<float>& output);

private:
    static constexpr int reach = 2; // input frames needed on either side of a position

    int produce (juce::AudioBuffer<float>& output, bool inputComplete);
    float valueAt (int channel, juce::int64 index) const noexcept;
    void dropUnneededInput();

    int numChannels;
    double ratio;
    juce::int64 outputLength;
    juce::int64 produced = 0;
    juce::int64 received = 0;
    juce::int64 firstKept = 0; // input index of the first frame kept in history
    std::vector<std::vector<float>> history;
};

} // namespace model
