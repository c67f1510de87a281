#pragma once

#include "foundation/exceptions/KovraException.h"
#include "service/auth/Keyring.h"
#include "service/engine/SeparationTiming.h"

#include <juce_core/juce_core.h>
#include <memory>

namespace API
{

/** Where the separation service is: the storage base (with its "/v2") and the services API base. */
struct ServerAddresses
{
    juce::String storageBase, apiBase;
};

/** What the separation client takes from its surroundings: where the service is, how long a job
    waits, where its failure reports go, and which keyring may keep the token key.

    The program runs with this class as it is; tests hand in a subclass once with set(), the way
    platform::Launcher is replaced, and the code that asks never knows which one it got. Any thread
    may ask; reportFailure() runs on the message thread.
*/
class ServiceBehaviour
{
public:
    virtual ~ServiceBehaviour() = default;

    /** The build's addresses. */
    virtual ServerAddresses getServerAddresses() const;

    /** The pauses and limits the program runs with; a job takes them once, when it is made. */
    virtual engine::SeparationTiming getTiming() const;

    /** Shows a separation job's failure report: the failure's own text goes to a warning box and the
        error log; the message that travelled with it is not shown. */
    virtual void reportFailure (const exception::KovraException& failure, const juce::String& message) const;

    /** The desktop's keyring. */
    virtual std::shared_ptr<auth::Keyring> getKeyring() const;

    /** The behaviour in use. */
    static std::shared_ptr<const ServiceBehaviour> get();

    /** Replaces the behaviour in use (tests); nullptr goes back to this class's own. */
    static void set (std::shared_ptr<const ServiceBehaviour> replacement);
};

} // namespace API
