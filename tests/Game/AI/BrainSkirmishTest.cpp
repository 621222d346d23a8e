// Two computer players against each other on a copy of level60 without its
// bunker and cover (their attacks wait for 40 % of the strongpoints; with none
// on the map they hold all none), headless, with the path worker off and a fixed clock. The
// brains build on the level's build places, order units, gather them and send
// waves; a run logs every order they give, and the same seeded run twice, in
// one process and in two, writes the same log.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "AI/BL_BrainDemo.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace {

using Replay::Bits;
using Replay::FirstDifference;

constexpr const char* LogVariable = "VELTARA_BRAIN_SKIRMISH_LOG";
// Both sides have built their four buildings, sent a wave and attacked
// within 120 s of game time.
constexpr int Frames = 60 * 120;
constexpr int ReplayFrames = 60 * 50; // the first wave is out

// What a run leaves to look at besides its log.
struct Outcome {
    std::string Log;
    std::string Trouble;
    std::set<std::string> Groups;       // every group name a brain made or used
    std::map<int, std::set<int>> Built; // player -> building types ordered
    std::map<int, int> UnitsOrdered;    // player -> units born into its order group
    std::map<int, int> WavesSent;       // player -> attack groups formed
    std::map<int, int> Attacks;         // player -> times its plan reached the attack
    std::vector<D3DXVECTOR3> Gathering; // gather points used
};

class BrainSkirmishTest : public GameLevel::Fixture {
protected:
    BrainSkirmishTest() {
        // The bunker-less copy: level60 without its neutral bunkers and cover,
        // all of which count as strongpoints.
        const std::string units = Level("level60") + "units.xml";
        std::string text = GameLevel::ReadFile(units);
        for (const char* name :
             {"Neu_bunker_1", "Neu_bunker_2", "Neu_bunker_3", "Neu_bunker_4", "Neu_cover_1"}) {
            const std::size_t begin = text.find(std::string("  <Unit Name=\"") + name + "\"");
            const std::size_t end = text.find("</Unit>\n", begin);
            if (begin != std::string::npos && end != std::string::npos)
                text.erase(begin, end + 8 - begin);
        }
        GameLevel::WriteFile(units, text);
    }
    ~BrainSkirmishTest() override {
        App.UnloadLevel();
        BLStaticTerrainDecal::DeleteAll();
    }

    static std::string Point(const D3DXVECTOR3& p) {
        std::ostringstream out;
        out << Bits(p.x) << ' ' << Bits(p.y) << ' ' << Bits(p.z);
        return out.str();
    }

    Outcome Play(int frames) {
        Outcome outcome;
        Platform::WinSRand(1);
        Replay::ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        std::unique_ptr<BLTimer> ownTimer;
        if (!g_pBLTimer)
            ownTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        // Every player gets a brain at load, or from the demonstration.
        g_GameSettings.e_LocalPlayerBrainEnable = BrainsAtLoad ? 1 : 0;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI) {
            outcome.Trouble = "level60 did not load";
            return outcome;
        }
        BLProcessWorker worker(false);
        BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker;
        if (threaded)
            threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &worker;
        App.m_bLevelLoaded = true;
        // A fixed clock that starts past the build places' reuse delay.
        g_pBLTimer->m_fGameTime = 40.0f;

        // Both players' brains on, as the brains demonstration does it.
        if (BLBrainDemo::SwitchOnAll(App) != 2)
            outcome.Trouble = "not two brains";
        std::vector<BLPlayer*> players;
        for (int number : {0, 1}) {
            BLPlayer* player = g_pBLGameProcess->GetPlayer(number);
            if (!player || !player->m_pBrain || !player->m_pBrain->m_bEnable) {
                outcome.Trouble = "no brain for player " + std::to_string(number);
                break;
            }
            player->SetMinerals(20000);
            players.push_back(player);
        }
        const std::string logBefore = MainLogText();

        std::ostringstream log;
        std::set<std::int32_t> seen;
        for (BLUnit* unit : App.m_Units)
            seen.insert(unit->m_nLoadId);
        std::map<BLGroup*, std::string> lastMove;
        std::map<int, int> lastState;
        for (int frame = 0; frame < frames && outcome.Trouble.empty(); ++frame) {
            Replay::StepLogic(App);
            g_pBLGameProcess->UpdatePlayers();
            // Units and buildings the frame brought: what the brains ordered.
            for (BLUnit* unit : App.m_Units) {
                if (!seen.insert(unit->m_nLoadId).second)
                    continue;
                log << "frame " << frame << " new " << unit->m_nLoadId << ' '
                    << BLAllUnits::GetTypeName(unit->m_iUnitType) << " player " << unit->m_iPlayer
                    << " group " << unit->m_iGroupNumber << " at " << Point(unit->GetPosition())
                    << "\n";
                if (unit->m_iUnitKind == BLUnitKind::Building && unit->m_iPlayer >= 0)
                    outcome.Built[unit->m_iPlayer].insert(unit->m_iUnitType);
            }
            for (BLPlayer* player : players) {
                BLBrain& brain = *player->m_pBrain;
                const int number = player->m_iNumber;
                if (brain.m_pUnitOrderGroup) {
                    outcome.Groups.insert(brain.m_pUnitOrderGroup->m_sName);
                    outcome.UnitsOrdered[number] =
                        std::max(outcome.UnitsOrdered[number],
                                 static_cast<int>(brain.m_pUnitOrderGroup->m_Units.size()));
                }
                for (const auto& record : brain.m_IdleGroups)
                    if (record.pGroup)
                        outcome.Groups.insert(record.pGroup->m_sName);
                for (const auto& record : brain.m_attack.groups) {
                    if (!record.pGroup)
                        continue;
                    if (outcome.Groups.insert(record.pGroup->m_sName).second) {
                        ++outcome.WavesSent[number];
                        outcome.Gathering.push_back(record.gather_point);
                        log << "frame " << frame << " player " << number << " wave "
                            << record.pGroup->m_sName << " of " << record.pGroup->m_Units.size()
                            << " to " << Point(record.gather_point) << "\n";
                    }
                }
                if (lastState[number] != brain.m_attack.state) {
                    lastState[number] = brain.m_attack.state;
                    if (brain.m_attack.state == 2)
                        ++outcome.Attacks[number];
                    log << "frame " << frame << " player " << number << " attack state "
                        << brain.m_attack.state << " zone " << Point(brain.m_attack.zone_center)
                        << ' ' << Bits(brain.m_attack.zone_radius) << "\n";
                }
                log << "frame " << frame << " player " << number << " needs "
                    << brain.m_enBuildingOrderNeedClass << ' ' << brain.m_enUnitOrderNeedClass
                    << " minerals " << player->GetMinerals() << "\n";
            }
            // Where every unit stands, once a second.
            if (frame % 60 == 59)
                for (BLUnit* unit : App.m_Units)
                    log << unit->m_nLoadId << ' ' << ToInt(unit->m_iUnitState) << ' '
                        << unit->m_iGroupNumber << ' ' << Bits(unit->m_fHealth) << ' '
                        << Point(unit->GetPosition()) << "\n";
        }
        // The main log's lines of the run.
        const std::string logAfter = MainLogText();
        log << "main log\n"
            << (logAfter.rfind(logBefore, 0) == 0 ? logAfter.substr(logBefore.size()) : logAfter);
        g_pBLGameProcess->m_pWorker = threaded;
        App.UnloadLevel();
        outcome.Log = log.str();
        return outcome;
    }
    // The main log without the wall-clock stamps of its lines.
    std::string MainLogText() {
        BL_Util::CloseGameLogs();
        const std::string text = GameLevel::ReadFile(Folders.State() + "main_log.txt");
        static const std::regex stamp(R"(\[\d\d:\d\d:\d\d\])");
        return std::regex_replace(text, stamp, "[]");
    }

    bool BrainsAtLoad = true;
};

TEST_F(BrainSkirmishTest, TwoBrainsBuildProduceGatherAndAttack) {
    BrainsAtLoad = false; // the human player's brain comes from the demonstration
    StartServices();
    StartDevice(); // unit bodies load their models
    const Outcome run = Play(Frames);
    ASSERT_TRUE(run.Trouble.empty()) << run.Trouble;
    // Each builds the four buildings its command centre leaves to build.
    EXPECT_EQ(run.Built.at(0), (std::set<int>{19, 20, 21, 22}));
    EXPECT_EQ(run.Built.at(1), (std::set<int>{44, 45, 46, 47}));
    for (int player : {0, 1})
        EXPECT_GT(run.UnitsOrdered.count(player) ? run.UnitsOrdered.at(player) : 0, 0) << player;
    for (const char* name : {"00_Rus_UOG", "01_Chi_UOG", "MainIdleGroup_1", "MainIdleGroup_2"})
        EXPECT_EQ(run.Groups.count(name), 1u) << name;
    int waves = 0, attacks = 0;
    for (const auto& [player, count] : run.WavesSent)
        waves += count;
    for (const auto& [player, count] : run.Attacks)
        attacks += count;
    EXPECT_GT(waves, 0);
    EXPECT_GT(attacks, 0);
    // Waves gather at the level's two attack points only.
    for (const D3DXVECTOR3& p : run.Gathering)
        EXPECT_TRUE((p.x == 10500.0f && p.z == 10500.0f) || (p.x == 22000.0f && p.z == 22000.0f))
            << p.x << ' ' << p.z;
}

TEST_F(BrainSkirmishTest, TheSameSkirmishTwiceInOneProcessAndInAnother) {
    StartServices();
    StartDevice();
    const std::string first = Play(ReplayFrames).Log;
    ASSERT_GT(first.size(), 1000u) << first;
    const std::string second = Play(ReplayFrames).Log;
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << "first difference near: " << FirstDifference(first, second);

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string logs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = Folders.Temp.Path + "/brains" + std::to_string(i) + ".log";
        const std::string command = std::string(LogVariable) + "=" + path + " " + self +
                                    " --gtest_filter=BrainSkirmishTest.PlayForAnotherProcess"
                                    " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        logs[i] = GameLevel::ReadFile(path);
    }
    ASSERT_GT(logs[0].size(), 1000u);
    EXPECT_TRUE(logs[0] == logs[1])
        << "first difference near: " << FirstDifference(logs[0], logs[1]);
}

// Run by the test above in a process of its own.
TEST_F(BrainSkirmishTest, PlayForAnotherProcess) {
    const char* path = std::getenv(LogVariable);
    if (!path)
        GTEST_SKIP() << "played only for another process";
    StartServices();
    StartDevice();
    std::ofstream(path, std::ios::binary) << Play(ReplayFrames).Log;
}

} // namespace
