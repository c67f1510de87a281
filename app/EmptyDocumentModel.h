#pragma once

#include "app/DocumentModel.h"

/** A document model without projects: the home page and nothing to open.

    The program runs on it until the project model takes its place in
    makeDocumentModel(): the runtime tree has its root properties, the recent
    files are those of the settings, nothing is unsaved, and the device plays
    silence. Opening a project file is refused with an error message, so a file
    handed over from the desktop is never dropped without a word.
*/
class EmptyDocumentModel final : public DocumentModel
{
public:
    EmptyDocumentModel();

    KovraValueTree getRootHandle() const override { return rootHandle; }
    void openProject (const juce::File& projectFile) override;
    bool hasUnsavedProjects() const override { return false; }
    bool currentProjectHasSeparation() const override { return false; }
    juce::RecentlyOpenedFilesList& getRecentFiles() override { return recentFiles; }
    model::ExportController* getExportController() override { return nullptr; }
    double getCurrentSampleRate() const override { return 0.0; }
    int getCurrentBitsPerSample() const override { return 0; }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override
    {
        block.clearActiveBufferRegion();
    }

private:
    juce::ValueTree rootTree;
    KovraValueTree rootHandle;
    juce::RecentlyOpenedFilesList recentFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyDocumentModel)
};
