/*
 * Creates a uniquely named file next to the output, lets the caller fill it by path and renames it
 * over the output on commit(). Without a successful commit the destructor deletes it.
 */
#include "TemporaryOutputFile.h"

#include "ToolError.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ni_stem
{

TemporaryOutputFile::TemporaryOutputFile (std::string output) : outputPath (std::move (output))
{
    const std::filesystem::path target (outputPath);
    // Staying in the output's folder keeps the rename on one file system: "out/a.m4a" gives
    // "out/.a.m4a.XXXXXX".
    auto pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back ('\0');

    const auto descriptor = ::mkstemp (name.data());

    if (descriptor < 0)
        throw ToolError ("cannot create a file beside " + outputPath);

    // mkstemp makes the file private; the output gets the rights any new file of the user gets.
    const auto mask = ::umask (0);
    ::umask (mask);
    ::fchmod (descriptor, 0666 & ~mask);
    ::close (descriptor);
    // mkstemp has replaced the X characters in the buffer with the name it chose.
    path = name.data();
}

TemporaryOutputFile::~TemporaryOutputFile()
{
    if (! committed)
        ::unlink (path.c_str());
}

void TemporaryOutputFile::commit()
{
    if (std::rename (path.c_str(), outputPath.c_str()) != 0)
        throw ToolError ("cannot replace " + outputPath);

    committed = true;
}

} // namespace ni_stem
