// "level13"'s story: what each numbered event, dead-group watcher and timed
// event of the level does, with the rebel waves and the two Chinese groups
// that come for the factory. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission13.h"

#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

// AddUnitsToGroup takes these as pairs of type and count. Each list in this file has five pairs,
// with NoType and 0 filling the places a group does not need.
constexpr int ChinesePeasant = 40, ChineseWhitetiger = 33, ChineseBMP = 35, ChineseFlametank = 29,
              ChineseTurtle = 28, ChineseInfantry = 26, ChineseGrenade = 27;

} // namespace

// The village may be settled by event 2 or by watcher 8 in OnDeadGroup; both run VillageSaved.
void BLMission13::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Line("Level13Msg07", FirstSpecial);
        Bind("Chi_first_bridge", Locked);
        Bind("Rebel_1", Locked);
        Camera("Camera_Path_Village.xml");
        Bind("Chi_first_bridge_bmps", Locked);
        AttackMove("Chi_first_bridge_bmps", 41061.0f, 1250.0f, 12255.0f);
        Timer("ET_village_cam_b");
        BLScript::AddVisibleArea(51000.0f, 18000.0f, 11000.0f, 10.0f);
        BLScript::AddVisibleArea(47000.0f, 15000.0f, 11000.0f, 7.0f);
        BLScript::ActivateEvent("E_temple");
        Bind("Rebel_home", Locked);
        // The index has to be kept: Mark needs it on the next line, and VillageSaved closes the
        // task through it.
        i_Obj2 = Objective("Level13Task02", "Level13Descr02", false);
        Mark(i_Obj2, 55000.0f, 1200.0f, 21000.0f);
        Timer("ET_respawn_killers");
        // The village is helped by beating the Chinese at its bridge, who
        // press it ("Помочь повстанцам в деревне").
        BLScript::ActivateDeadGroup("DG_village");
        break;
    case 2:
        VillageSaved();
        break;
    case 3:
        CampaignSteps::Reset("Factory_medics");
        break;
    case 4:
        BLScript::EnableUpgrade(3);
        Timer("ET_near_factory_e");
        Line("Level13Msg11", IvanPortrait);
        Bind("Rebel_factory", Locked);
        BLScript::ActivateEvent("E_factory_tech");
        break;
    case 5:
        Bind("Factory_tech", Controllable);
        // Rebel_factory is bound in case 4, so this order counts on that event having come first.
        AttackMove("Rebel_factory", 67061.0f, 1250.0f, 68055.0f);
        break;
    default:
        break;
    }
}

void BLMission13::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 2:
        // Only flags are set here; the next Update sees b_f_def_d with b_factory and runs
        // FactoryOutcome. That clears b_f_def_d alone, so b_factory stays true, which switches
        // RebelWave to its second form and meets one half of the victory test.
        b_f_def_d = b_factory = bConqNoakDone = true;
        break;
    case 3:
        Done(i_Obj3);
        // Victory is left to Update, which also wants b_fdestroyed, bConqNoakDone or b_factory. If
        // the base falls while all three are false, the win waits until watcher 2 or 7 sets one.
        b_bdestroyed = true;
        break;
    case 4:
        Lose();
        break;
    case 7:
        // FactoryOutcome reads this flag once, so order matters. Set before the update that
        // handles watcher 2, it selects the destroyed branch; set later, it no longer changes the
        // outcome but still counts towards victory.
        b_fdestroyed = true;
        break;
    case 8:
        VillageSaved();
        break;
    default:
        break;
    }
}

// The village's Chinese are beaten: the village's task is done, the rebels
// join and the story moves on to the bridges and the factory.
void BLMission13::VillageSaved() {
    using namespace CampaignSteps;
    // The index is still -1 if event 1 has not given the task, and then nothing is marked done.
    Done(i_Obj2);
    Hint("Level13Msg13");
    BLScript::ChangeMinerals(2000, HumansPlayer());
    BLGroup* rebels = BLScript::GetOrCreateGroup("Rebel_3", HumansPlayer());
    BLScript::AddUnitsToGroup(
        rebels, {{ChinesePeasant, 2}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    // The order of steps is the same for each group made here: fill it, place it at its spawn
    // point, and only then give it further orders.
    BLScript::PlaceGroupToSpawnPoint("Rebel_3", "SP_rebel");
    Bind("Rebel_3", Locked);
    AttackMove("Rebel_3", 16977.0f, 800.0f, 60467.0f);
    Bind("Rebel_2", Locked);
    Bind("Chi_second_bridge", Locked);
    Bind("Transport_1", Locked);
    // The transports are loaded now but stay put; case 6 of OnTimer moves them and case 7 unloads
    // them.
    BLScript::GroupPutIntoTransport("Transport_1");
    Bind("Transport_2", Locked);
    BLScript::GroupPutIntoTransport("Transport_2");
    Timer("ET_transport");
    BLScript::ActivateDeadGroup("DG_factory_def");
    BLScript::ActivateEvent("E_sec_bridge");
    Timer("ET_respawn_rebels");
    Bind("Chi_base_def_1", Locked);
    Bind("Chi_base_def_2", Locked);
    BLScript::GroupHold("Chi_base_def_1");
    BLScript::GroupHold("Chi_base_def_2");
    for (const char* action : {"A_a", "A_b", "A_c"})
        BLScript::ActivateAction(action, 1);
}

// Rebels for the player: with the factory's defenders gone five more join the
// wave; before that the factory's rebels and the wave go for the Chinese.
void BLMission13::RebelWave() {
    using namespace CampaignSteps;
    // b_factory comes from watcher 2 and is not cleared again, so once the defenders are gone each
    // later wave takes the lower path.
    if (!b_factory) {
        AttackMove("Rebel_factory", 55977.0f, 1200.0f, 58467.0f);
        AttackMove("Rebel_3", 55977.0f, 1200.0f, 58467.0f);
        return;
    }
    // The name Rebel_4 is used again by each wave, so the group is reset before new units are
    // added.
    CampaignSteps::Reset("Rebel_4");
    BLGroup* rebels = BLScript::GetOrCreateGroup("Rebel_4", HumansPlayer());
    BLScript::AddUnitsToGroup(
        rebels, {{ChinesePeasant, 5}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint("Rebel_4", "SP_rebel");
    Bind("Rebel_4", Locked);
    // The wave's target changes with the factory: x 16977 here, near the first task's mark at x
    // 19000, against x 55977 while the defenders still stand.
    AttackMove("Rebel_3", 16977.0f, 800.0f, 60467.0f);
    // The five newcomers end up in Rebel_3, so the next wave's order to Rebel_3 reaches old and
    // new rebels alike.
    Join(m_pGroup2, m_pGroup1, "Rebel_3", "Rebel_4");
}

void BLMission13::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Line("Level13Msg02", FirstSpecial);
        Timer("ET_first_cam_b");
        break;
    case 2:
        Line("Level13Msg03", SecondSpecial);
        // FactoryOutcome closes this task through i_Obj1, whether the factory was captured or
        // destroyed.
        i_Obj1 = Objective("Level13Task01", "Level13Descr01");
        Mark(i_Obj1, 19000.0f, 1200.0f, 57530.0f);
        break;
    case 3:
        Line("Level13Msg08", SecondSpecial);
        Timer("ET_village_cam_i");
        break;
    case 4:
        Line("Level13Msg04", IvanPortrait);
        break;
    case 5:
        BLScript::ChangeMinerals(3500, DemonsPlayer());
        BLScript::DisableComputerBrain(); // switches the brain on
        BLScript::DisableToBuildInBuildingsOfGroup("Chi_factories");
        break;
    case 6:
        Move("Transport_1", 56061.0f, 1250.0f, 22055.0f);
        Move("Transport_2", 58061.0f, 1250.0f, 28055.0f);
        // Unloading is left to a later timed event, which gives the transports time to drive
        // before case 7 empties them.
        Timer("ET_unload");
        break;
    case 7:
        BLScript::GroupUnloadTransports("Transport_1");
        BLScript::GroupUnloadTransports("Transport_2");
        break;
    case 8:
        Line("Level13Msg12", SecondSpecial);
        break;
    case 9:
        Line("Level13Msg10", SecondSpecial);
        // FactoryOutcome gives this task but marks the place itself only when the factory was
        // destroyed. After a capture, this is the mark the player gets.
        Mark(i_Obj3, 65000.0f, 1200.0f, 61530.0f);
        Bind("Chi_base", Locked);
        // The watcher is armed after the base group is bound, since a watcher whose group is empty
        // fires at once, and this one leads to victory.
        BLScript::ActivateDeadGroup("DG_chi_base");
        break;
    case 10:
        RebelWave();
        break;
    case 11: {
        BLScript::ResetGroupMode("Chi_killers_1");
        BLGroup* killers = BLScript::GetOrCreateGroup("Chi_killers_1", HumansPlayer());
        BLScript::AddUnitsToGroup(
            killers, {{ChineseWhitetiger, 1}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
        BLScript::PlaceGroupToSpawnPoint("Chi_killers_1", "SP_killers");
        // The lookup comes after the spawn because Chi_killers_1 may not exist until
        // GetOrCreateGroup has made it. Both pointers are null without g_pBLAI.
        m_pGroup1 = g_pBLAI ? g_pBLAI->FindGroup("Chi_killers") : nullptr;
        m_pGroup2 = g_pBLAI ? g_pBLAI->FindGroup("Chi_killers_1") : nullptr;
        BLScript::ActivateAction("A_killers", 1);
        BLScript::AddGroupToGroup(m_pGroup1, m_pGroup2, true);
        break;
    }
    case 12: {
        // Reset first: a second call would otherwise add units to a group
        // that is still in play, which stops the game.
        CampaignSteps::Reset("Chi_recapture");
        BLGroup* recapture = BLScript::GetOrCreateGroup("Chi_recapture", 0);
        // All five pairs are used here: 2 + 1 + 3 + 8 + 4 makes 18 units.
        BLScript::AddUnitsToGroup(recapture, {{ChineseBMP, 2},
                                              {ChineseFlametank, 1},
                                              {ChineseTurtle, 3},
                                              {ChineseInfantry, 8},
                                              {ChineseGrenade, 4}});
        BLScript::PlaceGroupToSpawnPoint("Chi_recapture", "SP_recapture");
        Bind("Chi_recapture", Controllable);
        // The target lies about 4300 units from the first task's mark at 19000, 57530, so the
        // group comes for the factory area.
        AttackMove("Chi_recapture", 19156.0f, 1200.0f, 61823.0f);
        Line("Level13Msg10", SecondSpecial);
        break;
    }
    default:
        break;
    }
}
