/*
 * Draws a progress bar as a turning arc when it is square and as a rounded bar otherwise. The arc
 * ignores the progress value; the rounded bar fills in proportion to it, or shows moving stripes
 * when it lies outside 0 to 1. Both animations are worked out from the millisecond counter at each
 * paint, so no animation state is kept and movement depends on the bar being repainted.
 */
#include "ui/LookAndFeelProgressBar.h"

#include "ui/Palette.h"

namespace UI
{

LookAndFeelProgressBar::LookAndFeelProgressBar (const juce::Colour& textColourToUse)
    : textColour (textColourToUse)
{
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (palette::accentBlue));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (palette::trough));
}

void LookAndFeelProgressBar::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width,
                                              int height, double progress, const juce::String& textToShow)
{
    if (width == height)
        drawCircularBar (g, bar, textToShow);
    else
        drawLinearBar (g, bar, width, height, progress, textToShow);
}

// One cycle takes 3600 ms, a degree every 10 ms. The arc stays 22.5 degrees long for the first
// quarter, grows to 337.5 in the second and shrinks back over the second half. At 1350 ms it runs
// from 135 to 157.5 + 315 * 0.5 = 315; at 2700 ms from 427.5 to 607.5.
LookAndFeelProgressBar::Arc LookAndFeelProgressBar::getSpinnerArc (juce::uint32 millisecondCounter)
{
    const auto rotationDegrees = (int)((millisecondCounter / 10) % 360);
    const auto normalised = (float)rotationDegrees / 360.0f;

    auto start = (float)rotationDegrees;
    auto end = start + 22.5f;

    if (normalised >= 0.25f && normalised < 0.5f)
    {
        end += 315.0f * (4.0f * normalised - 1.0f);
    }
    else if (normalised >= 0.5f && normalised <= 1.0f)
    {
        end = (float)rotationDegrees + 22.5f + 315.0f;
        // Here the end runs ahead at a steady pace and the start catches up. At 180 degrees this
        // gives 180 to 517.5, the same arc the growing phase ends on, so there is no jump.
        start = end - 22.5f - 315.0f * (1.0f - (2.0f * normalised - 1.0f));
    }

    // The extra turn is 405 degrees over a cycle. At its end the start has reached 675, and 675 +
    // 405 = 1080 is three whole turns, so the next cycle begins at 0 without a break.
    return {start, end, normalised * juce::MathConstants<float>::pi * 2.25f};
}

void LookAndFeelProgressBar::drawCircularBar (juce::Graphics& g, juce::ProgressBar& bar,
                                              const juce::String& text)
{
    constexpr float degreesToRadians = 0.017453292f;
    constexpr float thickness = 4.0f;

    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    // Half of the 4-pixel stroke lies outside the path, so the inset of 2 keeps it within the bar.
    const auto barBounds = bar.getLocalBounds().reduced (2, 2).toFloat();
    const auto arc = getSpinnerArc (juce::Time::getMillisecondCounter());
    const auto centre = barBounds.getCentre();
    const auto radiusX = barBounds.getWidth() * 0.5f;
    const auto radiusY = barBounds.getHeight() * 0.5f;

    juce::Path ring;
    ring.addCentredArc (centre.x, centre.y, radiusX, radiusY, 0.0f, 0.0f, juce::MathConstants<float>::twoPi,
                        true);
    g.setColour (background);
    g.strokePath (ring, juce::PathStrokeType (thickness));

    juce::Path spinner;
    spinner.addCentredArc (centre.x, centre.y, radiusX, radiusY, 0.0f, arc.startDegrees * degreesToRadians,
                           arc.endDegrees * degreesToRadians, true);
    spinner.applyTransform (juce::AffineTransform::rotation (arc.rotation, centre.x, centre.y));
    g.setColour (foreground);
    g.strokePath (spinner, juce::PathStrokeType (thickness));

    if (text.isNotEmpty())
    {
        g.setColour (bar.findColour (juce::TextButton::textColourOffId));
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText (text, barBounds, juce::Justification::centred, false);
    }
}

void LookAndFeelProgressBar::drawLinearBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                            double progress, const juce::String& text)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    const auto bounds = bar.getLocalBounds().toFloat();
    const auto cornerSize = (float)height * 0.5f;

    g.setColour (background);
    g.fillRoundedRectangle (bounds, cornerSize);

    // NaN fails both comparisons and so shows the stripes too.
    if (progress >= 0.0 && progress <= 1.0)
    {
        juce::Graphics::ScopedSaveState saved (g);

        juce::Path clip;
        clip.addRoundedRectangle (bounds, cornerSize);
        // Without the clip, the square-set end of a short fill would show outside the bar's
        // rounded end. The saved state lifts the clip again before the text is drawn.
        g.reduceClipRegion (clip);

        g.setColour (foreground);
        g.fillRoundedRectangle (bounds.withWidth ((float)(progress * (double)bounds.getWidth())), cornerSize);
    }
    else
    {
        const auto stripeWidth = height * 2;
        // The pattern moves one pixel every 15 ms and repeats after twice the height: a bar 20
        // high has a period of 40 pixels, or 600 ms. Height 0 would make the remainder divide by
        // zero.
        const auto position =
            stripeWidth > 0 ? (int)(juce::Time::getMillisecondCounter() / 15) % stripeWidth : 0;

        juce::Path stripes;

        // The stripes lean to the left going down, so the loop runs one period past the right edge
        // to cover the lower corner. A step of 0 would never end, hence the test of stripeWidth.
        for (auto x = (float)-position; stripeWidth > 0 && x < (float)(width + stripeWidth);
             x += (float)stripeWidth)
        {
            const auto half = (float)stripeWidth * 0.5f;
            stripes.addQuadrilateral (x, 0.0f, x + half, 0.0f, x, (float)height, x - half, (float)height);
        }

        if (width > 0 && height > 0)
        {
            // The stripes are filled with a picture of the full bar, transparent outside its
            // rounded shape, which trims them to that shape without a clip.
            juce::Image filled (juce::Image::ARGB, width, height, true);
            {
                // The inner scope ends the drawing into the image before it is used as a fill.
                juce::Graphics imageGraphics (filled);
                imageGraphics.setColour (foreground);
                imageGraphics.fillRoundedRectangle (bounds, cornerSize);
            }

            g.setTiledImageFill (filled, 0, 0, 0.85f);
            g.fillPath (stripes);
        }
    }

    if (text.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (g.getCurrentFont().withHeight ((float)height * 0.6f));
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

} // namespace UI
