// The computer players' cost on level60: both players' brains switched on,
// 500 extra units (250 a side, mixed infantry, vehicles and a few buildings)
// around the two bases, the logic running with the path worker off. Each
// iteration is one logic frame; the brains' part of it (the task timers and
// the due tasks of both brains) is timed alone and reported at p50, p90 and
// p99 (and their processor time, which a loaded machine does not inflate)
// with the cores the process may run on. Run it as
// `taskset -c 0,1 build/bin/bench_BrainBench` for two cores.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "AI/BL_Brain.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Support/RecordingEngine.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Level60World.h"

namespace {

constexpr int ExtraUnits = 500;

// The calling thread's processor time in milliseconds: on a loaded machine
// the wall clock also counts the time the frame waited for a core.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Unit types by combat side (0 demons, 1 humans): mostly infantry, some
// vehicles, a few buildings the brains use.
const std::vector<int> SideTypes[2] = {{26, 26, 26, 26, 27, 27, 28, 29, 33, 35},
                                       {0, 0, 0, 0, 2, 2, 1, 7, 8, 9}};
const int Buildings[2][2] = {{44, 46}, {19, 21}};

struct World : Level60World {
    World() : Level60World("brain-bench", true) {
        if (!Loaded())
            return;
        // No worker thread: the frame answers the path requests itself.
        if (BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker)
            threaded->DisablePathTask();
        Threaded = g_pBLGameProcess->m_pWorker;
        g_pBLGameProcess->m_pWorker = &Worker;
        App.m_bLevelLoaded = true;
        if (g_pBLTimer)
            g_pBLTimer->m_fGameTime = 40.0f; // past the build places' reuse delay
        Populate();
        for (int number : {0, 1})
            if (BLPlayer* player = g_pBLGameProcess->GetPlayer(number))
                if (player->m_pBrain) {
                    player->SetMinerals(20000);
                    player->m_pBrain->SetEnable(false);
                    Brains.push_back(player->m_pBrain.get());
                }
    }
    ~World() {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_pWorker = Threaded;
    }

    // The extra units join their player's brain: buildings through the
    // player, the rest into the brain's main idle group once it is on.
    void Populate() {
        std::mt19937 random(53);
        const D3DXVECTOR3 bases[2] = {Base(0), Base(1)};
        const BLPlayer* local = g_pBLGameProcess->m_pLocalPlayer;
        for (int i = 0; i < ExtraUnits; ++i) {
            const int player = i % 2;
            BLPlayer* owner = g_pBLGameProcess->GetPlayer(player);
            const int side = owner && owner->m_iCombatSide == 0 ? 0 : 1;
            const std::vector<int>& types = SideTypes[side];
            const int type =
                i % 50 < 2 ? Buildings[side][(i / 50) % 2] : types[random() % types.size()];
            BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "BrainBench", player, true);
            if (!unit)
                continue;
            std::uniform_real_distribution<float> offset(-3000.0f, 3000.0f);
            const D3DXVECTOR3 wish =
                bases[player] + D3DXVECTOR3(offset(random), 0.0f, offset(random));
            const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(unit, wish);
            if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) {
                delete unit;
                continue;
            }
            unit->SetPosition(at);
            unit->SetOwnership(
                owner == local ? BLOwnership::LocalCounted : BLOwnership::OtherCounted, 1);
            unit->m_bPlaced = true;
            App.AddUnit(unit);
            unit->PlaceOnWalkableMap(false, false);
            if (unit->m_iUnitKind == BLUnitKind::Building) {
                // Standing buildings: the player (and so its brain) takes them
                // unless placing them already did.
                const auto& listed = owner && owner->m_pBrain ? owner->m_pBrain->m_Buildings
                                                              : std::list<BLBuildingUnit*>();
                if (owner && std::find(listed.begin(), listed.end(), unit) == listed.end())
                    owner->AddBuilding(unit);
            } else {
                Free[player].push_back(unit);
            }
        }
    }
    // Gives the brains their free units once they are on.
    void HandOver() {
        for (BLBrain* brain : Brains) {
            const int player = brain->m_pPlayer->m_iNumber;
            if (player < 0 || player > 1 || brain->m_IdleGroups.empty() ||
                !brain->m_IdleGroups.front().pGroup)
                continue;
            brain->m_IdleGroups.front().pGroup->AddUnits(Free[player]);
            Free[player].clear();
        }
    }

    // One frame of the logic; answers the brains' milliseconds, and their
    // processor time in cpu.
    double Frame(double& cpu) {
        using Clock = std::chrono::steady_clock;
        if (g_pBLTimer) {
            g_pBLTimer->m_fScaledFrameTicks = 1.0f;
            g_pBLTimer->m_fScaledFrameSeconds = 1.0f / 60.0f;
            g_pBLTimer->m_fGameTime += 1.0f / 60.0f;
        }
        App.m_fFrameTime = 1.0f;
        // The game's own logic step.
        App.StepLogic(BLGameApplication::LogicStep::Frame);
        // The brains' part, as the players run it.
        const auto start = Clock::now();
        const double startCpu = ThreadCpuMs();
        const float dt = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 1.0f / 60.0f;
        for (BLBrain* brain : Brains) {
            brain->TickTaskTimers(dt);
            // RunDueTasks' walk, with each task timed on its own.
            for (std::size_t i = 0; i < brain->m_Tasks.size(); ++i) {
                BLBrain::BrainTask& entry = brain->m_Tasks[i];
                if (!entry.bDue)
                    continue;
                const auto task = Clock::now();
                (brain->*entry.task)();
                entry.bDue = false;
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - task).count();
                TaskMax[i] = std::max(TaskMax[i], ms);
            }
        }
        cpu = ThreadCpuMs() - startCpu;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
    std::vector<BLBrain*> Brains;
    std::vector<BLUnit*> Free[2];
    double TaskMax[15] = {}; // the slowest run of each task, in run order
};

using BenchStats::Percentile;

void BM_BrainsPerTick(benchmark::State& state) {
    // Kept for every repetition and unloaded when the program ends, before
    // the logs it writes to: the level's path worker thread runs until then.
    static const std::unique_ptr<World> world = std::make_unique<World>();
    if (!g_pBLAI || !g_pBLGameProcess || world->Brains.size() != 2) {
        state.SkipWithError("level60 did not load with two brains");
        return;
    }
    world->HandOver();
    std::vector<double> samples, cpuSamples;
    for (auto _ : state) {
        double cpu = 0.0;
        samples.push_back(world->Frame(cpu));
        cpuSamples.push_back(cpu);
    }
    state.counters["brains_p50_ms"] = Percentile(samples, 0.50);
    state.counters["brains_p90_ms"] = Percentile(samples, 0.90);
    state.counters["brains_p99_ms"] = Percentile(samples, 0.99);
    state.counters["brains_max_ms"] = Percentile(samples, 1.0);
    state.counters["brains_cpu_p99_ms"] = Percentile(cpuSamples, 0.99);
    state.counters["brains_cpu_max_ms"] = Percentile(cpuSamples, 1.0);
    // The slowest single run of each task, by its place in the run order.
    for (int i = 0; i < 15; ++i)
        state.counters["task" + std::to_string(i) + "_max_ms"] = world->TaskMax[i];
    cpu_set_t set;
    CPU_ZERO(&set);
    state.counters["cores"] = sched_getaffinity(0, sizeof set, &set) == 0
                                  ? CPU_COUNT(&set)
                                  : sysconf(_SC_NPROCESSORS_ONLN);
    int units = 0;
    for (const BLUnit* unit : world->App.m_Units)
        units += unit->IsTargetable() ? 1 : 0;
    state.counters["live_units"] = units;
}
// Two minutes of game time: every task falls due many times.
BENCHMARK(BM_BrainsPerTick)->Iterations(7200)->Unit(benchmark::kMillisecond);

} // namespace
