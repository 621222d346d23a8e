// The Russian professor: identity and the civilian graph.
#include "Units/Factions/BL_RussianProfessor.h"

#include "Units/Factions/BL_Civilians.h"
#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionGraphs.h"

// Sets the unit up as infantry of type 17 on the graph that the shared civilian builder makes. The
// constructor creates the state machine first, then sets the identity fields, and fills the
// animation table last.
BLRussianProfessor::BLRussianProfessor(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianProfessor";
    BLRussianProfessor::CreateStateMachine();
    m_iUnitType = 17;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 0;
    FillAnimationTable();
}

void BLRussianProfessor::CreateStateMachine() {
    BLFactionGraphs::CreateCivilianGraph(*this, "BLRussianProfessor",
                                         "..\\Units\\BL_RussianProfessor.cpp");
}
