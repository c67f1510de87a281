#pragma once

#include "audio/MultichannelRingBuffer.h"
#include "audio/vesp/AlignedArray.h"
#include "audio/vesp/Filter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace strength
{

/** De-bleeds all stems of a separation at once.

    Every channel of the original track and of every stem runs through one
    spectral filter; in each frame every stem's spectrum becomes the original's
    spectrum times the mask |S_i| / (1e-16 + |S_i| + w_i x sum of |S_j| over the
    other stems), per channel and bin.

    Buffers carry (S + 1) x C channels: the original's C channels first, then
    each stem's C channels in stem order; at most 255 in all. Host blocks of any
    length are accepted; output is the input delayed by getLatency() samples.
    Nothing inside locks (the owner serialises calls), and process does not
    allocate.
*/
class StrengthProcessor
{
public:
    StrengthProcessor();
    virtual ~StrengthProcessor();

    /** Sets up for blocks of up to spec.maximumBlockSize samples of spec.numChannels
        channels per source and stemCount stems.

        @throws exception::StrengthProcessingError when the filter cannot be set up
                (including a layout of more than 255 channels or a block size of 0).
    */
    void prepare (const juce::dsp::ProcessSpec& spec, std::uint8_t stemCount);

    /** Makes the filter's FFT plans if they are not made yet (see vesp::FftwPlanner), which may
        wait for a measurement of other plans: call it before taking a lock the audio thread needs,
        so that prepare then finds them ready. */
    static void makeTransformPlans();

    /** @throws exception::StrengthProcessingError when sources of this many channels and this
                many stems need more than 255 channels in all. */
    static void checkLayout (std::uint64_t channelsPerSource, std::uint64_t stemCount);

    /** Feeds the buffer in and, when enough output is ready, replaces it by the
        processed output of the same length.

        @param apply      whether the masks are applied; without, every channel passes unchanged
        @param strengths  one strength per stem, in stem order (may be empty when apply is false;
                          a missing value counts as 1)
        @returns false when the processor cannot give a whole buffer yet: the
                 caller feeds another one
    */
    bool process (juce::AudioBuffer<float>& buffer, bool apply,
                  std::shared_ptr<std::vector<double>> strengths);

    /** Empties both rings, for priming after a seek; the filter keeps its state. */
    void reset();

    /** Frees every buffer; prepare must run again before process. */
    void release();

    std::uint32_t getLatency() const;

    /** The filter's spectrum hook: applies the masks to one frame of all channels. */
    void processSpectra (const std::vector<std::complex<float>*>& spectra, unsigned int binCount);

private:
    bool isPrepared() const noexcept;

    /** Runs one buffer of exactly one filter block through the filter while both rings are empty:
        the usual case, which then needs no ring. */
    void processWhole (juce::AudioBuffer<float>& buffer);
    void allocateArrays (unsigned int binCount);

    /** The masks of bins first .. first + count of the stems in stemSpectra. */
    void applyMasks (const std::complex<float>* original, unsigned int first, unsigned int count) noexcept;
    float getStrength (std::size_t stem) const noexcept;

    vesp::Filter filter;
    std::unique_ptr<vesp::MultichannelAudioBuffer> block;
    // One magnitude array per stem of the channel in hand; masks are applied as
    // they are computed, so nothing else needs to be kept per frame.
    std::vector<vesp::AlignedArray<float>> magnitudes;
    vesp::AlignedArray<float> magnitudeTotal;
    // The current frame's strengths and the spectra of one channel of every stem, kept so that a
    // frame allocates nothing.
    std::vector<float> weights;
    std::vector<std::complex<float>*> stemSpectra;
    std::shared_ptr<std::vector<double>> strengths;
    std::unique_ptr<MultichannelRingBuffer> inputRing;
    std::unique_ptr<MultichannelRingBuffer> outputRing;
    std::uint8_t channelsPerSource = 0;
    std::uint8_t stemCount = 0;
    std::uint32_t blockSize = 0;
    bool apply = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrengthProcessor)
};

} // namespace strength
