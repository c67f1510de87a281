// The framework's ChildProcess on this platform reads a started program's output through a stream it
// opens on its pipe with fdopen(); when it ends, it closes the stream, which closes the pipe, and then
// closes the pipe's number once more. Between the two, another thread may have been given that number
// (a file being read, a socket, a pipe of the web view's), and the second close closes it under that
// thread. The framework also runs such programs by itself, to learn the display's scale at the start.
//
// That stream is the framework's only call of fdopen(). The build renames the call in the framework's
// library alone (cmake/JuceLibrary.cmake) to the function below, which reads the pipe through a stream
// that never closes it: the framework's own close of the pipe is then its only one. The stream needs no
// descriptor of its own, so it opens even where every descriptor is taken. Every other fdopen() of the
// program, its tests and the libraries they use is the system's own.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/uio.h>

extern "C" FILE* kz_framework_fdopen (int descriptor, const char* mode);

namespace
{
int descriptorOf (void* cookie)
{
    return (int)(std::intptr_t)cookie;
}

ssize_t readPipe (void* cookie, char* buffer, size_t size)
{
    // readv(): the program's read() is wrapped for the web view's reader, and this is not it.
    iovec block{buffer, size};

    for (;;)
    {
        const auto got = ::readv (descriptorOf (cookie), &block, 1);

        if (got >= 0 || errno != EINTR)
            return got;
    }
}

int leavePipeOpen (void*)
{
    return 0;
}
} // namespace

extern "C" FILE* kz_framework_fdopen (int descriptor, const char* mode)
{
    // The framework reads its programs' output only.
    if (descriptor < 0 || mode == nullptr || mode[0] != 'r' || mode[1] == '+')
    {
        errno = EINVAL;
        return nullptr;
    }

    const cookie_io_functions_t calls{readPipe, nullptr, nullptr, leavePipeOpen};
    return ::fopencookie ((void*)(std::intptr_t)descriptor, "r", calls);
}
