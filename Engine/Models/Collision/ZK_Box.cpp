// Box extents of cylinders and the swept cylinder test: a vertical interval
// test on the heights, then a circle test in x and z over the same move.
#include "Models/Collision/ZK_Box.h"

#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

namespace {

// A zero vector has no direction, so it comes back unchanged instead of being divided by its zero
// length.
D3DXVECTOR3 Normalized(float x, float y, float z) {
    D3DXVECTOR3 v(x, y, z);
    const float length = D3DXVec3Length(&v);
    return length > 0.0f ? v / length : v;
}

} // namespace

void ZKBoxExtent::FromCylinder(const ZKCylinder& cylinder) {
    const D3DXVECTOR3& p = cylinder.Position;
    // Bottom and Top are offsets from Position.y, so the box centre is their middle and not
    // Position itself. With Position.y 10, Bottom 0 and Top 180 the centre lies at y 100 and the
    // half height is 90.
    Center = {p.x, p.y + (cylinder.Bottom + cylinder.Top) * 0.5f, p.z};
    Extent = {cylinder.Radius, (cylinder.Top - cylinder.Bottom) * 0.5f, cylinder.Radius};
}

void ZKBoxExtent::FromMovingCylinder(const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                                     const ZKCylinder& cylinder) {
    ZKCylinder placed = cylinder;
    ZKBoxExtent first, second;
    placed.Position = start;
    first.FromCylinder(placed);
    placed.Position = end;
    second.FromCylinder(placed);
    ZK.Collision.MergeBoxes(first, second, *this);
}

bool ZKCylinder::CollisionCheck(const D3DXVECTOR3& start, D3DXVECTOR3& end,
                                const ZKCylinder& moving, D3DXVECTOR3& normal, float& t) const {
    // Set before the early exits, so a miss reports the whole move. normal has no such promise:
    // the height test can write it before the circle test finds a miss.
    t = 1.0f;
    const float dy = end.y - start.y;
    const float sBot = Position.y + Bottom, sTop = Position.y + Top;
    const float mBot0 = start.y + moving.Bottom, mBot1 = end.y + moving.Bottom;
    const float mTop0 = start.y + moving.Top, mTop1 = end.y + moving.Top;
    // tmin and tmax bound the part of the move during which the cylinders overlap. Each test below
    // only narrows that span, and a hit needs some of it left.
    float tmin = 0.0f, tmax = 1.0f;

    if (sTop < mBot0 && sTop < mBot1)
        return false; // above throughout
    if (sBot > mTop0 && sBot > mTop1)
        return false; // below throughout

    // The strict signs on both sides keep dy from being zero here. With the top at 100 and the
    // mover's bottom going from 150 to 50, tau is (100 - 150) / -100 = 0.5.
    if (sTop < mBot0 && sTop > mBot1) { // comes down onto the top
        const float tau = (sTop - mBot0) / dy;
        if (tau > 0.0f) {
            normal = {0, 1, 0};
            tmin = tau;
        }
    } else if (sTop > mBot0 && sTop < mBot1) { // rises above the top
        const float tau = (sTop - mBot0) / dy;
        if (tau < 1.0f)
            tmax = tau;
    }
    if (sBot > mTop0 && sBot < mTop1) { // comes up into the bottom
        const float tau = (sBot - mTop0) / dy;
        if (tau > tmin) {
            normal = {0, -1, 0};
            tmin = tau;
        }
    } else if (sBot < mTop0 && sBot > mTop1) { // drops below the bottom
        const float tau = (sBot - mTop0) / dy;
        if (tau < tmax)
            tmax = tau;
    }
    if (tmax <= tmin)
        return false;

    const float d0x = start.x - Position.x, d0z = start.z - Position.z;
    // Adding the radii shrinks the mover to a point against one larger circle. c is negative when
    // that point starts inside the circle.
    const float r = moving.Radius + Radius;
    const float c = d0x * d0x + d0z * d0z - r * r;
    const float vx = end.x - start.x, vz = end.z - start.z;
    const float a = vx * vx + vz * vz;
    const float k = vx * d0x + vz * d0z;
    const float b = 2.0f * k;
    const float discriminant = b * b - 4.0f * a * c;

    // Already overlapping (or nearly touching) at the start.
    if (c < 1.0f && sBot - moving.Top < start.y && start.y < sTop - moving.Bottom) {
        // k is the dot product of the move and the offset from the axis, so only a move clearly
        // towards the axis is blocked. Moves outwards or along the side pass, which lets an
        // overlapping mover get free.
        if (k < -0.1f) {
            normal = Normalized(d0x, 0.0f, d0z);
            t = 0.0f;
            return true;
        }
        return false;
    }
    if (discriminant < 0.0f)
        return false;
    // Without sideways movement the roots below would divide by almost nothing. Outside the circle
    // that is a miss; inside it the height interval alone decides.
    if (a < 1e-8f) {
        if (c > 0.0f)
            return false;
    } else {
        const float s = std::sqrt(discriminant);
        // The larger root is where the circle is left, the smaller where it is entered. Going from
        // x -100 to 100 with r 50 gives an exit at 0.75 and an entry at 0.25.
        tmax = std::min(tmax, (s - b) / (2.0f * a));
        const float tau = -(b + s) / (2.0f * a);
        // The later entry is the real contact, so the side normal replaces the vertical one only
        // when the circle is reached after the height span.
        if (tau > tmin) {
            normal =
                Normalized(start.x + tau * vx - Position.x, 0.0f, start.z + tau * vz - Position.z);
            tmin = tau;
        }
        if (tmax <= tmin)
            return false;
    }

    const float tau = std::clamp(tmin - 0.001f, 0.0f, 1.0f);
    end = start + tau * (end - start);
    t = tau;
    return true;
}

} // namespace Zelkor
