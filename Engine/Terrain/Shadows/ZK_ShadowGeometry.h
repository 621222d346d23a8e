// The geometry the shadow map's projection builders share: axis-aligned boxes,
// a frustum of six planes with its corners, bounding spheres and cones, a ray
// against a box, three planes meeting and the 2D convex hull. Plain values and
// free functions; nothing here touches the device or the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

// Minimum x, y, z then maximum x, y, z; empty until a point is merged.
struct ShadowBox {
    D3DXVECTOR3 Min{1e33f, 1e33f, 1e33f};
    D3DXVECTOR3 Max{-1e33f, -1e33f, -1e33f};

    ShadowBox() = default;
    ShadowBox(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum)
        : Min(minimum), Max(maximum) {}

    void Merge(const D3DXVECTOR3& point);
    D3DXVECTOR3 Center() const { return (Min + Max) * 0.5f; }
    // Bit 0 of i takes x from the minimum, bit 1 y, bit 2 z (else the maximum).
    D3DXVECTOR3 Corner(int i) const;

    static ShadowBox FromPoints(const D3DXVECTOR3* points, int count);
    static ShadowBox FromBoxes(const std::vector<ShadowBox>& boxes);
    // The box around the source's eight corners transformed as points (with
    // the division by w).
    static ShadowBox Transformed(const ShadowBox& source, const D3DXMATRIX& matrix);
};

// Whether the ray from `origin` along `direction` meets the box, and where.
bool ShadowRayBox(const ShadowBox& box, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                  float* t);

// The point the three planes share; false when they do not meet in one point.
bool ShadowPlanesIntersect(const D3DXPLANE& a, const D3DXPLANE& b, const D3DXPLANE& c,
                           D3DXVECTOR3* point);

struct ShadowSphere {
    D3DXVECTOR3 Center{0, 0, 0};
    float Radius = 0.0f;
};

ShadowSphere ShadowBoundingSphere(const std::vector<D3DXVECTOR3>& points);

class ShadowFrustum {
public:
    ShadowFrustum() = default; // cleared: every plane zero
    explicit ShadowFrustum(const D3DXMATRIX& matrix);

    bool TestSphere(const ShadowSphere& sphere) const;
    // 0 outside, 1 inside, 2 intersecting.
    int TestBox(const ShadowBox& box) const;
    // Whether the sphere moved along the direction ever meets the frustum.
    bool TestSweptSphere(const ShadowSphere& sphere, const D3DXVECTOR3& direction) const;

    // Normals of unit length; 0 right (c4 - c1), 1 left, 2 top, 3 bottom, 4 far, 5 near.
    D3DXPLANE Planes[6]{};
    std::uint32_t Masks[6] = {};
    // Corner i lies on plane 0 (bit 2) or 1, plane 3 (bit 1) or 2, plane 4 (bit 0) or 5.
    D3DXVECTOR3 Corners[8]{};
};

struct ShadowCone {
    D3DXVECTOR3 Direction{0, 0, 1};
    D3DXVECTOR3 Apex{0, 0, 0};
    float FovY = 0.0f; // half-angles, radians
    float FovX = 0.0f;
    float Near = 0.001f;
    float Far = 1.0f;
    D3DXMATRIX LookAt;

    ShadowCone();
    // Around the boxes' corners through `matrix`, from the apex along the direction.
    ShadowCone(const std::vector<ShadowBox>& boxes, const D3DXMATRIX& matrix,
               const D3DXVECTOR3& apex, const D3DXVECTOR3& direction);
    // As above, looking at the centre of the corners' bounding sphere.
    ShadowCone(const std::vector<ShadowBox>& boxes, const D3DXMATRIX& matrix,
               const D3DXVECTOR3& apex);

private:
    void Fit(const std::vector<ShadowBox>& boxes, const D3DXMATRIX& matrix);
};

// The up vector of a look-at towards d: y, or z when d is nearly vertical.
D3DXVECTOR3 ShadowUpFor(const D3DXVECTOR3& d);

// The convex hull of 2D points (x and y of each record, `stride` bytes apart),
// by Graham scan: counter-clockwise from the lowest point. The sort reads a
// process-wide pivot, so one hull is built at a time.
class ShadowHull {
public:
    ShadowHull(const void* points, int count, int stride = 12);
    std::vector<D3DXVECTOR2> Points;
};

} // namespace Zelkor
