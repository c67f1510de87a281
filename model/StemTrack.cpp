/*
 * Keeps one stem's state in three places that are filled and dropped together: a value-tree node
 * with the settings, the file, and its reader. A stem comes to life through create(), with default
 * settings, or through loadFromXml(), with stored ones; both first bind a node and then open the
 * file. Failures along the way end in reset(), which takes the node out of the tree again, and
 * then throw. writeXml() stores what loadFromXml() reads back, and addToSources() passes the file
 * and reader on.
 */
#include "model/StemTrack.h"

#include "foundation/exceptions/Exceptions.h"
#include "foundation/tree/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/StemType.h"
#include "model/TrackFile.h"

#include <cmath>
#include <stdexcept>

namespace model
{

namespace
{
constexpr double defaultGain = 1.0;
constexpr double defaultStrength = 4.0;
// Doubles as the fallback for an absent attribute, so a stored -1 cannot be told from none.
constexpr double missingNumber = -1.0;
constexpr int minStemType = 0;
constexpr int maxStemType = 4;

/** A flag attribute: missing reads as the default (and is reported); any int but 0 is true. */
bool readFlag (const juce::XmlElement& track, const juce::Identifier& name, bool whenMissing,
               bool& usedDefault)
{
    const auto value = ProjectFile::getIntAttribute (track, name, -1);

    // Presence decides here, not the value: the fallback -1 is not 0, so without this test a
    // missing flag would read as true.
    if (! track.hasAttribute (name))
    {
        usedDefault = true;
        return whenMissing;
    }

    return value != 0;
}

/** A number attribute: -1, also when written out, stands for missing. */
double readNumber (const juce::XmlElement& track, const juce::Identifier& name, double whenMissing,
                   bool& usedDefault)
{
    const auto value = track.getDoubleAttribute (name, missingNumber);

    // An exact comparison is enough because -1 is represented exactly. For gain, "-1" yields the
    // default 1.0 and sets usedDefault, while "-0.5" is returned as it is and refused later by the
    // caller.
    if (value == missingNumber)
    {
        usedDefault = true;
        return whenMissing;
    }

    // NaN and infinity have to be caught here: the caller's test for a gain below zero would let
    // NaN and positive infinity through.
    if (! std::isfinite (value))
        throw exception::XmlError ("Invalid " + name.toString() + " attribute");

    return value;
}
} // namespace

StemTrack::~StemTrack()
{
    // The node carries this object's raw address, so it has to leave the tree before the object is
    // gone.
    reset();
}

void StemTrack::bind (KovraValueTree parent)
{
    // Checked before the child is made, so a wrong parent never gains a stem node. The reset also
    // drops whatever this stem held before the call.
    if (! KovraValueTree::typeContains (parent.tree, ids::separation.toString()))
    {
        reset();
        throw std::invalid_argument ("StemTrack : invalid parent node name");
    }

    node = KovraValueTree::createChild (ids::stemTrack, parent);
}

void StemTrack::openFile (const juce::File& audioFile)
{
    file = std::make_shared<juce::File> (audioFile);

    try
    {
        reader = TrackFile::openReader (audioFile);
    }
    catch (...)
    {
        // Undoes the bind as well as the file: after a failed open no node without a reader stays
        // in the tree.
        reset();
        throw;
    }
}

void StemTrack::create (KovraValueTree parent, const juce::File& audioFile, int stemType)
{
    bind (parent);
    // Throws when the file cannot be opened, after a reset, so the properties below are set just
    // for a stem that has its reader.
    openFile (audioFile);

    node.setProperty (ids::type, stemType, nullptr);
    node.setProperty (ids::trackName, juce::translate (getStemTypeName (stemType)), nullptr);
    node.setProperty (ids::solo, false, nullptr);
    node.setProperty (ids::mute, false, nullptr);
    node.setProperty (ids::bypass, true, nullptr);
    node.setProperty (ids::gain, defaultGain, nullptr);
    node.setProperty (ids::strength, defaultStrength, nullptr);
    node.setProperty (ids::activated, false, nullptr);
    // Set last, so that a listener reacting to the "file" property finds the other settings
    // already in place.
    KovraValueTree::setPointer (node, ids::file, this);
}

bool StemTrack::loadFromXml (KovraValueTree parent, const juce::XmlElement* track,
                             const juce::File& resultFolder)
{
    bind (parent);

    // The node was already bound above, so each early exit from here on has to reset before it
    // throws.
    if (track == nullptr)
    {
        reset();
        throw exception::XmlMissingNode ("Missing stem track node");
    }

    const auto storedName = track->getStringAttribute (ids::fileName);

    if (storedName.isEmpty())
    {
        reset();
        throw exception::XmlMissingAttribute ("Missing filename attribute");
    }

    try
    {
        // The stored name is resolved against the result folder first; a name that leads elsewhere
        // throws before any file is opened.
        openFile (TrackFile::resolveStoredName (resultFolder, storedName));
        return loadAttributes (*track);
    }
    catch (...)
    {
        // Needed for a refused stored name, which throws before openFile() or loadAttributes()
        // could reset anything. After a failure inside those two it may run a second time on an
        // already empty stem.
        reset();
        throw;
    }
}

// Works in two phases: everything is read and checked into locals first, then written to the node,
// so a bad attribute never leaves the node half updated. The type is mandatory; the other settings
// fall back to defaults. With type "2", gain "0.5" and no strength, the node gets 2, 0.5 and 4.0,
// and the result is true because one default was used.
bool StemTrack::loadAttributes (const juce::XmlElement& track)
{
    if (! track.hasAttribute (ids::type))
    {
        reset();
        throw exception::XmlMissingAttribute ("Missing stem stype attribute");
    }

    const auto type = ProjectFile::getIntAttribute (track, ids::type, -1);

    // A type outside the table would name no stem and colour no row.
    if (type < minStemType || type > maxStemType)
    {
        reset();
        throw exception::XmlError ("Invalid stem type attribute : " + track.getStringAttribute (ids::type));
    }

    // Shared by all five reads below; they set it to true and never clear it, so one missing
    // attribute is enough.
    auto usedDefault = false;
    const auto solo = readFlag (track, ids::solo, false, usedDefault);
    const auto mute = readFlag (track, ids::mute, false, usedDefault);
    const auto bypass = readFlag (track, ids::bypass, true, usedDefault);

    double gain = defaultGain, strength = defaultStrength;

    try
    {
        gain = readNumber (track, ids::gain, defaultGain, usedDefault);
        strength = readNumber (track, ids::strength, defaultStrength, usedDefault);

        if (gain < 0.0)
            throw exception::XmlError ("Invalid gain attribute");
    }
    catch (...)
    {
        reset();
        throw;
    }

    node.setProperty (ids::type, type, nullptr);
    node.setProperty (ids::trackName, juce::translate (getStemTypeName (type)), nullptr);
    node.setProperty (ids::solo, solo, nullptr);
    node.setProperty (ids::mute, mute, nullptr);
    node.setProperty (ids::bypass, bypass, nullptr);
    node.setProperty (ids::gain, gain, nullptr);
    node.setProperty (ids::strength, strength, nullptr);
    // Not part of the stored element: a loaded stem starts with false, just as a created one does.
    node.setProperty (ids::activated, false, nullptr);
    KovraValueTree::setPointer (node, ids::file, this);
    return usedDefault;
}

void StemTrack::writeXml (juce::XmlElement& algorithm) const
{
    auto* track = algorithm.createNewChildElement (ids::trackElement);
    track->setAttribute (ids::type, KovraValueTree::getInt (node, ids::type));
    // Stores the bare name without its folder, which is the form that loadFromXml() accepts and
    // resolves against the result folder.
    track->setAttribute (ids::fileName, file != nullptr ? file->getFileName() : juce::String());
    track->setAttribute (ids::gain, KovraValueTree::getDouble (node, ids::gain));
    // Flags are written as 1 or 0 because readFlag() reads them back as integers.
    track->setAttribute (ids::solo, KovraValueTree::getBool (node, ids::solo) ? 1 : 0);
    track->setAttribute (ids::mute, KovraValueTree::getBool (node, ids::mute) ? 1 : 0);
    track->setAttribute (ids::strength, KovraValueTree::getDouble (node, ids::strength));
    track->setAttribute (ids::bypass, KovraValueTree::getBool (node, ids::bypass) ? 1 : 0);
}

void StemTrack::reset()
{
    // Has to come before the handle is cleared, since the handle is what leads to the parent.
    KovraValueTree::removeFromParent (node);
    node = juce::ValueTree();
    file.reset();
    reader.reset();
}

int StemTrack::getType() const
{
    return KovraValueTree::getInt (node, ids::type);
}

bool StemTrack::isIntact() const
{
    // The disk is asked on every call, so a stem whose file was deleted after opening stops being
    // intact. A node taken out of its parent counts as broken too.
    return file != nullptr && file->getFullPathName().isNotEmpty() && file->existsAsFile() &&
           node.isValid() && node.getParent().isValid();
}

void StemTrack::addToSources (ProjectSources& sources) const
{
    // One entry goes into each list, even when the reader is null or the file is unset, so that
    // this stem adds the same number to both.
    sources.readers.push_back (reader);
    sources.files.push_back (file != nullptr ? *file : juce::File());
}

} // namespace model
