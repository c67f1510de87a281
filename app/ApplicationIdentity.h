#pragma once

#include <BuildConfig.h>

/** The application's name and running version, as the framework, the update check and
    the usage analytics report them. */
namespace application_identity
{

inline constexpr const char* name = "KOVRA4STEMS";
inline constexpr const char* version = build_config::version;

} // namespace application_identity
