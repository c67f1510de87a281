#pragma once

#include <cstdlib>

namespace bench
{

/** The test build runs every benchmark once with KZ_BENCH_SMOKE set, only to see that it starts,
    works and ends: its figures are not judged there. Such a run does one iteration of each case
    on a small workload. Read when the cases register, before main(). */
inline bool isSmokeRun()
{
    static const bool smoke = std::getenv ("KZ_BENCH_SMOKE") != nullptr;
    return smoke;
}

/** The iterations of a case: the measured count, or one in a smoke run. */
inline int iterations (int measured)
{
    return isSmokeRun() ? 1 : measured;
}

/** A workload's size: the measured one, or the small one of a smoke run. */
inline int sized (int measured, int smoke)
{
    return isSmokeRun() ? smoke : measured;
}

} // namespace bench
