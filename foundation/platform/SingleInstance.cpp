#include "foundation/platform/SingleInstance.h"

#include "foundation/session/PrivateTempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace platform
{

namespace
{
constexpr const char* socketName = "kovra-zader.instance";
constexpr int pollIntervalMs = 200;
// Generous: a loaded machine can take seconds to schedule the running instance's listener.
constexpr int peerTimeoutMs = 3000;
constexpr char acknowledgement = '+';
constexpr char endOfText = '\0';
constexpr int lockTimeoutMs = 3000;

/** Closes the descriptor when it goes out of scope. */
struct ScopedFd
{
    explicit ScopedFd (int fdToOwn) noexcept : fd (fdToOwn) {}
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int release() noexcept { return std::exchange (fd, -1); }

    int fd;
    JUCE_DECLARE_NON_COPYABLE (ScopedFd)
};

bool makeAddress (const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    address = {};
    address.sun_family = AF_UNIX;

    // An empty path would name a socket in the abstract namespace, open to every user.
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int newSocket()
{
    return ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

/** Waits until the descriptor is ready for the given events or the time-out passes. */
bool waitFor (int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};

    for (;;)
    {
        const auto result = ::poll (&entry, 1, timeoutMs);

        if (result < 0 && errno == EINTR)
            continue;

        return result > 0 && (entry.revents & events) != 0;
    }
}

bool lockWithin (int fd, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

void setTimeouts (int fd)
{
    timeval timeout{peerTimeoutMs / 1000, (peerTimeoutMs % 1000) * 1000};
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
}

/** A file that is a socket of ours may be removed; anything else at that path is left alone. */
bool isOwnSocketFile (const juce::File& file)
{
    struct stat info
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode) &&
           info.st_uid == ::getuid();
}

bool isPrivateFolder (const juce::File& folder)
{
    struct stat info
    {
    };

    return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}
} // namespace

SingleInstance::SingleInstance() : SingleInstance (getDefaultSocketFile(), ::getuid()) {}

SingleInstance::SingleInstance (const juce::File& file, uid_t user)
    : juce::Thread ("SingleInstanceListener"), socketFile (file), allowedUser (user)
{
    // Made here, on the owner's thread, so that the listener thread only ever copies it.
    self = this;
}

SingleInstance::~SingleInstance()
{
    signalThreadShouldExit();

    if (wakePipe[1] >= 0)
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &wake, 1);
    }

    stopThread (5000);
    self = nullptr;
    masterReference.clear();

    if (listenSocket >= 0)
    {
        ::close (listenSocket);
        ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

    for (auto fd : wakePipe)
        if (fd >= 0)
            ::close (fd);
}

juce::File SingleInstance::getDefaultSocketFile()
{
    const auto* runtimeFolder = std::getenv ("XDG_RUNTIME_DIR");

    if (runtimeFolder != nullptr && juce::File::isAbsolutePath (runtimeFolder) &&
        isPrivateFolder (juce::File (runtimeFolder)))
        return juce::File (runtimeFolder).getChildFile (socketName);

    try
    {
        return session::getPrivateTempFolder().getChildFile (socketName);
    }
    catch (const std::exception&)
    {
        return {}; // no safe place: start() then reports unavailable
    }
}

SingleInstance::Outcome SingleInstance::start (const juce::String& commandLine)
{
    jassert (listenSocket < 0);

    sockaddr_un address;

    if (! makeAddress (socketFile, address))
        return Outcome::unavailable;

    // Two starts at the same moment must not both find the socket dead and both
    // listen; the lock beside the socket lets one decide at a time.
    const auto lockPath = socketFile.getFullPathName() + ".lock";
    ScopedFd lock (::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR));

    if (lock.fd < 0 || ! lockWithin (lock.fd, lockTimeoutMs))
        return Outcome::unavailable;

    {
        ScopedFd client (newSocket());

        if (client.fd < 0)
            return Outcome::unavailable;

        // A listener too busy to accept must not hold this start forever.
        setTimeouts (client.fd);

        if (::connect (client.fd, (const sockaddr*)&address, sizeof (address)) == 0)
            return isAllowedPeer (client.fd) && sendTo (client.fd, commandLine) ? Outcome::handedOver
                                                                                : Outcome::unavailable;

        // Only "nobody there" allows taking the socket over; a live but busy
        // instance (time-out, full backlog) keeps it.
        if (errno != ECONNREFUSED && errno != ENOENT)
            return Outcome::unavailable;
    }

    // Nobody answers: whatever socket file is there was left by a run that ended.
    if (isOwnSocketFile (socketFile))
        ::unlink (socketFile.getFullPathName().toRawUTF8());

    return listen() ? Outcome::listening : Outcome::unavailable;
}

bool SingleInstance::listen()
{
    sockaddr_un address;

    if (! makeAddress (socketFile, address))
        return false;

    ScopedFd server (newSocket());

    if (server.fd < 0)
        return false;

    const auto oldMask = ::umask (S_IRWXG | S_IRWXO);
    const auto bound = ::bind (server.fd, (const sockaddr*)&address, sizeof (address)) == 0;
    ::umask (oldMask);

    if (! bound || ::listen (server.fd, 8) != 0 || ::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        if (bound)
            ::unlink (socketFile.getFullPathName().toRawUTF8());

        return false;
    }

    listenSocket = server.release();
    startThread();
    return true;
}

void SingleInstance::run()
{
    while (! threadShouldExit())
    {
        pollfd entries[]{{listenSocket, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};

        if (::poll (entries, 2, pollIntervalMs) <= 0 || (entries[0].revents & POLLIN) == 0)
            continue;

        ScopedFd connection (::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC));

        if (connection.fd >= 0 && isAllowedPeer (connection.fd))
            receiveFrom (connection.fd);
    }
}

void SingleInstance::receiveFrom (int connection)
{
    juce::MemoryBlock received;
    char chunk[4096];
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)peerTimeoutMs;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (threadShouldExit() || now >= deadline || ! waitFor (connection, POLLIN, (int)(deadline - now)))
            return;

        const auto count = ::recv (connection, chunk, sizeof (chunk), 0);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return;

        if (count == 0)
            break;

        if (received.getSize() + (size_t)count > (size_t)maxMessageBytes + 1)
            return;

        received.append (chunk, (size_t)count);
    }

    // A sender that gave up half-way leaves no end mark; what it sent is not a command line.
    if (received.isEmpty() || received[received.getSize() - 1] != endOfText)
        return;

    const auto* data = static_cast<const char*> (received.getData());
    const auto length = (int)received.getSize() - 1;

    if (! juce::CharPointer_UTF8::isValidString (data, length) ||
        std::memchr (data, endOfText, (size_t)length) != nullptr)
        return;

    const auto text = juce::String::fromUTF8 (data, length);
    [[maybe_unused]] const auto acknowledged = ::send (connection, &acknowledgement, 1, MSG_NOSIGNAL);
    auto weak = self;

    juce::MessageManager::callAsync (
        [weak, text]
        {
            if (auto* owner = weak.get())
                if (owner->onAnotherInstanceStarted != nullptr)
                    owner->onAnotherInstanceStarted (text);
        });
}

bool SingleInstance::sendTo (int connection, const juce::String& text) const
{
    auto bytes = text.toStdString();

    if (bytes.size() > (size_t)maxMessageBytes)
        return false;

    bytes.push_back (endOfText);

    size_t sent = 0;

    while (sent < bytes.size())
    {
        const auto count = ::send (connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return false;

        sent += (size_t)count;
    }

    if (::shutdown (connection, SHUT_WR) != 0)
        return false;

    // Only the running instance's answer says the text was taken; without it
    // (refused, too long, no reply) this start must not quietly end.
    char answer = 0;
    return waitFor (connection, POLLIN, peerTimeoutMs) && ::recv (connection, &answer, 1, 0) == 1 &&
           answer == acknowledgement;
}

bool SingleInstance::isAllowedPeer (int connection) const
{
    ucred peer{};
    socklen_t size = sizeof (peer);

    return ::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof (peer) &&
           peer.uid == allowedUser;
}

} // namespace platform
