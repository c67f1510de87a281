#pragma once

#include <juce_core/juce_core.h>

/** Every colour the program paints with, 0xAARRGGBB, named by what it is. Dialogs, views and the
    look-and-feels all take their colours from here, so one colour is changed in one place. */
namespace UI::palette
{

// The ground and the surfaces on it
inline constexpr juce::uint32 background = 0xff22252d;        // windows, dialogs, boxes
inline constexpr juce::uint32 panel = 0xff333748;             // buttons, menus, the menu bar
inline constexpr juce::uint32 frame = 0xff3c4050;             // outlines, separating lines
inline constexpr juce::uint32 webViewBackground = 0xff1d2026; // behind the home page
inline constexpr juce::uint32 sliderBackground = 0xff4b4b4b;

// Texts and outlines
inline constexpr juce::uint32 lightText = 0xffededed;
inline constexpr juce::uint32 statusText = 0xffd3d3d3;       // separation status and details
inline constexpr juce::uint32 outline = 0xff969aaa;          // list and combo boxes, the import hint
inline constexpr juce::uint32 fieldOutline = 0xff646878;     // the export dialog's fields
inline constexpr juce::uint32 overlayText = 0xff333648;      // over the home page while dropping
inline constexpr juce::uint32 inactiveTabText = 0xff969696;
inline constexpr juce::uint32 rulerLabel = 0xffdcdcdc;
inline constexpr juce::uint32 ruler = 0xff46506e;

// Accents
inline constexpr juce::uint32 accentBlue = 0xff419bf9; // progress, the volume track
inline constexpr juce::uint32 trough = 0xff454d68;     // behind progress, greyed-out waveforms
inline constexpr juce::uint32 selectedBlue = 0xff3c82c8; // the shown separation, the tabs' bubble
inline constexpr juce::uint32 silver = 0xffd6d8dc;       // the original track, buttons that are on

// The separation buttons' states other than the panel's
inline constexpr juce::uint32 processingButton = 0xff262936; // greyed out while a job runs
inline constexpr juce::uint32 selectableButton = 0xffadb0b7;

// The tabs' small buttons
inline constexpr juce::uint32 tabPlus = 0xffc8c8c8;
inline constexpr juce::uint32 closeCross = 0xffb0b0b0;
inline constexpr juce::uint32 hoveredCloseCross = 0xff404040;
inline constexpr juce::uint32 pressedCloseCross = 0xff303030;

// Plain colours
inline constexpr juce::uint32 white = 0xffffffff;
inline constexpr juce::uint32 black = 0xff000000;
inline constexpr juce::uint32 grey = 0xff808080;
inline constexpr juce::uint32 red = 0xffff0000;
inline constexpr juce::uint32 green = 0xff00ff00;
inline constexpr juce::uint32 yellow = 0xffffff00;

// The stems' colours, which the level meter shares
inline constexpr juce::uint32 sky = 0xff4dbde6;
inline constexpr juce::uint32 amber = 0xfffbae42;
inline constexpr juce::uint32 coral = 0xfff57a5b;
inline constexpr juce::uint32 leaf = 0xff3db468;
inline constexpr juce::uint32 violet = 0xffc57df5;

/** One colour per stem type, in the order of the types. */
inline constexpr juce::uint32 stemColours[] = {sky,    // 0 "Vocals"
                                               amber,  // 1 "Drums"
                                               coral,  // 2 "Bass"
                                               leaf,   // 3 "Backing"
                                               violet}; // 4 "Other"

} // namespace UI::palette
