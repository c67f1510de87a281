/*
 * Builds a runtime tree that describes no open project, and fills the recent files from the user
 * settings once, at construction. Opening a project changes no state here and ends in an error
 * message.
 */
#include "app/EmptyDocumentModel.h"

#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"

namespace
{
constexpr int maxRecentFiles = 10;
} // namespace

EmptyDocumentModel::EmptyDocumentModel() : rootTree (ids::root), rootHandle (rootTree)
{
    // An index of -1 means that no project is current, as 0 would already be a valid index.
    rootTree.setProperty (ids::crtProject, -1, nullptr);
    rootTree.setProperty (ids::pathToOpen, juce::var (juce::StringArray()), nullptr);
    KovraValueTree::setIntArray (rootTree, ids::projects, {});
    KovraValueTree::setIntArray (rootTree, ids::projectsToClose, {});

    // Set before the list is restored, so that a longer stored list is cut to this length.
    recentFiles.setMaxNumberOfItems (maxRecentFiles);
    settings::SharedSettings settings;

    if (auto* file = settings->getUserSettings())
        recentFiles.restoreFromString (file->getValue (settings_keys::recentFiles));
}

void EmptyDocumentModel::openProject (const juce::File& projectFile)
{
    error_handler::ErrorHandler::getInstance().showError (
        exception::ProjectModelCreation ("Projects cannot be opened: " + projectFile.getFullPathName()),
        TRANS ("Unable to open the project"), {});
}
