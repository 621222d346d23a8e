// A scripted mission on level60 plays the same twice: timed events call a
// mission that lays a mine field, sends a group to attack and kills the
// field again, a dead-group watcher hears of it, a patrol and an area wander
// draw their random spots, and the log of every handler call and of the
// units every tenth frame is the same in a second game of the same process.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"

namespace {

using Replay::Bits;
using Replay::FirstDifference;
using Replay::ResetEngineRandom;

constexpr int Frames = 200;

// The timed events and actions the script drives, added to level60's
// mission (its own watchers get one more).
const char* const Objects = R"(
  <EventTimes>
    <EventTime Name="ET_wave"><TimeEvent x="0.5"/><RepeatNumber x="-1"/><Function x="1"/></EventTime>
    <EventTime Name="ET_clear"><TimeEvent x="1.5"/><RepeatNumber x="2"/><Function x="2"/></EventTime>
  </EventTimes>
  <Actions>
    <Action Name="A_patrol"><Group Name="Main_Russian"/><UseAttack x="1"/><ActionType x="2"/>
      <Points><Point x="14000" y="600" z="14000"/><Point x="16000" y="600" z="14000"/>
        <Point x="16000" y="600" z="16000"/><Point x="14000" y="600" z="16000"/></Points></Action>
    <Action Name="A_wander"><Group Name="Main_Chinese"/><UseAttack x="0"/><ActionType x="4"/>
      <Corner1 x="17000" y="600" z="21000"/><Corner2 x="21000" y="600" z="17000"/></Action>
  </Actions>
</Mission>)";

// Writes every handler call and acts through the mission commands.
class ScriptedMission : public BLMission {
public:
    explicit ScriptedMission(std::ostringstream& log) : m_Log(log) {}
    void OnTimer(int function) override {
        m_Log << "timer " << function << '\n';
        if (function == 1 && ++m_iWaves == 1) {
            BLScript::FillRectWithGroup("Mines", D3DXVECTOR3(15000.0f, 0.0f, 15000.0f),
                                        D3DXVECTOR3(17000.0f, 0.0f, 18000.0f));
            BLScript::ActivateDeadGroup("DG_mines");
        }
        if (function == 1 && m_iWaves == 3)
            BLScript::GroupAttackPoint("Main_Chinese", D3DXVECTOR3(15500.0f, 600.0f, 15500.0f),
                                       true);
        if (function == 2)
            BLScript::GroupKill("Mines");
    }
    void OnEvent(int function) override { m_Log << "event " << function << '\n'; }
    void OnDeadGroup(int function) override { m_Log << "dead " << function << '\n'; }
    void Update() override {
        m_Log << "update " << BLScript::GetGroupUnitsNumber("Mines") << ' '
              << BLScript::GetGroupUnitsNumber("Main_Russian") << '\n';
    }

private:
    std::ostringstream& m_Log;
    int m_iWaves = 0;
};

class ScriptedMissionDeterminismTest : public GameLevel::Fixture {
protected:
    std::string Play() {
        Platform::WinSRand(1);
        ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        std::unique_ptr<BLTimer> ownTimer;
        if (!g_pBLTimer)
            ownTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI || !App.m_bLevelLoaded)
            return "level60 did not load";
        // No worker thread: the frame answers the path requests itself.
        BLProcessWorker worker(false);
        BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker;
        if (threaded)
            threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &worker;

        std::ostringstream log;
        delete g_pBLMission; // the level's own gives way to the script (unloading deletes it)
        new ScriptedMission(log);
        BLScript::StartEventTime("ET_wave", false);
        BLScript::StartEventTime("ET_clear", false);
        BLScript::ActivateAction("A_patrol", 1);
        BLScript::ActivateAction("A_wander", 0);
        for (int frame = 0; frame < Frames; ++frame) {
            Replay::StepLogic(App);
            log << "frame " << frame << '\n';
            if (frame % 10 != 9)
                continue;
            for (BLUnit* unit : App.m_Units) {
                const D3DXVECTOR3 p = unit->GetPosition();
                log << unit->m_nLoadId << ' ' << unit->m_iUnitType << ' '
                    << ToInt(unit->m_iUnitState) << ' ' << Bits(unit->m_fHealth) << ' ' << Bits(p.x)
                    << ' ' << Bits(p.y) << ' ' << Bits(p.z) << '\n';
            }
        }
        g_pBLGameProcess->m_pWorker = threaded;
        App.UnloadLevel();
        return log.str();
    }
};

TEST_F(ScriptedMissionDeterminismTest, TheSameScriptedMissionTwice) {
    StartServices();
    StartDevice(); // unit bodies load their models
    // level60's mission with the script's objects and a group for the mines.
    std::string mission = GameLevel::ReadFile(Level("level60") + "mission.xml");
    const std::size_t groupsEnd = mission.find("</Groups>");
    ASSERT_NE(groupsEnd, std::string::npos);
    mission.insert(groupsEnd, "<Group Name=\"Mines\"><Number x=\"9\"/></Group>\n");
    const std::size_t watchersEnd = mission.find("</DeadGroups>");
    ASSERT_NE(watchersEnd, std::string::npos);
    mission.insert(watchersEnd,
                   "<DeadGroup Name=\"DG_mines\"><Groups><Group Name=\"Mines\"/></Groups>"
                   "<Function x=\"7\"/></DeadGroup>\n");
    mission.replace(mission.rfind("</Mission>"), std::string("</Mission>").size(), Objects);
    GameLevel::WriteFile(Level("level60") + "mission.xml", mission);

    const std::string first = Play();
    // The script did run: the field was laid, killed and its watcher heard.
    EXPECT_NE(first.find("timer 1\n"), std::string::npos) << first.substr(0, 400);
    EXPECT_NE(first.find("timer 2\n"), std::string::npos);
    EXPECT_NE(first.find("dead 7\n"), std::string::npos);
    EXPECT_NE(first.find("update 6 "), std::string::npos); // 2000 x 3000: six mines
    const std::string second = Play();
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << "first difference near: " << FirstDifference(first, second);
}

} // namespace
