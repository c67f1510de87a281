#pragma once

#include "audio/vesp/FilterImpl.h"
#include "audio/vesp/MultichannelAudioBuffer.h"
#include "audio/vesp/MultichannelOverlapRingBuffer.h"
#include "audio/vesp/MultichannelRingBuffer.h"

#include <complex>
#include <memory>
#include <system_error>
#include <vector>

namespace vesp
{

/** A short-time Fourier filter over blocks of one fixed size.

    Each block of every channel goes through windowed analysis; every frame's
    spectra of all channels are handed to processSpectrum together, then
    windowed overlap-add synthesis, normalised by the window sum, gives the
    blocks back delayed by getLatency() samples. With spectra left unchanged the
    output is the input delayed, to float precision, for any block size.

    Call init, then setBlockSize, then processBlock once per block; both set-up
    calls may be repeated between blocks. Nothing inside locks; processBlock
    does not allocate.
*/
class AbstractFilter
{
public:
    /** The largest block size setBlockSize accepts: far above any device's or the export's block. */
    static constexpr std::uint32_t maximumBlockSize = 1u << 20;

    AbstractFilter();
    virtual ~AbstractFilter();

    /** Replaces the block's samples by the filter's output.

        Gives false, leaving the block untouched, when the filter is not set up or
        the block does not have getBlockSize() frames of every channel.
    */
    virtual bool processBlock (MultichannelAudioBuffer& block);

    /** processBlock on a caller's own channels: getChannelCount() arrays of frameCount samples,
        replaced in place, so the caller needs no copy into a block of the filter's. */
    bool processChannels (float* const* channels, std::uint32_t frameCount);

    /** The delay in samples between input and output for the current sizes. */
    virtual std::uint32_t getLatency() const;

    /** Sets the filter up for channelCount channels, frames of fftSize samples
        overlapping by overlap samples, and the given window type.

        status reports a failure (an overlap not smaller than the frame, a
        transform that cannot be made); the filter then processes nothing until
        a later init succeeds.
    */
    void init (std::uint8_t channelCount, std::uint32_t fftSize, std::uint32_t overlap,
               std::error_code& status, std::uint8_t windowType);

    /** Sets the frames per channel of every block and restarts from silence.

        Buffered samples are dropped. A size of 0 or above maximumBlockSize is
        refused through status and changes nothing.
    */
    void setBlockSize (std::uint32_t blockSize, std::error_code& status);

    /** Promises that processSpectrum never changes the spectra of the first `count` channels.
        They come back as their input delayed without being transformed back: the same output, to
        float precision, without an inverse transform per frame. Restarts from silence like
        setBlockSize. */
    void setUnchangedChannels (std::uint8_t count);

    std::uint32_t getBlockSize() const noexcept { return blockSize; }
    std::uint32_t getFftSize() const noexcept;
    std::uint8_t getChannelCount() const noexcept { return channelCount; }

protected:
    /** Called after every successful set-up and block-size change. */
    virtual void onSetup() {}

    /** Gets the spectra of all channels of one frame, in channel order, binCount bins each, to change in
     * place. */
    virtual void processSpectrum (const std::vector<std::complex<float>*>& spectra,
                                  unsigned int binCount) = 0;

private:
    struct Impl;

    void restart();
    /** Analyses the oldest frame, hands its spectra to processSpectrum and puts the hop of finished
        samples of every channel into outputs. */
    void processFrame (float* const* outputs);

    /** The channels from sample offset on, in an array kept for it. */
    float* const* offsetChannels (float* const* channels, std::uint32_t offset) noexcept;
    bool isSetUp() const noexcept;

    std::uint32_t fftSize = 2048;
    std::uint32_t overlap = 1024;
    std::uint8_t windowType = 0;
    std::uint32_t blockSize = 512;
    std::uint8_t channelCount = 0;
    std::uint8_t unchangedChannels = 0;
    std::shared_ptr<MultichannelOverlapRingBuffer> inputRing;
    std::shared_ptr<MultichannelRingBuffer> outputRing;
    std::shared_ptr<FilterImpl> impl;
    std::shared_ptr<Impl> buffers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractFilter)
};

} // namespace vesp
