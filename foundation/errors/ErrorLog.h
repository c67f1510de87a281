#pragma once

#include <juce_core/juce_core.h>

/** The per-run error log: one text file with CRLF line ends, made at its first
    use and named after the local time of that moment. It records messages and
    backtraces only. */
namespace error_handler
{

/** The folder of the error logs below the user's application data folder. */
juce::File getErrorLogFolder();

/** The local time text a log is named after: spaces become "_", colons go. */
juce::String makeErrorLogName (juce::Time time);

/** The first of name, name_0, name_0_1, ... that does not exist in the folder. */
juce::File chooseErrorLogFile (const juce::File& folder, const juce::String& name);

/** This run's log, created (empty, with its folders) on the first call; the same file afterwards. */
juce::File getErrorLogFile();

/** Appends the text and a line end, every bare line break written as CRLF.
    Safe from any thread: appends are serialised. A log that cannot be opened is skipped silently. */
void appendToErrorLog (const juce::String& text);

/** The whole log. */
juce::String readErrorLog();

} // namespace error_handler
