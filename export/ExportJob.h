#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

#include "export/ExportRequest.h"
#include "foundation/tree/KovraValueTree.h"

namespace model
{

class ExportThread;
class SourceMixerExporter;
class TransportPlayer;

/** The export job: runs one export at a time on its own thread and offers the export dialog its
    four operations (start, running?, progress, cancel).

    The job reads the current project and the transport player holding the
    message-manager lock, pauses playback, renders through an exporter of its
    own (SourceMixerExporter), shows what went wrong, logs the usage events,
    and starts playback again. Any failure, of any kind, ends the export with a
    message and playback resumed. While the program closes, every wait of the
    job gives up, so the thread always ends by itself.

    The model controller owns it and supplies the document through Document.

    Threads: startExport(), isExporting(), getExportProgress() and
    cancelExport() on the message thread; runExport() on the export thread.
    exportLock guards the thread, the exporter, the progress and the cancel
    flag; it is taken before the exporter's own lock.
*/
class ExportJob
{
public:
    /** What the job reads of the document; called on the export thread while it holds the
        message-manager lock. */
    class Document
    {
    public:
        virtual ~Document() = default;

        /** The current project's handle: on its own node, with its index as prefix; a handle on no node
            when no project is current. */
        virtual KovraValueTree getCurrentProject() = 0;

        virtual TransportPlayer& getTransportPlayer() = 0;
    };

    explicit ExportJob (Document& document);

    /** Cancels a running export and waits for it to end. */
    ~ExportJob();

    /** Starts an export on a new thread; the previous thread, if any, goes first. */
    void startExport (ExportRequest request);

    /** True while the thread of the last export runs. */
    bool isExporting() const;

    /** The running export's progress (0 to 1), else the last one read; 1 after a success. */
    double getExportProgress();

    /** Asks the running export to stop; its files are removed. */
    void cancelExport();

    /** The job itself; export thread only. */
    void runExport (ExportRequest& request, juce::Thread& thread);

    /** The NI Stem tool to run; the one beside the program unless set. */
    void setNiStemTool (const juce::File& toolFile);

private:
    struct Preparation;

    bool prepare (const ExportRequest& request, Preparation& preparation);
    void failPreparation (const std::exception& failure, const juce::StringPairArray& parameters);
    void reportFailure (const std::exception& failure, const juce::StringPairArray& parameters);
    void logSuccess (const ExportRequest& request, const juce::StringPairArray& parameters,
                     juce::Thread& thread);
    void releaseExporter (juce::Thread& thread);
    bool isCancelRequested() const;

    Document& document;
    juce::File niStemTool;

    std::unique_ptr<ExportThread> exportThread;
    std::unique_ptr<SourceMixerExporter> exporter;
    double exportProgress = 0.0;
    bool exportCancelled = false;
    juce::CriticalSection exportLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportJob)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportJob)
};

} // namespace model
