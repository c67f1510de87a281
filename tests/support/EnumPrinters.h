/*
 * Lets the test framework print enum values readably in failure messages. Each PrintTo overload
 * passes its value and a list of names to printNamed, which uses the numeric value as the index.
 * The lists must therefore follow the enumerators' order from 0: inserting or reordering an
 * enumerator without its name shifts the printed text.
 */
#pragma once

#include "app/updater/DownloadUpdateThread.h"
#include "app/updater/UpdaterView.h"
#include "audio/vesp/FftwPlanner.h"
#include "export/SourceMixerExporter.h"
#include "foundation/dialogs/FileChoosers.h"
#include "foundation/platform/SingleInstance.h"
#include "service/engine/JobState.h"
#include "views/HomePagePolicy.h"
#include "views/SeparationButton.h"

#include <array>
#include <ostream>

/** Failures show the program's enum values by name and number, not as bare numbers or bytes. The
    printers sit in each enum's namespace, where the test framework looks for them. */
namespace test_support
{
// The number of names is deduced from the array, so a list can grow without a separate size to
// update.
template <typename Enum, std::size_t count>
void printNamed (Enum value, const std::array<const char*, count>& names, std::ostream* os)
{
    // A signed index lets negative values fail the range check rather than read outside the array.
    // With three names, 1 prints the second name and "(1)", while 3 or -1 prints "unknown" with
    // its number.
    const auto index = static_cast<int> (value);
    *os << (index >= 0 && index < (int)count ? names[(std::size_t)index] : "unknown") << " (" << index << ")";
}
} // namespace test_support

namespace platform
{
// Inline because the header may be included by several source files of one program. Value 1 prints
// "handedOver (1)".
inline void PrintTo (SingleInstance::Outcome value, std::ostream* os)
{
    test_support::printNamed (value, std::array{"listening", "handedOver", "unavailable"}, os);
}
} // namespace platform

namespace UI
{
inline void PrintTo (FileChoosers::Mode value, std::ostream* os)
{
    // The literals differ in length but decay to const char*, which is what lets std::array deduce
    // one element type.
    test_support::printNamed (value, std::array{"openFile", "openFiles", "openFolder", "saveFile"}, os);
}

inline void PrintTo (UpdaterView::State value, std::ostream* os)
{
    test_support::printNamed (value, std::array{"available", "downloading", "downloaded"}, os);
}

inline void PrintTo (SeparationButton::State value, std::ostream* os)
{
    test_support::printNamed (value,
                              std::array{"noProject", "launchable", "processing", "selectable", "shown"}, os);
}
} // namespace UI

namespace vesp
{
inline void PrintTo (FftwPlanner::Origin value, std::ostream* os)
{
    test_support::printNamed (value, std::array{"none", "estimated", "measured", "wisdom"}, os);
}
} // namespace vesp

namespace model
{
inline void PrintTo (SourceMixerExporter::Outcome value, std::ostream* os)
{
    test_support::printNamed (value, std::array{"written", "cancelled", "nothingToWrite"}, os);
}
} // namespace model

namespace engine
{
// Eleven names cover 0 to 10: 9 prints "cancelled (9)", and 11 would print "unknown (11)".
inline void PrintTo (JobState value, std::ostream* os)
{
    test_support::printNamed (value,
                              std::array{"queued", "waitingForToken", "uploading", "requesting", "processing",
                                         "downloading", "finished", "failed", "noSuchJob", "cancelled",
                                         "installed"},
                              os);
}
} // namespace engine

namespace custom
{
inline void PrintTo (HomePagePolicy::Navigation value, std::ostream* os)
{
    test_support::printNamed (value, std::array{"load", "openInBrowser", "drop"}, os);
}
} // namespace custom

namespace updater
{
// Six names cover 0 to 5, so 3 prints "cutShort (3)".
inline void PrintTo (DownloadUpdateThread::Outcome value, std::ostream* os)
{
    test_support::printNamed (
        value, std::array{"running", "complete", "refused", "cutShort", "corrupted", "notWritten"}, os);
}
} // namespace updater
