// ZKQuaternion: the product, axis-angle construction, the transposed matrix
// and slerp including the flipped and spinning cases.
#include "Core/Math/ZK_Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zelkor {
namespace QuaternionTestFile {
namespace {

// Checks ZKQuaternion against hand-worked values and against D3DX. Components are written w first,
// and ExpectQuatNear compares them one by one, so a quaternion and its four-component negation
// count as different even though they describe the same rotation. An eps of 0 demands exact
// equality, while the cases built from sines and cosines use the default tolerance. FromVector
// supplies the axis-angle inputs for the matrix, product and slerp tests.
void ExpectQuatNear(const ZKQuaternion& a, const ZKQuaternion& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.w, b.w, eps);
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(ZKQuaternion, DefaultsAndNegation) {
    const ZKQuaternion q;
    ExpectQuatNear(q, {0, 1, 0, 0}, 0);
    // Unary minus negates x, y and z but sets w to 0, so the slerp tests write out a full negation
    // by hand.
    ExpectQuatNear(-ZKQuaternion(0.5f, 1, 2, 3), {0, -1, -2, -3}, 0);
}

TEST(ZKQuaternion, ToMatrixIsTransposeOfD3DX) {
    ZKQuaternion q;
    q.FromVector({0, 0, 1}, 0.7f);
    D3DXMATRIX ours, theirs, transposed;
    q.ToMatrix(&ours);
    // D3DXQUATERNION takes w last, ZKQuaternion takes it first.
    const D3DXQUATERNION dq(q.x, q.y, q.z, q.w);
    D3DXMatrixRotationQuaternion(&theirs, &dq);
    D3DXMatrixTranspose(&transposed, &theirs);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(ours.m[r][c], transposed.m[r][c], 1e-6f);

    D3DXMATRIX m;
    // The norm is 0 here, so dividing by it is impossible; the result has to be the identity.
    ZKQuaternion(0, 0, 0, 0).ToMatrix(&m);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(m, identity);

    // A non-unit quaternion still gives a rotation (divided by the norm).
    ZKQuaternion(2, 0, 0, 0).ToMatrix(&m);
    EXPECT_EQ(m, identity);
}

TEST(ZKQuaternion, ProductMatchesHamilton) {
    const ZKQuaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    ExpectQuatNear(i * j, k, 0);
    ExpectQuatNear(j * i, {0, 0, 0, -1}, 0);
    ExpectQuatNear(i * i, {-1, 0, 0, 0}, 0);
    ZKQuaternion a, b;
    a.FromVector({0, 1, 0}, 0.4f);
    b.FromVector({0, 1, 0}, 0.6f);
    // Turns about one axis add up: 0.4 + 0.6 = 1.0.
    ZKQuaternion ab = a * b, expected;
    expected.FromVector({0, 1, 0}, 1.0f);
    ExpectQuatNear(ab, expected);
    // FromVector does not normalise the axis.
    ZKQuaternion longAxis;
    longAxis.FromVector({0, 2, 0}, D3DX_PI);
    // The half angle is pi/2, so y = 2 x sin(pi/2) = 2.
    EXPECT_NEAR(longAxis.y, 2.0f, 1e-6f);
}

TEST(ZKQuaternion, SlerpTable) {
    const ZKQuaternion p(1, 0, 0, 0);
    ZKQuaternion q;
    q.FromVector({0, 0, 1}, D3DX_PI / 2); // omega = pi/4
    // This is sin(omega), and also q.w and q.z, which is why the division cancels in the second
    // term of the spin case.
    const float s45 = std::sqrt(0.5f);
    const struct {
        const char* name;
        ZKQuaternion target;
        float t;
        int spin;
        ZKQuaternion expected;
    } cases[] = {
        {"start", q, 0.0f, 0, p},
        {"end", q, 1.0f, 0, q},
        {"half", q, 0.5f, 0, {std::cos(D3DX_PI / 8), 0, 0, std::sin(D3DX_PI / 8)}},
        // Spin 1 sweeps omega + pi: a = sin(-3pi/8)/sin(pi/4), b = sin(5pi/8)/sin(pi/4).
        {"spin",
         q,
         0.5f,
         1,
         {-std::sin(3 * D3DX_PI / 8) / s45 + std::sin(5 * D3DX_PI / 8), 0, 0,
          std::sin(5 * D3DX_PI / 8)}},
        // The target's negation is the same rotation: same halfway point.
        {"flipped",
         {-q.w, -q.x, -q.y, -q.z},
         0.5f,
         0,
         {std::cos(D3DX_PI / 8), 0, 0, std::sin(D3DX_PI / 8)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZKQuaternion r;
        p.Slerp(&r, c.target, c.t, c.spin);
        ExpectQuatNear(r, c.expected);
    }
}

TEST(ZKQuaternion, SlerpToOwnNegationStaysPut) {
    ZKQuaternion p;
    p.FromVector({0.6f, 0.8f, 0}, 1.1f);
    const ZKQuaternion minusP(-p.w, -p.x, -p.y, -p.z);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        ZKQuaternion r;
        p.Slerp(&r, minusP, t, 0);
        // Once the target's sign is flipped the angle is 0, and dividing by its sine would give no
        // usable number.
        ExpectQuatNear(r, p);
    }
}

} // namespace
} // namespace QuaternionTestFile
} // namespace Zelkor
