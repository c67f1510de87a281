/*
 * Carries SIGINT and SIGTERM out of signal context through a non-blocking pipe whose ends also sit
 * in atomics, since the handler and the static query have no object to ask. The event loop drains
 * the pipe and runs the callback.
 */
#include "foundation/platform/QuitSignalHandler.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

namespace
{
std::atomic<int> signalWriteEnd{-1};
std::atomic<int> signalReadEnd{-1};
constexpr std::array<int, 2> quitSignals{SIGINT, SIGTERM};
std::array<struct sigaction, 2> previousActions{};

// A signal handler has the C calling convention.
extern "C" void writeQuitByte (int);

extern "C" void writeQuitByte (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    // A full pipe drops this byte harmlessly: those already waiting keep the read end readable.
    [[maybe_unused]] const auto written = ::write (signalWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignalHandler::QuitSignalHandler (std::function<void()> callback) : onQuitRequested (std::move (callback))
{
    jassert (signalWriteEnd.load() < 0); // one handler per process

    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    // Set before the handlers are installed, or an early signal would write to -1 and be lost.
    signalWriteEnd = pipeEnds[1];
    signalReadEnd = pipeEnds[0];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { handleReadable(); });

    struct sigaction action
    {
    };

    action.sa_handler = writeQuitByte;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction (quitSignals[i], &action, &previousActions[i]);
}

QuitSignalHandler::~QuitSignalHandler()
{
    if (pipeEnds[0] < 0)
        return;

    // The old handlers return first, so a signal arriving later does not write to a closed pipe.
    for (size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction (quitSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    signalWriteEnd = -1;
    signalReadEnd = -1;

    for (auto fd : pipeEnds)
        ::close (fd);
}

void QuitSignalHandler::handleReadable()
{
    char drained[64];
    auto anySignal = false;

    // Reads until the pipe is empty, so two signals waiting together, two bytes, give one
    // callback.
    while (::read (pipeEnds[0], drained, sizeof (drained)) > 0)
        anySignal = true;

    if (anySignal && onQuitRequested != nullptr)
        onQuitRequested();
}

int QuitSignalHandler::getPendingQuitDescriptor() noexcept
{
    return signalReadEnd.load();
}

} // namespace platform
