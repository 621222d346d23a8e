// The mission command that gives the player a new objective.
#include "Logic/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"

int BLScript::AddObjective(const std::string& key, bool primary) {
    if (!g_pBLGameUI)
        return -1;
    g_pBLGameUI->AddObjective(key, primary);
    return static_cast<int>(g_pBLGameUI->m_Objectives.size()) - 1;
}
