#pragma once

#include "foundation/dialogs/FileChoosers.h"

#include <memory>
#include <vector>

namespace test_support
{

/** Puts file choosers in place that show nothing: they record what they were asked and give the
    answer the test chooses, the way the user's click in the dialog would. */
class ScriptedFileChoosers
{
public:
    ScriptedFileChoosers() { UI::FileChoosers::set (std::make_unique<StandIn> (state)); }
    ~ScriptedFileChoosers() { UI::FileChoosers::set (nullptr); }

    /** Every request, oldest first. */
    const std::vector<UI::FileChoosers::Request>& requests() const { return state->requests; }

    /** The choosers launched and not yet let go by their owners. */
    int numShown() const { return state->numShown; }

    /** Answers the chooser launched last, if its owner still holds it; an empty list is a cancel.
        False when there was nothing to answer. */
    bool choose (const juce::Array<juce::File>& chosen)
    {
        if (state->waiting == nullptr)
            return false;

        auto answer = std::move (state->answer);
        state->waiting = nullptr;
        answer (chosen);
        return true;
    }

private:
    struct State
    {
        std::vector<UI::FileChoosers::Request> requests;
        UI::FileChoosers::Answer answer;
        const UI::FileChoosers::Shown* waiting = nullptr;
        int numShown = 0;
    };

    struct ShownChooser final : UI::FileChoosers::Shown
    {
        explicit ShownChooser (std::shared_ptr<State> s) : state (std::move (s)) { ++state->numShown; }

        ~ShownChooser() override
        {
            --state->numShown;

            if (state->waiting == this)
            {
                state->waiting = nullptr;
                state->answer = nullptr;
            }
        }

        std::shared_ptr<State> state;
    };

    struct StandIn final : UI::FileChoosers
    {
        explicit StandIn (std::shared_ptr<State> s) : state (std::move (s)) {}

        std::unique_ptr<UI::FileChoosers::Shown> launch (const Request& request, Answer answer) override
        {
            auto shown = std::make_unique<ShownChooser> (state);
            state->requests.push_back (request);
            state->answer = std::move (answer);
            state->waiting = shown.get();
            return shown;
        }

        std::shared_ptr<State> state;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace test_support
