// A napalm fire area: every half second it burns the units standing in its
// radius and, where the player can see it, adds fire bursts with scorch
// marks. Inside a stop-time zone it neither burns nor counts down. A napalm
// without a duration burns until it is removed.
#pragma once

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

class BLStaticTerrainDecal;

class BLNapalm : public BLBaseObject {
public:
    static constexpr float TickSeconds = 0.5f;
    static constexpr int AttackerClass = 29;
    static constexpr int FireDamage = 5;
    static constexpr int BurstsPerTick = 4;

    BLNapalm(const D3DXVECTOR3& position, float radius, float duration);
    ~BLNapalm() override;
    BLNapalm(const BLNapalm&) = delete;
    BLNapalm& operator=(const BLNapalm&) = delete;

    bool Update(float frameTime) override;

    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    float m_fTimeLeft = 0.0f;
    float m_fTickTimer = TickSeconds;
    bool m_bHasDuration = false;
    // Fire bursts added so far (each with its scorch mark).
    int m_iBursts = 0;

    static inline int s_iFireTemplate = -1;

    // A scorch mark at that point, handed to the terrain (null when it is
    // refused). It fades as a crater does: kept for good, a fire on screen
    // piled up eight marks a second, each drawn every frame, and a long fight
    // with flame tanks made every frame slower than the last.
    static BLStaticTerrainDecal* PlaceScorch(const D3DXVECTOR3& at);

private:
    void AddBursts();
};
