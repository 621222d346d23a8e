// "level12"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission12.h"

#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

constexpr int TankmanPortrait = 1;
// The notice of the camp's watcher: light green on black, no portrait.
constexpr unsigned NoticeText = 0xffc8ffc8u, NoticeBackground = 0xc8000000u;
constexpr int NoPortrait = -1;

// The trailing 18 and 0.3 match the minimap signal that Reinforce sends, so all of this mission's
// signals use the same settings.
void Signal(int kind, float x, float z) {
    BLScript::MinimapSignal(kind, x, z, 18.0f, 0.3f);
}

// Player 0's bombers over a prepared point of the camp.
void Strike(const char* point) {
    BLScript::ApplyAirStrikeToSpawnPoint(point, 1500.0f, 12, 0);
}

// A dragon group is back: it lands and waits for the next launch.
void DragonHome(const char* group, const char* action) {
    using namespace CampaignSteps;
    // The reset comes first and the flight action is switched off next; the timer restarted here
    // is the one Init starts for the first launch, which keeps the cycle going.
    CampaignSteps::Reset(group);
    BLScript::DeactivateAction(action);
    Timer("ET_dragons");
}

} // namespace

// Each of the three handlers has its own numbering: 7 is the camp's counter-attack here, a victory
// in OnDeadGroup and an air strike in OnTimer.
void BLMission12::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        // The group and action names in cases 1, 2 and 4 repeat the pairs in LaunchDragon's table.
        // Change both places together, or the action a launch activated is not the one stopped
        // here.
        DragonHome("Chi_dragon_1", "A_dragon_7");
        break;
    case 2:
        DragonHome("Chi_dragon_2", "A_dragon_8");
        break;
    case 3:
        DragonHome("Chi_dragon_3", "A_dragon_9");
        break;
    case 4:
        DragonHome("Chi_dragon_4", "A_dragon_12");
        break;
    case 5:
        // The index must be kept in m_Obj3, because Update marks that task done once all three
        // anti-aircraft flags are set. The task completed on the next line is the one timer 4
        // stored in m_Obj2.
        m_Obj3 = Objective("Level12Task03", "Level12Descr03");
        Done(m_Obj2);
        Line("Level12Msg06", IvanPortrait);
        // The three areas pair up in order with the signals below, each signal shifted by 45 and
        // 11: 44000, 69000 becomes 44045, 69011. Move both when a post moves.
        BLScript::AddVisibleArea(44000.0f, 69000.0f, 6000.0f, 10.0f);
        BLScript::AddVisibleArea(55000.0f, 40000.0f, 6000.0f, 10.0f);
        BLScript::AddVisibleArea(69000.0f, 27000.0f, 6000.0f, 10.0f);
        Signal(10, 44045.0f, 69011.0f);
        Signal(10, 55045.0f, 40011.0f);
        Signal(10, 69045.0f, 27011.0f);
        BLScript::ActivateAction("A_wall_1", 1);
        BLScript::ActivateAction("A_wall_2", 1);
        Timer("ET_wall_burin");
        break;
    case 6:
        Line("Level12Msg07", FirstSpecial);
        Signal(10, 33045.0f, 14011.0f);
        // CampTaken counts the civilians of this group, and Update looks for frozen units in it
        // once timer 8 has set b_cup.
        Bind("Rus_civils", Locked);
        BLScript::GroupHold("Rus_civils");
        Bind("Chi_base_tigers", Locked);
        Bind("Chi_base_bmps", Locked);
        Bind("Chi_base_infantry", Locked);
        for (const char* watcher : {"DG_infantry", "DG_civils", "DG_tigers", "DG_bmps"})
            BLScript::ActivateDeadGroup(watcher);
        BLScript::GroupEnterNearestBunkers("Chi_base_infantry");
        BLScript::ActivateEvent("E_camp");
        break;
    case 7:
        // The column at the camp: the Chinese answer. (The aviation's task is
        // done by the player's strike on the camp, see Update.)
        Timer("ET_chi_attack");
        Line("Level12Msg09", SecondSpecial);
        // Only the tigers advance now; timer 10 sends them to this point again, together with
        // Chi_base_bmps.
        AttackMove("Chi_base_tigers", 32600.0f, 1850.0f, 12800.0f);
        Timer("ET_attack_attack");
        break;
    case 8:
        Bind("Rus_mines", Locked);
        Line("Level12Msg12", IvanPortrait);
        Timer("ET_y");
        break;
    case 9:
        // The medic groups are handed over one per event and, unlike the snipers and prisoners,
        // are not joined to Rus_main here.
        Bind("Chi_medic_1", Controllable);
        break;
    case 10:
        Bind("Chi_medic_2", Controllable);
        break;
    case 11:
        Bind("Chi_medic_3", Controllable);
        break;
    default:
        break;
    }
}

// Some losses act at once, while the anti-aircraft posts and the camp's armour only set flags that
// Update combines, so the order in which they fall does not matter.
void BLMission12::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        BLScript::ActivateAction("A_run", 1);
        Bind("Rus_snipers", Controllable);
        BLScript::GroupHold("Rus_snipers");
        BLScript::AddVisibleArea(22000.0f, 57000.0f, 6000.0f, 10.0f);
        // The scratch pointers go source first, but the names go target first: Rus_snipers is
        // merged into Rus_main.
        Join(b_pGroup2, b_pGroup1, "Rus_main", "Rus_snipers");
        Camera("Camera_Path_Snipers.xml");
        Line("Level12Msg02", IvanPortrait);
        Timer("ET_snipers_t");
        break;
    case 2:
        // Update waits for all three flags: with posts 1 and 3 down nothing happens until b_aa_2
        // is set, and b_aa_once then keeps the reward from repeating.
        b_aa_1 = true;
        break;
    case 3:
        b_aa_2 = true;
        break;
    case 4:
        b_aa_3 = true;
        break;
    case 5:
    case 7:
        // The camp's riflemen, or all its defenders, are beaten: it is taken.
        CampTaken();
        // The win does not depend on the task: CampTaken completes it only while a civilian lives,
        // and before timer 7 gives m_Obj4 its index is -1, which marking done ignores.
        Win();
        break;
    case 6:
        Notice("Level12Msg08", NoticeText, NoticeBackground, NoPortrait);
        break;
    case 8:
        // Not a victory alone; Update wins the mission when b_tigers_dead is set as well.
        b_bmps_dead = true;
        break;
    case 9:
        b_tigers_dead = true;
        break;
    default:
        break;
    }
}

// Several cases start a further timer by name, so conversations and attacks run as chains;
// dropping one Timer call cuts off what follows it.
void BLMission12::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        // Ordered before the join, while Chi_post_12 is still its own group, so the units of
        // Chi_post_1 are not sent to bunkers too.
        BLScript::GroupEnterNearestBunkers("Chi_post_12");
        Join(b_pGroup2, b_pGroup1, "Chi_post_1", "Chi_post_12");
        BLScript::ActivateDeadGroup("DG_post_1");
        Line("Level12Msg01", IvanPortrait);
        Join(b_pGroup2, b_pGroup1, "Rus_main", "Rus_a");
        break;
    case 2:
        Line("Level12Msg03", TankmanPortrait);
        Timer("ET_snipers_t_1");
        break;
    case 3:
        // From here on Update calls Reinforce when Rus_main has no Shershen left; the flag starts
        // false, so no carrier comes earlier.
        b_10sec = true;
        Bind("Rus_prisoners", Controllable);
        Move("Rus_prisoners", 22000.0f, 570.0f, 61000.0f);
        Signal(2, 22045.0f, 62011.0f);
        Line("Level12Msg05", IvanPortrait);
        Bind("Chi_aa_post_2", Locked);
        Bind("Chi_aa_post_3", Locked);
        BLScript::ActivateDeadGroup("DG_aa_post_3");
        BLScript::ActivateDeadGroup("DG_aa_post_2");
        BLScript::ActivateEvent("E_mines");
        // Joined last, so that the move order above goes to the prisoners alone and not to the
        // whole column.
        Join(b_pGroup2, b_pGroup1, "Rus_main", "Rus_prisoners");
        Timer("ET_prof_1");
        break;
    case 4:
        Line("Level12Msg04", TankmanPortrait);
        Timer("ET_prisoners");
        m_Obj2 = Objective("Level12Task02", "Level12Descr02");
        Mark(m_Obj2, 47700.0f, 2200.0f, 57000.0f);
        for (const char* event : {"E_wall", "E_base", "E_medic_1", "E_medic_2", "E_medic_3"})
            BLScript::ActivateEvent(event);
        break;
    case 5:
        LaunchDragon();
        break;
    case 6:
        // All four are armed together, whichever group LaunchDragon drew.
        for (const char* event : {"E_dra_up_7", "E_dra_up_8", "E_dra_down_9", "E_dra_down_12"})
            BLScript::ActivateEvent(event);
        break;
    case 7:
        Line("Level12Msg10", IvanPortrait);
        Timer("ET_cupol");
        Move("Chi_base_bmps", 32661.0f, 1850.0f, 12055.0f);
        m_Obj4 = Objective("Level12Task04", "Level12Descr04");
        MarkCamp(m_Obj4);
        Strike("SP_boom_2");
        Strike("SP_boom_3");
        break;
    case 8:
        // The eight points SP_boom to SP_boom_7 are bombed in three batches: two in timer 7, four
        // here and two in timer 18.
        for (const char* point : {"SP_boom", "SP_boom_1", "SP_boom_5", "SP_boom_6"})
            Strike(point);
        Timer("ET_cup_2");
        // Arms Update's check for frozen civilians, which clears the flag at the first one found
        // and so starts ET_win and the camp camera once.
        b_cup = true;
        break;
    case 10:
        AttackMove("Chi_base_tigers", 32600.0f, 1850.0f, 12800.0f);
        AttackMove("Chi_base_bmps", 32600.0f, 1850.0f, 12800.0f);
        break;
    case 11:
        Line("Level12Msg13", SecondSpecial);
        break;
    case 12:
        Line("Level12Msg14", SecondSpecial);
        break;
    case 13:
        Line("Level12Msg15", ProfessorPortrait);
        Timer("ET_ivan_1");
        break;
    case 14:
        Line("Level12Msg16", IvanPortrait);
        Timer("ET_prof_2");
        break;
    case 15:
        Line("Level12Msg17", ProfessorPortrait);
        // The flag for upgrade 11 is the one level11's Init clears; it is set here before the
        // upgrade is enabled.
        BLScript::SetUpgradeFlag(11, true);
        BLScript::EnableUpgrade(11);
        break;
    case 16:
        Line("Level12Msg18", IvanPortrait);
        break;
    case 17:
        HintLine("Level12Msg19", IvanPortrait);
        break;
    case 18:
        Strike("SP_boom_4");
        Strike("SP_boom_7");
        break;
    case 19:
        Win();
        break;
    case 20:
        Lose();
        break;
    case 21:
        // Reinforce clears this flag when it sends a Shershen; setting it again lets a later loss
        // be replaced too.
        b_10sec = true;
        break;
    default:
        break;
    }
}
