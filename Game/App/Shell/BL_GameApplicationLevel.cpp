// Stand-in: level loading keeps the log lines, the level name and folder, the
// flags and the timer speed; nothing of a level is loaded yet. Common
// resources, settings, the splash and movies do nothing (a movie is missing).
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

void BLGameApplication::LoadLevelSynch(const std::string& name, bool fromSave) {
    BL_Util::GetMainLog().Message("Starting loading level %s iNeedState=%d", name.c_str(),
                                  fromSave ? 1 : 0);
    m_bLoadingSavedState = fromSave;
    m_bLevelFromSave = fromSave;
    m_bLevelLoadPending = false;
    m_bLevelLoaded = false;
    m_bUnitCreationFlag = false;

    g_GameSettings.LevelName = BL_Util::ToLower(name);
    g_GameSettings.LevelDir = g_GameSettings.MakeRootPath("Media\\Levels\\" + name + "\\");
    const bool mainMenu = g_GameSettings.LevelName == "mainmenu";

    if (g_pBLTerrain)
        UnloadLevel();
    g_GameSettings.IsMainMenu = mainMenu ? 1 : 0;
    m_bInitialized = false;
    if (mainMenu)
        StopNetworkGame();

    m_strPendingLevel.clear();
    m_bInitialized = true;
    m_bRenderWorld = true;
    m_bWorldActive = true;

    if (g_pBLTimer)
        g_pBLTimer->ChangeSpeed(1.0f, 0.0f);
    ZK.Console.HideUp();
    m_bLevelLoaded = true;
    BL_Util::GetMainLog().Message("Finishing loading level %s iNeedState=%d", name.c_str(),
                                  fromSave ? 1 : 0);
}

void BLGameApplication::RequestLoadLevel(const std::string& name, bool fromSave,
                                         bool hostSideHumans) {
    m_bLevelLoadPending = true;
    m_strPendingLevel = name;
    m_bPendingFromSave = fromSave;
    m_bHostSideHumans = hostSideHumans;
    m_bWorldActive = false;
    m_bRenderWorld = false;
    m_SkirmishChoice.Skirmish = false;
}

void BLGameApplication::UnloadLevel() {}

void BLGameApplication::PreloadCommonResources() {}

void BLGameApplication::ReleaseCommonResources() {}

void BLGameApplication::ApplySettings(int) {}

void BLGameApplication::ShowSplash() {}

void BLGameApplication::PlayMovie(const std::string&, bool, float, unsigned) {
    // As for a missing file: the logo sequence ends in the main menu.
    if (m_iLogoState != 0) {
        m_iLogoState = 0;
        LoadLevelSynch("mainmenu", false);
    }
}
