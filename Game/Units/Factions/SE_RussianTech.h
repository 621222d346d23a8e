// The Russian technician (type 13, "RussianTech"): the Russian medic that
// repairs vehicles (armour classes 2 and 3) instead of healing infantry.
#pragma once

#include <string>

#include "Units/Factions/BL_RussianMedic.h"

class SERussianTech : public BLRussianMedic {
public:
    explicit SERussianTech(const std::string& name);

    void FillAnimationTable() override;

protected:
    const BLFactionMedic::Healer& GetHealer() const override;
};
