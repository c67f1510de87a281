/*
 * Feeds wav files and paths that hold no audio to the audio file checks and counts how many checks
 * pass and fail. runChecks wraps one call in a framework test, runs that test's category and
 * returns the counts of the first result. WrittenWav supplies a readable file of known format, so
 * a test changes one expected value and sees which check reacts.
 */
#include <gtest/gtest.h>

#include "selfcheck/AudioFileChecks.h"
#include "support/export/ExportTestSupport.h"
#include "support/selfcheck/SelfCheckTestSupport.h"

using selfcheck_test::FunctionTest;
using tests::AudioFileChecks;

namespace
{
// runChecks reads result 0 alone, so another live test in this category could take its place.
const juce::String category = "selfcheck_file_checks";
constexpr double rate = 44100.0;
constexpr int length = 1000;

struct Counts
{
    int passes = 0;
    int failures = 0;
};

/** Runs the checks on the file as the one sub-test of a framework test. */
Counts runChecks (const juce::File& file, const AudioFileChecks::Expected& expected,
                  AudioFileChecks::Which which)
{
    // A JUCE unit test is registered while it lives, which is how the runner finds this one by
    // category. The captured references stay valid because the run ends before the function
    // returns.
    FunctionTest test (category,
                       [&] (FunctionTest& t)
                       {
                           t.beginTest ("file");
                           juce::AudioFormatManager formats;
                           formats.registerBasicFormats();
                           AudioFileChecks::check (t, formats, file, expected, which);
                       });
    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTestsInCategory (category);

    const auto* result = runner.getResult (0);
    // A run without a result gives 0 and 0, which the sum of five in EachCheckComparesOneProperty
    // tells apart from a pass.
    return result != nullptr ? Counts{result->passes, result->failures} : Counts{};
}

struct WrittenWav
{
    WrittenWav() { export_test::writeWav (file, export_test::makeTone (2, length, rate, 440.0), rate); }

    // Must stay above file, whose initialiser uses it.
    export_test::ScratchFolder scratch;
    juce::File file = scratch / "written.wav";
};
} // namespace

TEST (AudioFileChecksTest, AFileNoReaderOpensFailsEveryCheck)
{
    export_test::ScratchFolder scratch;

    for (const auto& file : {scratch / "missing.wav", scratch.get()})
    {
        const auto counts = runChecks (file, {2, rate, 16, length}, {true, true});

        EXPECT_EQ (counts.passes, 0);
        EXPECT_EQ (counts.failures, 5);
    }

    const auto notAudio = scratch / "notes.wav";
    notAudio.replaceWithText ("not audio");
    // Without the bit depth check one failure fewer is counted, 5 - 1 = 4; the loose length check
    // still fails.
    EXPECT_EQ (runChecks (notAudio, {2, rate, 16, length}, {false, false}).failures, 4);
}

TEST (AudioFileChecksTest, EachCheckComparesOneProperty)
{
    const WrittenWav wav;

    struct Case
    {
        AudioFileChecks::Expected expected;
        int failures;
    };

    const Case cases[] = {
        {{2, rate, 16, length}, 0}, {{1, rate, 16, length}, 1},     {{2, 48000.0, 16, length}, 1},
        {{2, rate, 24, length}, 1}, {{2, rate, 16, length + 1}, 1},
    };

    for (const auto& c : cases)
    {
        const auto counts = runChecks (wav.file, c.expected, {true, true});
        // The sum shows that a failed check does not stop the ones after it.
        EXPECT_EQ (counts.passes + counts.failures, 5);
        EXPECT_EQ (counts.failures, c.failures) << c.expected.numChannels << " " << c.expected.bitsPerSample;
    }

    // The first flag turns the bit depth check on: with it off, expecting 24 bits of a 16-bit file
    // is no failure.
    EXPECT_EQ (runChecks (wav.file, {2, rate, 24, length}, {false, true}).failures, 0);
}

TEST (AudioFileChecksTest, TheLooseLengthCheckAllowsLessThanOneSecond)
{
    const WrittenWav wav;
    const auto second = static_cast<juce::int64> (rate);

    struct Case
    {
        juce::int64 expectedLength;
        int failures;
    };

    // The difference must stay below 44100 samples either way: 1000 + 44099 = 45099 passes and
    // 45100 fails. The negative lengths on the lower side, -43099 and -43100, only test the
    // arithmetic.
    const Case cases[] = {
        {length + second - 1, 0}, {length - (second - 1), 0}, {length + second, 1}, {length - second, 1}};

    for (const auto& c : cases)
        EXPECT_EQ (runChecks (wav.file, {2, rate, 16, c.expectedLength}, {false, false}).failures, c.failures)
            << c.expectedLength;
}
