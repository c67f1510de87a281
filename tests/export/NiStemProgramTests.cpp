/*
 * Runs the ni-stem executable as a child process and checks its exit code, its printed message and
 * the files it leaves. ProgramRun prepares a scratch folder with five short mono WAV files and the
 * metadata, and supplies a valid command line. The tests run that line as it is, damage one part
 * of it, or wrap it in a file size limit, then compare the folder's listing with the expected
 * names.
 */
#include <gtest/gtest.h>

#include "export/NiStemTool.h"
#include "support/export/ExportTestSupport.h"

// The ni-stem program itself, run the way the export runs it.

namespace
{
constexpr double rate = 44100.0;

// The folder is declared first because the metadata and output paths are built from it during
// member initialisation.
struct ProgramRun
{
    export_test::ScratchFolder folder;
    juce::File tool = model::NiStemTool::getDefaultToolFile();
    juce::File metadata = folder / "meta.json";
    juce::File output = folder / "song.m4a";
    juce::StringArray inputs{"s1.wav", "s2.wav", "s3.wav", "s4.wav", "mix.wav"};

    ProgramRun()
    {
        for (const auto& name : inputs)
            export_test::writeWav (folder / name, export_test::makeTone (1, (int)(0.2 * rate), rate, 330.0),
                                   rate);

        metadata.replaceWithText (model::NiStemTool::getMetadataText());
    }

    // The cases below edit this list by position: 0 is the tool, 1 the command, 3 to 6 the stems,
    // 8 the mix, 10 the metadata and 12 the output. A change in the order here means changing
    // those indexes too.
    juce::StringArray createArguments() const
    {
        return {tool.getFullPathName(),
                "create",
                "-s",
                (folder / "s1.wav").getFullPathName(),
                (folder / "s2.wav").getFullPathName(),
                (folder / "s3.wav").getFullPathName(),
                (folder / "s4.wav").getFullPathName(),
                "-x",
                (folder / "mix.wav").getFullPathName(),
                "-m",
                metadata.getFullPathName(),
                "-o",
                output.getFullPathName()};
    }

    /** Only the inputs, the metadata and whatever is named: no temporary file, no partial output. */
    juce::StringArray expectedNames (const juce::StringArray& extra = {}) const
    {
        // Built from the inputs member at the time of the call, so a file that a test adds to
        // inputs is expected as well. The names are sorted to compare with the folder's listing.
        auto names = inputs;
        names.add ("meta.json");
        names.addArray (extra);
        names.sort (false);
        return names;
    }
};
} // namespace

TEST (NiStemProgram, ReplacesAnEarlierOutputWithTheMonoStemFile)
{
    ProgramRun run;
    run.output.replaceWithText ("an earlier file");

    const auto result = export_test::runProcess (run.createArguments());
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto report = export_test::probe (run.output);
    // Five streams are the mix and the four stems. This is an assertion because the next check
    // indexes into the array.
    ASSERT_EQ (report["streams"].size(), 5);
    EXPECT_EQ ((int)report["streams"][0]["channels"], 1);
    EXPECT_EQ (export_test::findMp4Box (run.output, {"moov", "udta", "stem"}).toString(),
               model::NiStemTool::getMetadataText());
    EXPECT_EQ (run.folder.listNames(), run.expectedNames ({"song.m4a"}));
}

TEST (NiStemProgram, RefusesBadArgumentsAndInputsWithAMessage)
{
    ProgramRun run;
    (run.folder / "text.wav").replaceWithText ("not audio");
    // Registers the extra file so that expectedNames counts it as an input and not as a leftover.
    run.inputs.add ("text.wav");

    struct Case
    {
        const char* name;
        std::function<void (juce::StringArray&)> change;
        const char* mentioned;
    };

    // Each change breaks one thing in a valid command line. Removing index 6 drops the fourth stem
    // and leaves three, while removing two entries from 11 drops both -o and its path. Wrong usage
    // has to print the usage; a bad file has to be named in the output.
    const Case cases[] = {
        {"no arguments", [] (juce::StringArray& a) { a.removeRange (1, a.size()); }, "usage"},
        {"unknown command", [] (juce::StringArray& a) { a.set (1, "make"); }, "usage"},
        {"three stems", [] (juce::StringArray& a) { a.remove (6); }, "usage"},
        {"no output", [] (juce::StringArray& a) { a.removeRange (11, 2); }, "usage"},
        {"missing stem",
         [&] (juce::StringArray& a) { a.set (4, (run.folder / "gone.wav").getFullPathName()); }, "gone.wav"},
        {"unreadable mix",
         [&] (juce::StringArray& a) { a.set (8, (run.folder / "text.wav").getFullPathName()); }, "text.wav"},
        {"missing metadata",
         [&] (juce::StringArray& a) { a.set (10, (run.folder / "none.json").getFullPathName()); },
         "none.json"},
        {"missing output folder",
         [&] (juce::StringArray& a)
         { a.set (12, (run.folder / "no").getChildFile ("x.m4a").getFullPathName()); },
         "x.m4a"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built anew for each case, so that one case's damage does not carry over to the next.
        auto arguments = run.createArguments();
        c.change (arguments);

        const auto result = export_test::runProcess (arguments);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.mentioned)) << result.output;
        // No extra name is passed, so a song.m4a left behind by a refused run fails the check.
        EXPECT_EQ (run.folder.listNames(), run.expectedNames());
    }
}

TEST (NiStemProgram, FileSizeLimitFailsTheRunAndKeepsTheEarlierOutput)
{
    ProgramRun run;
    run.output.replaceWithText ("an earlier file");

    // prlimit sets the limit of 20000 bytes and then starts the command after "--", which inherits
    // it. The limit therefore binds the tool and not this test process.
    juce::StringArray arguments{"prlimit", "--fsize=20000", "--"};
    arguments.addArray (run.createArguments());

    const auto result = export_test::runProcess (arguments);
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("cannot")) << result.output;
    EXPECT_EQ (run.output.loadFileAsString(), "an earlier file");
    EXPECT_EQ (run.folder.listNames(), run.expectedNames ({"song.m4a"}));
}
