// The Russian anti-air vehicle (type 10, "RussianShershen"): pairs of gun
// tracers against ground targets, a pair of guided missiles against
// aircraft.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLRussianShershen : public BLFactionAnimated<BLRussianShershen, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 9;
    static constexpr BLMotionEntry Motions[] = {{0, 8}, {1, 7},  {2, 6},  {5, 5}, {6, 4},
                                                {7, 3}, {10, 2}, {11, 0}, {14, 1}};

    explicit BLRussianShershen(const std::string& name);

    int ChooseFarAttackSlot() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return m_iCurrentSlot == 11 ? 1.0f : 0.5f; }

    D3DXMATRIX* m_pRocketFrameL = nullptr; // "dummy_cannon_prim_L"
    D3DXMATRIX* m_pRocketFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pGunFrameL = nullptr;    // "dummy_cannon_sec_L"
    D3DXMATRIX* m_pGunFrameR = nullptr;    // "dummy_cannon_sec_R"
    bool m_bMissileFired = false;
    float m_fGunTimer = 0.0f; // seconds
};
