#include "export/NiStemTool.h"

#include "foundation/exceptions/Exceptions.h"
#include "foundation/platform/ChildProgram.h"

#include <sys/stat.h>

namespace model
{

namespace
{
const char* const toolFolderName = "ni-stem";
const char* const toolFileName = "ni-stem";
const char* const metadataPrefix = "temp_";
const char* const metadataExtension = ".json";
const char* const byProductExtension = ".m4a";

const char* const metadataText = "{\r\n"
                                 "    \"version\": 1,\r\n"
                                 "    \"mastering_dsp\": {\r\n"
                                 "        \"compressor\": {\r\n"
                                 "            \"enabled\": true,\r\n"
                                 "            \"input_gain\": 0.5,\r\n"
                                 "            \"output_gain\": 0.5,\r\n"
                                 "            \"threshold\": 0,\r\n"
                                 "            \"dry_wet\": 50,\r\n"
                                 "            \"attack\": 0.003,\r\n"
                                 "            \"release\": 0.3,\r\n"
                                 "            \"ratio\": 3,\r\n"
                                 "            \"hp_cutoff\": 300\r\n"
                                 "        },\r\n"
                                 "        \"limiter\": {\r\n"
                                 "            \"enabled\": true,\r\n"
                                 "            \"threshold\": 0.0,\r\n"
                                 "            \"ceiling\": -0.35,\r\n"
                                 "            \"release\": 0.05\r\n"
                                 "        }\r\n"
                                 "    },\r\n"
                                 "    \"stems\": [\r\n"
                                 "        {\r\n"
                                 "            \"name\": \"Vocals\",\r\n"
                                 "            \"color\": \"#fd4a4a\"\r\n"
                                 "        },\r\n"
                                 "        {\r\n"
                                 "            \"name\": \"Drums\",\r\n"
                                 "            \"color\": \"#ffff00\"\r\n"
                                 "        },\r\n"
                                 "        {\r\n"
                                 "            \"name\": \"Bass\",\r\n"
                                 "            \"color\": \"#ad65ff\"\r\n"
                                 "        },\r\n"
                                 "        {\r\n"
                                 "            \"name\": \"Other\",\r\n"
                                 "            \"color\": \"#00e8e8\"\r\n"
                                 "        }\r\n"
                                 "    ]\r\n"
                                 "}\r\n";

/** Writes the data through a hidden sibling that is moved over the file once every byte is on disk. */
bool replaceFileContent (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // Unbuffered, so that a short write shows in write()'s result rather than being lost in a flush.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (out.failedToOpen() || ! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

/** What tells one file at a path from the next. The tool replaces its result by a rename, so a
    new result is a new file; the framework's file times have only whole seconds, too coarse
    for two exports in one second. */
struct FileIdentity
{
    bool isFile = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;

    static FileIdentity of (const juce::File& file)
    {
        struct stat info
        {
        };

        FileIdentity identity;

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return identity;

        identity.isFile = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        identity.size = info.st_size;
        identity.modifiedNs = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        return identity;
    }

    bool operator== (const FileIdentity& other) const noexcept
    {
        return isFile == other.isFile && device == other.device && inode == other.inode &&
               size == other.size && modifiedNs == other.modifiedNs;
    }
};

juce::File withByProductExtension (const juce::File& file)
{
    return file.withFileExtension (byProductExtension);
}

} // namespace

juce::File NiStemTool::getDefaultToolFile()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile (toolFolderName)
        .getChildFile (toolFileName);
}

juce::String NiStemTool::getMetadataText()
{
    return metadataText;
}

NiStemTool::NiStemTool (juce::File folder, juce::File tool)
    : temporaryFolder (std::move (folder)), toolFile (std::move (tool))
{
}

bool NiStemTool::createNiStem (const juce::File& niStemFile, const juce::File& mixWav, const StemFiles& stems,
                               const std::function<bool()>& shouldAbort) const
{
    if (toolFile.getFullPathName().isEmpty() || ! toolFile.existsAsFile())
        throw exception::ExportNistemAppMissing (toolFile.getFullPathName());

    const auto metadataFile = createMetadataFile();
    const auto arguments = getArguments (niStemFile, mixWav, stems, metadataFile);

    // The tool may leave ".m4a" files named after its inputs; only those it made are removed,
    // never a file of the user's that happens to carry such a name, nor the result itself.
    juce::Array<juce::File> inputs{mixWav};
    inputs.addArray (stems.data(), numStems);

    juce::Array<juce::File> byProducts;

    for (const auto& input : inputs)
        if (const auto candidate = withByProductExtension (input);
            ! candidate.exists() && candidate != niStemFile)
            byProducts.addIfNotAlreadyThere (candidate);

    const auto completed = runTool (arguments, niStemFile, shouldAbort);

    for (const auto& byProduct : byProducts)
        if (byProduct.existsAsFile())
            byProduct.deleteFile();

    metadataFile.deleteFile();
    return completed;
}

juce::StringArray NiStemTool::getArguments (const juce::File& niStemFile, const juce::File& mixWav,
                                            const StemFiles& stems, const juce::File& metadataFile) const
{
    juce::StringArray arguments{toolFile.getFullPathName(), "create", "-s"};

    for (const auto& stem : stems)
        arguments.add (stem.getFullPathName());

    arguments.addArray ({"-x", mixWav.getFullPathName(), "-m", metadataFile.getFullPathName(), "-o",
                         niStemFile.getFullPathName()});
    return arguments;
}

void NiStemTool::deleteTempM4a (const juce::File& file)
{
    const auto byProduct = withByProductExtension (file);

    if (byProduct.getFullPathName().isNotEmpty() && byProduct.existsAsFile())
        byProduct.deleteFile();
}

juce::File NiStemTool::createMetadataFile() const
{
    juce::File file;

    do
        file = temporaryFolder.getChildFile (
            metadataPrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) +
            metadataExtension);
    while (file.exists());

    if (! replaceFileContent (file, metadataText))
        throw exception::FileSystem (file.getFullPathName(), 3);

    return file;
}

juce::Array<juce::File> NiStemTool::findToolTemporaries (const juce::File& niStemFile)
{
    // The tool builds its result under "." + the result's name + "." + six random characters.
    return niStemFile.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                           "." + niStemFile.getFileName() + ".??????");
}

bool NiStemTool::runTool (const juce::StringArray& arguments, const juce::File& niStemFile,
                          const std::function<bool()>& shouldAbort) const
{
    const auto commandText = arguments.joinIntoString (" ");

    const auto resultBefore = FileIdentity::of (niStemFile);
    const auto temporariesBefore = findToolTemporaries (niStemFile);

    // The tool's messages are not shown: they go nowhere, so it never blocks on a full pipe and
    // the wait below never blocks on a read.
    platform::ChildProgram process;

    if (! process.start (arguments))
        throw exception::ExportNistemCall (commandText);

    while (process.isRunning())
    {
        if (shouldAbort != nullptr && shouldAbort())
        {
            // The program is closing: the tool is stopped rather than waited for, and what it
            // had begun to write goes with it.
            process.kill();
            process.waitForExit();

            for (const auto& leftover : findToolTemporaries (niStemFile))
                if (! temporariesBefore.contains (leftover))
                    leftover.deleteFile();

            return false;
        }

        juce::Thread::sleep (1);
    }

    if (process.getExitCode() != 0)
        throw exception::ExportNistemCall (commandText);

    // A run that made no new result is a failure, whatever the tool says.
    if (const auto resultAfter = FileIdentity::of (niStemFile);
        ! resultAfter.isFile || resultAfter == resultBefore)
        throw exception::ExportNistemCall (commandText);

    return true;
}

} // namespace model
