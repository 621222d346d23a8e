// The Chinese rifleman (type 26, "ChineseInfantry"): automatic fire from
// 0.5 s into each attack animation, one tracer every 0.6 s, and the
// self-destruct that blows him up with a mine's blast.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_HumanUnit.h"

class BLChineseInfantry : public BLFactionAnimated<BLChineseInfantry, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = 14;
    static constexpr float ShotPeriod = 0.6f;
    // Network message 91: an explosion shown on the peer.
    static constexpr int MessageExplosion = 91;
    static constexpr BLMotionEntry Motions[] = {
        {0, 8},  {1, 7},  {2, 6},   {3, 12}, {4, 11}, {5, 13}, {6, 8},  {7, 8},
        {10, 5}, {11, 4}, {12, 10}, {13, 9}, {14, 2}, {15, 1}, {16, 0}, {34, 3}};

    explicit BLChineseInfantry(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.5f; }
    void OnAttackOrder() override;

    // Blows the rifleman up where he stands, with the mine's blast around him
    // (BL_ChineseInfantrySelfDestruct.cpp).
    void SelfDestruct();

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    float m_fShotTimer = 0.0f;            // seconds to the next shot
};
