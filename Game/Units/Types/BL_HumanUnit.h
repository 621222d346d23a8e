// The infantry base: every foot soldier and civilian of both sides. It may
// enter stasis, keeps the Russian infantry's grenade damage factor, leaves
// blood where it is hit or dies, and plays the one infantry death sound.
#pragma once

#include <cstddef>
#include <deque>

#include "Units/Model/BL_Unit.h"

class BLStaticTerrainDecal;

class BLHumanUnit : public BLUnit {
public:
    static constexpr int BloodTemplate = 1; // the particle manager's blood burst
    static constexpr float BloodSize = 200.0f;
    static constexpr float BloodFadePerTick = -1.0f / 60.0f; // 1 alpha a second
    static constexpr std::size_t MaxBloodStains = 256;

    BLHumanUnit();

    // On the host with a peer: message 115; when drawn: blood burst and stain.
    void PlayHitEffect() override;
    void PlayDeathSound() override;

    float m_fGrenadeDamageFactor = 1.0f;

    // The blood stains laid, oldest first (some may have faded already).
    static inline std::deque<BLStaticTerrainDecal*> s_Stains;

private:
    static void RememberStain(BLStaticTerrainDecal* stain);
};
