#pragma once

// What the transfer benchmarks share: the process's memory figures and the curl command they race.

#include "BuildConfig.h"

#include <fcntl.h>
#include <juce_core/juce_core.h>
#include <unistd.h>

/** A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when it is missing. */
inline juce::int64 readStatusKb (const char* field)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return 0;
}

/** Resets the peak to the current resident size (Linux 4.0 and later) and gives that size. */
inline juce::int64 startPeakWatch()
{
    // Written in place: a file in /proc cannot be replaced by a temporary one beside it.
    if (const auto fd = ::open ("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC); fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, "5", 1);
        ::close (fd);
    }

    return readStatusKb ("VmRSS");
}

/** Runs curl with the tests' certificate authority and the given arguments; true when it succeeds. */
inline bool runCurl (const juce::StringArray& arguments)
{
    juce::StringArray command{"curl", "-sS", "--fail", "--cacert", build_config::testCaFile};
    command.addArray (arguments);
    juce::ChildProcess curl;

    if (! curl.start (command, juce::ChildProcess::wantStdErr))
        return false;

    curl.readAllProcessOutput();
    return curl.getExitCode() == 0;
}
