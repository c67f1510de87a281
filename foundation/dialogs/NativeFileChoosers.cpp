/*
 * Translates a chooser request into the framework's flags and launches its asynchronous chooser.
 * The chooser lives inside the returned NativeShown, so the caller must hold that object until the
 * answer arrives.
 */
#include "foundation/dialogs/NativeFileChoosers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

namespace
{
int flagsFor (FileChoosers::Mode mode)
{
    using Browser = juce::FileBrowserComponent;

    switch (mode)
    {
        case FileChoosers::Mode::openFile:
            return Browser::openMode | Browser::canSelectFiles;
        case FileChoosers::Mode::openFiles:
            return Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems;
        case FileChoosers::Mode::openFolder:
            return Browser::openMode | Browser::canSelectDirectories;
        case FileChoosers::Mode::saveFile:
            return Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;
    }

    // Reached only by a value outside the enumeration, which is treated like openFile.
    return Browser::openMode | Browser::canSelectFiles;
}

/** Owns the framework's chooser: destroying that closes its dialog and drops its callback. */
class NativeShown final : public FileChoosers::Shown
{
public:
    explicit NativeShown (const FileChoosers::Request& request)
        : chooser (request.title, request.start, request.patterns)
    {
    }

    juce::FileChooser chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeShown)
};
} // namespace

std::unique_ptr<FileChoosers::Shown> NativeFileChoosers::launch (const Request& request, Answer answer)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    auto shown = std::make_unique<NativeShown> (request);
    // A cancelled dialog yields an empty array, which is passed on unchanged. The answer is called
    // without a test, so it must hold a function.
    shown->chooser.launchAsync (flagsFor (request.mode),
                                [answer = std::move (answer)] (const juce::FileChooser& finished)
                                { answer (finished.getResults()); });
    // Returning moves only the pointer; the chooser itself stays at the address it was launched
    // from.
    return shown;
}

} // namespace UI
