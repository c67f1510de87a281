#include <gtest/gtest.h>

#include "foundation/platform/Launcher.h"
#include "foundation/platform/ProcFile.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <iterator>
#include <unistd.h>

namespace
{
/** PATH pointed at a fresh folder of the temporary home for one test, the old value put back afterwards. */
struct ScopedPath
{
    ScopedPath() : previous (std::getenv ("PATH"))
    {
        folder = test_support::getTemporaryHome().getChildFile ("bin").getNonexistentSibling();
        folder.createDirectory();
        ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedPath() { ::setenv ("PATH", previous.toRawUTF8(), 1); }

    /** An "xdg-open" in the folder that writes its arguments, one a line, to the record file. */
    juce::File addRecordingOpener (const juce::File& record, bool executable = true) const
    {
        const auto opener = folder.getChildFile ("xdg-open");
        opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.getFullPathName() + "'\n",
                                false, false, "\n");
        opener.setExecutePermission (executable);
        return opener;
    }

    juce::String previous;
    juce::File folder;
};

/** The whole text of a file the kernel makes up as it is read: such files report no size, and the
    framework's file streams read nothing from them. */
juce::String readProcFile (const juce::File& file)
{
    return juce::String (platform::readProcFile (file.getFullPathName().toStdString()));
}

/** Child processes of this one, running or ended and never collected (zombies). */
int countChildren()
{
    const auto self = juce::String ((int)::getpid());
    auto children = 0;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;

        // "pid (name) state ppid ...": the name may hold blanks, so the fields are read after the last ")".
        const auto fields = juce::StringArray::fromTokens (
            readProcFile (entry.getChildFile ("stat")).fromLastOccurrenceOf (")", false, false).trim(), true);

        if (fields.size() > 1 && fields[1] == self)
            ++children;
    }

    return children;
}
} // namespace

TEST (XdgOpenLauncher, HandsTheAddressOverAsOneArgumentAndCollectsTheChild)
{
    const ScopedPath path;
    const auto record = path.folder.getChildFile ("opened.txt");
    path.addRecordingOpener (record);

    const juce::String address = "https://example.invalid/a b?x=1&y=$(echo injected);z";
    platform::XdgOpenLauncher launcher;

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (launcher.open (address));

    // The openers end at once; none may linger as a zombie of this process.
    EXPECT_TRUE (test_support::pumpMessagesUntil (
        [&] { return record.loadFileAsString() == address + "\n" && countChildren() == 0; }))
        << "recorded: " << record.loadFileAsString() << ", children: " << countChildren();
}

TEST (XdgOpenLauncher, AnOpenerThatCannotStartIsReported)
{
    const ScopedPath path;
    platform::XdgOpenLauncher launcher;

    EXPECT_FALSE (launcher.open ("https://example.invalid/")) << "no xdg-open in PATH";

    const auto record = path.folder.getChildFile ("opened.txt");
    path.addRecordingOpener (record, false);
    EXPECT_FALSE (launcher.open ("https://example.invalid/")) << "not executable";

    EXPECT_FALSE (launcher.open ({})) << "nothing to open";
    EXPECT_FALSE (record.exists());
}
