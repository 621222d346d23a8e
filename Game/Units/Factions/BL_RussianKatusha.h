// The Russian rocket launcher (type 5, "RussianKatusha"): five ballistic
// rockets per attack animation from rails 01 to 05, between 1.8 and 2.6 s;
// its model carries seven rails.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLRussianKatusha : public BLFactionAnimated<BLRussianKatusha, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 9;
    static constexpr int Rails = 7;
    static constexpr int FiringRails = 5;
    static constexpr BLMotionEntry Motions[] = {{0, 8},  {5, 7},  {6, 6},  {7, 5},
                                                {10, 4}, {14, 3}, {15, 2}, {16, 1}};

    explicit BLRussianKatusha(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 1.8f; }
    float GetNearHitTime() const override { return 1.8f; }
    bool HasTurret() const override { return false; }

    bool m_abRocketFired[Rails] = {};
    D3DXMATRIX* m_apRailFrames[Rails] = {}; // "dummy_cannon_prim_01" to "_07"
};
