// Opens arbitrary bytes as a project file, in a project folder that holds the
// source and stems a well-formed file would name, so inputs reach every check;
// a project that opens goes on to its playback sources and the mixer.
//
// Build and run: see the README. Without a display (no DISPLAY) the harness starts an Xvfb
// of its own, as the notices open windows.

#include "audio/SourceMixer.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/exceptions/Exceptions.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "support/PrivateDisplay.h"
#include "support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <stdexcept>

namespace
{

void writeWav (const juce::File& file, int samples = 100)
{
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 100.0, 1, 8, {}, 0));
    juce::AudioBuffer<float> silence (1, samples);
    silence.clear();
    writer->writeFromAudioSampleBuffer (silence, 0, samples);
}

struct Fixture
{
    Fixture()
    {
        folder = test_support::getTemporaryHome().getChildFile ("project");
        const auto resources = model::ProjectFile::resourcesOf (folder);
        writeWav (resources.getChildFile ("song.wav"));
        writeWav (resources.getChildFile ("long.wav"), 180100); // 1801 s at 100 Hz

        // Every message id taken: the notices of later inputs are logged but open no windows,
        // which would make each run hundreds of times slower.
        for (int id = 0; id < UI::MessageDisplayer::maxDialogs; ++id)
            UI::MessageDisplayer::getInstance()->showMessage (-1, "Fuzzing", {}, {}, [] (int) {}, "OK", false,
                                                              {});

        for (const auto* stem : {"0/voice.wav", "0/drums.wav", "0/bass.wav", "0/other.wav", "1/voice.wav",
                                 "1/other.wav", "3/drums.wav", "3/other.wav"})
            writeWav (resources.getChildFile (stem));
    }

    // The dialogs go while the framework still runs.
    ~Fixture() { UI::MessageDisplayer::deleteInstance(); }

    // Error logs and settings follow HOME: keep them out of the user's. The notices open
    // windows, and Xlib's own error handler would end the run.
    static bool prepare()
    {
        test_support::useTemporaryHome();
        useSomeDisplay();
        test_support::installNonFatalXErrorHandler();
        return true;
    }

    static void useSomeDisplay()
    {
        const auto* display = std::getenv ("DISPLAY");

        if (display != nullptr && *display != 0)
            return;

        if (! test_support::usePrivateDisplay (1024, 768))
        {
            std::fprintf (stderr, "project_file_fuzzer: no DISPLAY and Xvfb would not start; "
                                  "run it under xvfb-run -a\n");
            std::exit (1);
        }
    }

    bool prepared = prepare();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
};

/** Loads the project's playback sources into a mixer as the transport does and renders a block. */
void playFirstBlock (const model::Project& project)
{
    model::ProjectSources sources;
    project.getPlaybackSources (sources);

    model::SourceMixer mixer;

    try
    {
        mixer.setSources (sources);
    }
    catch (const exception::StrengthProcessingError&)
    {
        // More channels than the de-bleed filter takes (hundreds of stems): refused, not played.
        return;
    }

    constexpr int blockSize = 64;
    mixer.prepareToPlay (blockSize, sources.sampleRate);
    mixer.waitForReadAhead();

    juce::AudioBuffer<float> block (2, blockSize);
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    mixer.releaseResources();
}

Fixture& getFixture()
{
    static Fixture fixture;
    return fixture;
}

} // namespace

// The entries libFuzzer calls: once before the first input, then for every input.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Set up before any input runs: a set-up that fails is the harness's fault, and libFuzzer
    // then keeps no input as the crash's cause.
    getFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& fixture = getFixture();

    const auto file = fixture.folder.getChildFile ("input.kov4r");
    file.replaceWithData (data, size);

    juce::ValueTree root ("root");

    {
        model::Project project;

        try
        {
            project.load (KovraValueTree::withIndexPrefix (KovraValueTree (root), 0), file, 0);
        }
        catch (const exception::KovraException&)
        {
            // Refusing the file is the expected outcome for most inputs; anything else escapes.
            project.close (false);
        }

        if (project.getNode().isValid())
        {
            // A project that opened must write itself back out and play: nothing may be
            // thrown on the way from its file to the mixer's first block.
            model::ProjectFile::toText (*project.createXml());
            playFirstBlock (project);
        }
    }

    if (root.getNumChildren() != 0 && root.getChild (0).getParent() != root)
        std::abort();

    return 0;
}
