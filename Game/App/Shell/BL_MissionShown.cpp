// Draws what a mission shows in a frame on the HUD it reads from the mission.
#include "App/Shell/BL_MissionShown.h"

#include "Missions/BL_Mission.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace BLMissionShown {

void Draw(BLMission& mission) {
    mission.Draw();
    BLHUDInterface* hud = g_pBLGameUI ? g_pBLGameUI->m_pHUD.get() : nullptr;
    if (!hud)
        return;
    const BLMissionHUD shown = mission.HUDShown();
    if (shown.Timer)
        hud->DrawMissionTimer(shown.TimerSeconds);
    if (shown.Counter)
        hud->DrawMissionCounter(shown.CounterLimit, shown.CounterValue, shown.CounterLabelKey,
                                shown.CounterAsTime);
}

} // namespace BLMissionShown
