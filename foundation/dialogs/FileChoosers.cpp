/*
 * Holds the choosers in use, building the native ones at the first get() and again at the first
 * get() after set (nullptr).
 */
#include "foundation/dialogs/FileChoosers.h"

#include "foundation/dialogs/NativeFileChoosers.h"

#include <juce_events/juce_events.h>

namespace UI
{

namespace
{
std::unique_ptr<FileChoosers> current;
} // namespace

FileChoosers& FileChoosers::get()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (current == nullptr)
        current = std::make_unique<NativeFileChoosers>();

    return *current;
}

void FileChoosers::set (std::unique_ptr<FileChoosers> replacement)
{
    JUCE_ASSERT_MESSAGE_THREAD;
    current = std::move (replacement);
}

} // namespace UI
