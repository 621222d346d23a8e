// Geometry for the game: ground picking under the cursor, projection to the
// screen, ground-plane measures, random placement, debug circles and arcs on
// the terrain, directions as angles, the cell walk of the path finder and the
// tangent path a unit follows around its turning circle.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Foundation/Base/BL_TerrainHeights.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Collision/ZK_Ray.h"

using Zelkor::ZK;

namespace BL_Util {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float RadToDeg = 180.0f / Pi;

// The sign tells on which side of u the vector v lies, and parallel vectors give zero;
// IntersectSegments2D builds its fractions from it.
float Cross2D(const D3DXVECTOR2& u, const D3DXVECTOR2& v) {
    return u.x * v.y - u.y * v.x;
}

// Holds the last arc only: BuildArcPoints empties it before its checks, so a rejected call leaves
// it empty.
std::vector<D3DXVECTOR3> g_ArcPoints;
// BuildTangentArcPath appends here and never clears, so successive turns join into one path.
// GetTurningPath hands out a mutable reference through which the caller can empty it.
std::vector<D3DXVECTOR2> g_TurningPath;

// The integer nearest to value, an exact half going up.
int NearestStep(float value) {
    return int(std::floor(value + 0.5f));
}

} // namespace

float Sign(float value) {
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

float DistanceXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Comparing squares avoids the root. A point exactly on the radius counts as inside.
bool IsWithinRadiusXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float radius) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return dx * dx + dz * dz <= radius * radius;
}

// Measures to the endless line through a and b, not to the segment. The numerator is twice the
// area of the triangle a, b, p, and dividing by the base leaves its height: a (0,0), b (4,0), p
// (1,3) gives 12 / 4 = 3. If a and b coincide there is no line, so the distance to the point a is
// returned.
float DistancePointToLine2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& p) {
    const D3DXVECTOR2 ab = b - a;
    const float length = D3DXVec2Length(&ab);
    if (length == 0.0f) {
        const D3DXVECTOR2 ap = p - a;
        return D3DXVec2Length(&ap);
    }
    return std::fabs((b.x - a.x) * p.y + (a.y - b.y) * p.x + a.x * b.y - b.x * a.y) / length;
}

// Returns the signed shortest turn from a to b, within -180 to 180: from 350 to 10 the raw
// difference is -340, and adding 360 gives 20.
float AngleDiffDegrees(float a, float b) {
    float d = b - a;
    // Below 540 a single correction by 360 is enough. Larger differences first lose their whole
    // turns, as 730 becomes 10, which leaves less than one turn for the correction below.
    if (std::fabs(d) >= 540.0f) {
        float whole = 0.0f;
        d = std::modf(d / 360.0f, &whole) * 360.0f;
    }
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    return d;
}

// A positive angle turns +Z towards +X, the same sense in which GetYawDegrees grows: (0,0,1)
// turned by 90 degrees becomes (1,0,0).
D3DXVECTOR3 RotateY(const D3DXVECTOR3& v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

// Yaw is 0 along +Z and 90 along +X. With z at zero the answer is fixed at 90 or -90, so a zero
// vector reads as 90.
float GetYawDegrees(const D3DXVECTOR3& v) {
    if (v.z == 0.0f)
        return v.x >= 0.0f ? 90.0f : -90.0f;
    return std::atan2(v.x, v.z) * RadToDeg;
}

// Constant acceleration from the start state: with 20 upwards, -10 of acceleration and a time of
// 2, the height changes by 40 - 20 = 20.
D3DXVECTOR3 BallisticPosition(const D3DXVECTOR3& acceleration, const D3DXVECTOR3& velocity,
                              const D3DXVECTOR3& start, float time) {
    return start + velocity * time + acceleration * (time * time * 0.5f);
}

// The distance is drawn evenly, not the area, so points lie denser towards the inner radius. The
// height of the centre is ignored: the point sits on the terrain, or at zero when no terrain is
// loaded.
D3DXVECTOR3 RandomPointAround(const D3DXVECTOR3& centre, float minimum, float maximum) {
    const float r = ZK.Math.GetRandomMinMax(minimum, maximum);
    const float angle = ZK.Math.GetRandomMinMax(0.0f, 2.0f * Pi);
    D3DXVECTOR3 point(centre.x + std::cos(angle) * r, 0.0f, centre.z + std::sin(angle) * r);
    point.y = g_pTerrainHeights ? g_pTerrainHeights->TerrainHeight(point.x, point.z) : 0.0f;
    return point;
}

// The polar angle is measured from straight up and stops at 90 degrees, so with non-negative
// distances no point falls below the centre. The terrain is not consulted.
D3DXVECTOR3 RandomPointInHemisphere(const D3DXVECTOR3& centre, float minimum, float maximum) {
    const float r = ZK.Math.GetRandomMinMax(minimum, maximum);
    const float azimuth = ZK.Math.GetRandomMinMax(0.0f, 2.0f * Pi);
    const float polar = ZK.Math.GetRandomMinMax(0.0f, Pi * 0.5f);
    return centre + D3DXVECTOR3(std::cos(azimuth) * r * std::sin(polar), r * std::cos(polar),
                                std::sin(azimuth) * r * std::sin(polar));
}

D3DXVECTOR3 GetRandomOffsetXZ(float radius) {
    const float angle = ZK.Math.GetRandomMinMax(0.0f, 2.0f * Pi);
    const float r = ZK.Math.GetRandomMinMax(0.0f, radius);
    return {std::sin(angle) * r, 0.0f, std::cos(angle) * r};
}

// Only x and z are bounded. Both corners take their height from the last of the nine points, so
// the box is flat.
void GetNinePointBoundsXZ(const std::array<D3DXVECTOR3, 9>& points, D3DXVECTOR3& minimum,
                          D3DXVECTOR3& maximum) {
    minimum = maximum = points[0];
    for (const D3DXVECTOR3& p : points) {
        minimum.x = std::min(minimum.x, p.x);
        minimum.z = std::min(minimum.z, p.z);
        maximum.x = std::max(maximum.x, p.x);
        maximum.z = std::max(maximum.z, p.z);
    }
    minimum.y = maximum.y = points[8].y;
}

// Returns pitch in x and yaw in y, in degrees, with upward directions giving a negative pitch:
// (0,1,1) becomes (-45,0,0). Straight up or down has no heading, so the yaw is then zero.
D3DXVECTOR3 DirectionToAngles(const D3DXVECTOR3& d) {
    const float g = D3DXVec3Length(&d);
    if (g == 0.0f) // coincident points of an effect: no direction to face
        return {0.0f, 0.0f, 0.0f};
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. acos cannot
    // tell left from right, so the sign of d.x decides that afterwards.
    float yaw = h == 0.0f ? 0.0f : std::acos(std::clamp(d.z / h, -1.0f, 1.0f)) * RadToDeg;
    if (d.x < 0.0f)
        yaw = -yaw;
    const float elevation = std::acos(std::clamp(h / g, -1.0f, 1.0f)) * RadToDeg;
    return {d.y >= 0.0f ? -elevation : elevation, yaw, 0.0f};
}

// Here the heading is measured from +X instead of +Z, and the elevation goes into the third
// component, positive upwards: (0,1,1) becomes (0,-90,45).
D3DXVECTOR3 DirectionToAngles2(const D3DXVECTOR3& d) {
    const float g = D3DXVec3Length(&d);
    if (g == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    const float a = h == 0.0f ? 0.0f : std::acos(std::clamp(d.x / h, -1.0f, 1.0f)) * RadToDeg;
    const float p = std::acos(std::clamp(h / g, -1.0f, 1.0f)) * RadToDeg;
    return {0.0f, a * -Sign(d.z), p * Sign(d.y)};
}

bool ScreenToGroundPlane(int x, int y, float farDistance, D3DXVECTOR3& point) {
    Zelkor::ZKRay ray;
    ray.FromScreenCoordinates(x, y);
    // The ray is in the engine's camera space (view and perspective scale),
    // the space ZKMath::Project maps to the screen: the view matrix alone
    // would aim it as if the camera saw 90 degrees each way.
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &ZK.CameraMatrix))
        return false;
    D3DXVECTOR3 a, b;
    D3DXVec3TransformCoord(&a, &ray.Origin, &inverse);
    D3DXVec3TransformCoord(&b, &ray.End, &inverse);

    if (g_pTerrainHeights) {
        // Bisection along a -> b down to 2^-16 of its length.
        float u = 0.0f, step = 0.5f;
        D3DXVECTOR3 p = a;
        bool below = false;
        while (step > 0.000015259f) {
            u += step;
            p = a * (1.0f - u) + b * u;
            below = p.y < g_pTerrainHeights->TerrainHeight(p.x, p.z);
            if (below) {
                u -= step;
                step *= 0.5f;
            }
            if (u >= 1.0f)
                break;
        }
        // The step only shrinks after a hit, so leaving the loop without one means the ray reached
        // its end above the ground.
        if (!below)
            return false;
        point = D3DXVECTOR3(p.x, g_pTerrainHeights->TerrainHeight(p.x, p.z), p.z);
        return true;
    }
    // Without terrain the result is simply a point farDistance along the ray from the camera;
    // farDistance has no effect when terrain is present.
    D3DXVECTOR3 direction = b - a;
    D3DXVec3Normalize(&direction, &direction);
    const D3DXVECTOR3 origin = ZK.CurrentCamera ? ZK.CurrentCamera->Position : a;
    point = origin + direction * farDistance;
    return true;
}

void WorldToScreen(const D3DXVECTOR3& world, bool* inFront, D3DXVECTOR2& screen) {
    // Camera space, as the transform stage and ZKMath::Project take it.
    D3DXVECTOR3 view;
    ZK.Math.Transform(view, world, ZK.CameraMatrix);
    // A caller that passes no flag gets an impossible screen position for a point behind the
    // camera. A caller that passes one gets a projected position in any case and must check the
    // flag before using it.
    if (view.z < 0.0f && !inFront) {
        screen = D3DXVECTOR2(-FLT_MAX, -FLT_MAX);
        return;
    }
    if (inFront)
        *inFront = view.z > 0.0f;
    screen = ZK.Math.Project(view);
}

// The corners must be given in order around the rectangle, which may be rotated. Inside, the
// distances to the four edge lines add up to width plus height; outside, the sum is larger. For a
// 4 by 2 rectangle from the origin, (1,1) gives 1 + 3 + 1 + 1 = 6, while (6,1) gives 10. The
// tolerance lets points a hair outside the edge pass.
bool IsPointInRectXZ(const D3DXVECTOR3& c1, const D3DXVECTOR3& c2, const D3DXVECTOR3& c3,
                     const D3DXVECTOR3& c4, const D3DXVECTOR3& point) {
    const D3DXVECTOR2 a(c1.x, c1.z), b(c2.x, c2.z), c(c3.x, c3.z), d(c4.x, c4.z);
    const D3DXVECTOR2 p(point.x, point.z);
    const D3DXVECTOR2 ab = b - a, bc = c - b;
    const float sides = D3DXVec2Length(&ab) + D3DXVec2Length(&bc);
    const float sum = DistancePointToLine2D(a, b, p) + DistancePointToLine2D(b, c, p) +
                      DistancePointToLine2D(c, d, p) + DistancePointToLine2D(d, a, p);
    return std::fabs(sides - sum) < 0.001f;
}

void DrawGroundCircle(const D3DXVECTOR3& centre, float radius, float lift) {
    constexpr int Corners = 14;
    auto corner = [&](int k) {
        const float angle = float(k) * 2.0f * Pi / float(Corners);
        D3DXVECTOR3 p(centre.x + radius * std::cos(angle), 0.0f,
                      centre.z + radius * std::sin(angle));
        p.y = (g_pTerrainHeights ? g_pTerrainHeights->TerrainHeight(p.x, p.z) : centre.y) + lift;
        return p;
    };
    // Starting from the last corner makes the first line close the ring.
    D3DXVECTOR3 previous = corner(Corners - 1);
    for (int k = 0; k < Corners; ++k) {
        const D3DXVECTOR3 next = corner(k);
        ZK.Graphics.Line3D(previous, next);
        previous = next;
    }
}

// Angles are in radians from +Z towards +X and snap to the nearest of the segments steps in a full
// turn. The arc runs towards rising angles: with 36 segments, 350 to 10 degrees is step 35 to step
// 1, so the count is 2 and the points are 35, 0 and 1.
void BuildArcPoints(const D3DXVECTOR3& centre, float radius, float startAngle, float endAngle,
                    float lift, int followSurface, int segments) {
    g_ArcPoints.clear();
    if (segments <= 0 || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return;
    const float step = 2.0f * Pi / float(segments);
    const double turns = double(segments) / (2.0 * Pi);
    // Angles far beyond a few turns would overflow the step numbers.
    if (std::fabs(startAngle * turns) > 1e8 || std::fabs(endAngle * turns) > 1e8)
        return;
    const int first = NearestStep(float(startAngle * turns));
    const int last = NearestStep(float(endAngle * turns));
    // Angles that snap to the same step draw nothing, while a whole turn has differing numbers
    // here and is caught by the zero count below.
    if (first == last)
        return;
    // Walk a counted number of steps: a whole turn (last = first + n) would
    // never meet its end index once the index wraps.
    int count = ((last - first) % segments + segments) % segments;
    if (count == 0)
        count = segments;
    for (int j = 0; j <= count; ++j) {
        // The remainder of a negative number is negative in C++, so the segment count is added
        // before the second remainder: step -3 of 36 becomes 33.
        const int k = ((first + j) % segments + segments) % segments;
        D3DXVECTOR3 p(centre.x + radius * std::sin(float(k) * step), centre.y,
                      centre.z + radius * std::cos(float(k) * step));
        if (followSurface == 1 && g_pTerrainHeights)
            p.y = g_pTerrainHeights->TerrainSurfaceHeight(p.x, p.z);
        p.y += lift;
        g_ArcPoints.push_back(p);
    }
    ZK.Graphics.LineList3D(g_ArcPoints.data(), int(g_ArcPoints.size()));
}

const std::vector<D3DXVECTOR3>& GetArcPoints() {
    return g_ArcPoints;
}

// Solves p1 + d1 * a = p2 + d2 * b for endless lines; for a hit within both segments the caller
// must check that a and b lie in 0 to 1. With p1 (0,0), d1 (2,0), p2 (1,-1) and d2 (0,4), det is
// 8, a is 0.5, b is 0.25 and the point is (1,0). For parallel lines the outputs stay unwritten.
bool IntersectSegments2D(const D3DXVECTOR2& p1, const D3DXVECTOR2& d1, const D3DXVECTOR2& p2,
                         const D3DXVECTOR2& d2, D3DXVECTOR2& point, float& a, float& b) {
    const float det = d1.x * d2.y - d2.x * d1.y;
    if (std::fabs(det) < 0.000001f)
        return false;
    const D3DXVECTOR2 offset = p2 - p1;
    a = Cross2D(offset, d2) / det;
    b = Cross2D(offset, d1) / det;
    point = p1 + d1 * a;
    return true;
}

// Treats a and b as an endless line, so hits may lie beyond either point. Each border line gives a
// candidate, and those outside the rectangle are dropped: the diagonal through (0,0) and (1,1)
// meets the rectangle (1,0) to (3,2) at (1,1) and (2,2). A line through a corner can report that
// corner twice, once for each border.
void GetLineRectIntersections(const D3DXVECTOR2& a, const D3DXVECTOR2& b,
                              const D3DXVECTOR2& minimum, const D3DXVECTOR2& maximum,
                              std::vector<D3DXVECTOR3>& result) {
    result.clear();
    if (a == b)
        return;
    D3DXVECTOR2 candidates[4];
    int count = 0;
    // Lines along an axis are handled apart, because the slope would be zero or the division by
    // zero.
    if (a.x != b.x && a.y != b.y) {
        const float slope = (b.y - a.y) / (b.x - a.x);
        candidates[count++] = {minimum.x, a.y + (minimum.x - a.x) * slope};
        candidates[count++] = {maximum.x, a.y + (maximum.x - a.x) * slope};
        candidates[count++] = {a.x + (minimum.y - a.y) / slope, minimum.y};
        candidates[count++] = {a.x + (maximum.y - a.y) / slope, maximum.y};
    } else if (a.x == b.x) {
        candidates[count++] = {a.x, minimum.y};
        candidates[count++] = {a.x, maximum.y};
    } else {
        candidates[count++] = {minimum.x, a.y};
        candidates[count++] = {maximum.x, a.y};
    }
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR2& c = candidates[i];
        if (c.x >= minimum.x && c.x <= maximum.x && c.y >= minimum.y && c.y <= maximum.y)
            result.emplace_back(c.x, 0.0f, c.y);
    }
}

// Appends the cells the segment passes through, from the cell of begin to the cell of end. The
// list must arrive empty, since the walk starts from its front. A walk that fails midway leaves
// the cells found so far in the list.
void GetSegmentIntersectedCellsList(std::vector<GridCell>& cells, const D3DXVECTOR2& begin,
                                    const D3DXVECTOR2& end, const D3DXVECTOR2& origin, float width,
                                    float height) {
    const D3DXVECTOR2 b = begin - origin, e = end - origin;
    auto fail = [&] {
        Logger_t& log = GetPathLog();
        log.Error("**** BL_Util::GetSegmentIntersectedCellsList fails! dump input data:");
        log.Error("iBegin=%g,%g; iEnd=%g,%g; iGreenOrigin=%g,%g", double(begin.x), double(begin.y),
                  double(end.x), double(end.y), double(origin.x), double(origin.y));
        log.Error("Function aborting to avoid full falling!");
    };
    // Cell numbers must fit an int: a bad size or a point far off the grid is
    // a failed walk, not an overflow.
    constexpr float Limit = 1e9f;
    const float bx = b.x / width, by = b.y / height, ex = e.x / width, ey = e.y / height;
    // The tests are written as negated comparisons so that NaN fails them too, including one from
    // dividing by a zero size above.
    if (!(width > 0.0f) || !(height > 0.0f) || !(std::fabs(bx) < Limit) ||
        !(std::fabs(by) < Limit) || !(std::fabs(ex) < Limit) || !(std::fabs(ey) < Limit)) {
        fail();
        return;
    }
    const GridCell first{int(bx), int(by)};
    const GridCell last{int(ex), int(ey)};
    cells.push_back(first);
    if (last == first)
        return;
    const long long spanX = std::llabs((long long)last.x - first.x);
    const long long spanY = std::llabs((long long)last.y - first.y);
    // Cells that share a side need no walk. Diagonal neighbours do, because the segment may cut
    // through a third cell between them.
    if ((spanX == 0 && spanY == 1) || (spanY == 0 && spanX == 1)) {
        cells.push_back(last);
        return;
    }
    D3DXVECTOR2 d = e - b;
    D3DXVec2Normalize(&d, &d);
    // A straight walk needs at most spanX + spanY steps; rounding at the
    // cell borders may cost a step more. Past that the walk has lost the end.
    const long long maxSteps = spanX + spanY + 2;
    GridCell cell = cells.front();
    for (long long steps = 0; !(cell == last); ++steps) {
        if (steps >= maxSteps) {
            fail();
            return;
        }
        int stepX = 0, stepY = 0;
        // Finds where the line meets the next vertical border in its direction and steps across
        // only if that point lies on this cell's side. With cells of 10, from (5,5) to (25,15),
        // the border x = 10 is met at y = 7.5, so the walk goes to (1,0), then (1,1) and (2,1). An
        // almost vertical line skips this test, which would divide by nearly zero.
        if (std::fabs(d.x) > 0.000005f) {
            const float boundary = float(d.x >= 0.0f ? cell.x + 1 : cell.x) * width;
            const float s = (boundary - b.x) / d.x;
            const float y = b.y + s * d.y;
            if (float(cell.y) * height <= y && y <= float(cell.y + 1) * height)
                stepX = d.x >= 0.0f ? 1 : -1;
        }
        // The same test for the horizontal border. When the line leaves through a corner both
        // tests can succeed, and the walk moves diagonally.
        if (std::fabs(d.y) > 0.000005f) {
            const float boundary = float(d.y >= 0.0f ? cell.y + 1 : cell.y) * height;
            const float s = (boundary - b.y) / d.y;
            const float x = b.x + s * d.x;
            if (float(cell.x) * width <= x && x <= float(cell.x + 1) * width)
                stepY = d.y >= 0.0f ? 1 : -1;
        }
        if (stepX == 0 && stepY == 0) {
            fail();
            return;
        }
        cell = GridCell{cell.x + stepX, cell.y + stepY};
        cells.push_back(cell);
    }
}

// Replaces the arc from s to e around c by the corners where successive tangents meet, so the path
// runs outside the circle and touches it at each step. With radius 10, a quarter turn and a step
// of 0.5 radians, count is 3; the remaining gap of about 0.7 is under 1, so the path is s, three
// corners and e.
void BuildTangentArcPath(const D3DXVECTOR2& s, const D3DXVECTOR2& e, const D3DXVECTOR2& c,
                         int clockwise, float step) {
    D3DXVECTOR2 r1 = s - c, r2 = e - c;
    const float radius = D3DXVec2Length(&r1);
    D3DXVec2Normalize(&r1, &r1);
    D3DXVec2Normalize(&r2, &r2);
    const float angle = std::acos(std::clamp(D3DXVec2Dot(&r1, &r2), -1.0f, 1.0f));
    // A step that is not positive (or absurdly small) would make the count
    // meaningless; such a turn goes straight to the end.
    int count = 0;
    if (step > 0.0f && std::isfinite(step) && angle / step < 100000.0f)
        count = int(angle / step);
    // Only the line through the tangent matters, as IntersectSegments2D takes it as endless;
    // reversing its sign would give the same corner.
    auto tangent = [clockwise](const D3DXVECTOR2& w) {
        D3DXVECTOR2 t = clockwise == 1 ? D3DXVECTOR2(-w.y, w.x) : D3DXVECTOR2(w.y, -w.x);
        D3DXVec2Normalize(&t, &t);
        return t;
    };
    auto appendCorner = [](const D3DXVECTOR2& p, const D3DXVECTOR2& t, const D3DXVECTOR2& q,
                           const D3DXVECTOR2& a) {
        D3DXVECTOR2 corner;
        float u = 0.0f, v = 0.0f;
        // Parallel tangents meet nowhere: the next point itself stands in.
        g_TurningPath.push_back(IntersectSegments2D(p, t, q, a, corner, u, v) ? corner : q);
    };

    g_TurningPath.push_back(s);
    D3DXVECTOR2 previous = s;
    D3DXVECTOR2 previousTangent =
        clockwise == 1 ? D3DXVECTOR2(-r1.y, r1.x) : D3DXVECTOR2(r1.y, -r1.x);
    const float sense = clockwise == 1 ? -1.0f : 1.0f;
    for (int k = 1; k <= count; ++k) {
        D3DXMATRIX turn;
        D3DXMatrixAffineTransformation2D(&turn, 1.0f, nullptr, sense * float(k) * step, nullptr);
        D3DXVECTOR2 w;
        D3DXVec2TransformCoord(&w, &r1, &turn);
        const D3DXVECTOR2 q = c + w * radius;
        const D3DXVECTOR2 a = tangent(w);
        appendCorner(previous, previousTangent, q, a);
        previous = q;
        previousTangent = a;
    }
    // Steps rarely land exactly on e. A gap of at least one unit gets its own corner; across a
    // shorter one the tangents are nearly parallel, and the path goes straight to e.
    const D3DXVECTOR2 toEnd = e - previous;
    if (D3DXVec2Length(&toEnd) >= 1.0f)
        appendCorner(previous, previousTangent, e, tangent(e - c));
    g_TurningPath.push_back(e);
}

std::vector<D3DXVECTOR2>& GetTurningPath() {
    return g_TurningPath;
}

} // namespace BL_Util
