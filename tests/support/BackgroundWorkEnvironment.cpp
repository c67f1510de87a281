#include "service/BackgroundWork.h"

#include <gtest/gtest.h>

namespace
{
/** As at the program's end: whatever a test left running stops once the tests are done, before the
    test program shuts the framework down. */
class BackgroundWorkEnvironment final : public ::testing::Environment
{
public:
    void TearDown() override { API::BackgroundWork::stop(); }
};

// Registered before the tests start; the test framework owns it from here on.
[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment (new BackgroundWorkEnvironment);
} // namespace
