// Squad rings: the visible arcs, their clipping against overlapping rings and
// the line strips that draw them on the ground.
#include "World/Environment/BL_SquadDecal.h"

#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "World/Environment/BL_Terrain.h"

namespace {

constexpr float Pi = 3.14159265358979f;

float ToDegrees(float radians) {
    return radians * 180.0f / Pi;
}

// atan2(x, z) in degrees: 0 along +z, 90 along +x.
float YawDegrees(float x, float z) {
    if (z == 0.0f)
        return x >= 0.0f ? 90.0f : -90.0f;
    return ToDegrees(std::atan2(x, z));
}

// The points of an arc from `start` to `end` (radians) on a circle cut into n
// steps, 30 units above the centre's height or the ground, as one line strip.
void DrawArc(const D3DXVECTOR3& centre, float radius, float start, float end, bool follow, int n) {
    const float step = 2.0f * Pi / float(n);
    const int i = int(std::floor(float(n) * start / (2.0f * Pi) + 0.5f));
    const int m = int(std::floor(float(n) * end / (2.0f * Pi) + 0.5f));
    if (i == m)
        return;
    // From i up to m, wrapping past n back to 0; a whole turn at most.
    int steps = m - i;
    if (steps < 0)
        steps = (steps % n + n) % n;
    steps = std::min(steps, n);
    std::vector<D3DXVECTOR3> points;
    for (int s = 0; s <= steps; ++s) {
        const int k = (i + s) % n;
        const float x = centre.x + radius * std::sin(float(k) * step);
        const float z = centre.z + radius * std::cos(float(k) * step);
        float y = centre.y;
        if (follow && g_pBLTerrain)
            y = g_pBLTerrain->GetSurfaceHeight(x, z);
        points.emplace_back(x, y + 30.0f, z);
    }
    Zelkor::ZK.Graphics.LineList3D(points.data(), int(points.size()));
}

} // namespace

void BLSquadDecal::Reset() {
    m_Arcs.assign(1, Arc(0.0f, 360.0f));
}

void BLSquadDecal::CutArc(float a, float b) {
    for (std::size_t i = 0; i < m_Arcs.size();) {
        auto [s, e] = m_Arcs[i];
        if (!(a < e && b > s)) {
            ++i;
            continue;
        }
        if (s >= a) {
            if (e > b) {
                m_Arcs[i].first = b;
                return;
            }
            m_Arcs.erase(m_Arcs.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (e > b) {
            m_Arcs[i].second = a;
            m_Arcs.emplace_back(b, e);
            std::sort(m_Arcs.begin(), m_Arcs.end());
            return;
        }
        m_Arcs[i].second = a;
        ++i;
    }
}

void BLSquadDecal::ClipAgainst(const BLSquadDecal& other) {
    const float dx = other.m_vCenter.x - m_vCenter.x, dz = other.m_vCenter.z - m_vCenter.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float r = m_fRadius, r2 = other.m_fRadius;
    if (r + r2 <= d || r <= 0.0f)
        return;
    // One ring inside the other: the inner one lies wholly inside and goes;
    // the outer one keeps everything. Equal rings at one place both stay.
    if (d + r <= r2) {
        if (r < r2 || d > 0.0f)
            CutArc(0.0f, 360.0f);
        return;
    }
    if (d + r2 <= r || d <= 0.0f)
        return;
    const float cosine = std::clamp((r * r + d * d - r2 * r2) / (2.0f * d * r), -1.0f, 1.0f);
    const float a = std::fabs(ToDegrees(std::acos(cosine)));
    const float h = YawDegrees(dx, dz);
    auto wrap = [](float angle) {
        if (angle < 0.0f)
            angle += 360.0f;
        else if (angle > 360.0f)
            angle -= 360.0f;
        return angle;
    };
    const float start = wrap(h - a), end = wrap(h + a);
    if (start == end)
        return;
    if (start < end) {
        CutArc(start, end);
    } else {
        CutArc(start, 360.0f);
        CutArc(0.0f, end);
    }
}

int BLSquadDecal::SegmentsFor(float radius) {
    const int n = radius > 1000.0f ? 28 : radius > 400.0f ? 16 : 10;
    return 4 * n;
}

void BLSquadDecal::DrawCircle() {
    if (m_fRadius <= 0.0f)
        return;
    Zelkor::ZK.Graphics.SetColor(m_Color);
    const int n = SegmentsFor(m_fRadius);
    for (const Arc& arc : m_Arcs)
        DrawArc(m_vCenter, m_fRadius, arc.first * Pi / 180.0f, arc.second * Pi / 180.0f,
                m_bFollowGround != 0, n);
}
