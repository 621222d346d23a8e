// The ellipsoid collide-and-slide: colliders gathered from an entity's octree,
// the contact query of a unit sphere against them (embedded, face, edge and
// corner contacts), the sliding loop and the single trace. Positions are
// divided by the ellipsoid's radii on the way in and multiplied on the way out.
#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Collision/ZK_Collision.h"
#include "Models/Collision/ZK_OctTree.h"

namespace Zelkor {

// Moves an ellipsoid through triangles by working in a space where it is a unit sphere. The radii
// must be set first, then the list cleared and entities added, because the stored triangles are
// already divided by the radii; SlidePosition or TraceCheck then runs against that list. Both rely
// on FindContacts, which returns the nearest contacts, several when they tie with different
// normals. SlidePosition moves to the contact, bends the motion and asks again, while TraceCheck
// stops after one query. The lists are shared static state, so one movement must finish before
// another begins.
std::vector<primitive<3, float>> ZKCollision::Colliders;
// Points into Colliders, so adding colliders, which may reallocate that vector, invalidates what
// is held here.
std::vector<primitive<3, float>*> ZKCollision::ExcludedPrimitives;

namespace {

// Slightly under the radius 1, so a sphere resting at distance 1 is treated as touching and can
// slide rather than be pushed out.
constexpr float EmbeddedLimit = 0.99999f;
constexpr float InsideTolerance = 1e-5f;
// Rounding can leave a touching sphere very slightly past a surface; travel down to this small
// negative value still counts as a contact.
constexpr float BehindLimit = -2e-5f;
constexpr float SameDistance = 1e-5f;
// Compared with the dot product of two unit normals, so values above it mean practically the same
// direction.
constexpr float SameNormal = 0.99999f;
constexpr int MaxPasses = 8;

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const D3DXVECTOR3& a) {
    return std::sqrt(Dot(a, a));
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& a) {
    const float l = Length(a);
    // A zero vector stays zero instead of becoming NaN, so a zero velocity can pass through the
    // queries.
    return l > 0 ? a / l : D3DXVECTOR3(0, 0, 0);
}

// Nearest point of segment a-b to x; inside tells whether it lies between the ends.
D3DXVECTOR3 NearestOnSegment(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& x,
                             bool& inside) {
    inside = false;
    const D3DXVECTOR3 edge = b - a;
    const float length = Length(edge);
    // A segment of no length has no interior and counts as a corner at a.
    if (length <= 0)
        return a;
    const D3DXVECTOR3 w = edge / length;
    const float s = Dot(w, x - a);
    if (s < 0)
        return a;
    if (s > length)
        return b;
    inside = true;
    return a + w * s;
}

// Distance along unit u from o to the unit sphere around c; false on a miss.
bool RayToUnitSphere(const D3DXVECTOR3& o, const D3DXVECTOR3& u, const D3DXVECTOR3& c, float& t) {
    const D3DXVECTOR3 oc = c - o;
    const float g = Dot(oc, u);
    const float d2 = Dot(oc, oc);
    // d2 - g * g is the squared distance of the centre from the line, so k is the squared half
    // chord. A centre 3 ahead gives g = 3, k = 1 and t = 2.
    const float k = 1 - (d2 - g * g);
    if (k < 0)
        return false;
    // The nearer crossing is taken, which is negative when o is inside the sphere or already
    // beyond it.
    t = g - std::sqrt(k);
    return true;
}

// The unit sphere at centre moving along unit u against the line of edge a-b:
// the travel t at which it first touches the edge between its ends, and the
// touching point. False when it never does (or moves along the edge).
bool SweepAgainstEdge(const D3DXVECTOR3& centre, const D3DXVECTOR3& u, const D3DXVECTOR3& a,
                      const D3DXVECTOR3& b, float& t, D3DXVECTOR3& point) {
    const D3DXVECTOR3 edge = b - a;
    const float length = Length(edge);
    if (length <= 0)
        return false;
    const D3DXVECTOR3 e = edge / length;
    const D3DXVECTOR3 d = centre - a;
    // Removing the parts along the edge reduces the sweep to a point meeting a unit circle, |dPerp
    // + uPerp * t| = 1.
    const D3DXVECTOR3 dPerp = d - e * Dot(d, e);
    const D3DXVECTOR3 uPerp = u - e * Dot(u, e);
    const float qa = Dot(uPerp, uPerp);
    if (qa < 1e-12f)
        return false;
    const float qb = 2 * Dot(dPerp, uPerp);
    const float qc = Dot(dPerp, dPerp) - 1;
    // From 3 units away, moving straight at the edge, qa = 1, qb = -6 and qc = 8. The discriminant
    // is 4 and t = (6 - 2) / 2 = 2, where the gap is exactly 1.
    const float discriminant = qb * qb - 4 * qa * qc;
    if (discriminant < 0)
        return false;
    t = (-qb - std::sqrt(discriminant)) / (2 * qa);
    const float s = Dot(centre + u * t - a, e);
    if (s <= 0 || s >= length) // the corners answer for the ends
        return false;
    point = a + e * s;
    return true;
}

// The sphere at c against the primitive: the nearest point q and whether the
// sphere reaches into it.
bool Embedded(primitive<3, float>& p, const D3DXVECTOR3& c, D3DXVECTOR3& q) {
    // No point of the polygon is nearer than its plane, so a distant plane settles the question
    // cheaply. The caller has already rejected centres behind the face.
    if (p.Plane.DistanceToPlane(c) > EmbeddedLimit)
        return false;
    q = p.Plane.ProjectOntoPlane(c);
    if (p.PointInside(q, 0))
        return true;
    bool insideEdge;
    D3DXVECTOR3 ends[2];
    // The foot of the perpendicular missed the polygon, so its nearest point lies on the border; q
    // is replaced even when the result is false.
    q = p.NearestPerimeterPoint(c, insideEdge, ends);
    return Length(q - c) <= EmbeddedLimit;
}

// Edge and corner contacts of the sphere's sweep against every edge and
// corner of the primitive, the earliest in front of the face; the sphere
// cannot pass an edge between two corners. False when none is met.
bool SweepAgainstBorder(primitive<3, float>& p, const D3DXVECTOR3& centre,
                        const D3DXVECTOR3& velocity, CollisionContact& contact, float& t) {
    const D3DXVECTOR3 u = Unit(velocity);
    const D3DXVECTOR3 n = p.Plane.GetUnitVector();
    bool found = false;
    const std::size_t count = p.Vertices.size();
    auto consider = [&](float travel, const D3DXVECTOR3& point, std::int32_t kind) {
        // From the touching point to the centre at the moment of touch. It becomes the slide
        // plane's normal, so it must not point behind the face and must oppose the motion.
        const D3DXVECTOR3 normal = centre + u * travel - point;
        if (travel < BehindLimit || Dot(normal, n) < 0 || !(Dot(normal, u) < 0) ||
            (found && !(travel < t)))
            return;
        found = true;
        t = travel;
        contact.Kind = kind;
        contact.SlidePlane = ray<3, float>(point, normal);
    };
    for (std::size_t i = 0; i < count; ++i) {
        // Edge i runs from the previous vertex to vertex i, wrapping to the last one for i = 0, so
        // each edge and each corner is tried once.
        const D3DXVECTOR3& a = p.Vertices[(i + count - 1) % count].Position;
        const D3DXVECTOR3& b = p.Vertices[i].Position;
        float travel;
        D3DXVECTOR3 point;
        if (SweepAgainstEdge(centre, u, a, b, travel, point))
            consider(travel, point, ZK_CONTACT_EDGE);
        // The first test drops corners the sphere is moving away from. Tracing back from the
        // corner along -u gives the same travel as moving the sphere to the corner.
        if (Dot(centre - b, velocity) <= 0 && RayToUnitSphere(b, -u, centre, travel))
            consider(travel, b, ZK_CONTACT_CORNER);
    }
    return found;
}

bool Excluded(const primitive<3, float>* p) {
    const auto& list = ZKCollision::ExcludedPrimitives;
    return std::find(list.begin(), list.end(), p) != list.end();
}

void KeepNearest(std::vector<CollisionContact>& contacts, CollisionContact& contact) {
    // The front entry sets the reference distance. Against 0.5, a contact at 0.4 replaces the
    // list, one at 0.6 is dropped and one at 0.500005 goes on to the normal check.
    if (contacts.empty() || contact.Distance < contacts.front().Distance - SameDistance) {
        contacts.clear();
        contacts.push_back(contact);
        return;
    }
    if (contact.Distance > contacts.front().Distance + SameDistance)
        return;
    const D3DXVECTOR3 n = contact.SlidePlane.GetUnitVector();
    // Neighbouring triangles of one flat surface would otherwise look like a crease and send
    // SlidePosition into its two-plane branch.
    for (CollisionContact& listed : contacts)
        if (Dot(n, listed.SlidePlane.GetUnitVector()) > SameNormal)
            return;
    contacts.push_back(contact);
}

} // namespace

// ---- ray<3, float> ----

float ray<3, float>::GetLength() {
    // Computed on first use and then reused; code that changes Vector must clear the valid flags
    // or the old values stay in use.
    if (!LengthValid) {
        Length = ::Zelkor::Length(Vector);
        LengthValid = 1;
    }
    return Length;
}

const D3DXVECTOR3& ray<3, float>::GetUnitVector() {
    if (!UnitVectorValid) {
        const float l = GetLength();
        UnitVector = l > 0 ? Vector / l : D3DXVECTOR3(0, 0, 0);
        UnitVectorValid = 1;
    }
    return UnitVector;
}

float ray<3, float>::GetPlaneD() {
    if (!PlaneDValid) {
        // Here the plane is n . x + D = 0, the opposite sign of d in a ZKPlane built from three
        // points.
        PlaneD = -Dot(GetUnitVector(), Origin);
        PlaneDValid = 1;
    }
    return PlaneD;
}

bool ray<3, float>::Intersect(ray& other, float& t) {
    const D3DXVECTOR3& n = GetUnitVector();
    const D3DXVECTOR3& u = other.GetUnitVector();
    const float nu = Dot(n, u);
    if (nu == 0)
        return false;
    // This ray acts as the plane and the other as the line. The result is a distance along the
    // other's unit vector and can be negative; parallel input leaves t unchanged.
    t = -(GetPlaneD() + Dot(n, other.Origin)) / nu;
    return true;
}

// ---- primitive<3, float> ----

void primitive<3, float>::SetupPlane() {
    if (Vertices.size() < 3) {
        Plane = ray<3, float>();
        return;
    }
    const D3DXVECTOR3& v0 = Vertices[0].Position;
    const D3DXVECTOR3& v1 = Vertices[1].Position;
    const D3DXVECTOR3& v2 = Vertices[2].Position;
    // The winding of the first three vertices decides the front. (0,0,0), (1,0,0), (0,1,0) gives
    // (1,0,0) x (-1,1,0) = (0,0,1). Further vertices are taken to lie in the same plane.
    Plane = ray<3, float>(v0, Cross(v1 - v0, v2 - v1));
}

void primitive<3, float>::Project2D(float a, float b) {
    const D3DXVECTOR3& n = Plane.GetUnitVector();
    // The axis the normal follows most is dropped, so the mapping does not flatten the polygon. A
    // normal of (0, 1, 0) maps x to u and z to v.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    for (ZKPrimitiveVertex& vertex : Vertices) {
        const D3DXVECTOR3& p = vertex.Position;
        if (ax >= ay && ax >= az)
            vertex.u = a * p.z, vertex.v = -b * p.y;
        else if (ay >= az)
            vertex.u = a * p.x, vertex.v = -b * p.z;
        else
            vertex.u = a * p.x, vertex.v = -b * p.y;
    }
}

D3DXVECTOR3 primitive<3, float>::Centroid() const {
    D3DXVECTOR3 sum(0, 0, 0);
    for (const ZKPrimitiveVertex& vertex : Vertices)
        sum += vertex.Position;
    return Vertices.empty() ? sum : sum / float(Vertices.size());
}

bool primitive<3, float>::PointInside(const D3DXVECTOR3& point, float tolerance) {
    const D3DXVECTOR3 n = Plane.GetUnitVector();
    bool above = false, below = false;
    const std::size_t count = Vertices.size();
    for (std::size_t i = 0; i < count; ++i) {
        const D3DXVECTOR3& q = Vertices[i].Position;
        const D3DXVECTOR3& p = Vertices[(i + 1) % count].Position;
        // m lies in the plane at right angles to the edge, so a point's height over the plane has
        // no effect on side.
        const D3DXVECTOR3 m = Cross(n, p - q);
        // n is unit length, so this is the distance from the edge line times the edge length; the
        // tolerance is scaled the same way.
        const float side = Dot(m, point) - Dot(m, q);
        above = above || side > tolerance;
        below = below || side < -tolerance;
    }
    // Being on one side of all edges is enough, whichever way the polygon is wound, but this holds
    // for convex polygons only.
    return !(above && below);
}

D3DXVECTOR3 primitive<3, float>::NearestPerimeterPoint(const D3DXVECTOR3& point, bool& insideEdge,
                                                       D3DXVECTOR3 ends[2]) {
    const std::size_t count = Vertices.size();
    D3DXVECTOR3 best = point;
    // A negative value marks that nothing has been found yet. On equal distances the earlier edge
    // wins.
    float bestDistance = -1;
    insideEdge = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = (i + count - 1) % count;
        const D3DXVECTOR3& a = Vertices[from].Position;
        const D3DXVECTOR3& b = Vertices[i].Position;
        bool inside;
        const D3DXVECTOR3 c = NearestOnSegment(a, b, point, inside);
        const float distance = Length(c - point);
        if (bestDistance >= 0 && !(distance < bestDistance))
            continue;
        best = c;
        bestDistance = distance;
        insideEdge = inside;
        if (inside) {
            ends[0] = a;
            ends[1] = b;
        } else {
            // The corner met and its two neighbours.
            const std::size_t corner = c == a ? from : i;
            // FindContacts checks these neighbours against the contact plane, so for a corner they
            // must not be the ends of the edge just measured.
            ends[0] = Vertices[(corner + count - 1) % count].Position;
            ends[1] = Vertices[(corner + 1) % count].Position;
        }
    }
    return best;
}

// ---- ZKCollision ----

void ZKCollision::SetCollisionEllipse(const D3DXVECTOR3& radius) {
    // Positions are divided by these values, so a zero, negative or tiny radius becomes 1, which
    // leaves that axis unscaled.
    Radius.x = radius.x <= 0.001f ? 1.0f : radius.x;
    Radius.y = radius.y <= 0.001f ? 1.0f : radius.y;
    Radius.z = radius.z <= 0.001f ? 1.0f : radius.z;
}

void ZKCollision::ClearColliders() {
    // The excluded pointers refer to elements of Colliders and must not outlive them.
    ExcludedPrimitives.clear();
    Colliders.clear();
}

void ZKCollision::AddEntityToColliders(ZKEntity& entity, const D3DXVECTOR3& position,
                                       const D3DXVECTOR3& velocity) {
    if (!entity.Object || !entity.Object->CollisionData)
        return;
    const ZK_COLLISION_DATA& data = *entity.Object->CollisionData;
    ZK_COLLISION_OBJECT* object = data.Object;
    if (!object || !data.Tree)
        return;
    D3DXMATRIX inverse;
    // A world matrix that cannot be inverted gives no way into object space, and the entity adds
    // no colliders.
    if (!D3DXMatrixInverse(&inverse, nullptr, &entity.WorldMatrix))
        return;
    D3DXVECTOR3 a, b;
    const D3DXVECTOR3 end = position + velocity;
    D3DXVec3TransformCoord(&a, &position, &inverse);
    D3DXVec3TransformCoord(&b, &end, &inverse);
    const float l = Length(b - a);
    // The box is centred on the start and reaches twice the travel plus the radius both ways: with
    // l = 3 and a radius of 1 it extends 7 from a.
    const D3DXVECTOR3 reach(2 * l + Radius.x, 2 * l + Radius.y, 2 * l + Radius.z);
    data.Tree->GetNearNodes(a - reach, a + reach);

    const int faceCount = object->FaceCount;
    for (int n = 0; n < NearNodeCount; ++n) {
        const ZKOctTree* leaf = NearNodes[n];
        // Marking faces first means a face listed by several leaves is added once. Indices outside
        // the face array are ignored.
        for (int k = 0; k < leaf->FaceCount; ++k)
            if (leaf->Faces[k] < std::uint32_t(faceCount))
                object->FaceFlags[leaf->Faces[k]] = 1;
    }
    D3DXMATRIX scale, toEllipsoid;
    D3DXMatrixScaling(&scale, 1 / Radius.x, 1 / Radius.y, 1 / Radius.z);
    // D3DX multiplies row vectors from the left, so the world matrix acts first and the division
    // by the radii second. With Radius.y = 2, a world y of 6 becomes 3.
    D3DXMatrixMultiply(&toEllipsoid, &entity.WorldMatrix, &scale);
    for (int f = 0; f < faceCount; ++f) {
        if (!object->FaceFlags[f])
            continue;
        // The mark is cleared as it is consumed, so the face is not picked up again by the next
        // query on this object.
        object->FaceFlags[f] = 0;
        primitive<3, float> p;
        p.Vertices.resize(3);
        for (int c = 0; c < 3; ++c) {
            const std::int32_t index = object->Faces[f].Indices[c];
            if (index < 0 || index >= object->VertexCount)
                return; // collision data is checked when made or loaded; never read past it
            D3DXVec3TransformCoord(&p.Vertices[std::size_t(c)].Position, &object->Vertices[index],
                                   &toEllipsoid);
        }
        // The plane is built from the scaled corners, because unequal radii change the direction
        // of a normal.
        p.SetupPlane();
        Colliders.push_back(std::move(p));
    }
}

void ZKCollision::FindContacts(const D3DXVECTOR3& centre, const D3DXVECTOR3& velocity,
                               std::vector<CollisionContact>& contacts) {
    contacts.clear();
    const float length = Length(velocity);
    const D3DXVECTOR3 u = Unit(velocity);
    for (primitive<3, float>& p : Colliders) {
        if (p.Vertices.size() < 3 || Excluded(&p))
            continue;
        const D3DXVECTOR3 n = p.Plane.GetUnitVector();
        if (!(p.Plane.DistanceToPlane(centre) > 0)) // one-sided: back faces never touch
            continue;
        // The point of the sphere nearest the face's plane, the first to reach it when the sphere
        // moves toward it.
        const D3DXVECTOR3 s = centre - n;
        CollisionContact contact;
        contact.Primitive = &p;
        D3DXVECTOR3 q;
        if (Embedded(p, centre, q)) {
            contact.Kind = ZK_CONTACT_EMBEDDED;
            // Negative by the depth of overlap: a nearest point 0.7 from the centre gives -0.3.
            // This kind skips the travel and direction checks at the end of the loop.
            contact.Distance = Length(q - centre) - 1;
            contact.SlidePlane = ray<3, float>(q, centre - q);
            KeepNearest(contacts, contact);
            continue;
        }
        const float nu = Dot(n, u);
        // Set inside the else-if condition below. With the centre 3 above the plane and motion
        // straight down, s is 2 above it, nu = -1 and t = 2.
        float t = 0;
        if (nu == 0) {
            // Moving along the plane: the face cannot be met, its border can.
            if (!SweepAgainstBorder(p, centre, velocity, contact, t))
                continue;
        } else if (const D3DXVECTOR3 hit = s + u * (t = -p.Plane.DistanceToPlane(s) / nu);
                   p.PointInside(hit, InsideTolerance)) {
            if (t < BehindLimit)
                continue;
            contact.Kind = ZK_CONTACT_FACE;
            contact.SlidePlane = p.Plane;
        } else {
            bool insideEdge;
            D3DXVECTOR3 ends[2];
            // The sphere meets the plane outside the polygon, so only the border can stop it. The
            // border point nearest the hit decides between the corner test and the full sweep.
            const D3DXVECTOR3 c = p.NearestPerimeterPoint(hit, insideEdge, ends);
            if (!insideEdge) {
                if (!RayToUnitSphere(c, -u, centre, t))
                    continue;
                const D3DXVECTOR3 normal = (centre + u * t) - c;
                contact.SlidePlane = ray<3, float>(c, normal);
                // A corner counts only if the sphere moves toward it, touches from the front, and
                // neither neighbouring corner lies in front of the contact plane, where the edge
                // to it would already cut into the sphere.
                if (Dot(centre - c, velocity) > 0 || Dot(normal, n) < 0 ||
                    contact.SlidePlane.DistanceToPlane(ends[0]) > 0 ||
                    contact.SlidePlane.DistanceToPlane(ends[1]) > 0)
                    continue;
                contact.Kind = ZK_CONTACT_CORNER;
            } else if (!SweepAgainstBorder(p, centre, velocity, contact, t)) {
                continue;
            }
        }
        // A contact beyond this step's travel, or one whose normal does not oppose the motion,
        // cannot block it.
        if (t > length || !(Dot(contact.SlidePlane.GetUnitVector(), u) < 0))
            continue;
        contact.Distance = t;
        KeepNearest(contacts, contact);
    }
}

std::int32_t ZKCollision::SlidePosition(D3DXVECTOR3& position, D3DXVECTOR3& velocity) {
    D3DXVECTOR3 p(position.x / Radius.x, position.y / Radius.y, position.z / Radius.z);
    D3DXVECTOR3 v(velocity.x / Radius.x, velocity.y / Radius.y, velocity.z / Radius.z);
    // The original direction is kept so that no later slide can carry the body back against it.
    const D3DXVECTOR3 first = v;
    D3DXVECTOR3 outgoing = v;
    ExcludedPrimitives.clear();
    bool collided = false;
    std::vector<CollisionContact> contacts;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        const float length = Length(v);
        if ((v.x == 0 && v.y == 0 && v.z == 0) || length <= 1e-5f)
            break;
        outgoing = v;
        // Faces excluded by the previous pass are skipped in this query only; clearing the list
        // right afterwards lets later passes meet them again.
        FindContacts(p, v, contacts);
        ExcludedPrimitives.clear();
        if (contacts.empty()) {
            p += v;
            break;
        }
        CollisionContact& nearest = contacts.front();
        if (nearest.Kind == ZK_CONTACT_EMBEDDED) {
            const D3DXVECTOR3 n = nearest.SlidePlane.GetUnitVector();
            // Distance is negative, so this pushes outward, 10 percent further than the overlap.
            // At -0.3 the sphere moves out by 0.33. The velocity is kept and the next pass tries
            // it again.
            p -= n * nearest.Distance * 1.1f;
            // Being pushed out of a surface is reported as a collision only when the normal points
            // mostly along +y.
            if (n.y > 0.8f)
                collided = true;
            continue;
        }
        collided = true;
        const D3DXVECTOR3 u = v / length;
        p += u * nearest.Distance;
        D3DXVECTOR3 slid;
        if (contacts.size() == 1) {
            const D3DXVECTOR3 end = p + v;
            // The difference of the two projections is v without its part along the normal: (3,
            // -4, 0) on a plane with normal (0, 1, 0) becomes (3, 0, 0).
            slid =
                nearest.SlidePlane.ProjectOntoPlane(end) - nearest.SlidePlane.ProjectOntoPlane(p);
            // The sphere now touches this face, and without the exclusion the next query could
            // stop on it again at distance zero.
            ExcludedPrimitives.push_back(nearest.Primitive);
        } else {
            // A crease: move along the line where the two most opposed planes meet.
            std::size_t i1 = 0;
            for (std::size_t i = 1; i < contacts.size(); ++i)
                if (Dot(u, contacts[i].SlidePlane.GetUnitVector()) <
                    Dot(u, contacts[i1].SlidePlane.GetUnitVector()))
                    i1 = i;
            // Any index other than i1 will do as a start; the loop below then finds the second
            // most opposed plane.
            std::size_t i2 = i1 == 0 ? 1 : 0;
            for (std::size_t i = 0; i < contacts.size(); ++i)
                if (i != i1 && Dot(u, contacts[i].SlidePlane.GetUnitVector()) <
                                   Dot(u, contacts[i2].SlidePlane.GetUnitVector()))
                    i2 = i;
            const D3DXVECTOR3 c = Cross(contacts[i2].SlidePlane.GetUnitVector(),
                                        contacts[i1].SlidePlane.GetUnitVector());
            // The absolute values make the order of the two normals irrelevant. Normals along x
            // and z give c along y, so v = (-2, -1, -2) leaves w = (0, -1, 0).
            D3DXVECTOR3 w(std::fabs(c.x) * v.x, std::fabs(c.y) * v.y, std::fabs(c.z) * v.z);
            const float wl = Length(w);
            if (wl > 0) {
                // First stretched to the length of v, then reduced by the cosine between the two.
                // In the same example (0, -3, 0) times 1/3 gives (0, -1, 0).
                w = w * (length / wl);
                slid = w * Dot(u, w / length);
            } else {
                slid = D3DXVECTOR3(0, 0, 0);
            }
            ExcludedPrimitives.push_back(contacts[i1].Primitive);
            ExcludedPrimitives.push_back(contacts[i2].Primitive);
        }
        // In a tight corner the slide could reverse and make the body jitter; a zero velocity ends
        // the loop on the next pass.
        if (Dot(slid, first) < 0)
            slid = D3DXVECTOR3(0, 0, 0);
        v = slid;
        outgoing = v;
    }
    ExcludedPrimitives.clear();
    position = D3DXVECTOR3(p.x * Radius.x, p.y * Radius.y, p.z * Radius.z);
    // Callers get the last slid motion back, zero when it was stopped and the input motion when
    // nothing was hit.
    velocity = D3DXVECTOR3(outgoing.x * Radius.x, outgoing.y * Radius.y, outgoing.z * Radius.z);
    return collided ? 1 : 0;
}

std::int32_t ZKCollision::TraceCheck(D3DXVECTOR3& position, const D3DXVECTOR3& velocity,
                                     D3DXVECTOR3& normal) {
    const D3DXVECTOR3 p(position.x / Radius.x, position.y / Radius.y, position.z / Radius.z);
    const D3DXVECTOR3 v(velocity.x / Radius.x, velocity.y / Radius.y, velocity.z / Radius.z);
    // A trace excludes no face, so entries left in the shared list must not affect it.
    ExcludedPrimitives.clear();
    std::vector<CollisionContact> contacts;
    FindContacts(p, v, contacts);
    D3DXVECTOR3 result = p + v;
    std::int32_t hit = 0;
    // An embedded contact has a negative distance and passes too, which places the result behind
    // the start along the motion.
    if (!contacts.empty() && contacts.front().Distance < Length(v)) {
        result = p + Unit(v) * contacts.front().Distance;
        normal = contacts.front().SlidePlane.GetUnitVector();
        hit = 1;
    } else {
        // Without a hit the output is the raw velocity, not a unit normal, so the return value has
        // to be checked before normal is used.
        normal = velocity;
    }
    position = D3DXVECTOR3(result.x * Radius.x, result.y * Radius.y, result.z * Radius.z);
    return hit;
}

} // namespace Zelkor
