/*
 * Plays one stem and mirrors its tree node's settings in members that the playing code can read
 * without touching the tree. bind() loads the values and then listens, propertyChanged() keeps
 * them current, and takeGains() hands out the gain ramp of each block.
 */
#include "audio/StemSource.h"

#include <cmath>

#include "foundation/tree/Identifiers.h"

namespace model
{

// The false leaves the reader's ownership with the caller, who must keep it alive as long as this
// source.
StemSource::StemSource (juce::AudioFormatReader& stemReader)
    : juce::AudioFormatReaderSource (&stemReader, false)
{
}

void StemSource::bind (juce::ValueTree stemNode)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // Detached before the node is replaced and attached again only after the values are loaded.
    nodeListener.detach();
    node = std::move (stemNode);

    activated = KovraValueTree::getBool (node, ids::activated);
    currentGain = static_cast<float> (KovraValueTree::getDouble (node, ids::gain));
    strength = KovraValueTree::getDouble (node, ids::strength);
    bypass = KovraValueTree::getBool (node, ids::bypass) ? 1.0 : 0.0;
    // Starting from zero makes the first block fade in.
    previousGain = 0.0f;

    nodeListener.attach (node);
}

void StemSource::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (! KovraValueTree::isSameType (changed, node))
        return;

    if (property == ids::activated)
    {
        activated = KovraValueTree::getBool (changed, property);
    }
    else if (property == ids::gain)
    {
        setGain (static_cast<float> (KovraValueTree::getDouble (changed, property)));
    }
    else if (property == ids::strength)
    {
        // The slider may write anything; an unusable value falls back to the default.
        const auto& value = changed[property];
        setStrength (value.isDouble() || value.isInt() || value.isInt64() ? static_cast<double> (value)
                                                                          : defaultStrength);
    }
    else if (property == ids::bypass)
    {
        bypass = KovraValueTree::getBool (changed, property) ? 1.0 : 0.0;
    }
}

std::unique_ptr<StemSource> StemSource::clone() const
{
    auto copy = std::make_unique<StemSource> (*getAudioFormatReader());
    copy->bind (node);
    // Copied after bind(), which has just reset it to zero.
    copy->previousGain = previousGain.load();
    return copy;
}

// Taking the gains also ends the ramp: after binding at gain 0.8 the first call gives {0, 0.8} and
// the next {0.8, 0.8}.
std::pair<float, float> StemSource::takeGains() noexcept
{
    const auto current = currentGain.load();
    const auto previous = previousGain.exchange (current);
    return {previous, current};
}

// Bypass overrides the strength with 1.0 but leaves the stored value for when it is switched off.
double StemSource::getStrengthFactor() const noexcept
{
    return bypass.load() != 0.0 ? 1.0 : strength.load();
}

void StemSource::setGain (float gain) noexcept
{
    previousGain = currentGain.exchange (gain);
}

void StemSource::setStrength (double value) noexcept
{
    strength = acceptedStrength (value);
}

// A value outside the range becomes the default; it is not clamped to the nearer limit.
double StemSource::acceptedStrength (double value) noexcept
{
    // A NaN fails both comparisons and so falls back too.
    return value >= minimumStrength && value <= maximumStrength ? value : defaultStrength;
}

} // namespace model
