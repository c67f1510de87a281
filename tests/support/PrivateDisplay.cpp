#include "support/PrivateDisplay.h"

#include "support/SpawnedProgram.h"

#include <cstdlib>
#include <memory>

namespace test_support
{

bool usePrivateDisplay (int width, int height)
{
    // Kept to the end of the process: the framework talks to the display until then.
    static std::unique_ptr<SpawnedProgram> server;
    static juce::TemporaryFile displayNumber;

    if (server == nullptr)
    {
        const auto screen = juce::String (width) + "x" + juce::String (height) + "x24";
        server =
            std::make_unique<SpawnedProgram> (juce::StringArray{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                                screen, "-nolisten", "tcp", "-terminate"},
                                              displayNumber.getFile());
    }

    if (! server->started)
        return false;

    // The server writes its number on a line of its own once it takes connections; its complaints about
    // the numbers it found taken go to the same file.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)waitLimitMs();
    juce::String number;

    while (number.isEmpty())
    {
        for (const auto& line : juce::StringArray::fromLines (displayNumber.getFile().loadFileAsString()))
            if (line.isNotEmpty() && line.containsOnly ("0123456789"))
                number = line;

        if (number.isEmpty())
        {
            if (juce::Time::getMillisecondCounter() >= end || server->waitForExit (0).has_value())
                return false;

            juce::Thread::sleep (10);
        }
    }

    return ::setenv ("DISPLAY", (":" + number).toRawUTF8(), 1) == 0;
}

} // namespace test_support
