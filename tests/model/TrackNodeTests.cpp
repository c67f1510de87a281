/*
 * Tests the nodes below a project (original track, stem tracks and separations) without a project
 * object, on a bare tree and real audio files in a temporary folder. A node is bound under a
 * parent handle, filled from a file, from engine results or from an XML element, and taken out
 * again by reset or by the destructor. Many tests run a table of cases on one shared project node,
 * so each round must leave that node without children. Failures are checked on two sides: the
 * exception's text or code, and that no half-built node stays in the tree.
 */
#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "model/Separation.h"
#include "support/TestEnvironment.h"

#include <cstring>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{

/** Writes a silent PCM WAV file; a low rate keeps half-hour files small. */
juce::File writeWav (const juce::File& file, juce::int64 samples, double sampleRate = 100.0, int bits = 8)
{
    // An output stream on an existing file writes after its old content, so the old file has to go
    // first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the stream, hence release. It finishes the header when it is destroyed
    // on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, bits, {}, 0));
    juce::AudioBuffer<float> silence (1, 4096);
    silence.clear();

    // The last block is cut to what is left: 5000 samples are written as 4096 + 904.
    for (juce::int64 done = 0; done < samples; done += 4096)
        writer->writeFromAudioSampleBuffer (silence, 0, (int)juce::jmin ((juce::int64)4096, samples - done));

    return file;
}

// Provides a node named like a project's, "0_project", as the parent that tracks and separations
// require.
class TrackNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test_support::getTemporaryHome().getChildFile ("Resources");
        folder.createDirectory();
        projectNode = KovraValueTree::createChild (
            "project", KovraValueTree::withIndexPrefix (KovraValueTree (root), 0));
    }

    KovraValueTree projectHandle() const
    {
        return KovraValueTree::withIndexPrefix (KovraValueTree (projectNode), 0);
    }
    KovraValueTree separationHandle (int type) const
    {
        // A new index goes in front of the prefix so far, so type 1 in project 0 gives "1_0_" and
        // the node "1_0_separation".
        return KovraValueTree::withIndexPrefix (projectHandle(), type);
    }

    juce::File wav (const juce::String& name, juce::int64 samples = 100)
    {
        return writeWav (folder.getChildFile (name), samples);
    }

    juce::ValueTree root{"root"};
    juce::ValueTree projectNode;
    juce::File folder;
};

// Returns the text of the expected exception type. Other types pass through and fail the test, and
// the placeholder keeps "nothing thrown" apart from an exception with an empty text.
template <typename Failure, typename Action>
juce::String failureText (Action&& action)
{
    try
    {
        action();
    }
    catch (const Failure& failure)
    {
        return failure.what();
    }

    return "<nothing thrown>";
}

TEST_F (TrackNodeTest, OriginalTrackPublishesItsNodeAndWritesItsElement)
{
    model::OriginalTrack track;
    track.create (projectHandle(), wav ("song.wav"));

    EXPECT_EQ (track.node.getType().toString(), "0_original_track");
    EXPECT_EQ (track.node.getParent(), projectNode);
    EXPECT_TRUE (KovraValueTree::getBool (track.node, ids::activated));
    // The node carries the address of its track, so the track must stay in place for as long as
    // the node is used.
    EXPECT_EQ (KovraValueTree::getPointer (track.node, ids::file), &track);
    EXPECT_EQ (track.getBitsPerSample(), 8);
    // 100 samples at 100 per second.
    EXPECT_DOUBLE_EQ (track.getLengthInSeconds(), 1.0);
    EXPECT_TRUE (track.isIntact());

    model::ProjectSources sources;
    track.addToSources (sources);
    EXPECT_EQ (sources.sampleRate, 100.0f);
    ASSERT_EQ (sources.readers.size(), 1u);
    // The sources hold weak pointers; the track owns the reader, which goes away with reset.
    EXPECT_EQ (sources.readers[0].lock(), track.reader);

    // Switched off first, so the element below must show the current state and not the default.
    track.deactivate();
    juce::XmlElement rootElement ("kovra_stems");
    track.writeXml (rootElement);
    EXPECT_EQ (rootElement.getChildElement (0)->toString (
                   juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<source file_name=\"song.wav\" activated=\"0\"/>");

    track.reset();
    EXPECT_EQ (projectNode.getNumChildren(), 0);
    EXPECT_EQ (track.reader, nullptr);
}

TEST_F (TrackNodeTest, SourcesUpToHalfAnHourAreAccepted)
{
    struct Case
    {
        juce::int64 samples; // at 100 Hz
        bool accepted;
    };

    // 180000 samples are exactly 1800 seconds. 180090 are 1800.9 seconds and still pass, so a
    // started second doesn't count; 180100 are 1801 seconds and are refused.
    const Case cases[] = {{180000, true}, {180090, true}, {180100, false}};

    for (const auto& c : cases)
    {
        const auto file = wav ("long.wav", c.samples);
        model::OriginalTrack track;
        const auto text =
            failureText<exception::AudioFileTooLong> ([&] { track.create (projectHandle(), file); });

        if (c.accepted)
            EXPECT_EQ (text, "<nothing thrown>") << c.samples;
        else
            EXPECT_EQ (text, "File is too long : " + file.getFullPathName());

        // The second round again expects one child, so the track of the first must have removed
        // its node when it was destroyed.
        EXPECT_EQ (projectNode.getNumChildren(), c.accepted ? 1 : 0);
    }
}

TEST_F (TrackNodeTest, ImportingABadFileIsRefusedAndLeavesNoNode)
{
    juce::MemoryBlock valid;
    wav ("valid.wav", 1000).loadFileAsData (valid);

    juce::MemoryBlock random;
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random rng (42);
    for (int i = 0; i < 4096; ++i)
    {
        const auto byte = (char)rng.nextInt (256);
        random.append (&byte, 1);
    }

    auto hugeHeader = valid;
    // Claims about 2 GiB of samples in a file that holds 1000 one-byte samples.
    const juce::uint32 hugeSize = 0x7ffffff0;
    // The chunks start after the 12 bytes of the RIFF header. The scan looks for the "data" id,
    // whose 4-byte size follows directly, hence dataChunk + 4 below.
    auto dataChunk = 12;
    while (dataChunk < 200 &&
           std::memcmp (static_cast<const char*> (valid.getData()) + dataChunk, "data", 4) != 0)
        ++dataChunk;
    ASSERT_GT (dataChunk, 0);
    hugeHeader.copyFrom (&hugeSize, dataChunk + 4, 4); // the data chunk's declared size

    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        bool isFolder;
        const char* message;
        int code;
    };

    // Code 1 means that the file is there but can't be read as audio, code 0 that there is no
    // file. A folder with an audio name counts as no file.
    const Case cases[] = {
        {"empty.wav", {}, false, "Cannot create reader for : ", 1},
        {"noise.wav", random, false, "Cannot create reader for : ", 1},
        {"noise.mp3", random, false, "Cannot create reader for : ", 1},
        {"truncated.wav", juce::MemoryBlock (valid.getData(), 20), false, "Cannot create reader for : ", 1},
        {"huge.wav", hugeHeader, false, "Cannot create reader for : ", 1},
        {"missing.wav", {}, false, "No such file : ", 0},
        {"folder.wav", {}, true, "No such file : ", 0},
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);

        // empty.wav is made with no bytes, while missing.wav is not made at all, although both
        // have empty content in the table.
        if (c.isFolder)
            file.createDirectory();
        else if (c.content.isEmpty() && juce::String (c.name) != "missing.wav")
            file.create();
        else if (juce::String (c.name) != "missing.wav")
            file.replaceWithData (c.content.getData(), c.content.getSize());

        model::OriginalTrack track;

        try
        {
            track.create (projectHandle(), file);
            ADD_FAILURE() << c.name << " was accepted";
        }
        catch (const exception::FileSystem& failure)
        {
            EXPECT_EQ (juce::String (failure.what()), c.message + file.getFullPathName()) << c.name;
            EXPECT_EQ (failure.getCode(), c.code) << c.name;
        }

        // The refusal must leave neither a node nor an open reader behind.
        EXPECT_EQ (projectNode.getNumChildren(), 0) << c.name;
        EXPECT_EQ (track.reader, nullptr) << c.name;
    }
}

TEST_F (TrackNodeTest, EachNodeChecksItsParent)
{
    model::OriginalTrack original;
    model::Separation separation;
    model::StemTrack stem;
    // A handle on the root itself, whose type is not that of a project. The stem is given a
    // project handle instead, as it needs a separation above it.
    const KovraValueTree onRoot (root);

    EXPECT_EQ (failureText<std::invalid_argument> ([&] { original.bind (onRoot); }),
               "OriginalTrack : invalid parent name");
    EXPECT_EQ (failureText<std::invalid_argument> ([&] { separation.bind (onRoot); }),
               "Separation : invalid parent node name");
    EXPECT_EQ (failureText<std::invalid_argument> ([&] { stem.bind (projectHandle()); }),
               "StemTrack : invalid parent node name");
    // The one child is the project node from SetUp, so the parent was checked before a node was
    // added.
    EXPECT_EQ (root.getNumChildren(), 1);
    EXPECT_EQ (projectNode.getNumChildren(), 0);
}

TEST_F (TrackNodeTest, LoadingTheSourceElement)
{
    wav ("song.wav");

    // usedDefault is what loadFromXml returns: true when an attribute was left out and a default
    // filled in.
    struct Case
    {
        const char* xml;     // null: no element
        const char* failure; // null: loads
        bool usedDefault;
    };

    // The file name must be a plain name inside the folder. "../Resources/song.wav" leads to the
    // song that exists and is refused all the same, as are absolute paths, ".." and backslashes.
    const Case cases[] = {
        {"<source file_name=\"song.wav\" activated=\"0\"/>", nullptr, false},
        {"<source file_name=\"song.wav\"/>", nullptr, true},
        {nullptr, "Missing original track node", false},
        {"<source activated=\"1\"/>", "Missing filename attribute", false},
        {"<source file_name=\"\"/>", "Missing filename attribute", false},
        {"<source file_name=\"../Resources/song.wav\"/>",
         "Invalid filename attribute : ../Resources/song.wav", false},
        {"<source file_name=\"/etc/passwd\"/>", "Invalid filename attribute : /etc/passwd", false},
        {"<source file_name=\"..\"/>", "Invalid filename attribute : ..", false},
        {"<source file_name=\"sub\\song.wav\"/>", "Invalid filename attribute : sub\\song.wav", false},
    };

    for (const auto& c : cases)
    {
        // A null element stands for a document without a source entry, which has to give an error
        // and not a crash.
        const auto element = c.xml != nullptr ? juce::parseXML (c.xml) : nullptr;
        model::OriginalTrack track;
        bool usedDefault = false;
        const auto text = failureText<exception::XmlError> (
            [&] { usedDefault = track.loadFromXml (projectHandle(), element.get(), folder); });

        if (c.failure == nullptr)
        {
            EXPECT_EQ (text, "<nothing thrown>") << c.xml;
            EXPECT_EQ (usedDefault, c.usedDefault) << c.xml;
            // One flag serves both checks: activated="0" loads as off with no default used, and a
            // missing attribute loads as on by default.
            EXPECT_EQ (KovraValueTree::getBool (track.node, ids::activated), c.usedDefault) << c.xml;
        }
        else
        {
            EXPECT_EQ (text, c.failure);
            EXPECT_EQ (projectNode.getNumChildren(), 0) << c.failure;
        }
    }
}

TEST_F (TrackNodeTest, LoadingStemAttributes)
{
    const auto resultFolder = folder.getChildFile ("0");
    resultFolder.createDirectory();
    writeWav (resultFolder.getChildFile ("vocals.wav"), 100);

    // The expected state after loading. In the failing cases solo, bypass and gain are not looked
    // at.
    struct Case
    {
        const char* attributes;
        const char* failure;
        bool usedDefault;
        bool solo, bypass;
        double gain;
    };

    // solo="2" counts as on, and a missing bypass becomes on and is reported as a default. Gain -1
    // is replaced by the default 1.0, while -3 is refused, as are values that aren't finite.
    const Case cases[] = {
        {"type=\"0\" gain=\"0.5\" solo=\"2\" mute=\"0\" strength=\"3.0\" bypass=\"0\"", nullptr, false, true,
         false, 0.5},
        {"type=\"0\" gain=\"0.5\" solo=\"0\" mute=\"0\" strength=\"3.0\"", nullptr, true, false, true, 0.5},
        {"type=\"0\" gain=\"-1\" solo=\"0\" mute=\"0\" strength=\"3.0\" bypass=\"1\"", nullptr, true, false,
         true, 1.0},
        {"gain=\"1.0\"", "Missing stem stype attribute", false, false, false, 0},
        {"type=\"5\"", "Invalid stem type attribute : 5", false, false, false, 0},
        {"type=\"-2\"", "Invalid stem type attribute : -2", false, false, false, 0},
        {"type=\"1\" gain=\"nan\"", "Invalid gain attribute", false, false, false, 0},
        {"type=\"1\" gain=\"-3\"", "Invalid gain attribute", false, false, false, 0},
        {"type=\"1\" strength=\"inf\"", "Invalid strength attribute", false, false, false, 0},
    };

    for (const auto& c : cases)
    {
        const auto element =
            juce::parseXML (juce::String ("<track file_name=\"vocals.wav\" ") + c.attributes + "/>");
        model::StemTrack stem;
        bool usedDefault = false;
        // A separation node without a Separation object, so that the stem is tested alone.
        const auto separationNode = KovraValueTree::createChild ("separation", separationHandle (0));
        KovraValueTree handle (separationNode);
        // Set by hand to match the prefix the node was created with. The stem's index 0 goes in
        // front of it, giving "0_0_0_stem_track".
        handle.prefix = "0_0_";
        const auto text = failureText<exception::XmlError> (
            [&]
            {
                usedDefault = stem.loadFromXml (KovraValueTree::withIndexPrefix (handle, 0), element.get(),
                                                resultFolder);
            });

        if (c.failure == nullptr)
        {
            EXPECT_EQ (text, "<nothing thrown>") << c.attributes;
            EXPECT_EQ (usedDefault, c.usedDefault) << c.attributes;
            EXPECT_EQ (stem.node.getType().toString(), "0_0_0_stem_track");
            EXPECT_EQ (KovraValueTree::getBool (stem.node, ids::solo), c.solo) << c.attributes;
            EXPECT_EQ (KovraValueTree::getBool (stem.node, ids::bypass), c.bypass) << c.attributes;
            EXPECT_EQ (KovraValueTree::getDouble (stem.node, ids::gain), c.gain) << c.attributes;
            EXPECT_EQ (KovraValueTree::getString (stem.node, ids::trackName), "Vocals");
            EXPECT_FALSE (KovraValueTree::getBool (stem.node, ids::activated));
            EXPECT_EQ (KovraValueTree::getPointer (stem.node, ids::file), &stem);
        }
        else
        {
            EXPECT_EQ (text, c.failure);
            EXPECT_EQ (separationNode.getNumChildren(), 0) << c.failure;
        }

        // The stem takes its node out before the parent goes. The next round then builds its
        // separation on an empty project node.
        stem.reset();
        KovraValueTree::removeFromParent (separationNode);
    }
}

TEST_F (TrackNodeTest, SeparationMadeFromResultsRoundTripsThroughItsElement)
{
    const auto resultFolder = folder.getChildFile ("1");
    resultFolder.createDirectory();
    writeWav (resultFolder.getChildFile ("vocals.wav"), 100);
    writeWav (resultFolder.getChildFile ("other.wav"), 100);

    model::Separation separation;
    // The stems keep the order of the results, so stems[1] is the one of type 4.
    separation.create (separationHandle (1), resultFolder, {{"vocals.wav", 0}, {"other.wav", 4}});

    EXPECT_EQ (separation.node.getType().toString(), "1_0_separation");
    EXPECT_EQ (KovraValueTree::getInt (separation.node, ids::trackCount), 2);
    EXPECT_EQ (separation.getStemTypes(), (std::vector<int>{0, 4}));
    // Read from the left: stem 1, separation type 1, project 0.
    EXPECT_EQ (separation.stems[1]->node.getType().toString(), "1_1_0_stem_track");
    EXPECT_EQ (KovraValueTree::getString (separation.stems[1]->node, ids::trackName), "Other");
    EXPECT_TRUE (separation.isIntact());

    // Changed on the node alone. The gain of 0.5 in the element below shows that writeXml reads
    // the node.
    separation.stems[0]->node.setProperty (ids::gain, 0.5, nullptr);
    juce::XmlElement rootElement ("kovra_stems");
    separation.writeXml (rootElement, 1);
    EXPECT_EQ (
        rootElement.getChildElement (0)->toString (
            juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<algorithm type=\"1\"><track type=\"0\" file_name=\"vocals.wav\" gain=\"0.5\" solo=\"0\" mute=\"0\" "
        "strength=\"4.0\" bypass=\"1\"/><track type=\"4\" file_name=\"other.wav\" gain=\"1.0\" solo=\"0\" "
        "mute=\"0\" strength=\"4.0\" bypass=\"1\"/></algorithm>");

    // Frees the place in the tree before the element is loaded under the same handle.
    separation.reset();
    EXPECT_EQ (projectNode.getNumChildren(), 0);

    model::Separation loaded;
    // False because the written element holds every attribute, so no default was needed.
    EXPECT_FALSE (loaded.loadFromXml (separationHandle (1), resultFolder, rootElement.getChildElement (0)));
    EXPECT_EQ (KovraValueTree::getDouble (loaded.stems[0]->node, ids::gain), 0.5);

    model::ProjectSources sources;
    loaded.addToSources (sources);
    EXPECT_EQ (sources.readers.size(), 2u);
}

TEST_F (TrackNodeTest, AStemThatFailsTakesTheWholeSeparationDown)
{
    const auto resultFolder = folder.getChildFile ("0");
    resultFolder.createDirectory();
    // b.wav is left out on purpose, as the first case refers to it.
    writeWav (resultFolder.getChildFile ("a.wav"), 100);
    writeWav (resultFolder.getChildFile ("c.wav"), 100);

    // The exception carries a general text with code 0 for file errors and 1 for XML errors; the
    // exact cause is found in the log.
    struct Case
    {
        const char* xml;
        const char* message;
        int code;
        const char* logged;
    };

    // Both cases fail at the second stem, after a.wav has been loaded, so the first stem has to be
    // undone as well.
    const Case cases[] = {
        {"<algorithm type=\"0\"><track type=\"0\" file_name=\"a.wav\"/><track type=\"1\" "
         "file_name=\"b.wav\"/>"
         "<track type=\"2\" file_name=\"c.wav\"/></algorithm>",
         "Unable to create separation due to file error", 0, "No such file : "},
        {"<algorithm type=\"0\"><track type=\"0\" file_name=\"a.wav\"/><track type=\"1\"/></algorithm>",
         "Unable to create separation due to xml error", 1, "Missing filename attribute"},
    };

    for (const auto& c : cases)
    {
        const auto element = juce::parseXML (c.xml);
        model::Separation separation;

        try
        {
            separation.loadFromXml (separationHandle (0), resultFolder, element.get());
            ADD_FAILURE() << c.message;
        }
        catch (const exception::SeparationModelCreation& failure)
        {
            EXPECT_EQ (juce::String (failure.what()), c.message);
            EXPECT_EQ (failure.getCode(), c.code);
        }

        EXPECT_EQ (projectNode.getNumChildren(), 0) << c.message;
        // The finished stem must be gone from the object too, not just from the tree.
        EXPECT_TRUE (separation.stems.empty());
        EXPECT_TRUE (error_handler::readErrorLog().contains (c.logged)) << c.logged;
    }
}

TEST_F (TrackNodeTest, IntegrityFollowsTheFileAndTheNode)
{
    // Makes a new track, confirms that it is intact, applies the damage and returns the new
    // verdict, so a false result can only come from the damage.
    const auto check = [this] (const std::function<void (model::OriginalTrack&, juce::File&)>& breakIt)
    {
        auto file = wav ("song.wav");
        model::OriginalTrack track;
        track.create (projectHandle(), file);
        EXPECT_TRUE (track.isIntact());
        breakIt (track, file);
        return track.isIntact();
    };

    EXPECT_FALSE (check ([] (model::OriginalTrack&, juce::File& f) { f.deleteFile(); }));
    EXPECT_FALSE (check (
        [] (model::OriginalTrack&, juce::File& f)
        {
            // A folder of the same name still exists at that path, so integrity needs a real file
            // there.
            f.deleteFile();
            f.createDirectory();
        }));
    // Here the file stays as it is and only the node leaves the tree.
    EXPECT_FALSE (
        check ([] (model::OriginalTrack& t, juce::File&) { KovraValueTree::removeFromParent (t.node); }));
    folder.getChildFile ("song.wav").deleteRecursively();
}

TEST_F (TrackNodeTest, BitDepthOfCompressedSourcesIs24)
{
    // The extension is in capitals, so the format must be found without regard to case.
    const auto file = folder.getChildFile ("song.OGG");
    {
        // The scope destroys the writer, which completes the file before the track opens it.
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            ogg.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> silence (1, 4410);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, 4410);
    }

    model::OriginalTrack track;
    track.create (projectHandle(), file);
    // The file was written with 16 bits asked for, so 24 is a fixed answer for a compressed source
    // and not a value taken from the writer.
    EXPECT_EQ (track.getBitsPerSample(), 24);
}

} // namespace
