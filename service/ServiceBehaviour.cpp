/*
 * Supplies the program's own addresses, timing, failure display and keyring, and holds the one
 * behaviour in use for the process. get() and set() work on the same pointer under one lock, and
 * the default is made only when somebody asks.
 */
#include "service/ServiceBehaviour.h"

#include "BuildConfig.h"
#include "foundation/errors/ErrorHandler.h"
#include "service/auth/DesktopKeyring.h"

#include <mutex>

namespace API
{

namespace
{
const char* const storageVersionPath = "/v2";

// Shared, not owned outright: a job's thread may still be asking the behaviour it
// got when a test hands in the next one.
std::mutex behaviourLock;
std::shared_ptr<const ServiceBehaviour> current;
} // namespace

ServerAddresses ServiceBehaviour::getServerAddresses() const
{
    return {juce::String (build_config::storageUrl) + storageVersionPath, build_config::servicesUrl};
}

engine::SeparationTiming ServiceBehaviour::getTiming() const
{
    return {};
}

void ServiceBehaviour::reportFailure (const exception::KovraException& failure, const juce::String&) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    error_handler::ErrorHandler::getInstance().showFailure (failure);
}

std::shared_ptr<auth::Keyring> ServiceBehaviour::getKeyring() const
{
    return std::make_shared<auth::DesktopKeyring>();
}

std::shared_ptr<const ServiceBehaviour> ServiceBehaviour::get()
{
    std::lock_guard<std::mutex> guard (behaviourLock);

    // This also holds after set (nullptr), so the next caller gets a newly made default.
    if (current == nullptr)
        current = std::make_shared<const ServiceBehaviour>();

    return current;
}

void ServiceBehaviour::set (std::shared_ptr<const ServiceBehaviour> replacement)
{
    std::lock_guard<std::mutex> guard (behaviourLock);
    // An old behaviour that nobody else holds is destroyed here with the lock held, so its
    // destructor must not call get() or set().
    current = std::move (replacement);
}

} // namespace API
