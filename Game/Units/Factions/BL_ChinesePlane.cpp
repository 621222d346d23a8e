// The transport plane's identity.
#include "Units/Factions/BL_ChinesePlane.h"

// Sets up a vehicle of species 4, the value BLFactionAircraft::TargetFlies tests for, and fills
// its animation table.
BLChinesePlane::BLChinesePlane(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChinesePlane";
    BLUnit::CreateStateMachine();
    m_iUnitType = 50;
    m_iFootprintRadius = 1;
    m_iUnitKind = BLUnitKind::Vehicle;
    m_iSpeciesState = 4;
    FillAnimationTable();
}
