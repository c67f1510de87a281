#include "audio/StrengthProcessor.h"

#include "audio/vesp/Fft.h"
#include "audio/vesp/VectorLoop.h"
#include "audio/vesp/Window.h"
#include "foundation/exceptions/Exceptions.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace strength
{

namespace
{

constexpr std::uint32_t fftSize = 2048;
constexpr std::uint32_t overlap = 1792;
constexpr float epsilon = 1e-16f;
constexpr unsigned int binsPerTile = 128;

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

#if defined(__GNUC__) && defined(__x86_64__)
#define KOVRA_HAS_AVX2_MASKS 1

// The square roots and divisions of the masks bound the de-bleed's own time: the hardware does a few
// per cycle at best. Approximate reciprocals refined by one Newton step give the same masks to
// within a unit or two of the last place, several times as fast. Eight bins go at a time; within
// each eight, the magnitudes are kept in the order the horizontal add leaves them (bins 0, 1, 4, 5,
// 2, 3, 6, 7), which both passes share and which unpacks straight back into interleaved bins.

__attribute__ ((target ("avx2,fma"))) void addMagnitudesAvx2 (const std::complex<float>* spectrum,
                                                              float* magnitude, float* total,
                                                              std::size_t vectorBins) noexcept
{
    const auto* parts = reinterpret_cast<const float*> (spectrum);
    const auto half = _mm256_set1_ps (0.5f), threeHalves = _mm256_set1_ps (1.5f);
    const auto zero = _mm256_setzero_ps();

    for (std::size_t k = 0; k < vectorBins; k += 8)
    {
        const auto low = _mm256_loadu_ps (parts + 2 * k);
        const auto high = _mm256_loadu_ps (parts + 2 * k + 8);
        const auto power = _mm256_hadd_ps (_mm256_mul_ps (low, low), _mm256_mul_ps (high, high));

        // 1 / sqrt (power), refined: y (1.5 - 0.5 power y^2); a silent bin has no magnitude.
        auto root = _mm256_rsqrt_ps (power);
        root = _mm256_mul_ps (
            root, _mm256_fnmadd_ps (_mm256_mul_ps (half, power), _mm256_mul_ps (root, root), threeHalves));
        const auto value =
            _mm256_and_ps (_mm256_mul_ps (power, root), _mm256_cmp_ps (power, zero, _CMP_GT_OQ));

        _mm256_storeu_ps (magnitude + k, value);
        _mm256_storeu_ps (total + k, _mm256_add_ps (_mm256_loadu_ps (total + k), value));
    }
}

__attribute__ ((target ("avx2,fma"))) void applyMaskAvx2 (const std::complex<float>* original,
                                                          const float* magnitude, const float* total,
                                                          float weight, std::complex<float>* stem,
                                                          std::size_t vectorBins) noexcept
{
    const auto* source = reinterpret_cast<const float*> (original);
    auto* target = reinterpret_cast<float*> (stem);
    const auto strength = _mm256_set1_ps (weight), floor = _mm256_set1_ps (epsilon);
    const auto two = _mm256_set1_ps (2.0f);

    for (std::size_t k = 0; k < vectorBins; k += 8)
    {
        const auto own = _mm256_loadu_ps (magnitude + k);
        const auto others = _mm256_sub_ps (_mm256_loadu_ps (total + k), own);
        const auto denominator = _mm256_add_ps (_mm256_add_ps (floor, own), _mm256_mul_ps (strength, others));

        // 1 / denominator, refined: r (2 - d r).
        auto reciprocal = _mm256_rcp_ps (denominator);
        reciprocal = _mm256_mul_ps (reciprocal, _mm256_fnmadd_ps (denominator, reciprocal, two));
        const auto mask = _mm256_mul_ps (own, reciprocal);

        _mm256_storeu_ps (target + 2 * k,
                          _mm256_mul_ps (_mm256_loadu_ps (source + 2 * k), _mm256_unpacklo_ps (mask, mask)));
        _mm256_storeu_ps (target + 2 * k + 8, _mm256_mul_ps (_mm256_loadu_ps (source + 2 * k + 8),
                                                             _mm256_unpackhi_ps (mask, mask)));
    }
}

bool hasAvx2Masks() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return supported;
}
#else
#define KOVRA_HAS_AVX2_MASKS 0
#endif

/** The bins the AVX2 passes take (whole groups of eight); the rest go through the plain loops. */
std::size_t vectorBinsOf (unsigned int binCount) noexcept
{
#if KOVRA_HAS_AVX2_MASKS
    return hasAvx2Masks() ? binCount / 8 * 8 : 0;
#else
    return 0;
#endif
}

void addAllMagnitudes (const std::complex<float>* spectrum, float* magnitude, float* total,
                       unsigned int binCount) noexcept
{
    const auto vectorBins = vectorBinsOf (binCount);

#if KOVRA_HAS_AVX2_MASKS
    if (vectorBins > 0)
        addMagnitudesAvx2 (spectrum, magnitude, total, vectorBins);
#endif

    addMagnitudes (spectrum + vectorBins, magnitude + vectorBins, total + vectorBins,
                   static_cast<unsigned int> (binCount - vectorBins));
}

void applyAllMasks (const std::complex<float>* original, const float* magnitude, const float* total,
                    float weight, std::complex<float>* stem, unsigned int binCount) noexcept
{
    const auto vectorBins = vectorBinsOf (binCount);

#if KOVRA_HAS_AVX2_MASKS
    if (vectorBins > 0)
        applyMaskAvx2 (original, magnitude, total, weight, stem, vectorBins);
#endif

    applyMask (original + vectorBins, magnitude + vectorBins, total + vectorBins, weight, stem + vectorBins,
               static_cast<unsigned int> (binCount - vectorBins));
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
        throw exception::StrengthProcessingError (text::MessageText ("Cannot initialize vesp filter"));
}

void StrengthProcessor::prepare (const juce::dsp::ProcessSpec& spec, std::uint8_t newStemCount)
{
    release();
    checkLayout (spec.numChannels, newStemCount);

    const auto totalChannels = static_cast<std::uint64_t> (spec.numChannels) * (newStemCount + 1u);

    if (spec.maximumBlockSize == 0)
        throw exception::StrengthProcessingError (text::MessageText ("Cannot initialize vesp filter"));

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
        throw exception::StrengthProcessingError (text::MessageText ("Cannot initialize vesp filter"));
    }

    // The masks only ever replace stem spectra: the original's channels pass through unchanged.
    filter.setUnchangedChannels (channelsPerSource);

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

    weights.assign (stemCount, 1.0f);
    stemSpectra.assign (stemCount, nullptr);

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
    filter.processChannels (buffer.getArrayOfWritePointers(), blockSize);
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
    weights.clear();
    stemSpectra.clear();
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

    for (std::size_t s = 0; s < stemCount; ++s)
        weights[s] = getStrength (s);

    for (std::size_t c = 0; c < sourceChannels; ++c)
    {
        for (std::size_t s = 0; s < stemCount; ++s)
            stemSpectra[s] = spectra[sourceChannels * (s + 1) + c];

        // A few bins at a time, so each stem's bins are still in the cache when their mask replaces them.
        for (unsigned int first = 0; first < binCount; first += binsPerTile)
            applyMasks (spectra[c], first, std::min (binsPerTile, binCount - first));
    }
}

void StrengthProcessor::applyMasks (const std::complex<float>* original, unsigned int first,
                                    unsigned int count) noexcept
{
    auto* total = magnitudeTotal.data() + first;

    // Every stem's magnitudes are taken before any stem spectrum is replaced.
    std::fill_n (total, count, 0.0f);

    for (std::size_t s = 0; s < stemCount; ++s)
        addAllMagnitudes (stemSpectra[s] + first, magnitudes[s].data() + first, total, count);

    for (std::size_t s = 0; s < stemCount; ++s)
        applyAllMasks (original + first, magnitudes[s].data() + first, total, weights[s],
                       stemSpectra[s] + first, count);
}

} // namespace strength
