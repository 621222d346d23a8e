// The shadow builders' geometry: boxes, the six-plane frustum, spheres, cones,
// the ray-box and three-plane intersections and the Graham-scan hull.
#include "Terrain/Shadows/ZK_ShadowGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zelkor {

namespace {

// A zero exponent: zero or too small to divide by.
bool ZeroExponent(float value) {
    // NaN and infinity are not caught here, so a caller that divides by the value tests for them
    // separately.
    const int kind = std::fpclassify(value);
    return kind == FP_ZERO || kind == FP_SUBNORMAL;
}

// The result is a true distance only when the plane's normal has unit length. Box faces and
// frustum planes here point inwards, so a negative value means outside that plane.
float PlaneDistance(const D3DXPLANE& plane, const D3DXVECTOR3& p) {
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

D3DXVECTOR3 PlaneNormal(const D3DXPLANE& plane) {
    return D3DXVECTOR3(plane.a, plane.b, plane.c);
}

} // namespace

// ---- Boxes ----------------------------------------------------------------------------

void ShadowBox::Merge(const D3DXVECTOR3& p) {
    // The default box starts reversed, at 1e33 and -1e33, so the first merged point replaces both
    // ends.
    Min.x = std::min(Min.x, p.x), Min.y = std::min(Min.y, p.y), Min.z = std::min(Min.z, p.z);
    Max.x = std::max(Max.x, p.x), Max.y = std::max(Max.y, p.y), Max.z = std::max(Max.z, p.z);
}

D3DXVECTOR3 ShadowBox::Corner(int i) const {
    // Corner 0 is the maximum and corner 7 the minimum. For i = 5, bits 0 and 2 are set, giving
    // Min.x, Max.y, Min.z.
    return D3DXVECTOR3(i & 1 ? Min.x : Max.x, i & 2 ? Min.y : Max.y, i & 4 ? Min.z : Max.z);
}

// A null array or a zero count returns the reversed empty box, with Min above Max.
ShadowBox ShadowBox::FromPoints(const D3DXVECTOR3* points, int count) {
    ShadowBox box;
    for (int i = 0; points && i < count; ++i)
        box.Merge(points[i]);
    return box;
}

// Two opposite corners per box are enough because the boxes share the same axes. An empty list
// returns the empty box.
ShadowBox ShadowBox::FromBoxes(const std::vector<ShadowBox>& boxes) {
    ShadowBox box;
    for (const ShadowBox& b : boxes) {
        box.Merge(b.Min);
        box.Merge(b.Max);
    }
    return box;
}

// After a rotation a different corner can be the extreme one, so all eight are taken. A box of -1
// to 1 turned 45 degrees about z grows to about 1.414 in x and y, looser than the shape inside it.
ShadowBox ShadowBox::Transformed(const ShadowBox& source, const D3DXMATRIX& matrix) {
    ShadowBox box(D3DXVECTOR3(3.3e33f, 3.3e33f, 3.3e33f),
                  D3DXVECTOR3(-3.3e33f, -3.3e33f, -3.3e33f));
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 corner = source.Corner(i);
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &corner, &matrix);
        box.Merge(p);
    }
    return box;
}

// Treats the box as six inward-facing planes, finds where the ray crosses each one and accepts a
// crossing that the other five planes contain. The value written is in multiples of the
// direction's length, and nothing is written when the result is false.
bool ShadowRayBox(const ShadowBox& box, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                  float* tOut) {
    const D3DXPLANE faces[6] = {{1, 0, 0, -box.Min.x}, {-1, 0, 0, box.Max.x},
                                {0, 1, 0, -box.Min.y}, {0, -1, 0, box.Max.y},
                                {0, 0, 1, -box.Min.z}, {0, 0, -1, box.Max.z}};
    float t = 0.0f;
    for (int f = 0; f < 6; ++f) {
        const float distance = PlaneDistance(faces[f], origin);
        if (ZeroExponent(distance)) {
            *tOut = t;
            return true;
        }
        const D3DXVECTOR3 normal = PlaneNormal(faces[f]);
        const float dot = D3DXVec3Dot(&normal, &direction);
        // A ray parallel to the face never crosses it, and the division below would be by zero.
        if (dot == 0.0f)
            continue;
        // Solves distance + t * dot = 0. With Min.x = 2, the origin at x = 0 and direction (1, 0,
        // 0), distance is -2 and dot is 1, so t = 2.
        t = -distance / dot;
        if (t < 0.0f)
            continue;
        const D3DXVECTOR3 hit = origin + direction * t;
        bool inside = true;
        // The small tolerance keeps a hit on a shared edge or corner from being lost to rounding.
        for (int other = 0; other < 6 && inside; ++other)
            if (other != f && PlaneDistance(faces[other], hit) + 0.00015f < 0.0f)
                inside = false;
        if (inside) {
            *tOut = t;
            return true;
        }
    }
    return false;
}

// Solves the three plane equations by Cramer's rule. For x = 2, y = 3 and z = 4 the d values are
// -2, -3 and -4 and det is 1, which gives (2, 3, 4). On failure the point is left unwritten.
bool ShadowPlanesIntersect(const D3DXPLANE& a, const D3DXPLANE& b, const D3DXPLANE& c,
                           D3DXVECTOR3* point) {
    const D3DXVECTOR3 na = PlaneNormal(a), nb = PlaneNormal(b), nc = PlaneNormal(c);
    D3DXVECTOR3 ab, bc, ca;
    D3DXVec3Cross(&ab, &na, &nb);
    D3DXVec3Cross(&bc, &nb, &nc);
    D3DXVec3Cross(&ca, &nc, &na);
    const float det = D3DXVec3Dot(&nc, &ab);
    if (ZeroExponent(det) || !std::isfinite(det))
        return false;
    *point = -(bc * a.d + ca * b.d + ab * c.d) / det;
    return true;
}

// Grows a sphere in one pass, so the result depends on the order of the points and may be larger
// than the smallest possible one. No points gives a zero radius at the origin.
ShadowSphere ShadowBoundingSphere(const std::vector<D3DXVECTOR3>& points) {
    ShadowSphere sphere;
    if (points.empty())
        return sphere;
    sphere.Center = points[0];
    for (std::size_t i = 1; i < points.size(); ++i) {
        const D3DXVECTOR3 offset = points[i] - sphere.Center;
        const float distance = D3DXVec3Length(&offset);
        if (distance <= sphere.Radius)
            continue;
        // The new sphere spans from the old far side to the point. From (0, 0, 0) with radius 0,
        // the point (4, 0, 0) gives radius 2 and centre (2, 0, 0).
        const float radius = (distance + sphere.Radius) * 0.5f;
        sphere.Center += offset * ((radius - sphere.Radius) / distance);
        sphere.Radius = radius;
    }
    return sphere;
}

// ---- The frustum ----------------------------------------------------------------------

ShadowFrustum::ShadowFrustum(const D3DXMATRIX& m) {
    // Points are row vectors, so clip x is the dot product with the first column and w with the
    // fourth. The condition x <= w then becomes a non-negative distance to plane c4 - c1.
    const D3DXVECTOR4 c1(m._11, m._21, m._31, m._41), c2(m._12, m._22, m._32, m._42),
        c3(m._13, m._23, m._33, m._43), c4(m._14, m._24, m._34, m._44);
    const D3DXVECTOR4 planes[6] = {c4 - c1, c4 + c1, c4 - c2, c4 + c2, c4 - c3, c4 + c3};
    for (int p = 0; p < 6; ++p) {
        D3DXPLANE plane(planes[p].x, planes[p].y, planes[p].z, planes[p].w);
        const float length = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
        if (length > 0.0f)
            plane =
                D3DXPLANE(plane.a / length, plane.b / length, plane.c / length, plane.d / length);
        Planes[p] = plane;
        // One bit per negative normal component, from which TestBox picks its two corners.
        Masks[p] = (plane.a < 0 ? 1u : 0u) | (plane.b < 0 ? 2u : 0u) | (plane.c < 0 ? 4u : 0u);
    }
    // Corner 5 joins planes 0, 2 and 4. A corner whose planes do not meet in one point keeps its
    // zero value.
    for (int i = 0; i < 8; ++i)
        ShadowPlanesIntersect(Planes[i & 4 ? 0 : 1], Planes[i & 2 ? 3 : 2], Planes[i & 1 ? 4 : 5],
                              &Corners[i]);
}

// Rejects only a sphere lying wholly behind one plane, so one just outside an edge or corner of
// the frustum can still pass.
bool ShadowFrustum::TestSphere(const ShadowSphere& sphere) const {
    for (const D3DXPLANE& plane : Planes)
        if (PlaneDistance(plane, sphere.Center) < -sphere.Radius)
            return false;
    return true;
}

// If even the furthest corner is behind a plane, the whole box is outside. For plane (-1, 0, 0, 4)
// and x from 3 to 5, that corner gives 1 and its opposite -1, so the box straddles the plane.
int ShadowFrustum::TestBox(const ShadowBox& box) const {
    bool intersecting = false;
    for (int p = 0; p < 6; ++p) {
        const std::uint32_t mask = Masks[p];
        // The corner furthest along the normal, and its opposite.
        const D3DXVECTOR3 far(mask & 1 ? box.Min.x : box.Max.x, mask & 2 ? box.Min.y : box.Max.y,
                              mask & 4 ? box.Min.z : box.Max.z);
        const D3DXVECTOR3 near(mask & 1 ? box.Max.x : box.Min.x, mask & 2 ? box.Max.y : box.Min.y,
                               mask & 4 ? box.Max.z : box.Min.z);
        if (PlaneDistance(Planes[p], far) < 0.0f)
            return 0;
        if (PlaneDistance(Planes[p], near) < 0.0f)
            intersecting = true;
    }
    return intersecting ? 2 : 1;
}

// Collects the moments at which the sphere touches each plane and tests the moved sphere at those
// moments, skipping the ones behind the start.
bool ShadowFrustum::TestSweptSphere(const ShadowSphere& sphere,
                                    const D3DXVECTOR3& direction) const {
    std::vector<float> ends;
    for (const D3DXPLANE& plane : Planes) {
        const D3DXVECTOR3 normal = PlaneNormal(plane);
        const float d = D3DXVec3Dot(&normal, &direction);
        const float a = PlaneDistance(plane, sphere.Center);
        if (d != 0.0f) {
            // Solves a + t * d = -Radius and a + t * d = Radius. With a = -5, radius 1 and d = 2,
            // the sphere touches at t = 2 and is past the plane at t = 3.
            const float t0 = (-sphere.Radius - a) / d, t1 = (sphere.Radius - a) / d;
            ends.push_back(std::min(t0, t1));
            ends.push_back(std::max(t0, t1));
        } else if (a <= sphere.Radius) {
            ends.push_back(0.0f);
            ends.push_back(1e32f);
        }
    }
    for (float t : ends) {
        if (t < 0.0f)
            continue;
        // At these moments the sphere only just touches a plane, so the enlarged radius keeps
        // rounding from rejecting it.
        ShadowSphere moved{sphere.Center + direction * t, sphere.Radius * 1.1f};
        if (TestSphere(moved))
            return true;
    }
    return false;
}

// ---- Cones ----------------------------------------------------------------------------

D3DXVECTOR3 ShadowUpFor(const D3DXVECTOR3& d) {
    // A look-at needs an up vector that is not parallel to its direction. For a unit d the switch
    // comes about 8 degrees from vertical.
    return std::fabs(d.y) > 0.99f ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
}

ShadowCone::ShadowCone() {
    D3DXMatrixIdentity(&LookAt);
}

ShadowCone::ShadowCone(const std::vector<ShadowBox>& boxes, const D3DXMATRIX& matrix,
                       const D3DXVECTOR3& apex, const D3DXVECTOR3& direction)
    : Apex(apex) {
    // Fit reads both Apex and Direction, so they are set before it runs.
    D3DXVec3Normalize(&Direction, &direction);
    Fit(boxes, matrix);
}

ShadowCone::ShadowCone(const std::vector<ShadowBox>& boxes, const D3DXMATRIX& matrix,
                       const D3DXVECTOR3& apex)
    : Apex(apex) {
    D3DXMatrixIdentity(&LookAt);
    // With no corners there is nothing to aim at, so Fit is skipped and the default angles and
    // depths stay.
    if (boxes.empty()) {
        Direction = D3DXVECTOR3(0, 0, -1);
        return;
    }
    std::vector<D3DXVECTOR3> corners;
    for (const ShadowBox& box : boxes)
        for (int i = 0; i < 8; ++i) {
            const D3DXVECTOR3 corner = box.Corner(i);
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &corner, &matrix);
            corners.push_back(p);
        }
    const D3DXVECTOR3 toCentre = ShadowBoundingSphere(corners).Center - apex;
    D3DXVec3Normalize(&Direction, &toCentre);
    Fit(boxes, matrix);
}

// Moves the corners into a space with the apex at the origin and the direction along z, then takes
// the widest angles and the depth range.
void ShadowCone::Fit(const std::vector<ShadowBox>& boxes, const D3DXMATRIX& matrix) {
    const D3DXVECTOR3 at = Apex + Direction;
    const D3DXVECTOR3 up = ShadowUpFor(Direction);
    D3DXMatrixLookAtLH(&LookAt, &Apex, &at, &up);
    D3DXMATRIX through;
    D3DXMatrixMultiply(&through, &matrix, &LookAt);
    Near = 1e32f;
    Far = 0.0f;
    float maxX = 0.0f, maxY = 0.0f;
    for (const ShadowBox& box : boxes)
        for (int i = 0; i < 8; ++i) {
            const D3DXVECTOR3 corner = box.Corner(i);
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &corner, &through);
            // x / z is the tangent of the angle off the axis for a corner in front of the apex. A
            // corner at (2, 1, 2) gives 1, a half-angle of 45 degrees in FovX.
            maxX = std::max(maxX, std::fabs(p.x / p.z));
            maxY = std::max(maxY, std::fabs(p.y / p.z));
            Near = std::min(Near, p.z);
            Far = std::max(Far, p.z);
        }
    FovX = std::atan(maxX);
    FovY = std::atan(maxY);
}

// ---- Hull -----------------------------------------------------------------------------

namespace {

// Must be set before the sort, since the comparison receives only the two points.
D3DXVECTOR2 g_hullPivot; // read by the angle sort

// Positive when the path from o through a to b turns left, zero when the three are in line.
float Cross(const D3DXVECTOR2& o, const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

float DistanceSq(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The pivot is the lowest point, so the others span at most a half turn around it and the sign of
// the turn gives a consistent order. Equal angles put the nearer point first.
bool ByAngle(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    const float turn = Cross(g_hullPivot, a, b);
    if (turn != 0.0f)
        return turn > 0.0f;
    return DistanceSq(g_hullPivot, a) < DistanceSq(g_hullPivot, b);
}

} // namespace

ShadowHull::ShadowHull(const void* data, int count, int stride) {
    // A record must hold at least the two floats copied below. Rejected input leaves the hull
    // empty.
    if (!data || count <= 0 || stride < 8)
        return;
    std::vector<D3DXVECTOR2> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        std::memcpy(&points[i], static_cast<const char*>(data) + i * stride, sizeof(D3DXVECTOR2));
    auto lowest = std::min_element(points.begin(), points.end(), [](auto& a, auto& b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    });
    g_hullPivot = *lowest;
    const D3DXVECTOR2 pivot = *lowest;
    std::vector<D3DXVECTOR2> rest;
    // Copies of the pivot have no angle around it and would upset the sort.
    for (const D3DXVECTOR2& p : points)
        if (p != pivot)
            rest.push_back(p);
    std::sort(rest.begin(), rest.end(), ByAngle);
    // Equal points share angle and distance, so sorting has made them neighbours.
    rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
    Points.push_back(pivot);
    for (const D3DXVECTOR2& p : rest) {
        bool inLine = false;
        // Drops earlier points until the newest makes a left turn. In the square (0,0), (2,0),
        // (2,2), (0,2), an inner point (1,1) is added after (2,0), then popped when (2,2) turns
        // right there.
        while (Points.size() >= 2 && !inLine) {
            const D3DXVECTOR2& below = Points[Points.size() - 2];
            const float turn = Cross(below, Points.back(), p);
            if (turn > 0.0f)
                break;
            if (turn < 0.0f) {
                Points.pop_back();
                continue;
            }
            // In line: the farther of the two stays.
            if (DistanceSq(below, p) > DistanceSq(below, Points.back()))
                Points.back() = p;
            inLine = true;
        }
        if (!inLine)
            Points.push_back(p);
    }
}

} // namespace Zelkor
