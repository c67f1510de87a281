#pragma once

#include "AudioTrackReader.h"

#include <string>
#include <vector>

namespace ni_stem
{

/** Writes the tracks into an MP4 file: one AAC track per input, in the given order,
    the first one the default. All tracks take the first input's rate and layout. */
class StemFileWriter
{
public:
    /** Writes to path, which must not be the final output: the file is patched and renamed later. */
    static void write (const std::string& path, std::vector<AudioTrackReader>& inputs);

    /** The encoder's nearest rate to the given one. */
    static int chooseSampleRate (int wanted);
};

} // namespace ni_stem
