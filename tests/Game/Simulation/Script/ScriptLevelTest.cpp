// The mission commands that switch mission objects on and off, driving the
// generated level60 through its logic tick: its mission file gains a trigger,
// an event, a timed event, an action and a check point; the level's own
// dead-group watchers are used as they are. Nothing happens until a command
// switches an object on, and each object then acts once (or as often as it
// says) and goes off again.
#include "Game/Foundation/Data/GameLevel.h"

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Support/BL_Timer.h"
#include "Game/Simulation/Mission/MissionDouble.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_CheckPoint.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace ScriptLevelTestFile {

namespace {

using Calls = std::vector<std::string>;

// Objects added to level60's mission file. The trigger covers the Chinese
// base's approach, far from the Russian army.
const char* const Triggers =
    "<Triggers><Trigger Name=\"T_chi\"><Active x=\"0\"/>"
    "<Corner1 x=\"19000\" y=\"0\" z=\"21000\"/><Corner2 x=\"21000\" y=\"0\" z=\"19000\"/>"
    "<Entity Name=\"T_chi\" ObjectName=\"Trigger/Trigger.zko\">"
    "<Position x=\"20000\" y=\"600\" z=\"20000\"/><Rotation x=\"0\" y=\"0\" z=\"0\"/>"
    "<Scale x=\"1\" y=\"1\" z=\"1\"/></Entity></Trigger></Triggers>";
const char* const CheckPoints = "<CheckPoints><CheckPoint Name=\"AttackBase_1\"/></CheckPoints>";
const char* const Objects =
    "<Events><Event Name=\"E_rus_at_chi\"><Active x=\"0\"/><Group Name=\"Main_Russian\"/>"
    "<Trigger Name=\"T_chi\"/><UseTrigger x=\"1\"/><EventType x=\"0\"/><Function x=\"11\"/>"
    "</Event></Events>"
    "<EventTimes><EventTime Name=\"W\"><Active x=\"0\"/><TimeEvent x=\"1\"/>"
    "<RepeatNumber x=\"2\"/><Function x=\"12\"/></EventTime></EventTimes>"
    "<Actions><Action Name=\"A_go\"><Active x=\"0\"/><Group Name=\"Main_Chinese\"/>"
    "<UseAttack x=\"1\"/><ActionType x=\"1\"/><Corner1 x=\"15000\" y=\"0\" z=\"17000\"/>"
    "<Corner2 x=\"17000\" y=\"0\" z=\"15000\"/></Action></Actions>";

class ScriptLevelTest : public GameLevel::Fixture {
protected:
    // No path worker thread: the orders' path requests stay queued.
    ScriptLevelTest() { g_GameSettings.PathWorkerEnabled = 0; }
    // The level's ground decals go back to their pool as it unloads; the
    // pool is emptied as the game does when it ends.
    ~ScriptLevelTest() override {
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }

    // level60 with the objects above in its mission file.
    void LoadLevel() {
        const std::string path = Level("level60") + "mission.xml";
        std::string text = GameLevel::ReadFile(path);
        const std::size_t spawns = text.find("<SpawnPoints>");
        ASSERT_NE(spawns, std::string::npos);
        text.insert(spawns, Triggers);
        const std::size_t groups = text.find("<Groups>");
        ASSERT_NE(groups, std::string::npos);
        text.insert(groups, CheckPoints);
        const std::size_t end = text.find("</Mission>");
        ASSERT_NE(end, std::string::npos);
        text.insert(end, Objects);
        GameLevel::WriteFile(path, text);
        StartServices();
        StartDevice();
        App.LoadLevelSynch("level60", false);
        ASSERT_NE(g_pBLAI, nullptr);
        ASSERT_NE(g_pBLGameProcess, nullptr);
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        // The level's own mission goes; the recording one answers instead
        // and is deleted with the level.
        delete g_pBLMission;
        Mission = new MissionDouble();
    }
    // Logic ticks of a tenth of a second each.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            g_pBLTimer->m_fScaledFrameSeconds = 0.1f;
            g_pBLTimer->m_fGameTime += 0.1f;
            g_pBLAI->Update();
        }
    }
    // Ticks until the logic frame counter is a multiple of 7 (the watchers' turn).
    void TicksToWatchers() {
        do
            Ticks(1);
        while (g_pBLAI->m_iFrameCounter % 7 != 0);
    }
    BLGroup* Group(const std::string& name) { return g_pBLAI->FindGroup(name); }
    template <class T> static T* Named(const std::vector<T*>& list, const std::string& name) {
        for (T* object : list)
            if (object->m_sName == name)
                return object;
        return nullptr;
    }

    MissionDouble* Mission = nullptr;
    std::unique_ptr<BLTimer> OwnTimer;
};

TEST_F(ScriptLevelTest, EachObjectActsOnlyOnceAMissionCommandSwitchesItOn) {
    LoadLevel();
    ASSERT_NE(Mission, nullptr);
    BLEvent* event = Named(g_pBLAI->m_Events, "E_rus_at_chi");
    BLEventTime* timed = Named(g_pBLAI->m_EventTimes, "W");
    BLAction* action = Named(g_pBLAI->m_Actions, "A_go");
    BLDeadGroup* watcher = Named(g_pBLAI->m_DeadGroups, "DG_chi_base");
    ASSERT_TRUE(event && timed && action && watcher);
    ASSERT_NE(Group("Main_Russian"), nullptr);
    ASSERT_NE(Group("Main_Chinese"), nullptr);
    ASSERT_NE(Group("Chi_base"), nullptr);
    ASSERT_FALSE(Group("Main_Chinese")->m_Units.empty());
    BLPlayer& local = *g_pBLGameProcess->m_pLocalPlayer;

    // Everything loads switched off: the Russians may walk into the trigger
    // and the Chinese base may empty, and still nothing is called.
    BLScript::PlaceGroupToPoint("Main_Russian", {20000.0f, 0.0f, 20000.0f});
    ASSERT_TRUE(g_pBLAI->m_Triggers.size() == 1 &&
                g_pBLAI->m_Triggers[0]->ContainsGroup(Group("Main_Russian")));
    BLScript::PlaceGroupToPoint("Main_Russian", {9000.0f, 0.0f, 7400.0f});
    Ticks(14);
    EXPECT_EQ(Mission->Take(), Calls{});
    for (const BLUnit* unit : Group("Main_Chinese")->m_Units)
        EXPECT_FALSE(unit->m_bSent);
    EXPECT_TRUE(local.m_UsableCheckPoints.empty());

    // The event: on, it waits for the Russians to enter, fires once, goes off.
    BLScript::ActivateEvent("E_rus_at_chi");
    Ticks(3);
    EXPECT_EQ(Mission->Take(), Calls{});
    EXPECT_TRUE(event->m_bActive);
    BLScript::PlaceGroupToPoint("Main_Russian", {20000.0f, 0.0f, 20000.0f});
    Ticks(3);
    EXPECT_EQ(Mission->Take(), Calls{"event 11"});
    EXPECT_FALSE(event->m_bActive);

    // The timed event: twice, a second apart, then finished.
    BLScript::StartEventTime("W", false);
    Ticks(35);
    EXPECT_EQ(Mission->Take(), (Calls{"timer 12", "timer 12"}));
    EXPECT_FALSE(timed->m_bActive);
    EXPECT_TRUE(timed->m_bFinished);

    // The watcher: on, silent while the base group has its command centre;
    // the centre moved to another group by a command empties it.
    BLScript::ActivateDeadGroup("DG_chi_base");
    TicksToWatchers();
    EXPECT_EQ(Mission->Take(), Calls{});
    BLScript::MoveUnitsClassToGroup("Chi_base", "Main_Chinese", 43);
    EXPECT_TRUE(Group("Chi_base")->m_Units.empty());
    TicksToWatchers();
    EXPECT_EQ(Mission->Take(), Calls{"dead 1"});
    EXPECT_FALSE(watcher->m_bActive);
    TicksToWatchers();
    EXPECT_EQ(Mission->Take(), Calls{});

    // The action: its group is sent in the switching call, then it is off.
    BLScript::ActivateAction("A_go", 1);
    EXPECT_FALSE(action->m_bActive);
    // (Squads go through their leaders; the command centre it took over
    // stays where it is built.)
    for (const BLUnit* unit : Group("Main_Chinese")->m_Units)
        if ((unit->m_iUnitKind == BLUnitKind::Infantry ||
             unit->m_iUnitKind == BLUnitKind::Vehicle) &&
            unit->IsSquadLeader()) {
            EXPECT_TRUE(unit->m_bSent) << unit->GetIdString();
        }
    BLScript::DeactivateAction("A_go");
    EXPECT_FALSE(action->m_bSelTest);

    // The check point becomes usable by the local player, once, after the
    // list's leading "Cancel".
    BLScript::ActivateCheckPoint("AttackBase_1");
    BLScript::ActivateCheckPoint("AttackBase_1");
    std::vector<std::string> usable;
    for (const BLCheckPoint* point : local.m_UsableCheckPoints)
        usable.push_back(point->GetName());
    EXPECT_EQ(usable, (std::vector<std::string>{"Cancel", "AttackBase_1"}));
    // No command reported a missing object, and every entity of the level
    // (the trigger's marker too) was made.
    EXPECT_EQ(GameLevel::FatalTexts(), std::vector<std::string>{});
}

} // namespace

} // namespace ScriptLevelTestFile
