// "level11"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission11.h"

#include "Missions/Campaign/BL_Mission09Steps.h"
#include "System/Win32.h"

namespace {

constexpr int NewsMarker = 12;

} // namespace

// The command post is the next objective.
void BLMission11::CommandPostObjective() {
    using namespace CampaignSteps;
    m_nObj2 = ObjectiveWith("Level11Task02", "Level11_Descrip2", true);
    Mark(m_nObj2, 30045.0f, 2200.0f, 52011.0f);
    Reveal(30000.0f, 51000.0f, 6000.0f, 4.0f);
    Bind("Chi_CC", Locked);
}

// The depots in the west are the next objective: each is marked, and the
// minimap signals where the scouts saw them.
void BLMission11::DepotsObjective() {
    using namespace CampaignSteps;
    m_nObj3 = ObjectiveWith("Level11Task03", "Level11_Descrip3", true);
    for (const Depot& depot : Depots)
        Mark(m_nObj3, depot.X, depot.Y, depot.Z);
    for (const Depot& depot : Depots)
        Signal(NewsMarker, depot.X, depot.Z);
}

// The Chinese fighters go for the main force, the computer player may no
// longer build in its factories, and a bomber hits one of three places.
void BLMission11::AirRaid() {
    using namespace CampaignSteps;
    BLScript::ChangeMinerals(1000, DemonsPlayer());
    BLScript::StrikeRandomVisibleEnemy(1);
    BLScript::GroupAllocateUnitsFromBrain("Chi_fighters", 8);
    BLScript::GroupAttackGroup("Chi_fighters", "Rus_main");
    BLScript::ActivateAction("A_fighters", 1);
    BLScript::DisableToBuildInBuildingsOfGroup("Chi_factories");
    const char* const targets[] = {"SP_boom", "SP_boom_1", "SP_boom_2"};
    BLScript::ApplyAirStrikeToSpawnPoint(targets[Platform::WinRand() % 3], 1500.0f, 6, 1);
}

void BLMission11::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Bind("Neutral_1", Controllable);
        Join(m_pGroup2, m_pGroup1, "Rus_main", "Neutral_1");
        Line("Level11Msg10", IvanPortrait);
        break;
    case 2:
        Bind("Neutral_2", Controllable);
        break;
    case 3:
        // The general runs: his escort is watched and shown.
        Bind("General_vesk", Locked);
        Move("General_vesk", 32661.0f, 1400.0f, 53395.0f);
        Timer("ET_run");
        Camera("Camera_Path_vesk.xml");
        Line("Level11Msg06", IvanPortrait);
        BLScript::ActivateDeadGroup("DG_bmp");
        Bind("Plane_def", Locked);
        Bind("Plane_vesk", Locked);
        Bind("Plane_def", Locked);
        BLScript::ActivateEvent("E_escape");
        Reveal(30000.0f, 51000.0f, 6000.0f, 60.0f);
        Reveal(56000.0f, 4700.0f, 6000.0f, 60.0f);
        Bind("Dragons", Locked);
        Timer("ET_burin_vesk");
        Timer("ET_ivan_vesk");
        break;
    case 4:
        AttackMove("Chi_hold_1", 30671.0f, 1400.0f, 51738.0f);
        BLScript::ActivateEvent("E_retreat");
        Bind("Chi_antelope", Locked);
        if (!b_task_1_2) {
            CommandPostObjective();
            BLScript::ActivateDeadGroup("DG_CC");
            b_task_1_2 = true;
            Timer("ET_cc_task");
        }
        break;
    case 5:
        Bind("Rus_main", Controllable);
        Bind("First_transport", Controllable);
        Join(m_pGroup2, m_pGroup1, "Rus_main", "First_transport");
        b_rusm = true;
        break;
    case 6:
        BLScript::ActivateEvent("E_road");
        Bind("General_vesk_1", Locked);
        BLScript::GroupHold("Transport");
        BLScript::ActivateDeadGroup("DG_plane");
        Timer("ET_vesk_sit");
        break;
    case 7:
        Reset("Plane_vesk");
        Lose();
        break;
    case 8:
        b_ai = true;
        break;
    default:
        break;
    }
}

void BLMission11::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Move("Transport", 53900.0f, 1400.0f, 5100.0f);
        BLScript::ActivateAction("A_escape", 1);
        Reset("General_vesk");
        m_nObj4 = ObjectiveWith("Level11Task04", "Level11_Descrip3", true);
        Reveal(55000.0f, 4900.0f, 11000.0f, 4.0f);
        break;
    case 2:
        Line("Level11Msg03", SecondSpecial);
        DepotsObjective();
        break;
    case 4:
        Move("Plane_def", 55900.0f, 1400.0f, 4700.0f);
        Move("General_vesk_1", 55900.0f, 1400.0f, 4700.0f);
        Timer("ET_vesk_dis");
        // The transport's marker stays where it was last seen.
        WatchOff("DG_bmp");
        Unmark(m_nObj4, 1);
        break;
    case 5:
        Reset("General_vesk_1");
        Reset("Plane_def");
        Reveal(52000.0f, 42000.0f, 4900.0f, 10.0f);
        Reveal(52000.0f, 32000.0f, 4900.0f, 5.0f);
        Reset("Plane_vesk");
        BLScript::ActivateAction("A_plane", 1);
        break;
    case 6:
        Hint("Level11Msg09");
        break;
    case 7:
        Line("Level11Msg02", SecondSpecial);
        Done(m_nObj5);
        break;
    case 8:
        Line("Level11Msg11", IvanPortrait);
        break;
    case 9:
        Line("Level11Msg12", SecondSpecial);
        break;
    case 10:
        Lose();
        break;
    case 11:
        b_10sec = true;
        AttackMove("Reinforce", 13156.0f, 600.0f, 56023.0f);
        Join(m_pGroup2, m_pGroup1, "Rus_main", "Reinforce");
        break;
    case 12:
        AirRaid();
        break;
    default:
        break;
    }
}

void BLMission11::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Line("Level11Msg04", IvanPortrait);
        Timer("ET_capture");
        Timer("ET_use_tech");
        break;
    case 2:
        Line("Level11Msg05", IvanPortrait);
        // The planes' fall brings the command post; the depots' task is done
        // by taking the depots (see Update).
        CommandPostObjective();
        BLScript::ActivateDeadGroup("DG_CC");
        b_task_1_2 = true;
        Timer("ET_cc_task");
        break;
    case 3:
        Bind("Rus_CC", Locked);
        Line("Level11Msg07", SoldierPortrait);
        Bind("Neutral_2", Controllable);
        Done(m_nObj2);
        break;
    case 4:
        // The transport the general runs in is destroyed: he is caught too.
        Done(m_nObj1);
        Done(m_nObj4);
        Win();
        break;
    case 5:
        Lose();
        break;
    case 6:
        // The general's plane is down: he is intercepted.
        Done(m_nObj4);
        Win();
        break;
    case 7:
        // The barrier by the road is beaten: the breach is told and done
        // after the story's pause (it was once told on reaching the road).
        Timer("ET_tiger_a");
        break;
    default:
        break;
    }
}
