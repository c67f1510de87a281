/*
 * Checks the real-to-complex transform against a slow reference sum, against signals whose
 * spectrum is known, and by transforming back. A real signal of n samples gives n / 2 + 1 bins,
 * which sizes each spectrum here. The forward transform is unscaled while the inverse divides by
 * the length, so a round trip returns the signal itself. Set-up errors arrive through an error
 * code, and transform errors through a non-zero return value.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "audio/vesp/AlignedArray.h"
#include "audio/vesp/FftwFft.h"

namespace
{

// Sums every sample against every bin's rotation in double precision, which is slow but shares no
// code with the transform under test. Reducing k * i modulo n keeps the angle within one turn,
// where it loses less precision: for n = 8, k = 3, i = 5 the product 15 becomes 7.
std::vector<std::complex<double>> directDft (const std::vector<float>& signal)
{
    const auto n = signal.size();
    std::vector<std::complex<double>> bins (n / 2 + 1);

    for (std::size_t k = 0; k < bins.size(); ++k)
        for (std::size_t i = 0; i < n; ++i)
            bins[k] += static_cast<double> (signal[i]) *
                       std::polar (1.0, -2.0 * M_PI * double (k * i % n) / double (n));

    return bins;
}

// The same length and seed give the same values again, so a failure can be repeated.
std::vector<float> noise (std::size_t length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> values (length);
    for (auto& v : values)
        v = distribution (random);
    return values;
}

std::shared_ptr<vesp::Fft> makeFft (std::uint32_t size)
{
    std::error_code status;
    auto fft = vesp::createFft (size, status);
    // A fatal assertion cannot be used in a function that returns a value, so a failed set-up is
    // recorded and the object is still handed back.
    EXPECT_FALSE (status) << status.message();
    return fft;
}

} // namespace

TEST (Fft, MatchesDirectDftAndInvertsForSeveralSizes)
{
    // 30 is not a power of two, and 2 is the shortest length here that must succeed, since 0 and 1
    // are refused further down.
    for (const std::uint32_t size : {2u, 8u, 30u, 256u, 2048u})
    {
        SCOPED_TRACE (size);
        auto fft = makeFft (size);
        const auto signal = noise (size, size);
        const auto expected = directDft (signal);

        std::vector<std::complex<float>> spectrum (size / 2 + 1);
        ASSERT_EQ (fft->forward (signal.data(), spectrum.data()), 0);

        // A bin sums size samples, so its rounding error may grow with the length: the limit is
        // 0.00002 for 2 samples and about 0.02 for 2048.
        const auto tolerance = 1e-5 * size;
        for (std::size_t k = 0; k < spectrum.size(); ++k)
        {
            EXPECT_NEAR (spectrum[k].real(), expected[k].real(), tolerance) << "bin " << k;
            EXPECT_NEAR (spectrum[k].imag(), expected[k].imag(), tolerance) << "bin " << k;
        }

        // Some complex-to-real transforms use their input as scratch space, so a copy is kept to
        // show that this one does not.
        const auto spectrumBefore = spectrum;
        std::vector<float> back (size);
        ASSERT_EQ (fft->inverse (spectrum.data(), back.data()), 0);

        EXPECT_EQ (spectrum, spectrumBefore) << "the inverse must leave its input alone";
        for (std::size_t i = 0; i < size; ++i)
            EXPECT_NEAR (back[i], signal[i], 1e-5f) << "sample " << i;
    }
}

TEST (Fft, ConstantAndCosineLandInTheirBins)
{
    constexpr std::uint32_t size = 2048;
    auto fft = makeFft (size);
    std::vector<std::complex<float>> spectrum (size / 2 + 1);

    const std::vector<float> ones (size, 1.0f);
    fft->forward (ones.data(), spectrum.data());
    // With no rotation in bin 0, the 2048 ones simply add up to 2048; in the other bins they
    // cancel.
    EXPECT_FLOAT_EQ (spectrum[0].real(), float (size));
    for (std::size_t k = 1; k < spectrum.size(); ++k)
        EXPECT_LT (std::abs (spectrum[k]), 1e-3f) << "bin " << k;

    std::vector<float> cosine (size);
    // Four whole periods fit into the 2048 samples, so nothing leaks into neighbouring bins. Half
    // of the sum goes to bin 4 and half to its mirror image, which is not stored, hence 1024.
    for (std::size_t i = 0; i < size; ++i)
        cosine[i] = static_cast<float> (std::cos (2.0 * M_PI * 4.0 * double (i) / size));

    fft->forward (cosine.data(), spectrum.data());
    EXPECT_NEAR (spectrum[4].real(), size / 2.0f, 1e-2f);
    EXPECT_NEAR (spectrum[4].imag(), 0.0f, 1e-2f);
    // The comparison with 4 yields 0 for that bin, which takes its expected peak out of the check.
    for (std::size_t k = 0; k < spectrum.size(); ++k)
        EXPECT_LT (std::abs (spectrum[k]) * (k != 4), 1e-2f) << "bin " << k;
}

TEST (Fft, UnalignedArraysGiveTheSameResult)
{
    constexpr std::uint32_t size = 64;
    auto fft = makeFft (size);
    const auto signal = noise (size, 3);

    vesp::AlignedArray<float> alignedIn (size), alignedOut (size);
    vesp::AlignedArray<std::complex<float>> alignedSpectrum (size / 2 + 1);
    std::copy (signal.begin(), signal.end(), alignedIn.data());
    fft->forward (alignedIn.data(), alignedSpectrum.data());

    // One float past an aligned start is misaligned for every vector width.
    vesp::AlignedArray<float> offsetIn (size + 1), offsetOut (size + 1);
    // 33 complex bins take 66 floats, and one more is skipped at the front: 67, or size + 3.
    vesp::AlignedArray<float> offsetSpectrum (size + 3);
    std::copy (signal.begin(), signal.end(), offsetIn.data() + 1);
    auto* spectrum = reinterpret_cast<std::complex<float>*> (offsetSpectrum.data() + 1);
    fft->forward (offsetIn.data() + 1, spectrum);

    // Bins must match exactly, not within a tolerance, so alignment may not change even the
    // rounding.
    for (std::size_t k = 0; k < size / 2 + 1; ++k)
        EXPECT_EQ (spectrum[k], alignedSpectrum[k]) << "bin " << k;

    fft->inverse (spectrum, offsetOut.data() + 1);
    for (std::size_t i = 0; i < size; ++i)
        EXPECT_NEAR (offsetOut[i + 1], signal[i], 1e-5f);
}

TEST (Fft, InitAgainSwitchesLengthAndBadLengthsFail)
{
    vesp::FftwFft fft;
    std::error_code status;

    fft.init (16, status);
    ASSERT_FALSE (status);
    // Setting up the same object again must replace the 16-sample transform; the sum of 32 ones
    // below shows that the new length is really used.
    fft.init (32, status);
    ASSERT_FALSE (status);
    EXPECT_EQ (fft.getSize(), 32u);

    const std::vector<float> ones (32, 1.0f);
    std::vector<std::complex<float>> spectrum (17);
    fft.forward (ones.data(), spectrum.data());
    EXPECT_FLOAT_EQ (spectrum[0].real(), 32.0f);

    for (const std::uint32_t badSize : {0u, 1u})
    {
        // A refused length still gives an object, so a caller has to look at the status, not at
        // the pointer.
        auto failed = vesp::createFft (badSize, status);
        EXPECT_TRUE (status) << badSize;
        ASSERT_NE (failed, nullptr);
        EXPECT_NE (failed->forward (ones.data(), spectrum.data()), 0) << "a failed set-up must not transform";
    }
}
