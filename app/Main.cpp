#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

/** Start-up shell; the full application object replaces it. */
class KovraApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "KOVRA ZADER"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<Window>();
    }

    void shutdown() override { window.reset(); }

private:
    struct Window final : public juce::DocumentWindow
    {
        Window() : juce::DocumentWindow ("KOVRA ZADER", juce::Colour (0xff22252d), allButtons)
        {
            setUsingNativeTitleBar (true);
            centreWithSize (1100, 706);
            setVisible (true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    std::unique_ptr<Window> window;
};

} // namespace

START_JUCE_APPLICATION (KovraApplication)
