/*
 * Ties a source audio file to a node of the model tree. create() and loadFromXml() both go through
 * bind(), which makes the node, and openFile(), which keeps the path and a reader; the node's
 * properties are written only once the file is open, so a file that cannot be used leaves an empty
 * object. File, node and reader then live until reset(), and the getters that read through the
 * reader need one of the two to have succeeded first.
 */
#include "model/OriginalTrack.h"

#include "foundation/exceptions/Exceptions.h"
#include "foundation/tree/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/TrackFile.h"

#include <stdexcept>

namespace model
{

OriginalTrack::~OriginalTrack()
{
    reset();
}

void OriginalTrack::bind (KovraValueTree parent)
{
    if (! KovraValueTree::typeContains (parent.tree, ids::project.toString()))
        throw std::invalid_argument ("OriginalTrack : invalid parent name");

    node = KovraValueTree::createChild (ids::originalTrack, parent);
}

void OriginalTrack::openFile (const juce::File& audioFile, const juce::String& nameForLengthError)
{
    file = std::make_shared<juce::File> (audioFile);

    try
    {
        reader = TrackFile::openReader (audioFile);
    }
    catch (...)
    {
        reset();
        throw;
    }

    // The length is cut to whole seconds before the comparison: a file of 1800.9 s counts as 1800
    // and passes, while one of 1801 s is refused.
    if ((juce::int64)TrackFile::getLengthInSeconds (*reader) > maxLengthInSeconds)
    {
        reset();
        throw exception::AudioFileTooLong (text::MessageText ("File is too long : %1", {nameForLengthError}));
    }
}

void OriginalTrack::create (KovraValueTree parent, const juce::File& audioFile)
{
    bind (parent);
    openFile (audioFile, audioFile.getFullPathName());
    node.setProperty (ids::activated, true, nullptr);
    KovraValueTree::setPointer (node, ids::file, this);
}

bool OriginalTrack::loadFromXml (KovraValueTree parent, const juce::XmlElement* source,
                                 const juce::File& resourcesFolder)
{
    bind (parent);

    if (source == nullptr)
    {
        reset();
        throw exception::XmlMissingNode ("Missing original track node");
    }

    const auto storedName = source->getStringAttribute (ids::fileName);

    if (storedName.isEmpty())
    {
        reset();
        throw exception::XmlMissingAttribute ("Missing filename attribute");
    }

    juce::File audioFile;

    try
    {
        audioFile = TrackFile::resolveStoredName (resourcesFolder, storedName);
    }
    catch (...)
    {
        reset();
        throw;
    }

    openFile (audioFile, storedName);

    // A missing attribute reads as -1, which is not 0, so the track counts as activated; the
    // return value then tells the caller that a default was used.
    const auto activated = ProjectFile::getIntAttribute (*source, ids::activated, -1);
    node.setProperty (ids::activated, activated != 0, nullptr);
    KovraValueTree::setPointer (node, ids::file, this);
    return ! source->hasAttribute (ids::activated);
}

void OriginalTrack::writeXml (juce::XmlElement& root) const
{
    auto* source = root.createNewChildElement (ids::sourceElement);
    source->setAttribute (ids::fileName, file != nullptr ? file->getFileName() : juce::String());
    source->setAttribute (ids::activated, KovraValueTree::getBool (node, ids::activated) ? 1 : 0);
}

void OriginalTrack::reset()
{
    // The node leaves the tree first, because its "file" property holds this object's address and
    // the track views reach the file through it.
    KovraValueTree::removeFromParent (node);
    node = juce::ValueTree();
    file.reset();
    reader.reset();
}

bool OriginalTrack::isIntact() const
{
    // A file still on disk is not enough: the node must also hang under a parent, so a reset or
    // removed track is not intact.
    return file != nullptr && file->getFullPathName().isNotEmpty() && file->existsAsFile() &&
           node.isValid() && node.getParent().isValid();
}

double OriginalTrack::getLengthInSeconds() const
{
    return TrackFile::getLengthInSeconds (*reader);
}

int OriginalTrack::getBitsPerSample() const
{
    const auto extension = file->getFileExtension().toLowerCase();

    if (extension == ".mp3" || extension == ".ogg")
        return 24;

    return (int)reader->bitsPerSample;
}

juce::String OriginalTrack::getFormatName() const
{
    return reader->getFormatName();
}

juce::StringPairArray OriginalTrack::getMetadata() const
{
    return reader->metadataValues;
}

// One call adds one reader and one file, and sets the sample rate to this reader's.
void OriginalTrack::addToSources (ProjectSources& sources) const
{
    sources.readers.push_back (reader);
    sources.files.push_back (file != nullptr ? *file : juce::File());
    sources.sampleRate = (float)reader->sampleRate;
}

void OriginalTrack::deactivate()
{
    node.setProperty (ids::activated, false, nullptr);
}

} // namespace model
