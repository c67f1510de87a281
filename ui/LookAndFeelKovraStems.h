#pragma once

#include "ui/LookAndFeelMenu.h"
#include "ui/TextFitter.h"

namespace UI
{

/** The application look-and-feel: the program's colour scheme, and button,
    combo box and label text in the application font. */
class LookAndFeelKovraStems : public LookAndFeelMenu
{
public:
    LookAndFeelKovraStems();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    /** The font drawButtonText writes the button's text in: getTextButtonFont, made smaller when the
        text would not fit the button's width. */
    juce::Font getFittedButtonFont (juce::TextButton&);

    /** The width at which drawButtonText shows the button's whole text at its full size. */
    int getWidthToShowText (juce::TextButton&);

    /** The framework's width for a button that fits its text (its choosers', prompts' and dialogs'
        buttons), measured in the font the text is drawn in: the framework measures in one that may
        lack its glyphs, and a Japanese text then fills its button edge to edge. */
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The lines and the font drawLabel draws the text in, in the label's box. */
    TextFitter::Fitted fitLabelText (juce::Label&, const juce::String& text);

    /** The default sans-serif font, which the framework's own components draw their text in (choosers,
        alerts, tooltips, title bars), is MS Gothic in Japanese: the platform's default has no Japanese
        glyphs. Fonts are looked up once and kept, so a language chosen later counts from the next start. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** The framework's layout of a file chooser, with room for the whole of the file name's label in
        every language (the framework keeps 40 pixels for it, too few for its Japanese). */
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

protected:
    /** The button's font at its full size, in a family that has the glyphs of its text. */
    juce::Font getButtonFontShowing (juce::TextButton&);

    /** Draws the label as drawLabel does, showing the given text in place of the label's own. */
    void drawLabelShowing (juce::Graphics&, juce::Label&, const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelKovraStems)
};

} // namespace UI
