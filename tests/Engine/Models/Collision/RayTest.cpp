// ZKRay: from points, through a screen pixel, and against a camera-space
// triangle.
#include "Core/Engine/ZK_Engine.h"
#include "Models/Collision/ZK_Ray.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zelkor {
namespace {

class RayTest : public testing::Test {
protected:
    void TearDown() override { ZK.CurrentViewport = nullptr; }

    // Three vertices whose transformed (camera-space) positions are given.
    void SetTriangle(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
        const D3DXVECTOR3 p[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            data[i] = {};
            data[i].cx = p[i].x;
            data[i].cy = p[i].y;
            data[i].z = p[i].z;
            vertices[i] = {0, 0, 0, 0, 0, 0, &data[i], 0, 0, 0};
        }
    }

    ZK_VERTEX vertices[3];
    ZK_VERTEX_DATA data[3];
};

TEST_F(RayTest, FromPoints) {
    ZKRay ray;
    EXPECT_EQ(ray.Length, 0.0f);
    ASSERT_EQ(ray.FromPoints({1, 1, 1}, {1, 4, 5}), 1);
    EXPECT_FLOAT_EQ(ray.Length, 5.0f);
    EXPECT_FLOAT_EQ(ray.Direction.y, 0.6f);
    EXPECT_EQ(ray.FromPoints({2, 2, 2}, {2, 2, 2}), 0);
    EXPECT_EQ(ray.Direction, D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(ray.Length, 5.0f); // kept
}

TEST_F(RayTest, FromScreenCoordinatesInvertsTheProjection) {
    ZKViewport viewport;
    viewport.CenterX = 320, viewport.CenterY = 240;
    viewport.HalfWidth = 320, viewport.HalfHeight = 240;
    ZK.CurrentViewport = &viewport;
    ZKRay ray;
    ray.FromScreenCoordinates(480, 60);
    EXPECT_EQ(ray.Origin, D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(ray.End.x, 65535.0f * 0.5f);
    EXPECT_FLOAT_EQ(ray.End.y, 65535.0f * 0.75f);
    EXPECT_FLOAT_EQ(ray.End.z, 65535.0f);
    // The far point projects back onto the pixel.
    const D3DXVECTOR2 s = ZK.Math.Project(ray.End);
    EXPECT_NEAR(s.x, 480.0f, 1e-3f);
    EXPECT_NEAR(s.y, 60.0f, 1e-3f);

    ZK.CurrentViewport = nullptr;
    ZKRay untouched;
    untouched.FromScreenCoordinates(10, 10);
    EXPECT_EQ(untouched.Length, 0.0f);
}

TEST_F(RayTest, IntersectsTriangleTable) {
    ZKRay ray;
    ray.FromPoints({0, 0, 0}, {0, 0, 1000});
    const struct {
        const char* name;
        D3DXVECTOR3 a, b, c;
        int hit;
        float t;
    } cases[] = {
        {"facing", {-10, -10, 100}, {10, -10, 100}, {0, 10, 100}, 1, 100},
        {"reversed winding", {0, 10, 100}, {10, -10, 100}, {-10, -10, 100}, 1, 100},
        {"beside", {5, 5, 100}, {20, 5, 100}, {5, 20, 100}, 0, 100},
        {"beyond length", {-10, -10, 2000}, {10, -10, 2000}, {0, 10, 2000}, 0, 2000},
        {"behind origin", {-10, -10, -50}, {10, -10, -50}, {0, 10, -50}, 0, -50},
        {"tilted", {-10, -10, 90}, {10, -10, 90}, {0, 10, 110}, 1, 100},
        {"corner exactly", {0, 0, 100}, {10, 0, 100}, {0, 10, 100}, 1, 100},
        // Normal largest on x: solved on the y and z axes.
        {"edge-on plane", {0, -10, 50}, {0, 10, 50}, {0, 0, 150}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetTriangle(c.a, c.b, c.c);
        float t = -1;
        EXPECT_EQ(ray.IntersectsTriangle(&vertices[0], &vertices[1], &vertices[2], &t), c.hit);
        EXPECT_NEAR(t, c.t, 1e-3f);
    }

    SetTriangle({0, 0, 100}, {1, 1, 100}, {2, 2, 100}); // a line: no plane
    float t = -1;
    EXPECT_EQ(ray.IntersectsTriangle(&vertices[0], &vertices[1], &vertices[2], &t), 0);
    EXPECT_EQ(t, -1.0f);

    ZKRay slanted;
    slanted.FromPoints({0, 0, 0}, {100, 0, 100});
    SetTriangle({50, -10, 0}, {50, 10, 0}, {50, 0, 100}); // the plane x = 50
    EXPECT_EQ(slanted.IntersectsTriangle(&vertices[0], &vertices[1], &vertices[2], &t), 1);
    EXPECT_NEAR(t, 50.0f * std::sqrt(2.0f), 1e-3f);
}

} // namespace
} // namespace Zelkor
