/*
 * Reserves a loopback port by binding a TCP socket and keeping it open until destruction, without
 * ever listening.
 */
#include "support/ClosedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support
{

ClosedPort::ClosedPort()
{
    handle = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    // The zeroed sin_port asks the system to pick a free port, which getsockname() then reads
    // back. If a step fails, port keeps its initial 1.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // Without SO_REUSEADDR no other socket may bind the port while this one holds it.
    if (handle >= 0 && ::bind (handle, reinterpret_cast<sockaddr*> (&address), length) == 0 &&
        ::getsockname (handle, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);
}

ClosedPort::~ClosedPort()
{
    if (handle >= 0)
        ::close (handle);
}

juce::String ClosedPort::getAddress (const juce::String& path) const
{
    return "https://127.0.0.1:" + juce::String (port) + path;
}

} // namespace test_support
