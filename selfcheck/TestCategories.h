#pragma once

namespace tests
{

/** The categories of the built-in self-checks, in the order the runner takes them. Only
    "audio_source" holds a test. */
inline constexpr const char* engineCategory = "engine";
inline constexpr const char* modelCategory = "model";
inline constexpr const char* audioSourceCategory = "audio_source";

} // namespace tests
