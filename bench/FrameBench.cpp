// level60's whole frame at 1024 x 768 on the OpenGL back end (llvmpipe here):
// shadows, the depth pass, water quality and every post pass on; the settings
// auto-detection chooses for a software renderer; the same with the depth
// image back on (its edge detection, border fog and scene copies); and the
// frame with all of them off, in the same run. Each frame waits for the device
// (glFinish) before its time is taken; each step's milliseconds per frame are
// reported as counters, each its own cost: the frame's steps wait for the
// device before their time is noted ("Rest": after the last step). The game root is the build's
// generated tree; the user's folders go to a temporary folder.
// BM_FrameOpeningView draws the level's opening view as a player first sees
// it (the game's camera, the fog of war, the HUD) at the detected settings,
// without the step marks; it and every other variant report the processor
// time per frame of the main thread ("MainThreadCpu") and of the whole
// process, the renderer's threads included ("ProcessCpu"), in milliseconds.
// Every variant draws with the shaders detection chooses there (low).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_Terrain.h"
#include "Level60Scene.h"

namespace {

struct Level : Level60Scene {
    // The effects are compiled once, with the shaders' quality detection
    // chooses for a software renderer; the variants change only the passes.
    Level()
        : Level60Scene("frame-bench", [](BLGameSettings&) {
              BLGameApplication::ChooseSettingsForRenderer("OpenGL: llvmpipe");
          }) {}
    // The level's own camera where it opens, as the frame update moves it,
    // the cinematic bars gone as the first seconds of play take them away.
    void UseOpeningView() {
        if (g_pBLGameUI && g_pBLGameUI->m_pHUD)
            g_pBLGameUI->m_pHUD->m_fLetterbox = 0.0f;
        App.m_pCamera->UpdateCamera(1.0f);
        App.m_pCamera->Activate();
        Update();
    }
    // A fixed camera over the south-western base towards the lake, the fog
    // of war lifted (for good: the opening view is measured first).
    void UseFixedCamera() {
        if (!FixedCamera)
            Look(D3DXVECTOR3(5000, 5200, 5000), D3DXVECTOR3(11000, 300, 11000));
        FixedCamera = true;
        Camera.SetActive();
        Update();
    }
    void Update() {
        App.m_pSky->Update();
        g_pBLTerrain->UpdateDecals(0);
        App.m_pWater->UpdateVisiblePlanes();
    }
    bool FixedCamera = false;
    // Detected: what auto-detection leaves on a software renderer;
    // DetectedDepthImage: the same with the depth image (the edges, the
    // border fog), which detection turns off there too: what it costs.
    enum class Passes { Off, Detected, DetectedDepthImage, All };
    void Configure(Passes passes) {
        BLGameSettings& s = g_GameSettings;
        const bool full = passes != Passes::Off;
        s.r_ShadowQuality = full ? 2 : 0;
        s.r_DepthRendering = full ? 1 : 0;
        s.r_WaterQuality = full ? 2 : 0;
        s.r_EdgeDetection = s.r_BloomEnable = s.r_DOFEnable = s.r_MotionBlurEnable = full ? 1 : 0;
        if (passes == Passes::Detected || passes == Passes::DetectedDepthImage)
            BLGameApplication::ChooseSettingsForRenderer("OpenGL: llvmpipe");
        if (passes == Passes::DetectedDepthImage)
            s.r_DepthRendering = 1;
        App.ApplySettings(16 | 32);
    }
};

Level& TheLevel() {
    static Level level;
    return level;
}

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Processor time per frame between construction and Report, in milliseconds.
struct CpuTimes {
    double Thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double Process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    void Report(benchmark::State& state) const {
        const double frames = double(std::max<std::int64_t>(1, state.iterations()));
        state.counters["MainThreadCpu"] =
            (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - Thread) * 1000.0 / frames;
        state.counters["ProcessCpu"] =
            (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - Process) * 1000.0 / frames;
    }
};

bool Ready(benchmark::State& state, Level& level) {
    if (level.Loaded() && level.App.m_bInitialized && level.App.m_pCamera)
        return true;
    state.SkipWithError("no OpenGL device or level60 did not load");
    return false;
}

void RunFrames(benchmark::State& state, Level::Passes passes) {
    Level& level = TheLevel();
    if (!Ready(state, level))
        return;
    level.UseFixedCamera();
    level.Configure(passes);
    // New settings make their shaders and targets in their first frame: not
    // the frame's cost.
    level.App.Render();
    glFinish();
    // Each step's share of the frame: the time from the step before it.
    std::vector<std::string> steps;
    std::vector<double> times;
    std::map<std::string, double> spent;
    const CpuTimes cpu;
    BLGameApplication::s_pPassTrace = &steps;
    BLGameApplication::s_pPassTimes = &times;
    for (auto _ : state) {
        steps.clear();
        times.clear();
        const double start =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        level.App.Render();
        glFinish(); // the frame's drawing, not only its submission
        const double end =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        double previous = start;
        for (std::size_t i = 0; i < steps.size() && i < times.size(); ++i) {
            spent[steps[i]] += times[i] - previous;
            previous = times[i];
        }
        spent["Rest"] += end - previous;
    }
    BLGameApplication::s_pPassTrace = nullptr;
    BLGameApplication::s_pPassTimes = nullptr;
    cpu.Report(state);
    for (const auto& [step, seconds] : spent)
        state.counters[step] = benchmark::Counter(
            seconds * 1000.0 / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
    state.SetItemsProcessed(state.iterations());
}

// No step marks: each would wait for the device in the middle of the frame.
void BM_FrameOpeningView(benchmark::State& state) {
    Level& level = TheLevel();
    if (!Ready(state, level))
        return;
    level.UseOpeningView();
    level.Configure(Level::Passes::Detected);
    level.App.Render();
    glFinish();
    const CpuTimes cpu;
    for (auto _ : state) {
        level.App.Render();
        glFinish();
    }
    cpu.Report(state);
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameAllPassesOn(benchmark::State& state) {
    RunFrames(state, Level::Passes::All);
}
void BM_FrameDetectedSettings(benchmark::State& state) {
    RunFrames(state, Level::Passes::Detected);
}
void BM_FrameDetectedSettingsDepthImage(benchmark::State& state) {
    RunFrames(state, Level::Passes::DetectedDepthImage);
}
void BM_FrameAllPassesOff(benchmark::State& state) {
    RunFrames(state, Level::Passes::Off);
}

BENCHMARK(BM_FrameOpeningView)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameAllPassesOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameDetectedSettingsDepthImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameDetectedSettings)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameAllPassesOn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
