#pragma once

#include <functional>
#include <juce_core/juce_core.h>
#include <memory>

namespace UI
{

/** Asks the user for files or a folder: the program's open and save choosers.

    The application uses the desktop's own choosers (NativeFileChoosers); tests
    install a stand-in that answers as they say, so the model and the views
    run their choosing roads without a window. Asking never waits: launch()
    returns at once and the answer comes later on the message thread. Message
    thread only.
*/
class FileChoosers
{
public:
    /** What the user picks. */
    enum class Mode
    {
        openFile,   ///< one existing file
        openFiles,  ///< one or more existing files
        openFolder, ///< one existing folder
        saveFile    ///< a file to write, asking before an existing one is replaced
    };

    struct Request
    {
        Mode mode = Mode::openFile;
        juce::String title;

        /** The folder or file the chooser starts at. */
        juce::File start;

        /** Wildcards separated by ";" ("*.wav;*.mp3"); empty for any file. */
        juce::String patterns;
    };

    /** What was chosen; empty when the user cancelled. */
    using Answer = std::function<void (const juce::Array<juce::File>& chosen)>;

    /** A chooser on screen. Letting it go closes the chooser, and its answer never comes. */
    class Shown
    {
    public:
        virtual ~Shown() = default;
    };

    virtual ~FileChoosers() = default;

    /** Shows a chooser and returns at once; the answer comes on the message thread. */
    virtual std::unique_ptr<Shown> launch (const Request& request, Answer answer) = 0;

    /** The choosers in use. */
    static FileChoosers& get();

    /** Replaces the choosers in use (tests); pass nullptr to go back to the desktop's own. */
    static void set (std::unique_ptr<FileChoosers> replacement);
};

} // namespace UI
