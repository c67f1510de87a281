#pragma once

#include <string>

namespace platform
{

/** The whole of a file of /proc (such files tell no size, so they are read to their end), its zero
    bytes (the separators of a command line or an environment) as they are. A process or thread that
    ends meanwhile has its files vanish or fail mid-read: what was read by then is given, and nothing
    for a file that could not be opened. Never throws. Any thread. */
std::string readProcFile (const std::string& path);

/** The same of a file of /proc opened before, read from where it stands; the caller closes it. */
std::string readProcFile (int file);

} // namespace platform
