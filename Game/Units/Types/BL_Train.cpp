// The train: everything it does is the plain unit's.
#include "Units/Types/BL_Train.h"

BLTrain::BLTrain(const std::string& name) {
    m_sName = name;
    m_sClassName = name;
    BLUnit::CreateStateMachine();
    m_iUnitType = 52;
    m_iFootprintRadius = 2;
    m_iUnitKind = BLUnitKind::Other;
    m_iSpeciesState = 5;
}
