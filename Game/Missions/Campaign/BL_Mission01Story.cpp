// "level01"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission01.h"

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Simulation/Core/BL_AI.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace {
namespace BLMission01StoryFile {

constexpr int Portrait = 0x10000000; // the first special portrait
constexpr int IvanPortrait = 4, ProfessorPortrait = 17, SoldierPortrait = 0;
// Modes for Bind. Groups played by the story are locked first, and those handed to the player
// become controllable, often just before Merge.
constexpr int Locked = 0, Controllable = 1;
// Filler type: Wave pads its list with this number and a count of 0, so a filler pair asks for no
// units.
constexpr int NoType = 54;
constexpr int Infantry = 26, Grenade = 27, Turtle = 28, Flametank = 29, ChineseBMP = 35;

void Bind(const std::string& group, int mode) {
    BLPlayer::GetGroup(group, -1, mode);
}

// Differs from AttackMove in nothing but the last flag of GroupAttackPoint, so swapping one helper
// for the other keeps the destination and changes how the group travels.
void Move(const std::string& group, float x, float y, float z) {
    BLScript::GroupAttackPoint(group, D3DXVECTOR3(x, y, z), false);
}

void AttackMove(const std::string& group, float x, float y, float z) {
    BLScript::GroupAttackPoint(group, D3DXVECTOR3(x, y, z), true);
}

// Starts a timed event by its level name, and the step it leads to is a numbered case of OnTimer.
// The name is a plain string, so the compiler does not catch a misspelt one.
void Timer(const std::string& name) {
    BLScript::StartEventTime(name, false);
}

void Line(const std::string& key, int portrait) {
    BLScript::ShowTextLineByKey(key, portrait);
}

void Done(int objective) {
    CampaignSteps::Done(objective);
}

// Does nothing when the group is not found. Wave relies on that: it resets the group before
// GetOrCreateGroup has had a chance to make it.
void Reset(const std::string& group) {
    if (BLGroup* found = g_pBLAI ? g_pBLAI->FindGroup(group) : nullptr)
        found->ResetMode();
}

// Clears the watcher's active flag and leaves the watcher itself in place; an unknown name is
// passed over.
void WatchOff(const std::string& name) {
    if (BLDeadGroup* watcher = g_pBLAI ? g_pBLAI->FindDeadGroup(name) : nullptr)
        watcher->m_bActive = false;
}

// Gives null in three cases: there is no AI object, no building has this name, or the building is
// not a bunker. Callers therefore use one null test for "no such bunker".
BLBunkerUnit* Bunker(const std::string& name) {
    BLUnit* building = g_pBLAI ? g_pBLAI->FindBuildingByName(name) : nullptr;
    return building && building->m_iUnitKind == BLUnitKind::Bunker
               ? dynamic_cast<BLBunkerUnit*>(building)
               : nullptr;
}

// A bunker that is not found makes this a no-op, and the group keeps whatever order it had. The AI
// pointer needs no test of its own here, because Bunker returns a building only when that pointer
// is set.
void SendIntoBunker(const std::string& group, const std::string& bunker) {
    if (BLBunkerUnit* building = Bunker(bunker))
        BLScript::GroupSendToBunker(g_pBLAI->FindGroup(group), building);
}

void EmptyBunker(const std::string& bunker) {
    if (BLBunkerUnit* building = Bunker(bunker))
        building->UnloadAll(false);
}

// The directory and the file name are joined with no separator added, so callers pass a bare file
// name from the level's own directory.
void Camera(const std::string& file) {
    if (g_pAppShell)
        g_pAppShell->StartCameraPath(g_GameSettings.LevelDir + file);
}

} // namespace BLMission01StoryFile
} // namespace

// Both groups are looked up afresh on each call, so the two member pointers hold just the latest
// merge. After a run of merges they describe the last group of the run, and nothing should be kept
// in them between calls.
void BLMission01::Merge(const std::string& group) {
    using namespace BLMission01StoryFile;
    m_pGroup1 = g_pBLAI ? g_pBLAI->FindGroup(group) : nullptr;
    m_pGroup2 = g_pBLAI ? g_pBLAI->FindGroup("Main_Russian") : nullptr;
    BLScript::AddGroupToGroup(m_pGroup2, m_pGroup1, true);
}

// A Chinese group made (or reused) at the spawn point: reset first, since
// units cannot be added to a group that is acting.
void BLMission01::Wave(const std::string& group, const std::string& spawnPoint,
                       const std::vector<std::pair<int, int>>& units) {
    using namespace BLMission01StoryFile;
    // Reset works on the old group of that name, if there is one. Survivors of an earlier wave
    // stay in it and the new units join them, so a reused group can be larger than the list given
    // here.
    Reset(group);
    // The group belongs to the demons' player; without a game process the number falls back to 1.
    BLGroup* made = BLScript::GetOrCreateGroup(
        group, g_pBLGameProcess ? g_pBLGameProcess->m_iDemonsPlayerNumber : 1);
    std::vector<std::pair<int, int>> batches = units;
    // Brings the list to exactly five pairs. The random wave's {26, 8}, {35, 1}, {27, 6} gains
    // {54, 0} twice. A list longer than five would lose its tail here without notice.
    batches.resize(5, {NoType, 0});
    BLScript::AddUnitsToGroup(made, batches);
    BLScript::PlaceGroupToSpawnPoint(group, spawnPoint);
    // Binding comes last, once the group exists and has its units. Callers give their orders after
    // Wave returns, because an order given earlier would be undone by the reset above.
    Bind(group, Controllable);
}

// Makes four infantry at the Chinese spawn point and orders them into the bunker. The units are
// made before the bunker is looked up, so RandomStrikeAndWave tests the bunker itself before
// calling.
void BLMission01::Garrison(const std::string& group, const std::string& bunker) {
    using namespace BLMission01StoryFile;
    Wave(group, "Chineze_SP", {{Infantry, 4}});
    SendIntoBunker(group, bunker);
}

// The opening lesson is a chain: a handler closes the objective of the step before, gives the next
// one and activates the event that will end it. Objective 9 comes from OnTimer case 3, 10 to 12
// from cases 1 to 3 here, and cases 5 and 11 close the last.
void BLMission01::OnEvent(int function) {
    using namespace BLMission01StoryFile;
    switch (function) {
    case 1:
        Reset("Patrol");
        BLScript::ActivateAction("Patrol", 0);
        BLScript::GroupSetBlinking("Ivan", false);
        BLScript::ShowHintText("Level01Msg02");
        BLScript::GroupSetBlinking("Group_01", true);
        // The player is asked to frame the squad, and the selection event
        // counts only units he commands: a frame takes the mission's own units
        // one at a time, so the squad is his from now on, not from event 2.
        Bind("Group_01", Controllable);
        // Activated after the squad is bound, since the selection event counts only units the
        // player commands.
        BLScript::ActivateEvent("Group_Selection");
        Done(m_nObj9);
        m_nObj10 = BLScript::AddObjective("Level01Task10", "Level01Msg02", true);
        break;
    case 2:
        BLScript::ShowHintText("Level01Msg03");
        // No binding again here (the squad is his since event 1): a group's
        // binding takes its men out of the selection, and the squad just
        // framed is the one the hint asks to give an order.
        Timer("GroupSelection_");
        BLScript::ActivateEvent("Sel_Group");
        BLScript::GroupSetBlinking("Group_01", false);
        Done(m_nObj10);
        m_nObj11 = BLScript::AddObjective("Level01Task11", "Level01Msg03", true);
        break;
    case 3:
        BLScript::ShowHintText("Level01Msg13");
        BLScript::ActivateEvent("InBunker");
        // The main group stays locked while the bunker lesson runs; cases 5 and 11 give it back.
        Bind("Main_Russian", Locked);
        Done(m_nObj11);
        BLScript::ActivateEvent("InBunker_i");
        m_nObj12 = BLScript::AddObjective("Level01Task12", "Level01Msg13", true);
        CampaignSteps::Mark(m_nObj12, 63273.0f, 238.0f, 51263.0f);
        break;
    case 4:
        Line("Level01Msg12", IvanPortrait);
        // Stops the action that OnTimer case 7 started together with objective 1, which is closed
        // below.
        BLScript::DeactivateAction("Tank_Moving");
        Timer("Mobilization");
        Done(m_nObj1);
        break;
    case 5:
    case 11:
        // Two events share this step and either may come first. The flag starts true and is
        // cleared at the end, so the second arrival changes nothing and "Defense_Buildings" is not
        // started twice.
        if (!b_ivan)
            break;
        BLScript::ShowHintText("Level01Msg14");
        Bind("Main_Russian", Controllable);
        Timer("Defense_Buildings");
        Done(m_nObj12);
        b_ivan = false;
        break;
    case 6:
        BLScript::ShowHintText("Level01Msg18");
        BLScript::ActivateEvent("CamRot");
        Timer("ET_sjjobki");
        break;
    case 7:
        // Shared with OnTimer case 38: whichever of the two runs first starts "Sjebki" and sets
        // the flag, and the other then finds it set and leaves.
        if (b_syob)
            break;
        Timer("Sjebki");
        b_syob = true;
        break;
    case 8:
        ArriveAtBase();
        break;
    case 9:
        BLScript::ShowHintText("Level01Msg21");
        Merge("FriendlyBMP");
        BLScript::MinimapSignal(3, 47045.0f, 43011.0f, 18.0f, 0.3f);
        break;
    case 10:
        // Strikes all three points at once, while RandomStrikeAndWave picks one of the same three.
        for (const char* point : {"SP_BOOM", "SP_BOOM_1", "SP_BOOM_2"})
            BLScript::ApplyAirStrikeToSpawnPoint(point, 3000.0f, 4, 0);
        break;
    case 12:
    case 13:
        Win();
        break;
    default:
        break;
    }
}

// Gathers the scattered Russian groups into the main group, then closes the journey's objectives
// and gives the next one. The base may be reached before or after OnTimer case 15 gives objective
// 2, and the flags set here let later handlers tell the difference.
void BLMission01::ArriveAtBase() {
    using namespace BLMission01StoryFile;
    // The watch passes from "Ivan_main" to "DG_Main_Russian" before the merges change which units
    // belong to which group.
    WatchOff("Ivan_main");
    BLScript::ActivateDeadGroup("DG_Main_Russian");
    // Read by OnDeadGroup case 10: its first run after the arrival shows a hint and clears the
    // flag, while a run with the flag clear starts "ET_ivan_dead".
    b_base = true;
    // Tells OnTimer case 15 that the base is already reached, so an objective 2 given late is
    // closed at once.
    b_base_1 = true;
    Bind("T690_On_Exp", Controllable);
    for (const char* group :
         {"Group_01", "Tank", "Tutor_Defense", "T690_On_Exp", "Patrol", "In_Bunker_01",
          "In_Bunker_02", "In_Bunker_03", "DvaKlouna", "Base_Defense"})
        Merge(group);
    Bind("Base", Controllable);
    for (const char* group : {"BMP", "BMP_moving", "Base"})
        Merge(group);
    Camera("Camera_Path_2.xml");
    Done(m_nObj7);
    BLScript::ShowHintText("Level01Msg22");
    m_nObj8 = BLScript::AddObjective("Level01Task08", "Level01Msg22", true);
    CampaignSteps::Mark(m_nObj8, 65711.0f, 1800.0f, 21145.0f);
    CampaignSteps::Mark(m_nObj8, 56461.0f, 1800.0f, 17698.0f);
    // Closes objective 2 if it was given before the arrival. If not, its index is still -1 and
    // this call is ignored; OnTimer case 15 then adds it and closes it through b_base_1.
    Done(m_nObj2);
    Timer("ET_grey");
}

// Some cases steer later handlers through member flags: case 8 ends the random air strikes and
// case 10 depends on whether the base was reached.
void BLMission01::OnDeadGroup(int function) {
    using namespace BLMission01StoryFile;
    switch (function) {
    case 1:
    case 12:
        Lose();
        break;
    case 2:
        Move("Dragons_01", 67045.0f, 671.0f, 763.0f);
        Timer("DeactivateDragons");
        break;
    case 3:
        Move("Dragons_02", 52349.0f, 533.0f, 1342.0f);
        break;
    case 4:
        Move("TheyKilledKenny", 52349.0f, 533.0f, 1342.0f);
        break;
    case 5:
        // A fresh four for the bunker. RandomStrikeAndWave refills the same group and bunker under
        // its own conditions, so the names must agree in both places.
        Garrison("CH_bunker01", "Bunker_01");
        break;
    case 6:
        Garrison("CH_bunker02", "Bunker_02");
        break;
    case 8:
        // From now on RandomStrikeAndWave skips its air strike and the "HideSU" timer; its ground
        // wave and garrisons go on.
        m_pNeedSU = false;
        BLScript::ShowHintText("Level01Msg24");
        Done(m_nObj4);
        break;
    case 9:
        Done(m_nObj5);
        break;
    case 10:
        if (b_base) {
            b_base = false;
            BLScript::ShowHintText("Level01Msg38");
        } else {
            Timer("ET_ivan_dead");
            BLScript::ShowHintText("Level07Msg20");
        }
        break;
    case 11:
        Line("Level01Msg32", SoldierPortrait);
        Timer("Cheat");
        break;
    default:
        break;
    }
}

// One round of the assault: an air strike while m_pNeedSU holds, a ground wave, then new men for
// empty bunkers.
void BLMission01::RandomStrikeAndWave() {
    using namespace BLMission01StoryFile;
    if (m_pNeedSU) {
        // The remainder is an index into the three points below: a draw of 7 gives 1, which is
        // "SP_BOOM_1". Adding a point means changing the divisor too.
        const int r = Platform::WinRand() % 3;
        Timer("HideSU");
        const char* points[] = {"SP_BOOM", "SP_BOOM_1", "SP_BOOM_2"};
        BLScript::ApplyAirStrikeToSpawnPoint(points[r], 1500.0f, 12, 1);
    }
    Wave("Rand_Attack", "Chineze_SP", {{Infantry, 8}, {ChineseBMP, 1}, {Grenade, 6}});
    // Has to follow Wave, which resets the group and would drop an order given before it.
    AttackMove("Rand_Attack", 47156.0f, 600.0f, 39223.0f);
    // A bunker that is gone gets no garrison: the group would only stand
    // idle and grow with every strike.
    const struct {
        const char* Group;
        const char* Bunker;
    } garrisons[] = {{"CH_bunker01", "Bunker_01"}, {"CH_bunker02", "Bunker_02"}};
    // Refills a bunker only when it stands and holds nobody. With two men left in Bunker_01 and
    // none in Bunker_02, only "CH_bunker02" gets four more; a single survivor is enough to hold
    // the refill off.
    for (const auto& g : garrisons)
        if (Bunker(g.Bunker) && BLScript::GetBunkerLoad(g.Bunker) == 0)
            Garrison(g.Group, g.Bunker);
}

// The level's clock: a case plays one step and often starts the next by name through Timer, so
// removing a Timer call cuts off what follows it. Objective indices are stored here and closed in
// whichever handler sees the task finished.
void BLMission01::OnTimer(int function) {
    using namespace BLMission01StoryFile;
    switch (function) {
    case 1:
        Line("Level01Msg08", ProfessorPortrait);
        break;
    case 2:
        Line("Level01Msg07", IvanPortrait);
        break;
    case 3:
        Bind("Main_Russian", Controllable);
        // The groups are bound before the hint and the blinking ask the player to click, so that
        // the click finds units he commands.
        Bind("Ivan_main", Controllable);
        // "Select Ivan: click on him": the hero himself is the player's from
        // here on, and he is the one who blinks.
        Bind("Ivan", Controllable);
        BLScript::ShowHintText("Level01Msg01");
        BLScript::GroupSetBlinking("Ivan", true);
        m_nObj9 = BLScript::AddObjective("Level01Task09", "Level01Msg01", true);
        break;
    case 4:
        Line("Level01Msg06", ProfessorPortrait);
        break;
    case 5:
        Line("Level01Msg09", Portrait);
        break;
    case 6:
        Line("Level01Msg10", IvanPortrait);
        Timer("ET_nebritiy");
        break;
    case 7:
        // The player takes Bunk02 with the squad just framed, as the hint
        // says; the story no longer walks the squad (nor the hero) there.
        EmptyBunker("Bunk");
        EmptyBunker("Bunk02");
        // The placement action is stopped before the moving one starts, so the two do not run side
        // by side; OnEvent case 4 stops the second.
        BLScript::DeactivateAction("Tank_Placement");
        BLScript::ActivateAction("Tank_Moving", 0);
        BLScript::ActivateEvent("Freeze");
        BLScript::ShowHintText("Level01Msg11");
        m_nObj1 = BLScript::AddObjective("Level01Task01", "Level01Msg11", true);
        CampaignSteps::Mark(m_nObj1, 66061.0f, 2200.0f, 54255.0f);
        SendIntoBunker("Professor", "Bunker_04");
        AttackMove("DvaKlouna", 59000.0f, 553.0f, 23000.0f);
        Timer("Hint");
        break;
    case 8:
        BLScript::ShowHintText("Level01Msg15");
        BLScript::ActivateEvent("CamDol");
        break;
    case 9:
        Timer("Using_Camera");
        break;
    case 10:
        Line("Level01Msg27", Portrait);
        BLScript::MinimapSignal(12, 49720.0f, 70505.0f, 18.0f, 0.3f);
        // The defence ends here: objective 6, given by case 35, is closed and the countdown's flag
        // is dropped in the same step.
        Done(m_nObj3);
        Done(m_nObj6);
        Timer("ET_last_i_1");
        m_pShowTimer = false;
        break;
    case 11:
        Bind("Tank", Controllable);
        // The base's defenders are locked before they get their orders. The three bunker groups
        // and "BMP_moving" come to the player later, when ArriveAtBase merges them.
        Bind("In_Bunker_01", Locked);
        SendIntoBunker("In_Bunker_01", "Bunker_01");
        Bind("In_Bunker_02", Locked);
        AttackMove("In_Bunker_02", 65900.0f, 756.0f, 23296.0f);
        BLScript::ActivateDeadGroup("In_Bunker_02");
        Bind("In_Bunker_03", Locked);
        BLScript::ActivateDeadGroup("In_Bunker_03");
        Move("In_Bunker_03", 55818.0f, 756.0f, 19784.0f);
        Bind("Dragons_01", Locked);
        BLScript::GroupAttackGroup("Dragons_01", "T690");
        Bind("BMP_moving", Locked);
        AttackMove("BMP_moving", 58519.0f, 600.0f, 25061.0f);
        BLScript::ActivateEvent("BaseControl");
        EmptyBunker("Bunk");
        BLScript::ActivateDeadGroup("Main_Russian");
        Merge("DvaKlouna");
        Camera("Camera_Path_1.xml");
        Line("Level01Msg19", Portrait);
        BLScript::GroupHold("Ivan_main");
        BLScript::ActivateDeadGroup("T690");
        Timer("End_C_Move_02");
        Timer("Task");
        break;
    case 12:
        RandomStrikeAndWave();
        break;
    case 13:
        Bind("TheyKilledKenny", Locked);
        BLScript::GroupAttackGroup("TheyKilledKenny", "Ivan");
        BLScript::GroupAttackGroup("T690_On_Exp", "TheyKilledKenny");
        AttackMove("T690_On_Exp", 63349.0f, 599.0f, 28042.0f);
        BLScript::ActivateDeadGroup("DG_dragons_prof");
        break;
    case 14:
        Line("Level01Msg33", IvanPortrait);
        break;
    case 15:
        BLScript::GroupHold("T690_On_Exp");
        BLScript::ShowHintText("Level01Msg23");
        m_nObj2 = BLScript::AddObjective("Level01Task02", "Level01Msg23", true);
        CampaignSteps::Mark(m_nObj2, 50700.0f, 2200.0f, 36000.0f);
        // True when ArriveAtBase ran before this step. The objective is then added and closed in
        // one go, and clearing the flag keeps a later run from closing it again.
        if (b_base_1) {
            b_base_1 = false;
            Done(m_nObj2);
        }
        break;
    case 16:
        Reset("Dragons_01");
        break;
    case 17:
        Bind("Chineze_Army", Locked);
        AttackMove("Chineze_Army", 47844.0f, 600.0f, 41151.0f);
        break;
    case 18:
        Reset("Kolona");
        break;
    case 19:
        Reset("SU");
        // Announces the spy once. "SU" is reset on each run of this step, but the line, objective
        // 4 and the watch on "Spion" belong to the first run alone.
        if (m_pNeedMessage) {
            Line("Level01Msg25", Portrait);
            m_nObj4 = BLScript::AddObjective("Level01Task04", "Level01Msg25", false);
            Bind("Spion", Locked);
            BLScript::GroupHold("Spion");
            BLScript::ActivateDeadGroup("Spion");
        }
        m_pNeedMessage = false;
        break;
    case 20:
        // Four pairs, so Wave adds one filler: 4 + 8 + 1 + 1 = 14 new units. The group's name
        // differs from "Rand_Attack", so the two waves do not reset each other.
        Wave("Rand_Attack_Lft", "Chineze_SP_Left",
             {{Infantry, 4}, {Grenade, 8}, {Flametank, 1}, {Turtle, 1}});
        AttackMove("Rand_Attack_Lft", 42107.0f, 706.0f, 68482.0f);
        BLScript::GroupHold("FriendlyT690");
        break;
    case 21:
        Timer("AttackWaveLeft");
        Bind("Bmp_1", Locked);
        Bind("Bmp_2", Locked);
        // First of three steps for the landing on the left: the men board here, case 29 drives
        // them out and case 30 unloads them.
        BLScript::GroupPutIntoTransport("Bmp_1");
        BLScript::GroupPutIntoTransport("Bmp_2");
        Timer("ET_chi_poyihali");
        break;
    case 22:
        BLScript::ShowHintText("Level01Msg26");
        m_nObj5 = BLScript::AddObjective("Level01Task05", "Level01Msg26", false);
        BLScript::ActivateDeadGroup("ChAssaultGroup");
        CampaignSteps::Mark(m_nObj5, 41061.0f, 1800.0f, 65555.0f);
        break;
    case 24:
        Bind("ChAssaultGroup", Locked);
        SendIntoBunker("ChAssaultGroup", "Assault");
        Bind("ChAssaultGroupGre", Locked);
        BLScript::GroupEnterNearestBunkers("ChAssaultGroupGre");
        Timer("FoundChinesesMsg");
        break;
    case 26:
        BLScript::ShowHintText("Level01Msg28");
        break;
    case 27:
        BLScript::ShowHintText("Level01Msg29");
        break;
    case 28:
        Line("Level01Msg31", IvanPortrait);
        break;
    case 29:
        BLScript::AddVisibleArea(19000.0f, 54000.0f, 11000.0f, 10.0f);
        // The two groups stop apart, 1200 by 800 units or about 1440 in a straight line, and fight
        // towards one common point after unloading.
        Move("Bmp_1", 25000.0f, 670.0f, 57000.0f);
        Move("Bmp_2", 23800.0f, 705.0f, 56200.0f);
        Timer("ET_chi_vstali");
        Timer("ET_camera_left");
        break;
    case 30:
        BLScript::GroupUnloadTransports("Bmp_1");
        BLScript::GroupUnloadTransports("Bmp_2");
        // Given after the unloading, so it finds the men out of their transports. For "Bmp_1" the
        // point has the same x and z as its stop, so what changes for it is the attack flag.
        AttackMove("Bmp_1", 25000.0f, 600.0f, 57000.0f);
        AttackMove("Bmp_2", 25000.0f, 600.0f, 57000.0f);
        Line("Level01Msg36", SoldierPortrait);
        Timer("ET_camera_left_e");
        break;
    case 31:
        Bind("Chineze_Infantry", Locked);
        AttackMove("Chineze_Infantry", 45156.0f, 600.0f, 35223.0f);
        break;
    case 32:
        Camera("Camera_Path_left.xml");
        // Case 20 told this group to hold; here it is made controllable and joins the main group.
        Bind("FriendlyT690", Controllable);
        Merge("FriendlyT690");
        break;
    case 33:
        Line("Level01Msg34", IvanPortrait);
        Timer("ET_last_i_2");
        // The escape events are activated only in this step, together with the objective and mark
        // that show the player where to go.
        BLScript::ActivateEvent("E_escape");
        BLScript::ActivateEvent("E_escape_ivan");
        m_nObj13 = BLScript::AddObjective("Level01Task13", "Level01Msg41", true);
        CampaignSteps::Mark(m_nObj13, 47061.0f, 600.0f, 73255.0f);
        break;
    case 34:
        Line("Level01Msg35", IvanPortrait);
        break;
    case 35:
        Line("Level01Msg37", Portrait);
        BLScript::MinimapSignal(4, 41045.0f, 65011.0f, 18.0f, 0.3f);
        m_nObj6 = BLScript::AddObjective("Level01Task06", "Level01Msg20", true);
        break;
    case 36:
        Line("Level01Msg39", Portrait);
        Timer("ET_d1_i");
        break;
    case 37:
        Lose();
        break;
    case 38:
        // The counterpart of OnEvent case 7, under the same flag.
        if (b_syob)
            break;
        Timer("Sjebki");
        b_syob = true;
        break;
    default:
        break;
    }
}
