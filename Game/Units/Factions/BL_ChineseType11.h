// The Chinese anti-air tank (type 34, "ChineseType11"): twin guided rockets
// per attack animation, 1.8 s into it; it turns its whole hull to aim.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLChineseType11 : public BLFactionAnimated<BLChineseType11, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 8;
    static constexpr BLMotionEntry Motions[] = {{0, 7}, {1, 6},  {5, 5},  {6, 4},
                                                {7, 3}, {10, 2}, {14, 1}, {15, 0}};

    explicit BLChineseType11(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 1.8f; }
    int GetSpeciesLevel() const override { return 3; }
    bool HasTurret() const override { return false; }

    D3DXMATRIX* m_pCannonFrameL = nullptr; // "dummy_cannon_prim_L"
    D3DXMATRIX* m_pCannonFrameR = nullptr; // "dummy_cannon_prim_R"
    bool m_bShotFired = false;
};
