// A squad member's saved squad target: the units of a saved game are read
// before their squads are linked again, so the target waits on the unit.

#include "Simulation/Core/BL_Squad.h"
#include "Units/Model/BL_Unit.h"

void BLUnit::HandSquadTargetOver() {
    BLUnit* target = m_pSquadMousePointUnit;
    m_pSquadMousePointUnit = nullptr;
    if (target && IsInSquad())
        m_pSquad->OrderAttack(target);
}
