// The framework's ChildProcess on this platform reads a started program's output through a stream it
// opens on its pipe with fdopen(); when it ends, it closes the stream, which closes the pipe, and then
// closes the pipe's number once more. Between the two, another thread may have been given that number
// (a file being read, a socket, a pipe of the web view's), and the second close closes it under that
// thread. The framework also runs such programs by itself, to learn the display's scale at the start.
//
// That stream is the framework's only call of fdopen() (the link wraps it for the executables that link
// the framework): the stream gets a duplicate of the pipe, so each of the two closes closes a
// descriptor of its own.

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

extern "C" FILE* __real_fdopen (int descriptor, const char* mode);

extern "C" FILE* __wrap_fdopen (int descriptor, const char* mode)
{
    const auto copy = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);

    if (copy < 0)
        return nullptr;

    auto* stream = __real_fdopen (copy, mode);

    if (stream == nullptr)
        ::close (copy);

    return stream;
}
