#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>
#include <vector>

#include "audio/SourceMixer.h"
#include "export/ExportMixTarget.h"

namespace model
{

/** Renders a project offline, faster than real time, and writes the export files: the mix of the
    active stems and one file per chosen stem, of the whole track or of a time range, as WAV, AIFF,
    FLAC, MP3, Ogg Vorbis or NI Stem.

    It is a mixer of its own over the project's sources, so it renders through
    exactly the de-bleed processing of playback without disturbing the playing
    mixer; its sources follow the same nodes (gain, strength, bypass,
    activation) but read the files through readers of their own. The audio is
    rendered block by block and written as it comes, so memory stays flat
    whatever the length; the files are moved into place only once all of them
    are complete, so a cancelled or failed export leaves none of them behind
    and replaces nothing.

    Threads: exportFiles() runs on the export thread; cancel(), isCancelled()
    and getProgress() may be called from any thread. Make, load and destroy it
    on the message thread or holding the message-manager lock (its sources
    listen to the model tree).
*/
class SourceMixerExporter : public SourceMixer
{
public:
    /** How a run ended. */
    enum class Outcome
    {
        written,       ///< every chosen file is in place
        cancelled,     ///< stopped before the files were put in place; nothing is left
        nothingToWrite ///< neither the mix nor a stem was chosen; nothing was done
    };

    SourceMixerExporter();
    ~SourceMixerExporter() override;

    /** A new exporter over the sources the mixer plays, following the same nodes but reading
        through readers of its own, since playback may go on reading while an export runs. It is
        not prepared. Message thread, or holding the message-manager lock; raises what load raises. */
    static std::unique_ptr<SourceMixerExporter> createFor (const SourceMixer& mixer);

    /** Takes a project's sources, reading its files through readers of its own where the files are
        known. Raises exception::FileSystem when a file cannot be opened again, and what
        SourceMixer::setSources raises. */
    void load (const ProjectSources& sources);

    /** Renders the range (the whole track unless rangeEnd > rangeBegin, in seconds) and writes the
        chosen files at sampleRate; the gain of every stem is multiplied by masterGain.

        The three vectors have one entry per stem, in the mixer's stem order. For NI Stem the
        parts are written as temporary WAV files beside their targets and assembled by the NI
        Stem tool into mix.file; the vectors then name those parts (all chosen, all in the mix,
        filled up to four with the silent part).

        Raises exception::KovraException "only support mono/stereo" for a source of other than one
        or two channels (before anything is written), exception::FileSystem,
        exception::ExportWriterCreation and exception::ExportMP3Codec for the files, the NI Stem
        tool's exceptions, and exception::ExportFileError when the lists do not have one entry per stem.
    */
    Outcome exportFiles (int format, ExportMixTarget& mix, std::vector<bool>& stemSelected,
                         std::vector<bool>& stemActive, std::vector<juce::File>& stemFiles, double sampleRate,
                         int bitDepth, const juce::StringPairArray& metadata, int qualityIndex,
                         double rangeBegin, double rangeEnd, float masterGain);

    /** 0 to 1: the share of the export done. */
    double getProgress() const;

    void cancel();
    bool isCancelled() const;

    /** The NI Stem tool to run; the one beside the program unless set. */
    void setNiStemTool (const juce::File& toolFile);

    /** Deletes the file named like the given one with ".wav" as its last extension, if it is a file. */
    static void deleteTempWav (const juce::File& file);

    static constexpr int blockSize = 2048;

    /** The sources are read, and the files written, this many blocks at a time. */
    static constexpr int blocksPerRead = 16;

private:
    struct Request;
    struct Source;
    struct Render;
    class NiStemParts;

    // The phases of exportFiles(), in their order.
    bool checkRequest (const Request& request) const;
    Source findSource (double rangeBegin, double rangeEnd) const;
    void openWriters (Render& render, Request& request, const Source& source, NiStemParts& parts) const;
    bool renderRange (Render& render, int length);
    void finishFiles (Render& render, bool isNiStem);
    bool assembleNiStem (const Request& request, NiStemParts& parts);

    static void nameNiStemParts (Request& request, NiStemParts& parts);
    void setUpBlocks (Render& render, const Request& request, int channels) const;
    bool renderBlock (Render& render, int numSamples);
    juce::AudioBuffer<float> nextInput (Render& render, int numSamples);
    bool processBlock (Render& render, int numSamples);
    void mixStems (Render& render, std::vector<juce::AudioBuffer<float>>& files, int offset,
                   int numSamples) const;

    void setProgress (double value);
    void addProgress (double amount);

    juce::File niStemTool;
    std::vector<std::shared_ptr<juce::AudioFormatReader>> ownReaders;
    bool cancelRequested = false;
    double progress = 0.0;
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceMixerExporter)
};

} // namespace model
