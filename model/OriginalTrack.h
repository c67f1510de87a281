#pragma once

#include "foundation/sources/ProjectSources.h"
#include "foundation/tree/KovraValueTree.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace model
{

/** A project's source recording: the node i_original_track, the copy of the
    source in the project's "Resources" folder and its reader.

    The node's "file" property holds this object's address while the node is in the tree.
*/
class OriginalTrack
{
public:
    /** The longest source accepted, in whole seconds. */
    static constexpr int maxLengthInSeconds = 1800;

    OriginalTrack() = default;
    ~OriginalTrack();

    /** Makes the node "original_track" under a project node; throws std::invalid_argument for another parent.
     */
    void bind (KovraValueTree parent);

    /** Binds, opens the audio file and publishes the node's properties. */
    void create (KovraValueTree parent, const juce::File& audioFile);

    /** Binds and loads from a project file's "source" element; true when a default was used. */
    bool loadFromXml (KovraValueTree parent, const juce::XmlElement* source,
                      const juce::File& resourcesFolder);

    /** Appends the "source" element to the project file's root. */
    void writeXml (juce::XmlElement& root) const;

    /** Removes the node and releases the file and the reader. */
    void reset();

    bool isIntact() const;
    double getLengthInSeconds() const;

    /** 24 for MP3 and Ogg Vorbis files, whose readers report no bit depth of the source; else the reader's.
     */
    int getBitsPerSample() const;
    juce::String getFormatName() const;
    juce::StringPairArray getMetadata() const;

    void addToSources (ProjectSources& sources) const;
    void deactivate();

    // The file comes first: the track views take a copy of it through the node's "file" pointer.
    std::shared_ptr<juce::File> file;
    juce::ValueTree node;
    std::shared_ptr<juce::AudioFormatReader> reader;

private:
    void openFile (const juce::File& audioFile, const juce::String& nameForLengthError);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OriginalTrack)
};

} // namespace model
