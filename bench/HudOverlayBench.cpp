// The HUD's marks over a crowd: level60 at 1024 x 768 on the OpenGL back end
// with 500 more riflemen in sight and Alt held, so that every unit shows its
// health bar, its cover icon and its type icon; the HUD's Render and Update
// per frame, beside the same number of quads (three a unit) drawn straight
// through the device from one vertex array, in the same run. The game root is
// the build's generated tree; the user's folders go to a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_AppServices.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Support/RecordingEngine.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Input/BL_Input.h"
#include "World/Overlay/BL_Selection.h"

namespace {

constexpr int CrowdSize = 500;

struct Level {
    Level() {
        char pattern[] = "/tmp/hud-bench-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            setenv(variable, Folder.c_str(), 1);
        g_GameSettings.SetDefaults();
        g_GameSettings.SetUserFolders();
        g_GameSettings.RootDir = std::string(ORVANE_BINARY_DIR) + "/";
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        g_GameSettings.g_ShowUnitType = 1;
        Window = RecordingEngine::StartOpenGL(1024, 768);
        Zelkor::ZK.RegisterErrorHandler([](const char*, const char*) {});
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
        if (!g_pBLTerrain || !g_pBLAllUnits || !g_pBLGameUI || !g_pBLGameUI->m_pHUD)
            return;
        // The program's window input is not here: the benchmark holds Alt.
        if (!g_pBLSelection)
            Selection = std::make_unique<BLSelection>();
        if (!g_pBLInput)
            Input = std::make_unique<BLInput>();
        // A camera high over the local base; the crowd stands in a grid
        // before it.
        Camera.SetPosition(D3DXVECTOR3(8600, 6000, 2400));
        Camera.SetTarget(D3DXVECTOR3(8600, 600, 7400));
        Camera.SetFieldOfView(1.0472f);
        Camera.SetAspectRatio(1024.0f / 768.0f);
        Camera.SetNearClip(10);
        Camera.SetFarClip(65000);
        Camera.SetActive();
        g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
        g_pBLTerrain->MarkFogOfWar({});
        const int rifleman = BLAllUnits::GetTypeId("RussianInfantry");
        for (int i = 0; i < CrowdSize; ++i) {
            BLUnit* unit = g_pBLAllUnits->CreateUnit(rifleman, "HudOverlayBench", 0, true);
            if (!unit)
                break;
            const float x = 6100.0f + float(i % 25) * 200.0f, z = 5400.0f + float(i / 25) * 200.0f;
            unit->SetPosition(D3DXVECTOR3(x, g_pBLTerrain->GetHeight(x, z), z));
            unit->SetOwnership(1, 1);
            unit->m_bPlaced = true;
            App.AddUnit(unit);
            Crowd.push_back(unit);
            ++Made;
        }
        g_pBLInput->m_bAlt = 1;
        // The models take their pose (the logic frame's work), then one frame
        // sets the view, lists the drawn units and makes the pools.
        for (BLUnit* unit : App.m_Units)
            if (unit->m_pModel)
                unit->m_pModel->Update(0.0f);
        App.Render();
        // The crowd's bodies are not posed here; it counts as drawn, as a
        // crowd in sight is.
        for (BLUnit* unit : Crowd)
            unit->m_bDrawn = true;
        Ready = true;
    }
    ~Level() {
        Zelkor::ZK.CurrentCamera = nullptr;
        Input.reset();
        Selection.reset();
        App.UnloadLevel();
        App.ReleaseCommonResources();
        App.Cleanup();
        if (Window)
            RecordingEngine::Stop(Window);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
    HWND Window = nullptr;
    Zelkor::ZKCamera Camera;
    BLGameApplication App;
    int Made = 0;
    std::vector<BLUnit*> Crowd;
    bool Ready = false;
    std::unique_ptr<BLSelection> Selection;
    std::unique_ptr<BLInput> Input;
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_HudMarksOverACrowd(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.Window || !level.Ready) {
        state.SkipWithError("no OpenGL device or level60 did not load");
        return;
    }
    BLHUDInterface& hud = *g_pBLGameUI->m_pHUD;
    for (auto _ : state) {
        Zelkor::ZK.NewFrame();
        // The world's matrices, as the frame has them when the HUD draws.
        level.App.m_Viewport.SetActive();
        level.Camera.SetActive();
        hud.Render();
        hud.Update(1.0f);
        Zelkor::ZK.RenderFrame();
    }
    state.counters["units"] = level.Made;
    state.counters["drawn"] = double(hud.UnitsOnScreen().size());
    state.counters["bars"] = hud.m_iHealthBarsUsed;
    state.counters["buffs"] = hud.m_iBuffIconsUsed;
}
BENCHMARK(BM_HudMarksOverACrowd)->Unit(benchmark::kMillisecond);

// The floor: three textured quads a unit, one draw each, from one array.
void BM_AsManyQuadsStraight(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.Window || !level.Ready) {
        state.SkipWithError("no OpenGL device or level60 did not load");
        return;
    }
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u, v;
    };
    const int quads = 3 * CrowdSize;
    std::vector<Vertex> vertices;
    vertices.reserve(std::size_t(quads) * 4);
    for (int i = 0; i < quads; ++i) {
        const float x = float(i % 40) * 25.0f, y = float(i / 40) * 20.0f;
        for (int corner = 0; corner < 4; ++corner) {
            const float cx = float(corner & 1), cy = float(corner >> 1);
            vertices.push_back({x + cx * 20.0f, y + cy * 6.0f, 0, 1, 0xFFFFFF00u, cx, cy});
        }
    }
    IDirect3DDevice9* device = Zelkor::ZK.Device;
    for (auto _ : state) {
        Zelkor::ZK.NewFrame();
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        for (int i = 0; i < quads; ++i)
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &vertices[std::size_t(i) * 4],
                                    sizeof(Vertex));
        Zelkor::ZK.RenderFrame();
    }
    state.counters["quads"] = quads;
}
BENCHMARK(BM_AsManyQuadsStraight)->Unit(benchmark::kMillisecond);

} // namespace
