// Stand-in: armoured carrier (type 7, "RussianBMP"): its identity and the
// default unit graph, until its own tables, effects and abilities come.
#pragma once

#include <string>

#include "Units/Types/SE_MinenUnit.h"

class BLRussianBMP : public SEMinenUnit {
public:
    explicit BLRussianBMP(const std::string& name) {
        m_sName = name;
        m_sClassName = "BLRussianBMP";
        BLUnit::CreateStateMachine();
        m_iUnitType = 7;
        m_iFootprintRadius = 1;
        m_iUnitKind = 2;
        m_iSpeciesState = 3;
        m_iDamageKind = 0;
    }
};
