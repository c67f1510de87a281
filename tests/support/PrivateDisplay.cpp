#include "support/PrivateDisplay.h"

#include "support/SpawnedProgram.h"

#include <csignal>
#include <cstdlib>
#include <memory>

namespace test_support
{

namespace
{
// Kept to the end of the process: the framework talks to the display until then.
std::unique_ptr<SpawnedProgram> server;
juce::String serverNumber;

/** What a server of that number leaves in the shared temporary folder while it runs. */
juce::Array<juce::File> serverFiles (const juce::String& number)
{
    return {juce::File ("/tmp/.X11-unix/X" + number), juce::File ("/tmp/.X" + number + "-lock")};
}

/** Ends the server as it asks to be ended, so that it removes its socket and lock itself; a server
    that does not end is killed, and what it leaves goes when its lock names it. */
void endServer()
{
    if (server == nullptr || ! server->started)
        return;

    server->terminate();

    if (! server->waitForExit().has_value())
    {
        ::kill (server->getPid(), SIGKILL);
        server->waitForExit();
    }

    if (serverNumber.isEmpty())
        return;

    const auto files = serverFiles (serverNumber);

    if (files[1].loadFileAsString().trim().getIntValue() == server->getPid())
        for (const auto& file : files)
            file.deleteFile();
}
} // namespace

bool usePrivateDisplay (int width, int height)
{
    static juce::TemporaryFile displayNumber;

    if (server == nullptr)
    {
        const auto screen = juce::String (width) + "x" + juce::String (height) + "x24";
        server =
            std::make_unique<SpawnedProgram> (juce::StringArray{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                                screen, "-nolisten", "tcp", "-terminate"},
                                              displayNumber.getFile());
        std::atexit (endServer);
    }

    if (! server->started)
        return false;

    // The server writes its number on a line of its own once it takes connections; its complaints about
    // the numbers it found taken go to the same file.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)waitLimitMs();

    while (serverNumber.isEmpty())
    {
        for (const auto& line : juce::StringArray::fromLines (displayNumber.getFile().loadFileAsString()))
            if (line.isNotEmpty() && line.containsOnly ("0123456789"))
                serverNumber = line;

        if (serverNumber.isEmpty())
        {
            if (juce::Time::getMillisecondCounter() >= end || server->waitForExit (0).has_value())
                return false;

            juce::Thread::sleep (10);
        }
    }

    return ::setenv ("DISPLAY", (":" + serverNumber).toRawUTF8(), 1) == 0;
}

} // namespace test_support
