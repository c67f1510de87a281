/*
 * Makes or reuses one folder per user id, then checks on every call what really stands at that
 * path, so a folder accepted earlier is refused once its owner or mode no longer fits.
 */
#include "foundation/session/PrivateTempFolder.h"

#include "foundation/exceptions/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace session
{

namespace
{
constexpr int cannotCreateCode = 3;

juce::File systemTempFolder()
{
    const auto* fromEnvironment = std::getenv ("TMPDIR");

    // A relative TMPDIR would name a different folder for each working directory, so it falls
    // through to /tmp.
    if (fromEnvironment != nullptr && juce::File::isAbsolutePath (fromEnvironment))
        return juce::File (fromEnvironment);

    return juce::File ("/tmp");
}

[[noreturn]] void refuse (const text::MessageText& why)
{
    throw exception::FileSystem (why, cannotCreateCode);
}
} // namespace

juce::File getPrivateTempFolder()
{
    const auto folder = systemTempFolder().getChildFile ("kovra-zader-" + juce::String ((int)::getuid()));
    const auto* path = folder.getFullPathName().toRawUTF8();

    // EEXIST is the normal case after the first run; it proves nothing about the entry, which the
    // checks below must still pass.
    if (::mkdir (path, S_IRWXU) != 0 && errno != EEXIST)
        throw exception::FileSystem (
            text::MessageText ("Cannot create folder : %1", {folder.getFullPathName()}), cannotCreateCode);

    struct stat info
    {
    };

    // lstat() describes a symbolic link itself, not its target, so a link fails the folder check
    // next.
    if (::lstat (path, &info) != 0)
        throw exception::FileSystem (
            text::MessageText ("Cannot create folder : %1", {folder.getFullPathName()}), cannotCreateCode);

    if (! S_ISDIR (info.st_mode))
        refuse (
            text::MessageText ("Unsafe temporary folder : %1 (not a folder)", {folder.getFullPathName()}));

    if (info.st_uid != ::getuid())
        refuse (text::MessageText ("Unsafe temporary folder : %1 (owned by another user)",
                                   {folder.getFullPathName()}));

    // Mode 0750 leaves 0050 under this mask and is refused; 0700 leaves 0.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        refuse (text::MessageText ("Unsafe temporary folder : %1 (open to other users)",
                                   {folder.getFullPathName()}));

    return folder;
}

} // namespace session
