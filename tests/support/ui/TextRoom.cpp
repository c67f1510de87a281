#include "support/ui/TextRoom.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/TextFitter.h"

namespace test_support
{

namespace
{
/** Whether the lines fit the box at some size between the smallest share and the whole. */
bool fitsBetweenWords (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box)
{
    for (auto scale = 1.0f; scale >= smallestTextScale - 0.001f; scale -= 0.05f)
    {
        const auto scaled = font.withHeight (font.getHeight() * scale);
        const auto lines =
            UI::TextFitter::wrap (text, scaled, box.getWidth(), UI::TextFitter::Breaks::betweenWords);
        auto widest = 0.0f;

        for (const auto& line : lines)
            widest = juce::jmax (widest, scaled.getStringWidthFloat (line));

        const auto tallEnough =
            lines.size() == 1 || (float)lines.size() * scaled.getHeight() <= box.getHeight() + 1.0f;

        if (tallEnough && widest <= box.getWidth())
            return true;
    }

    return false;
}

juce::String describe (const juce::String& text, juce::Rectangle<float> box, float needed)
{
    return text + " (" + juce::String (box.getWidth(), 1) + " x " + juce::String (box.getHeight(), 1) +
           ", needs " + juce::String (needed, 1) + ")";
}

bool isShowing (const juce::Component& component)
{
    return component.isVisible() && component.getWidth() > 0 && component.getHeight() > 0;
}

void check (juce::Component& component, juce::StringArray& failures, bool isRoot = false)
{
    // The root is measured whether or not it is on a window yet: a view made for the test is not.
    if (! isShowing (component) && ! (isRoot && component.getWidth() > 0 && component.getHeight() > 0))
        return;

    if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && ! label->isEditable())
    {
        const auto text = label->getText();
        const auto font = ApplicationFonts::getFontShowing (text, label->getFont());
        const auto box = label->getLookAndFeel()
                             .getLabelBorderSize (*label)
                             .subtractedFrom (label->getLocalBounds())
                             .toFloat();

        // What the program's look-and-feel draws: the size its fitter chose, and whether it broke a word.
        // Other look-and-feels are asked whether the box could hold the text.
        if (auto* look = dynamic_cast<UI::LookAndFeelKovraStems*> (&label->getLookAndFeel()))
        {
            const auto drawn = look->fitLabelText (*label, text);
            const auto share = drawn.font.getHeight() / font.getHeight();

            if (text.trim().isNotEmpty() && (share < smallestTextScale - 0.001f || ! drawn.wordsWhole))
                failures.add (describe (text, box, font.getStringWidthFloat (text)) + " drawn at " +
                              juce::String (juce::roundToInt (share * 100.0f)) + "%" +
                              (drawn.wordsWhole ? "" : ", a word broken"));
        }
        else if (text.trim().isNotEmpty() && ! fitsBetweenWords (text, font, box))
        {
            failures.add (describe (text, box, font.getStringWidthFloat (text)));
        }
    }

    if (auto* button = dynamic_cast<juce::TextButton*> (&component))
    {
        const auto text = button->getButtonText();
        auto* look = dynamic_cast<UI::LookAndFeelKovraStems*> (&button->getLookAndFeel());

        if (text.trim().isNotEmpty() && look != nullptr)
        {
            const auto nominal = ApplicationFonts::getFontShowing (
                text, look->getTextButtonFont (*button, button->getHeight()));
            const auto drawn = look->getFittedButtonFont (*button);
            const auto share = drawn.getHeight() * drawn.getHorizontalScale() /
                               (nominal.getHeight() * nominal.getHorizontalScale());

            // Drawn whole, and clear of the button's edges: a text that fills its button edge to edge is
            // read as cut.
            const auto margin = ((float)button->getWidth() - drawn.getStringWidthFloat (text)) / 2.0f;

            if (share < smallestTextScale - 0.001f || margin < smallestButtonMargin)
                failures.add (
                    describe (text, button->getLocalBounds().toFloat(), nominal.getStringWidthFloat (text)) +
                    " drawn at " + juce::String (juce::roundToInt (share * 100.0f)) + "%, " +
                    juce::String (margin, 1) + " px from its edges");
        }
    }

    for (auto* child : component.getChildren())
        check (*child, failures);
}
} // namespace

juce::StringArray textsWithoutRoom (juce::Component& root)
{
    juce::StringArray failures;
    check (root, failures, true);
    return failures;
}

} // namespace test_support
