// "level03": the mission's saved state and timers, its set-up, the checks of
// every update (bunkers, patrols, the power station, victory, the hero and the
// angel reinforcements), the defence countdown and the shields.
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Missions/Campaign/BL_Mission03.h"

#include <algorithm>

#include "AI/BL_Brain.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

// Unit class numbers, used both to count units in "soldier" and to create the angels, so the two
// uses must agree.
constexpr int RussianAngel = 2, RussianIvan = 4;

// Runs one of the "TimerProc03_" procedures once the seconds are up. The name must match one
// registered by the constructor. This is a separate mechanism from Timer(), which starts a named
// timed event of the level that ends in OnTimer. Without the AI object nothing is started.
void StartMissionTimer(const std::string& name, float seconds) {
    if (g_pBLAI)
        g_pBLAI->StartMissionTimer(name, seconds);
}

// Russian (side 1) or Chinese (side 0).
bool HeldBy(const std::string& building, int side) {
    using namespace CampaignSteps;
    return SideOf(building) == side;
}

void Marker(float x, float z) {
    BLScript::MinimapSignal(12, x, z, 18.0f, 0.3f);
}

} // namespace

// Only ties names to procedures and members; the level itself is touched later, in Init. The
// registered names are the keys of the saved state, so renaming one breaks its link with older
// saves.
BLMission03::BLMission03() {
    if (g_pBLAI) {
        // Paired by index with the numbers below, in the order 1, 10, 2 and so on: entry 1 is
        // TimerProc10 and takes number 10, giving "TimerProc03_10". A procedure added to one array
        // needs its number at the same place in the other and a higher loop bound.
        void (*procedures[])() = {TimerProc1, TimerProc10, TimerProc2, TimerProc3, TimerProc4,
                                  TimerProc5, TimerProc6,  TimerProc7, TimerProc8, TimerProc9};
        const int numbers[] = {1, 10, 2, 3, 4, 5, 6, 7, 8, 9};
        for (int i = 0; i < 10; ++i)
            g_pBLAI->SetMissionTimerFunction("TimerProc03_" + std::to_string(numbers[i]),
                                             procedures[i]);
    }
    RegisterGroupPtr("b_pGroup1", &b_pGroup1);
    RegisterGroupPtr("b_pGroup2", &b_pGroup2);
    RegisterVar("b_bunk_01", &b_bunk_01);
    RegisterVar("b_bunk_02", &b_bunk_02);
    RegisterVar("b_bunk_03", &b_bunk_03);
    RegisterVar("b_bunk_04", &b_bunk_04);
    RegisterVar("b_bunk_05", &b_bunk_05);
    RegisterVar("b_bunk_all", &b_bunk_all);
    RegisterVar("b_patrol_1", &b_patrol_1);
    RegisterVar("b_patrol_1_1", &b_patrol_1_1);
    RegisterVar("b_patrol_1_2", &b_patrol_1_2);
    RegisterVar("b_ges", &b_ges);
    RegisterVar("b_change", &b_change);
    RegisterVar("b_final_air", &b_final_air);
    RegisterVar("b_victory", &b_victory);
    RegisterVar("b_idead", &b_idead);
    RegisterVar("b_10sec", &b_10sec);
    int* objectives[] = {&i_Obj1, &i_Obj2, &i_Obj3, &i_Obj4, &i_Obj5, &i_Obj6, &i_Obj7};
    // Index i names objective i + 1, so the last pass, i = 6, registers i_Obj7 as "i_Obj7".
    for (int i = 0; i < 7; ++i)
        RegisterVar("i_Obj" + std::to_string(i + 1), objectives[i]);
    RegisterVar("i_ShowKT", &i_ShowKT);
    RegisterVar("i_reinforce", &i_reinforce);
    RegisterVar("b_reinforced", &b_reinforced);
}

// Sets up the groups first, then arms the watchers, events and actions that depend on them, and
// gives the opening objectives last. Later progress comes through the flags that Update polls.
void BLMission03::Init() {
    using namespace CampaignSteps;
    i_reinforce = 0;
    BLScript::SetUpgradeFlag(11, false);
    BLScript::EnableUpgrade(4);
    for (const char* group : {"chi_inf_1", "chi_inf_2", "chi_inf_3", "chi_inf_4", "chi_base"})
        Bind(group, Controllable);
    for (const char* group : {"chi_attack", "kt_1", "kt_2", "kt_3", "kt_4", "chi_houses"})
        Bind(group, Locked);
    Bind("soldier", Controllable);
    for (const char* group : {"Tiger_2", "Tiger_5", "chi_tur_0_1", "Chi_tbase"})
        Bind(group, Locked);
    BLScript::GroupHold("Chi_tbase");
    BLScript::GroupEnterNearestBunkers("chi_inf_1");
    // Arms the dead-group watchers. Their reports reach OnDeadGroup as numbers, and the flags set
    // there are what Update tests.
    for (const char* watcher :
         {"East", "Northwest", "West", "Roads", "Ges", "chi_tur_1", "chi_tur_1_1", "chi_tur_1_2",
          "kt_1", "kt_2", "kt_3", "kt_4", "DG_player"})
        BLScript::ActivateDeadGroup(watcher);
    Bind("Chi_houses_u", Locked);
    BLScript::ActivateEvent("E_came_2_tanks");
    BLScript::GroupHold("chi_base");
    for (const char* action :
         {"patrol_1", "patrol_1_1", "patrol_2", "patrol_2_1", "inf_3_1", "patrol_2_1", "patrol_2_2",
          "patrol_3_1", "patrol_3_2", "A_tiger_1", "A_tiger_3", "A_tiger_4"})
        BLScript::ActivateAction(action, 1);
    // The two corners span 3500 by 1000 units, from x 45000 to 48500 and z 33000 to 34000; the
    // second field is as wide but 2000 deep.
    BLScript::FillRectWithGroup("MineField", D3DXVECTOR3(45000.0f, 0.0f, 33000.0f),
                                D3DXVECTOR3(48500.0f, 0.0f, 34000.0f));
    BLScript::FillRectWithGroup("MineField1", D3DXVECTOR3(47000.0f, 0.0f, 35000.0f),
                                D3DXVECTOR3(50500.0f, 0.0f, 37000.0f));
    // The returned indices must be kept, because Done needs them later. Objectives 4, 5 and 6 stay
    // at -1 here: event 3 gives the fourth, the capture of "bunker_05" the fifth and timed event 8
    // the sixth.
    i_Obj1 = BLScript::AddObjective("Level03Task01", "Level03Msg10", true);
    i_Obj2 = BLScript::AddObjective("Level03Task02", "Level03Msg11", false);
    i_Obj3 = BLScript::AddObjective("Level03Task03", "Level03Msg12", false);
    i_Obj7 = BLScript::AddObjective("Level01Task07", "Level01Msg40", true);
    Camera("Camera_Path_b.xml");
    Hint("Level03Msg15");
    BLScript::AddVisibleArea(38000.0f, 38000.0f, 11000.0f, 10.0f);
    Timer("C2");
    TimerNow("CrSU");
    BLScript::ActivateEvent("E_base");
    BLScript::EnableUpgrade(3);
    BLScript::EnableUpgrade(14);
    BLScript::ChangeMinerals(400, HumansPlayer());
    Timer("ET_shields_forever");
    for (const char* event : {"E_came_2_road_2", "E_came_2_road_1", "E_kt_1"})
        BLScript::ActivateEvent(event);
}

// The shields are effects, not saved: a loaded game raises them again.
void BLMission03::OnStart() {
    // b_final_air is saved state, so a game loaded after the defence countdown has ended raises no
    // shields.
    if (!b_final_air)
        Shields();
}

// Spawns one shield per entry of the table. It does not look at b_final_air itself, so callers
// must test that flag first, as OnStart and the timed events do.
void BLMission03::Shields() {
    if (!g_pEffectSpawner)
        return;
    // Pairs of x and z; the height is the same 2556 for the whole table.
    const float places[][2] = {{28000, 39000}, {27000, 38000}, {29000, 32000},
                               {42000, 42000}, {42000, 42000}, {28000, 36000},
                               {41000, 37000}, {26000, 33000}, {28000, 39000}};
    for (const auto& place : places)
        g_pEffectSpawner->SpawnProtectionShield(D3DXVECTOR3(place[0], 2556.0f, place[1]), 3000.0f,
                                                1650.0f, 12.0f, 1, true);
}

// Polls the level's state after the base class has run. Most steps pair a condition with a flag
// that the step itself flips, so that a condition which stays true does not repeat its line or
// restart its timer.
void BLMission03::Update() {
    using namespace CampaignSteps;
    BLMission::Update();
    // This test must stay ahead of the single-bunker steps. If "bunker_04" is the last of the four
    // to fall, b_bunk_all is set here first, so the step for "bunker_04" below is skipped and its
    // line does not talk over this one. The flag also stays set if a building is lost again.
    if (!b_bunk_all && HeldBy("bunker_01", 1) && HeldBy("bunker_02", 1) && HeldBy("bunker_03", 1) &&
        HeldBy("bunker_04", 1)) {
        Line("Level03Msg06", IvanPortrait);
        Done(i_Obj2);
        b_bunk_all = true;
        StartMissionTimer("TimerProc03_5", 5.0f);
    }
    // Both patrol flags come from dead-group reports 6 and 7, in either order. Clearing just one
    // of them is enough to keep this from running again.
    if (b_patrol_1 && b_patrol_1_1) {
        Line("Level03Msg14", IvanPortrait);
        Done(i_Obj4);
        b_patrol_1_1 = false;
    }
    // b_bunk_01 is true from dead-group report 9 until this line has been spoken, so holding the
    // building is not enough on its own. b_bunk_02 works the same way with report 10.
    if (HeldBy("bunker_01", 1) && b_bunk_01 && !b_bunk_all) {
        Line("Level03Msg29", IvanPortrait);
        Marker(22045.0f, 13011.0f);
        b_bunk_01 = false;
        StartMissionTimer("TimerProc03_4", 4.0f);
    }
    if (HeldBy("bunker_02", 1) && b_bunk_02 && !b_bunk_all) {
        Line("Level03Msg19", SecondSpecial);
        Marker(15045.0f, 62011.0f);
        b_bunk_02 = false;
    }
    // b_bunk_04 has the opposite sense to b_bunk_01 and b_bunk_02: it starts false and turns true
    // once the line is spoken, and no dead-group report is awaited.
    if (HeldBy("bunker_04", 1) && !b_bunk_04 && !b_bunk_all) {
        Line("Level03Msg20", SecondSpecial);
        Marker(17045.0f, 45011.0f);
        b_bunk_04 = true;
        StartMissionTimer("TimerProc03_7", 5.0f);
    }
    // The turning point of the level. Dead-group report 5 must have set b_bunk_05 before the
    // capture counts. The step then ends the capture task, starts the Chinese attack and opens the
    // defence countdown.
    if (HeldBy("bunker_05", 1) && b_bunk_05) {
        Done(i_Obj1);
        Line("Level03Msg07", SecondSpecial);
        AttackMove("chi_attack", 30061.0f, 2650.0f, 60255.0f);
        BLScript::ActivateDeadGroup("chi_attack");
        b_bunk_05 = false;
        // Player numbers differ from the sides used by HeldBy: player 1 is the Chinese computer
        // player, while side 1 of a building is Russian. With its brain switched off, the scripted
        // orders take over.
        BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
        if (chinese && chinese->m_pBrain) {
            chinese->m_pBrain->SetEnable(false);
            chinese->m_pBrain->SetUnitClassFlags();
        }
        // Unlike the groups sent through Reinforce, this one is not joined to "soldier", so the
        // class counts made on "soldier" leave it out.
        Bind("reinforce_5", Controllable);
        AttackMove("reinforce_5", 31061.0f, 2650.0f, 52255.0f);
        i_Obj5 = BLScript::AddObjective("Level03Task05", "Level03Msg22", true);
        Timer("Nwave");
        Timer("Defense_Timer");
        // Turns on both the countdown in HUDShown and the loss test further down; timed event 8
        // turns them off again.
        b_ges = true;
    }
    // Needs the houses destroyed and the countdown survived. b_victory alone, set by dead-group
    // report 14, does not end the level.
    if (b_victory && b_final_air)
        Win();
    // Counts Ivan within "soldier" only. A script step that moved him to another group would be
    // taken for his death. b_idead starts true and is cleared here, so the hint and the timed
    // event come once.
    if (b_idead && BLScript::GroupGetUnitCountByUnitClass("soldier", RussianIvan) == 0) {
        b_idead = false;
        Hint("Level07Msg20");
        Timer("ET_ivan_dead");
    }
    // Only a Chinese-held station loses the level, and only while b_ges is set; after the
    // countdown its capture no longer matters.
    if (b_ges && HeldBy("bunker_05", 0)) {
        Lose();
        Hint("Level03Msg34");
    }
    // Comes only when no angel is left in "soldier", the pause is over and dead-group report 1 has
    // set b_reinforced. The count starts at 0 and is raised per wave, so the wave made at 5 raises
    // it to 6 and is the last: six waves, 18 angels at most.
    if (b_10sec && i_reinforce <= 5 && b_reinforced &&
        BLScript::GroupGetUnitCountByUnitClass("soldier", RussianAngel) == 0)
        AngelReinforcement();
}

// Three angels for the player's force. Made for the Russian side's player:
// a group of the Chinese player could not join "soldier".
void BLMission03::AngelReinforcement() {
    using namespace CampaignSteps;
    Hint("Level01Msg21");
    BLScript::MinimapSignal(4, 61045.0f, 2511.0f, 18.0f, 0.3f);
    ++i_reinforce;
    // The name is reused by later waves, so whatever the last wave left under it is cleared before
    // new units are added.
    Reset("Angelforce");
    BLGroup* angels = BLScript::GetOrCreateGroup("Angelforce", HumansPlayer());
    // The list takes five pairs of class and number; the unused places are filled with NoType and
    // 0.
    BLScript::AddUnitsToGroup(
        angels, {{RussianAngel, 3}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint("Angelforce", "SP_reinforce");
    Bind("Angelforce", Controllable);
    AttackMove("Angelforce", 61156.0f, 600.0f, 4823.0f);
    // Must come last among the orders: the attack move above goes to the new angels alone. Once
    // joined, they count in "soldier" and hold back the next wave.
    Join(b_pGroup2, b_pGroup1, "soldier", "Angelforce");
    // Closes the test in Update until OnTimer's case 12 sets the flag again, so that waves cannot
    // follow each other directly.
    b_10sec = false;
    Timer("ET_10sec");
}

float BLMission03::DefenseSecondsLeft() const {
    return CampaignSteps::SecondsLeft("Defense_Timer");
}

BLMissionHUD BLMission03::HUDShown() {
    BLMissionHUD shown;
    // Outside the defence the returned HUD stays as default-constructed, without a countdown.
    if (b_ges)
        shown.ShowTimer(DefenseSecondsLeft());
    return shown;
}

// The procedures are static because the timer table holds plain function pointers. They use no
// members, only speak a line and at times start the next timer.
void BLMission03::TimerProc1() {
    using namespace CampaignSteps;
    Line("Level03Msg25", IvanPortrait);
    StartMissionTimer("TimerProc03_6", 4.0f);
}
void BLMission03::TimerProc2() {
    using namespace CampaignSteps;
    Line("Level03Msg03", SecondSpecial);
}
void BLMission03::TimerProc3() {
    using namespace CampaignSteps;
    Line("Level03Msg02", FirstSpecial);
}
void BLMission03::TimerProc4() {
    using namespace CampaignSteps;
    Line("Level03Msg18", SecondSpecial);
}
void BLMission03::TimerProc5() {
    using namespace CampaignSteps;
    Line("Level03Msg21", SecondSpecial);
}
// TimerProc1 starts this timer, so the name stays registered although nothing is done at its end.
void BLMission03::TimerProc6() {}
// Second line of the talk about "bunker_04": Update speaks the first, this follows 5 seconds
// later, and TimerProc8 answers 4 seconds after that, at second 9.
void BLMission03::TimerProc7() {
    using namespace CampaignSteps;
    Line("Level03Msg30", IvanPortrait);
    StartMissionTimer("TimerProc03_8", 4.0f);
}
void BLMission03::TimerProc8() {
    using namespace CampaignSteps;
    Line("Level03Msg31", SecondSpecial);
}
// Continues the talk that timed event 8 opens: lines at 0, 5 and 9 seconds, the last one by
// TimerProc10.
void BLMission03::TimerProc9() {
    using namespace CampaignSteps;
    Line("Level03Msg32", IvanPortrait);
    StartMissionTimer("TimerProc03_10", 4.0f);
}
void BLMission03::TimerProc10() {
    using namespace CampaignSteps;
    Line("Level03Msg33", FirstSpecial);
}
