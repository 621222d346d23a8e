// The Chinese armoured carrier (type 35, "ChineseBMP"): five-shot gun bursts,
// and the mines of SEMinenUnit.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/SE_MinenUnit.h"

// Adds a five-shot burst to the mine-laying base, with BurstShots sizing both the fired flags here
// and the table of shot times, so that one index means the same shot in both.
class BLChineseBMP : public BLFactionAnimated<BLChineseBMP, SEMinenUnit> {
public:
    static constexpr int NoMotionValue = 8;
    static constexpr int BurstShots = 5;
    static constexpr BLMotionEntry Motions[] = {{0, 7}, {1, 6},  {5, 5},  {6, 4},
                                                {7, 3}, {10, 2}, {14, 1}, {15, 0}};

    explicit BLChineseBMP(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.0f; }
    float GetNearHitTime() const override { return 1.0f; }

    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    // Starts all false, so that a new carrier has its whole burst still to fire.
    bool m_abBurstFired[BurstShots] = {};
};
