// "level02"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission02.h"

#include <utility>
#include <vector>

#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

// Infantry and grenade repeat the numbers in BL_Mission02.cpp, so a change there has to be made
// here too.
constexpr int ChineseInfantry = 26, ChineseGrenade = 27, ChineseTurtle = 28;

} // namespace

// Chinese garrisons for three of the village bunkers, then the random attacks.
void BLMission02::Garrisons() {
    using namespace CampaignSteps;
    // The groups already exist in the level, so they are just bound and sent. BunkerV04 gets no
    // men here, yet Update still requires it for the village objective.
    for (const auto& [group, bunker] :
         {std::pair{"InBunker_01", "BunkerV01"}, std::pair{"InBunker_02", "BunkerV02"},
          std::pair{"InBunker_03", "BunkerV03"}}) {
        Bind(group, Controllable, 1);
        SendIntoBunker(group, bunker);
    }
    Timer("RandomAttacks");
}

// A Chinese wave made (or reused) at the spawn point: reset first, since
// units cannot be added to a group that is acting.
void BLMission02::AttackWave() {
    using namespace CampaignSteps;
    Reset("Rand_Attack");
    BLGroup* wave = BLScript::GetOrCreateGroup("Rand_Attack", DemonsPlayer());
    // The list is padded by hand to five pairs with empty entries: 8 + 4 + 1 = 13 new units.
    BLScript::AddUnitsToGroup(
        wave,
        {{ChineseInfantry, 8}, {ChineseGrenade, 4}, {ChineseTurtle, 1}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint("Rand_Attack", "ChSp01");
    Bind("Rand_Attack", Controllable, 1);
    AttackMove("Rand_Attack", 6722.0f, 600.0f, 32667.0f);
    // Comes last because the steps above address the wave by its own name, "Rand_Attack".
    Join(m_pGroup1, m_pGroup2, "Main_Chinese", "Rand_Attack");
}

// Cases 2 and 4 lead to the same garrisons from two bridge events: "ActivateBridge_" is activated
// by OnTimer case 5, "ActivateBridge" by InfantryReward.
void BLMission02::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Bind("Base", Controllable);
        BLScript::ActivateDeadGroup("Base");
        break;
    case 2:
        EventOff("ActivateBridge_");
        Garrisons();
        break;
    case 3:
        // The column's move is stopped before its group is reset, so the action does not go on
        // driving it.
        BLScript::DeactivateAction("KolonaMove");
        Reset("Turtles_1");
        Line("Level02Msg25", SecondSpecial);
        // "LastTask" can be started from here or from OnDeadGroup case 3. Turning the watcher off
        // keeps the later loss of this group from starting it a second time.
        WatchOff("Turtles_1");
        Timer("LastTask");
        break;
    case 4:
        EventOff("ActivateBridge");
        Garrisons();
        break;
    case 5:
        Line("Level02Msg27", SecondSpecial);
        Done(m_nObj9);
        // Winning waits for a timer, so the closing line can be heard; Win itself is called in
        // OnTimer case 16.
        Timer("Victory");
        break;
    default:
        break;
    }
}

// Case 3 is the other end of the column task: unlike OnEvent case 3 it closes objective 6, and
// both go on to "LastTask".
void BLMission02::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Hint("Level02Msg07");
        Bind("Base", Controllable);
        BLScript::ActivateDeadGroup("Base");
        Done(m_nObj1);
        Timer("Task_2");
        break;
    case 2:
        Hint("Level02Msg08");
        // The defeat is delayed the same way as the victory: the hint shows first, and OnTimer
        // case 7 calls Lose.
        Timer("Lose");
        break;
    case 3:
        Done(m_nObj6);
        WatchOff("Turtles_1");
        Timer("LastTask");
        break;
    case 4:
        Done(m_nObj7);
        Line("Level02Msg20", IvanPortrait);
        // The index is stored before the "gg" event is activated, so the handler that closes
        // objective 9 finds it set.
        m_nObj9 = BLScript::AddObjective("Level02Task09", "Level02Msg28", true);
        BLScript::ActivateEvent("gg");
        // The minimap signal stands beside the objective's mark.
        BLScript::MinimapSignal(12, 10817.0f, 1920.0f, 18.0f, 0.3f);
        // The mark takes x, height and z, the signal above just x and z. Both use z 1920, and
        // their x differs by 100.
        Mark(m_nObj9, 10917.0f, 800.0f, 1920.0f);
        break;
    default:
        break;
    }
}

// Cases 1 to 5 play the landing as a chain in which a step starts the next timer. Later cases give
// the build and capture tasks; they store the objective's index and set the flag that Update
// polls.
void BLMission02::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        BLScript::ActivateAction("BTR1move", 0);
        BLScript::ActivateAction("BTR2move", 0);
        Timer("Unloading");
        break;
    case 2:
        // The move actions are stopped before the men get out, so the carriers are not still under
        // way when they unload.
        BLScript::DeactivateAction("BTR1move");
        BLScript::DeactivateAction("BTR2move");
        BLScript::GroupUnloadTransports("BTR1");
        BLScript::GroupUnloadTransports("BTR2");
        Line("Level02Msg01", SecondSpecial);
        Timer("Speaking_1_1");
        break;
    case 3:
        Line("Level02Msg02", IvanPortrait);
        // The base is locked during the opening talk; OnEvent case 1 and OnDeadGroup case 1 make
        // it controllable.
        Bind("Base", Locked, 0);
        BLScript::ActivateDeadGroup("Base");
        Bind("ChOnBase", Controllable, 1);
        Timer("Speaking_1_2");
        break;
    case 4:
        Line("Level02Msg03", SecondSpecial);
        Bind("BTR1", Controllable);
        Bind("BTR2", Controllable);
        Timer("Task_1");
        break;
    case 5:
        Line("Level02Msg04", IvanPortrait);
        m_nObj1 = BLScript::AddObjective("Level02Task01", "Level02Msg29", true);
        Bind("Main_Russian", Controllable, 0);
        Join(m_pGroup1, m_pGroup2, "BTR1", "BTR2");
        // The Chinese at the base are watched from here on, when objective 1 has its index and can
        // be marked done.
        BLScript::ActivateDeadGroup("ChOnBase");
        BLScript::ActivateEvent("ActivateBridge_");
        Timer("Speaking_1_3");
        break;
    case 6:
        Hint("Level02Msg06");
        m_nObj2 = BLScript::AddObjective("Level02Task02", "Level02Msg06", true);
        // Armed after the index is stored. From the next update a power station in "Base"
        // completes the task, even one that was built before the task was given.
        m_pTaskBuildPS = true;
        break;
    case 7:
        Lose();
        break;
    case 8:
        Hint("Level02Msg09");
        m_nObj3 = BLScript::AddObjective("Level02Task03", "Level02Msg09", true);
        m_pTaskBuildInfantry = true;
        break;
    case 9:
        Hint("Level02Msg11");
        m_nObj4 = BLScript::AddObjective("Level02Task04", "Level02Msg11", true);
        m_pTaskBuildBMP = true;
        Timer("Speaking_2_1");
        break;
    case 10:
        // The reward is given here instead: the build check must not give
        // it a second time.
        InfantryReward();
        m_pTaskBuildInfantry = false;
        break;
    case 11:
        CarrierReward();
        // Without this, a carrier built later would make Update give the same reward again.
        m_pTaskBuildBMP = false;
        break;
    case 12:
        Line("Level02Msg13", FirstSpecial);
        m_nObj5 = BLScript::AddObjective("Level02Task05", "Level02Msg14", false);
        Mark(m_nObj5, 58076.0f, 0.0f, 51100.0f);
        // Arms the factory check. The village task follows from its own timer, so the player need
        // not take the factory first.
        m_pConq_zavod = true;
        Timer("ConquestVillage");
        break;
    case 13:
        Line("Level02Msg16", SecondSpecial);
        m_nObj6 = BLScript::AddObjective("Level02Task06", "Level02Msg34", false);
        // Starts the column and both ways its task can end: the watcher on "Turtles_1" for its
        // loss and the "Escape" event.
        BLScript::ActivateAction("KolonaMove", 1);
        BLScript::ActivateDeadGroup("Turtles_1");
        BLScript::ActivateEvent("Escape");
        Timer("Research");
        break;
    case 14:
        AttackWave();
        break;
    case 15:
        Line("Level02Msg18", IvanPortrait);
        BLScript::ActivateAction("LastAttack01", 0);
        BLScript::ActivateDeadGroup("LastAttack01");
        TimerNow("AirStrike");
        break;
    case 16:
        Win();
        break;
    case 17:
        Line("Level02Msg22", IvanPortrait);
        m_nObj8 = BLScript::AddObjective("Level02Task08", "Level02Msg22", true);
        m_pConqVillage = true;
        break;
    case 18:
        Hint("Level02Msg24");
        // Upgrade 5 is among those Init locks; its flag is set here, together with the hint.
        BLScript::SetUpgradeFlag(5, true);
        break;
    case 19:
        Line("Level02Msg17", SecondSpecial);
        m_nObj7 = BLScript::AddObjective("Level02Task07", "Level02Msg19", true);
        Timer("Call");
        break;
    case 20:
        BLScript::ApplyAirStrikeToSpawnPoint("SP_Booms", 3000.0f, 10, 1);
        break;
    case 21:
        Line("Level02Msg30", SecondSpecial);
        break;
    case 22:
        Line("Level02Msg31", ProfessorPortrait);
        Timer("Speaking_2_2");
        break;
    case 23:
        Line("Level02Msg32", IvanPortrait);
        Timer("Speaking_2_3");
        break;
    case 24:
        Line("Level02Msg33", ProfessorPortrait);
        break;
    default:
        break;
    }
}
