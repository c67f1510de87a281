/*
 * Passes the shell's project and audio calls straight to one model controller, and turns an export
 * call into a request for the export job. The job calls back through getCurrentProject() for the
 * project to read, so it works on the project that the controller counts as current at the moment
 * it asks.
 */
#include "app/ControllerDocumentModel.h"

ControllerDocumentModel::ControllerDocumentModel() = default;

ControllerDocumentModel::~ControllerDocumentModel() = default;

void ControllerDocumentModel::openProject (const juce::File& projectFile)
{
    controller.openProject (projectFile.getFullPathName());
}

void ControllerDocumentModel::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    controller.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void ControllerDocumentModel::releaseResources()
{
    controller.releaseResources();
}

void ControllerDocumentModel::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    controller.getNextAudioBlock (bufferToFill);
}

void ControllerDocumentModel::startExport (int format, const model::ExportMixTarget& mix,
                                           const std::vector<bool>& stemSelected,
                                           const std::vector<bool>& stemActive,
                                           const std::vector<juce::File>& stemFiles, bool selectionOnly,
                                           double sampleRate, int bitDepth, int qualityIndex)
{
    // The loose arguments become named fields of one request. It is moved into the job at the end,
    // so nothing here may read it after that.
    model::ExportRequest request;
    request.format = format;
    request.mix = mix;
    request.stemSelected = stemSelected;
    request.stemActive = stemActive;
    request.stemFiles = stemFiles;
    request.selectionOnly = selectionOnly;
    request.sampleRate = sampleRate;
    request.bitDepth = bitDepth;
    request.qualityIndex = qualityIndex;

    exportJob.startExport (std::move (request));
}

KovraValueTree ControllerDocumentModel::getCurrentProject()
{
    // The job reads the project's own properties, so the handle stands on the project's node, not the root.
    const auto* project = controller.getProject (controller.getCurrentProjectIndex());
    // With no current project the job gets a handle on an invalid tree, so it has to test the
    // tree.
    return project != nullptr ? project->getHandle() : KovraValueTree (juce::ValueTree());
}
