#pragma once

#include "foundation/sources/ProjectSources.h"
#include "foundation/tree/KovraValueTree.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace model
{

/** One separated stem: the node j_t_i_stem_track with its mixing settings, the
    stem file in the separation's result folder and its reader.

    The node's "file" property holds this object's address while the node is in the tree.
*/
class StemTrack
{
public:
    StemTrack() = default;
    ~StemTrack();

    /** Makes the node "stem_track" under a separation node; throws std::invalid_argument for another parent.
     */
    void bind (KovraValueTree parent);

    /** Sets the file and makes its reader; on failure the stem is reset and exception::FileSystem is thrown.
     */
    void openFile (const juce::File& audioFile);

    /** Binds, opens the file and publishes the default mixing settings for the stem type. */
    void create (KovraValueTree parent, const juce::File& audioFile, int stemType);

    /** Binds and loads from a project file's "track" element; true when a default was used. */
    bool loadFromXml (KovraValueTree parent, const juce::XmlElement* track, const juce::File& resultFolder);

    /** Reads the mixing attributes of a "track" element into the node; true when a default was used. */
    bool loadAttributes (const juce::XmlElement& track);

    /** Appends the "track" element to an "algorithm" element. */
    void writeXml (juce::XmlElement& algorithm) const;

    void reset();
    int getType() const;
    bool isIntact() const;
    void addToSources (ProjectSources& sources) const;

    std::shared_ptr<juce::File> file;
    juce::ValueTree node;
    std::shared_ptr<juce::AudioFormatReader> reader;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemTrack)
};

} // namespace model
