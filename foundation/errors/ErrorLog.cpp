/*
 * Keeps one log file per run, which appendToErrorLog extends and readErrorLog returns whole. Both
 * get the file from getErrorLogFile, whose first call picks an unused name and creates the file,
 * and both hold the same mutex, so a reader in this process never sees half an entry.
 */
#include "foundation/errors/ErrorLog.h"

#include <mutex>

namespace error_handler
{

namespace
{
std::mutex& appendLock()
{
    static std::mutex lock;
    return lock;
}

juce::String withCrlfLineEnds (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 16);
    // Starting from 0 gives a leading line feed its carriage return too; a pair that is already
    // CRLF passes unchanged.
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '\n' && previous != '\r')
            result << '\r';

        result << juce::String::charToString (c);
        previous = c;
    }

    return result;
}
} // namespace

juce::File getErrorLogFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Morvelante")
        .getChildFile ("kovra-stems")
        .getChildFile ("error_logs");
}

juce::String makeErrorLogName (juce::Time time)
{
    // The clock is the 12-hour one, so 3:07:09pm becomes 30709pm. Runs started within the same
    // second get the same name, which chooseErrorLogFile then tells apart.
    return time.toString (true, true, true, false).replaceCharacter (' ', '_').removeCharacters (":");
}

juce::File chooseErrorLogFile (const juce::File& folder, const juce::String& name)
{
    auto candidate = name;

    // A folder of that name would make the log impossible to create, so it counts as taken too.
    for (int counter = 0; folder.getChildFile (candidate).exists(); ++counter)
        candidate << "_" << counter;

    return folder.getChildFile (candidate);
}

juce::File getErrorLogFile()
{
    static const juce::File logFile = []
    {
        const auto folder = getErrorLogFolder();
        folder.createDirectory();
        auto file = chooseErrorLogFile (folder, makeErrorLogName (juce::Time::getCurrentTime()));
        file.create();
        return file;
    }();

    return logFile;
}

void appendToErrorLog (const juce::String& text)
{
    const auto file = getErrorLogFile();
    const std::lock_guard<std::mutex> lock (appendLock());

    // The stream opens an existing file at its end, which makes this an append. Declared after the
    // lock, it is flushed and closed before the lock is released.
    juce::FileOutputStream out (file, 16384);

    if (! out.openedOk())
        return;

    out.writeText (withCrlfLineEnds (text + "\n"), false, false, nullptr);
}

juce::String readErrorLog()
{
    const auto file = getErrorLogFile();
    const std::lock_guard<std::mutex> lock (appendLock());
    return file.loadFileAsString();
}

} // namespace error_handler
