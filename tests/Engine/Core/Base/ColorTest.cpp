// ZKColor: stored blue first, all zero when made, compared exactly.
#include <gtest/gtest.h>

#include <cstddef>

#include "Core/Base/ZK_Color.h"

namespace {

using Zelkor::ZKColor;

// Two tests fix the order of the four floats in memory and the meaning of == and !=.
TEST(ColorTest, StoredBlueFirstAndZeroWhenMade) {
    const ZKColor none;
    EXPECT_EQ(none, (ZKColor{0, 0, 0, 0}));
    // Braces fill b, g, r, a in that order, so the third value, 1.0, is red and the first, 0.25,
    // is blue.
    const ZKColor color{0.25f, 0.5f, 1.0f, 0.75f};
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.b, 0.25f);
    EXPECT_EQ(offsetof(ZKColor, b), 0u);
    EXPECT_EQ(offsetof(ZKColor, a), 3 * sizeof(float));
}

TEST(ColorTest, EqualityIsExact) {
    const ZKColor color{10, 20, 30, 40};
    EXPECT_TRUE(color == (ZKColor{10, 20, 30, 40}));
    EXPECT_FALSE(color != (ZKColor{10, 20, 30, 40}));
    EXPECT_TRUE(color != (ZKColor{10, 20, 30, 40.001f})); // alpha alone differs
    EXPECT_TRUE(color != (ZKColor{30, 20, 10, 40}));
}

} // namespace
