#pragma once

#include "app/DocumentModel.h"
#include "export/ExportJob.h"
#include "model/ModelController.h"

/** The document model the program runs on: the model controller, with its
    projects, recent files and transport player, and the export job.

    The controller answers every question of the shell and plays the device's
    callbacks through its transport player. The export dialog starts its
    exports here: the job reads the current project and the transport player
    of this same controller.

    The job goes before the controller, so no export reads a project that is
    being closed.
*/
class ControllerDocumentModel final : public DocumentModel,
                                      public model::ExportController,
                                      private model::ExportJob::Document
{
public:
    ControllerDocumentModel();
    ~ControllerDocumentModel() override;

    KovraValueTree getRootHandle() const override { return controller.getRootHandle(); }
    void openProject (const juce::File& projectFile) override;
    bool hasUnsavedProjects() const override { return controller.hasUnsavedProjects(); }
    bool currentProjectHasSeparation() const override { return controller.currentProjectHasSeparation(); }
    juce::RecentlyOpenedFilesList& getRecentFiles() override { return controller.getRecentFiles(); }
    model::ExportController* getExportController() override { return this; }
    double getCurrentSampleRate() const override { return controller.getCurrentSampleRate(); }
    int getCurrentBitsPerSample() const override { return controller.getCurrentBitsPerSample(); }
    FFAU::LevelMeterSource* getLevelMeterSource() override
    {
        return controller.getTransportPlayer().getLevelMeterSource();
    }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    void startExport (int format, const model::ExportMixTarget& mix, const std::vector<bool>& stemSelected,
                      const std::vector<bool>& stemActive, const std::vector<juce::File>& stemFiles,
                      bool selectionOnly, double sampleRate, int bitDepth, int qualityIndex) override;
    bool isExporting() override { return exportJob.isExporting(); }
    double getExportProgress() override { return exportJob.getExportProgress(); }
    void cancelExport() override { exportJob.cancelExport(); }

    model::ModelController& getController() noexcept { return controller; }
    model::ExportJob& getExportJob() noexcept { return exportJob; }

private:
    KovraValueTree getCurrentProject() override;
    model::TransportPlayer& getTransportPlayer() override { return controller.getTransportPlayer(); }

    model::ModelController controller;
    model::ExportJob exportJob{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerDocumentModel)
};
