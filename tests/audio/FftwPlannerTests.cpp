#include <cmath>
#include <fftw3.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "audio/vesp/AlignedArray.h"
#include "audio/vesp/Fft.h"
#include "audio/vesp/FftwPlanner.h"
#include "support/EnumPrinters.h"
#include "support/TestEnvironment.h"

namespace
{

// Small lengths: measuring them takes milliseconds.
constexpr std::uint32_t length = 64;

// The de-bleed filter's: measuring it takes a good part of a second.
constexpr std::uint32_t filterLength = 2048;

juce::File wisdomFile()
{
    return test_support::getTemporaryHome().getChildFile ("settings/fftw.wisdom");
}

bool holdsWisdom (const juce::File& file)
{
    return file.existsAsFile() && fftwf_import_wisdom_from_string (file.loadFileAsString().toRawUTF8()) != 0;
}

/** The transform gives its input back. */
void expectRoundTrip (vesp::Fft& fft, std::uint32_t size)
{
    vesp::AlignedArray<float> signal (size), back (size);
    vesp::AlignedArray<std::complex<float>> spectrum (size / 2 + 1);

    for (std::uint32_t i = 0; i < size; ++i)
        signal[i] = std::sin (0.37f * static_cast<float> (i)) + 0.25f;

    ASSERT_EQ (fft.forward (signal.data(), spectrum.data()), 0);
    ASSERT_EQ (fft.inverseUnscaled (spectrum.data(), back.data()), 0);

    for (std::uint32_t i = 0; i < size; ++i)
        EXPECT_NEAR (back[i] / static_cast<float> (size), signal[i], 1e-5f) << "sample " << i;
}

/** A transform of the process's planner gives its input back. */
void expectRoundTrip (std::uint32_t size)
{
    std::error_code status;
    auto fft = vesp::createFft (size, status);
    ASSERT_FALSE (status) << status.message();
    expectRoundTrip (*fft, size);
}

/** The threads of this process. */
int threadCount()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

} // namespace

TEST (FftwPlanner, EstimatesAndWritesNothingUnlessToldToMeasure)
{
    expectRoundTrip (length);

    EXPECT_EQ (vesp::FftwPlanner::getInstance().getOrigin (length), vesp::FftwPlanner::Origin::estimated);
    EXPECT_FALSE (wisdomFile().exists());
}

TEST (FftwPlanner, MeasuredPlansReplaceTheEstimatedOnesAndAreKeptAsWisdomThatALaterStartReuses)
{
    {
        vesp::FftwPlanner first;
        first.useMeasuredPlans (wisdomFile());

        // Nothing is measured while the caller waits: the estimated plans serve meanwhile. (The
        // filter's length takes long enough to measure that it cannot be done already.)
        const auto* plans = first.find (filterLength);
        ASSERT_NE (plans, nullptr);
        EXPECT_NE (plans->current().forward, nullptr);
        EXPECT_EQ (first.getOrigin (filterLength), vesp::FftwPlanner::Origin::estimated);

        ASSERT_NE (first.find (length), nullptr);
        first.waitUntilMeasured();
        EXPECT_EQ (first.getOrigin (filterLength), vesp::FftwPlanner::Origin::measured);
        EXPECT_EQ (first.getOrigin (length), vesp::FftwPlanner::Origin::measured);
        EXPECT_EQ (first.find (filterLength), plans) << "the transforms keep their plans and see them change";
    }

    ASSERT_TRUE (holdsWisdom (wisdomFile()));

    // A new start knows nothing but the file, and needs no measuring.
    fftwf_forget_wisdom();
    vesp::FftwPlanner later;
    later.useMeasuredPlans (wisdomFile());
    ASSERT_NE (later.find (length), nullptr);
    EXPECT_EQ (later.getOrigin (length), vesp::FftwPlanner::Origin::wisdom);

    // A length the file does not know is measured and added to it.
    const auto before = wisdomFile().loadFileAsString();
    ASSERT_NE (later.find (2 * length), nullptr);
    later.waitUntilMeasured();
    EXPECT_EQ (later.getOrigin (2 * length), vesp::FftwPlanner::Origin::measured);
    EXPECT_NE (wisdomFile().loadFileAsString(), before);
}

TEST (FftwPlanner, MissingOrDamagedWisdomOnlyCostsTheMeasuringAndIsWrittenAnew)
{
    {
        vesp::FftwPlanner writer;
        writer.useMeasuredPlans (wisdomFile());
        ASSERT_NE (writer.find (length), nullptr);
        writer.waitUntilMeasured();
    }

    const auto valid = wisdomFile().loadFileAsString();
    ASSERT_TRUE (valid.isNotEmpty());

    const std::pair<const char*, juce::String> cases[] = {
        {"missing", {}},
        {"empty", " "},
        {"not wisdom", "this is not wisdom at all"},
        {"cut short", valid.substring (0, valid.length() / 2)},
    };

    for (const auto& [name, content] : cases)
    {
        SCOPED_TRACE (name);
        fftwf_forget_wisdom();
        wisdomFile().deleteFile();

        if (content.isNotEmpty())
        {
            ASSERT_TRUE (wisdomFile().replaceWithText (content));
        }

        vesp::FftwPlanner planner;
        planner.useMeasuredPlans (wisdomFile());
        ASSERT_NE (planner.find (length), nullptr);

        planner.waitUntilMeasured();
        EXPECT_EQ (planner.getOrigin (length), vesp::FftwPlanner::Origin::measured);
        EXPECT_TRUE (holdsWisdom (wisdomFile()));
    }
}

TEST (FftwPlanner, TheProcessPlannerTransformsCorrectlyBeforeAndAfterItsPlansAreMeasured)
{
    ASSERT_TRUE (wisdomFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (wisdomFile().replaceWithText ("(fftw-3.3.10 fftwf_wisdom #x0 #x0 #x0 #x0\n  (broken"));

    auto& planner = vesp::FftwPlanner::getInstance();
    planner.useMeasuredPlans (wisdomFile());

    std::error_code status;
    auto fft = vesp::createFft (length, status);
    ASSERT_FALSE (status) << status.message();
    expectRoundTrip (*fft, length);

    planner.waitUntilMeasured();
    EXPECT_EQ (planner.getOrigin (length), vesp::FftwPlanner::Origin::measured);
    EXPECT_TRUE (holdsWisdom (wisdomFile()));
    expectRoundTrip (*fft, length);
    planner.useEstimatedPlans();
}

TEST (FftwPlanner, AStopEndsTheMeasuringThreadAndLaterLengthsKeepTheirEstimatedPlans)
{
    // A sanitizer starts a thread of its own along with the process's first other one.
    pid_t first = 0;
    std::thread ([&] { first = ::gettid(); }).join();
    ASSERT_TRUE (test_support::waitUntil (
        [&] { return ! juce::File ("/proc/self/task/" + juce::String (first)).exists(); }));

    const auto threadsBefore = threadCount();
    vesp::FftwPlanner planner;
    planner.useMeasuredPlans (wisdomFile());
    ASSERT_NE (planner.find (filterLength), nullptr);

    // The first length to measure starts the measuring thread, which waits for more once it is done.
    EXPECT_EQ (threadCount(), threadsBefore + 1) << "no measuring thread was started";

    // The quitting program must not leave a thread writing the wisdom file as the process ends.
    planner.stopMeasuring();
    EXPECT_TRUE (test_support::waitUntil ([&] { return threadCount() == threadsBefore; }));

    ASSERT_NE (planner.find (length), nullptr);
    planner.waitUntilMeasured();
    EXPECT_EQ (planner.getOrigin (length), vesp::FftwPlanner::Origin::estimated);
    EXPECT_EQ (threadCount(), threadsBefore);
}
