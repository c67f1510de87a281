/*
 * Builds by hand the tree that a view under test reads. The constructor fills the root and its
 * transport and engine nodes; addProject() and then addSeparation() hang further nodes below the
 * root, and setProjects() writes the index list. Node types carry a prefix built up from project
 * index, separation type and stem position, so adding a node and finding it again must derive the
 * same handle.
 */
#include "support/ModelTreeFixture.h"

#include "foundation/tree/Identifiers.h"
#include "model/StemType.h"

namespace test_support
{

namespace
{
juce::ValueTree makeChild (const juce::String& kind, const KovraValueTree& parent)
{
    return KovraValueTree::createChild (kind, parent);
}
} // namespace

ModelTreeFixture::ModelTreeFixture() : root (ids::root)
{
    root.setProperty (ids::crtProject, -1, nullptr);
    root.setProperty (ids::pathToOpen, juce::StringArray(), nullptr);
    KovraValueTree::setIntArray (root, ids::projects, {});
    KovraValueTree::setIntArray (root, ids::projectsToClose, {});

    auto transport = makeChild (ids::transportPlayer.toString(), rootHandle());
    transport.setProperty (ids::transportState, 0, nullptr);
    transport.setProperty (ids::loaded, false, nullptr);
    transport.setProperty (ids::volumeMaster, 1.0, nullptr);
    transport.setProperty (ids::currentTime, 0.0, nullptr);
    transport.setProperty (ids::endTime, 0.0, nullptr);
    transport.setProperty (ids::looping, false, nullptr);
    transport.setProperty (ids::selectionBegin, -1.0, nullptr);
    transport.setProperty (ids::selectionEnd, -1.0, nullptr);
    transport.setProperty (ids::timestampBack, 0.0, nullptr);
    transport.setProperty (ids::timestampStop, 0.0, nullptr);

    auto engine = makeChild (ids::engine.toString(), rootHandle());
    engine.setProperty (ids::projectId, -1, nullptr);
    engine.setProperty (ids::pendingCount, 0, nullptr);
    engine.setProperty (ids::progression, 0.0, nullptr);
    engine.setProperty (ids::separationTypeUid, 0, nullptr);
    engine.setProperty (ids::state, 8, nullptr);
    engine.setProperty (ids::working, false, nullptr);
    engine.setProperty (ids::waiting, false, nullptr);
}

juce::ValueTree ModelTreeFixture::addProject (int index, const juce::String& name, bool modified)
{
    const auto handle = KovraValueTree::withIndexPrefix (rootHandle(), index);
    auto project = makeChild (ids::project.toString(), handle);
    // The index goes into both the node's prefix and this property. projectNode() searches by
    // prefix and kind, so changing the property alone does not change where the project is found.
    project.setProperty (ids::projectId, index, nullptr);
    project.setProperty (ids::projectName, name, nullptr);
    project.setProperty (ids::statusChanged, modified, nullptr);
    project.setProperty (ids::selectedSeparation, "-1", nullptr);
    KovraValueTree::setIntArray (project, ids::availableSeparation, {});
    KovraValueTree::setIntArray (project, ids::pendingSeparation, {});
    KovraValueTree::setIntArray (project, ids::separationToCreate, {});
    KovraValueTree::setIntArray (project, ids::separationToCancel, {});

    // The original track shares the project's own prefix. It gets its property while still
    // detached, so a listener on the tree learns of a complete node.
    juce::ValueTree original (handle.prefix.toString() + ids::originalTrack.toString());
    original.setProperty (ids::activated, true, nullptr);
    project.appendChild (original, nullptr);
    return project;
}

juce::ValueTree ModelTreeFixture::projectNode (int index) const
{
    return KovraValueTree::getChild (KovraValueTree::withIndexPrefix (rootHandle(), index), ids::project);
}

juce::ValueTree ModelTreeFixture::addSeparation (int projectIndex, int separationType,
                                                 const juce::Array<int>& stemTypes)
{
    // The project must have been added before: appending to an invalid tree attaches nothing, and
    // the separation returned would stay outside the root.
    auto project = projectNode (projectIndex);
    const auto projectHandle = KovraValueTree::withIndexPrefix (rootHandle(), projectIndex);
    const auto separationHandle = KovraValueTree::withIndexPrefix (projectHandle, separationType);

    juce::ValueTree separation (separationHandle.prefix.toString() + ids::separation.toString());
    separation.setProperty (ids::trackCount, stemTypes.size(), nullptr);
    // Appended before its stems: a listener hears of the separation with trackCount already set,
    // say to 4, while it has no children yet. The stem tracks then arrive one by one, each
    // complete.
    project.appendChild (separation, nullptr);

    for (int i = 0; i < stemTypes.size(); ++i)
    {
        // The prefix takes the position, not the stem type: types {7, 3} get positions 0 and 1,
        // and a type listed twice still makes two stems.
        const auto stemHandle = KovraValueTree::withIndexPrefix (separationHandle, i);
        juce::ValueTree stem (stemHandle.prefix.toString() + ids::stemTrack.toString());
        stem.setProperty (ids::type, stemTypes[i], nullptr);
        stem.setProperty (ids::trackName, getStemTypeName (stemTypes[i]), nullptr);
        stem.setProperty (ids::solo, false, nullptr);
        stem.setProperty (ids::mute, false, nullptr);
        stem.setProperty (ids::bypass, true, nullptr);
        stem.setProperty (ids::gain, 1.0, nullptr);
        stem.setProperty (ids::strength, 4.0, nullptr);
        stem.setProperty (ids::activated, false, nullptr);
        separation.appendChild (stem, nullptr);
    }

    return separation;
}

void ModelTreeFixture::setProjects (const juce::Array<int>& indices)
{
    // addProject() leaves this list alone, so add the nodes first; a view that reacts to the list
    // then finds them in place.
    KovraValueTree::setIntArray (root, ids::projects, indices);
}

} // namespace test_support
