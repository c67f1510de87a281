/*
 * Decodes embedded images into animation frames on first request and keeps them in a singleton.
 * Each getter fills its own member while that is empty and returns a reference into the singleton,
 * so a decode that fails is tried again at the next call.
 */
#include "views/AnimationFrames.h"

#include "BinaryData.h"

namespace UI
{

namespace
{
/** The frames of a strip drawn top to bottom, each as wide as the strip and the given height. */
std::vector<juce::Image> cutStrip (const juce::Image& strip, int frameHeight, int frameCount)
{
    std::vector<juce::Image> frames;

    if (! strip.isValid())
        return frames;

    // Whole frames only: at 35 high, a strip of 4200 holds 120, while one of 4190 gives 119, so
    // callers may get fewer frames than they asked for.
    const auto available = juce::jmin (frameCount, strip.getHeight() / frameHeight);
    frames.reserve ((size_t)available);

    for (int i = 0; i < available; ++i)
        frames.push_back (strip.getClippedImage ({0, i * frameHeight, strip.getWidth(), frameHeight}));

    return frames;
}

// Scaling gives an image with its own pixels, so the small frames do not hold on to the strip they
// were cut from. A null image stays null.
juce::Image toMenuSize (const juce::Image& image)
{
    return image.rescaled (AnimationFrames::menuMarkSize, AnimationFrames::menuMarkSize);
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (AnimationFrames)

AnimationFrames::~AnimationFrames()
{
    // JUCE may delete this object itself at shutdown; without this call the singleton pointer
    // would be left dangling.
    clearSingletonInstance();
}

const std::vector<juce::Image>& AnimationFrames::getHomeLogoFrames()
{
    auto& frames = getInstance()->homeLogoFrames;

    if (frames.empty())
        frames = cutStrip (juce::ImageCache::getFromMemory (BinaryData::home_logo_frames_png,
                                                            BinaryData::home_logo_frames_pngSize),
                           homeLogoHeight, homeLogoFrameCount);

    return frames;
}

const juce::Image& AnimationFrames::getMenuIcon()
{
    auto& icon = getInstance()->menuIcon;

    if (! icon.isValid())
        icon = toMenuSize (juce::ImageCache::getFromMemory (BinaryData::separation_menu_icon_png,
                                                            BinaryData::separation_menu_icon_pngSize));

    return icon;
}

const std::vector<juce::Image>& AnimationFrames::getMenuFrames()
{
    auto& frames = getInstance()->menuFrames;

    if (frames.empty())
    {
        const auto strip = juce::ImageCache::getFromMemory (BinaryData::separation_menu_frames_png,
                                                            BinaryData::separation_menu_frames_pngSize);

        for (const auto& frame : cutStrip (strip, menuMarkSourceHeight, menuMarkFrameCount))
            frames.push_back (toMenuSize (frame));
    }

    return frames;
}

} // namespace UI
