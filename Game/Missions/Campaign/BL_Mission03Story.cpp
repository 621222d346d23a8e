// "level03"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission03.h"

#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

// The name must be one that the constructor registered, from "TimerProc03_1" to "TimerProc03_10".
// Without the AI object the call is dropped, and the rest of that talk with it.
void StartMissionTimer(const std::string& name, float seconds) {
    if (g_pBLAI)
        g_pBLAI->StartMissionTimer(name, seconds);
}

void Reveal(float x, float z, float radius, float seconds) {
    BLScript::AddVisibleArea(x, z, radius, seconds);
}

void Marker(float x, float z) {
    BLScript::MinimapSignal(12, x, z, 18.0f, 0.3f);
}

} // namespace

// A reinforcement group comes to the point and joins the player's force.
void BLMission03::Reinforce(const std::string& group, float x, float y, float z) {
    using namespace CampaignSteps;
    // The march order goes out before the join, so that it reaches only the newcomers and not the
    // whole of "soldier". After the join their units count in the checks that Update makes on that
    // group.
    Bind(group, Controllable);
    Move(group, x, y, z);
    Join(b_pGroup2, b_pGroup1, "soldier", group);
}

// Handles the level's events by number. Apart from giving the patrol objective in case 3, the
// cases only speak, reveal ground or start timers.
void BLMission03::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 3:
        Line("Level03Msg08", FirstSpecial);
        // Until this event i_Obj4 is -1, and marking it done has no effect.
        i_Obj4 = BLScript::AddObjective("Level03Task04", "Level03Msg13", false);
        Reveal(33000.0f, 3000.0f, 5000.0f, 180.0f);
        // With the circle above, centres at z 3000 to 23000 lie 5000 apart with a radius of 5000,
        // so they overlap into one strip from about z -2000 to 28000, seen for 180 seconds.
        for (float z : {8000.0f, 13000.0f, 18000.0f, 23000.0f})
            Reveal(34000.0f, z, 5000.0f, 180.0f);
        break;
    case 6:
        Timer("ET_shields");
        break;
    case 7:
        Line("Level03Msg26", IvanPortrait);
        break;
    case 8:
        Line("Level03Msg27", IvanPortrait);
        StartMissionTimer("TimerProc03_3", 3.0f);
        break;
    case 9:
        Line("Level03Msg01", IvanPortrait);
        break;
    default:
        break;
    }
}

// Many cases only set a flag and leave the consequence to Update. That lets the groups die in
// whatever order the player chooses, since Update acts when the combination it needs is complete.
void BLMission03::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Line("Level03Msg28", IvanPortrait);
        // Opens the angel reinforcements. Before this, a count of zero angels in "soldier" is
        // normal and must not bring a wave.
        b_reinforced = true;
        Reinforce("reinforce_1", 61061.0f, 2560.0f, 8155.0f);
        Reveal(6400.0f, 6700.0f, 6000.0f, -1.0f);
        Marker(6400.0f, 6700.0f);
        StartMissionTimer("TimerProc03_2", 3.0f);
        break;
    case 2:
        Line("Level03Msg04", SecondSpecial);
        Reinforce("reinforce_2", 5461.0f, 2560.0f, 6755.0f);
        Marker(3900.0f, 42741.0f);
        Reveal(4900.0f, 42000.0f, 6000.0f, -1.0f);
        break;
    case 3:
        Line("Level03Msg05", SecondSpecial);
        Reinforce("reinforce_3", 3961.0f, 2560.0f, 42055.0f);
        break;
    case 4:
        Done(i_Obj3);
        break;
    case 5:
        // Arms the capture of "bunker_05". If the Russians already hold the building at this
        // point, the next Update starts the defence at once.
        b_bunk_05 = true;
        break;
    case 6:
        b_patrol_1 = true;
        break;
    case 7:
        b_patrol_1_1 = true;
        break;
    case 8:
        b_patrol_1_2 = true;
        break;
    case 9:
        b_bunk_01 = true;
        break;
    case 10:
        b_bunk_02 = true;
        break;
    case 13:
        Timer("Speaking_1_2");
        break;
    case 14:
        // Update calls Win only if b_final_air is set as well.
        b_victory = true;
        Done(i_Obj6);
        break;
    case 15:
        Lose();
        break;
    default:
        break;
    }
}

// Handles the timed events started with Timer(), by number. Several can still arrive after the
// defence is over, which is why the shield and air raid cases test b_final_air.
void BLMission03::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Bind("Chi_gre_assault", Locked);
        AttackMove("Chi_gre_assault", 31061.0f, 2560.0f, 52255.0f);
        Line("Level03Msg23", SecondSpecial);
        // If this group gets in and the building turns Chinese while b_ges is set, the next Update
        // loses the level.
        SendIntoBunker("Ges_capture", "bunker_05");
        Reveal(38000.0f, 72000.0f, 6000.0f, 10.0f);
        Marker(38045.0f, 72011.0f);
        break;
    case 2:
        if (!b_final_air) {
            Shields();
            BLScript::ApplyAirStrikeToSpawnPoint("SP_boom", 800.0f, 12, 0);
        }
        break;
    case 4:
        for (const char* group :
             {"chi_tur", "chi_tur_1", "chi_tur_1_1", "chi_tur_1_2", "chi_tur_0_1", "chi_tur_0_2",
              "chi_tur_3_1", "chi_tur_3_2", "Chi_tbase"})
            AttackMove(group, 33061.0f, 2650.0f, 60255.0f);
        break;
    case 7:
        // Orders the player's whole force, including the reinforcements joined so far, not a
        // separate group.
        Move("soldier", 68060.0f, 2560.0f, 22055.0f);
        Reveal(60000.0f, 8700.0f, 6000.0f, -1.0f);
        Marker(60200.0f, 8741.0f);
        Marker(45045.0f, 10111.0f);
        Line("Level03Msg17", SecondSpecial);
        StartMissionTimer("TimerProc03_1", 7.0f);
        break;
    // End of the defence. Clearing b_ges removes the countdown and the loss test, while
    // b_final_air stops new shields and raids and lets Update accept victory.
    case 8:
        Done(i_Obj5);
        b_ges = false;
        b_final_air = true;
        Line("Level03Msg24", FirstSpecial);
        // The houses task described by the line that gives it, not by the
        // station task's text.
        i_Obj6 = BLScript::AddObjective("Level03Task06", "Level03Msg24", true);
        // Armed after the objective was added, so that a report marking i_Obj6 done finds a real
        // index instead of -1.
        BLScript::ActivateDeadGroup("Chi_houses");
        StartMissionTimer("TimerProc03_9", 5.0f);
        BLScript::SetUpgradeFlag(14, false);
        break;
    case 9:
        BLScript::ActivateEvent("E_base");
        // Init put "chi_base" on hold; this order sends it against the player's force.
        BLScript::GroupAttackGroup("chi_base", "soldier");
        if (!b_final_air)
            Shields();
        break;
    case 10:
        if (!b_final_air)
            Shields();
        break;
    case 11:
        Lose();
        break;
    case 12:
        // Ends the pause that AngelReinforcement began. The next wave still waits until no angel
        // is left in "soldier".
        b_10sec = true;
        break;
    default:
        break;
    }
}
