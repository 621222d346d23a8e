// "level05"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission05.h"

#include "Missions/Campaign/BL_Mission05Steps.h"

// Events 2 to 4: the three lanes get their reinforcements and the artillery
// becomes the objective.
void BLMission05::LaneReinforcement() {
    using namespace Mission05Steps;
    // Each lane group is bound as Controllable and then given its own attack target, so it moves
    // off by itself but stays open to the player's orders.
    Bind("reinforce_top", Controllable);
    Bind("reinforce_middle", Controllable);
    Bind("reinforce_bottom", Controllable);
    AttackMove("reinforce_top", 9500.0f, 1800.0f, 62567.0f);
    AttackMove("reinforce_middle", 13000.0f, 1800.0f, 26567.0f);
    AttackMove("reinforce_bottom", 7300.0f, 2300.0f, 11367.0f);
    // Objective 8 closes before objective 5 takes its place. Had it never been given, its index
    // would still be -1 and the call would do nothing.
    Done(i_Obj8);
    Objective(i_Obj5, "Level05Task05", "Level05_Descrip5", true);
    Line("Level05Msg10", SecondSpecial);
}

// Expects function to be 2, 3 or 4, the values OnEvent passes, because it is turned into an array
// index below.
void BLMission05::SecondWave(int function) {
    using namespace Mission05Steps;
    // The order of the array matters, since function - 2 picks the entry: event 2 sets b_second0,
    // event 3 sets b_second1 and event 4 sets b_second2. Any flag already set ends the call, so
    // when event 3 comes first, events 2 and 4 later add no troops.
    bool* flags[] = {&b_second0, &b_second1, &b_second2};
    for (bool* flag : flags)
        if (*flag)
            return;
    LaneReinforcement();
    *flags[function - 2] = true;
    // Sits behind the same early return, so these events start this timer once, five seconds after
    // the reinforcements.
    Start("TimerProc05_5", 5.0f);
}

void BLMission05::OnEvent(int function) {
    using namespace Mission05Steps;
    switch (function) {
    case 1:
        // Timed function 5 reads this flag to choose its branch: set, it starts ET_bomb_time with
        // a spoken line; clear, it shows a hint and starts ET_ivan_dead.
        b_first = true;
        Objective(i_Obj10, "Level05Task10", "Level05_Descrip10", true);
        BLScript::EnableUpgrade(3);
        Camera("Camera_Path.xml");
        Line("Level05Msg01", SecondSpecial);
        Done(i_Obj1);
        Mark(i_Obj11, BaseX, BaseY, BaseZ);
        Timer("C2T1");
        BLScript::ActivateDeadGroup("DG_rus_main");
        // Merges the three groups one by one into reinforce_start. The two pointers are reused on
        // each pass, so nothing may rely on them still holding an earlier pair.
        for (const char* group : {"t_middle", "i_middle", "Rus_camp"})
            Join(b_pGroup2, b_pGroup1, "reinforce_start", group);
        // a_middle is handed over as a group of its own here; timed function 6 is the step that
        // joins it to reinforce_start.
        Bind("a_middle", Controllable);
        for (const char* group : {"bmp_1", "bmp_2", "bmp_3"})
            Join(b_pGroup2, b_pGroup1, "reinforce_start", group);
        b_command = true;
        Timer("ET_c1t2");
        break;
    case 2:
    case 3:
    case 4:
        SecondWave(function);
        break;
    case 5:
        Reset("Rus_civils_hutor");
        break;
    default:
        break;
    }
}

// Steps follow one another by name: Timer starts a timed event by name alone, while Start runs a
// mission timer after the seconds given. Steps also depend on each other through the member flags,
// so a flag moved to another case can change a later branch.
void BLMission05::OnTimer(int function) {
    using namespace Mission05Steps;
    switch (function) {
    case 1:
        Line("Level05Msg16", IvanPortrait);
        // The final true resets chi_t_top first, as units cannot join a group still acting from an
        // earlier run. The five pairs, 1 + 2 + 4 + 2 + 2 = 11 units, use up the five batches
        // MakeGroup passes on; a sixth pair would be cut off by its resize.
        MakeGroup("chi_t_top", "SP_top",
                  {{ChineseBMP, 1},
                   {ChineseWhitetiger, 2},
                   {ChineseInfantry, 4},
                   {ChineseGrenade, 2},
                   {ChineseTurtle, 2}},
                  true);
        Bind("chi_t_top", Locked);
        AttackMove("chi_t_top", 44777.0f, 800.0f, 50467.0f);
        Reveal(73700.0f, 33000.0f, 3800.0f, 3.0f);
        Marker(73700.0f, 33000.0f);
        // Two pairs make 1 + 3 = 4 units, and MakeGroup pads the other three batches with NoType.
        // No reset is asked for, so this relies on Tiger_top not acting yet.
        MakeGroup("Tiger_top", "SP_middle", {{ChineseTurtle, 1}, {ChineseWhitetiger, 3}}, false);
        BLScript::ActivateAction("A_tech_top", 1);
        Start("Timerbottom", 90.0f);
        Timer("chi_attack_m");
        b_atop = true;
        break;
    case 2:
        // The extra top wave comes only while all three flags are clear; one set flag skips the
        // whole step, including the renewed order to chi_t_top.
        if (b_chi_a || b_abottom || b_amiddle)
            break;
        MakeGroup("chi_a_top", "SP_top",
                  {{ChineseInfantry, 4}, {ChineseGrenade, 4}, {ChineseTurtle, 1}}, false);
        AttackMove("chi_a_top", 44777.0f, 600.0f, 52467.0f);
        // The new units are merged into chi_t_top, and the attack order is then repeated to that
        // group so that it covers the newcomers too.
        Join(b_pGroup2, b_pGroup1, "chi_t_top", "chi_a_top");
        AttackMove("chi_t_top", 44777.0f, 800.0f, 50467.0f);
        break;
    case 3:
        Line("Level05Msg02", SecondSpecial);
        // Objective writes the new index into i_Obj4, which the Mark calls then use, so it has to
        // come first. One objective carries all four markers.
        Objective(i_Obj4, "Level05Task04", "Level05_Descrip4", true);
        // The roads to hold: where the Chinese waves are sent down them
        // (dead-group function 18 is their end).
        Mark(i_Obj4, 44777.0f, 800.0f, 50467.0f);
        Mark(i_Obj4, 45777.0f, 600.0f, 38467.0f);
        Mark(i_Obj4, 37777.0f, 600.0f, 26467.0f);
        Mark(i_Obj4, 35777.0f, 2200.0f, 13467.0f);
        break;
    case 4:
        Line("Level05Msg03", FirstSpecial);
        Objective(i_Obj2, "Level05Task02", "Level05_Descrip2", false);
        Mark(i_Obj2, 57200.0f, 2200.0f, 59620.0f);
        Mark(i_Obj2, 56700.0f, 2200.0f, 32300.0f);
        Mark(i_Obj2, 44500.0f, 2200.0f, 15761.0f);
        // These are minimap signals, separate from the objective's own markers, and lie near them
        // rather than on them: the first is at 57700, 62000 and its marker at 57200, 59620.
        Marker(57700.0f, 62000.0f);
        Marker(56700.0f, 32000.0f);
        Marker(43700.0f, 15000.0f);
        BLScript::ActivateDeadGroup("DG_chi_spy");
        Start("TimerProc05_1", 7.0f);
        break;
    case 5:
        if (b_first) {
            Timer("ET_bomb_time");
            Line("Level05Msg05", SecondSpecial);
        } else {
            Hint("Level05Msg30");
            Timer("ET_ivan_dead");
        }
        break;
    case 6:
        for (const char* group : {"a_top", "a_middle", "a_bottom", "a_bottom"})
            Bind(group, Controllable);
        for (const char* group :
             {"a_top", "i_top", "t_top", "a_bottom", "t_bottom", "i_bottom", "a_middle"})
            Join(b_pGroup2, b_pGroup1, "reinforce_start", group);
        Marker(21700.0f, 10000.0f);
        Marker(32700.0f, 28000.0f);
        Marker(30000.0f, 68000.0f);
        for (const char* event : {"e_second", "e_second1", "e_second2"})
            BLScript::ActivateEvent(event);
        for (const char* action : {"A_top", "A_middle", "A_bottom"})
            BLScript::ActivateAction(action, 1);
        // Each lane gets two locked groups, one Chi_ar_ and one T_a_. The pairs share a target at
        // the top and in the middle; at the bottom their targets are 1000 apart in x. Functions 10
        // and 14 give further orders to these same groups, so the names must match there.
        Bind("Chi_ar_top", Locked);
        AttackMove("Chi_ar_top", 44777.0f, 1900.0f, 61467.0f);
        Bind("Chi_ar_middle", Locked);
        AttackMove("Chi_ar_middle", 45777.0f, 941.0f, 38467.0f);
        Bind("Chi_ar_bottom", Locked);
        AttackMove("Chi_ar_bottom", 37777.0f, 1800.0f, 16467.0f);
        // Clears one of the three flags that make timed function 2 skip its extra top wave.
        b_chi_a = false;
        for (const char* group : {"T_a_top", "T_a_middle", "T_a_bottom"})
            Bind(group, Locked);
        AttackMove("T_a_top", 44777.0f, 1900.0f, 61467.0f);
        AttackMove("T_a_middle", 45777.0f, 941.0f, 38467.0f);
        AttackMove("T_a_bottom", 36777.0f, 1800.0f, 16467.0f);
        Line("Level05Msg09", FirstSpecial);
        Objective(i_Obj8, "Level05Task08", "Level05_Descrip8", true);
        Mark(i_Obj8, 30700.0f, 2100.0f, 68255.0f);
        Mark(i_Obj8, 32700.0f, 2100.0f, 25255.0f);
        Mark(i_Obj8, 20700.0f, 2100.0f, 10255.0f);
        for (const char* watcher : {"DG_chi_ar_top", "DG_chi_ar_bottom", "DG_chi_ar_middle"})
            BLScript::ActivateDeadGroup(watcher);
        Start("TimerProc05_2", 4.0f);
        for (const char* point : {"SP_boom_1", "SP_boom_2", "SP_boom_3"})
            AirStrike(point);
        Timer("ET_attack_city");
        break;
    case 7:
        // Both sides of the attack are watched, the bombers and their target a_top, so the story
        // can react to the loss of either. Function 15 does the same for chi_bombers and a_middle.
        BLScript::ActivateDeadGroup("DG_chi_bombers2");
        BLScript::ActivateDeadGroup("DG_a_top");
        Bind("chi_bombers2", Locked);
        BLScript::GroupAttackGroup("chi_bombers2", "a_top");
        Marker(69700.0f, 6800.0f);
        Reveal(69700.0f, 6800.0f, 3800.0f, 3.0f);
        Line("Level05Msg13", SoldierPortrait);
        Start("Timerhutor", 45.0f);
        break;
    case 8:
        Line("Level05Msg02", SecondSpecial);
        break;
    case 9:
        AttackMove("heli_top", 72000.0f, 600.0f, 66467.0f);
        AttackMove("heli_middle", 68000.0f, 600.0f, 30467.0f);
        AttackMove("heli_bottom", 66000.0f, 600.0f, 10467.0f);
        break;
    case 10:
        // The next stage for the groups sent out by function 6: top and middle move further west,
        // while both bottom groups go straight for Rus_base.
        AttackMove("Chi_ar_top", 29604.0f, 1667.0f, 65597.0f);
        AttackMove("Chi_ar_middle", 23604.0f, 2967.0f, 34897.0f);
        BLScript::GroupAttackGroup("Chi_ar_bottom", "Rus_base");
        AttackMove("T_a_top", 29604.0f, 1667.0f, 65597.0f);
        AttackMove("T_a_middle", 23604.0f, 2967.0f, 34897.0f);
        BLScript::GroupAttackGroup("T_a_bottom", "Rus_base");
        Timer("ET_finish");
        break;
    case 11:
        Line("Level05Msg26", SecondSpecial);
        break;
    case 12:
        Line("Level05Msg14", SecondSpecial);
        break;
    case 13:
        Lose();
        break;
    case 14:
        // The bottom groups are left out because function 10 already sends them against Rus_base;
        // only the top and middle groups get this target.
        for (const char* group : {"Chi_ar_top", "Chi_ar_middle", "T_a_top", "T_a_middle"})
            AttackMove(group, 11604.0f, 2367.0f, 10597.0f);
        BLScript::ChangeMinerals(10000, DemonsPlayer());
        break;
    case 15:
        Bind("chi_bombers", Locked);
        BLScript::GroupAttackGroup("chi_bombers", "a_middle");
        BLScript::ActivateDeadGroup("DG_chi_bombers");
        BLScript::ActivateDeadGroup("DG_a_middle");
        // Given as a non-primary objective; dead-group function 10 marks it done through the same
        // index.
        Objective(i_Obj3, "Level05Task03", "Level05_Descrip3", false);
        Marker(69700.0f, 6800.0f);
        Reveal(69700.0f, 6800.0f, 3800.0f, 3.0f);
        Mark(i_Obj3, 49700.0f, 2100.0f, 49255.0f);
        Mark(i_Obj3, 51700.0f, 2100.0f, 32255.0f);
        break;
    case 16:
        Timer("ET_art_attack_group");
        break;
    default:
        break;
    }
}

void BLMission05::OnDeadGroup(int function) {
    using namespace Mission05Steps;
    // Functions 4 to 9 and 11 to 13 only raise a flag and start nothing themselves. Mind the lane
    // order: artillery (4 to 6) and supply (11 to 13) run top, middle, bottom, but anti-air (7 to
    // 9) runs bottom, middle, top.
    switch (function) {
    case 1:
        Line("Level05Msg04", IvanPortrait);
        Move("a_top", 48000.0f, 3000.0f, 51467.0f);
        Move("a_bottom", 36000.0f, 3000.0f, 19467.0f);
        break;
    case 3:
        // Function 10 sets b_bomb1. If it has run before this one, the line is not spoken and
        // chi_bombers gets no order to leave.
        if (!b_bomb1) {
            Line("Level05Msg08", SecondSpecial);
            // The height is the level's own: the bombers fly off the map.
            Move("chi_bombers", 71753.0f, 70000.0f, 738.0f);
        }
        break;
    case 4:
        b_ch_ar_top = true;
        break;
    case 5:
        b_ch_ar_middle = true;
        break;
    case 6:
        b_ch_ar_bottom = true;
        break;
    case 7:
        b_ch_aa_bottom = true;
        break;
    case 8:
        b_ch_aa_middle = true;
        break;
    case 9:
        b_ch_aa_top = true;
        break;
    case 10:
        Line("Level05Msg07", SecondSpecial);
        Done(i_Obj3);
        b_bomb1 = true;
        break;
    case 11:
        b_ch_sup_top = true;
        break;
    case 12:
        b_ch_sup_middle = true;
        break;
    case 13:
        b_ch_sup_bottom = true;
        break;
    case 14:
        Lose();
        break;
    case 15:
        Move("chi_bombers2", 73000.0f, 600.0f, 3767.0f);
        break;
    case 16:
        Line("Level05Msg19", SecondSpecial);
        b_hutor = true;
        break;
    case 17:
        // The order of the two watchers decides the outcome: once function 16 has set b_hutor,
        // objective 9 is no longer completed here.
        if (!b_hutor) {
            Done(i_Obj9);
            Line("Level05Msg20", 3);
        }
        break;
    case 18:
        // "Удержать позиции": the waves sent down the three roads are beaten.
        Done(i_Obj4);
        break;
    case 19:
        // "Уничтожить вертолёты": the three helicopters are down.
        Done(i_Obj7);
        break;
    default:
        break;
    }
}
