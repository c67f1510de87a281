/*
 * Runs one audio export in the background: it collects what the render needs from the document,
 * renders through a SourceMixerExporter, then reports the result to the user and to analytics.
 * startExport() on the message thread clears the previous run and creates an ExportThread;
 * runExport() does the work there, calling prepare(), the exporter, and then logSuccess() or the
 * failure reports. The exporter, the cancel flag and the progress value are shared between the two
 * threads under exportLock. Where both locks are held, the message lock is taken before
 * exportLock, because the message thread itself waits for exportLock when it polls.
 */
#include "export/ExportJob.h"

#include "audio/TransportPlayer.h"
#include "export/ExportFormats.h"
#include "export/ExportThread.h"
#include "export/NiStemTool.h"
#include "export/SourceMixerExporter.h"
#include "foundation/analytics/Analytics.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "service/Separation.h"

namespace model
{

namespace
{
const char* const contactSupportText = "Export failed. Please contact support.";
const char* const toolMissingText = "Export failed, can not found nistem app file ";
const char* const fileActionText = "Export failed, can not perform action on file ";
const char* const fileUseText = "Export failed, Can not use file ";
const char* const toolCallText = "Export failed, call to nistem app did not worked.";
const char* const mp3CodecText = "Export failed, MP3 codec error.";
const char* const nothingChosenText = "Nothing to export. Choose the mix or at least one stem.";

/** The message shown for a failure of the export. */
juce::String describeFailure (const std::exception& failure)
{
    const juce::String what (failure.what());

    if (dynamic_cast<const exception::ExportNistemAppMissing*> (&failure) != nullptr)
        return TRANS (toolMissingText) + what + ".";

    // Code 3 selects the "perform action" text and every other code the "use file" text.
    // ExportFileWriter, for example, throws code 0 for a missing folder and code 3 for a failed
    // write or a failed move into place.
    if (const auto* fileFailure = dynamic_cast<const exception::FileSystem*> (&failure))
        return TRANS (fileFailure->getCode() == 3 ? fileActionText : fileUseText) + what + ".";

    if (dynamic_cast<const exception::ExportNistemCall*> (&failure) != nullptr)
        return TRANS (toolCallText);

    if (dynamic_cast<const exception::ExportMP3Codec*> (&failure) != nullptr)
        return TRANS (mp3CodecText);

    // The writer failures, and anything else, which the user cannot act on.
    return TRANS (contactSupportText);
}

/** The stem types of the project's selected separation, in stem order; none when it names none. */
std::vector<int> readStemTypes (const KovraValueTree& project)
{
    std::vector<int> types;

    try
    {
        const auto selected = KovraValueTree::getString (project.tree, ids::selectedSeparation);
        const auto separation = KovraValueTree::withNamePrefix (project, selected);
        const auto node = KovraValueTree::getChild (separation, ids::separation);
        const auto count = KovraValueTree::getInt (node, ids::trackCount);

        for (int i = 0; i < count; ++i)
        {
            const auto stem =
                KovraValueTree::getChild (KovraValueTree::withIndexPrefix (separation, i), ids::stemTrack);
            types.push_back (KovraValueTree::getInt (stem, ids::type));
        }
    }
    catch (const KovraValueTreeException&)
    {
        // A partly read list is dropped: if the read throws at i = 2, the two types already
        // collected go too, so the caller gets either the complete list or an empty one.
        types.clear();
    }

    return types;
}

/** The original track object, through its node's "file" property; null when it has none. */
const OriginalTrack* findOriginalTrack (const KovraValueTree& project)
{
    const auto node = KovraValueTree::getChild (project, ids::originalTrack);
    // The cast is unchecked, so whatever is stored under ids::file must be an OriginalTrack. The
    // caller does not own the result.
    return static_cast<const OriginalTrack*> (KovraValueTree::getPointer (node, ids::file));
}
} // namespace

/** What the job reads of the model before it renders. */
struct ExportJob::Preparation
{
    // Analytics values that go with the events of this export. The label is set early in
    // prepare(), so later failures are reported with it.
    juce::StringPairArray parameters;
    juce::StringPairArray metadata;
    double rangeBegin = 0.0;
    double rangeEnd = 0.0;
    float masterGain = 1.0f;
    // Set only when prepare() itself paused the player, so a player that was already stopped is
    // not started after the export.
    bool pausedPlayback = false;
};

ExportJob::ExportJob (Document& documentToUse)
    : document (documentToUse), niStemTool (NiStemTool::getDefaultToolFile())
{
}

ExportJob::~ExportJob()
{
    // The thread goes first, because its job uses the exporter through a raw pointer.
    exportThread.reset();
    exporter.reset();
}

void ExportJob::setNiStemTool (const juce::File& toolFile)
{
    // Read by prepare() under the message lock, so a change belongs on the message thread and
    // reaches exports prepared after it.
    niStemTool = toolFile;
}

void ExportJob::startExport (ExportRequest request)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    std::unique_ptr<ExportThread> previous;

    {
        const juce::ScopedLock sl (exportLock);
        // Moved out under the lock but destroyed after it is released: the job on that thread
        // takes exportLock itself and could not come to its end while this method held it.
        previous = std::move (exportThread);
    }

    // Gone before the next one starts, so its end can never cancel the next export.
    previous.reset();

    std::unique_ptr<SourceMixerExporter> leftOver;

    {
        const juce::ScopedLock sl (exportLock);
        // An exporter is still here when the previous job could not get the message lock to
        // release it. This is the message thread, so it can be destroyed here, outside exportLock.
        leftOver = std::move (exporter);
        // Cleared here rather than by the job, so a Stop pressed before the job begins is not lost.
        exportCancelled = false;
        exportProgress = 0.0;
    }

    leftOver.reset();
    auto thread = std::make_unique<ExportThread> (this, std::move (request));

    const juce::ScopedLock sl (exportLock);
    exportThread = std::move (thread);
}

bool ExportJob::isExporting() const
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const juce::ScopedLock sl (exportLock);
    return exportThread != nullptr && exportThread->isThreadRunning();
}

double ExportJob::getExportProgress()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const juce::ScopedLock sl (exportLock);

    // While an exporter exists its live value replaces the stored one; after its release the last
    // stored value keeps being returned.
    if (exporter != nullptr)
        exportProgress = exporter->getProgress();

    return exportProgress;
}

void ExportJob::cancelExport()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const juce::ScopedLock sl (exportLock);
    // The flag covers the time before prepare() has published an exporter, when there is no object
    // to cancel yet; the call below covers a render under way.
    exportCancelled = true;

    if (exporter != nullptr)
        exporter->cancel();
}

bool ExportJob::isCancelRequested() const
{
    const juce::ScopedLock sl (exportLock);
    return exportCancelled;
}

void ExportJob::runExport (ExportRequest& request, juce::Thread& thread)
{
    Preparation preparation;

    {
        // Gives up when the thread is asked to exit, so closing the program never waits on it.
        const juce::MessageManagerLock mml (&thread);

        // The message lock is held for prepare() and given up at the end of this block, so the
        // message thread is free during the render. Each path on which prepare() returns false
        // leaves no exporter behind, hence the plain return.
        if (! mml.lockWasGained() || ! prepare (request, preparation))
            return;
    }

    // The raw pointer stays valid without the lock: startExport() and the destructor drop the
    // exporter only after this thread has gone, and otherwise this thread releases it itself at
    // the end.
    SourceMixerExporter* running = nullptr;

    {
        const juce::ScopedLock sl (exportLock);
        running = exporter.get();
    }

    auto outcome = SourceMixerExporter::Outcome::cancelled;
    auto failed = false;

    try
    {
        outcome = running->exportFiles (request.format, request.mix, request.stemSelected, request.stemActive,
                                        request.stemFiles, request.sampleRate, request.bitDepth,
                                        preparation.metadata, request.qualityIndex, preparation.rangeBegin,
                                        preparation.rangeEnd, preparation.masterGain);
    }
    catch (const std::exception& failure)
    {
        reportFailure (failure, preparation.parameters);
        failed = true;
    }
    catch (...)
    {
        reportFailure (exception::KovraException ("unknown failure"), preparation.parameters);
        failed = true;
    }

    // Playback resumes after success, failure and cancelling alike, before the result is reported.
    if (preparation.pausedPlayback)
    {
        const juce::MessageManagerLock mml (&thread);

        if (mml.lockWasGained())
            document.getTransportPlayer().resume();
    }

    if (failed)
    {
        analytics::logEvent (analytics_events::exportFailed, preparation.parameters,
                             analytics_events::exportEvent);
    }
    else if (outcome == SourceMixerExporter::Outcome::nothingToWrite)
    {
        // The warning has to be shown on the message thread. The lambda captures nothing, so it
        // may run after this job has been destroyed.
        juce::MessageManager::callAsync (
            []
            {
                if (auto* displayer = UI::MessageDisplayer::getInstance())
                    displayer->showWarning (
                        -1, TRANS (nothingChosenText), {}, [] (int) {}, TRANS ("OK"), false,
                        TRANS ("Cancel"));
            });
    }
    else if (outcome == SourceMixerExporter::Outcome::written && ! isCancelRequested())
    {
        // Logging comes before the release because it asks the exporter whether gains were
        // modified.
        logSuccess (request, preparation.parameters, thread);
        releaseExporter (thread);

        const juce::ScopedLock sl (exportLock);
        // Set after the release: while the exporter was still in place, a poll of
        // getExportProgress() would overwrite this with the exporter's own value.
        exportProgress = 1.0;
        return;
    }

    releaseExporter (thread);
}

bool ExportJob::prepare (const ExportRequest& request, Preparation& preparation)
{
    const auto project = document.getCurrentProject();

    // Without a valid project the export ends silently, with no message and no event.
    if (! project.tree.isValid())
        return false;

    try
    {
        auto& player = document.getTransportPlayer();
        const auto selected = KovraValueTree::getString (project.tree, ids::selectedSeparation);

        separations::initialiseSeparationTypes();
        const auto label = separations::getSeparationName (selected.getIntValue());
        preparation.parameters.set (analytics_events::labelKey, label.isEmpty() ? label : TRANS (label));

        auto newExporter = SourceMixerExporter::createFor (*player.getMixer());
        newExporter->setNiStemTool (niStemTool);

        {
            const juce::ScopedLock sl (exportLock);
            // Swapped rather than assigned, so that anything the member still held is destroyed
            // after exportLock is released.
            std::swap (exporter, newExporter);
        }

        // Without "Selection only" (or without a selection) the range is left empty: the whole track.
        if (request.selectionOnly)
        {
            preparation.rangeBegin = player.getSelectionBegin();
            preparation.rangeEnd = player.getSelectionEnd();
        }

        preparation.masterGain = player.getVolume();

        // Checked after the exporter is published. A cancel from before that found no exporter and
        // left only the flag, which is caught here; a later one reaches the exporter directly.
        if (isCancelRequested())
        {
            const juce::ScopedLock sl (exportLock);
            exporter.reset();
            return false;
        }

        // A file keeps the original's tags only when it is of the original's own format.
        const auto* original = findOriginalTrack (project);

        if (original != nullptr && juce::isPositiveAndBelow (request.format, exportFormatCount) &&
            exportFormatWriterNames[(size_t)request.format].isNotEmpty() &&
            original->getFormatName() == exportFormatWriterNames[(size_t)request.format])
            preparation.metadata = original->getMetadata();

        // Pausing is the last step, so the early returns and the failures above leave playback as
        // it was.
        if (player.getState() == TransportPlayer::playing)
        {
            player.pause();
            preparation.pausedPlayback = true;
        }

        return true;
    }
    catch (const std::exception& failure)
    {
        failPreparation (failure, preparation.parameters);
        return false;
    }
    catch (...)
    {
        failPreparation (exception::KovraException ("unknown failure"), preparation.parameters);
        return false;
    }
}

void ExportJob::failPreparation (const std::exception& failure, const juce::StringPairArray& parameters)
{
    // runExport() returns at once when prepare() fails, so the exportFailed event is logged here.
    // The caller holds the message lock, which the exporter's destruction needs.
    reportFailure (failure, parameters);
    analytics::logEvent (analytics_events::exportFailed, parameters, analytics_events::exportEvent);

    const juce::ScopedLock sl (exportLock);
    exporter.reset();
}

void ExportJob::reportFailure (const std::exception& failure, const juce::StringPairArray& parameters)
{
    if (const auto* writerFailure = dynamic_cast<const exception::ExportWriterCreation*> (&failure))
    {
        // A copy, so the exportFailed event that the caller logs afterwards keeps the plain label.
        // A writer failure therefore produces two events, this one carrying the label, a space and
        // the writer's settings.
        auto writerParameters = parameters;
        writerParameters.set (analytics_events::labelKey, parameters[analytics_events::labelKey] + " " +
                                                              writerFailure->getParameterSummary());
        analytics::logEvent (analytics_events::exportFailedDueToWriterCreation, writerParameters,
                             analytics_events::errorEvent);
    }

    // From this thread the box is posted to the message thread; the error log is written at once.
    error_handler::ErrorHandler::getInstance().showError (failure, describeFailure (failure), {});
}

void ExportJob::logSuccess (const ExportRequest& request, const juce::StringPairArray& parameters,
                            juce::Thread& thread)
{
    std::vector<int> stemTypes;

    {
        const juce::MessageManagerLock mml (&thread);

        // When the lock is refused, no success event is logged at all.
        if (! mml.lockWasGained())
            return;

        stemTypes = readStemTypes (document.getCurrentProject());
    }

    const auto log = [] (const char* name, const juce::StringPairArray& values)
    { analytics::logEvent (name, values, analytics_events::exportEvent); };

    log (request.selectionOnly ? analytics_events::exportSelectionOnly
                               : analytics_events::exportSelectionWholeTrack,
         parameters);

    if (juce::isPositiveAndBelow (request.format, exportFormatCount))
        log (analytics_events::exportFormatByIndex[(size_t)request.format], parameters);

    if (request.mix.selected)
    {
        auto mixParameters = parameters;
        // Held to the end of this block, which keeps the exporter in place while it is queried.
        const juce::ScopedLock sl (exportLock);

        if (exporter != nullptr && exporter->gainsModified())
            mixParameters.set (analytics_events::gainsModifiedKey, analytics_events::gainsModifiedValue);

        log (analytics_events::exportTypeMix, mixParameters);
    }

    // Stops at the shorter list. With four stems selected and two types read, only indices 0 and 1
    // can be logged; with an empty type list, no stem event is sent.
    for (size_t i = 0; i < request.stemSelected.size() && i < stemTypes.size(); ++i)
        if (request.stemSelected[i] &&
            juce::isPositiveAndBelow (stemTypes[i], (int)analytics_events::exportTypeByStemType.size()))
            log (analytics_events::exportTypeByStemType[(size_t)stemTypes[i]], parameters);
}

void ExportJob::releaseExporter (juce::Thread& thread)
{
    // The exporter's sources listen to the model tree, which belongs to the message thread. When the
    // program is closing the lock is not taken, and the owner lets the exporter go instead.
    const juce::MessageManagerLock mml (&thread);

    if (! mml.lockWasGained())
        return;

    // Declared after the message lock, so it is destroyed before that lock is released, yet after
    // exportLock has been given up by the inner block.
    std::unique_ptr<SourceMixerExporter> finished;

    {
        const juce::ScopedLock sl (exportLock);
        finished = std::move (exporter);
    }
}

} // namespace model
