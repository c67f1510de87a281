/*
 * Drives NiStemTool with the real program and with small shell scripts that stand for a particular
 * behaviour, such as dying by a signal or ending without output. NiStemInputs supplies audio in
 * one folder and keeps the metadata in another, so leftovers of either kind can be checked apart.
 * Success has to remove the metadata file, while a failed tool run leaves it for the test to find
 * and delete. The last test starts the tool repeatedly while other threads allocate memory.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "export/NiStemTool.h"
#include "foundation/exceptions/Exceptions.h"
#include "support/TestEnvironment.h"
#include "support/export/ExportTestSupport.h"

using model::NiStemTool;

namespace
{
constexpr double rate = 44100.0;

/** A temporary folder for the metadata and an output folder with a mix and four stems of lengths 0.1 s to 0.4
 * s. */
struct NiStemInputs
{
    export_test::ScratchFolder temporary;
    export_test::ScratchFolder output;
    juce::File mix = output / "song.temp.wav";
    NiStemTool::StemFiles stems{output / "vocals.temp.wav", output / "drums.temp.wav",
                                output / "bass.temp.wav", output / "other.temp.wav"};
    juce::File result = output / "song.m4a";

    NiStemInputs()
    {
        // The mix lasts 0.5 s and stem i lasts 0.1 * (i + 1) s, from 4410 to 17640 samples. All
        // five lengths differ, so a stream's duration tells which input it came from.
        export_test::writeWav (mix, export_test::makeTone (2, (int)(0.5 * rate), rate, 220.0), rate);

        for (size_t i = 0; i < stems.size(); ++i)
            export_test::writeWav (
                stems[i], export_test::makeTone (2, (int)(0.1 * (double)(i + 1) * rate), rate, 440.0), rate);
    }

    juce::Array<juce::File> metadataFiles() const
    {
        // Matches only the metadata's name pattern, so scripts that a test puts in the same folder
        // are not counted.
        return temporary.get().findChildFiles (juce::File::findFiles, false, "temp_*.json");
    }
};

juce::File writeScript (const juce::File& file, const juce::String& body)
{
    // The plain "\n" ending matters: JUCE writes CRLF by default, and a carriage return after
    // /bin/sh would become part of the interpreter's name. No Unicode header is written either, as
    // "#!" must be the first bytes.
    file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    file.setExecutePermission (true);
    return file;
}
} // namespace

TEST (NiStemTool, MetadataIsTheFixedPrettyPrintedJson)
{
    const auto text = NiStemTool::getMetadataText();
    EXPECT_EQ (text.getNumBytesAsUTF8(), 876u);
    EXPECT_TRUE (text.endsWith ("}\r\n"));
    // With the CRLF pairs removed, a newline still present would be one without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CRLF";

    const auto json = juce::JSON::parse (text);
    EXPECT_EQ ((int)json["version"], 1);
    EXPECT_EQ ((double)json["mastering_dsp"]["compressor"]["attack"], 0.003);
    EXPECT_EQ ((double)json["mastering_dsp"]["limiter"]["ceiling"], -0.35);

    const char* names[] = {"Vocals", "Drums", "Bass", "Other"};
    const char* colours[] = {"#fd4a4a", "#ffff00", "#ad65ff", "#00e8e8"};

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (json["stems"][i]["name"].toString(), names[i]);
        EXPECT_EQ (json["stems"][i]["color"].toString(), colours[i]);
    }
}

TEST (NiStemTool, ArgumentsFollowTheToolsCommandLine)
{
    const NiStemTool tool (juce::File ("/tmp/private"), juce::File ("/opt/kz/ni-stem/ni-stem"));
    // One path contains a space and one file serves as two stems. The space must not split or
    // quote the argument, and the duplicate must stay, since the tool takes four stem paths.
    const NiStemTool::StemFiles stems{juce::File ("/out/a b.wav"), juce::File ("/out/b.wav"),
                                      juce::File ("/out/c.wav"), juce::File ("/out/c.wav")};

    const auto arguments = tool.getArguments (juce::File ("/out/song.m4a"), juce::File ("/out/mix.wav"),
                                              stems, juce::File ("/tmp/m.json"));

    EXPECT_EQ (arguments, juce::StringArray ({"/opt/kz/ni-stem/ni-stem", "create", "-s", "/out/a b.wav",
                                              "/out/b.wav", "/out/c.wav", "/out/c.wav", "-x", "/out/mix.wav",
                                              "-m", "/tmp/m.json", "-o", "/out/song.m4a"}));
}

TEST (NiStemTool, BuildsTheStemFileAndRemovesItsTemporaryFiles)
{
    NiStemInputs inputs;

    // A file of the user's that merely looks like a by-product of the tool stays.
    const auto usersFile = inputs.output / "vocals.temp.m4a";
    usersFile.replaceWithText ("mine");

    // No tool is named here, so the default program runs.
    NiStemTool (inputs.temporary.get()).createNiStem (inputs.result, inputs.mix, inputs.stems);

    const auto report = export_test::probe (inputs.result);
    const auto* streams = report["streams"].getArray();
    ASSERT_NE (streams, nullptr);
    ASSERT_EQ (streams->size(), 5);

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const auto& stream = streams->getReference (i);
        EXPECT_EQ (stream["codec_name"].toString(), "aac");
        EXPECT_EQ ((int)stream["channels"], 2);
        // Only the mix is flagged as the default stream, so an ordinary player picks it over the
        // stems.
        EXPECT_EQ ((int)stream["disposition"]["default"], i == 0 ? 1 : 0);

        // Mix first (0.5 s), then the stems in the order given (0.1 s to 0.4 s).
        const auto expected = i == 0 ? 0.5 : 0.1 * i;
        // Stream 3, for example, must last 0.3 s. The tolerance of 0.03 s leaves room for one AAC
        // frame, which is 1024 samples or about 0.023 s at 44100 Hz.
        EXPECT_NEAR (stream["duration"].toString().getDoubleValue(), expected, 0.03);
    }

    const auto stemBox = export_test::findMp4Box (inputs.result, {"moov", "udta", "stem"});
    EXPECT_EQ (stemBox.toString(), NiStemTool::getMetadataText());
    // 876 bytes is the exact size of the metadata text, so the box holds nothing before or after
    // it.
    EXPECT_EQ (stemBox.getSize(), 876u);

    EXPECT_TRUE (inputs.metadataFiles().isEmpty());
    EXPECT_EQ (usersFile.loadFileAsString(), "mine");
}

TEST (NiStemTool, ANewFileMadeInTheSameSecondAsTheLastCounts)
{
    NiStemInputs inputs;
    const auto result = inputs.result.getFullPathName();
    const auto fresh = result + ".new";

    // Replaces the result by a rename, as the real tool does, with a file of the same size and time.
    const auto sameTimeTool = writeScript (inputs.temporary / "same-time",
                                           "printf stem > '" + fresh + "' && touch -d @1700000000 '" + fresh +
                                               "' && mv -f '" + fresh + "' '" + result + "'");

    // The real tool runs first, so the script's first run replaces a real result. Its second run
    // replaces a file with the same four bytes and the same time; only the rename shows that the
    // file is new.
    for (const auto& tool : {NiStemTool::getDefaultToolFile(), sameTimeTool})
    {
        SCOPED_TRACE (tool.getFullPathName());
        const NiStemTool niStem (inputs.temporary.get(), tool);

        for (int run = 0; run < 2; ++run)
            EXPECT_TRUE (niStem.createNiStem (inputs.result, inputs.mix, inputs.stems)) << "run " << run;
    }

    // A tool that ends well but leaves the earlier result as it was made nothing.
    const NiStemTool idle (inputs.temporary.get(), writeScript (inputs.temporary / "idle", "exit 0"));
    // A result from the loop above is still there, so neither exit code 0 nor the existence of the
    // file is enough to count as success.
    EXPECT_THROW (idle.createNiStem (inputs.result, inputs.mix, inputs.stems), exception::ExportNistemCall);
}

TEST (NiStemTool, MissingToolRaisesItsPath)
{
    NiStemInputs inputs;
    const auto folderNamedLikeTheTool = inputs.temporary / "ni-stem";
    // The path exists but is a folder, so a check for mere existence would let it through.
    folderNamedLikeTheTool.createDirectory();

    for (const auto& tool : {inputs.temporary / "absent", folderNamedLikeTheTool})
    {
        SCOPED_TRACE (tool.getFullPathName());

        try
        {
            NiStemTool (inputs.temporary.get(), tool).createNiStem (inputs.result, inputs.mix, inputs.stems);
            ADD_FAILURE() << "no exception";
        }
        catch (const exception::ExportNistemAppMissing& e)
        {
            EXPECT_EQ (e.getMessage(), tool.getFullPathName());
        }
    }

    EXPECT_TRUE (inputs.metadataFiles().isEmpty());
}

TEST (NiStemTool, FailingToolRaisesTheCommandAndLeavesTheMetadata)
{
    NiStemInputs inputs;
    // The missing bass stem makes the real tool fail; the killed script fails whatever its inputs
    // are.
    inputs.stems[2].deleteFile();

    // A tool that dies by a signal reads as exit code 0 to the child-process layer.
    const auto killedTool = writeScript (inputs.temporary / "killed", "kill -9 $$");

    for (const auto& tool : {NiStemTool::getDefaultToolFile(), killedTool})
    {
        SCOPED_TRACE (tool.getFullPathName());
        const NiStemTool niStem (inputs.temporary.get(), tool);

        try
        {
            niStem.createNiStem (inputs.result, inputs.mix, inputs.stems);
            ADD_FAILURE() << "no exception";
        }
        catch (const exception::ExportNistemCall& e)
        {
            const auto metadata = inputs.metadataFiles();
            // The metadata file's name is chosen inside createNiStem, so the test has to find the
            // file before it can rebuild the command that the message should contain.
            ASSERT_EQ (metadata.size(), 1);
            const auto command = niStem.getArguments (inputs.result, inputs.mix, inputs.stems, metadata[0]);
            EXPECT_EQ (e.getMessage(), command.joinIntoString (" "));
            // Removed so that the next tool's run again leaves exactly one file to find.
            metadata[0].deleteFile();
        }

        EXPECT_FALSE (inputs.result.exists());
    }
}

TEST (NiStemTool, UnwritableMetadataRaisesFileSystemCode3)
{
    NiStemInputs inputs;
    // Shared check for a failed metadata write. The exact file name is not known beforehand, so
    // only the folder with its "temp_" prefix and the extension are compared.
    const auto check = [&] (const NiStemTool& tool)
    {
        try
        {
            tool.createNiStem (inputs.result, inputs.mix, inputs.stems);
            ADD_FAILURE() << "no exception";
        }
        catch (const exception::FileSystem& e)
        {
            EXPECT_EQ (e.getCode(), 3);
            EXPECT_TRUE (e.getMessage().startsWith (inputs.temporary.get().getFullPathName() + "/temp_"));
            EXPECT_TRUE (e.getMessage().endsWith (".json"));
        }
    };

    {
        // A disk that fills up while the metadata is written.
        const export_test::ScopedFileSizeLimit limit (500);
        check (NiStemTool (inputs.temporary.get()));
    }

    // The whole folder is listed here, so a partial file under a name outside the usual pattern
    // would be noticed too.
    EXPECT_EQ (inputs.temporary.listNames(), juce::StringArray()) << "no partial metadata is left";
    EXPECT_FALSE (inputs.result.exists());
}

TEST (NiStemTool, TheToolStartsWhileOtherThreadsAllocate)
{
    NiStemInputs inputs;
    // The script always ends with code 3, so a run that reaches it raises ExportNistemCall. That
    // exception is the proof of a completed start.
    const auto tool = writeScript (inputs.temporary / "failing", "exit 3");
    const NiStemTool niStem (inputs.temporary.get(), tool);

    // Threads that allocate all the time: a start that runs code of this process in the child before
    // the tool (a fork) can find the allocator locked there, and the child then never gets to the tool.
    std::atomic<bool> stop{false};
    std::vector<std::thread> allocators;

    for (int i = 0; i < 2; ++i)
        allocators.emplace_back (
            [&stop]
            {
                // Each thread has its own generator, as juce::Random is not meant to be shared
                // between threads. The blocks vary from 64 to 4159 bytes and are freed at once,
                // which keeps the allocator busy.
                juce::Random sizes;

                while (! stop)
                    juce::MemoryBlock (64 + (size_t)sizes.nextInt (4096));
            });

    // One deadline covers all 40 runs together. It ends the loop and is also passed to
    // createNiStem, so that a stuck start need not hang the test.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)test_support::waitLimitMs();
    const auto pastDeadline = [deadline] { return juce::Time::getMillisecondCounter() > deadline; };
    auto finished = 0;

    for (int run = 0; run < 40 && ! pastDeadline(); ++run)
    {
        try
        {
            niStem.createNiStem (inputs.result, inputs.mix, inputs.stems, pastDeadline);
        }
        catch (const exception::ExportNistemCall&)
        {
            // Counts only runs that ended in the script's failure; a run that returns without the
            // exception leaves the total short of 40.
            ++finished;
        }

        // Failed runs leave their metadata behind, so it is cleared before the next start.
        for (const auto& metadata : inputs.metadataFiles())
            metadata.deleteFile();
    }

    // Has to come before the joins: the threads loop until they see it, and join would otherwise
    // wait for ever.
    stop = true;

    for (auto& thread : allocators)
        thread.join();

    EXPECT_EQ (finished, 40) << "a start of the tool never reached it";
}
