#include "foundation/session/SessionFolderClaim.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <juce_events/juce_events.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace session
{

namespace
{
// Deeper than anything the program makes; each level holds a descriptor open.
constexpr int maxDepth = 64;

struct DirectoryCloser
{
    void operator() (DIR* directory) const noexcept { ::closedir (directory); }
};

using Directory = std::unique_ptr<DIR, DirectoryCloser>;

bool isSameFile (int fd, const juce::File& file)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };

    return ::fstat (fd, &opened) == 0 && ::lstat (file.getFullPathName().toRawUTF8(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool takeLock (int fd, int operation)
{
    for (;;)
    {
        if (::flock (fd, operation) == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
}

/** The names in the open folder, read once: the copy of the descriptor read here shares its
    position with the original. The original stays open. */
std::vector<std::string> namesIn (int folderFd)
{
    std::vector<std::string> names;
    Directory directory (::fdopendir (::dup (folderFd)));

    if (directory == nullptr)
        return names;

    while (const auto* entry = ::readdir (directory.get()))
    {
        const std::string name (entry->d_name);

        if (name != "." && name != "..")
            names.push_back (name);
    }

    return names;
}

bool isFolderAt (int folderFd, const std::string& name)
{
    struct stat info
    {
    };

    return ::fstatat (folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR (info.st_mode);
}

bool holdsFileToKeep (int folderFd, const std::vector<std::string>& names, const juce::String& keepPattern)
{
    for (const auto& name : names)
    {
        struct stat info
        {
        };

        if (::fnmatch (keepPattern.toRawUTF8(), name.c_str(), 0) == 0 &&
            ::fstatat (folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode))
            return true;
    }

    return false;
}

bool removeFolderAt (int parentFd, const std::string& name, const juce::String& keepPattern, int depth);

/** A name that makes a child of the folder: an empty one, "." or ".." would make the folder
    itself or its parent the session folder, and a path would lead anywhere. */
bool isPlainName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/');
}

/** Removes the named entries of the open folder; false when anything stays. */
bool removeEntries (int folderFd, const std::vector<std::string>& names, const juce::String& keepPattern,
                    int depth)
{
    auto allGone = true;

    for (const auto& name : names)
    {
        const auto gone = isFolderAt (folderFd, name)
                              ? removeFolderAt (folderFd, name, keepPattern, depth + 1)
                              : ::unlinkat (folderFd, name.c_str(), 0) == 0 || errno == ENOENT;
        allGone = allGone && gone;
    }

    return allGone;
}

bool removeFolderAt (int parentFd, const std::string& name, const juce::String& keepPattern, int depth)
{
    if (depth > maxDepth)
        return false;

    // O_NOFOLLOW: a folder swapped for a link in the meantime is not entered.
    const auto folderFd = ::openat (parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (folderFd < 0)
        return errno == ENOENT;

    const auto names = namesIn (folderFd);
    const auto gone = ! holdsFileToKeep (folderFd, names, keepPattern) &&
                      removeEntries (folderFd, names, keepPattern, depth);
    ::close (folderFd);

    return gone && (::unlinkat (parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}
} // namespace

SessionFolderClaim::SessionFolderClaim (const juce::File& temporaryFolder, const juce::String& sessionName)
    : folder (temporaryFolder.getChildFile (sessionName)),
      lockFile (folder.getSiblingFile ("." + folder.getFileName() + ".lock"))
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (! isPlainName (sessionName))
        return;

    for (;;)
    {
        const auto fd = ::open (lockFile.getFullPathName().toRawUTF8(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);

        if (fd < 0)
            return;

        if (! takeLock (fd, LOCK_SH))
        {
            ::close (fd);
            return;
        }

        if (isSameFile (fd, lockFile))
        {
            lockFd = fd;
            return;
        }

        // A run that removed the folder also removed the lock file it had open; a lock on that
        // file guards nothing, so the file now at the path is taken instead.
        ::close (fd);
    }
}

SessionFolderClaim::~SessionFolderClaim()
{
    JUCE_ASSERT_MESSAGE_THREAD;
    release();
}

bool SessionFolderClaim::removeFolder (const juce::String& keepPattern)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (! isHeld())
        return false;

    // Another run's shared lock keeps this one from becoming the only one.
    if (! takeLock (lockFd, LOCK_EX | LOCK_NB))
    {
        release();
        return false;
    }

    const auto gone = removeFolderAt (AT_FDCWD, folder.getFullPathName().toStdString(), keepPattern, 0);

    // Removed while the lock is still held, so a run that waits for it finds the file gone and starts anew.
    ::unlink (lockFile.getFullPathName().toRawUTF8());
    release();
    return gone;
}

void SessionFolderClaim::release()
{
    if (lockFd >= 0)
        ::close (lockFd);

    lockFd = -1;
}

} // namespace session
