#include "service/auth/TokenKeyStore.h"

#include "service/auth/TokenSealer.h"

#include <condition_variable>
#include <fcntl.h>
#include <juce_data_structures/juce_data_structures.h>
#include <libsecret/secret.h>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace auth
{

namespace
{
const char* const keyFolderName = "keys";
const char* const keyFileName = "token.key";
const char* const schemaName = "com.morvelante.KovraZader.TokenKey";
const char* const purposeAttribute = "purpose";
const char* const purposeValue = "access-token";
const char* const keyringLabel = "KOVRA ZADER sign-in key";
constexpr int keyringTimeoutMs = 2000;

juce::MemoryBlock makeRandomKey()
{
    if (sodium_init() < 0)
        return {};

    juce::MemoryBlock key (TokenSealer::keySize);
    randombytes_buf (key.getData(), key.getSize());
    return key;
}

//==============================================================================
// Owner-only key file.

bool isOwnerOnlyFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    folder.getParentDirectory().createDirectory();

    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat info
    {
    };

    if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;

    return (info.st_mode & 077) == 0 || ::chmod (path.c_str(), 0700) == 0;
}

juce::MemoryBlock readKeyFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return {};

    juce::MemoryBlock key (TokenSealer::keySize);
    struct stat info
    {
    };
    const bool usable = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::getuid() &&
                        (info.st_mode & 077) == 0 && info.st_size == (off_t)key.getSize() &&
                        ::read (fd, key.getData(), key.getSize()) == (ssize_t)key.getSize();
    ::close (fd);

    return usable ? key : juce::MemoryBlock();
}

bool writeKeyFile (const juce::File& file, const juce::MemoryBlock& key)
{
    const auto path = file.getFullPathName().toStdString();
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    const bool written =
        ::write (fd, key.getData(), key.getSize()) == (ssize_t)key.getSize() && ::fsync (fd) == 0;
    ::close (fd);

    if (! written)
        ::unlink (path.c_str());

    return written;
}

juce::MemoryBlock keyFromFile (const juce::File& file, bool mayCreate)
{
    if (! isOwnerOnlyFolder (file.getParentDirectory()))
        return {};

    if (auto key = readKeyFile (file); ! key.isEmpty())
        return key;

    if (! mayCreate)
        return {};

    // A file that is not ours alone, or damaged, cannot be trusted to have
    // kept the key secret: it is replaced, and the stored token with it.
    if (file.exists() || file.isSymbolicLink())
        ::unlink (file.getFullPathName().toRawUTF8());

    auto key = makeRandomKey();

    if (key.isEmpty())
        return {};

    if (writeKeyFile (file, key))
        return key;

    // Another instance may have written it first.
    return readKeyFile (file);
}

//==============================================================================
// Desktop keyring.

bool mayHaveSessionBus()
{
    // Without a session bus address libsecret would try to launch a bus of its
    // own through X11; with no bus there is no Secret Service to ask.
    if (juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty())
        return true;

    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    return runtime.isNotEmpty() && juce::File (runtime).getChildFile ("bus").exists();
}

/** Runs one libsecret call with a cancellable that a watchdog fires after the time-out. */
template <typename Call>
bool runWithTimeout (Call&& call)
{
    GCancellable* cancellable = g_cancellable_new();
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;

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
    watchdog.join();
    g_object_unref (cancellable);

    const bool answered = error == nullptr;

    if (error != nullptr)
        g_error_free (error);

    return answered;
}

struct Keyring
{
    Keyring()
        : schema (secret_schema_new (schemaName, SECRET_SCHEMA_NONE, purposeAttribute,
                                     SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr))
    {
    }

    ~Keyring() { secret_schema_unref (schema); }

    /** False when no Secret Service answered; otherwise the key, empty when none is stored. */
    bool lookUp (juce::MemoryBlock& key) const
    {
        gchar* stored = nullptr;
        const bool answered = runWithTimeout (
            [&] (GCancellable* cancellable, GError** error)
            {
                stored = secret_password_lookup_sync (schema, cancellable, error, purposeAttribute,
                                                      purposeValue, nullptr);
            });

        if (stored != nullptr)
        {
            juce::MemoryOutputStream decoded;

            if (juce::Base64::convertFromBase64 (decoded, stored) &&
                decoded.getDataSize() == TokenSealer::keySize)
                key = decoded.getMemoryBlock();

            secret_password_free (stored);
        }

        return answered;
    }

    bool store (const juce::MemoryBlock& key) const
    {
        const auto text = juce::Base64::toBase64 (key.getData(), key.getSize());
        gboolean stored = FALSE;
        runWithTimeout (
            [&] (GCancellable* cancellable, GError** error)
            {
                stored = secret_password_store_sync (schema, SECRET_COLLECTION_DEFAULT, keyringLabel,
                                                     text.toRawUTF8(), cancellable, error, purposeAttribute,
                                                     purposeValue, nullptr);
            });
        return stored == TRUE;
    }

    SecretSchema* schema;
};

juce::File currentSettingsFile()
{
    juce::SharedResourcePointer<juce::ApplicationProperties> settings;

    if (settings->getStorageParameters().applicationName.isEmpty())
        return {};

    if (auto* file = settings->getUserSettings())
        return file->getFile();

    return {};
}
} // namespace

juce::File TokenKeyStore::getKeyFile (const juce::File& settingsFile)
{
    return settingsFile.getParentDirectory().getChildFile (keyFolderName).getChildFile (keyFileName);
}

juce::MemoryBlock TokenKeyStore::findOrMakeKey()
{
    const auto settingsFile = currentSettingsFile();

    if (settingsFile == juce::File())
        return {};

    const auto keyFile = getKeyFile (settingsFile);

    if (mayHaveSessionBus())
    {
        Keyring keyring;
        juce::MemoryBlock key;

        if (keyring.lookUp (key))
        {
            if (! key.isEmpty())
                return key;

            // A key file made while no keyring answered stays in use, or the
            // token sealed with it could no longer be read.
            if (auto existing = keyFromFile (keyFile, false); ! existing.isEmpty())
                return existing;

            key = makeRandomKey();

            if (! key.isEmpty() && keyring.store (key))
                return key;
        }
    }

    return keyFromFile (keyFile, true);
}

juce::MemoryBlock TokenKeyStore::getKey()
{
    static std::mutex lock;
    static juce::MemoryBlock key;

    std::lock_guard<std::mutex> guard (lock);

    if (key.isEmpty())
        key = findOrMakeKey();

    return key;
}

} // namespace auth
