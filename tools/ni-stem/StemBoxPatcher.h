#pragma once

#include <string>

namespace ni_stem
{

/** Stores the stem metadata in a "stem" box under moov/udta of a finished MP4 file.

    The muxer writes the movie box after the media data, so growing it moves no
    sample and the chunk offsets stay valid; a file laid out otherwise is refused.
*/
class StemBoxPatcher
{
public:
    /** Rewrites the file's movie box with the metadata added; raises ToolError on any failure. */
    static void insert (const std::string& path, const std::string& metadata);
};

} // namespace ni_stem
