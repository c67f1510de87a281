#pragma once

#include <cstdint>
#include <vector>

namespace vesp
{

/** Window types of the spectral filter; any other value gives the rectangular window. */
enum WindowType : std::uint8_t
{
    hammingWindow = 0,
    blackmanWindow = 1
};

/** The window of the given type and length, computed in double precision. */
std::vector<float> makeWindow (std::uint8_t type, std::uint32_t length);

/** For every position j of a frame, the sum over all frames of the hop-spaced
    stream that cover it of analysis x synthesis window at that frame's offset.

    Dividing the overlap-added output by it makes analysis, synthesis and
    overlap-add reproduce the input.
*/
std::vector<float> computeWindowSum (std::uint8_t analysisType, std::uint8_t synthesisType,
                                     std::uint32_t length, std::uint32_t hop);

} // namespace vesp
