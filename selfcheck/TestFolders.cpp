/*
 * Derives the self-checks' paths from a single root and decides which of them may be written to.
 * The root comes from the environment or the build and is looked up anew on each call. Write
 * access hangs on two conditions: the marker file in the root, and a way into the scratch folder
 * that is free of symbolic links.
 */
#include "selfcheck/TestFolders.h"

#include <cstdlib>
#include <sys/stat.h>

#if ! defined(KZ_SELFCHECK_ROOT) || ! defined(KZ_SELFCHECK_MARKER)
#error "The build defines the self-checks' root and marker"
#endif

namespace tests
{

const char* const rootMarkerName = KZ_SELFCHECK_MARKER;

namespace
{
const char* const tmpFolderName = "test_tmp";
const char* const resourcesFolderName = "test_resources";
const char* const fixtureProjectFolder = "rock10s";
const char* const fixtureProjectFileName = "rock10s.kov4r";
const char* const fixtureSourceFileName = "rock10s.wav";
const char* const fixtureResourcesFolder = "Resources";
const char* const fixtureSeparationFolder = "0";
const char* const fixtureStemFileNames[] = {"voice.wav", "drums.wav", "bass.wav", "other.wav"};

bool isSymbolicLink (const juce::File& file)
{
    struct stat info
    {
    };

    // Uses lstat because stat would follow the link and describe its target. A path that does not
    // exist makes the call fail and counts as no link.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** Gives the owner write access to the item and, for a folder, to everything in it. Only the
    owner: the framework's own read-only switch would open the files to every user. */
void makeWritableForOwner (const juce::File& item)
{
    struct stat info
    {
    };

    const auto* path = item.getFullPathName().toRawUTF8();

    // A link may lead out of the scratch folder; what it points to is none of our business.
    if (::lstat (path, &info) != 0 || S_ISLNK (info.st_mode))
        return;

    // The mask keeps the permission bits and drops the file type: a mode of 0444 becomes 0644.
    if ((info.st_mode & S_IWUSR) == 0)
        ::chmod (path, (info.st_mode & 07777) | S_IWUSR);

    // Descends one level at a time, so that each entry passes the link test above before its own
    // contents are listed.
    if (S_ISDIR (info.st_mode))
        for (const auto& child : item.findChildFiles (juce::File::findFilesAndDirectories, false))
            makeWritableForOwner (child);
}

juce::File getFixtureResourcesFolder()
{
    return getTestResourcesFolder().getChildFile (fixtureProjectFolder).getChildFile (fixtureResourcesFolder);
}
} // namespace

juce::File getSourceTreeRoot()
{
    const auto* fromEnvironment = std::getenv (rootVariable);

    // A variable that is set but not absolute gives the empty path; the configured root is used
    // when the variable is unset or empty.
    if (fromEnvironment != nullptr && *fromEnvironment != 0)
        return juce::File::isAbsolutePath (fromEnvironment) ? juce::File (fromEnvironment) : juce::File();

    return juce::File (KZ_SELFCHECK_ROOT);
}

bool isMarkedRoot (const juce::File& root)
{
    return root != juce::File() && root.getChildFile (rootMarkerName).existsAsFile();
}

juce::File getTestTmpFolder()
{
    const auto root = getSourceTreeRoot();

    if (root == juce::File())
        return {};

    const auto folder = root.getChildFile (tmpFolderName);

    // Changes permissions on disk each time it is called, but not for an unmarked root, nor when
    // the scratch folder is itself a link that could lead elsewhere.
    if (isMarkedRoot (root) && folder.isDirectory() && ! isSymbolicLink (folder))
        makeWritableForOwner (folder);

    return folder;
}

juce::File getTestResourcesFolder()
{
    const auto root = getSourceTreeRoot();
    return root == juce::File() ? juce::File() : root.getChildFile (resourcesFolderName);
}

bool isScratchPath (const juce::File& file)
{
    const auto root = getSourceTreeRoot();

    if (! isMarkedRoot (root))
        return false;

    const auto scratch = root.getChildFile (tmpFolderName);

    // Besides limiting the answer to the scratch folder, this guarantees that the walk below meets
    // its end point.
    if (file != scratch && ! file.isAChildOf (scratch))
        return false;

    // Walks upwards and includes the scratch folder itself: for test_tmp/a/b it tests b, a and
    // test_tmp, then stops at the root. Links above the scratch folder are not looked at. Steps
    // that do not exist yet pass, so a path can be approved before it is created.
    for (auto step = file; step != scratch.getParentDirectory(); step = step.getParentDirectory())
        if (isSymbolicLink (step))
            return false;

    return true;
}

juce::File getFixtureProjectFile()
{
    return getTestResourcesFolder().getChildFile (fixtureProjectFolder).getChildFile (fixtureProjectFileName);
}

juce::File getFixtureSourceFile()
{
    return getFixtureResourcesFolder().getChildFile (fixtureSourceFileName);
}

juce::Array<juce::File> getFixtureStemFiles()
{
    juce::Array<juce::File> stems;

    // The first entry is test_resources/rock10s/Resources/0/voice.wav; the files are not checked
    // for existence.
    for (const auto* name : fixtureStemFileNames)
        stems.add (getFixtureResourcesFolder().getChildFile (fixtureSeparationFolder).getChildFile (name));

    return stems;
}

} // namespace tests
