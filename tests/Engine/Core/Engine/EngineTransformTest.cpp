// The engine's matrix helpers and transforms, and the software pipeline's
// transform stage: outcodes, ClipFlags, projection clamped to the viewport,
// the screen mapping, and Project.
#include "Core/Scene/ZK_Camera.h"
#include "Core/Engine/ZK_Engine.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace Zelkor {
namespace {

// Elements are compared one by one so that a failure names its row and column. The tolerance takes
// up float rounding from sines, cosines and products; results that must be exact use EXPECT_EQ on
// the whole matrix instead.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

// D3DXVec3TransformCoord takes the point as a row vector with w = 1 and divides by the resulting
// w, so the translation in _41 to _43 counts.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, D3DXVECTOR3 p) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

TEST(ZKEngineMatrices, MultiplyAppliesSecondArgumentFirst) {
    D3DXMATRIX t, r, out;
    ZK.MatrixTranslate(&t, {10, 0, 0});
    ZK.MatrixRotate(&r, {0, 0, 90}); // roll 90 degrees
    // In D3DX row-vector terms the result is r * t. The other order would move (1, 0, 0) to (11,
    // 0, 0) and then roll it to (0, 11, 0), so the two expectations tell the orders apart.
    ZK.MatrixMultiply(&t, &r, &out);
    const D3DXVECTOR3 p = Apply(out, {1, 0, 0});
    EXPECT_NEAR(p.x, 10.0f, 1e-5f); // rotated to (0, 1, 0), then translated
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
}

TEST(ZKEngineMatrices, RotateUsesDegreesAndYawPitchRollAxes) {
    D3DXMATRIX ours, d3dx;
    ZK.MatrixRotate(&ours, {20, 30, 40});
    // D3DX takes yaw, pitch, roll in radians, while the engine's vector holds the angles about x,
    // y and z. The 30 from y therefore comes first and the 20 from x second.
    D3DXMatrixRotationYawPitchRoll(&d3dx, D3DX_PI * 30 / 180, D3DX_PI * 20 / 180,
                                   D3DX_PI * 40 / 180);
    ExpectMatrixNear(ours, d3dx);
    D3DXMATRIX s;
    ZK.MatrixScale(&s, {2, 3, 4});
    EXPECT_EQ(Apply(s, {1, 1, 1}), D3DXVECTOR3(2, 3, 4));
}

TEST(ZKEngineMatrices, InvertTransposeAndOrthonormalize) {
    D3DXMATRIX m, inv, product, identity;
    ZK.MatrixRotate(&m, {10, 20, 30});
    // A translation makes the inverse undo more than a rotation, and gives the orthonormalize
    // check below a value that must survive.
    m._41 = 5;
    ZK.MatrixInvert(&m, &inv);
    product = m * inv;
    ZK.MatrixIdentity(&identity);
    ExpectMatrixNear(product, identity);

    // The second row is twice the first, so the determinant is 0 and no inverse exists. The output
    // must then keep what it held before the call.
    D3DXMATRIX singular(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1), untouched = m;
    ZK.MatrixInvert(&singular, &untouched);
    EXPECT_EQ(untouched, m);

    D3DXMATRIX t;
    ZK.MatrixTranspose(&m, &t);
    EXPECT_EQ(t._12, m._21);

    // A pure rotation is left as it is; a drifted one comes back orthonormal
    // with its z axis direction kept.
    D3DXMATRIX clean = m;
    ZK.MatrixOrthonormalize(&clean);
    ExpectMatrixNear(clean, m);
    D3DXMATRIX drifted = m;
    drifted._11 *= 1.01f;
    drifted._22 += 0.02f;
    drifted._31 *= 1.05f;
    ZK.MatrixOrthonormalize(&drifted);
    D3DXMATRIX check = drifted;
    // Only the 3x3 part can be orthonormal. With 5 left in _41, the last diagonal element of check
    // * checkT would be 5 * 5 + 1 = 26 instead of 1.
    check._41 = check._42 = check._43 = 0;
    D3DXMATRIX checkT, shouldBeIdentity;
    D3DXMatrixTranspose(&checkT, &check);
    shouldBeIdentity = check * checkT;
    ExpectMatrixNear(shouldBeIdentity, identity, 1e-5f);
    // A mirrored matrix also gives the identity when multiplied by its transpose, but its
    // determinant is -1, so this check is needed as well.
    EXPECT_NEAR(D3DXMatrixDeterminant(&check), 1.0f, 1e-5f);
    EXPECT_EQ(drifted._41, 5.0f);
}

TEST(ZKEngineMatrices, TransformsKeepViewProjectionAndMarkInversesStale) {
    D3DXMATRIX view, projection, world;
    ZK.MatrixTranslate(&view, {0, 0, 50});
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, 1.0f, 100.0f);
    ZK.MatrixScale(&world, {2, 2, 2});
    // The 1 in _11 stands for an inverse already computed. A setter marks an inverse stale by
    // writing FLT_MAX there, and an inverse it does not affect keeps the 1.
    ZK.InverseViewMatrix._11 = 1;
    ZK.InverseProjectionMatrix._11 = 1;
    ZK.InverseViewProjectionMatrix._11 = 1;
    ZK.SetViewTransform(&view);
    EXPECT_EQ(ZK.InverseViewMatrix._11, FLT_MAX);
    EXPECT_EQ(ZK.InverseViewProjectionMatrix._11, FLT_MAX);
    EXPECT_EQ(ZK.InverseProjectionMatrix._11, 1.0f);
    // SetViewTransform has already left FLT_MAX here. Without putting the 1 back, the check after
    // SetProjectionTransform would pass even if that call did nothing.
    ZK.InverseViewProjectionMatrix._11 = 1;
    ZK.SetProjectionTransform(&projection);
    EXPECT_EQ(ZK.InverseProjectionMatrix._11, FLT_MAX);
    EXPECT_EQ(ZK.InverseViewProjectionMatrix._11, FLT_MAX);
    ExpectMatrixNear(ZK.ViewProjectionMatrix, view * projection);
    ZK.SetWorldTransform(&world);
    EXPECT_EQ(ZK.WorldMatrix, world);
}

class TransformStageTest : public testing::Test {
protected:
    void SetUp() override {
        camera.SetNearClip(10);
        camera.SetFarClip(1000);
        ZK.CurrentCamera = &camera;
        // 640 x 480 at the origin.
        viewport.Left = 0, viewport.Top = 0, viewport.Right = 639, viewport.Bottom = 479;
        viewport.Width = 640, viewport.Height = 480;
        viewport.HalfWidth = 320, viewport.HalfHeight = 240;
        viewport.CenterX = 320, viewport.CenterY = 240;
        ZK.CurrentViewport = &viewport;
        D3DXMatrixIdentity(&identity);
    }
    // The global ZK points at members of this fixture, which die with each test, so the pointers
    // are cleared. ScreenMapping is switched off so that later tests do not inherit it.
    void TearDown() override {
        ZK.CurrentCamera = nullptr;
        ZK.CurrentViewport = nullptr;
        ZK.Settings.ScreenMapping = 0;
    }

    ZKCamera camera;
    ZKViewport viewport;
    D3DXMATRIX identity;
};

TEST_F(TransformStageTest, OutcodeTableAndClipFlags) {
    // The near plane is 10 and the far plane 1000. At depth 100 a point leaves the sides once cx
    // or cy passes 100 in size, so -200 is left and 150 is top.
    const struct {
        D3DXVECTOR3 p;
        std::uint16_t outcode;
    } cases[] = {
        {{-900, 0, 5}, ZK_CLIP_NEAR}, // near wins, nothing else computed
        {{0, 0, 100}, 0},
        {{100, 0, 100}, 0}, // cx = cz is inside
        {{0, 0, 1001}, ZK_CLIP_FAR},
        {{-200, 150, 100}, ZK_CLIP_LEFT | ZK_CLIP_TOP},
    };
    ZK_VERTEX vertices[5];
    ZK_VERTEX_DATA data[5] = {};
    for (int i = 0; i < 5; ++i) {
        vertices[i] = {cases[i].p.x, cases[i].p.y, cases[i].p.z, 0, 0, 0, &data[i], 0, 0, 0};
    }
    // Starting with all bits set shows that the stage resets the flags for each list instead of
    // adding to old ones.
    ZK.Math.ClipFlags = 0xFFFF;
    ZK.Math.TransformVertexList(vertices, data, 5, identity);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(data[i].Outcode, cases[i].outcode) << "vertex " << i;
        EXPECT_EQ(data[i].State, 0xFBFF);
    }
    // The near vertex adds nothing; the others are ORed.
    EXPECT_EQ(ZK.Math.ClipFlags, unsigned(ZK_CLIP_FAR | ZK_CLIP_LEFT | ZK_CLIP_TOP));
    EXPECT_EQ(data[0].rhw, 0.0f);
    EXPECT_FLOAT_EQ(data[1].rhw, 0.01f);
    EXPECT_FLOAT_EQ(data[1].rhw2, 0.01f);
    EXPECT_FLOAT_EQ(data[1].sx, 320.0f);
    EXPECT_FLOAT_EQ(data[1].sy, 240.0f);
    EXPECT_FLOAT_EQ(data[2].sx, 639.0f); // 640 clamped to the right edge
}

TEST_F(TransformStageTest, MatrixAndScreenMapping) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0, 0, 100);
    ZK.Settings.ScreenMapping = 1;
    ZK.Settings.ScreenMapScaleX = 0.5f;
    ZK.Settings.ScreenMapOffsetX = 0.5f;
    ZK.Settings.ScreenMapScaleY = 0.5f;
    ZK.Settings.ScreenMapOffsetY = 0.5f;
    ZK_VERTEX_DATA d = {};
    const ZK_VERTEX v = {50, -25, 0, 0, 0, 0, &d, 0, 0, 0};
    ZK.Math.TransformVertexList(&v, &d, 1, m);
    EXPECT_FLOAT_EQ(d.cx, 50.0f);
    EXPECT_FLOAT_EQ(d.z, 100.0f);
    EXPECT_FLOAT_EQ(d.sx, 320.0f + 0.5f * 320.0f);
    EXPECT_FLOAT_EQ(d.sy, 240.0f + 0.25f * 240.0f);
    EXPECT_FLOAT_EQ(d.u, 0.75f);
    EXPECT_FLOAT_EQ(d.v, 0.625f);

    // Project takes a point already in camera space, so it gets the position after the translation
    // by 100 and must agree with the stage. Here x / z is 0.5 and y / z is -0.25, giving the
    // screen point (480, 300), since screen y grows downwards; the mapping gives 0.5 * 0.5 + 0.5 =
    // 0.75 for u and 0.25 * 0.5 + 0.5 = 0.625 for v.
    const D3DXVECTOR2 s = ZK.Math.Project({50, -25, 100});
    EXPECT_FLOAT_EQ(s.x, d.sx);
    EXPECT_FLOAT_EQ(s.y, d.sy);
}

} // namespace
} // namespace Zelkor
