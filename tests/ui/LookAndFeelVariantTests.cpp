/*
 * Checks the custom looks through their static calculation helpers and by painting real components
 * off screen. The calculations (text cropping, tick mark area, spinner arc) get fixed inputs and
 * are compared with known results, while the snapshots carry no expectation on pixels and show
 * only that drawing runs to its end. A look is declared ahead of the component that uses it and
 * detached with a null look before either goes out of scope, because a component does not own its
 * look.
 */
#include "foundation/settings/SettingsStorage.h"
#include "ui/LookAndFeelCorneredButton.h"
#include "ui/LookAndFeelKovraStemsLabelCropped.h"
#include "ui/LookAndFeelLabel.h"
#include "ui/LookAndFeelProgressBar.h"

#include <gtest/gtest.h>

namespace
{

using Cropped = UI::LookAndFeelKovraStemsLabelCropped;

// Character widths of a made-up font, so the cut points are known exactly.
Cropped::TextMeasure measureWith (int spaceWidth, int characterWidth)
{
    // Captures by value, since the two widths are parameters that are gone by the time the
    // returned function is called.
    return [=] (const juce::String& text)
    {
        auto width = 0;
        for (auto character : text)
            width += character == ' ' ? spaceWidth : characterWidth;
        return width;
    };
}

TEST (LabelCropping, CutsWhatDoesNotFitAndEndsWithDots)
{
    struct Case
    {
        const char* what;
        juce::String text;
        int labelWidth, spaceWidth, characterWidth;
        juce::String expected;
    };

    // Three fitting characters give way to the dots, whatever the dots measure. In "estimate
    // alone" the expected text fits a cut of (6 x 4 - 15) / 4 = 2 letters: the four left take 12
    // px of 15, so nothing more is trimmed, and losing three for the dots leaves "a". With a space
    // width of 0 there is nothing to divide by, so only the trimming is left: three letters fit in
    // 9 px and all become dots.
    const Case cases[] = {
        {"fits whole", "Vocals", 100, 4, 3, "Vocals"},
        {"empty stays empty", "", 100, 4, 3, ""},
        {"empty in no room", "", 0, 4, 3, ""},
        {"no room shows the dots alone", "Vocals", 0, 4, 3, "..."},
        // The first cut assumes characters as wide as a space: 30 x 3 px would fit in 100 px.
        {"narrow characters cut by the estimate", juce::String::repeatedString ("a", 30), 100, 4, 3,
         juce::String::repeatedString ("a", 22) + "..."},
        // 12 by the estimate, then one at a time until 20 fit, then room for the dots.
        {"wide characters trimmed one by one", juce::String::repeatedString ("W", 40), 140, 5, 7,
         juce::String::repeatedString ("W", 17) + "..."},
        {"estimate alone", "abcdef", 15, 4, 3, "a..."},
        {"no space width still trims", "abcdef", 9, 0, 3, "..."},
    };

    for (const auto& c : cases)
        EXPECT_EQ (Cropped::cropText (c.text, c.labelWidth, measureWith (c.spaceWidth, c.characterWidth)),
                   c.expected)
            << c.what;
}

TEST (LabelCropping, RealFontLabelPaintsCroppedAndWhole)
{
    settings::SharedSettings holder;
    settings::setUpStorage (*holder);

    Cropped lookAndFeel;
    juce::Label label;
    label.setLookAndFeel (&lookAndFeel);
    label.setText ("A rather long project name that will not fit", juce::dontSendNotification);
    label.setSize (60, 20);

    // Measuring with the label's own font keeps the expectations true for whatever font the
    // machine provides.
    const auto measure = Cropped::measureIn (label.getFont());
    const auto shown = Cropped::cropText (label.getText(), label.getWidth(), measure);
    EXPECT_TRUE (shown.endsWith ("..."));
    // The dots are taken off before measuring: the rule is that the kept text fits, and three dots
    // may be wider than the three characters they replace.
    EXPECT_LE (measure (shown.dropLastCharacters (3)), label.getWidth());

    label.setSize (1000, 20);
    EXPECT_EQ (Cropped::cropText (label.getText(), label.getWidth(), measure), label.getText());

    for (auto width : {0, 1, 60, 1000})
    {
        label.setSize (width, 20);
        label.createComponentSnapshot ({0, 0, juce::jmax (1, width), 20});
    }

    label.setLookAndFeel (nullptr);
}

TEST (CorneredButton, TickMarkIsHalfTheBoxInItsCentre)
{
    // The mark is 20 / 2 = 10 wide, which leaves a quarter of the box, 5, on either side.
    EXPECT_EQ (UI::LookAndFeelCorneredButton::getTickMarkArea (0, 0, 20, 20),
               juce::Rectangle<float> (5, 5, 10, 10));
    // The origin of the box is added to the quarter: 2 + 10 / 4 = 4.5 and 4 + 6 / 4 = 5.5.
    EXPECT_EQ (UI::LookAndFeelCorneredButton::getTickMarkArea (2, 4, 10, 6),
               juce::Rectangle<float> (4.5f, 5.5f, 5, 3));
}

TEST (CorneredButton, KeepsTheApplicationLookAndPaintsEveryEdgeCombination)
{
    UI::LookAndFeelCorneredButton lookAndFeel;
    EXPECT_EQ (lookAndFeel.cornerSize, 12.0f);
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::outlineColourId), juce::Colour (0xff969aaa));

    juce::TextButton button ("Export");
    juce::ToggleButton toggle;
    button.setLookAndFeel (&lookAndFeel);
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setSize (30, 20);

    // The 12 px corner is more than half of height 21 and less than half of 40, so both
    // proportions are painted. The edges are bit flags, with 0 for no neighbour; the list type is
    // spelled out because plain ints mixed with enum values do not deduce to one type.
    for (auto height : {21, 40})
        for (int edges :
             std::initializer_list<int>{0, juce::Button::ConnectedOnLeft,
                                        juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop,
                                        juce::Button::ConnectedOnBottom})
        {
            button.setConnectedEdges (edges);
            button.setSize (100, height);
            button.createComponentSnapshot (button.getLocalBounds());
        }

    toggle.createComponentSnapshot (toggle.getLocalBounds());
    button.setLookAndFeel (nullptr);
    toggle.setLookAndFeel (nullptr);
}

TEST (ProgressBarLook, SpinnerArcFollowsTheClock)
{
    struct Case
    {
        // Milliseconds at 0.1 degree each, so 3600 completes a turn and must give the arc of 0
        // again.
        juce::uint32 counter;
        // Degrees that are not wrapped at 360, so the end stays above the start: at 2000 ms the
        // arc is 537.5 - 235 = 302.5 long.
        float start, end;
    };

    // 0 ms: a short arc; 1 s (100 degrees) the end grows; 2 s (200 degrees) the start catches up.
    const Case cases[] = {
        {0, 0.0f, 22.5f}, {1000, 100.0f, 157.5f}, {2000, 235.0f, 537.5f}, {3600, 0.0f, 22.5f}};

    for (const auto& c : cases)
    {
        const auto arc = UI::LookAndFeelProgressBar::getSpinnerArc (c.counter);
        EXPECT_NEAR (arc.startDegrees, c.start, 0.01f) << c.counter;
        EXPECT_NEAR (arc.endDegrees, c.end, 0.01f) << c.counter;
    }
}

TEST (ProgressBarLook, PaintsEveryFormAndKeepsItsTextColour)
{
    const juce::Colour text (0xffededed);
    UI::LookAndFeelProgressBar lookAndFeel (text);
    EXPECT_EQ (lookAndFeel.textColour, text);

    struct Case
    {
        int width, height;
        // A juce::ProgressBar treats a value outside 0 to 1 as progress of unknown amount, which
        // is what -1.0 selects.
        double progress;
    };

    const Case cases[] = {{40, 40, 0.25}, {40, 40, -1.0},  {200, 20, 0.25},
                          {200, 20, 1.0}, {200, 20, -1.0}, {1, 0, -1.0}};

    for (const auto& c : cases)
    {
        // The bar keeps a reference to this variable, so it must be a non-const copy that is
        // declared before the bar and outlives it.
        auto progress = c.progress;
        juce::ProgressBar bar (progress);
        bar.setLookAndFeel (&lookAndFeel);
        bar.setSize (c.width, c.height);
        bar.createComponentSnapshot ({0, 0, juce::jmax (1, c.width), juce::jmax (1, c.height)});
        bar.setLookAndFeel (nullptr);
    }

    UI::LookAndFeelLabel labelLook;
    juce::Label label ({}, "00:00:00");
    label.setLookAndFeel (&labelLook);
    label.setSize (80, 20);
    label.createComponentSnapshot (label.getLocalBounds());
    label.setLookAndFeel (nullptr);
}

} // namespace
