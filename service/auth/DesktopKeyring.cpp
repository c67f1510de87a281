/*
 * Keeps the token key in the desktop's Secret Service through libsecret, as Base64 text under a
 * fixed schema and one attribute. Both operations first check that a session bus may exist, then
 * make one blocking call with a time limit. In lookUp(), true with an empty key means that the
 * keyring answered but holds nothing usable, while false means that no answer came.
 */
#include "service/auth/DesktopKeyring.h"

#include "service/auth/TokenSealer.h"

#include <condition_variable>
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <thread>

namespace auth
{

namespace
{
const char* const schemaName = "com.morvelante.KovraZader.TokenKey";
const char* const purposeAttribute = "purpose";
const char* const purposeValue = "access-token";
const char* const keyringLabel = "KOVRA ZADER sign-in key";
constexpr int keyringTimeoutMs = 2000;

bool mayHaveSessionBus()
{
    // Without a session bus address libsecret would try to launch a bus of its
    // own through X11; with no bus there is no Secret Service to ask.
    if (juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty())
        return true;

    // A socket in the runtime directory counts too: for "/run/user/1000" the path tested is
    // "/run/user/1000/bus".
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    return runtime.isNotEmpty() && juce::File (runtime).getChildFile ("bus").exists();
}

using Schema = std::unique_ptr<SecretSchema, decltype (&secret_schema_unref)>;

Schema makeSchema()
{
    // The nullptr ends libsecret's variable list of attribute names and types; the lookup and
    // store calls below need theirs for the same reason.
    return Schema (secret_schema_new (schemaName, SECRET_SCHEMA_NONE, purposeAttribute,
                                      SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr),
                   &secret_schema_unref);
}

/** Runs one libsecret call with a cancellable that a watchdog fires after the time-out. */
template <typename Call>
bool runWithTimeout (Call&& call)
{
    GCancellable* cancellable = g_cancellable_new();
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;

    // The call blocks this thread, so the limit has to come from a second one. The predicate on
    // done keeps a spurious wake-up from cancelling, and catches a call that ended before the
    // watchdog began to wait.
    std::thread watchdog (
        [&]
        {
            std::unique_lock<std::mutex> guard (lock);

            if (! finished.wait_for (guard, std::chrono::milliseconds (keyringTimeoutMs),
                                     [&] { return done; }))
                g_cancellable_cancel (cancellable);
        });

    GError* error = nullptr;
    call (cancellable, &error);

    {
        std::lock_guard<std::mutex> guard (lock);
        done = true;
    }

    finished.notify_one();
    // The join must precede the unref and the return, because the watchdog uses the cancellable
    // and this function's locals by reference.
    watchdog.join();
    g_object_unref (cancellable);

    // A cancelled call reports an error and so counts as unanswered; a lookup that finds no entry
    // sets none and counts as answered.
    const bool answered = error == nullptr;

    if (error != nullptr)
        g_error_free (error);

    return answered;
}
} // namespace

bool DesktopKeyring::lookUp (juce::MemoryBlock& key)
{
    if (! mayHaveSessionBus())
        return false;

    const auto schema = makeSchema();
    gchar* stored = nullptr;
    const bool answered = runWithTimeout (
        [&] (GCancellable* cancellable, GError** error)
        {
            stored = secret_password_lookup_sync (schema.get(), cancellable, error, purposeAttribute,
                                                  purposeValue, nullptr);
        });

    key.reset();

    if (stored != nullptr)
    {
        juce::MemoryOutputStream decoded;

        // Text that is not Base64, or decodes to another length than the sealer's key, is treated
        // as no key.
        if (juce::Base64::convertFromBase64 (decoded, stored) &&
            decoded.getDataSize() == TokenSealer::keySize)
            key = decoded.getMemoryBlock();

        // Memory from libsecret must go back through its own function, which also wipes the text.
        secret_password_free (stored);
    }

    return answered;
}

bool DesktopKeyring::store (const juce::MemoryBlock& key)
{
    if (! mayHaveSessionBus())
        return false;

    const auto schema = makeSchema();
    const auto text = juce::Base64::toBase64 (key.getData(), key.getSize());
    gboolean stored = FALSE;
    runWithTimeout (
        [&] (GCancellable* cancellable, GError** error)
        {
            // An entry with the same attributes is replaced, so one key at most is kept under this
            // purpose.
            stored = secret_password_store_sync (schema.get(), SECRET_COLLECTION_DEFAULT, keyringLabel,
                                                 text.toRawUTF8(), cancellable, error, purposeAttribute,
                                                 purposeValue, nullptr);
        });
    // The result of runWithTimeout() is not needed: after an error or a time-out stored is FALSE.
    return stored == TRUE;
}

} // namespace auth
