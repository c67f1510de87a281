/*
 * Reads a file back and records how it compares with the expected values, as expectations of the
 * running unit test. The null test in front of each comparison turns an unreadable file into
 * failures rather than a crash.
 */
#include "selfcheck/AudioFileChecks.h"

#include <cstdlib>
#include <memory>

namespace tests
{

void AudioFileChecks::check (juce::UnitTest& test, juce::AudioFormatManager& formats, const juce::File& file,
                             const Expected& expected, Which which)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const auto* read = reader.get();
    test.expect (read != nullptr);

    test.expect (read != nullptr && (int)read->numChannels == expected.numChannels);
    test.expect (read != nullptr && read->sampleRate == expected.sampleRate);

    if (which.bitsPerSample)
        test.expect (read != nullptr && (int)read->bitsPerSample == expected.bitsPerSample);

    if (which.exactLength)
        test.expect (read != nullptr && read->lengthInSamples == expected.length);
    else
        test.expect (read != nullptr &&
                     std::llabs (read->lengthInSamples - expected.length) < (long long)expected.sampleRate);
}

} // namespace tests
