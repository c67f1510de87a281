#pragma once

#include <atomic>
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <utility>

#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/ScopedListener.h"

namespace model
{

/** Plays one stem file and follows its stem-track node's "activated", "gain", "strength" and "bypass".

    A gain change keeps the old gain as the start of a ramp that the mixer
    applies over the next block in which the stem is heard, so gain changes
    never click. A freshly bound stem starts its ramp from silence.

    The values are written on the message thread and read by the audio and
    export threads; each is atomic on its own, which is all the mixer needs.
*/
class StemSource : public juce::AudioFormatReaderSource, public KovraValueTree::Listener
{
public:
    /** The strength taken for a value outside the accepted range. */
    static constexpr double defaultStrength = 4.0;
    static constexpr double minimumStrength = 0.2;
    static constexpr double maximumStrength = 50.0;

    explicit StemSource (juce::AudioFormatReader& stemReader);

    /** Follows the node from now on; raises KovraValueTreeException when a value is missing.
        The stored strength is taken as it is; the range applies to later changes only. */
    void bind (juce::ValueTree stemNode);

    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** A new source over the same reader, following the same node, with the same pending ramp. */
    std::unique_ptr<StemSource> clone() const;

    bool isActivated() const noexcept { return activated.load(); }

    /** The ramp for the next block, (previous gain, current gain); the ramp is then used up. */
    std::pair<float, float> takeGains() noexcept;

    /** The de-bleed strength to process with: 1 while de-bleed is bypassed. */
    double getStrengthFactor() const noexcept;

    void setGain (float gain) noexcept;
    void setStrength (double strength) noexcept;

    float getCurrentGain() const noexcept { return currentGain.load(); }

private:
    static double acceptedStrength (double value) noexcept;

    std::atomic<bool> activated{false};
    std::atomic<float> currentGain{0.0f};
    std::atomic<float> previousGain{0.0f};
    std::atomic<double> strength{0.0};
    std::atomic<double> bypass{0.0};
    juce::ValueTree node;
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> nodeListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemSource)
};

} // namespace model
