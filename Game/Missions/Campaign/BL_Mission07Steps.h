// Steps the later campaign scripts (level07, level08) add to the common ones:
// objectives with a description and minimap markers, time-ghost portals paid
// by the Chinese computer player, stopping a timed event, the seconds left on
// a countdown, and a mission line in colours of its own.
#pragma once

#include <algorithm>
#include <string>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace CampaignSteps {

// A portal of the Chinese computer player (player 1), who pays its price:
// none opens while player 1 cannot afford it.
inline void TimeGhost(int kind, float x, float y, float z, float direction, float spread) {
    if (g_pEffectSpawner)
        g_pEffectSpawner->SpawnTimeGhost(kind, 1, D3DXVECTOR3(x, y, z), direction, spread, false,
                                         true);
}

// A timed event of that name stops, when the level has it.
inline void StopTimer(const std::string& name) {
    if (BLEventTime* timer = g_pBLAI ? g_pBLAI->FindEventTime(name) : nullptr)
        timer->m_bActive = false;
}

// Ten seconds of a template's text in the given colours.
inline void LineColoured(const std::string& key, unsigned textColor, unsigned backgroundColor,
                         int icon) {
    if (const std::string* text = g_pMatchUI ? g_pMatchUI->FindTemplateText(key, true) : nullptr)
        BLScript::ShowTextLineIn(*text, textColor, backgroundColor, icon);
}

} // namespace CampaignSteps
