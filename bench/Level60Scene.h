// level60 drawn for the rendering benchmarks: a scratch user folder, the
// game's settings pointed at the built data tree, the OpenGL back end at
// 1024 x 768, the level loaded as a new game with its opening movie and
// loading screen gone, the fog of war lifted and a camera the benchmark
// places with Look. Members are torn down before the engine stops.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Support/GameReset.h"
#include "Support/RecordingEngine.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "Level60World.h"

struct Level60Scene {
    static constexpr int Width = 1024, Height = 768;

    // scratch names the temporary folder; prepare changes the settings
    // before the engine starts.
    template <typename Prepare> Level60Scene(const char* scratch, Prepare prepare) {
        Folder = UseScratchGame(scratch);
        g_GameSettings.r_ScreenWidth = Width;
        g_GameSettings.r_ScreenHeight = Height;
        prepare(g_GameSettings);
        Window = RecordingEngine::StartOpenGL(Width, Height);
        Zelkor::ZK.RegisterErrorHandler([](const char*, const char*) {});
        GameReset::AddTheGameEffectDefines();
        // Models name their effects and textures by file alone, found in the
        // folders the game sets at its start.
        Zelkor::ZK.EffectFolder = strdup((g_GameSettings.RootDir + "Media/ShaderFX/").c_str());
        Zelkor::ZK.TextureFolder = strdup((g_GameSettings.RootDir + "Media/Textures/").c_str());
        App.m_iWidth = Width;
        App.m_iHeight = Height;
        App.m_Viewport.Open(0, 0, Width - 1, Height - 1);
        App.m_pFog = new BLFog();
        App.m_pSky = new BLSky();
        App.m_pWater = new BLWater();
        App.m_pServices = new BLAppServices();
        App.PreloadCommonResources();
        App.LoadLevelSynch("level60", false);
        App.CloseMovie();
        App.m_bLoadingScreenShown = false;
    }
    ~Level60Scene() {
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
    Level60Scene(const Level60Scene&) = delete;
    Level60Scene& operator=(const Level60Scene&) = delete;

    bool Loaded() const { return Window && g_pBLTerrain; }

    // The camera from position towards target, with the whole map in sight
    // as a player sees it once units have looked around.
    void Look(const D3DXVECTOR3& position, const D3DXVECTOR3& target) {
        Camera.SetPosition(position);
        Camera.SetTarget(target);
        Camera.SetFieldOfView(1.0472f);
        Camera.SetAspectRatio(float(Width) / float(Height));
        Camera.SetNearClip(10);
        Camera.SetFarClip(65000);
        Camera.SetActive();
        g_pBLTerrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
        g_pBLTerrain->MarkFogOfWar({});
    }

    std::string Folder;
    HWND Window = nullptr;
    Zelkor::ZKCamera Camera;
    BLGameApplication App;
};
