#include "audio/vesp/Window.h"

#include <cmath>
#include <iostream>

namespace vesp
{

std::vector<float> makeWindow (std::uint8_t type, std::uint32_t length)
{
    std::vector<float> window (length, 1.0f);
    const auto twoPi = 2.0 * M_PI;
    const auto denominator = static_cast<double> (length > 1 ? length - 1 : 1);

    switch (type)
    {
        case hammingWindow:
        {
            const auto a = 0.54;

            for (std::uint32_t i = 0; i < length; ++i)
                window[i] = static_cast<float> (a - (1.0 - a) * std::cos (twoPi * i / denominator));

            break;
        }

        case blackmanWindow:
            for (std::uint32_t i = 0; i < length; ++i)
                window[i] = static_cast<float> (0.42 - 0.5 * std::cos (twoPi * i / denominator) +
                                                0.08 * std::cos (2.0 * twoPi * i / denominator));
            break;

        default:
            std::cerr << "Unkown window type" << std::endl;
            break;
    }

    return window;
}

std::vector<float> computeWindowSum (std::uint8_t analysisType, std::uint8_t synthesisType,
                                     std::uint32_t length, std::uint32_t hop)
{
    const auto analysis = makeWindow (analysisType, length);
    const auto synthesis = makeWindow (synthesisType, length);
    std::vector<float> sum (length, 0.0f);

    if (hop == 0)
        return sum;

    // The frames covering position j sit at offsets j + m x hop; the sum is the
    // same for every position of one residue class, whether or not the length
    // is a multiple of the hop.
    for (std::uint32_t residue = 0; residue < hop && residue < length; ++residue)
    {
        double total = 0.0;

        for (auto i = residue; i < length; i += hop)
            total += static_cast<double> (analysis[i]) * synthesis[i];

        for (auto j = residue; j < length; j += hop)
            sum[j] = static_cast<float> (total);
    }

    return sum;
}

} // namespace vesp
