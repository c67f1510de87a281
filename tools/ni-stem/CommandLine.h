#pragma once

#include <array>
#include <string>
#include <vector>

namespace ni_stem
{

/** The arguments of "ni-stem create -s <4 stems> -x <mix> -m <metadata> -o <output>". */
struct CommandLine
{
    static constexpr int numStems = 4;

    std::array<std::string, numStems> stems;
    std::string mix;
    std::string metadata;
    std::string output;

    /** Parses the arguments after the program name; raises ToolError with the usage on a mistake. */
    static CommandLine parse (const std::vector<std::string>& arguments);

    static const char* getUsage();
};

} // namespace ni_stem
