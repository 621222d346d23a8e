// Small collision shapes: the axis-aligned box by its corners (ZKBox, what the
// ray's box test takes), by centre and half sizes (ZKBoxExtent, what the
// overlap tests of ZKCollision take), and the vertical cylinder with its swept
// cylinder-against-cylinder test.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKCylinder;

class ZKBox {
public:
    ZKBox() = default;
    ZKBox(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) : Max(maximum), Min(minimum) {}

    D3DXVECTOR3 Max{0, 0, 0};
    D3DXVECTOR3 Min{0, 0, 0};
};

class ZKBoxExtent {
public:
    ZKBoxExtent() = default;

    // The box around the cylinder at its own position.
    void FromCylinder(const ZKCylinder& cylinder);
    // The box around the cylinder placed at start and at end (its own position
    // is not used).
    void FromMovingCylinder(const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                            const ZKCylinder& cylinder);

    D3DXVECTOR3 Extent{0, 0, 0}; // half sizes
    D3DXVECTOR3 Center{0, 0, 0};
};

// A vertical cylinder: the disc of Radius around Position's (x, z), from
// Position.y + Bottom up to Position.y + Top.
class ZKCylinder {
public:
    ZKCylinder() = default;

    // Sweeps `moving` from start to end against this static cylinder. On a hit
    // end is moved back to the contact (0.001 of the move short), t is the
    // fraction of the move made and normal the contact normal; normal is left
    // as it was when the hit starts at t 0 without an entry event.
    bool CollisionCheck(const D3DXVECTOR3& start, D3DXVECTOR3& end, const ZKCylinder& moving,
                        D3DXVECTOR3& normal, float& t) const;

    float Bottom = 0;
    D3DXVECTOR3 Position{0, 0, 0};
    float Radius = 0;
    float Top = 0;
};

} // namespace Zelkor
