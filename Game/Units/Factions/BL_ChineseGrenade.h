// The Chinese rocket grenadier (type 27, "ChineseGrenade"): one rocket per
// attack animation, scattered around the aim point, faster against the
// Russian bomber; smoke at the launcher instead of a muzzle flash.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_HumanUnit.h"

class BLChineseGrenade : public BLFactionAnimated<BLChineseGrenade, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = 9;
    static constexpr BLMotionEntry Motions[] = {{0, 7}, {1, 6},  {3, 4},  {4, 3},  {5, 8}, {6, 7},
                                                {7, 7}, {10, 5}, {12, 2}, {14, 1}, {15, 0}};

    explicit BLChineseGrenade(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.2f; }
    int GetSpeciesLevel() const override { return 2; }
    void OnAttackOrder() override;

    static constexpr float ShotTime = 0.1f;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    D3DXMATRIX* m_pSmokeFrame = nullptr;  // "dummy_shot_smoke"
    bool m_bShotFired = false;

    static inline int s_iShotSmoke = -1; // SHOT_SMOKE descriptor
};
