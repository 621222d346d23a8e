// The developer overlay of the mission objects, drawn with the engine's
// built-in font while Ctrl+- has switched it on: the groups with their marker
// modes, the dead-group watchers, the events, the actions and the timed
// events of the logic core, each row coloured by its state.
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/BL_Mission.h"

namespace {

using Zelkor::ZKGraphics;

const std::uint32_t White = ZKGraphics::MakeColor(255, 255, 255);
const std::uint32_t Grey = ZKGraphics::MakeColor(150, 150, 150);
const std::uint32_t Orange = ZKGraphics::MakeColor(255, 200, 0);

struct ModeLabel {
    const char* Text;
    std::uint32_t Color;
};
// Marker modes 0 to 5; other modes get no label and keep the last colour.
const ModeLabel ModeLabels[] = {
    {"  N_ACT ", ZKGraphics::MakeColor(150, 150, 150)},
    {"  ACTIVE", ZKGraphics::MakeColor(0, 255, 0)},
    {"  N_CTRL", ZKGraphics::MakeColor(255, 255, 0)},
    {"  ENEMY ", ZKGraphics::MakeColor(255, 0, 0)},
    {"  ENE_NC", ZKGraphics::MakeColor(255, 0, 0)},
    {"  N_SEL ", ZKGraphics::MakeColor(255, 255, 255)},
};

const char* ActionKind(int type) {
    switch (type) {
    case 1:
        return "  Go to rect  ";
    case 2:
        return "  Rand point  ";
    case 3:
        return "  Rand chunk  ";
    case 4:
        return "  Rand rect   ";
    case 5:
        return "  Go points   ";
    default:
        return "";
    }
}

// Whole seconds until the timed event's next call: none once its repeats are
// used up, the full period while it is off.
int SecondsLeft(const BLEventTime& event) {
    if (event.m_bFinished)
        return 0;
    if (!event.m_bActive)
        return static_cast<int>(event.m_fTimeEvent);
    return static_cast<int>(event.m_fTimeEvent -
                            (BLMissionLoad::GameTime() - event.m_fPeriodStart));
}

} // namespace

void BLMission::Draw() {
    if (!m_bDebugOverlay || !g_pBLAI)
        return;
    ZKGraphics& g = Zelkor::ZK.Graphics;
    const BLAI& ai = *g_pBLAI;

    g.SetColor(White);
    g.printf(10, 30, "Groups (%i):", static_cast<int>(ai.m_Groups.size()));
    long y = 40;
    for (const BLGroup* group : ai.m_Groups) {
        const char* label = "";
        if (const int mode = ToInt(group->m_iMode); mode >= 0 && mode < 6) {
            label = ModeLabels[mode].Text;
            g.SetColor(ModeLabels[mode].Color);
        }
        g.printf(20, y, "%s  %02d  %s", label, static_cast<int>(group->m_Units.size()),
                 group->m_sName.c_str());
        y += 10;
    }

    g.SetColor(White);
    y = 10 * (4 + static_cast<long>(ai.m_Groups.size())) + 10;
    g.printf(10, y, "Dead Groups (%i):", static_cast<int>(ai.m_DeadGroups.size()));
    for (const BLDeadGroup* watcher : ai.m_DeadGroups) {
        y += 10;
        g.SetColor(watcher->m_bActive ? Orange : Grey);
        g.printf(20, y, "   %s", watcher->m_sName.c_str());
    }

    g.SetColor(White);
    g.printf(310, 30, "Events (%i):", static_cast<int>(ai.m_Events.size()));
    y = 40;
    for (const BLEvent* event : ai.m_Events) {
        g.SetColor(event->m_bActive ? Orange : Grey);
        g.printf(320, y, "%s%s", event->m_iEventType == 0 ? "   IN  " : "   OUT ",
                 event->m_sName.c_str());
        y += 10;
    }

    g.SetColor(White);
    y = 10 * (4 + static_cast<long>(ai.m_Events.size())) + 10;
    g.printf(310, y, "Actions (%i):", static_cast<int>(ai.m_Actions.size()));
    for (const BLAction* action : ai.m_Actions) {
        y += 10;
        g.SetColor(action->m_bActive ? Orange : Grey);
        g.printf(320, y, "%s%s%s", action->m_bUseAttack ? "   A+" : "   A-",
                 ActionKind(action->m_iType), action->m_sName.c_str());
    }

    g.SetColor(White);
    y += 20;
    g.printf(310, y, "Time events (%i):", static_cast<int>(ai.m_EventTimes.size()));
    for (const BLEventTime* event : ai.m_EventTimes) {
        y += 10;
        g.SetColor(event->m_bActive ? Orange : Grey);
        g.printf(320, y, "   %03d  %02d  %s", SecondsLeft(*event), event->m_iRepeatNumber,
                 event->m_sName.c_str());
    }

    g.SetColor(White);
    g.printf(600, 30, "Mission process log:");
}
