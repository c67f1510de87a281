#pragma once

#include "foundation/tree/Identifiers.h"
#include "foundation/tree/KovraValueTree.h"

namespace test_support
{

/** The runtime model tree as the views find it: the root with its requests,
    the transport player's and the separation engine's nodes, and projects with
    their original track, separations and stem tracks, every property present
    with the value the model gives it when it makes the node.

    Views under test follow this tree; a test plays the model by writing into it.
*/
class ModelTreeFixture
{
public:
    ModelTreeFixture();

    /** The root handle a view is given: empty prefix, the "root" node. */
    KovraValueTree rootHandle() const { return KovraValueTree (root); }

    juce::ValueTree transportNode() const { return root.getChildWithName (ids::transportPlayer); }
    juce::ValueTree engineNode() const { return root.getChildWithName (ids::engine); }

    /** Adds the node of a project (not listed in "projects": the test writes that) and its original track. */
    juce::ValueTree addProject (int index, const juce::String& name, bool modified = false);

    /** The node of an added project. */
    juce::ValueTree projectNode (int index) const;

    /** Adds a finished separation of the type to a project, one stem track per stem type given. */
    juce::ValueTree addSeparation (int projectIndex, int separationType, const juce::Array<int>& stemTypes);

    /** Writes "projects" as the model controller does, telling every listener. */
    void setProjects (const juce::Array<int>& indices);

    juce::ValueTree root;
};

} // namespace test_support
