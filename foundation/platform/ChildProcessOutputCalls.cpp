// The framework's ChildProcess on this platform reads a started program's output through a stream it
// opens on its pipe with fdopen(); when it ends, it closes the stream, which closes the pipe, and then
// closes the pipe's number once more. Between the two, another thread may have been given that number
// (a file being read, a socket, a pipe of the web view's), and the second close closes it under that
// thread. The framework also runs such programs by itself, to learn the display's scale at the start.
//
// That stream is the framework's only call of fdopen(). The build renames the call in the framework's
// library alone (cmake/JuceLibrary.cmake) to the function below, which gives the stream a duplicate of
// the pipe, so each of the two closes closes a descriptor of its own; every other fdopen() of the
// program, its tests and the libraries they use is the system's own.

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

extern "C" FILE* kz_framework_fdopen (int descriptor, const char* mode);

extern "C" FILE* kz_framework_fdopen (int descriptor, const char* mode)
{
    const auto copy = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);

    // Out of descriptors: the output is still read, on the pipe itself, rather than lost.
    if (copy < 0)
        return ::fdopen (descriptor, mode);

    auto* stream = ::fdopen (copy, mode);

    if (stream == nullptr)
    {
        const auto savedErrno = errno;
        ::close (copy);
        errno = savedErrno;
    }

    return stream;
}
