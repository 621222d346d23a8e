// "level09"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission09.h"

#include "Missions/Campaign/BL_Mission09Steps.h"

namespace {

// Carries the level from the joining of the transport columns to victory or defeat, mostly by
// timed events and dead groups that start or arm one another. Reinforcements are built by the wave
// methods and merged into "Rus_main", the group that most later orders and checks refer to. The
// objective members keep the index returned when a task is given, so that another handler can
// close it later. The two group pointers are scratch space that successive merges overwrite, so no
// handler should expect an earlier value in them.
constexpr int RussianTOS = 9, RussianT690 = 8, RussianShershen = 10;
constexpr int ChineseTurtle = 28, ChineseBMP = 35;
constexpr int NewsMarker = 12;

} // namespace

// Russian reinforcements at "SP_rus" join the main force; the Chinese side
// gets the money to answer them.
void BLMission09::FirstWave() {
    using namespace CampaignSteps;
    // Each pair is a unit type and a count, here 1 + 3 + 1 = 5 units. Wave fills the list up to
    // five pairs, so a sixth type would be cut off.
    Wave("Rus_re", 0, {{RussianT690, 1}, {RussianShershen, 3}, {RussianTOS, 1}});
    // The group needs its units before it can be placed, and it is placed, bound and sent off
    // under its own name before the merge below takes it into "Rus_main".
    BLScript::PlaceGroupToSpawnPoint("Rus_re", "SP_rus");
    Bind("Rus_re", Controllable);
    AttackMove("Rus_re", 28000.0f, 600.0f, 57000.0f);
    Reveal(27000.0f, 68000.0f, 3800.0f, 3.0f);
    Signal(NewsMarker, 27000.0f, 68000.0f);
    Join(b_pGroup2, b_pGroup1, "Rus_main", "Rus_re");
    BLScript::ChangeMinerals(50500, DemonsPlayer());
    Timer("ET_re_ivan");
    Timer("ET_re_2");
    Line("Level09Msg09", SecondSpecial);
    // The index is kept for dead group 4, which closes this task.
    m_nObj3 = ObjectiveWith("Level09Task03", "Level09Descr03", true);
    Mark(m_nObj3, 41061.0f, 2200.0f, 16255.0f);
    Reveal(40000.0f, 1500.0f, 12000.0f, -1.0f);
    Signal(NewsMarker, 39200.0f, 16041.0f);
    // The Russian base is handed over: the hero check is off from here on.
    Bind("Rus_base", Locked);
    b_ihero = false;
    BLPlayer::SetMainGroup("Rus_main", HumansPlayer());
    Join(b_pGroup2, b_pGroup1, "Rus_main", "Rus_base");
}

// Follows the same route as the first wave with a different mix, 2 + 2 + 1 units, and gives no new
// tasks. The name "Rus_re" is used again, which works because Wave gets an existing group or
// creates one.
void BLMission09::SecondWave() {
    using namespace CampaignSteps;
    Wave("Rus_re", 0, {{RussianT690, 2}, {RussianShershen, 2}, {RussianTOS, 1}});
    BLScript::PlaceGroupToSpawnPoint("Rus_re", "SP_rus");
    Bind("Rus_re", Controllable);
    AttackMove("Rus_re", 28000.0f, 600.0f, 57000.0f);
    Reveal(27000.0f, 68000.0f, 3800.0f, 3.0f);
    Signal(NewsMarker, 28000.0f, 68000.0f);
    Join(b_pGroup2, b_pGroup1, "Rus_main", "Rus_re");
    BLScript::ChangeMinerals(15500, DemonsPlayer());
}

// Three tortoises and two carriers come up the road for the railway position.
void BLMission09::RoadColumn() {
    using namespace CampaignSteps;
    Wave("Chi_road_t", DemonsPlayer(), {{ChineseTurtle, 3}});
    BLScript::PlaceGroupToSpawnPoint("Chi_road_t", "SP_chi");
    Bind("Chi_road_t", Locked);
    Wave("Chi_road_t_bmp", DemonsPlayer(), {{ChineseBMP, 2}});
    BLScript::PlaceGroupToSpawnPoint("Chi_road_t_bmp", "SP_chi_1");
    Bind("Chi_road_t_bmp", Locked);
    // The order of the two merges matters. The carriers go into "Chi_road_t" first, and that group
    // then goes into "Chi_road_t_f", which gains all 3 + 2 new units. The other way round, the
    // carriers would stay behind in "Chi_road_t" without the attack order below.
    Join(b_pGroup2, b_pGroup1, "Chi_road_t", "Chi_road_t_bmp");
    Join(b_pGroup2, b_pGroup1, "Chi_road_t_f", "Chi_road_t");
    Bind("Chi_road_t_f", Locked);
    // The target lies 1000 units in x from the marker of objectives 3 and 4 at 41061, 16255, so
    // the column heads for the place the player is sent to.
    AttackMove("Chi_road_t_f", 42061.0f, 2200.0f, 16255.0f);
    Reveal(16000.0f, 41000.0f, 4100.0f, 3.0f);
    Signal(NewsMarker, 16000.0f, 4000.0f);
}

void BLMission09::OnEvent(int function) {
    using namespace CampaignSteps;
    // Event 1 is the only one in use, so a plain test replaces the switch of the other two
    // handlers.
    if (function != 1)
        return;
    Done(m_nObj1);
    Line("Level09Msg14", FirstSpecial);
    m_nObj2 = ObjectiveWith("Level09Task02", "Level09Descr02", true);
    Mark(m_nObj2, 28061.0f, 2200.0f, 55255.0f);
    // HUDShown draws the countdown only if this flag is set and the level has "Defense_Timer", so
    // the flag and the timer belong together. Timed event 2 clears the flag again.
    m_pShowTimer = true;
    Timer("Defense_Timer");
    BLScript::ActivateAction("A_tigers", 1);
}

void BLMission09::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        // The columns are across: they become the player's main force.
        Line("Level09Msg02", SecondSpecial);
        Timer("ET_mines_border");
        // The first column is merged by hand because "Rus_main" has to be fetched for player 0 as
        // a Controllable group. The other two columns can then use Join by name.
        b_pGroup1 = BLPlayer::GetGroup("Rus_main", 0, Controllable);
        // Without the AI object this is null, and that null is handed on to AddGroupToGroup.
        b_pGroup2 = g_pBLAI ? g_pBLAI->FindGroup("Transport_1") : nullptr;
        BLScript::AddGroupToGroup(b_pGroup1, b_pGroup2, true);
        Join(b_pGroup2, b_pGroup1, "Rus_main", "Transport_2");
        Join(b_pGroup2, b_pGroup1, "Rus_main", "Transport_3");
        Move("Rus_main", 8061.0f, 2200.0f, 72255.0f);
        // Arms the hero check in Update, and must come after the merges. Update looks for Ivan in
        // "Rus_main" and treats a count of 0 as his death, so arming it while he is still in a
        // column would start "ET_ivan_dead" at once.
        b_idead = true;
        BLPlayer::SetMainGroup("Rus_main", HumansPlayer());
        Bind("Rus_main", Controllable, 0);
        BLPlayer::SetMainGroup("Chi_main", DemonsPlayer());
        Bind("Chi_main", Locked, 1);
        BLScript::ActivateEvent("E_border");
        for (const char* watcher : {"DG_rus_main", "DG_tr_1", "DG_tr_2", "DG_tr_3"})
            BLScript::ActivateDeadGroup(watcher);
        break;
    case 2:
        Bind("Chi_air", Locked);
        BLScript::GroupAttackGroup("Chi_air", "Rus_main");
        // Hides the countdown that event 1 switched on.
        m_pShowTimer = false;
        Timer("ET_a_a_g");
        Timer("ET_ivan_a");
        BLScript::ActivateDeadGroup("DG_chi_air");
        Line("Level09Msg15", FirstSpecial);
        break;
    case 3:
        Line("Level09Msg01", FirstSpecial);
        break;
    case 4:
        FirstWave();
        break;
    case 5:
        SecondWave();
        break;
    case 6:
        RoadColumn();
        break;
    case 7:
        BLScript::ActivateDeadGroup("DG_road");
        break;
    case 8:
        // Uses the same marker position as objective 3. Dead group 6 closes this task.
        m_nObj4 = ObjectiveWith("Level09Task04", "Level09Descr04", true);
        Mark(m_nObj4, 41061.0f, 2200.0f, 16255.0f);
        Report("Level09Msg08");
        Timer("ET_zhd_general");
        break;
    case 9:
        // Dead group 7 sets b_b_air, after which this repeat of the attack from timed event 2 is
        // skipped.
        if (!b_b_air)
            BLScript::GroupAttackGroup("Chi_air", "Rus_main");
        break;
    case 10:
        Hint("Level09Msg17");
        break;
    case 11:
        Line("Level09Msg18", SecondSpecial);
        break;
    case 12:
        Line("Level09Msg10", SecondSpecial);
        break;
    case 13:
        Line("Level09Msg19", FirstSpecial);
        // Several of these message cases start another timed event after speaking, so the pace of
        // the conversation depends on the level's timers and not on this code.
        Timer("ET_border_ivan");
        break;
    case 14:
        Line("Level09Msg20", IvanPortrait);
        break;
    case 15:
        Line("Level09Msg21", IvanPortrait);
        Timer("ET_cc");
        break;
    case 16:
        Line("Level09Msg22", SecondSpecial);
        Timer("ET_ivan_tanks");
        break;
    case 17:
        Line("Level09Msg23", IvanPortrait);
        break;
    case 18:
        Lose();
        break;
    case 19:
        Line("Level09Msg24", IvanPortrait);
        break;
    case 20:
        // Units are requested from the computer player's brain first, up to the number 10 given
        // here, because the attack order on the next line is addressed to the group they fill.
        BLScript::GroupAllocateUnitsFromBrain("Chi_fighters", 10);
        BLScript::GroupAttackGroup("Chi_fighters", "Rus_main");
        break;
    case 21:
        // Calls the script directly for a signal of kind 6, with the same last two arguments that
        // Signal uses.
        BLScript::MinimapSignal(6, 24000.0f, 53000.0f, 18.0f, 0.3f);
        Line("Level05Msg17", FirstSpecial);
        break;
    default:
        break;
    }
}

// Number 2 has no case and falls to the default. Cases 7 and 9 to 11 only record a loss in a flag.
void BLMission09::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        // The border post is down: the border infantry attacks, the Chinese
        // computer player starts, and whatever the columns still hold joins.
        Line("Level09Msg04", SecondSpecial);
        BLScript::ActivateDeadGroup("DG_mines");
        m_nObj6 = ObjectiveWith("Level09Task06", "Level09Descr06", false);
        Mark(m_nObj6, 28061.0f, 2200.0f, 66255.0f);
        // The pointers keep their roles from the other merges: b_pGroup1 receives and b_pGroup2 is
        // taken in. Here "Rus_a" goes into "Rus_main".
        b_pGroup2 = BLPlayer::GetGroup("Rus_a", 0, Controllable);
        b_pGroup1 = g_pBLAI ? g_pBLAI->FindGroup("Rus_main") : nullptr;
        BLScript::AddGroupToGroup(b_pGroup1, b_pGroup2, true);
        Bind("Chi_inf_border_2", Locked);
        AttackMove("Chi_inf_border_2", 29000.0f, 2300.0f, 51171.0f);
        // Closes the defence task that event 1 gave, so the fall of the border post ends it, not
        // the countdown.
        Done(m_nObj2);
        Signal(NewsMarker, 27000.0f, 71041.0f);
        Timer("ET_re_1");
        Timer("ET_z");
        BLScript::ChangeMinerals(4000, DemonsPlayer());
        StartComputer();
        Timer("ET_fighters");
        Bind("Chi_base", Locked);
        Bind("Chi_def_zhd", Locked);
        BLScript::GroupHold("Chi_def_zhd");
        BLScript::ActivateDeadGroup("DG_zhd");
        for (const char* column : {"Transport_1", "Transport_2", "Transport_3"})
            Join(b_pGroup2, b_pGroup1, "Rus_main", column);
        break;
    case 3:
        Done(m_nObj6);
        Line("Level09Msg05", IvanPortrait);
        m_nObj7 = ObjectiveWith("Level09Task07", "Level09Descr07", true);
        // Puts the marker in the square that Update tests. Nothing here closes the task: Update
        // does so once a T34 or T690 of "Rus_main" stands in "T_rus_base".
        MarkBase(m_nObj7);
        Signal(NewsMarker, 28000.0f, 50800.0f);
        Timer("ET_burin_tanks");
        break;
    case 4:
        // The index is -1 if the first wave has not yet given this task, and marking -1 done is
        // ignored.
        Done(m_nObj3);
        Report("Level09Msg16");
        Timer("ET_chi_road");
        Timer("ET_chi_road_f");
        BLScript::ActivateDeadGroup("DG_chi_base");
        Timer("ET_zhd_f");
        break;
    case 5:
        Win();
        Done(m_nObj5);
        break;
    case 6:
        Report("Level09Msg12");
        m_nObj5 = ObjectiveWith("Level09Task05", "Level09Descr05", true);
        // Timed event 8 gives objective 4. If it has not run, the index is still -1 and this call
        // has no effect.
        Done(m_nObj4);
        Mark(m_nObj5, 65000.0f, 2200.0f, 41000.0f);
        Reveal(65000.0f, 41000.0f, 3800.0f, 3.0f);
        Signal(NewsMarker, 65000.0f, 41000.0f);
        Timer("ET_base");
        break;
    case 7:
        // Stops timed event 9 from ordering "Chi_air" to attack again.
        b_b_air = true;
        break;
    case 8:
        Lose();
        break;
    case 9:
        b_tr_1 = true;
        break;
    case 10:
        b_tr_2 = true;
        break;
    case 11:
        b_tr_3 = true;
        break;
    default:
        break;
    }
}
