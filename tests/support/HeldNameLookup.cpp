/*
 * Defines getaddrinfo for the whole program so that lookups of one host name can be made to hang
 * on demand. While a HeldNameLookup holds, such a lookup blocks in holdLookUp() until release or a
 * time limit, then fails; other lookups go on to the next definition. One mutex and condition
 * variable carry the flag and the number of blocked callers between the threads.
 */
#include "support/HeldNameLookup.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace
{
struct HeldState
{
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    int waiting = 0;
};

HeldState& heldState()
{
    // Built on first use, so a lookup made during static initialisation finds it ready.
    static HeldState state;
    return state;
}

using LookUp = int (*) (const char*, const char*, const addrinfo*, addrinfo**);

/** The lookup this program would call without the definition below (a sanitizer's or the C library's). */
LookUp nextLookUp()
{
    // RTLD_NEXT skips this definition; calling getaddrinfo by name would recurse.
    static const auto next = reinterpret_cast<LookUp> (::dlsym (RTLD_NEXT, "getaddrinfo"));
    return next;
}

int holdLookUp()
{
    auto& state = heldState();
    std::unique_lock<std::mutex> lock (state.lock);
    // Wakes waitUntilHeld(), which waits for this count to rise above 0.
    ++state.waiting;
    state.changed.notify_all();

    // Bounded, so that a test that forgets to release cannot keep its process alive for ever.
    state.changed.wait_for (lock, std::chrono::milliseconds (test_support::waitLimitMs (2)),
                            [&] { return ! state.holding; });
    --state.waiting;
    state.changed.notify_all();
    // Returned after a release as well as a timeout: a held lookup never resolves.
    return EAI_AGAIN;
}
} // namespace

// The executable's definition comes before the C library's for every library it loads.
extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node != nullptr && std::strcmp (node, test_support::HeldNameLookup::host) == 0)
    {
        // Copied inside its own scope because holdLookUp() locks the same non-recursive mutex. If
        // release comes in between, its wait ends at once.
        bool holding;

        {
            std::lock_guard<std::mutex> lock (heldState().lock);
            holding = heldState().holding;
        }

        if (holding)
            return holdLookUp();
    }

    auto next = nextLookUp();
    return next != nullptr ? next (node, service, hints, result) : EAI_SYSTEM;
}

namespace test_support
{

HeldNameLookup::HeldNameLookup()
{
    std::lock_guard<std::mutex> lock (heldState().lock);
    heldState().holding = true;
}

HeldNameLookup::~HeldNameLookup()
{
    // Blocked callers must be let go first; the wait then gives them time to leave before another
    // holder sets the flag again.
    release();

    auto& state = heldState();
    std::unique_lock<std::mutex> lock (state.lock);
    state.changed.wait_for (lock, std::chrono::milliseconds (waitLimitMs()),
                            [&] { return state.waiting == 0; });
}

bool HeldNameLookup::waitUntilHeld() const
{
    auto& state = heldState();
    std::unique_lock<std::mutex> lock (state.lock);
    return state.changed.wait_for (lock, std::chrono::milliseconds (waitLimitMs()),
                                   [&] { return state.waiting > 0; });
}

bool HeldNameLookup::isHolding() const
{
    std::lock_guard<std::mutex> lock (heldState().lock);
    // Tells whether a lookup is blocked now, not whether the flag is set.
    return heldState().waiting > 0;
}

void HeldNameLookup::release()
{
    std::lock_guard<std::mutex> lock (heldState().lock);
    heldState().holding = false;
    heldState().changed.notify_all();
}

} // namespace test_support
