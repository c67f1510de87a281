#include "audio/StrengthProcessor.h"

#include "audio/vesp/Fft.h"
#include "audio/vesp/VectorLoop.h"
#include "audio/vesp/Window.h"
#include "foundation/exceptions/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace strength
{

namespace
{

constexpr std::uint32_t fftSize = 2048;
constexpr std::uint32_t overlap = 1792;
constexpr float epsilon = 1e-16f;
const char* const filterSetupError = "Cannot initialize vesp filter";

KOVRA_VECTOR_LOOP void addMagnitudes (const std::complex<float>* spectrum, float* __restrict magnitude,
                                      float* __restrict total, unsigned int binCount) noexcept
{
    const float* __restrict parts = reinterpret_cast<const float*> (spectrum);

    for (std::size_t k = 0; k < binCount; ++k)
    {
        const auto re = parts[2 * k];
        const auto im = parts[2 * k + 1];
        magnitude[k] = std::sqrt (re * re + im * im);
        total[k] += magnitude[k];
    }
}

KOVRA_VECTOR_LOOP void applyMask (const std::complex<float>* original, const float* __restrict magnitude,
                                  const float* __restrict total, float weight, std::complex<float>* stem,
                                  unsigned int binCount) noexcept
{
    const float* __restrict source = reinterpret_cast<const float*> (original);
    float* __restrict target = reinterpret_cast<float*> (stem);

    for (std::size_t k = 0; k < binCount; ++k)
    {
        const auto others = total[k] - magnitude[k];
        const auto mask = magnitude[k] / (epsilon + magnitude[k] + weight * others);
        target[2 * k] = source[2 * k] * mask;
        target[2 * k + 1] = source[2 * k + 1] * mask;
    }
}

bool isEmpty (MultichannelRingBuffer& ring) noexcept
{
    return ring.getChannelCount() == 0 || ring.getChannel (0).getStoredCount() == 0;
}

} // namespace

StrengthProcessor::StrengthProcessor() = default;
StrengthProcessor::~StrengthProcessor() = default;

void StrengthProcessor::makeTransformPlans()
{
    std::error_code status;
    vesp::createFft (fftSize, status);
}

void StrengthProcessor::checkLayout (std::uint64_t channelsPerSource, std::uint64_t stemCount)
{
    // Channel counts are 8-bit throughout the filter: a larger layout must not wrap.
    if (channelsPerSource * (stemCount + 1u) > 255)
        throw exception::StrengthProcessingError (filterSetupError);
}

void StrengthProcessor::prepare (const juce::dsp::ProcessSpec& spec, std::uint8_t newStemCount)
{
    release();
    checkLayout (spec.numChannels, newStemCount);

    const auto totalChannels = static_cast<std::uint64_t> (spec.numChannels) * (newStemCount + 1u);

    if (spec.maximumBlockSize == 0)
        throw exception::StrengthProcessingError (filterSetupError);

    channelsPerSource = static_cast<std::uint8_t> (spec.numChannels);
    stemCount = newStemCount;
    blockSize = spec.maximumBlockSize;
    const auto channels = static_cast<std::uint8_t> (totalChannels);

    std::error_code status;
    filter.init (channels, fftSize, overlap, status, vesp::blackmanWindow);

    if (! status)
        filter.setBlockSize (blockSize, status);

    if (status)
    {
        blockSize = 0;
        throw exception::StrengthProcessingError (filterSetupError);
    }

    filter.setSpectrumCallback ([this] (const std::vector<std::complex<float>*>& spectra,
                                        unsigned int binCount) { processSpectra (spectra, binCount); });

    block = std::make_unique<vesp::MultichannelAudioBuffer> (blockSize, channels);
    allocateArrays (fftSize / 2 + 1);

    // Between calls the input ring holds less than one filter block, so three
    // hold any host block of up to twice the prepared size. The output ring
    // must also take up to two filter blocks on top of output not yet asked for
    // when host blocks are longer than the prepared size; five blocks cover it.
    inputRing = std::make_unique<MultichannelRingBuffer> (3 * blockSize, channels);
    outputRing = std::make_unique<MultichannelRingBuffer> (5 * blockSize, channels);
}

void StrengthProcessor::allocateArrays (unsigned int binCount)
{
    magnitudes.clear();
    for (std::uint8_t s = 0; s < stemCount; ++s)
        magnitudes.emplace_back (binCount);

    magnitudeTotal = vesp::AlignedArray<float> (binCount);
}

bool StrengthProcessor::isPrepared() const noexcept
{
    return block != nullptr && inputRing != nullptr && outputRing != nullptr;
}

bool StrengthProcessor::process (juce::AudioBuffer<float>& buffer, bool shouldApply,
                                 std::shared_ptr<std::vector<double>> newStrengths)
{
    const auto channels = block != nullptr ? block->getChannelCount() : 0;

    // Callers loop until this gives true, so a buffer that cannot be processed
    // must not leave them waiting for output that never comes.
    if (! isPrepared() || buffer.getNumChannels() != channels)
    {
        jassertfalse;
        buffer.clear();
        return true;
    }

    if (channels == 0)
        return true;

    // Near-silent bins would otherwise turn into denormals, which cost the
    // masks and the transforms many times their normal time.
    const juce::ScopedNoDenormals noDenormals;

    apply = shouldApply;
    strengths = std::move (newStrengths);

    const auto count = static_cast<std::uint32_t> (buffer.getNumSamples());

    if (count == blockSize && isEmpty (*inputRing) && isEmpty (*outputRing))
    {
        processWhole (buffer);
        return true;
    }

    // A buffer longer than the input ring takes is dropped whole; the source
    // mixer's priming relies on that for latencies above three blocks.
    for (int c = 0; c < channels; ++c)
        inputRing->getChannel (static_cast<std::uint8_t> (c)).push (buffer.getReadPointer (c), count);

    while (inputRing->pop (*block, blockSize))
    {
        filter.processBlock (*block);
        outputRing->push (*block, blockSize);
    }

    for (int c = 0; c < channels; ++c)
        if (! outputRing->getChannel (static_cast<std::uint8_t> (c)).pop (buffer.getWritePointer (c), count))
            return false;

    return true;
}

void StrengthProcessor::processWhole (juce::AudioBuffer<float>& buffer)
{
    const auto channels = block->getChannelCount();

    for (std::uint8_t c = 0; c < channels; ++c)
        std::copy_n (buffer.getReadPointer (c), blockSize, block->getChannel (c));

    filter.processBlock (*block);

    for (std::uint8_t c = 0; c < channels; ++c)
        std::copy_n (block->getChannel (c), blockSize, buffer.getWritePointer (c));
}

void StrengthProcessor::reset()
{
    if (inputRing != nullptr)
        inputRing->clear();
    if (outputRing != nullptr)
        outputRing->clear();
}

void StrengthProcessor::release()
{
    block.reset();
    magnitudes.clear();
    magnitudeTotal = {};
    strengths.reset();
    inputRing.reset();
    outputRing.reset();
}

std::uint32_t StrengthProcessor::getLatency() const
{
    return filter.getLatency();
}

float StrengthProcessor::getStrength (std::size_t stem) const noexcept
{
    if (strengths != nullptr && stem < strengths->size())
        return static_cast<float> ((*strengths)[stem]);

    jassertfalse;
    return 1.0f;
}

void StrengthProcessor::processSpectra (const std::vector<std::complex<float>*>& spectra,
                                        unsigned int binCount)
{
    if (! apply || stemCount == 0)
        return;

    const auto sourceChannels = static_cast<std::size_t> (channelsPerSource);

    if (spectra.size() < sourceChannels * (stemCount + 1u))
        return;

    if (magnitudeTotal.size() != binCount)
        allocateArrays (binCount);

    auto* total = magnitudeTotal.data();

    for (std::size_t c = 0; c < sourceChannels; ++c)
    {
        // Every stem's magnitudes are taken before any stem spectrum is replaced.
        std::fill_n (total, binCount, 0.0f);

        for (std::size_t s = 0; s < stemCount; ++s)
            addMagnitudes (spectra[sourceChannels * (s + 1) + c], magnitudes[s].data(), total, binCount);

        for (std::size_t s = 0; s < stemCount; ++s)
            applyMask (spectra[c], magnitudes[s].data(), total, getStrength (s),
                       spectra[sourceChannels * (s + 1) + c], binCount);
    }
}

} // namespace strength
