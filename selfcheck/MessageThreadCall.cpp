/*
 * Carries a piece of work to the message thread and brings its outcome back to the waiting caller.
 * The work and any exception it throws travel in a shared PendingCall, whose event tells the
 * caller that the outcome is ready.
 */
#include "selfcheck/MessageThreadCall.h"

#include "foundation/exceptions/KovraException.h"

#include <exception>
#include <juce_events/juce_events.h>
#include <memory>

namespace tests
{

namespace
{
constexpr int stopCheckMs = 100;

/** Shared with the posted message, which may outlive a caller that gave up. */
struct PendingCall
{
    std::function<void()> work;
    std::exception_ptr failure;
    juce::WaitableEvent done;
};
} // namespace

void MessageThreadCall::run (const std::function<void()>& work)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    // Waiting on the message thread for its own message would never end, so the work runs directly
    // there.
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        work();
        return;
    }

    auto call = std::make_shared<PendingCall>();
    // Copied, because the caller's function may be gone by the time a message it gave up on is
    // delivered.
    call->work = work;

    const auto posted = juce::MessageManager::callAsync (
        [call]
        {
            try
            {
                call->work();
            }
            catch (...)
            {
                call->failure = std::current_exception();
            }

            // Signalled after the failure is stored and also when the work threw; otherwise the
            // caller would go on waiting.
            call->done.signal();
        });

    if (! posted)
        throw exception::KovraException ("the message thread has stopped");

    auto* thread = juce::Thread::getCurrentThread();

    // Waits in slices of 100 ms so that a stop request is noticed between them. A caller that is
    // not a JUCE thread has no such request and waits until the work is done.
    while (! call->done.wait (stopCheckMs))
        if (thread != nullptr && thread->threadShouldExit())
            throw exception::KovraException ("the self-check was stopped");

    if (call->failure != nullptr)
        std::rethrow_exception (call->failure);
}

} // namespace tests
