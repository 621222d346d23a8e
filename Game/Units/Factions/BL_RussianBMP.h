// The Russian armoured carrier (type 7, "RussianBMP"): three-shot gun bursts,
// and the mines of SEMinenUnit.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/SE_MinenUnit.h"

// Declares a carrier that adds a three-shot burst to the mine unit it derives from, with one fired
// flag for each shot of the burst.
class BLRussianBMP : public BLFactionAnimated<BLRussianBMP, SEMinenUnit> {
public:
    static constexpr int NoMotionValue = 4;
    // Sizes both the flags and the table of shot times; raising it without adding times would
    // leave the new entries at zero.
    static constexpr int BurstShots = 3;
    static constexpr BLMotionEntry Motions[] = {{0, 3}, {5, 2}, {6, 2}, {7, 2}, {10, 1}, {14, 0}};

    explicit BLRussianBMP(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.3f; }
    float GetNearHitTime() const override { return 1.0f; }

    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    D3DXMATRIX* m_pShellFrame = nullptr;  // "dummy_shell"
    bool m_abBurstFired[BurstShots] = {};
};
