// Bounding box and sphere: radius, edges that follow copies, the two transform
// modes (outcodes against the current camera) and the sphere's radius rule.
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Engine/ZK_Engine.h"

#include <gtest/gtest.h>

namespace Zelkor {
namespace {

void FillUnitCube(ZKBoundingBox& box, float size = 1.0f) {
    box.Min = D3DXVECTOR3(0, 0, 0);
    box.Max = D3DXVECTOR3(size, size, size);
    for (int i = 0; i < 8; ++i) {
        const bool x = i == 1 || i == 2 || i == 5 || i == 6;
        const bool y = i == 2 || i == 3 || i == 6 || i == 7;
        const bool z = i >= 4;
        box.Corners[i] = D3DXVECTOR3(x ? size : 0, y ? size : 0, z ? size : 0);
    }
}

TEST(ZKBoundingBox, ConstructionRadiusAndEdges) {
    ZKBoundingBox box;
    EXPECT_EQ(box.Max, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(box.TransformedCorners[7], D3DXVECTOR4(0, 0, 0, 0));
    FillUnitCube(box);
    EXPECT_NEAR(box.CalculateRadius(), 0.8660254f, 1e-6f);
    EXPECT_EQ(box.Edges[4][0], &box.Corners[3]);
    EXPECT_EQ(box.Edges[4][1], &box.Corners[7]);
    EXPECT_EQ(box.TransformedEdges[11][0], &box.TransformedCorners[7]);
    // Every edge joins corners that differ on exactly one axis.
    for (const auto& e : ZKBoundingBox::EdgeTable) {
        const D3DXVECTOR3 d = box.Corners[e[1]] - box.Corners[e[0]];
        EXPECT_FLOAT_EQ(std::abs(d.x) + std::abs(d.y) + std::abs(d.z), 1.0f);
    }
}

TEST(ZKBoundingBox, CopiesPointAtTheirOwnCorners) {
    auto source = std::make_unique<ZKBoundingBox>();
    FillUnitCube(*source, 2.0f);
    ZKBoundingBox copy(*source);
    ZKBoundingBox assigned;
    assigned = *source;
    source.reset(); // the copies must not refer to it
    EXPECT_EQ(copy.Edges[0][1], &copy.Corners[1]);
    EXPECT_EQ(copy.Edges[0][1]->x, 2.0f);
    EXPECT_EQ(assigned.TransformedEdges[5][1], &assigned.TransformedCorners[6]);
    EXPECT_EQ(assigned.Max, D3DXVECTOR3(2, 2, 2));
}

class BoxTransformTest : public testing::Test {
protected:
    void TearDown() override { ZK.CurrentCamera = nullptr; }
};

TEST_F(BoxTransformTest, FlagZeroIsAPointTransformWithoutOutcodes) {
    ZKBoundingBox box;
    FillUnitCube(box);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 10, 20, 30);
    m._44 = 2; // all four components are kept
    std::int32_t outcodes[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    box.Transform(outcodes, 8, m, 0);
    EXPECT_EQ(box.TransformedCorners[6], D3DXVECTOR4(11, 21, 31, 2));
    for (auto code : outcodes)
        EXPECT_EQ(code, 7);
}

TEST_F(BoxTransformTest, CameraSpaceOutcodes) {
    ZKCamera camera;
    camera.SetNearClip(10);
    camera.SetFarClip(100);
    ZK.CurrentCamera = &camera;

    ZKBoundingBox box;
    // Corners chosen one per case; the box shape does not matter here.
    box.Corners[0] = D3DXVECTOR3(-500, 0, 5);  // nearer than near, far left
    box.Corners[1] = D3DXVECTOR3(0, 0, 50);    // inside
    box.Corners[2] = D3DXVECTOR3(60, 0, 50);   // right
    box.Corners[3] = D3DXVECTOR3(0, -60, 50);  // bottom
    box.Corners[4] = D3DXVECTOR3(0, 0, 200);   // far
    box.Corners[5] = D3DXVECTOR3(-50, 50, 50); // on two sides: inside
    box.Corners[6] = D3DXVECTOR3(0, 0, 10);    // exactly at near: not near
    box.Corners[7] = D3DXVECTOR3(0, 0, 50);    // beyond the count
    box.TransformedCorners[1].w = 9;
    std::int32_t outcodes[8] = {};
    outcodes[7] = -1;
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    id._14 = 5; // the fourth column is not used
    box.Transform(outcodes, 7, id, 1);
    const std::int32_t expected[8] = {
        ZK_CLIP_NEAR, 0, ZK_CLIP_RIGHT, ZK_CLIP_BOTTOM, ZK_CLIP_FAR, 0, 0, -1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(outcodes[i], expected[i]) << "corner " << i;
    EXPECT_EQ(box.TransformedCorners[1].w, 9.0f); // w keeps its value

    // Counts beyond 8 are clamped rather than written past the corners.
    std::int32_t many[16] = {};
    many[8] = 1234;
    box.Transform(many, 16, id, 1);
    EXPECT_EQ(many[8], 1234);
}

TEST(ZKBoundingSphere, TransformRadiusTable) {
    const struct {
        const char* name;
        D3DXMATRIX m;
        float radius;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 3},
        {"scale 2", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, 6},
        {"uneven scale", {1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, 12},
        {"rotation 90 about z", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 3},
        {"mirror", {-2, 0, 0, 0, 0, -2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1}, 3}, // floor is the radius
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZKBoundingSphere s;
        s.Center = D3DXVECTOR3(1, 0, 0);
        s.Radius = 3;
        s.Transform(c.m);
        EXPECT_FLOAT_EQ(s.TransformedRadius[0], c.radius);
        EXPECT_FLOAT_EQ(s.TransformedRadius[2], c.radius);
        EXPECT_FLOAT_EQ(s.TransformedRadius[3], 1.0f);
    }
    ZKBoundingSphere s;
    s.Center = D3DXVECTOR3(1, 2, 3);
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 10, 0, 0);
    s.Transform(t);
    EXPECT_EQ(s.TransformedCenter, D3DXVECTOR4(11, 2, 3, 1));
}

} // namespace
} // namespace Zelkor
