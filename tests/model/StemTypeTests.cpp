/*
 * Checks the stem type names, and that asking for an unknown type returns an empty name and grows
 * the table from 5 to 6 entries.
 */
#include <gtest/gtest.h>

#include "model/StemType.h"

TEST (StemType, TableNamesAndUnknownTypes)
{
    const std::pair<int, const char*> expected[] = {
        {0, "Vocals"}, {1, "Drums"}, {2, "Bass"}, {3, "Backing"}, {4, "Other"},
    };

    for (const auto& [type, name] : expected)
        EXPECT_EQ (getStemTypeName (type), name) << type;

    EXPECT_EQ (getStemTypeNames().size(), 5u);
    EXPECT_TRUE (getStemTypeName (7).isEmpty());
    EXPECT_EQ (getStemTypeNames().size(), 6u);
    EXPECT_EQ (getStemTypeName (2), "Bass");
}
