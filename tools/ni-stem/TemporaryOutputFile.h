#pragma once

#include <string>

namespace ni_stem
{

/** A hidden file beside the output that becomes the output only once it is complete.

    The rename is atomic, so a reader of the output sees either the old file or the
    finished new one; a failed run removes its temporary file and leaves the old one.
*/
class TemporaryOutputFile
{
public:
    /** Creates the file, with a name no other file has; raises ToolError when the folder refuses. */
    explicit TemporaryOutputFile (std::string outputPath);
    ~TemporaryOutputFile();

    TemporaryOutputFile (const TemporaryOutputFile&) = delete;
    TemporaryOutputFile& operator= (const TemporaryOutputFile&) = delete;

    const std::string& getPath() const noexcept { return path; }

    /** Moves the temporary file over the output. */
    void commit();

private:
    std::string outputPath;
    std::string path;
    bool committed = false;
};

} // namespace ni_stem
