// The brain's care of its base: the units' answers to enemies that come near
// (through the unit model's reaction operations, with the brain's registry),
// the registry's pruning, and the repair of damaged buildings.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_BuildingUnit.h"

void BLBrain::Update_UnitReactions() {
    if (m_pPlayer && g_pUnitRoster) {
        // A copy: an order may add or remove units while the list is walked.
        const std::vector<BLUnit*> units(g_pUnitRoster->m_Units.begin(),
                                         g_pUnitRoster->m_Units.end());
        // Each unit asks for the enemies near it: the buckets answer that
        // without walking the whole list every time.
        const BLUnitGrid::Scope filed(g_pUnitRoster->m_Units, g_pUnitRoster->m_SideBegins);
        for (BLUnit* unit : units) {
            // A dead unit has nothing to answer or to go back to: ending its
            // reaction would send its body on, and the path it asked for
            // would outlive it (the prune below drops it from the registry).
            if (!unit || unit->m_iPlayer != m_pPlayer->m_iNumber || !unit->IsTargetable())
                continue;
            if (BLReactionRecord* order = unit->GetReactionOrder(m_Reactions)) {
                unit->RememberOrder();
                unit->CarryOutOrder(*order);
            }
            if (unit->IsAreaClear())
                unit->EndReaction(m_Reactions);
        }
    }
    PruneReactions();
}

void BLBrain::PruneReactions() {
    auto gone = [](int id) {
        if (id < 0)
            return true;
        auto* unit = dynamic_cast<BLUnit*>(BLLoadIdGenerator::Find(static_cast<std::uint32_t>(id)));
        return !unit || !unit->IsTargetable() || !unit->m_bReacting;
    };
    for (BLReactionEntry& entry : m_Reactions)
        std::erase_if(entry.UnitLoadIds, gone);
    std::erase_if(m_Reactions,
                  [](const BLReactionEntry& entry) { return entry.UnitLoadIds.empty(); });
}

void BLBrain::Update_RepairBuildings() {
    for (BLBuildingUnit* building : m_Buildings) {
        if (!building || !(building->m_fMaxHealth > 0.0f))
            continue;
        if (building->m_fHealth / building->m_fMaxHealth < 0.8f) {
            // Set again on every run while it stays damaged, as the repair key does.
            building->m_bRepair = true;
            building->StartLoopSound(20);
        }
    }
}
