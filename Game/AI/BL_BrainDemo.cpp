/*
 * Gives each player on combat side 0 or 1 a brain, once per loaded level and only when the
 * environment asks for it. Step is the frame hook: it reads the request a single time, waits until
 * a level is loaded and then hands the roster to SwitchOnAll. That function makes the missing
 * brains and tells them of the buildings already standing.
 */
#include "AI/BL_BrainDemo.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace BLBrainDemo {

bool IsRequested() {
    const char* demo = std::getenv("VELTARA_DEMO");
    return demo && std::string(demo) == "brains";
}

int SwitchOnAll(BLUnitRoster& units) {
    if (!g_pBLGameProcess)
        return 0;
    int on = 0;
    for (auto& player : g_pBLGameProcess->m_Players) {
        if (!player || (player->m_iCombatSide != 0 && player->m_iCombatSide != 1))
            continue;
        if (!player->m_pBrain) {
            // A human player's brain: it learns the buildings that stand.
            player->m_pBrain = std::make_unique<BLBrain>();
            // The player and Create come before the buildings, because OnBuildingAdded consults
            // the brain's player and its unit and building tables.
            player->m_pBrain->SetPlayer(player.get());
            player->m_pBrain->Create();
            for (BLUnit* unit : units.m_Units)
                if (unit->m_iPlayer == player->m_iNumber &&
                    unit->m_iUnitKind == BLUnitKind::Building && unit->IsTargetable() &&
                    dynamic_cast<BLBuildingUnit*>(unit))
                    player->m_pBrain->OnBuildingAdded(unit);
        }
        if (!player->m_pBrain->m_bEnable)
            player->m_pBrain->SetEnable(false);
        ++on;
    }
    BL_Util::GetMainLog().Message("Brains round: %d computer players switched on", on);
    return on;
}

void Step(BLUnitRoster& units) {
    static const bool requested = IsRequested();
    static const BLAI* done = nullptr; // the level the brains were switched on in
    // While the level is still loading nothing is recorded in done, so the next frame tries again;
    // once recorded, the same BLAI object is not handled twice.
    if (!requested || !g_pBLAI || done == g_pBLAI || !g_pGameState || !g_pGameState->LevelLoaded())
        return;
    done = g_pBLAI;
    SwitchOnAll(units);
}

} // namespace BLBrainDemo
