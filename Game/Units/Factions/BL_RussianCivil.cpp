// The Russian civilian: identity and the civilian graph.
#include "Units/Factions/BL_RussianCivil.h"

#include "Units/Factions/BL_Civilians.h"
#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionGraphs.h"

// Creates an unarmed infantry unit on the civilian state graph; it gets no damage kind here, and
// its class turns automatic attacks off by returning false from UpdateAutoAttack.
BLRussianCivil::BLRussianCivil(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianCivil";
    BLRussianCivil::CreateStateMachine();
    m_iUnitType = 3;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 0;
    FillAnimationTable();
}

void BLRussianCivil::CreateStateMachine() {
    BLFactionGraphs::CreateCivilianGraph(*this, "BLRussianCivil", "..\\Units\\BL_RussianCivil.cpp");
}
