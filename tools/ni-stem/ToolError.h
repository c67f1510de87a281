#pragma once

#include <stdexcept>
#include <string>

namespace ni_stem
{

/** A failure the tool reports on stderr before it exits with a non-zero code. */
class ToolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace ni_stem
