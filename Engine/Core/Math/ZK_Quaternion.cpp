// ZKQuaternion operations: axis-angle construction, the Hamilton product,
// slerp with extra spins, and the (transposed) rotation matrix.
#include "Core/Math/ZK_Quaternion.h"

#include <cmath>

namespace Zelkor {

// The half angle goes into both sine and cosine, so a unit axis gives a unit quaternion. A quarter
// turn about (0, 0, 1) gives w = z = 0.707.
void ZKQuaternion::FromVector(const D3DXVECTOR3& axis, float angle) {
    const float h = angle / 2.0f;
    const float s = std::sin(h);
    w = std::cos(h);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

ZKQuaternion ZKQuaternion::operator*(const ZKQuaternion& q) const {
    return {w * q.w - x * q.x - y * q.y - z * q.z, x * q.w + w * q.x + y * q.z - z * q.y,
            y * q.w + w * q.y + z * q.x - x * q.z, z * q.w + w * q.z + x * q.y - y * q.x};
}

ZKQuaternion ZKQuaternion::operator-() const {
    return {0.0f, -x, -y, -z};
}

void ZKQuaternion::Slerp(ZKQuaternion* result, const ZKQuaternion& target, float t,
                         int spin) const {
    float c = w * target.w + x * target.x + y * target.y + z * target.z;
    bool flip = false;
    // q and -q are the same rotation, so a negative dot product is mirrored to take the shorter
    // way, and b is negated below to match.
    if (c < 0.0f) {
        c = -c;
        flip = true;
    }
    float a, b;
    // Here sin(omega) is too near zero to divide by, so the weights turn linear. A c rounded above
    // 1 also lands here and never reaches acos.
    if (1.0f - c < 0.000001f) {
        a = 1.0f - t;
        b = t;
    } else {
        const float omega = std::acos(c);
        // With spin 1 and t = 1, a is 0 and b is -1: the path ends on -target, the same rotation.
        const float phi = omega + float(spin) * 3.14159274f;
        const float s = std::sin(omega);
        a = std::sin(omega - t * phi) / s;
        b = std::sin(t * phi) / s;
    }
    if (flip)
        b = -b;
    const ZKQuaternion r(a * w + b * target.w, a * x + b * target.x, a * y + b * target.y,
                         a * z + b * target.z);
    *result = r;
}

void ZKQuaternion::ToMatrix(D3DXMATRIX* m) const {
    const float n = w * w + x * x + y * y + z * z;
    // Dividing by the squared length lets any non-zero quaternion through unnormalised; a zero one
    // gives s = 0 and the identity matrix.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    *m = D3DXMATRIX(1.0f - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y), 0.0f,
                    s * (x * y + w * z), 1.0f - s * (x * x + z * z), s * (y * z - w * x), 0.0f,
                    s * (x * z - w * y), s * (y * z + w * x), 1.0f - s * (x * x + y * y), 0.0f,
                    0.0f, 0.0f, 0.0f, 1.0f);
}

} // namespace Zelkor
