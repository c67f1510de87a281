#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace UI
{

/** The decoded frames of the views' two animations, kept for the whole run.

    The home page's logo (120 frames of 300 x 35) and the separation menu's
    logo mark (a still icon and 181 frames, shown at 22 x 22) are embedded as
    strips of frames; each strip is decoded and cut up on first use only, so
    the views that show them, rebuilt after a language change, find them
    ready. Frames share pixel data: copying them is cheap. Message thread only.
*/
class AnimationFrames : private juce::DeletedAtShutdown
{
public:
    static constexpr int homeLogoFrameCount = 120;
    static constexpr int homeLogoWidth = 300;
    static constexpr int homeLogoHeight = 35;
    static constexpr int menuMarkFrameCount = 181;
    static constexpr int menuMarkSourceWidth = 61;
    static constexpr int menuMarkSourceHeight = 54;
    static constexpr int menuMarkSize = 22;

    ~AnimationFrames() override;

    static const std::vector<juce::Image>& getHomeLogoFrames();
    static const juce::Image& getMenuIcon();
    static const std::vector<juce::Image>& getMenuFrames();

    JUCE_DECLARE_SINGLETON_SINGLETHREADED (AnimationFrames, false)

private:
    AnimationFrames() = default;

    std::vector<juce::Image> homeLogoFrames;
    juce::Image menuIcon;
    std::vector<juce::Image> menuFrames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimationFrames)
};

} // namespace UI
