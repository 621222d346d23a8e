// The Chinese old man (type 25, "ChineseOld"): armed with a gun, he fights
// like light infantry, firing every 0.5 s of an attack animation from 0.2 s
// on (BL_Civilians.h).
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLChineseOld : public BLHumanUnit {
public:
    explicit BLChineseOld(const std::string& name);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.2f; }

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    float m_fShotTimer = 0.0f;            // seconds to the next shot
};
