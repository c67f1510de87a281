#pragma once

#include "foundation/platform/Launcher.h"

#include <memory>

namespace test_support
{

/** Puts a launcher in place that records the addresses it is given and opens nothing. */
class ScopedRecordingLauncher
{
public:
    ScopedRecordingLauncher()
    {
        auto recorder = std::make_unique<Recorder>();
        recorded = &recorder->addresses;
        platform::Launcher::set (std::move (recorder));
    }

    ~ScopedRecordingLauncher() { platform::Launcher::set (nullptr); }

    const juce::StringArray& addresses() const { return *recorded; }

private:
    struct Recorder final : platform::Launcher
    {
        bool open (const juce::String& address) override
        {
            addresses.add (address);
            return true;
        }

        juce::StringArray addresses;
    };

    juce::StringArray* recorded = nullptr;
};

} // namespace test_support
