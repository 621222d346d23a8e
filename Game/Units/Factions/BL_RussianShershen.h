// The Russian anti-air vehicle (type 10, "RussianShershen"): pairs of gun
// tracers against ground targets, a pair of guided missiles against
// aircraft.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianShershen : public BLBigUnit {
public:
    static constexpr int NoMotionValue = 9;

    explicit BLRussianShershen(const std::string& name);

    int ChooseFarAttackSlot() override;
    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return m_iCurrentSlot == 11 ? 1.0f : 0.5f; }

    D3DXMATRIX* m_pRocketFrameL = nullptr; // "dummy_cannon_prim_L"
    D3DXMATRIX* m_pRocketFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pGunFrameL = nullptr;    // "dummy_cannon_sec_L"
    D3DXMATRIX* m_pGunFrameR = nullptr;    // "dummy_cannon_sec_R"
    bool m_bMissileFired = false;
    float m_fGunTimer = 0.0f; // seconds
};
