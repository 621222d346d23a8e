// The mission command that gives the player a new objective: the title is the
// text of the UI template the mission names.
#include "Logic/Match/BL_Player.h"
#include "Logic/Match/BL_MissionCalls.h"
#include "UI/Frame/BL_GameUI.h"

int BLScript::AddObjective(const std::string& key, bool primary) {
    if (BLMissionCalls* calls = BLMissionCalls::Recorder())
        return calls->AddObjective(key, primary);
    if (!g_pBLGameUI)
        return -1;
    return g_pBLGameUI->AddObjective(g_pBLGameUI->FindUITemplate(key, true)->Text, std::string(),
                                     primary);
}

int BLScript::AddObjective(const std::string& key, const std::string& descriptionKey,
                           bool primary) {
    if (BLMissionCalls* calls = BLMissionCalls::Recorder())
        return calls->AddObjective(key, descriptionKey, primary);
    if (!g_pBLGameUI)
        return -1;
    const std::string title = g_pBLGameUI->FindUITemplate(key, true)->Text;
    return g_pBLGameUI->AddObjective(title, g_pBLGameUI->FindUITemplate(descriptionKey, true)->Text,
                                     primary);
}
