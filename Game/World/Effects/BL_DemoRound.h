// A developer's scripted round: events at fixed times of game time, played
// once from the first frame of a loaded level around the ground under the
// middle of the screen, each one logged as it starts. VELTARA_DEMO names the
// round that runs.
#pragma once

#include <cstddef>

#include "D3DX/Math/D3DX9Math.h"

class BLEffectSpawner;

struct BLDemoEvent {
    float Time;
    const char* Name;
    void (*Start)(BLEffectSpawner& effects, const D3DXVECTOR3& centre);
};

class BLDemoRound {
public:
    // demo: the VELTARA_DEMO value that asks for the round; label: the head of
    // its log lines ("<label>: <event>").
    template <std::size_t N>
    BLDemoRound(const char* demo, const char* label, const BLDemoEvent (&events)[N], float length)
        : m_sDemo(demo), m_sLabel(label), m_pEvents(events), m_nEvents(N), m_fLength(length) {}

    bool IsRequested() const;
    // Plays what falls due after from and up to to (seconds since the round
    // began), around the centre.
    void Play(BLEffectSpawner& effects, const D3DXVECTOR3& centre, float from, float to) const;
    // The frame update's hook: starts the round at the first frame of a level
    // and plays it on; does nothing unless requested.
    void Step(BLEffectSpawner& effects);
    // The ground point dx, dz away from the centre.
    static D3DXVECTOR3 OnGround(const D3DXVECTOR3& centre, float dx, float dz);

private:
    const char* m_sDemo;
    const char* m_sLabel;
    const BLDemoEvent* m_pEvents;
    std::size_t m_nEvents;
    float m_fLength;
    int m_iRequested = -1; // read from the environment once
    bool m_bStarted = false;
    float m_fStartTime = 0.0f;
    float m_fLast = 0.0f;
    D3DXVECTOR3 m_vCentre{0.0f, 0.0f, 0.0f};
};
