// level60's whole frame at 1024 x 768 on the OpenGL back end (llvmpipe here):
// shadows, the depth pass, water quality and every post pass on, beside the
// same frame with all of them off, in the same run; each step's milliseconds
// per frame are reported as counters. The game root is the
// build's generated tree; the user's folders go to a temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_AppServices.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Support/RecordingEngine.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"

namespace {

struct Level {
    Level() {
        char pattern[] = "/tmp/frame-bench-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            setenv(variable, Folder.c_str(), 1);
        g_GameSettings.SetDefaults();
        g_GameSettings.SetUserFolders();
        g_GameSettings.RootDir = std::string(ORVANE_BINARY_DIR) + "/";
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        Window = RecordingEngine::StartOpenGL(1024, 768);
        Zelkor::ZK.RegisterErrorHandler([](const char*, const char*) {});
        // Models name their effects and textures by file alone, found in the
        // folders the game sets at its start.
        Zelkor::ZK.EffectFolder = strdup((g_GameSettings.RootDir + "Media/ShaderFX/").c_str());
        Zelkor::ZK.TextureFolder = strdup((g_GameSettings.RootDir + "Media/Textures/").c_str());
        App.m_iWidth = 1024;
        App.m_iHeight = 768;
        App.m_Viewport.Open(0, 0, 1023, 767);
        App.m_pFog = new BLFog();
        App.m_pSky = new BLSky();
        App.m_pWater = new BLWater();
        App.m_pServices = new BLAppServices();
        App.PreloadCommonResources();
        App.LoadLevelSynch("level60", false);
        App.CloseMovie();
        App.m_bLoadingScreenShown = false;
        if (!g_pBLTerrain)
            return;
        // A fixed camera over the south-western base towards the lake, with
        // the whole map in sight, as a player sees it once units have looked
        // around.
        Camera.SetPosition(D3DXVECTOR3(5000, 5200, 5000));
        Camera.SetTarget(D3DXVECTOR3(11000, 300, 11000));
        Camera.SetFieldOfView(1.0472f);
        Camera.SetAspectRatio(1024.0f / 768.0f);
        Camera.SetNearClip(10);
        Camera.SetFarClip(65000);
        Camera.SetActive();
        g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
        g_pBLTerrain->MarkFogOfWar({});
        App.m_pSky->Update();
        g_pBLTerrain->UpdateDecals(0);
        App.m_pWater->UpdateVisiblePlanes();
    }
    ~Level() {
        Zelkor::ZK.CurrentCamera = nullptr;
        App.UnloadLevel();
        App.ReleaseCommonResources();
        // The application's game objects hold engine resources: they go
        // before the engine does, not in the member's destructor after it.
        App.Cleanup();
        if (Window)
            RecordingEngine::Stop(Window);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    void Configure(bool full) {
        BLGameSettings& s = g_GameSettings;
        s.r_ShadowQuality = full ? 2 : 0;
        s.r_DepthRendering = full ? 1 : 0;
        s.r_WaterQuality = full ? 2 : 0;
        s.r_EdgeDetection = s.r_BloomEnable = s.r_DOFEnable = s.r_MotionBlurEnable = full ? 1 : 0;
        App.ApplySettings(16 | 32);
    }
    std::string Folder;
    HWND Window = nullptr;
    Zelkor::ZKCamera Camera;
    BLGameApplication App;
};

Level& TheLevel() {
    static Level level;
    return level;
}

void RunFrames(benchmark::State& state, bool full) {
    Level& level = TheLevel();
    if (!level.Window || !level.App.m_bInitialized) {
        state.SkipWithError("no OpenGL device or level60 did not load");
        return;
    }
    level.Configure(full);
    // Each step's share of the frame: the time from the step before it.
    std::vector<std::string> steps;
    std::vector<double> times;
    std::map<std::string, double> spent;
    BLGameApplication::s_pPassTrace = &steps;
    BLGameApplication::s_pPassTimes = &times;
    for (auto _ : state) {
        steps.clear();
        times.clear();
        const double start =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        level.App.Render();
        double previous = start;
        for (std::size_t i = 0; i < steps.size() && i < times.size(); ++i) {
            spent[steps[i]] += times[i] - previous;
            previous = times[i];
        }
    }
    BLGameApplication::s_pPassTrace = nullptr;
    BLGameApplication::s_pPassTimes = nullptr;
    for (const auto& [step, seconds] : spent)
        state.counters[step] = benchmark::Counter(
            seconds * 1000.0 / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameAllPassesOn(benchmark::State& state) {
    RunFrames(state, true);
}
void BM_FrameAllPassesOff(benchmark::State& state) {
    RunFrames(state, false);
}

BENCHMARK(BM_FrameAllPassesOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameAllPassesOn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
