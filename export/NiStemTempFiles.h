#pragma once

#include <juce_core/juce_core.h>

namespace model
{

/** Names of the WAV files an NI Stem export writes before the tool assembles them.

    Every name ends in ".temp" followed by ".wav", so the export's clean-up finds
    exactly these files. A name already in use gets a number ("song_mix_2.temp.wav"),
    so a file of the user's is never overwritten and later deleted; each name is
    taken by creating an empty file at once, so two outputs never share one.
*/
class NiStemTempFiles
{
public:
    /** A fresh "<name>.temp.wav" beside the given output file. */
    static juce::File reserveFor (const juce::File& outputFile);

    /** A fresh "empty.temp.wav" in the folder, for the silent stems. */
    static juce::File reserveSilentIn (const juce::File& folder);

private:
    static juce::File reserve (const juce::File& folder, const juce::String& baseName);
};

} // namespace model
