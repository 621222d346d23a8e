// "level06": the mission's saved counters, its set-up, the counter of the
// civilian groups still to be reached, the rescue steps and the story
// handlers of every numbered event, timed event and dead-group watcher.
#include "Missions/Campaign/BL_Mission06.h"

#include "AI/BL_Brain.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

void Watch(const std::string& name) {
    BLScript::ActivateDeadGroup(name);
}

void Signal(float x, float z) {
    BLScript::MinimapSignal(12, x, z, 18.0f, 0.3f);
}

// Where the three civilian groups wait in their villages, and where the
// transports take them aboard (the place the minimap signals too).
constexpr float Villages[3][2] = {{30300.0f, 58000.0f}, {44300.0f, 70000.0f}, {26300.0f, 44000.0f}};
constexpr float TransportsX = 17483.0f, TransportsZ = 63534.0f;
// Where the Chinese strike group (Main_Chinese) gathers.
constexpr float ChineseX = 66350.0f, ChineseZ = 62500.0f;
// Height shared by the markers of objectives 1 and 2; the helipad marker of objective 3 gives its
// own, 400.
constexpr float MarkerY = 600.0f;

} // namespace

BLMission06::BLMission06() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("m_nPeoples", &m_nPeoples);
    RegisterVar("m_nSavedGroups", &m_nSavedGroups);
    RegisterVar("m_nHowObjectives", &m_nHowObjectives);
    RegisterVar("m_nObj1", &m_nObj1);
    RegisterVar("m_nObj2", &m_nObj2);
    RegisterVar("m_nObj3", &m_nObj3);
    // The two flags are registered beside the counter they guard, so that a restored mission does
    // not count a finished objective again.
    RegisterVar("m_bObj1Counted", &m_bObj1Counted);
    RegisterVar("m_bObj2Counted", &m_bObj2Counted);
}

// Owner 0 in the Bind calls is the human side and 1 the Chinese side. No objective is given here;
// the StartMessage timer and the events activated below set the story going.
void BLMission06::Init() {
    using namespace CampaignSteps;
    BLPlayer::SetMainGroup("Main_Russian", HumansPlayer());
    Bind("Main_Russian", Controllable, 0);
    BLPlayer::SetMainGroup("Main_Chinese", DemonsPlayer());
    Bind("Main_Chinese", Controllable, 1);
    Watch("Main_Chinese");
    Bind("ChInvaders", Locked, 1);
    Bind("Arhangels", Controllable, 0);
    for (const char* civilians : {"Civilian01", "Civilian02", "Civilian03"})
        Bind(civilians, Locked, 0);
    for (const char* civilians : {"Civilian01", "Civilian02", "Civilian03"}) {
        // A missing group, or no AI object at all, is logged as an error and set-up goes on with
        // the next name.
        if (BLGroup* group = g_pBLAI ? g_pBLAI->FindGroup(civilians) : nullptr)
            group->MakeOneSquad();
        else
            BL_Util::GetMainLog().Error("BLScript::GroupForceToOneSquad - group %s wasn't found",
                                        civilians);
    }
    for (const char* civilians : {"Civilian01", "Civilian02", "Civilian03"})
        Watch(civilians);
    Bind("Base", Controllable, 0);
    Bind("ChOnBase", Locked, 1);
    Bind("HelipadChinese", Locked, 1);
    // The helicopter pad group starts neutral although it is bound to side 1; dead-group function
    // 4 lifts this and hands it to the player.
    BLScript::GroupMakeNeutral("HelipadChinese", true);
    Bind("HelipadSecurity", Locked, 1);
    // Player 1 is the Chinese side. Its brain is switched off, leaving its groups to the orders of
    // the script; the inner test allows for a player that has no brain.
    if (BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr) {
        chinese->m_bUnitsMoveTogether = true;
        if (chinese->m_pBrain)
            chinese->m_pBrain->SetEnable(false);
    }
    Timer("StartMessage");
    for (const char* patrol : {"PatrolTurtle01", "PatrolTurtle02", "PatrolInf01"})
        BLScript::ActivateAction(patrol, 0);
    for (const char* event : {"SaveCivilian01", "SaveCivilian02", "SaveCivilian03"})
        BLScript::ActivateEvent(event);
    LockClasses({23});
    BLScript::ChangeMinerals(1000, HumansPlayer());
    BLScript::ChangeMinerals(3000, DemonsPlayer());
    LockUpgrades({11, 15});
}

BLMissionHUD BLMission06::HUDShown() {
    BLMissionHUD shown;
    // The counter is shown only while groups remain to be reached. It appears when timed function
    // 1 sets the count to 3 and goes away when the third group brings it to 0.
    if (m_nPeoples > 0)
        shown.ShowCounter(-1, m_nPeoples, "HUDTxtGroups", false);
    return shown;
}

// Relies on timed function 1 having set m_nPeoples to 3, because the tests below compare exact
// values. The count then runs 3, 2, 1, 0: the first group reached brings in the transports, the
// second only lowers the count, and the third gives the closing hint.
void BLMission06::CivilianReached(const std::string& civilians) {
    using namespace CampaignSteps;
    Bind(civilians, Controllable, 0);
    --m_nPeoples;
    if (m_nPeoples == 2) {
        Hint("Level06Msg03");
        // The same point as TransportsX and TransportsZ, which place the objective's marker; move
        // them together.
        Signal(17483.0f, 63534.0f);
        for (const char* group : {"SavingGroup", "SavingBMP01", "SavingBMP02", "SavingBMP03"})
            Bind(group, Locked, 0);
    } else if (m_nPeoples == 0) {
        Hint("Level06Msg16");
        Signal(17483.0f, 63534.0f);
    }
}

// Each objective counts once: event 4 and the third pick-up both complete
// objective 1, and a watcher may fire twice; only the two objectives together
// start the win.
void BLMission06::CountObjective(bool& counted) {
    using namespace CampaignSteps;
    if (counted)
        return;
    counted = true;
    // Counts before comparing, so the second objective is the one that starts the Win timer,
    // whichever of the two it is.
    if (++m_nHowObjectives == 2)
        Timer("Win");
}

// Reached from event 4 or from the third pick-up. Only the count is guarded against a second call;
// marking done and the spoken line run each time.
void BLMission06::ObjectiveOneDone() {
    using namespace CampaignSteps;
    Done(m_nObj1);
    Line("Level06Msg05", IvanPortrait);
    CountObjective(m_bObj1Counted);
}

void BLMission06::CivilianPickedUp(const std::string& civilians, const std::string& transport) {
    // Both groups are looked up by name at the moment of the pick-up, and either pointer is null
    // when there is no AI object. They are merged before the transports get their order to load.
    m_pGroup1 = g_pBLAI ? g_pBLAI->FindGroup(civilians) : nullptr;
    m_pGroup2 = g_pBLAI ? g_pBLAI->FindGroup(transport) : nullptr;
    BLScript::AddGroupToGroup(m_pGroup2, m_pGroup1, true);
    BLScript::TransportsPickUpGroup(transport);
    // Tests for exactly 3, so a pick-up beyond the third would not complete the objective again.
    if (++m_nSavedGroups == 3)
        ObjectiveOneDone();
}

void BLMission06::OnEvent(int function) {
    switch (function) {
    case 1:
    case 2:
    case 3: {
        // The event number is also the group number: event 2 frees Civilian02 and then activates
        // Save02. The Save events are activated here and not in Init, so each waits until its own
        // group has been reached.
        const std::string n = std::to_string(function);
        CivilianReached("Civilian0" + n);
        BLScript::ActivateEvent("Save0" + n);
        break;
    }
    case 4:
        ObjectiveOneDone();
        break;
    case 5:
    case 6:
    case 7: {
        // Events 5 to 7 map to groups 1 to 3: event 6 gives 6 - 4 = 2, pairing Civilian02 with
        // SavingBMP02.
        const std::string n = std::to_string(function - 4);
        CivilianPickedUp("Civilian0" + n, "SavingBMP0" + n);
        break;
    }
    default:
        break;
    }
}

void BLMission06::OnTimer(int function) {
    using namespace CampaignSteps;
    // The dialogue is a chain in which a case speaks its line and starts the next timer by name;
    // the cases without a Timer call end a branch. Number 8 is not used and falls to the default.
    switch (function) {
    case 1:
        Line("Level06Msg04", FirstSpecial);
        // Starts the count that CivilianReached lowers, and with it the counter on the HUD.
        m_nPeoples = 3;
        Timer("Dialog_1_1");
        break;
    case 2:
        Line("Level06Msg12", IvanPortrait);
        // The text that describes this objective is the same Level06Msg04 that function 1 speaks,
        // so a change to it shows in both places.
        m_nObj2 = BLScript::AddObjective("Level06Task02", "Level06Msg04", true);
        // "Уничтожьте их ударную группу": the group whose end completes it.
        Mark(m_nObj2, ChineseX, MarkerY, ChineseZ);
        Timer("Task03");
        Timer("Dialog_1_3");
        break;
    case 3:
        Win();
        break;
    case 4:
        Lose();
        break;
    case 5:
        Line("Level06Msg08", FirstSpecial);
        m_nObj3 = BLScript::AddObjective("Level06Task05", "Level06Msg08", false);
        // The guards are watched from here on and not from Init, so their watcher cannot act
        // before m_nObj3 holds a valid objective.
        Watch("HelipadSecurity");
        Mark(m_nObj3, 34264.0f, 400.0f, 28301.0f);
        Timer("Dialog_2_1");
        break;
    case 6:
        Line("Level06Msg10", IvanPortrait);
        Timer("Dialog_1_2");
        break;
    case 7:
        Line("Level06Msg11", SecondSpecial);
        Timer("TaskMessage");
        break;
    case 9:
        Line("Level06Msg14", FirstSpecial);
        break;
    case 10:
        Line("Level06Msg01", FirstSpecial);
        m_nObj1 = BLScript::AddObjective("Level06Task01", "Level06Msg01", true);
        // The people to find in their villages, and the transports they are
        // led to: the third group aboard completes the task.
        for (const auto& village : Villages)
            Mark(m_nObj1, village[0], MarkerY, village[1]);
        // A fourth marker on the same objective, after the three villages.
        Mark(m_nObj1, TransportsX, MarkerY, TransportsZ);
        Timer("Dialog_1_4");
        break;
    case 11:
        Line("Level06Msg15", SecondSpecial);
        break;
    default:
        break;
    }
}

void BLMission06::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    // The two ways to fail differ: function 1 loses at once, while function 3 first shows a hint
    // and leaves the defeat to the Lose timer.
    switch (function) {
    case 1:
        Lose();
        break;
    case 2:
        Done(m_nObj2);
        Line("Level06Msg06", IvanPortrait);
        // Passes objective 2's own flag, so a repeated call cannot stand in for objective 1 and
        // start the win early.
        CountObjective(m_bObj2Counted);
        break;
    case 3:
        Hint("Level06Msg07");
        Timer("Lose");
        break;
    case 4:
        // Undoes the neutral state set in Init and then binds the group to the player, as the
        // reward for objective 3. That objective is not counted towards the win.
        BLScript::GroupMakeNeutral("HelipadChinese", false);
        Bind("HelipadChinese", Controllable, 0);
        Done(m_nObj3);
        Line("Level06Msg09", IvanPortrait);
        Timer("Dialog_3_1");
        break;
    default:
        break;
    }
}
