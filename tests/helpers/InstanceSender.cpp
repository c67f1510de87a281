// Plays a second program start: hands its text to the instance listening on the given socket.
// Exit code 0 when the running instance took the text, 2 when this became the first instance,
// 3 when neither.

#include "foundation/platform/SingleInstance.h"

#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 3)
        return 64;

    platform::SingleInstance instance (juce::File (juce::CharPointer_UTF8 (argv[1])), ::getuid());

    switch (instance.start (juce::CharPointer_UTF8 (argv[2])))
    {
        case platform::SingleInstance::Outcome::handedOver:
            return 0;
        case platform::SingleInstance::Outcome::listening:
            return 2;
        case platform::SingleInstance::Outcome::unavailable:
            break;
    }

    return 3;
}
