#pragma once

#include <juce_core/juce_core.h>

namespace tests
{

/** The folders of the built-in self-checks and the fixture files they read.

    Everything hangs off one root: its "test_resources" folder holds the
    fixtures, its "test_tmp" folder is the checks' scratch space. The root is
    the folder named by the environment variable KZ_SELFCHECK_ROOT when that is
    an absolute path, else the one the build configured, so it never depends
    on the working directory. The checks change nothing outside "test_tmp",
    and nothing at all below a root that lacks the marker file: a root that
    points at the wrong place must never cost anyone a file.
*/

/** The environment variable that overrides the configured root. */
inline constexpr const char* rootVariable = "KZ_SELFCHECK_ROOT";

/** The name of the file that marks a folder as a root the self-checks may write in. */
extern const char* const rootMarkerName;

/** The root of the test folders; the empty path when none is configured. */
juce::File getSourceTreeRoot();

/** True when the folder holds the marker file. */
bool isMarkedRoot (const juce::File& root);

/** The scratch folder "test_tmp" under the root. When the root is marked and the
    folder exists, every file and folder in it is made writable for its owner
    again; symbolic links are not followed. Nothing is created or deleted. */
juce::File getTestTmpFolder();

/** The fixture folder "test_resources" under the root. */
juce::File getTestResourcesFolder();

/** True when the self-checks may create, change or delete this path: it is the
    scratch folder of a marked root or lies inside it, and no part of the way
    there from the scratch folder is a symbolic link. */
bool isScratchPath (const juce::File& file);

/** The fixture project: the song with one finished "4 Stems" separation, selected. */
juce::File getFixtureProjectFile();

/** The fixture project's source copy. */
juce::File getFixtureSourceFile();

/** The four stems of the fixture's separation: vocals, drums, bass, other. */
juce::Array<juce::File> getFixtureStemFiles();

} // namespace tests
