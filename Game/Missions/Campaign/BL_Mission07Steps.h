// Steps the later campaign scripts (level07, level08) add to the common ones:
// objectives with a description and minimap markers, time-ghost portals paid
// by the Chinese computer player, stopping a timed event, the seconds left on
// a countdown, and a mission line in colours of its own.
#pragma once

#include <algorithm>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_EventLoad.h"
#include "Logic/Core/BL_EventTime.h"
#include "Logic/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace CampaignSteps {

// A new objective titled by one template and described by another; its index
// (-1 without a game interface).
inline int ObjectiveWith(const std::string& title, const std::string& description, bool primary) {
    const int index = BLScript::AddObjective(title, primary);
    BLUIObjective* objective = g_pBLGameUI ? g_pBLGameUI->GetObjective(index) : nullptr;
    if (objective)
        if (const BLUITemplate* text = g_pBLGameUI->FindUITemplate(description, true))
            objective->Description = text->Text.substr(0, BLUIObjective::MaxDescription);
    return index;
}

inline void MarkObjective(int objective, float x, float y, float z) {
    if (g_pBLGameUI)
        g_pBLGameUI->AddObjectiveMarker(objective, x, y, z);
}

// A portal of the Chinese computer player (player 1), who pays its price:
// none opens while player 1 cannot afford it.
inline void TimeGhost(int kind, float x, float y, float z, float direction, float spread) {
    if (g_pGameApp)
        g_pGameApp->SpawnTimeGhost(kind, 1, D3DXVECTOR3(x, y, z), direction, spread, false, true);
}

// A timed event of that name stops, when the level has it.
inline void StopTimer(const std::string& name) {
    if (BLEventTime* timer = g_pBLAI ? g_pBLAI->FindEventTime(name) : nullptr)
        timer->m_bActive = false;
}

// The whole seconds a timed event has left: 0 once it fired its last time or
// when the level lacks it, its full period while it is stopped.
inline float SecondsLeft(const std::string& name) {
    const BLEventTime* timer = g_pBLAI ? g_pBLAI->FindEventTime(name) : nullptr;
    if (!timer || timer->m_bFinished)
        return 0.0f;
    float left = timer->m_fTimeEvent;
    if (timer->m_bActive)
        left -= BLMissionLoad::GameTime() - timer->m_fPeriodStart;
    // A voice line can hold the timed event past its period: show 0 then.
    return std::max(0.0f, static_cast<float>(static_cast<int>(left)));
}

// Ten seconds of a template's text in the given colours.
inline void LineColoured(const std::string& key, unsigned textColor, unsigned backgroundColor,
                         int icon) {
    const BLUITemplate* text = g_pBLGameUI ? g_pBLGameUI->FindUITemplate(key, true) : nullptr;
    if (text && g_pBLGameUI->m_pHUD)
        g_pBLGameUI->m_pHUD->ShowMissionMessage(text->Text, 10.0f, textColor, backgroundColor,
                                                icon);
}

} // namespace CampaignSteps
