#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <vector>

#include "foundation/tree/KovraValueTree.h"

namespace model
{

/** What a project hands to the audio engine so that it can play the project.

    The readers belong to the project's track objects; the engine holds them
    only weakly, so a project that has released a reader makes the next attempt
    to load it fail instead of reading freed memory.
*/
struct ProjectSources
{
    /** Sample rate of the original track's reader. */
    float sampleRate = 0.0f;

    /** The project's handle (prefix "<index>_" on the project node). */
    KovraValueTree project{juce::ValueTree()};

    /** The original track's reader first, then the stems of the selected separation in stem order. */
    std::vector<std::weak_ptr<juce::AudioFormatReader>> readers;
};

} // namespace model
