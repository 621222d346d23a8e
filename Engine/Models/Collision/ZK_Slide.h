// Geometry of the ellipsoid collide-and-slide (ZKCollision::SlidePosition,
// TraceCheck, AddEntityToColliders in ZK_Slide.cpp): a ray that doubles as a
// plane with cached unit vector, length and constant, a convex polygon with
// its plane, and the contact records of one query. Everything here lives in
// ellipsoid space, where the moving ellipsoid is the unit sphere.
#pragma once

#include <cstdint>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

template <int N, typename T> class ray;
template <int N, typename T> class primitive;

// Origin and Vector are reached through setters so that the cached values
// cannot outlive a change. As a plane: through Origin with normal UnitVector.
template <> class ray<3, float> {
public:
    ray() = default;
    ray(const D3DXVECTOR3& origin, const D3DXVECTOR3& vector) : Origin(origin), Vector(vector) {}
    virtual ~ray() = default;

    const D3DXVECTOR3& GetOrigin() const { return Origin; }
    const D3DXVECTOR3& GetVector() const { return Vector; }
    void SetOrigin(const D3DXVECTOR3& origin) {
        Origin = origin;
        Invalidate();
    }
    void SetVector(const D3DXVECTOR3& vector) {
        Vector = vector;
        Invalidate();
    }

    float GetLength();
    // Zero for a zero vector.
    const D3DXVECTOR3& GetUnitVector();
    // -UnitVector . Origin
    float GetPlaneD();
    D3DXVECTOR3 PointAt(float t) { return Origin + GetUnitVector() * t; }
    // Positive in front of the plane.
    float DistanceToPlane(const D3DXVECTOR3& point) {
        return D3DXVec3Dot(&GetUnitVector(), &point) + GetPlaneD();
    }
    D3DXVECTOR3 ProjectOntoPlane(const D3DXVECTOR3& point) {
        return point - GetUnitVector() * DistanceToPlane(point);
    }
    // The distance along other's unit vector from other's origin to this
    // plane; false when other runs parallel to it.
    bool Intersect(ray& other, float& t);

private:
    void Invalidate() { UnitVectorValid = LengthValid = PlaneDValid = 0; }

    D3DXVECTOR3 Origin{0, 0, 0};
    D3DXVECTOR3 Vector{0, 0, 0};
    D3DXVECTOR3 UnitVector{0, 0, 0};
    float Length = 0;
    float PlaneD = 0;
    std::uint8_t UnitVectorValid = 0;
    std::uint8_t LengthValid = 0;
    std::uint8_t PlaneDValid = 0;
};

struct ZKPrimitiveVertex {
    float u = 0, v = 0; // Project2D's coordinates
    D3DXVECTOR3 Position{0, 0, 0};
    float Unused[4] = {};
};

template <> class primitive<3, float> {
public:
    virtual ~primitive() = default;

    // Plane through the first vertex with normal (V1 - V0) x (V2 - V1).
    void SetupPlane();
    // (u, v) per vertex from the two coordinates the normal's largest
    // component leaves (ties: x before y before z).
    virtual void Project2D(float a, float b);
    D3DXVECTOR3 Centroid() const;
    // Outside when one edge's side value exceeds tolerance and another is
    // below -tolerance; either winding works.
    bool PointInside(const D3DXVECTOR3& point, float tolerance);
    // The nearest point of the perimeter (edges from the last vertex on);
    // insideEdge tells whether it lies within an edge, and ends gets that
    // edge's ends, or the corner's two neighbours.
    D3DXVECTOR3 NearestPerimeterPoint(const D3DXVECTOR3& point, bool& insideEdge,
                                      D3DXVECTOR3 ends[2]);

    std::vector<ZKPrimitiveVertex> Vertices;
    ray<3, float> Plane;
};

enum : std::int32_t {
    ZK_CONTACT_FACE = 1,
    ZK_CONTACT_EDGE = 2,
    ZK_CONTACT_CORNER = 3,
    ZK_CONTACT_EMBEDDED = 4,
};

struct CollisionContact {
    primitive<3, float>* Primitive = nullptr;
    ray<3, float> SlidePlane; // Origin: the contact point; Vector: the sliding normal
    float Distance = 0;       // along the unit direction; negative when embedded
    std::int32_t Kind = 0;
};

} // namespace Zelkor
