// The simulation step of level60 with 250 to 2,000 extra units fighting: squads of
// both sides, vehicles, support units, aircraft and some buildings, placed by
// the benchmark around each side's base and sent against the other side. Each
// iteration is one frame of the logic: the players' orders, the logic tick,
// the unit pass, the collision pool, the applied orders, the path requests
// (answered in the frame, as the game's frame does) and the squads. Counters give
// each step's milliseconds at p50, p90 and p99 (and the frame's processor
// time, which a loaded machine does not inflate, also per live unit at p50 and
// as a mean), the same frame without its path step ("no_paths", its searches
// apart), the searches crossing much of the map a frame, and the
// cores the process may run on; run it as `taskset -c 0,1 build/bin/bench_TickBench`
// for two cores, with `--benchmark_filter=/2000` for one count.
// It runs the game's own logic step, with every part timed as it ends.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Support/RecordingEngine.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Level60World.h"

namespace {

// NoPaths and NoPathsCpu: the frame without its path step (the searches), so
// that what the unit pass does and what the searches do read apart.
enum Step {
    Orders,
    Tick,
    UnitPass,
    Pool,
    Applied,
    Paths,
    Squads,
    Total,
    TotalCpu,
    NoPaths,
    NoPathsCpu,
    StepCount
};
const char* const StepNames[StepCount] = {"orders",    "tick",     "units",       "pool",
                                          "applied",   "paths",    "squads",      "total",
                                          "total_cpu", "no_paths", "no_paths_cpu"};

// The calling thread's processor time in milliseconds: on a loaded machine
// the wall clock also counts the time the frame waited for a core.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Unit types by combat side (0 demons, 1 humans): two in three infantry that
// forms squads, then every tank, launcher and artillery piece, mine layer, medic,
// technician, aircraft and unit with a running cost, and a few buildings:
// power stations, factories, barracks and turrets.
const std::vector<int> SideTypes[2] = {{26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26,
                                        26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27,
                                        29, 28, 35, 33, 34, 30, 36, 37, 31, 39, 41, 50},
                                       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  2, 2,
                                        2, 2, 2, 2, 2, 6, 8, 7, 9, 5, 10, 12, 13, 11, 14, 16}};
const std::vector<int> Buildings[2] = {{47, 46, 44, 49}, {22, 21, 19, 24}};

// The bytes the allocator has handed out and not had back.
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

struct World : Level60World {
    // contact places both sides around the point between their bases, so that
    // their target searches and spotting meet from the first frame; otherwise
    // each side is placed around its own base.
    explicit World(bool contact)
        : Level60World("tick-bench"), Contact(contact), LoadedHeap(HeapInUse()) {
        // The game makes its clock as its device comes up, which the
        // recording engine skips: without one each frame lasted no time (no
        // model's motion advanced, no timer ran down). The application
        // deletes it with the rest of its objects.
        if (!g_pBLTimer)
            new BLTimer();
    }
    const bool Contact;
    const double LoadedHeap; // the level's own, before any extra unit

    // Adds extra units until `count` have been made (the level keeps those
    // made for an earlier, smaller count, and the fights they are in).
    void TopUpTo(int count) {
        if (!Loaded() || count <= Made)
            return;
        std::mt19937 random(60u + static_cast<unsigned>(Made));
        const D3DXVECTOR3 bases[2] = {Base(0), Base(1)};
        const D3DXVECTOR3 middle = (bases[0] + bases[1]) * 0.5f;
        const BLPlayer* local = g_pBLGameProcess->m_pLocalPlayer;
        std::vector<BLUnit*> made[2];
        for (int i = Made; i < count; ++i) {
            const int player = i % 2;
            const BLPlayer* owner = g_pBLGameProcess->GetPlayer(player);
            const int side = owner && owner->m_iCombatSide == 0 ? 0 : 1;
            const std::vector<int>& types = SideTypes[side];
            const std::vector<int>& buildings = Buildings[side];
            const int type = i % 50 < 2 ? buildings[(i / 50) % buildings.size()]
                                        : types[random() % types.size()];
            BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "TickBench", player, true);
            if (!unit)
                continue;
            std::uniform_real_distribution<float> offset(-3000.0f, 3000.0f);
            const D3DXVECTOR3 wish = (Contact ? middle : bases[player]) +
                                     D3DXVECTOR3(offset(random), 0.0f, offset(random));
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
            made[player].push_back(unit);
        }
        // Infantry of each side in squads, then every leader against the other base.
        for (int player = 0; player < 2; ++player) {
            BLGroup forming;
            forming.m_Units = made[player];
            for (const auto& row : BLAI::SquadSizeTable)
                forming.FormSquads(row[0], row[1]);
            forming.m_Units.clear();
            std::vector<BLUnit*> leaders;
            for (BLUnit* unit : made[player])
                if (unit->IsSquadLeader() && (unit->m_iUnitKind == BLUnitKind::Infantry ||
                                              unit->m_iUnitKind == BLUnitKind::Vehicle))
                    leaders.push_back(unit);
            g_pBLAI->SendUnits(1, leaders, bases[1 - player], D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        }
        Made = count;
    }
    int Made = 0;

    // Times each part of the game's own logic step as it ends.
    struct Probe : BLGameApplication::LogicProbe {
        using Clock = std::chrono::steady_clock;
        std::array<double, StepCount>* Ms = nullptr;
        Clock::time_point Start;
        double PathsCpuStart = 0.0; // the thread's processor time as the path step began
        double PathsCpu = 0.0;
        void PartDone(BLGameApplication::LogicPart part) override {
            if (part == BLGameApplication::LogicPart::Applied)
                PathsCpuStart = ThreadCpuMs();
            else if (part == BLGameApplication::LogicPart::Paths)
                PathsCpu = ThreadCpuMs() - PathsCpuStart;
            const auto now = Clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - Start).count();
            Start = now;
            switch (part) {
            case BLGameApplication::LogicPart::Orders:
                (*Ms)[Orders] = ms;
                break;
            case BLGameApplication::LogicPart::Tick:
                (*Ms)[Tick] = ms;
                break;
            case BLGameApplication::LogicPart::Units:
                (*Ms)[UnitPass] = ms;
                break;
            case BLGameApplication::LogicPart::Solve:
                (*Ms)[Pool] = ms;
                break;
            case BLGameApplication::LogicPart::Applied:
                (*Ms)[Applied] = ms;
                break;
            case BLGameApplication::LogicPart::Paths:
                (*Ms)[Paths] = ms;
                break;
            case BLGameApplication::LogicPart::Squads:
                (*Ms)[Squads] = ms;
                break;
            default: // effects and sound: in the total only
                break;
            }
        }
    };

    // One frame of the logic through the game's own step, each part timed.
    void Frame(std::array<double, StepCount>& ms) {
        using Clock = std::chrono::steady_clock;
        if (g_pBLTimer) {
            g_pBLTimer->m_fScaledFrameTicks = 1.0f;
            g_pBLTimer->m_fScaledFrameSeconds = 1.0f / 60.0f;
            g_pBLTimer->m_fGameTime += 1.0f / 60.0f;
        }
        App.m_fFrameTime = 1.0f;
        Probe probe;
        probe.Ms = &ms;
        const double cpu = ThreadCpuMs();
        probe.Start = Clock::now();
        const auto frame = probe.Start;
        App.StepLogic(BLGameApplication::LogicStep::Frame, &probe);
        ms[Total] = std::chrono::duration<double, std::milli>(Clock::now() - frame).count();
        ms[TotalCpu] = ThreadCpuMs() - cpu;
        ms[NoPaths] = ms[Total] - ms[Paths];
        ms[NoPathsCpu] = ms[TotalCpu] - probe.PathsCpu;
    }
};

using BenchStats::Percentile;

// The loaded level, kept for every repetition: one at a time, the other
// variant's goes first.
std::unique_ptr<World> TheWorld;

// Unloads the level when the program ends, before the logs it writes to and
// the game's own statics made while it loaded (the level's path worker thread
// runs until then).
void DropWorld() {
    TheWorld.reset();
}

void SimulationStep(benchmark::State& state, bool contact) {
    if (!TheWorld || TheWorld->Contact != contact) {
        TheWorld.reset();
        TheWorld = std::make_unique<World>(contact);
        std::atexit(DropWorld);
    }
    World* const world = TheWorld.get();
    if (!g_pBLAI || !g_pBLGameProcess) {
        state.SkipWithError("level60 did not load");
        return;
    }
    world->TopUpTo(static_cast<int>(state.range(0)));
    std::array<std::vector<double>, StepCount> samples;
    std::array<double, StepCount> ms{};
    const BLPathFinder* finder = g_pBLAI->m_pPathFinder.get();
    const std::uint64_t searched = finder ? finder->m_iSearchesRun : 0;
    const std::uint64_t reused = finder ? finder->m_iAnswersReused : 0;
    const std::uint64_t longSearches = finder ? finder->m_iLongSearches : 0;
    for (auto _ : state) {
        world->Frame(ms);
        for (int i = 0; i < StepCount; ++i)
            samples[i].push_back(ms[i]);
    }
    for (int i = 0; i < StepCount; ++i) {
        const std::string name = StepNames[i];
        state.counters[name + "_p50_ms"] = Percentile(samples[i], 0.50);
        state.counters[name + "_p90_ms"] = Percentile(samples[i], 0.90);
        state.counters[name + "_p99_ms"] = Percentile(samples[i], 0.99);
    }
    // The A* searches a frame runs, and the questions it had answered again
    // from a search of the same cells made before.
    const double frames = std::max<double>(1.0, static_cast<double>(samples[Total].size()));
    state.counters["path_searches_per_frame"] =
        finder ? static_cast<double>(finder->m_iSearchesRun - searched) / frames : 0.0;
    state.counters["path_answers_reused_per_frame"] =
        finder ? static_cast<double>(finder->m_iAnswersReused - reused) / frames : 0.0;
    // The searches that crossed much of the map: a few of them outweigh the
    // rest of a frame, so the p50 follows how often they land in one.
    state.counters["long_searches_per_frame"] =
        finder ? static_cast<double>(finder->m_iLongSearches - longSearches) / frames : 0.0;
    cpu_set_t set;
    CPU_ZERO(&set);
    state.counters["cores"] = sched_getaffinity(0, sizeof set, &set) == 0
                                  ? CPU_COUNT(&set)
                                  : sysconf(_SC_NPROCESSORS_ONLN);
    int units = 0;
    for (const BLUnit* unit : world->App.m_Units)
        units += unit->IsTargetable() ? 1 : 0;
    state.counters["live_units"] = units;
    // What each extra unit keeps on the heap (its parts, its model's frames
    // and animation, its state machine, its path), which the frame's passes
    // walk through: the kernel here keeps no reliable marks of the pages a
    // frame touches, so this is the bound the memory a frame reads per unit
    // grows with.
    state.counters["heap_kb_per_unit"] =
        world->Made > 0 ? (HeapInUse() - world->LoadedHeap) / 1024.0 / world->Made : 0.0;
    // What the frame costs per unit, to compare across the counts.
    state.counters["cpu_us_per_unit_p50"] =
        units > 0 ? Percentile(samples[TotalCpu], 0.50) * 1000.0 / units : 0.0;
    state.counters["cpu_us_per_unit_p99"] =
        units > 0 ? Percentile(samples[TotalCpu], 0.99) * 1000.0 / units : 0.0;
    // The same without the path step: the unit pass and the rest of the frame.
    state.counters["no_paths_cpu_us_per_unit_p50"] =
        units > 0 ? Percentile(samples[NoPathsCpu], 0.50) * 1000.0 / units : 0.0;
    // The mean counts every long search a frame ran, which the p50 misses
    // while they land in fewer than half the frames.
    double cpu = 0.0;
    for (const double ms : samples[TotalCpu])
        cpu += ms;
    state.counters["cpu_us_per_unit_mean"] = units > 0 ? cpu / frames * 1000.0 / units : 0.0;
}
void BM_SimulationStep(benchmark::State& state) {
    SimulationStep(state, false);
}
void BM_SimulationStepContact(benchmark::State& state) {
    SimulationStep(state, true);
}
// The extra units made: each count adds to the units of the one before.
// TICKBENCH_FRAMES sets the frames each count runs (600 unless set), for the
// valgrind scripts, under which 600 frames of 2,000 units take most of an hour.
void UnitCounts(benchmark::internal::Benchmark* bench) {
    for (int units : {250, 500, 1000, 2000})
        bench->Arg(units);
    const char* frames = std::getenv("TICKBENCH_FRAMES");
    const int count = frames ? std::atoi(frames) : 0;
    bench->Iterations(count > 0 ? count : 600)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SimulationStep)->Apply(UnitCounts);
// Both sides placed together: their searches for targets and their spotting
// meet, and the fights start at once.
BENCHMARK(BM_SimulationStepContact)->Apply(UnitCounts);

} // namespace
