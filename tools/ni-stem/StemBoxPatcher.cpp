/*
 * Adds the metadata to a finished MP4 file by rewriting its movie box in place. insert() walks the
 * top-level boxes to find "moov", requires it to be the last one, loads it into memory, has
 * rebuildMovie() build a larger copy and writes that at the same offset. parseBox() checks box
 * sizes both for the file walk and for the children in memory.
 */
#include "StemBoxPatcher.h"

#include "ToolError.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace ni_stem
{

namespace
{
using Bytes = std::vector<uint8_t>;

struct FileCloser
{
    void operator() (std::FILE* file) const noexcept { std::fclose (file); }
};

/** A box's place: where it starts, how long its header is and its whole size. */
struct Box
{
    // Four raw characters without a terminator, hence the memcmp in is().
    char type[4]{};
    uint64_t offset = 0;
    uint64_t headerSize = 0;
    uint64_t size = 0;

    bool is (const char* name) const { return std::memcmp (type, name, 4) == 0; }
};

[[noreturn]] void failToPatch (const std::string& path, const std::string& problem)
{
    throw ToolError ("cannot store the stem metadata in " + path + ": " + problem);
}

// Puts the first byte highest: 00 00 01 10 gives 272.
uint64_t readBigEndian (const uint8_t* bytes, int count)
{
    uint64_t value = 0;

    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];

    return value;
}

void appendBigEndian32 (Bytes& out, uint64_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((uint8_t)(value >> shift));
}

/** Reads the box header at offset from a header of up to 16 bytes; false when it does not fit in limit. */
bool parseBox (const uint8_t* header, uint64_t available, uint64_t offset, uint64_t limit, Box& box)
{
    if (available < 8)
        return false;

    box.offset = offset;
    box.headerSize = 8;
    box.size = readBigEndian (header, 4);
    std::memcpy (box.type, header + 4, 4);

    // A 32-bit size of 1 means the real size follows the type as 64 bits, making the header 16
    // bytes long. A size of 0 means the box runs to the end of its surroundings.
    if (box.size == 1)
    {
        if (available < 16)
            return false;

        box.headerSize = 16;
        box.size = readBigEndian (header + 8, 8);
    }
    else if (box.size == 0)
    {
        box.size = limit - offset;
    }

    // A size of at least the header keeps the walking loops moving forward. Comparing with limit -
    // offset avoids the overflow that offset + size could cause; callers pass an offset below
    // limit.
    return box.size >= box.headerSize && box.size <= limit - offset;
}

/** The boxes lying one after another in bytes[begin, end). */
std::vector<Box> parseChildren (const Bytes& bytes, uint64_t begin, uint64_t end)
{
    std::vector<Box> boxes;

    for (auto offset = begin; offset < end;)
    {
        Box box;

        if (! parseBox (bytes.data() + offset, end - offset, offset, end, box))
            throw ToolError ("malformed box inside the movie box");

        boxes.push_back (box);
        offset += box.size;
    }

    return boxes;
}

void appendHeader (Bytes& out, const char* type, uint64_t payloadSize)
{
    // Headers are written in the short form, so the size including its 8 header bytes must fit in
    // 32 bits.
    if (payloadSize + 8 > UINT32_MAX)
        throw ToolError ("movie box too large");

    appendBigEndian32 (out, payloadSize + 8);
    out.insert (out.end(), type, type + 4);
}

Bytes makeBox (const char* type, const Bytes& payload)
{
    Bytes box;
    box.reserve (8 + payload.size());
    appendHeader (box, type, payload.size());
    box.insert (box.end(), payload.begin(), payload.end());
    return box;
}

/** The movie box rebuilt with the stem box appended to its user data (made when missing). */
Bytes rebuildMovie (const Bytes& movie, const Box& movieBox, const std::string& metadata)
{
    const auto stemBox = makeBox ("stem", Bytes (metadata.begin(), metadata.end()));

    Bytes children;
    bool addedToUserData = false;

    // Starts behind the movie box's own header. Offsets here count from the start of the buffer,
    // not of the file.
    for (const auto& child : parseChildren (movie, movieBox.headerSize, movie.size()))
    {
        const auto begin = movie.begin() + (std::ptrdiff_t)child.offset;

        if (child.is ("udta"))
        {
            // Only the payload is copied, since makeBox() writes a new header with the grown size.
            // Other user data stays ahead of the stem box.
            Bytes userData (begin + (std::ptrdiff_t)child.headerSize, begin + (std::ptrdiff_t)child.size);
            userData.insert (userData.end(), stemBox.begin(), stemBox.end());
            const auto rebuilt = makeBox ("udta", userData);
            children.insert (children.end(), rebuilt.begin(), rebuilt.end());
            addedToUserData = true;
        }
        else
        {
            children.insert (children.end(), begin, begin + (std::ptrdiff_t)child.size);
        }
    }

    if (! addedToUserData)
    {
        // For 100 bytes of metadata the stem box takes 108 bytes and the new user data box around
        // it 116.
        const auto userData = makeBox ("udta", stemBox);
        children.insert (children.end(), userData.begin(), userData.end());
    }

    return makeBox ("moov", children);
}

} // namespace

void StemBoxPatcher::insert (const std::string& path, const std::string& metadata)
{
    // Mode "r+b" allows reading and writing without emptying the file.
    std::unique_ptr<std::FILE, FileCloser> file (std::fopen (path.c_str(), "r+b"));

    if (file == nullptr || std::fseek (file.get(), 0, SEEK_END) != 0)
        failToPatch (path, "cannot open it");

    const auto fileSize = (uint64_t)std::ftell (file.get());
    Box movieBox;
    bool foundMovie = false;

    for (uint64_t offset = 0; offset < fileSize;)
    {
        uint8_t header[16]{};
        // Fewer than 16 bytes may be left near the end of the file; parseBox() is told how many
        // are valid.
        const auto wanted = (size_t)std::min<uint64_t> (sizeof (header), fileSize - offset);
        Box box;

        if (std::fseek (file.get(), (long)offset, SEEK_SET) != 0 ||
            std::fread (header, 1, wanted, file.get()) != wanted ||
            ! parseBox (header, wanted, offset, fileSize, box))
            failToPatch (path, "malformed file");

        // Reached when another box follows the movie box, even a second "moov". A longer movie box
        // would overwrite it.
        if (foundMovie)
            failToPatch (path, "the movie box is not at the end of the file");

        if (box.is ("moov"))
        {
            movieBox = box;
            foundMovie = true;
        }

        offset += box.size;
    }

    if (! foundMovie)
        failToPatch (path, "no movie box");

    Bytes movie ((size_t)movieBox.size);

    if (std::fseek (file.get(), (long)movieBox.offset, SEEK_SET) != 0 ||
        std::fread (movie.data(), 1, movie.size(), file.get()) != movie.size())
        failToPatch (path, "cannot read the movie box");

    const auto rebuilt = rebuildMovie (movie, movieBox, metadata);

    // The steps run in order and stop at the first failure. fsync needs the stdio buffer flushed
    // first. release() gives up ownership so that the result of fclose can be checked without the
    // deleter closing the file twice.
    if (std::fseek (file.get(), (long)movieBox.offset, SEEK_SET) != 0 ||
        std::fwrite (rebuilt.data(), 1, rebuilt.size(), file.get()) != rebuilt.size() ||
        std::fflush (file.get()) != 0 || ::fsync (fileno (file.get())) != 0 ||
        std::fclose (file.release()) != 0)
        failToPatch (path, "cannot write it");
}

} // namespace ni_stem
