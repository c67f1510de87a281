/*
 * Keeps the live targets in a doubly linked list: two file-wide pointers hold its ends, and a
 * target holds its neighbours. Registering appends at the newest end. The command manager is given
 * only the oldest target and reaches the others through getNextCommandTarget(). Unregistering
 * removes the commands while the object can still list them, then joins its neighbours.
 */
#include "foundation/commands/CommandManagerTarget.h"

namespace command_manager
{

namespace
{
CommandManagerTarget* firstCommandTarget = nullptr;
CommandManagerTarget* lastCommandTarget = nullptr;

using SharedCommandManager = juce::SharedResourcePointer<juce::ApplicationCommandManager>;
} // namespace

CommandManagerTarget::~CommandManagerTarget()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (isRegistered())
        unlink();
}

bool CommandManagerTarget::isRegistered() const noexcept
{
    // The oldest target has no older neighbour, so it is recognised by the head pointer instead.
    return firstCommandTarget == this || olderTarget != nullptr;
}

void CommandManagerTarget::registerTarget (CommandManagerTarget& target)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    SharedCommandManager manager;

    // Linking a target twice would make the chain a loop.
    if (! target.isRegistered())
    {
        if (firstCommandTarget != nullptr)
        {
            target.olderTarget = lastCommandTarget;
            lastCommandTarget->newerTarget = &target;
        }
        else
        {
            firstCommandTarget = &target;
            manager->setFirstCommandTarget (&target);
        }

        lastCommandTarget = &target;
    }

    // Also runs for a target already linked: its commands are registered again, but its place in
    // the chain stays.
    manager->registerAllCommandsForTarget (&target);
}

void CommandManagerTarget::unregisterTarget()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    removeCommands();

    if (isRegistered())
        unlink();
}

void CommandManagerTarget::removeCommands()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    SharedCommandManager manager;

    juce::Array<juce::CommandID> ids;
    getAllCommands (ids);

    for (auto id : ids)
        manager->removeCommand (id);
}

void CommandManagerTarget::unlink()
{
    // Read before the head moves, since the comparison would fail afterwards.
    const auto wasFirst = firstCommandTarget == this;

    if (firstCommandTarget == this)
        firstCommandTarget = newerTarget;

    if (lastCommandTarget == this)
        lastCommandTarget = olderTarget;

    if (olderTarget != nullptr)
        olderTarget->newerTarget = newerTarget;

    if (newerTarget != nullptr)
        newerTarget->olderTarget = olderTarget;

    // Cleared so that isRegistered() turns false and the target can be appended again later.
    olderTarget = nullptr;
    newerTarget = nullptr;

    // Only the first target is known to the command manager.
    if (wasFirst)
        SharedCommandManager()->setFirstCommandTarget (firstCommandTarget);
}

juce::ApplicationCommandTarget* CommandManagerTarget::getNextCommandTarget()
{
    return newerTarget;
}

CommandManagerTarget* CommandManagerTarget::getFirstTarget() noexcept
{
    return firstCommandTarget;
}

CommandManagerTarget* CommandManagerTarget::getLastTarget() noexcept
{
    return lastCommandTarget;
}

} // namespace command_manager
