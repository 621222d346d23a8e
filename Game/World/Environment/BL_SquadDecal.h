// The ring drawn on the ground around a selected unit or squad. Where the
// rings of several selected units overlap, each omits the arc that lies
// inside the other, so that a group shows one outline.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLSquadDecal {
public:
    using Arc = std::pair<float, float>; // start and end in degrees, 0..360

    virtual ~BLSquadDecal() = default;

    // One arc: the whole circle.
    void Reset();
    // Removes [start, end] from the visible arcs.
    void CutArc(float start, float end);
    // Removes the arc that lies inside the other ring.
    void ClipAgainst(const BLSquadDecal& other);
    void DrawCircle();
    // Line segments a full arc of a ring of that radius is drawn with.
    static int SegmentsFor(float radius);

    D3DXVECTOR3 m_vCenter{0.0f, 0.0f, 0.0f};
    std::vector<Arc> m_Arcs; // sorted by start
    float m_fRadius = 0.0f;
    std::uint8_t m_bFollowGround = 0;
    std::uint32_t m_Color = 0;
};
