/*
 * Reserves temporary WAV names beside a user's file that already has the first-choice name, and
 * checks that the reserved names step around it and exist on disk.
 */
#include <gtest/gtest.h>

#include "export/NiStemTempFiles.h"
#include "support/export/ExportTestSupport.h"

using model::NiStemTempFiles;

TEST (NiStemTempFiles, NamesAreFreshAndNeverAUsersFile)
{
    export_test::ScratchFolder folder;
    const auto usersFile = folder / "song_mix.temp.wav";
    usersFile.replaceWithText ("mine");

    // song_mix.temp.wav is taken, so the first call gets _2. That call creates its file, which
    // pushes the second call on to _3.
    const auto first = NiStemTempFiles::reserveFor (folder / "song_mix.m4a");
    const auto second = NiStemTempFiles::reserveFor (folder / "song_mix.m4a");
    const auto silent = NiStemTempFiles::reserveSilentIn (folder.get());

    EXPECT_EQ (first.getFileName(), "song_mix_2.temp.wav");
    EXPECT_EQ (second.getFileName(), "song_mix_3.temp.wav");
    EXPECT_EQ (silent.getFileName(), "empty.temp.wav");
    EXPECT_TRUE (first.existsAsFile() && second.existsAsFile() && silent.existsAsFile())
        << "names are taken at once";
    EXPECT_EQ (usersFile.loadFileAsString(), "mine");

    // The clean-up replaces the last extension by ".wav": it must name the reserved file itself.
    EXPECT_EQ (first.withFileExtension (".wav"), first);
}
