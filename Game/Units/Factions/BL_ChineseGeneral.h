// The Chinese general (type 38, "ChineseGeneral"): a hero with a laser that
// hits once per attack animation; the time-return portal brings him for the
// demons. His copy, SEChineseGeneralClone, is the same but for its type.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_HumanUnit.h"

class BLChineseGeneral : public BLFactionAnimated<BLChineseGeneral, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = 14;
    static constexpr BLMotionEntry Motions[] = {{0, 12}, {1, 11}, {2, 10}, {3, 9},  {4, 8},
                                                {5, 13}, {6, 12}, {7, 12}, {10, 7}, {11, 6},
                                                {12, 5}, {13, 4}, {14, 2}, {15, 1}, {34, 0}};

    explicit BLChineseGeneral(const std::string& name);

    void CreateStateMachine() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 1.4f; }
    int GetSpeciesLevel() const override { return 2; }
    void OnAttackOrder() override;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    bool m_bShotFired = false;
};
