// The Russian sniper (type 1, "RussianSniper"): one slow aimed shot per
// attack animation, a shot line that hits at once.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_HumanUnit.h"

class BLRussianSniper : public BLFactionAnimated<BLRussianSniper, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = 11;
    static constexpr BLMotionEntry Motions[] = {{0, 7},  {1, 6},  {2, 5}, {3, 10}, {4, 9},
                                                {5, 2},  {6, 7},  {7, 7}, {10, 4}, {12, 8},
                                                {14, 3}, {15, 1}, {16, 0}};

    explicit BLRussianSniper(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 4.9f; }
    int GetSpeciesLevel() const override { return 8; }
    void OnAttackOrder() override;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    bool m_bShotFired = false;
};
