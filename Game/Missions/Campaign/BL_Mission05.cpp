// "level05": the mission's saved state and its twelve mission timers, its
// set-up, the checks of every update (bunkers, artillery, anti-air, supply and
// the hero) and the mission-timer procedures with their chains.
#include "Missions/Campaign/BL_Mission05.h"

#include <algorithm>

#include "AI/BL_Brain.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Missions/Campaign/BL_Mission05Steps.h"

namespace {

// The timer procedures are static and reach the mission through the global pointer. The cast gives
// null when no mission or a different one is running, so a timer that ends late must do nothing.
BLMission05* Running() {
    return dynamic_cast<BLMission05*>(g_pBLMission);
}

bool HeldBy(const std::string& building, int side) {
    using namespace Mission05Steps;
    return SideOf(building) == side;
}

// The objective is given and not yet done.
bool Open(int objective) {
    // A null from Get counts as not open, so the result is true only between giving the task and
    // marking it done.
    const BLObjective* task = BLObjectives::Get(objective);
    return task && !task->IsDone;
}

// The hero, walking with the group or riding with it, stands in the square.
bool HeroIn(const std::string& group, const std::string& trigger) {
    using namespace Mission05Steps;
    // A missing AI object, group or square gives false, so the objective just stays open until a
    // later update.
    const BLGroup* units = g_pBLAI ? g_pBLAI->FindGroup(group) : nullptr;
    const BLTrigger* square = g_pBLAI ? g_pBLAI->FindTrigger(trigger) : nullptr;
    if (!units || !square)
        return false;
    const auto there = [&](const BLUnit* unit) {
        // The null test must come first, as the other tests read through the pointer. Being
        // targetable is required too, so that a hero who no longer is does not complete the task.
        return unit && unit->IsTargetable() && unit->m_iUnitType == RussianIvan &&
               square->Contains(unit->GetPosition());
    };
    // Both lists are searched: m_Units holds those on foot and m_SecondUnits those riding. With
    // the first alone, Ivan arriving inside a transport would not be seen.
    return std::any_of(units->m_Units.begin(), units->m_Units.end(), there) ||
           std::any_of(units->m_SecondUnits.begin(), units->m_SecondUnits.end(), there);
}

} // namespace

// Ties the saved names to members and the timer names to procedures. Start() takes these same
// timer names as strings, so a misspelt or renamed one is not caught by the compiler.
BLMission05::BLMission05() {
    if (g_pBLAI) {
        // Name and procedure stand side by side in one pair, so entries can be added or reordered
        // without a second list to keep in step.
        const std::pair<const char*, void (*)()> timers[] = {{"TimerProc05_1", TimerProc05_1},
                                                             {"TimerProc05_2", TimerProc05_2},
                                                             {"TimerProc05_3", TimerProc05_3},
                                                             {"TimerProc05_4", TimerProc05_4},
                                                             {"TimerProc05_5", TimerProc05_5},
                                                             {"TimerTest", TimerTest},
                                                             {"TimerTest_1", TimerTest_1},
                                                             {"Timerbottom", Timerbottom},
                                                             {"Timerc", Timerc},
                                                             {"Timerhutor", Timerhutor},
                                                             {"Timerroad_1", Timerroad_1},
                                                             {"Timerroad_2", Timerroad_2}};
        for (const auto& [name, procedure] : timers)
            g_pBLAI->SetMissionTimerFunction(name, procedure);
    }
    RegisterGroupPtr("b_pGroup1", &b_pGroup1);
    RegisterGroupPtr("b_pGroup2", &b_pGroup2);
    // A new flag that must survive a save needs an entry here as well as its member, or a loaded
    // game starts with its default value.
    const std::pair<const char*, bool*> flags[] = {{"b_bunk_all", &b_bunk_all},
                                                   {"b_ch_ar_top", &b_ch_ar_top},
                                                   {"b_ch_ar_middle", &b_ch_ar_middle},
                                                   {"b_ch_ar_bottom", &b_ch_ar_bottom},
                                                   {"b_ch_ar_all", &b_ch_ar_all},
                                                   {"b_ch_aa_bottom", &b_ch_aa_bottom},
                                                   {"b_ch_aa_middle", &b_ch_aa_middle},
                                                   {"b_ch_aa_top", &b_ch_aa_top},
                                                   {"b_ch_aa_all", &b_ch_aa_all},
                                                   {"b_second0", &b_second0},
                                                   {"b_second1", &b_second1},
                                                   {"b_second2", &b_second2},
                                                   {"b_ch_sup_top", &b_ch_sup_top},
                                                   {"b_ch_sup_middle", &b_ch_sup_middle},
                                                   {"b_ch_sup_bottom", &b_ch_sup_bottom},
                                                   {"b_bomb1", &b_bomb1},
                                                   {"b_chi_a", &b_chi_a},
                                                   {"b_hutor", &b_hutor},
                                                   {"b_atop", &b_atop},
                                                   {"b_amiddle", &b_amiddle},
                                                   {"b_abottom", &b_abottom},
                                                   {"b_pvo", &b_pvo},
                                                   {"b_command", &b_command},
                                                   {"b_first", &b_first},
                                                   {"b_ivan", &b_ivan}};
    for (const auto& [name, flag] : flags)
        RegisterVar(name, flag);
    RegisterVar("m_sName", &m_sName);
    int* objectives[] = {&i_Obj1, &i_Obj2, &i_Obj3, &i_Obj4,  &i_Obj5, &i_Obj6,
                         &i_Obj7, &i_Obj8, &i_Obj9, &i_Obj10, &i_Obj11};
    // The bound must match the array above; the last pass, i = 10, registers "i_Obj11".
    for (int i = 0; i < 11; ++i)
        RegisterVar("i_Obj" + std::to_string(i + 1), objectives[i]);
}

// Binds the groups, loads the transports, holds the Chinese positions and then starts two
// independent flows: the level's timed events and the opening talk, which runs through the mission
// timers.
void BLMission05::Init() {
    using namespace Mission05Steps;
    LockUpgrades({11, 15});
    // The base's marker waits for the camp: shown from the start, it led a new
    // player away from the camp the talk sends him to, and the bombers that
    // come for a column not there in time lose the mission.
    Objective(i_Obj11, "Level01Task07", "Level01Msg40", true);
    Reveal(12700.0f, 55000.0f, 3800.0f, 3.0f);
    BLScript::EnableUpgrade(4);
    // "reinforce_start" is the player's main group. The transports are joined to it later, and
    // Update looks for Ivan in it.
    BLPlayer::SetMainGroup("reinforce_start", HumansPlayer());
    Bind("reinforce_start", Controllable);
    Bind("Rus_camp_b", Locked);
    Bind("Rus_camp", Locked);
    for (const char* transport : {"bmp_1", "bmp_2", "bmp_3"})
        Bind(transport, Controllable);
    // Boarding is a separate pass, run after the three transport groups have been bound. TimerTest
    // then drives them off loaded.
    for (const char* transport : {"bmp_1", "bmp_2", "bmp_3"})
        BLScript::GroupPutIntoTransport(transport);
    // The suffix builds the names: "bottom" gives "a_bottom", "t_bottom" and "i_bottom". The a and
    // t groups are told to hold, the i groups are not. The top road gets the same treatment
    // further down, written out by name.
    for (const char* lane : {"bottom", "middle"}) {
        const std::string suffix = std::string("_") + lane;
        Bind("a" + suffix, Locked);
        Hold("a" + suffix);
        Bind("t" + suffix, Locked);
        Hold("t" + suffix);
        Bind("i" + suffix, Locked);
    }
    for (const char* snipers : {"sni_middle", "sni_top", "sni_bottom"})
        Bind(snipers, Controllable);
    Bind("chi_spy", Locked);
    Hold("chi_spy");
    Bind("a_top", Locked);
    Hold("a_top");
    Bind("t_top", Locked);
    Hold("t_top");
    Bind("i_top", Locked);
    BLScript::ChangeMinerals(10000, 0);
    BLScript::ChangeMinerals(10000, DemonsPlayer());
    Camera("Camera_Path_Start.xml");
    for (const char* timed : {"chi_attack", "Chi_bombers", "Chi_bombers2", "Chi_artillery"})
        Timer(timed);
    // First link of the opening chain: TimerTest after 1 second, TimerTest_1 4 seconds later,
    // Timerroad_1 after 6 more and Timerroad_2 after another 3, so the steps fall at seconds 1, 5,
    // 11 and 14.
    Start("TimerTest", 1.0f);
    Line("Level05Msg27", FirstSpecial);
    LockUpgrades({7});
    LockClasses({23, 24});
}

// Polls the objectives after the base class has run. Flags such as b_bunk_all latch a finished
// step, because their conditions can stay true for the rest of the level.
void BLMission05::Update() {
    using namespace Mission05Steps;
    BLMission::Update();
    // The three buildings must be Russian at the same moment. Once that has happened, losing one
    // again does not reopen the objective.
    if (HeldBy("bunker_01", 1) && HeldBy("bunker_02", 1) && HeldBy("bunker_03", 1) && !b_bunk_all) {
        Done(i_Obj2);
        b_bunk_all = true;
    }
    // One flag per road, completed in any order; b_ch_ar_all keeps the line from being spoken
    // again on the next update.
    if (b_ch_ar_top && b_ch_ar_middle && b_ch_ar_bottom && !b_ch_ar_all) {
        Done(i_Obj5);
        Line("Level05Msg11", IvanPortrait);
        b_ch_ar_all = true;
    }
    // The end of the anti-air groups brings the helicopters. b_ch_aa_all keeps their orders, the
    // two timed events and the new objective from being issued again.
    if (b_ch_aa_top && b_ch_aa_middle && b_ch_aa_bottom && !b_ch_aa_all) {
        Done(i_Obj6);
        Line("Level05Msg12", SoldierPortrait);
        b_ch_aa_all = true;
        Bind("heli_top", Locked);
        AttackMove("heli_top", 72000.0f, 600.0f, 66467.0f);
        Bind("heli_middle", Locked);
        AttackMove("heli_middle", 68000.0f, 600.0f, 30467.0f);
        Bind("heli_bottom", Locked);
        AttackMove("heli_bottom", 66000.0f, 600.0f, 10467.0f);
        Timer("ET_heli_attack");
        Timer("ET_last_task");
        // Objective stores the new index in i_Obj7, so it must run before the three Mark calls
        // that use it.
        Objective(i_Obj7, "Level05Task07", "Level05_Descrip7", true);
        Mark(i_Obj7, 67700.0f, 1000.0f, 67255.0f);
        Mark(i_Obj7, 68700.0f, 1200.0f, 29255.0f);
        Mark(i_Obj7, 64700.0f, 2100.0f, 10255.0f);
        // Shot down before the task came, they complete it at once.
        BLScript::ActivateDeadGroup("DG_heli");
    }
    // No flag of its own: every later update wins again, which the match
    // ignores once it is over.
    if (b_ch_sup_top && b_ch_sup_middle && b_ch_sup_bottom) {
        Done(i_Obj10);
        Win();
    }
    // "Дойти до базы" ("Доведите Ивана ... до базы") is done where its marker
    // points: Ivan inside the base's square.
    if (Open(i_Obj11) && HeroIn("reinforce_start", "T_rus_base"))
        Done(i_Obj11);
    // Two flags bound this check. b_ivan is set by Timerroad_1, after the transports have joined
    // the main group; a zero count taken earlier could be mistaken for his death. b_command is
    // cleared here to stop a repeat, and by TimerProc05_2 to end the watch altogether.
    if (BLScript::GroupGetUnitCountByUnitClass("reinforce_start", RussianIvan) == 0 && b_command &&
        b_ivan) {
        b_command = false;
        Timer("ET_ivan_dead");
        Hint("Level07Msg20");
    }
}

// ---- The mission timers ----

void BLMission05::TimerTest() {
    using namespace Mission05Steps;
    if (!Running())
        return;
    // The three stop at the same z and at x 14290, 12996 and 11438, so they stand in a row about
    // 1300 to 1560 apart. The orders use the transports' own group names, so they come before
    // TimerTest_1 merges those groups.
    Move("bmp_3", 14290.0f, 1720.0f, 62467.0f);
    Move("bmp_2", 12996.0f, 1720.0f, 62467.0f);
    Move("bmp_1", 11438.0f, 1720.0f, 62467.0f);
    Start("TimerTest_1", 4.0f);
    Line("Level05Msg28", IvanPortrait);
}

// Merges the column into the main group and gives the first objective. From here on, orders and
// counts on "reinforce_start" cover the transports' units too.
void BLMission05::TimerTest_1() {
    using namespace Mission05Steps;
    BLMission05* m = Running();
    if (!m)
        return;
    // The two scratch pointers are reused on each pass, so they hold nothing of lasting meaning
    // after the loop.
    for (const char* transport : {"bmp_1", "bmp_2", "bmp_3"})
        Join(m->b_pGroup2, m->b_pGroup1, "reinforce_start", transport);
    Objective(m->i_Obj1, "Level05Task01", "Level05_Descrip1", true);
    Mark(m->i_Obj1, 43700.0f, 2100.0f, 59255.0f);
    Start("Timerroad_1", 6.0f);
    BLScript::ActivateEvent("e_start");
}

void BLMission05::Timerroad_1() {
    using namespace Mission05Steps;
    BLMission05* m = Running();
    if (!m)
        return;
    // From now on Update treats a missing Ivan as his death, so this must not run before he is in
    // "reinforce_start".
    m->b_ivan = true;
    Line("Level05Msg21", IvanPortrait);
    Start("Timerroad_2", 3.0f);
}

// Ends the opening chain; it starts no further timer.
void BLMission05::Timerroad_2() {
    using namespace Mission05Steps;
    if (Running())
        Line("Level05Msg22", SecondSpecial);
}

void BLMission05::TimerProc05_1() {
    using namespace Mission05Steps;
    if (Running())
        Line("Level05Msg23", IvanPortrait);
}

// Hands "Rus_base" over to the player's control and leads on to the supply groups: TimerProc05_4
// follows 10 seconds later.
void BLMission05::TimerProc05_2() {
    using namespace Mission05Steps;
    BLMission05* m = Running();
    if (!m)
        return;
    Line("Level05Msg24", SecondSpecial);
    Bind("Rus_base", Controllable);
    BLScript::MinimapSignal(5, 13000.0f, 13000.0f, 18.0f, 0.3f);
    // Switches off the test for Ivan's death in Update from this point on.
    m->b_command = false;
    Start("TimerProc05_4", 10.0f);
}

// Sends the three anti-air groups out and makes them the next objective. It follows TimerProc05_5
// by 6 seconds.
void BLMission05::TimerProc05_3() {
    using namespace Mission05Steps;
    BLMission05* m = Running();
    if (!m)
        return;
    Line("Level05Msg25", SecondSpecial);
    for (const char* group : {"chi_aa_top", "chi_aa_bottom", "chi_aa_middle"})
        Bind(group, Locked);
    AttackMove("chi_aa_top", 44900.0f, 1800.0f, 57467.0f);
    AttackMove("chi_aa_middle", 55200.0f, 1000.0f, 33667.0f);
    AttackMove("chi_aa_bottom", 36500.0f, 1900.0f, 20467.0f);
    // Armed only after the groups have been bound and given their orders.
    for (const char* watcher : {"DG_chi_aa_bottom", "DG_chi_aa_top", "DG_chi_aa_middle"})
        BLScript::ActivateDeadGroup(watcher);
    Objective(m->i_Obj6, "Level05Task06", "Level05_Descrip6", true);
    // The marks are fixed points near the groups' destinations and do not follow the units: the
    // top group heads for z 57467 and its mark lies at 57255, 212 units away.
    Mark(m->i_Obj6, 44900.0f, 2100.0f, 57255.0f);
    Mark(m->i_Obj6, 55200.0f, 2100.0f, 33655.0f);
    Mark(m->i_Obj6, 36700.0f, 2100.0f, 20255.0f);
}

// Opens the last phase: the Chinese brain goes off, the supply groups are bound and watched, and
// four points are bombed.
void BLMission05::TimerProc05_4() {
    using namespace Mission05Steps;
    if (!Running())
        return;
    BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
    if (chinese && chinese->m_pBrain)
        chinese->m_pBrain->SetEnable(false);
    for (const char* group : {"chi_sup_top", "chi_sup_middle", "chi_sup_bottom"})
        Bind(group, Locked);
    // Arms the watchers of the three supply groups. Update wins the level once b_ch_sup_top,
    // b_ch_sup_middle and b_ch_sup_bottom are all true.
    for (const char* watcher : {"DG_chi_sup_top", "DG_chi_sup_middle", "DG_chi_sup_bottom"})
        BLScript::ActivateDeadGroup(watcher);
    for (const char* point : {"SP_boom_4", "SP_boom_5", "SP_boom_6", "SP_boom_7"})
        AirStrike(point);
    Line("Level05Msg17", FirstSpecial);
}

// A spoken lead-in that gives the player 6 seconds before TimerProc05_3 sends the anti-air groups.
void BLMission05::TimerProc05_5() {
    using namespace Mission05Steps;
    if (!Running())
        return;
    Line("Level05Msg29", IvanPortrait);
    Start("TimerProc05_3", 6.0f);
}

// Launches the bottom road's attack as two groups from one spawn point: 9 units (2 + 4 + 1 + 2),
// then 6 infantry and grenadiers sent to a different target.
void BLMission05::Timerbottom() {
    using namespace Mission05Steps;
    BLMission05* m = Running();
    if (!m)
        return;
    MakeGroup("chi_t_bottom", "SP_bottom",
              {{ChineseWhitetiger, 2}, {ChineseGrenade, 4}, {ChineseBMP, 1}, {ChineseTurtle, 2}},
              true);
    Bind("chi_t_bottom", Locked);
    AttackMove("chi_t_bottom", 37777.0f, 600.0f, 26467.0f);
    // Shows the ground for 3 seconds and puts a minimap signal on the same spot, as a short
    // warning to the player.
    Reveal(60000.0f, 3800.0f, 3800.0f, 3.0f);
    Marker(60000.0f, 3800.0f);
    Timer("chi_attack_m");
    // The middle road's wave follows 90 seconds after this one, which keeps the two attacks apart.
    Start("Timerc", 90.0f);
    MakeGroup("Inf_bottom", "SP_bottom", {{ChineseGrenade, 4}, {ChineseInfantry, 2}}, true);
    Bind("Inf_bottom", Locked);
    AttackMove("Inf_bottom", 35777.0f, 2200.0f, 13467.0f);
    m->b_abottom = true;
}

// Second wave of the chain, 7 units (1 + 2 + 2 + 2) on the middle road. It starts no further
// mission timer.
void BLMission05::Timerc() {
    using namespace Mission05Steps;
    BLMission05* m = Running();
    if (!m)
        return;
    MakeGroup("chi_t_middle", "SP_middle",
              {{ChineseBMP, 1}, {ChineseWhitetiger, 2}, {ChineseGrenade, 2}, {ChineseTurtle, 2}},
              true);
    Bind("chi_t_middle", Locked);
    AttackMove("chi_t_middle", 45777.0f, 600.0f, 38467.0f);
    Reveal(73700.0f, 12000.0f, 3800.0f, 3.0f);
    Marker(73700.0f, 12000.0f);
    Timer("chi_attack_m");
    m->b_amiddle = true;
    // The last of the three roads' waves is on its way: their end holds the
    // positions.
    BLScript::ActivateDeadGroup("DG_roads");
}

// Opens the farm rescue: the civilians walk away while "Chi_hutor" attacks near the place they
// leave.
void BLMission05::Timerhutor() {
    using namespace Mission05Steps;
    BLMission05* m = Running();
    if (!m)
        return;
    Reveal(68000.0f, 46000.0f, 3800.0f, 30.0f);
    Line("Level05Msg18", SecondSpecial);
    // Comes before the watchers are armed, so that a report arriving at once finds i_Obj9 already
    // set; the mark below needs the index too.
    Objective(m->i_Obj9, "Level05Task09", "Level05_Descrip9", false);
    Bind("Rus_civils_hutor", Locked);
    Bind("Chi_hutor", Locked);
    BLScript::ActivateDeadGroup("DG_civ_hutor");
    BLScript::ActivateDeadGroup("DG_chi_hutor");
    Mark(m->i_Obj9, 67700.0f, 2100.0f, 45255.0f);
    // A plain move for the civilians, while the Chinese group gets an attack move and will fight
    // on its way.
    Move("Rus_civils_hutor", 15900.0f, 1300.0f, 48967.0f);
    AttackMove("Chi_hutor", 65900.0f, 600.0f, 47067.0f);
    // Armed last, once the civilians are under way and both groups are being watched.
    BLScript::ActivateEvent("E_civ_esc");
}
