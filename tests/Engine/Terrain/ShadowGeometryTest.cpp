// The shadow builders' geometry (boxes, rays, planes, frustum tests, cones,
// hull) and the four projection builders of the single shadow map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Terrain/Shadows/ZK_ShadowGeometry.h"
#include "Terrain/Shadows/ZK_ShadowMap.h"

namespace {

using namespace Zelkor;

// These tests check the shadow geometry against values worked out by hand, then the four
// projection builders of the shadow map. The first tests are free of engine state and call boxes,
// rays, planes, frustum, cones and hull directly. The builder tests share a fixture that gives the
// map an eye projection and an identity view, so view space equals world space. A test then sets
// the light direction and the caster or receiver boxes before it calls a builder, and reads the
// result from LightViewProjection or the map's other fields.
TEST(ShadowBoxTest, EmptyMergedCornersAndTransform) {
    ShadowBox box;
    // An empty box is inverted, minimum far above maximum, so the first merged point sets both
    // ends without a special case.
    EXPECT_EQ(box.Min.x, 1e33f);
    EXPECT_EQ(box.Max.z, -1e33f);
    box.Merge({1, 2, 3});
    box.Merge({-1, 5, 0});
    EXPECT_EQ(box.Min, D3DXVECTOR3(-1, 2, 0));
    EXPECT_EQ(box.Max, D3DXVECTOR3(1, 5, 3));
    EXPECT_EQ(box.Center(), D3DXVECTOR3(0, 3.5f, 1.5f));
    EXPECT_EQ(box.Corner(0), D3DXVECTOR3(1, 5, 3)); // all from the maximum
    // The bits of the index pick the minimum for an axis. Index 7 takes it on all three, and index
    // 1 on x alone.
    EXPECT_EQ(box.Corner(7), D3DXVECTOR3(-1, 2, 0));
    EXPECT_EQ(box.Corner(1), D3DXVECTOR3(-1, 5, 3));
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 10, 0, 0);
    const ShadowBox moved = ShadowBox::Transformed(box, shift);
    EXPECT_EQ(moved.Min, D3DXVECTOR3(9, 2, 0));
    EXPECT_EQ(moved.Max, D3DXVECTOR3(11, 5, 3));
    const ShadowBox both = ShadowBox::FromBoxes({box, moved});
    EXPECT_EQ(both.Max.x, 11);
    // Without boxes nothing is merged, so the result is still the inverted empty box.
    EXPECT_EQ(ShadowBox::FromBoxes({}).Min.x, 1e33f);
}

TEST(ShadowBoxTest, RayBoxIntersection) {
    const ShadowBox box(D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, 1, 1));
    struct Case {
        D3DXVECTOR3 origin, direction;
        bool hit;
        float t;
    };
    // The directions have unit length, so t is a distance. From x = -5 to the face at x = -1 it is
    // 4. A start on a face counts as a hit at 0, and from inside the face ahead is reported.
    const Case cases[] = {
        {{-1, 0, 0}, {1, 0, 0}, true, 0.0f},    // starting on a face
        {{-1, 0.5f, 0}, {0, 1, 0}, true, 0.0f}, // on it, running along it
        {{-5, 0, 0}, {1, 0, 0}, true, 4.0f},    // from outside, the near face
        {{0, 0, 0}, {0, 0, 1}, true, 1.0f},     // from inside, the face ahead
        {{-5, 3, 0}, {1, 0, 0}, false, 0.0f},   // passing beside
        {{5, 0, 0}, {1, 0, 0}, false, 0.0f},    // pointing away
    };
    for (const Case& c : cases) {
        // None of the hits expects -1, so a hit that leaves t unwritten fails the comparison. On a
        // miss t is not looked at.
        float t = -1;
        EXPECT_EQ(ShadowRayBox(box, c.origin, c.direction, &t), c.hit)
            << c.origin.x << "," << c.origin.y;
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t);
        }
    }
}

TEST(ShadowGeometryTest, ThreePlanesMeetInOnePointOrNone) {
    D3DXVECTOR3 p;
    // A plane holds the points with ax + by + cz + d = 0, so these are x = 2, y = 3 and z = -4.
    ASSERT_TRUE(ShadowPlanesIntersect({1, 0, 0, -2}, {0, 1, 0, -3}, {0, 0, 1, 4}, &p));
    EXPECT_EQ(p, D3DXVECTOR3(2, 3, -4));
    // The planes x = 2 and x = -3 are parallel and share no point with the third.
    EXPECT_FALSE(ShadowPlanesIntersect({1, 0, 0, -2}, {1, 0, 0, 3}, {0, 0, 1, 4}, &p));
}

TEST(ShadowGeometryTest, FrustumFromMatrixClassifiesBoxesAndSpheres) {
    D3DXMATRIX projection;
    // With 90 degrees and aspect 1 the side planes lie where |x| or |y| equals z, which makes the
    // cases below easy to work out.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1, 1, 100);
    const ShadowFrustum frustum(projection);
    for (int i = 0; i < 6; ++i) {
        // With unit normals a plane equation yields a true distance, which can be compared with a
        // sphere's radius.
        const float length = std::sqrt(frustum.Planes[i].a * frustum.Planes[i].a +
                                       frustum.Planes[i].b * frustum.Planes[i].b +
                                       frustum.Planes[i].c * frustum.Planes[i].c);
        EXPECT_NEAR(length, 1.0f, 1e-6f);
    }
    // Even corners on the near plane, odd on the far one; the near plane is
    // where clip z meets -w: q n / (q + 1) with q = 100 / 99.
    EXPECT_NEAR(frustum.Corners[0].z, 100.0f / 199.0f, 1e-4f);
    EXPECT_NEAR(frustum.Corners[1].z, 100.0f, 1e-2f);
    // At depth 100 the half-width is 100 * tan 45 degrees = 100.
    EXPECT_NEAR(std::fabs(frustum.Corners[7].x), 100.0f, 1e-2f);
    struct Case {
        ShadowBox box;
        int expected;
    };
    // The result is 0 for outside, 1 for inside and 2 for crossing. At z = 10 to 12 the view
    // reaches at most x = 12, so a box from x = 50 is out. The box ending at z = 0.5 stays just
    // short of the near plane at 100 / 199, about 0.5025.
    const Case cases[] = {
        {ShadowBox({-1, -1, 10}, {1, 1, 12}), 1},   // inside
        {ShadowBox({-1, -1, 200}, {1, 1, 210}), 0}, // beyond the far plane
        {ShadowBox({-1, -1, 90}, {1, 1, 110}), 2},  // across the far plane
        {ShadowBox({50, -1, 10}, {60, 1, 12}), 0},  // right of the view
        {ShadowBox({-1, -1, -5}, {1, 1, 0.5f}), 0}, // behind the near plane
        {ShadowBox({5, -1, 5}, {15, 1, 6}), 2},     // across the right plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.TestBox(c.box), c.expected) << c.box.Min.x << "," << c.box.Min.z;
    EXPECT_TRUE(frustum.TestSphere({{0, 0, 50}, 1}));
    EXPECT_FALSE(frustum.TestSphere({{0, 0, -50}, 1}));
    // A sphere behind the eye swept forward meets the frustum; swept sideways it does not.
    EXPECT_TRUE(frustum.TestSweptSphere({{0, 0, -50}, 1}, {0, 0, 1}));
    // Swept along x, the sphere stays between z = -51 and -49 and never gets in front of the eye.
    EXPECT_FALSE(frustum.TestSweptSphere({{0, 0, -50}, 1}, {1, 0, 0}));
    const ShadowFrustum cleared;
    for (const D3DXPLANE& plane : cleared.Planes)
        EXPECT_TRUE(plane.a == 0 && plane.b == 0 && plane.c == 0 && plane.d == 0);
}

TEST(ShadowGeometryTest, BoundingSphereAndCones) {
    // The third point lies inside the sphere spanned by the other two, so it changes neither
    // centre nor radius.
    const ShadowSphere sphere = ShadowBoundingSphere({{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}});
    EXPECT_NEAR(sphere.Radius, 1.0f, 1e-6f);
    EXPECT_NEAR(sphere.Center.x, 0.0f, 1e-6f);
    // A box straight ahead: symmetric half-angles, near and far its faces.
    const std::vector<ShadowBox> boxes = {ShadowBox({-1, -1, 9}, {1, 1, 11})};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The direction has length 2 while near and far are still expected as 9 and 11, so its length
    // must not scale the distances.
    const ShadowCone given(boxes, identity, {0, 0, 0}, {0, 0, 2});
    EXPECT_FLOAT_EQ(given.FovX, given.FovY);
    // The near face decides the angle: its half-width 1 at depth 9 is wider than the same
    // half-width at depth 11.
    EXPECT_FLOAT_EQ(given.FovX, std::atan(1.0f / 9.0f));
    EXPECT_FLOAT_EQ(given.Near, 9.0f);
    EXPECT_FLOAT_EQ(given.Far, 11.0f);
    const ShadowCone found(boxes, identity, {0, 0, 0});
    EXPECT_GT(found.Direction.z, 0.999f); // towards the corners' sphere, nearly ahead
    EXPECT_GE(found.FovX, given.FovX);
    // The direction found may lean a little off the axis, so the angle is only bounded, between
    // one and two times the symmetric one.
    EXPECT_LT(found.FovX, 2 * given.FovX);
    const ShadowCone none({}, identity, {0, 0, 0});
    EXPECT_EQ(none.Direction, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(none.FovX, 0.0f);
}

TEST(ShadowGeometryTest, HullOfASquareWithADuplicateAndAnInnerPoint) {
    struct Point {
        float x, y, z;
    };
    const Point points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},   {0.5f, 0.5f, 0},
                            {1, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}};
    // The size of a point is passed as the stride from one point to the next.
    const ShadowHull hull(points, 7, sizeof(Point));
    // The second (1, 0), the inner (0.5, 0.5) and (0.5, 0), which lies on an edge, are all
    // dropped. The four corners come counter-clockwise from (0, 0).
    ASSERT_EQ(hull.Points.size(), 4u);
    EXPECT_EQ(hull.Points[0], D3DXVECTOR2(0, 0));
    EXPECT_EQ(hull.Points[1], D3DXVECTOR2(1, 0));
    EXPECT_EQ(hull.Points[2], D3DXVECTOR2(1, 1));
    EXPECT_EQ(hull.Points[3], D3DXVECTOR2(0, 1));
}

// ---- The builders -------------------------------------------------------------------

class ShadowBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The camera's clip distances equal those of the projection below, so both describe the
        // same view.
        camera.NearClip = 1;
        camera.FarClip = 100;
        ZK.CurrentCamera = &camera;
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 1, 1, 100);
        map.SetEyeProjectionMatrix(projection);
        D3DXMATRIX view;
        D3DXMatrixIdentity(&view);
        map.SetViewMatrix(view);
    }
    void TearDown() override { ZK.CurrentCamera = nullptr; }
    // Clip-space x, y of a point through the light view-projection.
    D3DXVECTOR3 Project(const D3DXVECTOR3& p) {
        // TransformCoord divides by w, so the result can be compared directly with the map's range
        // of -1 to 1.
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &p, &map.LightViewProjection);
        return out;
    }
    ZKCamera camera;
    ZKShadowMap map;
    D3DXMATRIX projection;
};

TEST_F(ShadowBuilderTest, OrthographicFixedRangeSpansTheWholeView) {
    map.UnitCubeClip = false;
    map.SetAspectFactor(1);
    map.SetLightDirection({0, 0, 1});
    map.SetCasterBoxes({ShadowBox({-837.758056640625f, -837.758056640625f, 1},
                                  {837.758056640625f, 837.758056640625f, 800})});
    map.BuildOrthoShadowProjectionMatrix();
    const D3DXVECTOR3 corner = Project({837.758056640625f, 837.758056640625f, 1});
    EXPECT_NEAR(std::fabs(corner.x), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(corner.y), 1.0f, 1e-5f);
    // The direction points towards the light, here +z. The face at z = 800 is thus nearest to the
    // light and gets depth 0, and the one at z = 1 gets depth 1.
    EXPECT_NEAR(corner.z, 1.0f, 1e-5f);
    EXPECT_NEAR(Project({0, 0, 800}).z, 0.0f, 1e-5f);
    EXPECT_NEAR(Project({0, 0, 400.5f}).x, 0.0f, 1e-5f);
}

TEST_F(ShadowBuilderTest, NearlyParallelLightFallsBackToOrthographic) {
    map.SetLightDirection({0.3f, -0.2f, 1});
    map.SetCasterBoxes({ShadowBox({-5, -5, 10}, {5, 5, 20})});
    map.SetReceiverBoxes({ShadowBox({-20, -20, 5}, {20, 20, 60})});
    map.BuildOrthoShadowProjectionMatrix();
    const D3DXMATRIX ortho = map.LightViewProjection;
    for (float cosine : {0.9995f, -0.9995f}) {
        for (auto build :
             {&ZKShadowMap::BuildTSMProjectionMatrix, &ZKShadowMap::BuildLSPSMProjectionMatrix}) {
            // Clearing the matrix keeps an earlier result from passing for a new one.
            std::memset(&map.LightViewProjection, 0, sizeof(D3DXMATRIX));
            // Setting the cosine directly forces the fallback while the light direction stays the
            // one the reference matrix was built with. Both signs are tried, as a light from
            // behind is just as parallel to the view as one from ahead.
            map.LightAngleCosine = cosine;
            (map.*build)();
            EXPECT_EQ(0, std::memcmp(&map.LightViewProjection, &ortho, sizeof ortho)) << cosine;
        }
    }
}

TEST_F(ShadowBuilderTest, PerspectiveSlidesBackToTheMinimumInfinityDepth) {
    map.SetLightDirection({0, -1, 0.3f});
    map.SetReceiverBoxes({ShadowBox({-20, -1, 5}, {20, 1, 60})});
    map.BuildPSMProjectionMatrix();
    EXPECT_NEAR(map.SlideBack, 48.5001f, 1e-4f);
    // The near distance grows by the slide back: 1 + 48.5001.
    EXPECT_NEAR(map.Near, 49.5001f, 1e-4f);
}

TEST_F(ShadowBuilderTest, CosineFollowsTheLightAndTheView) {
    map.SetLightDirection({0, 0, 2});
    // The light direction of length 2 is normalised first, otherwise the cosine with the view axis
    // +z would be 2.
    EXPECT_FLOAT_EQ(map.LightAngleCosine, 1.0f);
    map.SetLightDirection({0, -1, 0});
    EXPECT_NEAR(map.LightAngleCosine, 0.0f, 1e-7f);
}

// With unit-cube clip every builder puts the receivers inside the map.
TEST_F(ShadowBuilderTest, UnitCubeClipKeepsTheReceiversInTheMap) {
    const std::vector<ShadowBox> receivers = {ShadowBox({-10, -2, 5}, {10, 2, 40})};
    map.SetReceiverBoxes(receivers);
    map.SetCasterBoxes({ShadowBox({-2, 2, 15}, {2, 6, 25})});
    // Towards the light, which is up and a little behind the eye.
    map.SetLightDirection({0.2f, 1, -0.4f});
    // Past this limit the trapezoidal and light-space builders could fall back to the orthographic
    // one, and the loop would test that one again. Here the cosine's size is about 0.4 / 1.095 =
    // 0.37.
    ASSERT_LT(std::fabs(map.LightAngleCosine), 0.999f);
    const struct {
        const char* name;
        void (ZKShadowMap::*build)();
    } builders[] = {{"orthographic", &ZKShadowMap::BuildOrthoShadowProjectionMatrix},
                    {"trapezoidal", &ZKShadowMap::BuildTSMProjectionMatrix},
                    {"perspective", &ZKShadowMap::BuildPSMProjectionMatrix},
                    {"light-space perspective", &ZKShadowMap::BuildLSPSMProjectionMatrix}};
    for (const auto& b : builders) {
        (map.*b.build)();
        float widest = 0;
        for (const ShadowBox& box : receivers)
            for (int i = 0; i < 8; ++i) {
                D3DXVECTOR4 p;
                const D3DXVECTOR3 corner = box.Corner(i);
                // This transform keeps w, so a corner behind the projection's eye is caught by the
                // check on w. After a division it could look as if it lay inside the map.
                D3DXVec3Transform(&p, &corner, &map.LightViewProjection);
                ASSERT_GT(p.w, 0.0f) << b.name;
                widest = std::max({widest, std::fabs(p.x / p.w), std::fabs(p.y / p.w)});
            }
        EXPECT_LE(widest, 1.0f + 1e-3f) << b.name;
        // The lower bound rules out a projection that keeps the receivers inside by shrinking them
        // to a small patch.
        EXPECT_GT(widest, 0.5f) << b.name << ": the receivers fill the map";
    }
}

} // namespace
