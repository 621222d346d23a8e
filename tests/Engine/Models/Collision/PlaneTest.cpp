// ZKPlane: classification, normalisation and the value at a point.
#include "Models/Collision/ZK_Plane.h"

#include <gtest/gtest.h>

namespace Zelkor {
namespace {

TEST(ZKPlane, ClassifyNormalizeAndDistance) {
    const ZKPlane zero;
    EXPECT_EQ(zero.a, 0.0f);
    EXPECT_EQ(zero.d, 0.0f);
    ZKPlane p(0, 3, 4, -10); // 3y + 4z = 10
    EXPECT_EQ(p.ClassifyPoint({0, 0, 0}), ZK_NEGATIVE);
    EXPECT_EQ(p.ClassifyPoint({0, 2, 1}), ZK_ON_PLANE);
    EXPECT_EQ(p.ClassifyPoint({0, 2, 2}), ZK_POSITIVE);
    EXPECT_FLOAT_EQ(p.DistanceFromPoint4({0, 2, 2, 99}), 4.0f); // w ignored
    p.Normalize();
    EXPECT_FLOAT_EQ(p.b, 0.6f);
    EXPECT_FLOAT_EQ(p.c, 0.8f);
    EXPECT_FLOAT_EQ(p.d, -2.0f);
}

} // namespace
} // namespace Zelkor
