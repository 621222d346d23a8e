// ZKCamera: what SetActive publishes (view, projection, camera-space matrices,
// stale inverses) and a frustum whose planes classify points, spheres and
// boxes; angle mode, roll, dolly, keyframe paths and degenerate lenses.
#include "Core/Scene/ZK_Camera.h"
#include "Core/Engine/ZK_Engine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace Zelkor {
namespace CameraTestFile {
namespace {

// Compares element by element, and a failure prints the row and column. The tolerance absorbs
// float rounding in the matrix products.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    // D3DXMatrixIdentity returns the address of its argument, so the result is copied out before
    // the local matrix goes away.
    return *D3DXMatrixIdentity(&m);
}

// Fills the corners from Min/Max in the box's numbering, then transforms them
// by the identity (world space).
ZKBoundingBox MakeBox(D3DXVECTOR3 lo, D3DXVECTOR3 hi) {
    ZKBoundingBox box;
    box.Min = lo;
    box.Max = hi;
    const D3DXVECTOR3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                                    {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                                    {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    std::copy(std::begin(corners), std::end(corners), box.Corners);
    const D3DXMATRIX id = Identity();
    box.Transform(nullptr, 8, id, 0);
    return box;
}

ZKBoundingSphere MakeSphere(D3DXVECTOR3 center, float radius) {
    ZKBoundingSphere s;
    s.Center = center;
    s.Radius = radius;
    // The identity keeps world and local centre the same, so tests can give positions directly in
    // world space.
    s.Transform(Identity());
    return s;
}

class CameraTest : public testing::Test {
protected:
    // Looks along +z from (0, 0, -100): 90-degree lens, square, near 10, far 1000.
    void SetUp() override {
        // Nothing is activated here: tests change the lens first if they need to and then call
        // SetActive. With a 90-degree square lens the visible half-width equals the depth, so at
        // world z = 0, which is depth 100, the view reaches from -100 to 100 in x and y.
        camera.SetPosition({0, 0, -100});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 2);
        camera.SetAspectRatio(1.0f);
        camera.SetNearClip(10.0f);
        camera.SetFarClip(1000.0f);
    }
    // Tests activate this member or cameras on their own stack. Clearing the pointer keeps the
    // global engine from holding the address of a destroyed camera when the next test starts.
    void TearDown() override { ZK.CurrentCamera = nullptr; }

    ZKCamera camera;
};

TEST_F(CameraTest, DefaultsAsConstructed) {
    // A separate object, because SetUp has already changed the fixture's camera.
    const ZKCamera fresh;
    EXPECT_FLOAT_EQ(fresh.AspectRatio, 1.6f);
    EXPECT_FLOAT_EQ(fresh.LookDistance, 5000.0f);
    EXPECT_FLOAT_EQ(fresh.FarClip, 65535.0f);
    EXPECT_FLOAT_EQ(fresh.NearClip, 10.0f);
    EXPECT_FLOAT_EQ(fresh.FieldOfView, 1.0471976f);
    EXPECT_EQ(fresh.Mode, 1);
    EXPECT_EQ(fresh.UpVector, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(fresh.Name, "");

    // Cameras are resources of type 8, made and found through the registry.
    auto* created = dynamic_cast<ZKCamera*>(ZK.CreateResource("Overview", ZK_RESOURCE_CAMERA));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Type, 8);
    EXPECT_EQ(ZK.FindResource("Overview", ZK_RESOURCE_CAMERA), created);
    // After this call the pointer serves only as a spent handle; the lookup by name and type shows
    // that the registry has let go of it.
    ZK.DeleteResource(created);
    EXPECT_EQ(ZK.FindResource("Overview", ZK_RESOURCE_CAMERA), nullptr);
}

TEST_F(CameraTest, SetActivePublishesMatrices) {
    camera.SetActive();
    EXPECT_EQ(ZK.CurrentCamera, &camera);
    // Direct3D multiplies row vectors, so the translation is in the fourth row: an eye at z = -100
    // moves the world by +100.
    const D3DXMATRIX view(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 100, 1);
    ExpectMatrixNear(camera.ViewMatrix, view);
    ExpectMatrixNear(ZK.CameraViewMatrix, view);
    ExpectMatrixNear(ZK.ViewMatrix, view);
    ExpectMatrixNear(ZK.PerspectiveMatrix, Identity()); // 90 degrees, aspect 1
    ExpectMatrixNear(ZK.CameraMatrix, view);
    // q is far / (far - near). With -q * near in the fourth row, depth 10 maps to (10q - 10q) / 10
    // = 0 and depth 1000 to (1000q - 10q) / 1000 = 1.
    const float q = 1000.0f / 990.0f;
    const D3DXMATRIX projection(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q * 10.0f, 0);
    ExpectMatrixNear(ZK.CameraProjectionMatrix, projection);
    ExpectMatrixNear(ZK.ProjectionMatrix, projection);
    ExpectMatrixNear(ZK.ViewProjectionMatrix, view * projection);
    // FLT_MAX in the first element marks an inverse as out of date. If activation left the mark
    // out, a reader could go on using the inverse that belongs to the previous camera.
    EXPECT_EQ(ZK.InverseViewMatrix._11, FLT_MAX);
    EXPECT_EQ(ZK.InverseProjectionMatrix._11, FLT_MAX);
    EXPECT_EQ(ZK.InverseViewProjectionMatrix._11, FLT_MAX);
    EXPECT_EQ(camera.Direction, D3DXVECTOR3(0, 0, 1));
    // (0, 0, 1) x (0, 1, 0) is (-1, 0, 0), so Side points to the left of the image, not to the
    // right.
    EXPECT_EQ(camera.Side, D3DXVECTOR3(-1, 0, 0)); // Direction x UpVector

    // Aspect multiplies the vertical scale.
    camera.SetAspectRatio(2.0f);
    camera.SetActive();
    EXPECT_NEAR(ZK.PerspectiveMatrix._22, 2.0f, 1e-5f);
    EXPECT_NEAR(ZK.CameraProjectionMatrix._22, 2.0f, 1e-5f);
}

TEST_F(CameraTest, FrustumPlanesFaceInwardAndAreNormalised) {
    camera.SetActive();
    // Planes are stored in world space, with left at index 0, near at 4 and far at 5. A point is
    // on the inner side where a*x + b*y + c*z + d is positive; for the near plane that is z + 90 >
    // 0.
    const ZKPlane& nearPlane = camera.Frustum.Planes[4];
    EXPECT_NEAR(nearPlane.c, 1.0f, 1e-4f);
    EXPECT_NEAR(nearPlane.d, 90.0f, 1e-2f); // world z = -90
    const ZKPlane& farPlane = camera.Frustum.Planes[5];
    EXPECT_NEAR(farPlane.c, -1.0f, 1e-4f);
    EXPECT_NEAR(farPlane.d, 900.0f, 0.1f); // world z = 900
    const ZKPlane& left = camera.Frustum.Planes[0];
    EXPECT_NEAR(left.a, std::sqrt(0.5f), 1e-4f); // x >= -z in view space
    // With a unit normal the plane equation gives a true distance, which can be compared with a
    // sphere's radius. Left at (1, 0, 1), the left plane would report distances about 1.41 times
    // too large.
    for (const auto& p : camera.Frustum.Planes)
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-4f);
}

TEST_F(CameraTest, FrustumClassifiesPoints) {
    camera.SetActive();
    // The depth of a point is its z plus 100. At z = -95 it is 5, short of the near clip of 10; at
    // z = 950 it is 1050, past the far clip of 1000. The points at 99 lie just inside the side
    // planes, which stand at 100 for z = 0.
    const struct {
        D3DXVECTOR3 p;
        int inside;
    } cases[] = {
        {{0, 0, 0}, 1},   {{0, 0, -150}, 0}, // behind the eye
        {{0, 0, -95}, 0},                    // nearer than the near plane
        {{0, 0, 950}, 0},                    // beyond far
        {{50, 0, 0}, 1},  {{-99, 0, 0}, 1},  {{150, 0, 0}, 0}, {{0, 99, 0}, 1}, {{0, -150, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(camera.Frustum.ContainsPoint(c.p), c.inside)
            << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST_F(CameraTest, FrustumClassifiesSpheres) {
    camera.SetActive();
    // The results are 1 for wholly inside, 2 for touching a plane and 0 for outside.
    EXPECT_EQ(camera.Frustum.ContainsBoundingSphere(MakeSphere({0, 0, 0}, 5)), 1);
    EXPECT_EQ(camera.Frustum.ContainsBoundingSphere(MakeSphere({0, 0, -90}, 5)), 2); // on near
    EXPECT_EQ(camera.Frustum.ContainsBoundingSphere(MakeSphere({0, 0, -300}, 5)), 0);
    // Straddles the first (left) plane while wholly beyond far: the first
    // straddled plane decides.
    EXPECT_EQ(camera.Frustum.ContainsBoundingSphere(MakeSphere({-1250, 0, 1100}, 100)), 2);
    // Same depth but centred, so the side planes are passed cleanly and the far plane gets to
    // decide.
    EXPECT_EQ(camera.Frustum.ContainsBoundingSphere(MakeSphere({0, 0, 1100}, 100)), 0);
}

TEST_F(CameraTest, FrustumClassifiesBoxes) {
    camera.SetActive();
    // For boxes 1 means that some corner is inside, not that the whole box is: the third case
    // reaches far out of view and still gives 1. The result 2 covers boxes with no corner inside
    // that no single plane rejects, such as one enclosing the camera or one crossing the view from
    // side to side. The result 0 needs all corners behind the same plane.
    const struct {
        const char* name;
        D3DXVECTOR3 lo, hi;
        int expected;
    } cases[] = {
        {"inside", {-10, -10, -10}, {10, 10, 10}, 1},
        {"behind near", {-10, -10, -200}, {10, 10, -150}, 0},
        {"one corner in", {40, 40, 0}, {400, 400, 50}, 1},
        {"around camera", {-5000, -5000, -5000}, {5000, 5000, 5000}, 2},
        {"straddles left and right", {-2000, -1, 499}, {2000, 1, 501}, 2},
        {"right of view", {700, -10, 0}, {800, 10, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(camera.Frustum.ContainsBoundingBox(MakeBox(c.lo, c.hi)), c.expected);
    }
}

TEST_F(CameraTest, AngleModeRollAndDolly) {
    // In mode 0 the target is derived from the angles: with the default ones the camera looks
    // along -z, and the target lies LookDistance, 5000, in front of the eye.
    camera.SetMode(0);
    camera.SetPosition({1, 2, 3});
    camera.SetActive();
    EXPECT_NEAR(camera.Target.x, 1.0f, 1e-3f);
    EXPECT_NEAR(camera.Target.y, 2.0f, 1e-3f);
    EXPECT_NEAR(camera.Target.z, 3.0f - 5000.0f, 1e-2f);
    EXPECT_NEAR(camera.Direction.z, -1.0f, 1e-6f);
    // Kept as a copy, since the next activation overwrites ViewMatrix.
    const D3DXMATRIX unrolled = camera.ViewMatrix;

    camera.Roll = 90.0f;
    camera.SetActive();
    // The point has unequal x and y offsets from the eye, so a swapped axis or a wrong sign shows.
    // Unrolled it lands at (-6, 9, 53), and after the roll at (-9, -6, 53).
    D3DXVECTOR3 p(7, 11, -50), a, b;
    D3DXVec3TransformCoord(&a, &p, &unrolled);
    D3DXVec3TransformCoord(&b, &p, &camera.ViewMatrix);
    EXPECT_NEAR(b.x, -a.y, 1e-3f); // the image turns by 90 degrees
    EXPECT_NEAR(b.y, a.x, 1e-3f);
    EXPECT_NEAR(b.z, a.z, 1e-3f);

    const D3DXVECTOR3 target = camera.Target;
    camera.Dolly(10);
    // The dolly follows Direction, here -z, so the eye goes from 3 to -7.
    EXPECT_NEAR(camera.Position.z, -7.0f, 1e-4f);
    EXPECT_EQ(camera.Target, target); // mode 0: only the eye moves

    // Mode 1 ignores Roll; dolly moves the target along.
    ZKCamera lookAt;
    // Its target is still the origin, which is why the dolly by 10 below must leave it at z = 10.
    lookAt.SetPosition({0, 0, -100});
    lookAt.Roll = 90.0f;
    lookAt.SetActive();
    EXPECT_NEAR(lookAt.ViewMatrix._11, 1.0f, 1e-6f);
    lookAt.Dolly(10);
    EXPECT_NEAR(lookAt.Position.z, -90.0f, 1e-4f);
    EXPECT_NEAR(lookAt.Target.z, 10.0f, 1e-4f);

    // Other modes keep the last view matrix.
    lookAt.SetMode(5);
    // The eye is moved so that a rebuilt view matrix would differ from the kept one.
    lookAt.SetPosition({500, 500, 500});
    const D3DXMATRIX kept = lookAt.ViewMatrix;
    lookAt.SetActive();
    EXPECT_EQ(lookAt.ViewMatrix, kept);
}

TEST_F(CameraTest, DegenerateLensKeepsPreviousProjection) {
    camera.SetActive();
    const D3DXMATRIX before = ZK.CameraProjectionMatrix;
    // The clip range is only 0.005 deep, so far / (far - near) would be about 20001. Such a lens
    // is refused, and the engine's last good projection stays in force.
    camera.SetNearClip(100.0f);
    camera.SetFarClip(100.005f);
    camera.SetActive();
    EXPECT_EQ(ZK.CameraProjectionMatrix, before);
    // The clip planes are made sound again so that the tiny field of view alone is what gets
    // refused.
    camera.SetNearClip(10.0f);
    camera.SetFarClip(1000.0f);
    camera.SetFieldOfView(0.001f);
    camera.SetActive();
    EXPECT_EQ(ZK.CameraProjectionMatrix, before);
}

TEST_F(CameraTest, DegenerateFirstLensKeepsTheFrustumFinite) {
    // No projection was ever made: the first activation with a degenerate lens
    // has none to keep, so the frustum must not turn into NaN planes.
    ZK.CameraProjectionMatrix = D3DXMATRIX{};
    ZK.ProjectionMatrix = D3DXMATRIX{};
    ZKCamera first;
    first.SetPosition({0, 0, -100});
    first.SetTarget({0, 0, 0});
    first.SetNearClip(100.0f);
    first.SetFarClip(100.001f);
    first.SetActive();
    for (const ZKPlane& plane : first.Frustum.Planes) {
        EXPECT_TRUE(std::isfinite(plane.a) && std::isfinite(plane.b) && std::isfinite(plane.c) &&
                    std::isfinite(plane.d));
    }
    // A sound lens afterwards builds the planes; a degenerate one then keeps them.
    first.SetNearClip(10.0f);
    first.SetFarClip(1000.0f);
    first.SetFieldOfView(D3DX_PI / 2);
    first.SetAspectRatio(1.0f);
    first.SetActive();
    // A copy by value, as the checks below compare it with the frustum after the next calculation.
    const ZKFrustum sound = first.Frustum;
    EXPECT_EQ(sound.ContainsPoint({0, 0, 0}), ZKFrustum::Inside);
    D3DXMATRIX zero{};
    // The zero matrix is handed over directly, because SetActive would build a projection from the
    // sound lens. Planes taken from it would have normals of length zero, and normalising them
    // would divide by zero.
    ZK.SetProjectionTransform(&zero);
    first.CalculatePlanes(1, &ZK.ViewMatrix, &ZK.ProjectionMatrix);
    // Compared bit for bit: the planes must be left untouched, not rebuilt to something close.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&first.Frustum.Planes[i], &sound.Planes[i], sizeof(ZKPlane)), 0) << i;
    // Depth 5100 lies beyond the far clip of 1000, so the kept planes still reject it.
    EXPECT_EQ(first.Frustum.ContainsPoint({0, 0, 5000}), ZKFrustum::Outside);
}

TEST_F(CameraTest, AnimateFollowsPathWithAndWithoutLoop) {
    ZKCameraKeyframe* k0 = camera.Keyframes.AddKey();
    k0->Frame = 0;
    k0->FieldOfView = 1.0f;
    ZKCameraKeyframe* k1 = camera.Keyframes.AddKey();
    k1->Frame = 100;
    // Linear keys make the values at frame 50 exact halves: position 50, target 100, field of view
    // 1.5 and roll 20.
    k1->Flags = ZK_KEY_LINEAR;
    k1->Position = D3DXVECTOR3(100, 0, 0);
    k1->Target = D3DXVECTOR3(0, 200, 0);
    k1->FieldOfView = 2.0f;
    k1->Roll = 40.0f;

    camera.Animate(50);
    EXPECT_NEAR(camera.Position.x, 50.0f, 1e-4f);
    EXPECT_NEAR(camera.Target.y, 100.0f, 1e-4f);
    EXPECT_NEAR(camera.FieldOfView, 1.5f, 1e-6f);
    EXPECT_NEAR(camera.Roll, 20.0f, 1e-4f);
    camera.Animate(250);
    EXPECT_NEAR(camera.Position.x, 100.0f, 1e-4f); // held at the last frame
    // Only the switch changes between the two calls, so the same frame 250 gives first the held
    // end and then the wrapped position.
    camera.Loop = 1;
    camera.Animate(250);
    EXPECT_NEAR(camera.Position.x, 50.0f, 1e-4f); // 250 mod 100

    // A looping path that ends at frame 0 holds it instead of dividing by zero.
    ZKCamera still;
    still.Loop = 1;
    still.Keyframes.AddKey()->Position = D3DXVECTOR3(3, 4, 5);
    still.Animate(77);
    EXPECT_EQ(still.Position, D3DXVECTOR3(3, 4, 5));

    // A camera with no keys has nothing to follow and keeps the position it was given.
    ZKCamera empty;
    empty.SetPosition({9, 9, 9});
    empty.Animate(10);
    EXPECT_EQ(empty.Position, D3DXVECTOR3(9, 9, 9));
}

} // namespace
} // namespace CameraTestFile
} // namespace Zelkor
