// The mission command that gives the player a new objective: the title is the
// text of the UI template the mission names (none without a game interface,
// which holds the templates).
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Foundation/Base/BL_MatchUI.h"

int BLScript::AddObjective(const std::string& key, bool primary) {
    return BLMissionCalls::Seam<int, const std::string&, bool>(&BLMissionCalls::AddObjective, key,
                                                               primary)
        .Otherwise([&]() -> int {
            if (!g_pMatchUI)
                return -1;
            return BLObjectives::Add(*g_pMatchUI->FindTemplateText(key, true), std::string(),
                                     primary);
        });
}

int BLScript::AddObjective(const std::string& key, const std::string& descriptionKey,
                           bool primary) {
    return BLMissionCalls::Seam<int, const std::string&, const std::string&, bool>(
               &BLMissionCalls::AddObjective, key, descriptionKey, primary)
        .Otherwise([&]() -> int {
            if (!g_pMatchUI)
                return -1;
            const std::string title = *g_pMatchUI->FindTemplateText(key, true);
            return BLObjectives::Add(title, *g_pMatchUI->FindTemplateText(descriptionKey, true),
                                     primary);
        });
}
