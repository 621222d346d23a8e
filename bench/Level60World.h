// level60 loaded headless for the logic benchmarks: a scratch user folder,
// the game's settings pointed at the built data tree, a recording engine and
// the level loaded as a new game. Each benchmark adds its own units.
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
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Support/RecordingEngine.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"

// A scratch user folder under /tmp named after scratch (the user's XDG
// folders all point there) and the game's settings at their defaults, read
// from the built data tree; the folder's path.
inline std::string UseScratchGame(const char* scratch) {
    std::string pattern = std::string("/tmp/") + scratch + "-XXXXXX";
    const std::string folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        setenv(variable, folder.c_str(), 1);
    g_GameSettings.SetDefaults();
    g_GameSettings.SetUserFolders();
    g_GameSettings.RootDir = ORVANE_BINARY_DIR "/"; // one literal: GCC 12 warns falsely on a sum
    return folder;
}

struct Level60World {
    // scratch names the temporary folder; brains gives every player a
    // computer brain at load.
    explicit Level60World(const char* scratch, bool brains = false) {
        Folder = UseScratchGame(scratch);
        if (brains)
            g_GameSettings.e_LocalPlayerBrainEnable = 1;
        Window = RecordingEngine::Start(64, 64);
        Zelkor::ZK.RegisterErrorHandler([](const char*, const char*) {});
        Zelkor::ZK.EffectFolder = strdup((g_GameSettings.RootDir + "Media/ShaderFX/").c_str());
        Zelkor::ZK.TextureFolder = strdup((g_GameSettings.RootDir + "Media/Textures/").c_str());
        App.m_pServices = new BLAppServices();
        App.LoadLevelSynch("level60", false);
        App.CloseMovie();
    }
    ~Level60World() {
        App.UnloadLevel();
        // The application's game objects hold engine resources: they go
        // before the engine does, not in the member's destructor after it.
        App.Cleanup();
        if (Window)
            RecordingEngine::Stop(Window);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    Level60World(const Level60World&) = delete;
    Level60World& operator=(const Level60World&) = delete;

    bool Loaded() const { return g_pBLAI && g_pBLGameProcess && g_pBLAllUnits; }

    // Each side's base: the mean position of its units from the level.
    D3DXVECTOR3 Base(int player) const {
        D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
        int count = 0;
        for (const BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == player) {
                sum += unit->GetPosition();
                ++count;
            }
        return count ? sum / static_cast<float>(count) : D3DXVECTOR3(8000.0f, 0.0f, 8000.0f);
    }

    std::string Folder;
    HWND Window = nullptr;
    BLGameApplication App;
};
