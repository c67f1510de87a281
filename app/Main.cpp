#include "app/kovra4protoApplication.h"
#include "foundation/platform/WebViewHelper.h"

#include <unistd.h>

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new kovra4protoApplication();
}
} // namespace

// The framework's own entry (it also runs the web view's helper before any application object
// exists), with one addition: the helper ends with the program that started it, and ends normally
// when it is told to terminate.
int main (int argc, char* argv[])
{
    if (platform::WebViewHelper::isHelperCommandLine (argc, argv))
    {
        platform::WebViewHelper::prepare();

        // The program may have ended before the signal was asked for.
        if (::getppid() == 1)
            return 0;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
