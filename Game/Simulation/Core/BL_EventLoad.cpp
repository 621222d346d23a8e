/*
 * Helpers that mission objects use to report bad definitions, read the clock and reach the logic
 * core. A missing global is no error here: without a timer the time is 0, without the logic core
 * no voice plays and no group or trigger is found. ReadTime reports through Fail and then still
 * hands back a number to go on with.
 */
#include "Simulation/Core/BL_EventLoad.h"

#include <cmath>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Trigger.h"

namespace BLMissionLoad {

void Fail(const std::string& text, const char* caption) {
    BL_Util::LogMessage(text);
    Zelkor::ZK.FatalError(text.c_str(), caption);
}

void LogOnce(bool& logged, const std::string& text) {
    if (logged)
        return;
    logged = true;
    BL_Util::LogMessage(text);
}

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

bool VoicePlaying() {
    // The hook may be unset, so it is tested before the call; unset counts as no voice line.
    return g_pBLAI && g_pBLAI->m_pBlockingSoundPlaying && g_pBLAI->m_pBlockingSoundPlaying();
}

BLGroup* FindGroup(const std::string& name) {
    return g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
}

BLTrigger* FindTrigger(const std::string& name) {
    // The first trigger in list order wins when two share a name.
    if (g_pBLAI)
        for (BLTrigger* trigger : g_pBLAI->m_Triggers)
            if (trigger->m_sName == name)
                return trigger;
    return nullptr;
}

float ReadTime(TXMLNode* node, const char* key, float fallback, const std::string& element) {
    const float value = node->GetChildFloat(key, fallback);
    if (BLSaveChecks::MissionTime(value))
        return value;
    Fail(element + " load failed! <" + key + "> is not a finite time of 0 or more!", "Error");
    return fallback;
}

} // namespace BLMissionLoad
