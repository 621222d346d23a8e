// The Russian civilian (type 3, "RussianCivil"): no weapon; it idles, walks,
// turns on its way and dies, and never picks a target (BL_Civilians.h).
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_Civilians.h"
#include "Units/Types/BL_HumanUnit.h"

class BLRussianCivil : public BLFactionAnimated<BLRussianCivil, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = BLCivilians::UnarmedNoMotion;
    static constexpr const auto& Motions = BLCivilians::UnarmedMotions;

    explicit BLRussianCivil(const std::string& name);

    void CreateStateMachine() override;
    bool UpdateAutoAttack() override { return false; }
};
