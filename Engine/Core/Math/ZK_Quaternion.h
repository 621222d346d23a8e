// ZKQuaternion: the rotation record of rotation keys, entities and characters,
// scalar part first. Its matrix is the transpose of D3DX's for the same
// quaternion, and its slerp can add whole spins.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKQuaternion {
public:
    // (0, 1, 0, 0): not the identity; every user sets the value it needs.
    ZKQuaternion() = default;
    ZKQuaternion(float qw, float qx, float qy, float qz) : w(qw), x(qx), y(qy), z(qz) {}

    // Rotation by angle (radians) about the axis as passed (not normalised).
    void FromVector(const D3DXVECTOR3& axis, float angle);
    ZKQuaternion operator*(const ZKQuaternion& q) const; // Hamilton product this q
    ZKQuaternion operator-() const;                      // (0, -x, -y, -z)
    // result = a this + b target, not normalised; spin adds whole half-turns of path.
    void Slerp(ZKQuaternion* result, const ZKQuaternion& target, float t, int spin) const;
    void ToMatrix(D3DXMATRIX* m) const;

    float w = 0, x = 1, y = 0, z = 0;
};

} // namespace Zelkor
