#include "app/kovra4protoApplication.h"
#include "foundation/platform/WebViewHelper.h"

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new kovra4protoApplication();
}
} // namespace

// The framework's own entry, except that the web view's helper (a second start of this program) is
// run here, before any application object exists.
int main (int argc, char* argv[])
{
    if (platform::WebViewHelper::isHelperStart (argc, argv))
        platform::WebViewHelper::run (argc, argv);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
