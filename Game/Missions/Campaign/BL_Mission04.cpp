// "level04": the mission's saved state, its set-up, the regrouping of every
// update, the position objective and the two countdowns.
#include "Missions/Campaign/BL_Mission04.h"

#include <algorithm>

#include "AI/BL_Brain.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

// Class numbers of the two kinds of unit that Update moves from the main group into groups of
// their own.
constexpr int RussianBMP = 7, RussianShershen = 10;

} // namespace

BLMission04::BLMission04() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("m_nObj1", &m_nObj1);
    RegisterVar("m_nObj2", &m_nObj2);
    RegisterVar("m_nObj3", &m_nObj3);
    RegisterVar("m_nObj4", &m_nObj4);
    RegisterVar("m_iPositions", &m_iPositions);
    RegisterVar("m_bShowTimer", &m_bShowTimer);
    RegisterVar("m_bShowTimer2", &m_bShowTimer2);
    RegisterVar("m_iBarracksLeft", &m_iBarracksLeft);
    RegisterVar("m_bPositionsDone", &m_bPositionsDone);
}

// Names the main group of both players before binding it, then sets the resources and switches off
// the brain of player 1, the Chinese computer player, so that the level opens under script
// control.
void BLMission04::Init() {
    using namespace CampaignSteps;
    BLPlayer::SetMainGroup("MainRussian", HumansPlayer());
    Bind("MainRussian", Controllable, 0);
    BLPlayer::SetMainGroup("MainChinese", DemonsPlayer());
    Bind("MainChinese", Controllable, 1);
    Bind("ChineseBase", Controllable, 1);
    BLScript::ActivateDeadGroup("ChineseBase");
    Bind("ChineseBarracks01", Controllable, 1);
    Bind("ChineseBarracks02", Controllable, 1);
    Bind("HumanBase", Controllable, 0);
    Bind("Ivan", Controllable, 0);
    Bind("Train", Locked, 0);
    BLScript::ActivateDeadGroup("Train");
    BLScript::ChangeMinerals(3000, HumansPlayer());
    BLScript::ChangeMinerals(5400, DemonsPlayer());
    Bind("TOS", Controllable, 0);
    LockUpgrades({6, 7, 11, 15});
    Line("Level04Msg01", FirstSpecial);
    BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
    if (chinese && chinese->m_pBrain)
        chinese->m_pBrain->SetEnable(false);
    Timer("Message01");
    // Created without units, so that the group exists before Update moves the first carrier in and
    // before event 3 puts the civilians into its transports.
    BLScript::GetOrCreateGroup("BMP", 0);
}

void BLMission04::Update() {
    using namespace CampaignSteps;
    BLMission::Update();
    // Carriers that turn up in the main group are moved out to "BMP", which is bound again to take
    // in the new members. The move brings the count back to 0, so the step rests until another
    // carrier appears. The Shershens below go to "TOS" in the same way.
    if (BLScript::GroupGetUnitCountByUnitClass("MainRussian", RussianBMP) >= 1) {
        BLScript::MoveUnitsClassToGroup("MainRussian", "BMP", RussianBMP);
        Bind("BMP", Controllable, 0);
    }
    if (BLScript::GroupGetUnitCountByUnitClass("MainRussian", RussianShershen) >= 1) {
        BLScript::MoveUnitsClassToGroup("MainRussian", "TOS", RussianShershen);
        Bind("TOS", Controllable, 0);
    }
    // Checked here rather than in the drawing, which a headless or minimised
    // game may skip; once both positions are held it is done for good.
    if (!m_bPositionsDone && m_iPositions >= 2) {
        Hint("Level04Msg05");
        Done(m_nObj2);
        // The flag set below, not this reset, keeps the objective from completing twice, because
        // events 1 and 2 could raise the count again.
        m_iPositions = 0;
        m_bPositionsDone = true;
    }
}

float BLMission04::SecondsLeft(const std::string& timedEvent) {
    return CampaignSteps::SecondsLeft(timedEvent);
}

// Timed event 3 shows the first countdown and 5 hides it; 4 shows the second and 6 hides it. Both
// can be on screen together. The cast drops any fraction of a second.
BLMissionHUD BLMission04::HUDShown() {
    BLMissionHUD shown;
    if (m_bShowTimer)
        shown.ShowTimer(SecondsLeft("Timer"));
    if (m_bShowTimer2)
        shown.ShowCounter(0, static_cast<int>(SecondsLeft("Timer2")), "HUDTxtTime", true);
    return shown;
}
