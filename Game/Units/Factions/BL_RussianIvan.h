// The Russian hero Ivan (type 4, "RussianIvan"): rocket shots, the stop-time
// cast and a choice of enemies of its own; the time-return portal brings him
// for the humans. Its bodies are shared with the other Russian hero
// (BL_RocketHeroes.h).
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_RocketHeroes.h"
#include "Units/Types/BL_HumanUnit.h"

class BLRussianIvan : public BLFactionAnimated<BLRussianIvan, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = BLRocketHeroes::NoMotionValue;
    static constexpr const auto& Motions = BLRocketHeroes::Motions;

    explicit BLRussianIvan(const std::string& name);

    void CreateStateMachine() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 1.2f; }
    int GetSpeciesLevel() const override { return 2; }
    bool IsEnemy(const BLUnit* other) const override;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    bool m_bShotFired = false;

    static inline int s_iShotSmoke = -1; // SHOT_SMOKE_TRAIL
    static inline int s_iTrail = -1;     // SMOKE_TRAIL
};
