// Sending a list of units into one transport or bunker: the infantry goes
// in, everything else follows to the target's position.
#include <vector>

#include "Simulation/Core/BL_AI.h"
#include "Units/Model/BL_Unit.h"

namespace {

constexpr int MoveEnter = 4; // enter or capture the mouse-point unit
constexpr int MoveTo = 2;

} // namespace

void BLAI::LoadUnitsInto(const std::vector<BLUnit*>& units, BLUnit* target) {
    if (units.empty() || !target ||
        !(target->m_iUnitKind == BLUnitKind::Bunker || target->IsTransport()))
        return;
    std::vector<BLUnit*> infantry, others;
    for (BLUnit* unit : units) {
        if (!unit)
            continue;
        if (unit->m_iUnitKind == BLUnitKind::Infantry) {
            unit->OrderAttack(target);
            infantry.push_back(unit);
        } else {
            others.push_back(unit);
        }
    }
    const D3DXVECTOR3 facing{0.0f, 0.0f, 0.0f};
    if (!infantry.empty())
        SendUnits(MoveEnter, infantry, target->GetPosition(), facing, false);
    if (!others.empty())
        SendUnits(MoveTo, others, target->GetPosition(), facing, false);
}
