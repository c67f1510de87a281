#include "app/ControllerDocumentModel.h"
#include "app/MainWindow.h"
#include "export/ExportFormats.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/tree/Identifiers.h"
#include "service/auth/TokenStore.h"
#include "support/export/ExportTestSupport.h"
#include "support/model/ModelTestSupport.h"
#include "support/service/engine/EngineTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

using test_support::pumpMessagesFor;
using test_support::pumpMessagesUntil;

namespace
{
constexpr double songRate = 44100.0;
constexpr int songLength = 22050;
constexpr int songBits = 16;
constexpr int mp3FrameLength = 1152;

/** How a format's written length is judged. */
enum class Length
{
    decodedExactly,
    declaredExactly, // ffmpeg's Vorbis decoder drops a few samples: the stream's own length counts
    atLeast          // MP3 adds the encoder's delay and pads the last frame, but loses nothing
};

struct FormatCase
{
    int format;
    const char* codec;
    Length length;
};

/** The dialog's default options (the song's rate and bit depth) for every format the program writes. */
constexpr FormatCase formatCases[] = {{model::wavFormat, "pcm_s16le", Length::decodedExactly},
                                      {model::aiffFormat, "pcm_s16be", Length::decodedExactly},
                                      {model::flacFormat, "flac", Length::decodedExactly},
                                      {model::mp3Format, "mp3", Length::atLeast},
                                      {model::oggFormat, "vorbis", Length::declaredExactly},
                                      {model::niStemFormat, "aac", Length::declaredExactly}};

/** What one export through the dialog asked for. */
struct DialogExport
{
    juce::File mix;
    std::vector<juce::File> stems;
    std::vector<bool> stemsInMix;
};

/** The user's road through the program as it ships: the main window with the
    document model, model controller, projects, transport player and export job
    it makes itself, the real separation engine against the service's stand-in.
    Only the service (the stand-in), the browser (a token stored as a finished
    sign-in stores it) and the file choosers (their callbacks' own calls) are
    stood in for. */
class ProgramRoadTest : public engine_test::ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();

        // The stand-in's results are the uploaded bytes, so each stem is the song itself.
        standIn.setServiceOptions ("{\"plain_results\": true}");
        ASSERT_TRUE (auth::storeAccessToken (auth_test::makeTokenExpiringIn (3600)));

        folder = test_support::getTemporaryHome().getNonexistentChildFile ("road", {}, false);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        UI::MessageDisplayer::deleteInstance();
        ServiceFixture::TearDown();
    }

    /** Half a second of a stereo tone, 16 bits. */
    juce::File writeSong() const
    {
        const auto file = folder.getChildFile ("song.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), songRate, 2, songBits, {}, 0));
        juce::AudioBuffer<float> tone (2, songLength);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < songLength; ++i)
                tone.setSample (channel, i, 0.1f * std::sin ((float)i * 0.06f + (float)channel));

        writer->writeFromAudioSampleBuffer (tone, 0, songLength);
        return file;
    }

    static ControllerDocumentModel& modelOf (MainWindow& window)
    {
        return dynamic_cast<ControllerDocumentModel&> (window.getMainComponent()->getDocumentModel());
    }

    bool invoke (juce::CommandID command) { return commands->invokeDirectly (command, false); }

    /** A click as the framework delivers it, on the message loop; returns once the button handled it. */
    static void clickAndWait (juce::Button& button)
    {
        struct Clicked final : juce::Button::Listener
        {
            void buttonClicked (juce::Button*) override { seen = true; }
            bool seen = false;
        } clicked;

        // The listeners hear the click in the same message as the button's own handler.
        button.addListener (&clicked);
        button.triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return clicked.seen; }))
            << button.getName() << " was never clicked";
        button.removeListener (&clicked);
    }

    /** File > Export: the dialog opens on the shown project, takes the folder and the format and
        exports with its default choices (the mix and every stem); Done closes it again. */
    DialogExport exportThroughTheDialog (MainComponent& component, int format, const juce::File& target)
    {
        DialogExport asked;

        if (! invoke (CommandIDs::exportAudio))
        {
            ADD_FAILURE() << "Export is not enabled";
            return asked;
        }

        auto* dialog = component.getExportDialog();
        auto* view = dialog != nullptr ? dialog->getContent() : nullptr;

        if (view == nullptr)
        {
            ADD_FAILURE() << "no export dialog";
            return asked;
        }

        view->folderField.setText (target.getFullPathName(), juce::sendNotificationSync);
        view->formatBox.setSelectedId (format + 1, juce::sendNotificationSync);
        EXPECT_EQ (view->getFormatIndex(), format);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return view->exportButton.isEnabled(); }))
            << "the format's options are incomplete";

        // The click arrives on a later turn of the message loop; the view names its files when it does.
        view->exportButton.triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return view->getMixTarget().file != juce::File(); }));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! view->isTimerRunning(); }));

        // A failure's box comes from the export thread as a posted message.
        pumpMessagesFor (50);
        EXPECT_EQ (view->getProgress(), 1.0);

        asked.mix = view->getMixTarget().file;
        asked.stems = view->getStemFiles();
        asked.stemsInMix = view->getStemActive();

        view->cancelButton.triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog->getDialogWindow() == nullptr; }));
        return asked;
    }

    /** The samples, interleaved. Starting ffmpeg for each of some thirty files is what makes this test
        slow, so the framework reads WAV, AIFF and Ogg in the test's own process (its FLAC reader shifts
        negative values, which the sanitizer stops). */
    std::vector<float> decode (const juce::File& file, int format) const
    {
        if (format != model::wavFormat && format != model::aiffFormat && format != model::oggFormat)
            return export_test::decodeWithFfmpeg (file, folder);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return {};

        const auto length = (int)reader->lengthInSamples;
        const auto channels = (int)reader->numChannels;
        juce::AudioBuffer<float> buffer (channels, length);
        reader->read (&buffer, 0, length, 0, true, true);

        std::vector<float> samples;

        for (int i = 0; i < length; ++i)
            for (int channel = 0; channel < channels; ++channel)
                samples.push_back (buffer.getSample (channel, i));

        return samples;
    }

    /** The file holds the song: its codec, two channels, the song's rate and length, and sound. */
    void expectSong (const juce::File& file, const FormatCase& c)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        ASSERT_TRUE (file.existsAsFile());

        const auto report = export_test::probe (file);
        const auto* streams = report["streams"].getArray();
        ASSERT_NE (streams, nullptr);
        ASSERT_EQ (streams->size(), c.format == model::niStemFormat ? 5 : 1)
            << "NI Stem: the mix and four stems";

        for (const auto& stream : *streams)
        {
            EXPECT_EQ (stream["codec_name"].toString(), c.codec);
            EXPECT_EQ ((int)stream["channels"], 2);
            EXPECT_EQ (stream["sample_rate"].toString().getIntValue(), (int)songRate);

            if (c.format == model::niStemFormat)
            {
                EXPECT_NEAR (stream["duration"].toString().getDoubleValue(), songLength / songRate, 0.03);
            }
            else if (c.length == Length::declaredExactly)
            {
                EXPECT_EQ (stream["duration_ts"].toString().getIntValue(), songLength);
            }
        }

        const auto decoded = decode (file, c.format);
        const auto decodedLength = (int)decoded.size() / 2;

        if (c.length == Length::decodedExactly)
        {
            EXPECT_EQ (decodedLength, songLength);
        }
        else if (c.length == Length::atLeast)
        {
            EXPECT_TRUE (decodedLength >= songLength && decodedLength < songLength + 3 * mp3FrameLength)
                << decodedLength;
        }

        auto peak = 0.0f;

        for (const auto sample : decoded)
            peak = std::max (peak, std::abs (sample));

        // Four identical stems share the song, so each holds a quarter of it.
        EXPECT_GT (peak, 0.01f) << "silence was written";
    }

    auth_test::ScopedSettings settings;
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;
    juce::File folder;
};
} // namespace

TEST_F (ProgramRoadTest, ImportSeparateSaveReopenAndExportEveryFormatFromTheMenu)
{
    const auto song = writeSong();
    const auto saved = folder.getChildFile ("saved");
    juce::File projectFile;

    {
        MainWindow window ("KOVRA4STEMS");
        auto& component = *window.getMainComponent();
        auto& model = modelOf (window);
        auto root = model.getRootHandle().tree;

        // Options > automatic separation, 4 stems.
        ASSERT_TRUE (invoke (CommandIDs::enableAutomaticExtraction));
        ASSERT_TRUE (invoke (CommandIDs::autoExtract4Stems));
        ASSERT_TRUE (model::ModelController::isAutoSeparate());

        // A drop on the window writes the open request into the root.
        root.setProperty (ids::pathToOpen, juce::StringArray (song.getFullPathName()), nullptr);
        ASSERT_EQ (KovraValueTree::getInt (root, ids::crtProject), 0);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return component.currentProjectHasSeparation(); }))
            << "separation never finished";
        EXPECT_TRUE (reports.empty()) << reports.front().text;

        const auto* project = model.getController().getProject (0);
        ASSERT_NE (project, nullptr);
        EXPECT_EQ (project->getSelectedSeparationType(), 0);
        EXPECT_EQ (project->getSelectedStemTypes(), (std::vector<int>{0, 1, 2, 4}));
        EXPECT_EQ (model.getCurrentSampleRate(), songRate);
        EXPECT_EQ (model.getCurrentBitsPerSample(), songBits);

        // The track area shows the separation's four stems. The user solos the vocals, adds the bass to
        // the soloed ones with Shift held and mutes it: a muted stem never counts as soloed.
        const auto& stems = project->getSeparations().at (0)->stems;
        auto* area = component.getCentralFrame()->getTrackMixerView();
        ASSERT_NE (area, nullptr);
        ASSERT_NE (area->getStemsView(), nullptr);
        const auto& rows = area->getStemsView()->getRows();
        ASSERT_EQ (rows.size(), 4u);
        clickAndWait (rows[0]->getPanel().getSoloButton());
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        clickAndWait (rows[2]->getPanel().getSoloButton());
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        clickAndWait (rows[2]->getPanel().getMuteButton());
        EXPECT_EQ (stems[0]->node[ids::activated], juce::var (true));
        EXPECT_EQ (stems[1]->node[ids::activated], juce::var (false));
        EXPECT_EQ (stems[2]->node[ids::activated], juce::var (false));

        // File > Export before the project was ever saved.
        const auto exported =
            exportThroughTheDialog (component, model::wavFormat, folder.getChildFile ("first"));
        EXPECT_TRUE (model_test::shownMessages().isEmpty()) << model_test::shownMessages()[0];
        EXPECT_EQ (exported.mix.getFileName(), "song_mix.wav");
        EXPECT_EQ (exported.stemsInMix, (std::vector<bool>{true, false, false, false}));
        expectSong (exported.mix, formatCases[0]);
        ASSERT_EQ (exported.stems.size(), 4u);
        EXPECT_EQ (exported.stems[1].getFileName(), "song_drums.wav");

        for (const auto& stem : exported.stems)
            expectSong (stem, formatCases[0]);

        for (const auto& stem : stems)
            for (const auto& property : {ids::solo, ids::mute})
                stem->node.setProperty (property, false, nullptr);

        // File > Save As..., as the chooser's callback does it.
        model.getController().saveCurrentProjectAs (saved);
        EXPECT_FALSE (window.hasUnsavedProjects());
        ASSERT_GT (model.getRecentFiles().getNumFiles(), 0);
        projectFile = model.getRecentFiles().getFile (0);
    }

    ASSERT_TRUE (projectFile.existsAsFile());
    EXPECT_EQ (projectFile.getParentDirectory(), saved);

    // A later start opens the project from its file.
    MainWindow window ("KOVRA4STEMS");
    auto& component = *window.getMainComponent();
    auto& model = modelOf (window);
    window.openProject (projectFile);

    const auto* project = model.getController().getProject (model.getController().getCurrentProjectIndex());
    ASSERT_NE (project, nullptr);
    EXPECT_EQ (project->getFolder(), saved);
    EXPECT_EQ (project->getSelectedStemTypes(), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_TRUE (component.currentProjectHasSeparation());
    EXPECT_FALSE (window.hasUnsavedProjects());
    EXPECT_EQ (model.getCurrentSampleRate(), songRate);
    EXPECT_EQ (model.getCurrentBitsPerSample(), songBits);

    for (const auto& c : formatCases)
    {
        SCOPED_TRACE (model::exportFormatNames[(size_t)c.format].toStdString());
        const auto target = folder.getChildFile ("export_" + juce::String (c.format));
        const auto exported = exportThroughTheDialog (component, c.format, target);
        EXPECT_TRUE (model_test::shownMessages().isEmpty()) << model_test::shownMessages()[0];
        EXPECT_EQ (exported.stemsInMix, std::vector<bool> (4, true));
        expectSong (exported.mix, c);

        if (c.format == model::niStemFormat)
        {
            // The stems are inside the stem file; their parts are gone.
            EXPECT_EQ (target.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
            continue;
        }

        ASSERT_EQ (exported.stems.size(), 4u);

        for (const auto& stem : exported.stems)
            expectSong (stem, c);
    }

    // File > Save writes the reopened project in place (mixing settings alone leave it unchanged).
    const auto* separation = project->getSeparations().at (0).get();
    separation->stems[0]->node.setProperty (ids::gain, 0.5, nullptr);
    ASSERT_TRUE (invoke (CommandIDs::saveProject));
    EXPECT_FALSE (window.hasUnsavedProjects());
    EXPECT_TRUE (model_test::shownMessages().isEmpty()) << model_test::shownMessages()[0];
    EXPECT_TRUE (projectFile.loadFileAsString().contains ("gain=\"0.5\""));

    EXPECT_TRUE (reports.empty());
}
