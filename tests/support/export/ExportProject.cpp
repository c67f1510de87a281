/*
 * Builds a small project for export tests: audio files in a scratch folder, model nodes over them
 * and a player loaded with the result. The constructor computes each stem from stemSignal, adds it
 * to a running sum and writes the files; only then does it create the nodes and sources, since
 * each step uses what the one before it made. Samples from readAll can be set against stemSignal,
 * as both count channels and positions from zero.
 */
#include "support/export/ExportProject.h"

#include "foundation/tree/Identifiers.h"

namespace export_test
{

namespace
{
// stemSignal indexes this by stem number without a check, so a project can have at most five
// stems.
constexpr double frequencies[] = {440.0, 1100.0, 2500.0, 5000.0, 7000.0};

void writeWavWithMetadata (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                           const juce::StringPairArray& metadata)
{
    // A JUCE output stream on an existing file starts at its end, so the old file goes first. The
    // writer owns the released stream and completes the file when it is destroyed on return.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), ExportProject::rate,
                             (unsigned int)buffer.getNumChannels(), 24, metadata, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace

float ExportProject::stemSignal (int stem, int channel, int position)
{
    const auto phase = juce::MathConstants<double>::twoPi * frequencies[stem] * position / rate;
    // Five stems at 0.15 sum to at most 0.75, so the mix stays within full scale. The shift of 0.3
    // radians per channel makes the channels differ, so a swap shows up.
    return static_cast<float> (0.15 * std::sin (phase + 0.3 * channel));
}

ExportProject::ExportProject (int stems, int channels, int lengthInSamples,
                              const juce::StringPairArray& originalMetadata)
    : numStems (stems), length (lengthInSamples)
{
    resources = scratch / "Resources";
    output = scratch / "Exports";
    resources.getChildFile ("0").createDirectory();
    output.createDirectory();

    juce::AudioBuffer<float> sum (channels, length);
    sum.clear();
    std::vector<model::Separation::Result> results;

    for (int s = 0; s < numStems; ++s)
    {
        juce::AudioBuffer<float> stem (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                stem.setSample (c, i, stemSignal (s, c, i));

        for (int c = 0; c < channels; ++c)
            sum.addFrom (c, 0, stem, c, 0, length);

        const auto name = "stem" + juce::String (s) + ".wav";
        writeWavWithMetadata (resources.getChildFile ("0").getChildFile (name), stem, {});
        results.push_back ({name, s});
    }

    const auto source = resources.getChildFile ("song.wav");
    writeWavWithMetadata (source, sum, originalMetadata);

    projectNode = KovraValueTree::createChild (ids::project,
                                               KovraValueTree::withIndexPrefix (KovraValueTree (root), 0));
    projectNode.setProperty (ids::projectName, "song", nullptr);
    projectNode.setProperty (ids::selectedSeparation, numStems > 0 ? "0" : "-1", nullptr);
    original.create (projectHandle(), source);

    if (numStems > 0)
    {
        separation.create (KovraValueTree::withIndexPrefix (projectHandle(), 0), resources.getChildFile ("0"),
                           results);
        // The original is already the sum of the stems, so it is switched off where they are
        // switched on.
        original.node.setProperty (ids::activated, false, nullptr);

        for (int s = 0; s < numStems; ++s)
            stemNode (s).setProperty (ids::activated, true, nullptr);
    }

    model::ProjectSources sources;
    sources.project = projectHandle();
    original.addToSources (sources);
    separation.addToSources (sources);

    player.bind (KovraValueTree (root));
    player.prepareToPlay (512, rate);
    player.loadSources (sources, false);
}

ExportProject::~ExportProject()
{
    // The destructor body runs before the members are destroyed, so the sources are unloaded while
    // original and separation still exist.
    player.unloadSources();
}

KovraValueTree ExportProject::projectHandle() const
{
    return KovraValueTree::withIndexPrefix (KovraValueTree (projectNode), 0);
}

juce::ValueTree ExportProject::stemNode (int index) const
{
    return separation.stems[(size_t)index]->node;
}

std::vector<juce::File> ExportProject::stemFilesFor (const juce::String& extension) const
{
    std::vector<juce::File> files;

    // The prefix is the projectName set in the constructor; ".wav" with two stems gives
    // song_stem0.wav and song_stem1.wav.
    for (int s = 0; s < numStems; ++s)
        files.push_back (output.getChildFile ("song_stem" + juce::String (s) + extension));

    return files;
}

juce::AudioBuffer<float> ExportProject::readAll (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&buffer, 0, (int)reader->lengthInSamples, 0, true, true);
    return buffer;
}

} // namespace export_test
