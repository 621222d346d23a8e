// The editor's animation keys: one animation slot played once on every unit
// of the local player's selection.
#include "Logic/Core/BL_AI.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"

void BLAI::ApplyToSelectedUnits(int slot) {
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (!player)
        return;
    // A played animation may change the selection: walk a copy.
    for (BLUnit* unit : std::vector<BLUnit*>(player->m_SelectedUnits))
        unit->PlayAnimation(slot, false, unit->GetAnimationSpeed());
}
