// The Chinese technician (type 37, "ChineseTech"): the Chinese medic that
// repairs vehicles (armour classes 2 and 3) instead of healing infantry.
#pragma once

#include <string>

#include "Units/Factions/BL_ChineseMedic.h"

class SEChineseTech : public BLChineseMedic {
public:
    explicit SEChineseTech(const std::string& name);

    void FillAnimationTable() override;

protected:
    const BLFactionMedic::Healer& GetHealer() const override;
};
