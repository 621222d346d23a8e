// The Chinese light tank (type 33, "ChineseWhitetiger"): three bursts of its
// twin machine guns per attack animation, at 0.3, 0.6 and 0.8 s.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLChineseWhitetiger : public BLFactionAnimated<BLChineseWhitetiger, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 9;
    static constexpr int Bursts = 3;
    static constexpr BLMotionEntry Motions[] = {{0, 8},  {1, 7},  {5, 6},  {6, 4}, {7, 5},
                                                {10, 3}, {11, 2}, {14, 1}, {15, 0}};

    explicit BLChineseWhitetiger(const std::string& name);

    int ChooseFarAttackSlot() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.6f; }
    int GetSpeciesLevel() const override { return 3; }

    D3DXMATRIX* m_pGunFrameL = nullptr; // "dummy_cannon_sec_L"
    D3DXMATRIX* m_pGunFrameR = nullptr; // "dummy_cannon_sec_R"
    bool m_abBurstFired[Bursts] = {};
};
