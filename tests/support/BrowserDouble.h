#pragma once

#include "foundation/platform/Launcher.h"
#include "support/ProgramOutput.h"
#include "support/SpawnedProgram.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support
{

/** Puts a launcher in place that plays the user's browser and desktop for the sign-in.

    An address it is asked to open is fetched as a browser does (curl, trusting the given CA), without
    following redirects; the program address the page sends the browser to ("Location") is then
    opened as the desktop opens it: by starting the program again with the address as its argument,
    which hands it to the running instance and ends. All of it runs off the caller's thread, as a
    browser runs beside the program. Other addresses are only recorded.
*/
class ScopedBrowserDouble
{
public:
    ScopedBrowserDouble (const juce::File& trustedCa, const juce::String& program, const juce::String& scheme)
    {
        state->trustedCa = trustedCa;
        state->program = program;
        state->scheme = scheme;
        platform::Launcher::set (std::make_unique<Browser> (state));
    }

    ~ScopedBrowserDouble()
    {
        platform::Launcher::set (nullptr);

        for (auto& worker : state->workers)
            worker.join();
    }

    /** Every address the program asked to open, oldest first. */
    juce::StringArray addresses() const
    {
        std::lock_guard<std::mutex> guard (state->lock);
        return state->addresses;
    }

    /** What the browser did with each address, one line each ("handed over ...", or what failed). */
    juce::StringArray outcomes() const
    {
        std::lock_guard<std::mutex> guard (state->lock);
        return state->outcomes;
    }

private:
    struct State
    {
        juce::File trustedCa;
        juce::String program, scheme;
        std::mutex lock;
        juce::StringArray addresses, outcomes;
        std::vector<std::thread> workers;
    };

    static juce::String locationOf (const juce::String& headers)
    {
        for (const auto& line : juce::StringArray::fromLines (headers))
            if (line.startsWithIgnoreCase ("location:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();

        return {};
    }

    static juce::String visit (const State& state, const juce::String& address)
    {
        const juce::TemporaryFile headers, output;
        SpawnedProgram curl ({"curl", "-sS", "--max-time", juce::String (waitLimitMs() / 1000), "--cacert",
                              state.trustedCa.getFullPathName(), "-o", "/dev/null", "-D",
                              headers.getFile().getFullPathName(), address},
                             output.getFile());

        if (! curl.started || curl.waitForExit() != std::optional<int> (0))
            return "the page could not be fetched: " + output.getFile().loadFileAsString();

        const auto location = locationOf (headers.getFile().loadFileAsString());

        if (! location.startsWith (state.scheme + ":"))
            return "the page sent the browser nowhere: " + headers.getFile().loadFileAsString();

        // A start that could not hand the address over runs on as a program of its own.
        SpawnedProgram secondStart ({state.program, location}, output.getFile());

        if (! secondStart.started)
            return "the program could not be started";

        const auto status = secondStart.waitForExit();

        if (! status.has_value())
            return "the second start did not end: " + output.getFile().loadFileAsString();

        expectNoAssertionFailures (output.getFile());
        return "handed over " + location + " (exit " + juce::String (*status) + ")";
    }

    struct Browser final : platform::Launcher
    {
        explicit Browser (std::shared_ptr<State> s) : state (std::move (s)) {}

        bool open (const juce::String& address) override
        {
            std::lock_guard<std::mutex> guard (state->lock);
            state->addresses.add (address);

            if (address.startsWith ("https://"))
                state->workers.emplace_back (
                    [s = state, address]
                    {
                        const auto outcome = visit (*s, address);
                        std::lock_guard<std::mutex> done (s->lock);
                        s->outcomes.add (outcome);
                    });

            return true;
        }

        std::shared_ptr<State> state;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace test_support
