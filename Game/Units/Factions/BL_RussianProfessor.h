// The Russian professor (type 17, "RussianProfessor"): no weapon; it idles, walks,
// turns on its way and dies, and never picks a target (BL_Civilians.h).
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianProfessor : public BLHumanUnit {
public:
    explicit BLRussianProfessor(const std::string& name);

    void CreateStateMachine() override;
    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool UpdateAutoAttack() override { return false; }
};
