#pragma once

#include <juce_core/juce_core.h>

/** Colours and sizes the project views share. */
namespace UI::view_constants
{

// Colours, 0xAARRGGBB
inline constexpr juce::uint32 darkBackground = 0xff22252d;
inline constexpr juce::uint32 panelColour = 0xff333748;
inline constexpr juce::uint32 lightText = 0xffededed;
inline constexpr juce::uint32 frameColour = 0xff3c4050;
inline constexpr juce::uint32 accentBlue = 0xff419bf9;
inline constexpr juce::uint32 sliderBackground = 0xff4b4b4b;

// The track rows
inline constexpr int controlPanelWidth = 200; // every row's panel; the time strip starts here
inline constexpr juce::uint32 originalTrackColour = 0xffd6d8dc;
inline constexpr juce::uint32 stemColours[] = {0xff4dbde6,  // 0 "Vocals"
                                               0xfffbae42,  // 1 "Drums"
                                               0xfff57a5b,  // 2 "Bass"
                                               0xff3db468,  // 3 "Backing"
                                               0xffc57df5}; // 4 "Other"

// Texts more than one view shows (translated where they are shown)
inline constexpr const char* importAudioFileText = "Import Audio File";

// Every button item of the views' layouts
inline constexpr int buttonWidth = 50;
inline constexpr int buttonHeight = 30;

} // namespace UI::view_constants
