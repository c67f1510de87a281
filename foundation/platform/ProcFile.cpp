#include "foundation/platform/ProcFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform
{

std::string readProcFile (const std::string& path)
{
    const auto file = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (file < 0)
        return {};

    auto text = readProcFile (file);
    ::close (file);
    return text;
}

std::string readProcFile (int file)
{
    std::string text;

    // readv(): the program's read() is wrapped for the framework's web view, and this is not it.
    char buffer[4096];
    iovec block{buffer, sizeof (buffer)};

    for (;;)
    {
        const auto got = ::readv (file, &block, 1);

        if (got > 0)
            text.append (buffer, (size_t)got);
        else if (got == 0 || errno != EINTR)
            break;
    }

    return text;
}

} // namespace platform
