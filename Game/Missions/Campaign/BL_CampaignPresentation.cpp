// The campaign scripts' objectives, marks and coloured lines on the game
// interface and its HUD.
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Simulation/Match/BL_MissionCalls.h"

#include "Simulation/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace {

constexpr float NoticeSeconds = 10.0f;

std::string TemplateText(const std::string& key) {
    const BLUITemplate* found = g_pBLGameUI ? g_pBLGameUI->FindUITemplate(key, true) : nullptr;
    return found ? found->Text : std::string();
}

} // namespace

namespace CampaignSteps {

int Objective(const std::string& nameKey, const std::string& descriptionKey, bool primary) {
    return BLMissionCalls::Seam(&BLMissionCalls::Objective, nameKey, descriptionKey, primary)
        .Otherwise([&]() -> int {
            if (!g_pBLGameUI)
                return -1;
            return g_pBLGameUI->AddObjective(TemplateText(nameKey), TemplateText(descriptionKey),
                                             primary);
        });
}

void Mark(int objective, float x, float y, float z) {
    if (g_pBLGameUI)
        g_pBLGameUI->AddObjectiveMarker(objective, x, y, z);
}

void Unmark(int objective, int slot) {
    if (g_pBLGameUI)
        g_pBLGameUI->RemoveObjectiveMarker(objective, slot);
}

void HintLine(const std::string& key, int icon) {
    return BLMissionCalls::Seam(&BLMissionCalls::HintLine, key, icon).Otherwise([&] {
        BLScript::ShowTextLineColored(icon, TemplateText(key));
    });
}

void Notice(const std::string& key, unsigned textColor, unsigned backgroundColor, int icon) {
    return BLMissionCalls::Seam(&BLMissionCalls::Notice, key, textColor, backgroundColor, icon)
        .Otherwise([&] {
            const std::string text = TemplateText(key);
            if (g_pBLGameUI && g_pBLGameUI->m_pHUD)
                g_pBLGameUI->m_pHUD->ShowMissionMessage(text, NoticeSeconds, textColor,
                                                        backgroundColor, icon);
        });
}

} // namespace CampaignSteps
