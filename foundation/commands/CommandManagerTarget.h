#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace command_manager
{

/** Base of every object that carries out commands.

    Targets are linked, oldest first, into one chain that the shared command
    manager walks when it looks for the owner of a command. Since no command id
    has two owners, a command reaches its owner whatever the order in which the
    targets registered.

    A derived class calls registerTarget() for itself at the end of its
    constructor, once it can answer getAllCommands() and getCommandInfo(), and
    unregisterTarget() first thing in its destructor. Message thread only.
*/
class CommandManagerTarget : public juce::ApplicationCommandTarget
{
public:
    CommandManagerTarget() = default;

    /** Unlinks a target that is still in the chain (a derived constructor that
        threw after registering never reaches its own destructor), so the chain
        never points at a dead object. Its commands cannot be removed from here.
    */
    ~CommandManagerTarget() override;

    /** Appends the target to the chain and registers its commands with their default keys. */
    static void registerTarget (CommandManagerTarget& target);

    /** Removes this target's commands from the command manager and unlinks it from the chain. */
    void unregisterTarget();

    /** Removes this target's commands (menu items and keys) from the command manager. */
    void removeCommands();

    /** The target registered just after this one. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    CommandManagerTarget* getOlderTarget() const noexcept { return olderTarget; }
    CommandManagerTarget* getNewerTarget() const noexcept { return newerTarget; }
    bool isRegistered() const noexcept;

    /** The oldest target still in the chain, or nullptr. */
    static CommandManagerTarget* getFirstTarget() noexcept;

    /** The newest target in the chain, or nullptr. */
    static CommandManagerTarget* getLastTarget() noexcept;

private:
    void unlink();

    CommandManagerTarget* olderTarget = nullptr;
    CommandManagerTarget* newerTarget = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandManagerTarget)
};

} // namespace command_manager
