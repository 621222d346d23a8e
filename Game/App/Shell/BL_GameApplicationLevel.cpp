// Stand-in (in part): level loading makes the per-level singletons, reads the
// scene, units and mission files (from the level folder or a save folder), the
// unit registry and settings on the first load, and tears the level down. The
// common resources are only the scene render target "RTRefraction" and the two
// decal effects; settings,
// the splash and movies do nothing (a movie is missing); no cameras are made
// for a scene without one.
#include "App/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_CheckPointManager.h"
#include "Logic/Core/BL_GameProcess.h"
#include "Logic/Core/BL_UpgradeManager.h"
#include "Missions/BL_Mission.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Camera/BL_Camera.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_Object.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "World/Overlay/BL_Selection.h"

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
    const std::string source = fromSave ? m_strSaveFolder : g_GameSettings.LevelDir;
    const bool mainMenu = g_GameSettings.LevelName == "mainmenu";

    if (g_pBLTerrain)
        UnloadLevel();
    g_GameSettings.IsMainMenu = mainMenu ? 1 : 0;
    m_bInitialized = false;
    if (mainMenu)
        StopNetworkGame();

    new BLSelection();
    new BLGameUI();
    g_pBLGameUI->LoadUITemplates();
    g_pBLGameUI->m_pHUD->Initialize();
    g_pBLGameUI->ReadSaveSlotsInfo();
    new BLTerrain();
    new BLAI();
    new BLSceneLoader();

    if (!g_pBLSceneLoader->SceneLoad(source + "Scene.xml", fromSave)) {
        // The level cannot run without its match options: it is torn down,
        // and the main menu comes instead (or nothing, for the main menu).
        BL_Util::GetMainLog().Error("Level %s not loaded", name.c_str());
        UnloadLevel();
        m_bInitialized = true;
        if (!mainMenu)
            LoadLevelSynch("mainmenu", false);
        return;
    }
    g_pBLGameUI->DrawLoadingScreen(60, false);

    if (!g_pBLAllUnits) {
        new BLAllUnits();
        g_pBLAllUnits->UnitsLoad(g_GameSettings.MakeRootPath("Media\\Units") +
                                 "\\template_units.xml");
        new BLUpgradeManager();
        const std::string settings = g_GameSettings.MakeRootPath("Media\\Units") + "\\settings.xml";
        if (ZK.FileSystem.FileExists(settings))
            g_pBLSceneLoader->SettingsLoad(settings);
    }
    g_pBLGameUI->m_pHUD->LoadUnitIcons();
    g_pBLGameUI->DrawLoadingScreen(70, false);
    if (g_pBLGameProcess) {
        g_pBLGameProcess->InitUnitClasses();
        g_pBLGameProcess->CreateBrains();
    }

    if (!g_pBLSceneLoader->m_strUnitsFile.empty())
        g_pBLSceneLoader->UnitsLoad(source + g_pBLSceneLoader->m_strUnitsFile, fromSave);
    CreateCoverUnits();
    g_pBLSceneLoader->MissionLoad(source + g_pBLSceneLoader->m_strMissionFile, fromSave);
    g_pBLSceneLoader->UnitsPostLoad();

    m_strPendingLevel.clear();
    m_bInitialized = true;
    m_bRenderWorld = true;
    m_bWorldActive = true;
    if (fromSave)
        m_SkirmishChoice.Skirmish = m_SkirmishChoice.Third != 0;

    if (g_pBLTimer)
        g_pBLTimer->ChangeSpeed(1.0f, 0.0f);
    ZK.Console.HideUp();
    m_bLevelLoaded = true;
    m_bLoadingSavedState = false;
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

void BLGameApplication::UnloadLevel() {
    // Nothing of a level exists before the first load.
    if (!g_pBLTerrain && !g_pBLSceneLoader)
        return;
    for (BLCamera* camera : m_Cameras)
        delete camera;
    m_Cameras.clear();
    m_pCamera = nullptr;
    m_pFPSCamera = nullptr;
    for (BLObject* object : m_SceneObjects)
        delete object;
    m_SceneObjects.clear();
    // The units and area targets go with the level (their owner, the unit
    // model, is not there yet).
    for (BLUnit* unit : m_Units)
        delete unit;
    m_Units.clear();
    RebuildSideSegments();
    m_UnitArray.clear();
    for (BLSquareAttackTarget* target : m_SquareTargets)
        delete target;
    m_SquareTargets.clear();
    ZK.SceneLights.Clear();
    for (BLLight* light : m_LightObjects)
        delete light;
    m_LightObjects.clear();
    m_SceneLights.Clear();
    m_pSunLight = nullptr;
    for (BLPlacedParticleSystem* system : m_PlacedParticleSystems)
        delete system;
    m_PlacedParticleSystems.clear();
    if (g_pBLMission) {
        g_pBLMission->OnClose();
        delete g_pBLMission;
    }
    delete g_pBLCheckPointManager;
    delete g_pBLGameUI;
    delete g_pBLGameProcess;
    delete g_pBLAI;
    delete g_pBLTerrain;
    delete g_pBLSceneLoader;
    if (m_pWater)
        m_pWater->Clear();
    delete g_pBLSelection;
}

BLObject* BLGameApplication::LoadObject(const char* name, const std::string& file) {
    const std::string modelFile = name ? std::string(name) : file;
    if (modelFile.empty())
        return nullptr;
    for (BLObject* object : m_SceneObjects)
        if (object->m_strFileName == modelFile) {
            const std::string text =
                "Object from the same file '" + modelFile + "' is already loaded!";
            BL_Util::GetMainLog().Error("%s", text.c_str());
            ZK.FatalError(text.c_str(), "Error");
            break;
        }
    auto* object = new BLObject();
    object->m_strFileName = modelFile;
    object->m_strModelName = modelFile;
    if (g_pBLAI) {
        if (modelFile == "Trigger/Trigger.zko")
            g_pBLAI->m_pTriggerMarker = object;
        else if (modelFile == "SpawnPoint/SpawnPoint.zko")
            g_pBLAI->m_pSpawnMarker = object;
    }
    m_SceneObjects.push_back(object);
    return object;
}

void BLGameApplication::CreateMission(const std::string&) {
    if (g_pBLMission) {
        g_pBLMission->OnClose();
        delete g_pBLMission;
    }
    // No mission factory yet: every level gets the plain mission.
    new BLMission();
}

const BLSaveSlotInfo* BLGameApplication::GetSaveSlotInfo(int slot) const {
    return g_pBLGameUI ? g_pBLGameUI->GetSaveSlotInfo(slot) : nullptr;
}

void BLGameApplication::PreloadCommonResources() {
    if (!ZK.Device || m_pSceneTarget)
        return;
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\ShaderFX"));
    BLStaticTerrainDecal::s_pDecalEffect = ZK.LoadMaterialEffect("Decal.fx", 1);
    BLStaticTerrainDecal::s_pDecalLightingEffect = ZK.LoadMaterialEffect("DecalLighting.fx", 1);
    m_pSceneTarget =
        ZK.CreateRenderTextureFormat(g_GameSettings.r_ScreenWidth, g_GameSettings.r_ScreenHeight,
                                     "RTRefraction", D3DFMT_A8R8G8B8);
}

void BLGameApplication::ReleaseCommonResources() {
    if (m_pSceneTarget)
        ZK.DeleteResource(m_pSceneTarget);
    m_pSceneTarget = nullptr;
    BLReleaseEngineResource(BLStaticTerrainDecal::s_pDecalEffect);
    BLReleaseEngineResource(BLStaticTerrainDecal::s_pDecalLightingEffect);
}

void BLGameApplication::ApplySettings(int) {}

void BLGameApplication::ShowSplash() {}

void BLGameApplication::PlayMovie(const std::string&, bool, float, unsigned) {
    // As for a missing file: the logo sequence ends in the main menu.
    if (m_iLogoState != 0) {
        m_iLogoState = 0;
        LoadLevelSynch("mainmenu", false);
    }
}
