// D3DX math against hand-computed values: projections, look-at, inverse and
// decompose round trips, quaternion conversions and slerp, planes, colours and
// the strided array transforms.
#include "D3DX/Math/D3DX9Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute, not relative. Near 1 it leaves plenty of room for float rounding, but
// near 100 one float step is already about 7.6e-6, so larger values need a wider eps.
constexpr float kEps = 1e-5f;

// Uses EXPECT rather than ASSERT, so one run reports every wrong element with its row and column,
// which helps to tell a transposed matrix from a single bad term.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "at " << r << "," << c;
}

void ExpectVecNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// D3DXMatrixIdentity returns the pointer it was given; dereferencing it here copies the matrix out
// before the local goes away.
D3DXMATRIX Identity() {
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

// With row vectors the product scales first, then rotates, then translates. In that order the
// upper rows stay perpendicular with lengths 2, 3 and 4, which the decompose test relies on;
// scaling unevenly after the rotation would add shear. The determinant is 2 * 3 * 4 = 24, since
// rotation and translation contribute 1.
D3DXMATRIX SampleAffine() {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, 0.2f, 0.1f);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    return s * r * t;
}

struct ProjectionCase {
    const char* name;
    D3DXMATRIX actual;
    D3DXMATRIX expected;
};

TEST(D3DXMatrix, ProjectionsMatchPublishedFormulas) {
    D3DXMATRIX fov, fovRH, persp, ortho, offCenter;
    // The 90 degree field of view gives cot(45) = 1 for both scales. Depth uses zf / (zf - zn) =
    // 101 / 100 = 1.01, and the offset is -zn times that, -1.01.
    D3DXMatrixPerspectiveFovLH(&fov, D3DX_PI / 2, 1.0f, 1.0f, 101.0f);
    // Aspect 2 halves the x scale to 0.5. The right-handed form looks down -z, so the depth scale
    // and the w term change sign while the offset stays -1.01.
    D3DXMatrixPerspectiveFovRH(&fovRH, D3DX_PI / 2, 2.0f, 1.0f, 101.0f);
    // Width and height are measured at the near plane: 2 * 2 / 4 = 1 and 2 * 2 / 2 = 2. Depth
    // gives 12 / 10 = 1.2 and -2 * 1.2 = -2.4.
    D3DXMatrixPerspectiveLH(&persp, 4.0f, 2.0f, 2.0f, 12.0f);
    D3DXMatrixOrthoLH(&ortho, 200.0f, 100.0f, 1.0f, 11.0f);
    // Bottom is 480 and top is 0, so y points down as in pixel coordinates: (0, 0) maps to (-1, 1)
    // and (640, 480) to (1, -1). That is why the y scale is negative, 2 / (0 - 480) = -1 / 240.
    D3DXMatrixOrthoOffCenterLH(&offCenter, 0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f);
    const ProjectionCase cases[] = {
        {"fovLH", fov, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0}},
        {"fovRH", fovRH, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.01f, -1, 0, 0, -1.01f, 0}},
        {"perspLH", persp, {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.2f, 1, 0, 0, -2.4f, 0}},
        {"orthoLH", ortho, {0.01f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 0.1f, 0, 0, 0, -0.1f, 1}},
        {"offCenterLH",
         offCenter,
         {2.0f / 640, 0, 0, 0, 0, -1.0f / 240, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMatrixNear(c.actual, c.expected);
    }
}

TEST(D3DXMatrix, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 3, 1.6f, 10.0f, 1000.0f);
    D3DXVECTOR3 nearPoint(0, 0, 10), farPoint(0, 0, 1000), out;
    // Depth is only 0 to 1 after the division by w, which TransformCoord performs. Both checks
    // share one output because z is read before the next call overwrites it.
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &nearPoint, &p)->z, 0.0f, kEps);
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &farPoint, &p)->z, 1.0f, kEps);
}

TEST(D3DXMatrix, LookAtLHBuildsViewAxes) {
    D3DXMATRIX v;
    const D3DXVECTOR3 up(0, 1, 0), origin(0, 0, 0);
    const D3DXVECTOR3 eyeBack(0, 0, -10);
    // The eye looks along +z, so the view axes equal the world axes and only the translation
    // remains: minus the eye's distance along the view z axis, 10.
    D3DXMatrixLookAtLH(&v, &eyeBack, &origin, &up);
    ExpectMatrixNear(v, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});

    // Looking from +x at the origin: world +z is to the right, the origin 5 ahead.
    const D3DXVECTOR3 eyeSide(5, 0, 0);
    D3DXMatrixLookAtLH(&v, &eyeSide, &origin, &up);
    ExpectMatrixNear(v, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1});
    // One unit along world +z from the eye must land at view (1, 0, 0). This checks the axes and
    // the translation together, as the eye's own x of 5 has to cancel.
    D3DXVECTOR3 p(5, 0, 1), out;
    ExpectVecNear(*D3DXVec3TransformCoord(&out, &p, &v), {1, 0, 0});

    // The right-handed z axis points from the target to the eye, here (0, 0, -1), which also flips
    // x. The origin therefore lands at z = -10, in front of a right-handed viewer.
    D3DXMatrixLookAtRH(&v, &eyeBack, &origin, &up);
    ExpectMatrixNear(v, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -10, 1});
}

TEST(D3DXMatrix, RotationsFollowRowVectorConvention) {
    D3DXMATRIX ypr, y, x, z, axis;
    D3DXMatrixRotationYawPitchRoll(&ypr, D3DX_PI / 2, 0, 0);
    D3DXMatrixRotationY(&y, D3DX_PI / 2);
    ExpectMatrixNear(ypr, y);
    D3DXVECTOR3 v(1, 0, 0), out;
    // A quarter turn about y takes +x to -z. A matrix transposed for column vectors would give +z
    // instead, so the sign pins the convention; the x and z turns below do the same.
    ExpectVecNear(*D3DXVec3TransformNormal(&out, &v, &y), {0, 0, -1});
    D3DXMatrixRotationX(&x, D3DX_PI / 2);
    D3DXVECTOR3 vy(0, 1, 0);
    ExpectVecNear(*D3DXVec3TransformNormal(&out, &vy, &x), {0, 0, 1});
    D3DXMatrixRotationZ(&z, D3DX_PI / 2);
    ExpectVecNear(*D3DXVec3TransformNormal(&out, &v, &z), {0, 1, 0});

    // Roll first, then pitch, then yaw.
    D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, 0.2f, 0.1f);
    D3DXMatrixRotationZ(&z, 0.1f);
    D3DXMatrixRotationX(&x, 0.2f);
    D3DXMatrixRotationY(&y, 0.3f);
    ExpectMatrixNear(ypr, z * x * y);

    // The axis has length 2 on purpose: the result must still equal a plain y rotation, so the
    // function has to normalise the axis itself.
    const D3DXVECTOR3 yAxisLong(0, 2, 0);
    D3DXMatrixRotationAxis(&axis, &yAxisLong, 0.7f);
    D3DXMatrixRotationY(&y, 0.7f);
    ExpectMatrixNear(axis, y);
}

TEST(D3DXMatrix, MultiplyAppliesLeftOperandFirstAndAllowsAliasing) {
    D3DXMATRIX t, r, m;
    D3DXMatrixTranslation(&t, 10, 0, 0);
    D3DXMatrixRotationZ(&r, D3DX_PI / 2);
    D3DXMatrixMultiply(&m, &r, &t); // rotate, then translate
    D3DXVECTOR3 p(1, 0, 0), out;
    ExpectVecNear(*D3DXVec3TransformCoord(&out, &p, &m), {10, 1, 0});
    // The output is also the left operand, so the product must not read elements it has already
    // overwritten. The point goes (1, 0, 0) to (11, 0, 0) to (0, 11, 0), unlike the (10, 1, 0) of
    // the other order.
    D3DXMatrixMultiply(&t, &t, &r); // translate, then rotate; out aliases a
    ExpectVecNear(*D3DXVec3TransformCoord(&out, &p, &t), {0, 11, 0});
}

TEST(D3DXMatrix, InverseRoundTripAndSingular) {
    const D3DXMATRIX m = SampleAffine();
    D3DXMATRIX inv;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    // The determinant gets a wider tolerance because it sums products of magnitude around 24,
    // where rounding errors grow with the values.
    EXPECT_NEAR(det, 24.0f, 1e-3f);
    ExpectMatrixNear(m * inv, Identity(), 1e-5f);
    ExpectMatrixNear(inv * m, Identity(), 1e-5f);

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    // Starts as a copy of a known matrix so that a write by the failing call would show. A
    // singular input returns null and reports determinant 0, but leaves the output matrix as it
    // was.
    D3DXMATRIX untouched = m;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, m);
}

TEST(D3DXMatrix, TransposeAndIdentity) {
    const D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    EXPECT_EQ(t(0, 1), 5.0f);
    EXPECT_EQ(t(3, 0), 4.0f);
    // Transposing in place must not lose elements that are swapped across the diagonal; doing it
    // twice has to give back the original exactly.
    D3DXMatrixTranspose(&t, &t);
    EXPECT_EQ(t, m);
    t = Identity();
    EXPECT_TRUE(D3DXMatrixIsIdentity(&t));
    EXPECT_FALSE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMatrix, DecomposeRoundTrip) {
    const D3DXMATRIX m = SampleAffine();
    D3DXVECTOR3 scale, translation;
    D3DXQUATERNION rotation, expected;
    ASSERT_EQ(D3DXMatrixDecompose(&scale, &rotation, &translation, &m), S_OK);
    ExpectVecNear(scale, {2, 3, 4}, 1e-5f);
    ExpectVecNear(translation, {1, 2, 3});
    D3DXQuaternionRotationYawPitchRoll(&expected, 0.3f, 0.2f, 0.1f);
    // q and -q are the same rotation, so the dot product of two matching unit quaternions may be 1
    // or -1. Comparing components directly could fail on a correct result.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&rotation, &expected)), 1.0f, 1e-5f);

    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&t, translation.x, translation.y, translation.z);
    ExpectMatrixNear(s * r * t, m, 1e-5f);

    // A zero y scale leaves no direction for that row, so no rotation can be recovered and the
    // call must return a failing HRESULT, which is negative.
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    EXPECT_LT(D3DXMatrixDecompose(&scale, &rotation, &translation, &flat), 0);
}

TEST(D3DXQuaternion, MatrixConversionsAgree) {
    // The angles are yaw, pitch, roll. The first set gives a positive matrix trace, the second a
    // trace of about -0.25. The half turn in pitch has trace -1 and w near 0, where recovering a
    // quaternion by dividing by w would break down.
    const float angles[][3] = {{0.3f, 0.2f, 0.1f}, {2.5f, -1.0f, 3.0f}, {0, D3DX_PI, 0}};
    for (const auto& a : angles) {
        D3DXQUATERNION q, back;
        D3DXMATRIX fromAngles, fromQuat;
        D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
        D3DXMatrixRotationYawPitchRoll(&fromAngles, a[0], a[1], a[2]);
        D3DXMatrixRotationQuaternion(&fromQuat, &q);
        ExpectMatrixNear(fromQuat, fromAngles, 1e-5f);
        D3DXQuaternionRotationMatrix(&back, &fromAngles);
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&back, &q)), 1.0f, 1e-5f);
    }
}

TEST(D3DXQuaternion, MultiplyComposesLikeMatrices) {
    D3DXQUATERNION a, b, ab;
    const D3DXVECTOR3 ax(1, 0, 0), ay(0, 1, 0);
    D3DXQuaternionRotationAxis(&a, &ax, 0.5f);
    D3DXQuaternionRotationAxis(&b, &ay, 1.2f);
    // The left operand turns first, matching the row-vector matrix product ma * mb. This is the
    // reverse of the usual mathematical quaternion product, so swapping the arguments changes the
    // result.
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX ma, mb, mab;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    D3DXMatrixRotationQuaternion(&mab, &ab);
    ExpectMatrixNear(mab, ma * mb);
    EXPECT_EQ(a * b, ab);
}

TEST(D3DXQuaternion, SlerpHalfwayAndShortestPath) {
    D3DXQUATERNION id, quarter, out;
    D3DXQuaternionIdentity(&id);
    const D3DXVECTOR3 ay(0, 1, 0);
    D3DXQuaternionRotationAxis(&quarter, &ay, D3DX_PI / 2);
    D3DXQuaternionSlerp(&out, &id, &quarter, 0.5f);
    EXPECT_NEAR(out.x, 0.0f, kEps);
    // Halfway through 90 degrees is 45, and a quaternion stores half the angle: sin(22.5) =
    // 0.3826834 in y and cos(22.5) = 0.9238795 in w.
    EXPECT_NEAR(out.y, 0.3826834f, kEps);
    EXPECT_NEAR(out.z, 0.0f, kEps);
    EXPECT_NEAR(out.w, 0.9238795f, kEps);

    // The negated target is the same rotation: the path does not go the long way.
    const D3DXQUATERNION negated = -quarter;
    D3DXQuaternionSlerp(&out, &id, &negated, 0.5f);
    // Either sign of the result is accepted. The long way round would swap the magnitudes, giving
    // about 0.924 in y and 0.383 in w.
    EXPECT_NEAR(std::fabs(out.y), 0.3826834f, kEps);
    EXPECT_NEAR(std::fabs(out.w), 0.9238795f, kEps);

    D3DXQuaternionSlerp(&out, &id, &quarter, 1.0f);
    EXPECT_NEAR(D3DXQuaternionDot(&out, &quarter), 1.0f, kEps);
}

TEST(D3DXQuaternion, InverseConjugateAndAxisAngle) {
    // This quaternion is not of unit length: its squared length is 1 + 4 + 9 + 16 = 30. The
    // conjugate alone would leave w at 30, so the inverse must also divide by that.
    D3DXQUATERNION q(1, 2, 3, 4), inv, prod;
    D3DXQuaternionInverse(&inv, &q);
    D3DXQuaternionMultiply(&prod, &q, &inv);
    EXPECT_NEAR(prod.w, 1.0f, kEps);
    EXPECT_NEAR(prod.x, 0.0f, kEps);
    D3DXQUATERNION r;
    const D3DXVECTOR3 az(0, 0, 3);
    D3DXQuaternionRotationAxis(&r, &az, 1.0f);
    D3DXVECTOR3 axis;
    float angle = 0;
    D3DXQuaternionToAxisAngle(&r, &axis, &angle);
    EXPECT_NEAR(angle, 1.0f, kEps);
    // The returned axis is the raw vector part, not a unit vector: z is the sine of half the
    // angle. Callers needing a unit axis have to normalise it.
    EXPECT_NEAR(axis.z, std::sin(0.5f), kEps);
}

TEST(D3DXPlane, FromPointsNormalizeAndClassify) {
    D3DXPLANE p;
    const D3DXVECTOR3 a(0, 0, 5), b(1, 0, 5), c(0, 1, 5);
    // The normal is (b - a) x (c - a) = (0, 0, 1), and d is minus its dot product with a point on
    // the plane, -5. DotCoord adds d, giving 9 - 5 = 4, while DotNormal leaves it out and gives 9.
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    EXPECT_NEAR(p.a, 0, kEps);
    EXPECT_NEAR(p.b, 0, kEps);
    EXPECT_NEAR(p.c, 1, kEps);
    EXPECT_NEAR(p.d, -5, kEps);
    const D3DXVECTOR3 front(3, 4, 9);
    EXPECT_NEAR(D3DXPlaneDotCoord(&p, &front), 4.0f, kEps);
    EXPECT_NEAR(D3DXPlaneDotNormal(&p, &front), 9.0f, kEps);

    // Swapping two points flips the normal (winding decides the side).
    D3DXPlaneFromPoints(&p, &a, &c, &b);
    EXPECT_NEAR(p.c, -1, kEps);

    // The normal (0, 3, 4) has length 5, and d is divided by it too, 10 / 5 = 2; otherwise the
    // plane would move. A zero normal yields all zeros, d included, instead of a division by zero.
    D3DXPLANE scaled(0, 3, 4, 10), n;
    D3DXPlaneNormalize(&n, &scaled);
    EXPECT_NEAR(n.b, 0.6f, kEps);
    EXPECT_NEAR(n.c, 0.8f, kEps);
    EXPECT_NEAR(n.d, 2.0f, kEps);
    D3DXPLANE zero(0, 0, 0, 1);
    D3DXPlaneNormalize(&n, &zero);
    EXPECT_EQ(n, D3DXPLANE(0, 0, 0, 0));
}

TEST(D3DXPlane, IntersectLineAndTransform) {
    const D3DXPLANE p(0, 1, 0, -2); // y = 2
    const D3DXVECTOR3 v1(1, 0, 1), v2(1, 4, 3), flat(5, 0, 1);
    D3DXVECTOR3 hit;
    // y runs from 0 to 4 along the segment, so the plane is hit halfway, at (1, 2, 2). The second
    // line stays at y = 0, parallel to the plane, and returns null.
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &p, &v1, &v2), nullptr);
    ExpectVecNear(hit, {1, 2, 2});
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &p, &v1, &flat), nullptr);

    // Moving points up by 3 moves the plane to y = 5 (through the inverse transpose).
    D3DXMATRIX t, inv, invT;
    D3DXMatrixTranslation(&t, 0, 3, 0);
    D3DXMatrixInverse(&inv, nullptr, &t);
    D3DXMatrixTranspose(&invT, &inv);
    D3DXPLANE moved;
    D3DXPlaneTransform(&moved, &p, &invT);
    EXPECT_NEAR(moved.b, 1, kEps);
    EXPECT_NEAR(moved.d, -5, kEps);
}

TEST(D3DXVector, BasicsAndStridedArrays) {
    D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6), out;
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
    ExpectVecNear(*D3DXVec3Cross(&out, &a, &b), {-3, 6, -3});
    ExpectVecNear(*D3DXVec3Lerp(&out, &a, &b, 0.5f), {2.5f, 3.5f, 4.5f});
    D3DXVECTOR3 zero(0, 0, 0);
    ExpectVecNear(*D3DXVec3Normalize(&out, &zero), {0, 0, 0});
    EXPECT_EQ(2.0f * a, a + a);
    D3DXVECTOR2 v2(3, 4);
    EXPECT_FLOAT_EQ(D3DXVec2Length(&v2), 5.0f);

    // The padding makes the stride larger than the vector, so an implementation that steps by
    // sizeof(D3DXVECTOR3) would read or write the wrong elements.
    struct Record {
        D3DXVECTOR3 position;
        float pad[2];
    };
    Record in[3] = {{{1, 0, 0}, {7, 7}}, {{0, 1, 0}, {7, 7}}, {{0, 0, 1}, {7, 7}}};
    D3DXVECTOR4 transformed[3];
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 10, 20, 30);
    D3DXVec3TransformArray(transformed, sizeof(D3DXVECTOR4), &in[0].position, sizeof(Record), &t,
                           3);
    EXPECT_EQ(transformed[1], D3DXVECTOR4(10, 21, 30, 1));
    Record outRecords[3] = {};
    // Normals ignore the translation, so (0, 0, 1) stays put. The output records start zeroed, and
    // a pad still 0 shows that only the vector in each record is written.
    D3DXVec3TransformNormalArray(&outRecords[0].position, sizeof(Record), &in[0].position,
                                 sizeof(Record), &t, 3);
    ExpectVecNear(outRecords[2].position, {0, 0, 1});
    EXPECT_EQ(outRecords[2].pad[0], 0.0f);
}

// Catmull-Rom values worked by hand from
// 0.5 (2 v1 + (v2 - v0) s + (2 v0 - 5 v1 + 4 v2 - v3) s^2 + (3 v1 - v0 - 3 v2 + v3) s^3).
TEST(D3DXVector, CatmullRomPassesThroughTheInnerPoints) {
    struct Case {
        D3DXVECTOR3 v0, v1, v2, v3;
        float s;
        D3DXVECTOR3 expected;
    } cases[] = {
        {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, 0.0f, {1, 1, 0}},
        {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, 1.0f, {2, 0, 0}},
        {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, 0.5f, {1.5f, 0.5f, 0}},
        {{0, 0, 4}, {0, 0, 0}, {0, 0, 2}, {0, 0, 0}, 0.25f, {0, 0, 0.171875f}},
        // Evenly spaced points on a line: the spline is the line.
        {{-1, 2, 3}, {0, 2, 3}, {1, 2, 3}, {2, 2, 3}, 0.75f, {0.75f, 2, 3}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 out;
        EXPECT_EQ(D3DXVec3CatmullRom(&out, &c.v0, &c.v1, &c.v2, &c.v3, c.s), &out);
        ExpectVecNear(out, c.expected);
    }
}

// (x, y, 0, 1) x M over w: the third row never counts, the fourth column divides.
TEST(D3DXVector, Vec2TransformCoordDividesByW) {
    D3DXMATRIX projective = Identity();
    // For (1, 2) this gives x = 2 + 1 = 3, y = 6 - 1 = 5 and w = 0.5 * 2 + 1 = 2.
    projective._11 = 2, projective._22 = 3, projective._41 = 1, projective._42 = -1;
    projective._24 = 0.5f;
    projective._31 = 100, projective._32 = 100, projective._34 = 100; // z is 0
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 3, 4, 5);
    struct Case {
        D3DXMATRIX m;
        D3DXVECTOR2 v, expected;
    } cases[] = {
        {Identity(), {1, 2}, {1, 2}},
        {moved, {1, 2}, {4, 6}},
        {projective, {1, 2}, {1.5f, 2.5f}}, // (3, 5) / 2
        {projective, {0, 0}, {1, -1}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR2 out;
        EXPECT_EQ(D3DXVec2TransformCoord(&out, &c.v, &c.m), &out);
        EXPECT_NEAR(out.x, c.expected.x, kEps);
        EXPECT_NEAR(out.y, c.expected.y, kEps);
    }
}

// Scale, then turn about the centre, then move: points worked by hand.
TEST(D3DXMatrix, AffineTransformation2DScalesTurnsAboutTheCentreAndMoves) {
    const float quarter = 1.5707963f;
    // Scaling is about the origin and only the turn uses the centre. (1, 0) doubles to (2, 0),
    // turns about (1, 0) to (1, 1), then moves to (11, 21). Scaling about the centre would have
    // left the point fixed and ended at (11, 20).
    const D3DXVECTOR2 center(1, 0), move(10, 20);
    struct Case {
        float scaling;
        const D3DXVECTOR2* center;
        float rotation;
        const D3DXVECTOR2* translation;
        D3DXVECTOR2 point, expected;
    } cases[] = {
        {2, &center, quarter, &move, {1, 0}, {11, 21}},
        {2, &center, quarter, &move, {0, 0}, {11, 19}},
        {2, &center, quarter, &move, {0, 1}, {9, 19}},
        // Null centre and translation are the origin.
        {2, nullptr, quarter, nullptr, {1, 0}, {0, 2}},
        {3, nullptr, 0, nullptr, {1, 2}, {3, 6}},
        {1, &center, 2 * quarter, nullptr, {0, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        EXPECT_EQ(
            D3DXMatrixAffineTransformation2D(&m, c.scaling, c.center, c.rotation, c.translation),
            &m);
        D3DXVECTOR2 out;
        D3DXVec2TransformCoord(&out, &c.point, &m);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f);
        // z and w pass through untouched.
        EXPECT_EQ(m._33, 1.0f);
        EXPECT_EQ(m._44, 1.0f);
        EXPECT_EQ(m._13, 0.0f);
        EXPECT_EQ(m._43, 0.0f);
    }
}

TEST(D3DXColor, PacksAndUnpacksArgb) {
    // The packed order is alpha, red, green, blue from the high byte down: 0x80, 0xFF, 0x40, 0x00,
    // each divided by 255.
    const D3DXCOLOR c(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_EQ(DWORD(c), 0x80FF4000u);
    // Packing clamps each channel to 0..1 first, so 2 becomes 0xFF and -1 becomes 0. It then
    // rounds rather than truncates: 0.5 * 255 = 127.5 becomes 0x80.
    EXPECT_EQ(DWORD(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)), 0xFFFF0080u);
    const D3DCOLORVALUE& value = c;
    EXPECT_FLOAT_EQ(value.g, c.g);
}

} // namespace
