/*
 * Checks the gain sliders' decibel text, their snapping to the 1.0 mark, a strength slider that
 * hides its colours while disabled, and the icon placement and painting of two button classes. The
 * snapping tests share a fixture that starts on the mark, and since the slider compares each new
 * value with the one it last recorded, the order of the setValue calls decides the outcome. Colour
 * and paint checks go through component snapshots, which paint at once without a window on screen.
 */
#include "support/TestEnvironment.h"
#include "ui/DrawableButtonEdged.h"
#include "ui/ImageButtonEdged.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/StrengthSlider.h"
#include "ui/VolumeSlider.h"

#include <gtest/gtest.h>

namespace
{

TEST (VolumeSlider, GainToDecibelText)
{
    // The text is 20 * log10 (gain) to one decimal, so 0.5 gives -6.02 and shows "-6.0 dB". Zero
    // and negative gains have no logarithm and read "-Inf". The last two small gains bracket the
    // cut-off: -99.2 dB is already "-Inf" while -98.4 dB is still written out.
    const std::pair<double, const char*> cases[] = {
        {1.0, "0.0 dB"},         {0.5, "-6.0 dB"}, {2.0, "6.0 dB"},
        {0.0, "-Inf"},           {-1.0, "-Inf"},   {1.1e-5, "-Inf"}, // -99.2 dB
        {1.2023e-5, "-98.4 dB"},
    };

    for (const auto& [gain, text] : cases)
        EXPECT_EQ (UI::VolumeSlider::gainToText (gain), juce::String (text)) << gain;
}

TEST (VolumeSlider, DecibelTextToGain)
{
    // The way back is 10 ^ (dB / 20): -6 gives 0.50119 and 6 gives 1.99526. Text without a "dB"
    // number, such as "3", "" or "loud dB", falls back to unity gain rather than to silence.
    const std::pair<const char*, double> cases[] = {
        {"-6.0 dB", 0.50119}, {"0.0 dB", 1.0}, {"6.0 dB", 1.99526}, {"-100 dB", 0.0},
        {"-Inf", 0.0},        {"3", 1.0},      {"", 1.0},           {"loud dB", 1.0},
    };

    for (const auto& [text, gain] : cases)
        EXPECT_NEAR (UI::VolumeSlider::textToGain (text), gain, 1e-4) << text;

    // The same conversions reached through the slider's own text functions. The round trip is not
    // exact: 0.5 shows as "-6.0 dB", which reads back as 0.501, because the text is rounded to one
    // decimal.
    UI::VolumeSlider slider (10.0);
    slider.setRange (0.0, 2.0);
    EXPECT_EQ (slider.getTextFromValue (0.5), "-6.0 dB");
    EXPECT_NEAR (slider.getValueFromText ("-6.0 dB"), 0.501, 1e-3);
}

// Starts each test with a horizontal slider resting on the mark. The tests speak in pixels, since
// the threshold of 10 is a distance on screen and not a difference in value.
class MagnetSliderTest : public ::testing::Test
{
protected:
    MagnetSliderTest()
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // No interval is given, so values stay continuous and one that does not snap can be
        // compared exactly with the one set.
        slider.setRange (0.0, 2.0);
        slider.setSize (220, 20);
        slider.setValue (1.0, juce::dontSendNotification);
    }

    // The value the given number of pixels to the right of the 1.0 mark.
    double pixelsFromMagnet (double pixels)
    {
        // Measured between the slider's own positions for 0.0 and 2.0 and not from the component's
        // width, as the track can be shorter than the component. With a 200 px track, 10 px would
        // be 0.1, so the result would be 1.1.
        const auto length = (double)(slider.getPositionOfValue (2.0) - slider.getPositionOfValue (0.0));
        return 1.0 + pixels * 2.0 / length;
    }

    UI::MagnetSlider slider{10.0};
};

TEST_F (MagnetSliderTest, SnapsOnlyWhenMovingTowardsTheMarkWithinTheThreshold)
{
    struct Step
    {
        double pixels;
        bool snaps;
    };

    // 40 px away is the last recorded value; 8 px is nearer and within 10: snap. 8 stays recorded,
    // so 12 (further) stands; 4 is nearer than 12 and within 10: snap.
    const Step steps[] = {{40, false}, {8, true}, {12, false}, {4, true}};

    for (const auto& step : steps)
    {
        const auto value = pixelsFromMagnet (step.pixels);
        slider.setValue (value);
        EXPECT_DOUBLE_EQ (slider.getValue(), step.snaps ? 1.0 : value) << step.pixels;
    }
}

TEST_F (MagnetSliderTest, AMoveAwayFromTheMarkStandsAndRepeatingTheSnappedValueHoldsIt)
{
    // The constructor left 1.0 recorded, so this value is farther from the mark than the last one
    // although it lies well within the 10 px.
    const auto near = pixelsFromMagnet (4);
    slider.setValue (near);
    EXPECT_DOUBLE_EQ (slider.getValue(), near) << "a new slider has 1.0 recorded: 4 px is a move away";

    // Recording 40 px first turns the same 4 px value into a move towards the mark, which snaps.
    slider.setValue (pixelsFromMagnet (40));
    slider.setValue (near);
    ASSERT_DOUBLE_EQ (slider.getValue(), 1.0);

    // The mouse has not moved on: the drag gives the snapped value again.
    slider.setValue (near);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);

    // A negative distance lies to the left of the mark. 30 px is farther than the 4 px before it
    // and also outside the threshold, so the value stands.
    const auto farther = pixelsFromMagnet (-30);
    slider.setValue (farther);
    EXPECT_DOUBLE_EQ (slider.getValue(), farther);
}

TEST_F (MagnetSliderTest, ListenersHearOfTheSnapLater)
{
    // Reads the value back from the slider inside the callback, so each entry is what a listener
    // would see at that moment.
    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider* s) override { values.push_back (s->getValue()); }
        std::vector<double> values;
    } counter;

    slider.addListener (&counter);
    slider.setValue (pixelsFromMagnet (40), juce::sendNotificationSync);
    slider.setValue (pixelsFromMagnet (5), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);

    // The snapped value is in the slider at once, but its notification needs the message loop to
    // run. What counts is the last value heard; how many came before it is left open.
    test_support::pumpMessagesFor (50);
    ASSERT_FALSE (counter.values.empty());
    EXPECT_DOUBLE_EQ (counter.values.back(), 1.0);
    // The counter is local to the test and dies before the fixture's slider, which would otherwise
    // keep a dangling pointer to it.
    slider.removeListener (&counter);
}

TEST (MagnetSlider, RotarySnapsOnAnyMoveTowardsTheMark)
{
    UI::MagnetSlider slider (6.0);
    slider.setSliderStyle (juce::Slider::Rotary);
    slider.setRange (0.0, 2.0);
    slider.setSize (40, 40);
    slider.setValue (1.0, juce::dontSendNotification);

    // From 1.0 to 1.9 is a move away and stands. From 1.9 to 1.5 is a move nearer and snaps,
    // although 1.5 is still a quarter of the range from the mark: for a rotary slider the
    // threshold of 6 sets no limit.
    slider.setValue (1.9);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.9);
    slider.setValue (1.5);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);

    EXPECT_EQ (slider.getDoubleClickReturnValue(), 1.0);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
}

TEST (StrengthSlider, ColoursNeverSetAreTransparent)
{
    UI::StrengthSlider slider;
    slider.setSize (200, 20);
    // Painting once first means the colours are checked after the slider has had its chance to
    // change them.
    slider.createComponentSnapshot (slider.getLocalBounds());

    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colour (0));
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (0));
}

// Records the colours the slider paints with.
struct PaintedColours : juce::LookAndFeel_V4
{
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float,
                           juce::Slider::SliderStyle, juce::Slider& slider) override
    {
        // Looked up during the paint, so these are the colours in force at that moment, which can
        // differ from those the owner set.
        track = slider.findColour (juce::Slider::trackColourId);
        thumb = slider.findColour (juce::Slider::thumbColourId);
    }

    juce::Colour track, thumb;
};

TEST (StrengthSlider, HidesTrackAndThumbWhileDisabledAndKeepsTheOwnersColours)
{
    PaintedColours painted;
    juce::Component parent;
    UI::StrengthSlider slider;
    slider.setLookAndFeel (&painted);
    parent.addAndMakeVisible (slider);
    parent.setSize (200, 20);
    slider.setSize (200, 20);
    const auto background = slider.findColour (juce::Slider::backgroundColourId);

    auto paint = [&] { slider.createComponentSnapshot (slider.getLocalBounds()); };

    slider.setColour (juce::Slider::trackColourId, juce::Colours::red);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::green);
    paint();
    EXPECT_EQ (painted.track, juce::Colours::red);

    // Disabling the parent disables the slider too, without a call to the slider itself, so it has
    // to react to inherited state as well.
    parent.setEnabled (false);
    paint();
    EXPECT_EQ (painted.track, background);
    EXPECT_EQ (painted.thumb, background);

    slider.setColour (juce::Slider::trackColourId, juce::Colours::blue);
    paint();
    EXPECT_EQ (painted.track, background) << "still disabled";

    parent.setEnabled (true);
    paint();
    EXPECT_EQ (painted.track, juce::Colours::blue) << "set while disabled, shown once enabled";
    EXPECT_EQ (painted.thumb, juce::Colours::green) << "the colour not touched survives too";
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    slider.setLookAndFeel (nullptr);
}

std::unique_ptr<juce::Drawable> makeIcon()
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    // A square larger than the button, so the icon must be scaled in each case. A 20 by 10 target
    // also shows that it is stretched to fill the area and does not keep its proportions.
    square.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
    icon->setPath (square);
    return icon;
}

TEST (DrawableButtonEdged, PlacesItsIconAtTheSetSizeInTheCentre)
{
    struct Case
    {
        const char* what;
        int normalWidth, normalHeight, onWidth, onHeight;
        bool toggledOn;
        juce::Rectangle<int> expected;
    };

    // The button is 41 by 30 and the centring rounds down: a 16 px icon starts at (41 - 16) / 2 =
    // 12 and (30 - 16) / 2 = 7, a 20 by 10 one at 10 and 10. A size counts once both its sides are
    // set, and the on size needs a normal size beside it.
    const Case cases[] = {
        {"normal size", 16, 16, 0, 0, false, {12, 7, 16, 16}},
        {"no size: whole button", 0, 0, 0, 0, false, {0, 0, 41, 30}},
        {"on without an on size", 16, 16, 0, 0, true, {12, 7, 16, 16}},
        {"on with an on size", 16, 16, 20, 10, true, {10, 10, 20, 10}},
        {"20 by 0 is not set", 20, 0, 0, 0, false, {0, 0, 41, 30}},
        {"on size without a normal size", 0, 0, 20, 10, true, {0, 0, 41, 30}},
    };

    for (const auto& c : cases)
    {
        UI::DrawableButtonEdged button;
        button.setClickingTogglesState (true);
        const auto normal = makeIcon();
        const auto on = makeIcon();
        button.setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
        // These are plain fields, so they are filled in before setSize and setToggleState make the
        // button lay itself out.
        button.normalImageWidth = c.normalWidth;
        button.normalImageHeight = c.normalHeight;
        button.onImageWidth = c.onWidth;
        button.onImageHeight = c.onHeight;
        button.setSize (41, 30);
        button.setToggleState (c.toggledOn, juce::sendNotificationSync);

        EXPECT_EQ (button.getIconArea(), c.expected) << c.what;

        auto* icon = button.getCurrentImage();
        ASSERT_NE (icon, nullptr);
        // The icon keeps its 100 by 100 shape and is placed by its transform, so the bounds are
        // mapped through that before they are compared.
        const auto placed = icon->getDrawableBounds().transformedBy (icon->getTransform());
        EXPECT_NEAR (placed.getX(), (float)c.expected.getX(), 0.01f) << c.what;
        EXPECT_NEAR (placed.getY(), (float)c.expected.getY(), 0.01f) << c.what;
        EXPECT_NEAR (placed.getWidth(), (float)c.expected.getWidth(), 0.01f) << c.what;
        EXPECT_NEAR (placed.getHeight(), (float)c.expected.getHeight(), 0.01f) << c.what;
    }
}

TEST (EdgedButtons, PaintTheLookAndFeelBackground)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    UI::ImageButtonEdged imageButton;
    UI::DrawableButtonEdged drawableButton;
    EXPECT_TRUE (imageButton.getName().isEmpty());
    EXPECT_EQ (drawableButton.getStyle(), juce::DrawableButton::ImageRaw);

    // The list's type is spelled out because pointers to two different button classes have no
    // common type to deduce.
    for (juce::Button* button : std::initializer_list<juce::Button*>{&imageButton, &drawableButton})
    {
        button->setLookAndFeel (&lookAndFeel);
        button->setSize (30, 30);
        button->createComponentSnapshot (button->getLocalBounds());
        button->setLookAndFeel (nullptr);
    }
}

} // namespace
