// ZKCollision's box and radius tests, box extents of cylinders and the swept
// cylinder test.
#include "Models/Collision/ZK_Collision.h"

#include <gtest/gtest.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"

namespace Zelkor {
namespace {

ZKBoxExtent Extent(D3DXVECTOR3 center, D3DXVECTOR3 extent) {
    ZKBoxExtent box;
    box.Center = center;
    box.Extent = extent;
    return box;
}

ZKCylinder Cylinder(D3DXVECTOR3 position, float radius, float bottom, float top) {
    ZKCylinder c;
    c.Position = position;
    c.Radius = radius;
    c.Bottom = bottom;
    c.Top = top;
    return c;
}

TEST(ZKCollision, BoxesOverlapStrictlyButRadiusTestsCountTouching) {
    const ZKBoxExtent unit = Extent({0, 0, 0}, {1, 1, 1});
    const struct {
        const char* name;
        D3DXVECTOR3 center;
        bool overlap;
    } cases[] = {
        {"same place", {0, 0, 0}, true},          {"touching on x", {2, 0, 0}, false},
        {"touching on z", {0, 0, -2}, false},     {"just inside", {1.999f, 1.999f, 1.999f}, true},
        {"apart on y only", {0, 2.5f, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZK.Collision.BoxesOverlap(unit, Extent(c.center, {1, 1, 1})), c.overlap);
    }

    // Entities whose objects have spheres of radius 1, 2 apart: touching collides.
    ZKObject object;
    object.BoundingSphere.Radius = 1;
    ZKEntity* a = ZK.CreateEntity(&object, "a");
    ZKEntity* b = ZK.CreateEntity(&object, "b");
    a->SetPosition({0, 0, 0});
    b->SetPosition({2, 0, 0});
    EXPECT_TRUE(ZK.Collision.EntityCollideRadius(*a, *b));
    b->SetPosition({1.9f, 1.9f, -1.9f}); // a cube test: the corner is inside
    EXPECT_TRUE(ZK.Collision.EntityCollideRadius(*a, *b));
    b->SetPosition({2.01f, 0, 0});
    EXPECT_FALSE(ZK.Collision.EntityCollideRadius(*a, *b));
    EXPECT_TRUE(ZK.Collision.SphereInEntity(*a, {0, 0, 1.5f}, 0.5f));
    EXPECT_FALSE(ZK.Collision.SphereInEntity(*a, {0, 0, 1.6f}, 0.5f));
    ZK.DeleteResource(a);
    ZK.DeleteResource(b);

    ZKSegment s1, s2;
    s1.BoundingSphere.TransformedRadius[0] = 3;
    s2.BoundingSphere.TransformedRadius[0] = 2;
    s2.BoundingSphere.TransformedCenter = {0, -5, 0, 1};
    EXPECT_TRUE(ZK.Collision.SegmentCollideRadius(s1, s2));
    s2.BoundingSphere.TransformedCenter = {0, -5.01f, 0, 1};
    EXPECT_FALSE(ZK.Collision.SegmentCollideRadius(s1, s2));
}

TEST(ZKCollision, MergedAndCylinderExtents) {
    ZKBoxExtent merged;
    ZK.Collision.MergeBoxes(Extent({0, 0, 0}, {1, 2, 3}), Extent({4, -1, 0}, {1, 1, 1}), merged);
    EXPECT_EQ(merged.Center, D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(merged.Extent, D3DXVECTOR3(3, 2, 3));

    const ZKCylinder c = Cylinder({5, 10, -5}, 2, -1, 3);
    ZKBoxExtent box;
    box.FromCylinder(c);
    EXPECT_EQ(box.Center, D3DXVECTOR3(5, 11, -5));
    EXPECT_EQ(box.Extent, D3DXVECTOR3(2, 2, 2));
    // The cylinder's own position plays no part in the moving extent.
    box.FromMovingCylinder({0, 0, 0}, {10, 0, 0}, c);
    EXPECT_EQ(box.Center, D3DXVECTOR3(5, 1, 0));
    EXPECT_EQ(box.Extent, D3DXVECTOR3(7, 2, 2));
}

TEST(ZKCylinder, SweptCylinders) {
    const ZKCylinder ground = Cylinder({0, 0, 0}, 5, 0, 10); // heights 0..10
    const ZKCylinder unit = Cylinder({99, 99, 99}, 1, 0, 2);
    const struct {
        const char* name;
        D3DXVECTOR3 start, end;
        bool hit;
        float t;
        D3DXVECTOR3 normal; // when hit; the caller's value is (7, 7, 7)
        D3DXVECTOR3 stop;   // end afterwards
    } cases[] = {
        // Falls from 20 to 0 onto the top at 10: half the move, 0.001 short.
        {"falls onto the top", {0, 20, 0}, {0, 0, 0}, true, 0.499f, {0, 1, 0}, {0, 10.02f, 0}},
        {"stays above", {0, 20, 0}, {0, 15, 0}, false, 1, {}, {0, 15, 0}},
        // Rises from -10 with its top at -8 up into the bottom at 0: 0.8 of the move.
        {"rises into the bottom", {0, -10, 0}, {0, 0, 0}, true, 0.799f, {0, -1, 0}, {0, -2.01f, 0}},
        // Slides in x at height 2 from -20 to 0: contact at x = -6 (radii 5 + 1).
        {"slides in from the side",
         {-20, 2, 0},
         {0, 2, 0},
         true,
         0.699f,
         {-1, 0, 0},
         {-6.02f, 2, 0}},
        {"passes beside", {-20, 2, 7}, {20, 2, 7}, false, 1, {}, {20, 2, 7}},
        // Already overlapping: moving apart is no hit, moving inwards is a hit at
        // t 0 with the horizontal normal, end unchanged.
        {"overlaps, moves apart", {5.5f, 2, 0}, {8, 2, 0}, false, 1, {}, {8, 2, 0}},
        {"overlaps, moves in", {5.5f, 2, 0}, {3, 2, 0}, true, 0, {1, 0, 0}, {3, 2, 0}},
        {"stands still beside", {-8, 2, 0}, {-8, 2, 0}, false, 1, {}, {-8, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXVECTOR3 end = c.end, normal(7, 7, 7);
        float t = -1;
        EXPECT_EQ(ground.CollisionCheck(c.start, end, unit, normal, t), c.hit);
        EXPECT_NEAR(t, c.t, 1e-4f);
        if (c.hit) {
            EXPECT_NEAR(normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(normal.y, c.normal.y, 1e-5f);
            EXPECT_NEAR(normal.z, c.normal.z, 1e-5f);
        } else {
            EXPECT_EQ(normal, D3DXVECTOR3(7, 7, 7));
        }
        EXPECT_NEAR(end.x, c.stop.x, 1e-3f);
        EXPECT_NEAR(end.y, c.stop.y, 1e-3f);
        EXPECT_NEAR(end.z, c.stop.z, 1e-3f);
    }
}

} // namespace
} // namespace Zelkor
