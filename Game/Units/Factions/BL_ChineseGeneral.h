// The Chinese general (type 38, "ChineseGeneral"): a hero with a laser that
// hits once per attack animation; the time-return portal brings him for the
// demons. His copy, SEChineseGeneralClone, is the same but for its type.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLChineseGeneral : public BLHumanUnit {
public:
    static constexpr int NoMotionValue = 14;

    explicit BLChineseGeneral(const std::string& name);

    void CreateStateMachine() override;
    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 1.4f; }
    int GetSpeciesLevel() const override { return 2; }
    void OnAttackOrder() override;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    bool m_bShotFired = false;
};
