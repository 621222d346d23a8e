// level60 played by both computer players (the brains round) from its start to
// 20 game minutes, drawn in the real frame (every pass of the detected
// settings for a software renderer, the HUD, the fog of war) at 1024 x 768 on
// the OpenGL back end, through the level's own camera. Two variants in one
// run, the opening first: each reports the draw calls a drawn frame (all and
// indexed), the processor time a drawn frame of the main thread and of the
// whole process (the renderer's threads too), the logic step's median, p99
// and worst processor time over two game minutes of steps (the first two, and
// minutes 18 to 20), each part's share of the worst steps and the long path
// searches they hold (the p99 of the steps without one), and what one frame
// draws (units, buildings, wrecks, decals, particles, projectiles) with the
// draw calls of each of the frame's steps. The match between them is played
// at four ticks a logic step, drawn every 30 steps (what ages as it is drawn
// ages by the steps' time), as the golden log plays it: the same match run to
// run. Run it as `taskset -c 0,1 build/bin/bench_LateGameBench` with
// LP_NUM_THREADS=2; the 20 minutes take a few minutes to play.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Models/Particles/ZK_Particle.h"
#include "Services/GUI/ZK_GUIElement.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "Level60Scene.h"

namespace {

constexpr float TicksAStep = 4.0f;  // 1/15 s of game time a logic step
constexpr int StepsASecond = 15;    // at that step
constexpr int FastStepsAFrame = 30; // between the two views: a drawn frame in 30 steps
constexpr int WindowSteps = 2 * 60 * StepsASecond; // two game minutes of steps
constexpr int LateMinute = 20;

double CpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

using BenchStats::Percentile;

constexpr int PartCount = 8;
const char* const PartNames[PartCount] = {"orders",  "tick",  "units",  "pool",
                                          "applied", "paths", "squads", "effects"};

// One logic step's processor time, whole and by part.
struct StepTime {
    double Total = 0.0;
    std::array<double, PartCount> Parts{};
    std::uint64_t Searches = 0; // path searches run
    std::uint64_t Long = 0;     // of them, those past BLPathFinder::LongSearchNodes
    std::uint64_t Expanded = 0; // nodes the last of them expanded
};

struct Probe : BLGameApplication::LogicProbe {
    StepTime* Out = nullptr;
    double Last = 0.0;
    void PartDone(BLGameApplication::LogicPart part) override {
        const double now = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const int index = static_cast<int>(part);
        if (index < PartCount)
            Out->Parts[index] = now - Last;
        Last = now;
    }
};

struct Match : Level60Scene {
    Match()
        : Level60Scene("late-game-bench", [](BLGameSettings& settings) {
              // Both players' brains switch on at the level's first step.
              setenv("VELTARA_DEMO", "brains", 1);
              settings.r_ShowHUD = 1;
              BLGameApplication::ChooseSettingsForRenderer("OpenGL: llvmpipe");
          }) {
        if (!Loaded())
            return;
        // The clock the game makes as its device starts, at the golden log's
        // fixed ticks a step.
        if (!g_pBLTimer)
            new BLTimer();
        g_pBLTimer->m_fForcedFrameTicks = TicksAStep;
        App.m_bLevelLoaded = true;
        if (g_pBLGameUI && g_pBLGameUI->m_pHUD)
            g_pBLGameUI->m_pHUD->m_fLetterbox = 0.0f;
        App.ApplySettings(16 | 32);
    }

    // One logic step as FrameMoveStep runs it: the clock, the camera and the
    // presentation's updates, then the game's step with its parts timed.
    StepTime Step() {
        StepTime time;
        g_pBLTimer->Update();
        App.m_fFrameTime = g_pBLTimer->m_fScaledFrameTicks;
        if (App.m_pCamera) {
            App.m_pCamera->UpdateCamera(g_pBLTimer->m_fFrameTicks);
            App.m_pCamera->Activate();
        }
        if (g_pBLAnimator)
            g_pBLAnimator->Update(App.m_fFrameTime);
        if (App.m_pSky)
            App.m_pSky->Update();
        if (g_pBLParticleSystemManager)
            g_pBLParticleSystemManager->Update(g_pBLTimer->m_fScaledFrameSeconds);
        if (g_pBLTerrain)
            g_pBLTerrain->UpdateDecals(0);
        if (App.m_pWater)
            App.m_pWater->UpdateVisiblePlanes();
        Probe probe;
        probe.Out = &time;
        const double start = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        probe.Last = start;
        const std::uint64_t searches =
            BLPathFinder::Instance ? BLPathFinder::Instance->m_iSearchesRun : 0;
        const std::uint64_t long_ =
            BLPathFinder::Instance ? BLPathFinder::Instance->m_iLongSearches : 0;
        App.StepLogic(BLGameApplication::LogicStep::Frame, &probe);
        time.Total = CpuMs(CLOCK_THREAD_CPUTIME_ID) - start;
        if (BLPathFinder::Instance) {
            time.Searches = BLPathFinder::Instance->m_iSearchesRun - searches;
            time.Long = BLPathFinder::Instance->m_iLongSearches - long_;
            if (time.Searches)
                time.Expanded = std::uint64_t(BLPathFinder::Instance->m_iLastExpanded);
        }
        App.UpdateFrameSelection();
        GameSteps += 1;
        return time;
    }

    // Plays on to the given step, a drawn frame every FastStepsAFrame steps
    // (the units' pass 0 between, as FrameMove gives it); the steps' times
    // from `keepFrom` on are kept.
    void PlayTo(int step, int keepFrom, std::vector<StepTime>& kept) {
        g_pBLTimer->m_iStepsPerFrame = FastStepsAFrame;
        const BLPathFinder* paths = BLPathFinder::Instance;
        Searches = {};
        while (GameSteps < step) {
            for (int i = 0; i < FastStepsAFrame && GameSteps < step; ++i) {
                const bool keep = GameSteps >= keepFrom;
                if (GameSteps == std::max(keepFrom, 0) && paths)
                    Searches = {paths->m_iSearchesRun, paths->m_iAnswersReused,
                                paths->m_iLongSearches, paths->m_iUnreachableKnown};
                const StepTime time = Step();
                if (keep)
                    kept.push_back(time);
                if (i + 1 < FastStepsAFrame) {
                    BLUnit::s_bBetweenFrames = true;
                    for (BLUnit* unit : App.m_Units)
                        if (unit && unit->m_bAlive && !unit->m_bMarkedForDeletion)
                            unit->Render(0, App.m_fFrameTime);
                    BLUnit::s_bBetweenFrames = false;
                }
            }
            App.Render();
        }
        glFinish();
        g_pBLTimer->m_iStepsPerFrame = 1;
        if (paths)
            Searches = {paths->m_iSearchesRun - Searches[0], paths->m_iAnswersReused - Searches[1],
                        paths->m_iLongSearches - Searches[2],
                        paths->m_iUnreachableKnown - Searches[3]};
    }

    int GameSteps = 0;
    // The path finder's searches over the last kept steps: run, answered
    // from a kept answer, long, and known to lead nowhere without a search.
    std::array<std::uint64_t, 4> Searches{};
};

Match& TheMatch() {
    static Match match;
    return match;
}

bool Ready(benchmark::State& state, Match& match) {
    if (match.Loaded() && match.App.m_bInitialized && match.App.m_pCamera && g_pBLTimer)
        return true;
    state.SkipWithError("no OpenGL device or level60 did not load");
    return false;
}

// What one drawn frame holds and what each of its steps costs in draw calls.
void CountFrame(benchmark::State& state, Match& match) {
    BLGameApplication& app = match.App;
    int units = 0, buildings = 0, wrecks = 0;
    for (const BLUnit* unit : app.m_Units) {
        if (!unit->m_bAlive)
            ++wrecks;
        else if (unit->IsStructureClass())
            ++buildings;
        else
            ++units;
    }
    state.counters["n_units"] = units;
    state.counters["n_buildings"] = buildings;
    state.counters["n_wrecks"] = wrecks;
    state.counters["n_projectiles"] = static_cast<double>(app.m_Effects.size());
    state.counters["n_ground_decals"] =
        g_pBLTerrain ? static_cast<double>(g_pBLTerrain->m_DynamicDecals.size()) : 0.0;
    state.counters["n_particles"] = Zelkor::ZK.ParticleEngine.GetNumLiveParticles();
    state.counters["n_emitters"] = Zelkor::ZK.ParticleEngine.GetNumLiveEmitters();
    std::vector<std::string> steps;
    std::vector<std::uint64_t> draws;
    BLGameApplication::s_pPassTrace = &steps;
    BLGameApplication::s_pPassDraws = &draws;
    const std::uint64_t before = Platform::D3D9::DrawCount(Zelkor::ZK.Device).draws;
    app.Render();
    BLGameApplication::s_pPassTrace = nullptr;
    BLGameApplication::s_pPassDraws = nullptr;
    glFinish();
    std::map<std::string, double> calls;
    std::uint64_t previous = before;
    for (std::size_t i = 0; i < steps.size() && i < draws.size(); ++i) {
        calls[steps[i]] += static_cast<double>(draws[i] - previous);
        previous = draws[i];
    }
    for (const auto& [step, count] : calls)
        state.counters["calls_" + step] = count;
    // The marks over the units (bars, type icons, buffs) as this frame left
    // them, painted again: joined by picture and colour as the frame draws
    // them, and one call each time the picture changes along the window.
    BLHUDInterface* hud = g_pBLGameUI ? g_pBLGameUI->m_pHUD.get() : nullptr;
    if (Zelkor::ZKGUIWindow* marks = hud ? hud->m_pHealthBarsWindow : nullptr) {
        int shown = 0;
        for (const Zelkor::ZKGUIElement* element : marks->Elements)
            shown += element->Visible != 0;
        state.counters["marks_images"] = shown;
        Zelkor::ZK.Device->BeginScene();
        for (const bool join : {true, false}) {
            marks->JoinApartImages = join;
            const std::uint64_t first = Platform::D3D9::DrawCount(Zelkor::ZK.Device).draws;
            marks->Paint(0.0f);
            state.counters[join ? "marks_calls" : "marks_calls_in_order"] =
                double(Platform::D3D9::DrawCount(Zelkor::ZK.Device).draws - first);
        }
        marks->JoinApartImages = true;
        Zelkor::ZK.Device->EndScene();
        glFinish();
    }
    state.counters["n_drawn_dead"] = static_cast<double>(app.m_DrawnDeadUnits.size());
}

void ReportSteps(benchmark::State& state, const std::vector<StepTime>& steps,
                 const std::array<std::uint64_t, 4>& searches) {
    state.counters["paths_searched"] = double(searches[0]);
    state.counters["paths_reused"] = double(searches[1]);
    state.counters["paths_long"] = double(searches[2]);
    state.counters["paths_unreachable"] = double(searches[3]);
    std::vector<double> totals;
    for (const StepTime& step : steps)
        totals.push_back(step.Total);
    state.counters["logic_p50_ms"] = Percentile(totals, 0.50);
    state.counters["logic_p99_ms"] = Percentile(totals, 0.99);
    state.counters["logic_max_ms"] = Percentile(totals, 1.0);
    // Where the worst steps (the slowest 1 %) spend their time, by part.
    const double p99 = Percentile(totals, 0.99);
    std::array<double, PartCount> worst{};
    int count = 0;
    double searched = 0.0, longSearches = 0.0, expanded = 0.0;
    for (const StepTime& step : steps) {
        if (step.Total < p99)
            continue;
        ++count;
        for (int i = 0; i < PartCount; ++i)
            worst[i] += step.Parts[i];
        searched += double(step.Searches);
        longSearches += double(step.Long);
        expanded += double(step.Expanded);
    }
    state.counters["worst_searches"] = count ? searched / count : 0.0;
    state.counters["worst_long_searches"] = count ? longSearches / count : 0.0;
    state.counters["worst_last_expanded"] = count ? expanded / count : 0.0;
    for (int i = 0; i < PartCount; ++i)
        state.counters[std::string("worst_") + PartNames[i] + "_ms"] =
            count ? worst[i] / count : 0.0;
    // The steps that ran a long search, and the median of the others: what the
    // p99 would be without them.
    std::vector<double> without;
    int withLong = 0;
    for (const StepTime& step : steps) {
        if (step.Long)
            ++withLong;
        else
            without.push_back(step.Total);
    }
    state.counters["steps_long_search"] = withLong;
    state.counters["logic_p99_no_long_ms"] = Percentile(without, 0.99);
}

// Drawn frames at one step each, each waited for: draw calls and processor
// time a frame (the step's logic not counted in RenderThreadCpu), and the
// drawing's time by the frame's steps (`cpu_*_ms`, the last wait in "Rest").
void DrawFrames(benchmark::State& state, Match& match) {
    const Platform::D3D9::DrawCounts start = Platform::D3D9::DrawCount(Zelkor::ZK.Device);
    const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    double render = 0.0;
    // The drawing's processor time by the frame's steps: where it grows.
    std::map<std::string, double> stepCpu;
    // And their draw calls by step, over all the frames (`frames_calls_*`).
    std::map<std::string, double> stepCalls;
    std::vector<std::string> steps;
    std::vector<double> marks;
    std::vector<std::uint64_t> draws;
    for (auto _ : state) {
        match.Step();
        steps.clear();
        marks.clear();
        draws.clear();
        BLGameApplication::s_pPassTrace = &steps;
        BLGameApplication::s_pPassCpu = &marks;
        BLGameApplication::s_pPassDraws = &draws;
        const std::uint64_t first = Platform::D3D9::DrawCount(Zelkor::ZK.Device).draws;
        const double before = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        match.App.Render();
        glFinish();
        const double after = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        BLGameApplication::s_pPassTrace = nullptr;
        BLGameApplication::s_pPassCpu = nullptr;
        BLGameApplication::s_pPassDraws = nullptr;
        render += after - before;
        double previous = before;
        for (std::size_t i = 0; i < steps.size() && i < marks.size(); ++i) {
            stepCpu[steps[i]] += marks[i] - previous;
            previous = marks[i];
        }
        stepCpu["Rest"] += after - previous;
        std::uint64_t drawn = first;
        for (std::size_t i = 0; i < steps.size() && i < draws.size(); ++i) {
            stepCalls[steps[i]] += double(draws[i] - drawn);
            drawn = draws[i];
        }
        stepCalls["Rest"] += double(Platform::D3D9::DrawCount(Zelkor::ZK.Device).draws - drawn);
    }
    const double frames = double(std::max<std::int64_t>(1, state.iterations()));
    for (const auto& [step, ms] : stepCpu)
        state.counters["cpu_" + step + "_ms"] = ms / frames;
    for (const auto& [step, count] : stepCalls)
        state.counters["frames_calls_" + step] = count / frames;
    const Platform::D3D9::DrawCounts end = Platform::D3D9::DrawCount(Zelkor::ZK.Device);
    state.counters["draw_calls"] = double(end.draws - start.draws) / frames;
    state.counters["indexed_calls"] = double(end.indexed - start.indexed) / frames;
    state.counters["MainThreadCpu"] = (CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread) / frames;
    state.counters["RenderThreadCpu"] = render / frames;
    state.counters["ProcessCpu"] = (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process) / frames;
    state.counters["game_minutes"] = double(match.GameSteps) / StepsASecond / 60.0;
}

void BM_LateGameOpening(benchmark::State& state) {
    Match& match = TheMatch();
    if (!Ready(state, match))
        return;
    // Its first frames make the settings' shaders and targets.
    for (int frame = 0; frame < 10; ++frame) {
        match.Step();
        match.App.Render();
    }
    glFinish();
    CountFrame(state, match);
    DrawFrames(state, match);
    std::vector<StepTime> steps;
    match.PlayTo(match.GameSteps + WindowSteps, 0, steps);
    ReportSteps(state, steps, match.Searches);
}

void BM_LateGameMinute20(benchmark::State& state) {
    Match& match = TheMatch();
    if (!Ready(state, match))
        return;
    const int late = LateMinute * 60 * StepsASecond;
    std::vector<StepTime> steps;
    match.PlayTo(late, late - WindowSteps, steps);
    CountFrame(state, match);
    DrawFrames(state, match);
    ReportSteps(state, steps, match.Searches);
}

BENCHMARK(BM_LateGameOpening)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_LateGameMinute20)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
