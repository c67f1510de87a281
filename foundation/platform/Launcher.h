#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace platform
{

/** Opens addresses, mails and folders with the desktop's default programs.

    The application uses the xdg-open launcher; tests install a recorder so that
    nothing is really opened. Every address reaches the launcher as one argument,
    never through a shell.
*/
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Hands the address (https:, mailto:, file:, or a folder path) to the desktop; false when it could not
     * be started. */
    virtual bool open (const juce::String& address) = 0;

    /** The launcher in use. */
    static Launcher& get();

    /** Replaces the launcher in use (tests); pass nullptr to go back to xdg-open. */
    static void set (std::unique_ptr<Launcher> replacement);
};

/** Runs "xdg-open <address>" (found through PATH) as a child process with an argument vector.

    open() reports false when the program could not be started at all (not found, not
    executable). It never waits for the child: a thread of its own collects the child's end,
    so no finished launch stays behind as a zombie.
*/
class XdgOpenLauncher final : public Launcher
{
public:
    bool open (const juce::String& address) override;
};

} // namespace platform
