#pragma once

#include "foundation/tree/KovraValueTree.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <vector>

namespace model
{

/** What a project hands to the audio engine: the original track's sample rate,
    the project's handle, and the readers of the original track and of the
    selected separation's stems, in that order. The track objects own the
    readers; a reader they have released cannot be locked again.

    The files the readers read, in the same order, let an export open readers of
    its own: a reader serves one thread at a time, and playback keeps reading
    its readers while an export runs. An entry may be empty (no file known). */
struct ProjectSources
{
    float sampleRate = 0.0f;
    KovraValueTree project{juce::ValueTree()};
    std::vector<std::weak_ptr<juce::AudioFormatReader>> readers;
    std::vector<juce::File> files;
};

} // namespace model
