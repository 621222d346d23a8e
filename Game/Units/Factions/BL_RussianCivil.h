// The Russian civilian (type 3, "RussianCivil"): no weapon; it idles, walks,
// turns on its way and dies, and never picks a target (BL_Civilians.h).
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianCivil : public BLHumanUnit {
public:
    explicit BLRussianCivil(const std::string& name);

    void CreateStateMachine() override;
    void FillAnimationTable() override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool UpdateAutoAttack() override { return false; }
};
