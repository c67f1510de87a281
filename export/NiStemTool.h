#pragma once

#include <array>
#include <functional>
#include <juce_core/juce_core.h>

namespace model
{

/** Builds an NI Stem file (".m4a") from a mix and four stem WAV files with the
    "ni-stem" command-line tool that ships beside the program.

    The tool gets its arguments as a vector, never through a shell. The fixed
    metadata is written to a "temp_<hex>.json" file in the given private
    temporary folder; it and the tool's ".m4a" by-products are removed after a
    successful run and left in place when the tool fails.
*/
class NiStemTool
{
public:
    static constexpr int numStems = 4;
    using StemFiles = std::array<juce::File, numStems>;

    /** The tool in the folder "ni-stem" beside the running program. */
    static juce::File getDefaultToolFile();

    /** The metadata the tool stores in the file, byte for byte. */
    static juce::String getMetadataText();

    explicit NiStemTool (juce::File temporaryFolder, juce::File toolFile = getDefaultToolFile());

    /** Runs the tool and waits for it; true when it made the file.
        Raises exception::ExportNistemAppMissing (the tool's path) when the tool is not there,
        exception::FileSystem (code 3) when the metadata file cannot be written, and
        exception::ExportNistemCall (the command text) when the tool cannot start or fails.
        While it waits it asks shouldAbort, when given: a true answer stops the tool, removes
        what it had begun, and gives false.
    */
    bool createNiStem (const juce::File& niStemFile, const juce::File& mixWav, const StemFiles& stems,
                       const std::function<bool()>& shouldAbort = {}) const;

    /** The tool's argument list, the tool's own path first. */
    juce::StringArray getArguments (const juce::File& niStemFile, const juce::File& mixWav,
                                    const StemFiles& stems, const juce::File& metadataFile) const;

    /** Deletes the file named like the given one with ".m4a" as its last extension, if it is a file. */
    static void deleteTempM4a (const juce::File& file);

private:
    juce::File createMetadataFile() const;
    bool runTool (const juce::StringArray& arguments, const juce::File& niStemFile,
                  const std::function<bool()>& shouldAbort) const;
    static juce::Array<juce::File> findToolTemporaries (const juce::File& niStemFile);

    juce::File temporaryFolder;
    juce::File toolFile;
};

} // namespace model
