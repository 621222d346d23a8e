// The Russian sniper (type 1, "RussianSniper"): one slow aimed shot per
// attack animation, a shot line that hits at once.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianSniper : public BLHumanUnit {
public:
    static constexpr int NoMotionValue = 11;

    explicit BLRussianSniper(const std::string& name);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 4.9f; }
    int GetSpeciesLevel() const override { return 8; }
    void OnAttackOrder() override;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    bool m_bShotFired = false;
};
