/*
 * Both public calls hand a folder and a base name to one search, which tries numbered names until
 * one is free and claims it on disk, so later calls skip it.
 */
#include "export/NiStemTempFiles.h"

#include "export/ExportFormats.h"

namespace model
{

namespace
{
const char* const tempSuffix = ".temp";
const char* const silentBaseName = "empty";
} // namespace

juce::File NiStemTempFiles::reserveFor (const juce::File& outputFile)
{
    // Only the last extension is dropped: "a.b.m4a" leads to "a.b.temp.wav".
    return reserve (outputFile.getParentDirectory(), outputFile.getFileNameWithoutExtension());
}

juce::File NiStemTempFiles::reserveSilentIn (const juce::File& folder)
{
    return reserve (folder, silentBaseName);
}

juce::File NiStemTempFiles::reserve (const juce::File& folder, const juce::String& baseName)
{
    for (int number = 1;; ++number)
    {
        // The first try has no number, so "song" is followed by "song_2", then "song_3".
        const auto name = number == 1 ? baseName : baseName + "_" + juce::String (number);
        const auto candidate = folder.getChildFile (name + tempSuffix + exportFormatExtensions[wavFormat]);

        // A folder with this name counts as taken too.
        if (! candidate.exists())
        {
            // A missing folder is the writer's failure to report, not created here.
            if (folder.isDirectory())
                candidate.create();

            return candidate;
        }
    }
}

} // namespace model
