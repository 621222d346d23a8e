// The Russian hero Ivan (type 4, "RussianIvan"): rocket shots, the stop-time
// cast and a choice of enemies of its own; the time-return portal brings him
// for the humans. Its bodies are shared with the other Russian hero
// (BL_RocketHeroes.h).
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianIvan : public BLHumanUnit {
public:
    explicit BLRussianIvan(const std::string& name);

    void CreateStateMachine() override;
    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 1.2f; }
    int GetSpeciesLevel() const override { return 2; }
    bool IsEnemy(const BLUnit* other) const override;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    bool m_bShotFired = false;

    static inline int s_iShotSmoke = -1; // SHOT_SMOKE_TRAIL
    static inline int s_iTrail = -1;     // SMOKE_TRAIL
};
