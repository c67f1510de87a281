/*
 * Plays the project's reader and mirrors one property of the bound node into an atomic: bind()
 * reads it once, then the listener keeps it current.
 */
#include "audio/OriginalSource.h"

#include "foundation/tree/Identifiers.h"

namespace model
{

// The false leaves the reader's ownership outside, which lets clones share it.
OriginalSource::OriginalSource (juce::AudioFormatReader& trackReader)
    : juce::AudioFormatReaderSource (&trackReader, false)
{
}

void OriginalSource::bind (juce::ValueTree trackNode)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // Detaching comes first and attaching last, so a failed read leaves no node followed.
    nodeListener.detach();
    node = std::move (trackNode);
    activated = KovraValueTree::getBool (node, ids::activated);
    nodeListener.attach (node);
}

void OriginalSource::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A ValueTree also reports changes in its descendants; other node types are ignored.
    if (! KovraValueTree::isSameType (changed, node))
        return;

    if (property == ids::activated)
        activated = KovraValueTree::getBool (changed, property);
}

std::unique_ptr<OriginalSource> OriginalSource::clone() const
{
    auto copy = std::make_unique<OriginalSource> (*getAudioFormatReader());
    copy->bind (node);
    return copy;
}

int OriginalSource::getNumChannels() const noexcept
{
    return static_cast<int> (getAudioFormatReader()->numChannels);
}

double OriginalSource::getSampleRate() const noexcept
{
    return getAudioFormatReader()->sampleRate;
}

} // namespace model
