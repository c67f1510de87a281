#include "ui/LookAndFeelKovraStems.h"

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
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        window = std::make_unique<Window>();
    }

    void shutdown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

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

    UI::LookAndFeelKovraStems lookAndFeel;
    std::unique_ptr<Window> window;
};

} // namespace

START_JUCE_APPLICATION (KovraApplication)
