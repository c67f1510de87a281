/*
 * Shows the track mixer of the current project: it follows the root node's crtProject property and
 * replaces the whole view when that changes.
 */
#include "app/ShownTrackArea.h"

#include "foundation/tree/Identifiers.h"

ShownTrackArea::ShownTrackArea (KovraValueTree rootHandle)
    : UI::KovraValueTreeListener (rootHandle),
      thumbnailCache (std::make_shared<juce::AudioThumbnailCache> (thumbnailsKept))
{
    JUCE_ASSERT_MESSAGE_THREAD
    attachTo (rootHandle);
}

ShownTrackArea::~ShownTrackArea()
{
    // Detached first, so that no property change can build a view during teardown.
    rootListener.detach();
    trackArea.reset();
}

void ShownTrackArea::attachTo (KovraValueTree handle)
{
    rootListener.detach();
    rootTree = handle.tree;
    rootListener.attach (rootTree);
    showProject (KovraValueTree::getInt (rootTree, ids::crtProject));
}

// A listener on the root also hears changes in the nodes below it, hence the check of the node.
void ShownTrackArea::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (changed == rootTree && property == ids::crtProject)
        showProject (KovraValueTree::getInt (rootTree, ids::crtProject));
}

// A negative index means no project and leaves the area empty.
void ShownTrackArea::showProject (int index)
{
    trackArea.reset();

    if (index >= 0)
    {
        trackArea = std::make_unique<UI::TrackMixerView> (KovraValueTree::withIndexPrefix (valueTree, index),
                                                          thumbnailCache);
        addAndMakeVisible (*trackArea);
    }

    // This component's own size has not changed, so the new view gets its bounds only through this
    // call.
    resized();
}

void ShownTrackArea::resized()
{
    if (trackArea != nullptr)
        trackArea->setBounds (getLocalBounds());
}

ExportSources ShownTrackArea::getExportSources() const
{
    return trackArea != nullptr ? trackArea->getExportSources() : ExportSources();
}

void ShownTrackArea::setScrollingMode (int mode)
{
    if (trackArea != nullptr)
        trackArea->setScrollingMode (mode);
}
