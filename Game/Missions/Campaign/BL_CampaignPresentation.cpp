// The campaign scripts' objectives (the match's list, shown by the game
// interface after the logic step), their minimap marks
// (match events, set after the logic step in the order the script made them)
// and their coloured lines and notices (shown at once, BLScript::ShowTextLineIn).
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Simulation/Match/BL_MissionCalls.h"

#include "Foundation/Base/BL_MatchUI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Match/BL_Objectives.h"

namespace {

std::string TemplateText(const std::string& key) {
    const std::string* found = g_pMatchUI ? g_pMatchUI->FindTemplateText(key, true) : nullptr;
    return found ? *found : std::string();
}

} // namespace

namespace CampaignSteps {

int Objective(const std::string& nameKey, const std::string& descriptionKey, bool primary) {
    return BLMissionCalls::Seam(&BLMissionCalls::Objective, nameKey, descriptionKey, primary)
        .Otherwise([&]() -> int {
            if (!g_pMatchUI)
                return -1;
            return BLObjectives::Add(TemplateText(nameKey), TemplateText(descriptionKey), primary);
        });
}

void Mark(int objective, float x, float y, float z) {
    BLMissionCalls::Seam(&BLMissionCalls::AddObjectiveMarker, objective, x, y, z)
        .Otherwise([&]() -> int {
            BLMatchEvents::ObjectiveMark(objective, D3DXVECTOR3(x, y, z));
            return -1;
        });
}

void Unmark(int objective, int slot) {
    return BLMissionCalls::Seam(&BLMissionCalls::RemoveObjectiveMarker, objective, slot)
        .Otherwise([&] { BLMatchEvents::ObjectiveUnmark(objective, slot); });
}

void HintLine(const std::string& key, int icon) {
    return BLMissionCalls::Seam(&BLMissionCalls::HintLine, key, icon).Otherwise([&] {
        BLScript::ShowTextLineColored(icon, TemplateText(key));
    });
}

void Notice(const std::string& key, unsigned textColor, unsigned backgroundColor, int icon) {
    return BLMissionCalls::Seam(&BLMissionCalls::Notice, key, textColor, backgroundColor, icon)
        .Otherwise(
            [&] { BLScript::ShowTextLineIn(TemplateText(key), textColor, backgroundColor, icon); });
}

} // namespace CampaignSteps
