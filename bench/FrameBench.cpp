// level60's whole frame at 1024 x 768 on the OpenGL back end (llvmpipe here):
// shadows, the depth pass, water quality and every post pass on, beside the
// same frame with all of them off, in the same run. The game root is the
// build's generated tree; the user's folders go to a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_AppServices.h"
#include "Core/Engine/ZK_Engine.h"
#include "Support/RecordingEngine.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Water.h"

namespace {

struct Level {
    Level() {
        char pattern[] = "/tmp/frame-bench-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            setenv(variable, Folder.c_str(), 1);
        g_GameSettings.SetDefaults();
        g_GameSettings.SetUserFolders();
        g_GameSettings.RootDir = std::string(ORVANE_BINARY_DIR) + "/";
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        Window = RecordingEngine::StartOpenGL(1024, 768);
        Zelkor::ZK.RegisterErrorHandler([](const char*, const char*) {});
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
    }
    ~Level() {
        App.UnloadLevel();
        App.ReleaseCommonResources();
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
    for (auto _ : state)
        level.App.Render();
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
