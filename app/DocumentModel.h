#pragma once

#include "audio/LevelMeterSource.h"
#include "export/ExportController.h"
#include "foundation/tree/KovraValueTree.h"

#include <functional>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <memory>

/** What the shell asks of the document model.

    The main component owns one for its whole life and builds it before
    anything else: its runtime tree is what every view follows. The shell
    opens project files through it, lists and opens its recent files, asks it
    whether the quit question and the Export command apply, and feeds it the
    audio device's callbacks (the audio ones on the device's thread).
*/
class DocumentModel : public juce::AudioSource
{
public:
    ~DocumentModel() override = default;

    /** The handle on the "root" node, with an empty prefix. */
    virtual KovraValueTree getRootHandle() const = 0;

    /** Opens a project file as a new project and shows it; reports its own failures. */
    virtual void openProject (const juce::File& projectFile) = 0;

    /** True when an open project has changes that were not saved. */
    virtual bool hasUnsavedProjects() const = 0;

    /** True when a project is shown and it holds at least one finished separation. */
    virtual bool currentProjectHasSeparation() const = 0;

    /** The recent project files, most recent first. */
    virtual juce::RecentlyOpenedFilesList& getRecentFiles() = 0;

    /** The owner of the export job; null when the model runs none. */
    virtual model::ExportController* getExportController() = 0;

    /** The sample rate of the sources loaded for playback, 0.0 when none are. */
    virtual double getCurrentSampleRate() const = 0;

    /** The bits per sample of the shown project's original track. */
    virtual int getCurrentBitsPerSample() const = 0;

    /** The output levels of the transport bar's meter; null when the model measures none. */
    virtual FFAU::LevelMeterSource* getLevelMeterSource() { return nullptr; }
};

/** Makes the document model of a new main component. */
using DocumentModelFactory = std::function<std::unique_ptr<DocumentModel>()>;

/** The document model the program runs on. */
std::unique_ptr<DocumentModel> makeDocumentModel();
