#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tests
{

/** The checks a self-test makes on an audio file it had written: it is read back through the
    framework's readers and compared with what was written.

    Each check counts one pass or one failure of the running test and never stops it. A file
    that no reader opens fails every check: none of them looks at a reader that is not there.
*/
class AudioFileChecks
{
public:
    /** Which checks beyond the reader, the channel count and the sample rate to make. */
    struct Which
    {
        bool bitsPerSample = true; ///< the bits per sample match
        bool exactLength = true;   ///< the length matches exactly; else it lies within one second of it
    };

    /** What the file should hold. */
    struct Expected
    {
        int numChannels = 0;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
        juce::int64 length = 0;
    };

    /** Makes the checks, in this order: a reader opens the file; its channel count, sample rate,
        bits per sample (when asked) and length match. */
    static void check (juce::UnitTest& test, juce::AudioFormatManager& formats, const juce::File& file,
                       const Expected& expected, Which which);
};

} // namespace tests
