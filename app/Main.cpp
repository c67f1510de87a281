#include "app/kovra4protoApplication.h"
#include "foundation/platform/WebViewHelper.h"

namespace juce
{
// The arguments the framework keeps for the application; defined in the library, though not in a header.
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new kovra4protoApplication();
}
} // namespace

// The framework's own entry, except that the web view's helper (a second start of this program) is
// run here, before any application object exists. The framework's main (argc, argv) would look for
// the helper's argument again, reading the first argument as ASCII text; a project path may be in
// any script, so the arguments are handed over as its main does, and read as UTF-8 from then on.
int main (int argc, char* argv[])
{
    if (platform::WebViewHelper::isHelperStart (argc, argv))
        platform::WebViewHelper::run (argc, argv);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    juce::juce_argc = argc;
    juce::juce_argv = argv;
    return juce::JUCEApplicationBase::main();
}
