#include "service/auth/TokenKeyStore.h"

#include "foundation/settings/SettingsStorage.h"
#include "service/ServiceBehaviour.h"
#include "service/auth/TokenSealer.h"

#include <condition_variable>
#include <fcntl.h>
#include <juce_data_structures/juce_data_structures.h>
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

juce::File currentSettingsFile()
{
    settings::SharedSettings holder;

    if (auto* file = settings::findUserSettings (*holder))
        return file->getFile();

    return {};
}

/** The one look-up of a run: its stage and its result. */
struct LookUp
{
    enum class Stage
    {
        notFound,
        running,
        found
    };

    ~LookUp()
    {
        if (worker.joinable())
            worker.join();
    }

    std::mutex lock;
    std::condition_variable finished;
    Stage stage = Stage::notFound;
    juce::MemoryBlock key;
    std::thread worker;
};

LookUp& theLookUp()
{
    static LookUp lookUp;
    return lookUp;
}

juce::MemoryBlock findKey (const juce::File& settingsFile, const std::shared_ptr<Keyring>& keyring)
{
    if (settingsFile == juce::File())
        return {};

    return TokenKeyStore::findOrMakeKey (TokenKeyStore::getKeyFile (settingsFile), *keyring);
}

/** Ends a look-up (lock held): a key that was not found is looked for again next time. */
void finishLookUp (LookUp& lookUp, const juce::MemoryBlock& key)
{
    lookUp.key = key;
    lookUp.stage = key.isEmpty() ? LookUp::Stage::notFound : LookUp::Stage::found;
    lookUp.finished.notify_all();
}
} // namespace

juce::File TokenKeyStore::getKeyFile (const juce::File& settingsFile)
{
    return settingsFile.getParentDirectory().getChildFile (keyFolderName).getChildFile (keyFileName);
}

juce::MemoryBlock TokenKeyStore::findOrMakeKey (const juce::File& keyFile, Keyring& keyring)
{
    // A key file is never given up for the keyring: the token sealed with it
    // could no longer be read, and the next slow keyring would switch back.
    if (auto existing = keyFromFile (keyFile, false); ! existing.isEmpty())
        return existing;

    juce::MemoryBlock key;

    if (keyring.lookUp (key))
    {
        if (! key.isEmpty())
            return key;

        key = makeRandomKey();

        if (! key.isEmpty() && keyring.store (key))
            return key;
    }

    return keyFromFile (keyFile, true);
}

void TokenKeyStore::startLookUp()
{
    auto& lookUp = theLookUp();
    const std::lock_guard<std::mutex> guard (lookUp.lock);

    if (lookUp.stage != LookUp::Stage::notFound)
        return;

    // An earlier worker that found nothing has already let go of the lock for good.
    if (lookUp.worker.joinable())
        lookUp.worker.join();

    // The settings are read here: the worker never touches the shared settings object.
    const auto settingsFile = currentSettingsFile();
    lookUp.stage = LookUp::Stage::running;
    lookUp.worker = std::thread (
        [settingsFile, keyring = API::ServiceBehaviour::get()->getKeyring(), &lookUp]
        {
            const auto key = findKey (settingsFile, keyring);
            const std::lock_guard<std::mutex> done (lookUp.lock);
            finishLookUp (lookUp, key);
        });
}

void TokenKeyStore::waitForLookUp()
{
    auto& lookUp = theLookUp();
    std::thread worker;

    {
        const std::lock_guard<std::mutex> guard (lookUp.lock);
        worker = std::move (lookUp.worker);
    }

    // Joined outside the lock: the worker takes it to hand its key over.
    if (worker.joinable())
        worker.join();
}

juce::MemoryBlock TokenKeyStore::getKey()
{
    auto& lookUp = theLookUp();
    std::unique_lock<std::mutex> guard (lookUp.lock);
    lookUp.finished.wait (guard, [&] { return lookUp.stage != LookUp::Stage::running; });

    if (lookUp.stage == LookUp::Stage::found)
        return lookUp.key;

    // Nobody started a look-up: this thread makes it, and any other caller waits for it.
    lookUp.stage = LookUp::Stage::running;
    guard.unlock();

    const auto key = findKey (currentSettingsFile(), API::ServiceBehaviour::get()->getKeyring());

    guard.lock();
    finishLookUp (lookUp, key);
    return key;
}

void TokenKeyStore::forgetKey()
{
    auto& lookUp = theLookUp();
    std::unique_lock<std::mutex> guard (lookUp.lock);
    lookUp.finished.wait (guard, [&] { return lookUp.stage != LookUp::Stage::running; });

    lookUp.key.reset();
    lookUp.stage = LookUp::Stage::notFound;
}

} // namespace auth
