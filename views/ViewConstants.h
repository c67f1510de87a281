#pragma once

#include <juce_core/juce_core.h>

/** Sizes and texts the project views share; their colours are in the palette. */
namespace UI::view_constants
{

// The track rows
inline constexpr int controlPanelWidth = 200; // every row's panel; the time strip starts here

// Texts more than one view shows (translated where they are shown)
inline constexpr const char* importAudioFileText = "Import Audio File";

// Every button item of the views' layouts
inline constexpr int buttonWidth = 50;
inline constexpr int buttonHeight = 30;

} // namespace UI::view_constants
