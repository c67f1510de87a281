#pragma once

#include <atomic>
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/ScopedListener.h"

namespace model
{

/** Plays a project's original track and follows its node's "activated".

    The reader belongs to the project and must outlive the source. The value
    read from the node is written on the message thread and read by the audio
    and export threads, hence atomic.
*/
class OriginalSource : public juce::AudioFormatReaderSource, public KovraValueTree::Listener
{
public:
    explicit OriginalSource (juce::AudioFormatReader& trackReader);

    /** Follows the node from now on; raises KovraValueTreeException when "activated" is missing. */
    void bind (juce::ValueTree trackNode);

    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** A new source over the same reader, following the same node, at position 0. */
    std::unique_ptr<OriginalSource> clone() const;

    /** True when the original track is heard instead of the stems. */
    bool isActivated() const noexcept { return activated.load(); }

    int getNumChannels() const noexcept;
    double getSampleRate() const noexcept;

private:
    std::atomic<bool> activated{false};
    juce::ValueTree node;
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> nodeListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OriginalSource)
};

} // namespace model
