// The scene file: both content levels and a fixture with every element load;
// save, load and save again gives the same bytes in both forms; the defaults,
// the common camera limits and the failure texts.
#include "Game/Foundation/Data/GameLevel.h"

#include "Editor/BL_Editor.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Missions/BL_Mission.h"
#include "System/Win32.h"
#include "System/Win32Process.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_FPSCamera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "Models/Particles/ZK_Particle.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Light.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Overlay/BL_MiniMap.h"
#include "Rendering/Materials/ZK_Material.h"

using Zelkor::ZK;

namespace SceneFileTestFile {

namespace {

using SceneFileTest = GameLevel::Fixture;
using GameLevel::ReadFile;
using GameLevel::WriteFile;

std::string Cp1251(const char* utf8) {
    return Platform::Utf8ToCp1251(utf8);
}

// The three level files of the loaded level, in one form, into a folder.
void SaveLevelFiles(const std::string& folder, bool asSave) {
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(g_pBLSceneLoader->SceneSave(folder + "Scene.xml", asSave));
    ASSERT_TRUE(g_pBLSceneLoader->MissionSave(folder + "mission.xml", asSave));
    ASSERT_TRUE(g_pBLSceneLoader->UnitsSave(folder + "units.xml", asSave));
}

TEST_F(SceneFileTest, SaveLoadSaveGivesTheSameBytesInBothForms) {
    StartServices();
    BLParticleSystemManager particles;
    particles.CreateMaterials();
    // Without a device the built-in templates' pictures cannot become
    // textures; that is no part of the files' round trip.
    GameLevel::FatalTexts().clear();
    // Not "mainmenu": its mission places randomly chosen units as it loads
    // (its mission file's round trip is tested with the mission objects).
    for (const char* level : {"level60", "every"}) {
        for (const bool asSave : {false, true}) {
            SCOPED_TRACE(std::string(level) + (asSave ? " saved game" : " level form"));
            App.LoadLevelSynch(level, false);
            ASSERT_TRUE(App.m_bLevelLoaded);
            const std::string first = Folders.Temp.Path + "/first/";
            const std::string second = Folders.Temp.Path + "/second/";
            SaveLevelFiles(first, asSave);
            // Load what was written, in its form, and write it again.
            if (asSave) {
                App.m_strSaveFolder = first;
                App.LoadLevelSynch(level, true);
            } else {
                for (const char* file : {"Scene.xml", "mission.xml", "units.xml"})
                    std::filesystem::copy_file(first + file, Level(level) + file,
                                               std::filesystem::copy_options::overwrite_existing);
                App.LoadLevelSynch(level, false);
            }
            ASSERT_TRUE(App.m_bLevelLoaded);
            SaveLevelFiles(second, asSave);
            for (const char* file : {"Scene.xml", "mission.xml", "units.xml"}) {
                const std::string a = ReadFile(first + file), b = ReadFile(second + file);
                EXPECT_FALSE(a.empty()) << file;
                EXPECT_EQ(a, b) << file;
            }
            std::filesystem::remove_all(first);
            std::filesystem::remove_all(second);
        }
    }
    // Only the descriptor that "every" names and that is not there is
    // reported, and the unit bodies, whose models need a device.
    for (const std::string& text : GameLevel::FatalTexts())
        if (text != "CreateZKChrEntity() failed") {
            EXPECT_NE(text.find("missing.xml"), std::string::npos) << text;
        }
}

TEST_F(SceneFileTest, EveryElementReachesItsObject) {
    StartServices();
    BLParticleSystemManager particles;
    particles.CreateMaterials();
    BLEditor editor;
    App.LoadLevelSynch("every", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    BLSceneLoader& loader = *g_pBLSceneLoader;
    EXPECT_EQ(loader.m_strMusicFile, "Media/Music/theme02.mp3");
    EXPECT_EQ(loader.m_strMovieIntro, "intro.avi");
    EXPECT_EQ(loader.m_strMovieOutro, "outro.avi");
    ASSERT_EQ(loader.m_Ambients.size(), 2u);
    EXPECT_EQ(loader.m_Ambients[0], std::make_pair(std::string("birds.wav"), 2.0f));
    EXPECT_EQ(loader.m_Ambients[1], std::make_pair(std::string("wind.wav"), 1.0f));
    EXPECT_EQ(g_pBLGameProcess->m_fAmbientPause, 12.5f);
    EXPECT_GE(g_pBLGameProcess->m_fAmbientTimer, 12.5f);
    EXPECT_LE(g_pBLGameProcess->m_fAmbientTimer, 16.5f);
    EXPECT_EQ(ZK.AmbientLight.r, 10.0f);
    EXPECT_EQ(ZK.ShadowColor.b, 3.0f);
    EXPECT_EQ(ZK.SpecularColor.g, 210.0f);
    EXPECT_EQ(g_pBLTerrain->m_pTerrain->WorldScale, 64);
    EXPECT_EQ(g_pBLTerrain->m_pTerrain->Width, 32); // the level's "height.tga"

    // Three cameras (the unknown type is skipped with a warning), then the
    // first-person camera the level load adds.
    ASSERT_EQ(App.m_Cameras.size(), 4u);
    EXPECT_EQ(App.m_Cameras[3]->GetName(), "FPS camera (Unit's Eyes)");
    EXPECT_NE(dynamic_cast<BLStrategicCamera*>(App.m_Cameras[0]), nullptr);
    EXPECT_NE(dynamic_cast<BLFPSCamera*>(App.m_Cameras[1]), nullptr);
    EXPECT_NE(dynamic_cast<BLStrategicCamera*>(App.m_Cameras[2]), nullptr); // "Strategic"
    EXPECT_EQ(App.m_pCamera, App.m_Cameras[0]);
    // The common limits override the level's camera of the same name in place.
    const auto* main = static_cast<BLStrategicCamera*>(App.m_Cameras[0]);
    EXPECT_EQ(main->m_fScrollSpeed, 40.0f);
    EXPECT_EQ(main->m_fFootprint, 5000.0f);
    EXPECT_EQ(main->m_fZoomMax, 7200.0f);

    EXPECT_EQ(ZK.HDR.MiddleGray, 3.5f);
    EXPECT_EQ(ZK.HDR.EnableToneMap, 1);
    EXPECT_EQ(loader.m_iGlareType, 4);
    EXPECT_EQ(g_pBLGameUI->m_pMiniMap->m_strAlphaMaskFile, "MapAlphaMask.DDS");
    EXPECT_EQ(App.m_pFog->m_iColor, -1700747009);
    EXPECT_EQ(App.m_pFog->m_fFarDistance, 27000.0f); // the default
    ASSERT_NE(App.m_pSky->m_pLensFlare, nullptr);    // no Flares: the seven default images
    EXPECT_EQ(App.m_pSky->m_pLensFlare->GetImageCount(), 7);
    EXPECT_EQ(App.m_pWater->m_Planes.size(), 1u); // every child is a plane
    ASSERT_EQ(App.m_LightObjects.size(), 2u);
    EXPECT_EQ(App.m_pSunLight, App.m_LightObjects.front());

    // Objects: the two markers, two models, and the house its entity asked for.
    ASSERT_EQ(App.m_SceneObjects.size(), 5u);
    EXPECT_EQ(g_pBLAI->m_pTriggerMarker->m_Name, "Trigger/Trigger.zko");
    EXPECT_EQ(g_pBLAI->m_pSpawnMarker->m_Name, "SpawnPoint/SpawnPoint.zko");
    // Each entity joined its object, placed and waiting for its first refit.
    const BLObject* trees = *std::next(App.m_SceneObjects.begin(), 2);
    const BLObject* house = App.m_SceneObjects.back();
    EXPECT_EQ(house->m_Name, "obj.house/house01.zko");
    ASSERT_EQ(trees->m_Entities.size(), 2u);
    ASSERT_EQ(house->m_Entities.size(), 1u);
    // Without a device the trees' .x model does not load: they stay unplaced
    // but keep what their elements say. The ZKO house is placed.
    const BLEntity* pine = trees->m_Entities.back();
    EXPECT_EQ(pine->m_Name, "Pine_2");
    EXPECT_EQ(pine->m_vPosition, D3DXVECTOR3(300, 0, 200));
    const BLEntity* placed = house->m_Entities.front();
    ASSERT_NE(placed->m_pEntity, nullptr);
    EXPECT_EQ(placed->m_pEntity->Transformation.Position, D3DXVECTOR3(500, 0, 500));
    EXPECT_TRUE(placed->m_bTerrainCulled && placed->m_bNeedsRefit);
    // Two spawn points, each with its own marker entity.
    EXPECT_EQ(g_pBLAI->m_SpawnPoints.size(), 2u);

    // Particle systems: the _Human form, the plain form; a missing descriptor
    // makes nothing. UID 3 is kept; the one without takes the smallest free id.
    ASSERT_EQ(App.m_PlacedParticleSystems.size(), 2u);
    EXPECT_EQ(App.m_PlacedParticleSystems[0]->m_iId, 3);
    EXPECT_EQ(App.m_PlacedParticleSystems[0]->m_vOrigin, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(App.m_PlacedParticleSystems[1]->m_iId, 0);
    EXPECT_EQ(App.m_PlacedParticleSystems[1]->m_vOrigin, D3DXVECTOR3(4, 5, 6));
    // Each runs its own live emitter where it stands.
    ASSERT_NE(App.m_PlacedParticleSystems[1]->m_pEmitter, nullptr);
    EXPECT_NE(App.m_PlacedParticleSystems[1]->m_pEmitter, particles.m_pDummyEmitter);
    EXPECT_EQ(App.m_PlacedParticleSystems[1]->m_pEmitter->CurrentPosition, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), 3); // with the dummy
    EXPECT_EQ(particles.GetDescriptorName(4), "Fire\\fire.xml");

    EXPECT_EQ(loader.m_strUnitsFile, "units.xml");
    EXPECT_EQ(loader.m_strMissionFile, "mission.xml");
    EXPECT_EQ(g_pBLGameProcess->m_iMissionCombatSide, 1);
    EXPECT_EQ(editor.m_iCurrentPage, 1);
    EXPECT_NE(MainLog().find("camera \"Odd\" of unknown type \"Orbit\" skipped"),
              std::string::npos);
    // The unload removes the placed systems' emitters before the next level's come.
    App.LoadLevelSynch("every", false);
    EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), 3);
}

TEST_F(SceneFileTest, MusicDefaultsAndTheLastMainCamera) {
    StartServices();
    const std::string scene = ReadFile(Level("every") + "Scene.xml");
    std::string edited = scene;
    edited.replace(edited.find("<MusicTheme File=\"Media/Music/theme02.mp3\"/>"),
                   std::strlen("<MusicTheme File=\"Media/Music/theme02.mp3\"/>"), "<MusicTheme/>");
    edited.replace(edited.find("Name=\"Old\""), std::strlen("Name=\"Old\""), "Name=\"MainGame\"");
    WriteFile(Level("every") + "Scene.xml", edited);
    App.LoadLevelSynch("every", false);
    EXPECT_EQ(g_pBLSceneLoader->m_strMusicFile, "Media/Music/Veltara_WiP_muzic_01.mp3");
    EXPECT_EQ(App.m_pCamera, App.m_Cameras[2]);

    // No MusicTheme at all, and no Cameras: the HDR element is skipped too.
    edited.replace(edited.find("<MusicTheme/>"), std::strlen("<MusicTheme/>"), "");
    const std::size_t from = edited.find("<Cameras>");
    edited.erase(from, edited.find("</Cameras>") + std::strlen("</Cameras>") - from);
    WriteFile(Level("every") + "Scene.xml", edited);
    ZK.HDR.MiddleGray = 9.0f;
    App.LoadLevelSynch("every", false);
    EXPECT_EQ(g_pBLSceneLoader->m_strMusicFile, "Media/Music/Veltara_WiP_muzic_01.mp3");
    // Without cameras the level is reported and gets only its first-person camera.
    ASSERT_EQ(App.m_Cameras.size(), 1u);
    EXPECT_EQ(App.m_Cameras[0]->GetName(), "FPS camera (Unit's Eyes)");
    EXPECT_TRUE(Fatal(Cp1251("Не обнаружена основная игровая камера 'MainGame'")));
    EXPECT_EQ(ZK.HDR.MiddleGray, 9.0f);
}

struct ExitCalled {
    UINT Code;
};

TEST_F(SceneFileTest, UnreadableSceneReportsAndEndsTheProcess) {
    StartServices();
    WriteFile(Level("every") + "Scene.xml", "<Scene><Cameras></Scene>");
    const auto previous = Platform::SetExitHook([](UINT code) { throw ExitCalled{code}; });
    BLSceneLoader loader;
    UINT code = 0;
    try {
        loader.SceneLoad(Level("every") + "Scene.xml", false);
    } catch (const ExitCalled& exit) {
        code = exit.Code;
    }
    Platform::SetExitHook(previous);
    EXPECT_EQ(code, static_cast<UINT>(-1));
    ASSERT_EQ(GameLevel::FatalTexts().size(), 1u);
    EXPECT_EQ(GameLevel::FatalTexts()[0],
              "Error reading file \"" + Level("every") +
                  "Scene.xml\" (possibly there is unclosed tag in file or MS XML Parser 4 is not "
                  "installed)\nGame is terminated.");
    EXPECT_NE(MainLog().find("Error reading file"), std::string::npos);
}

TEST_F(SceneFileTest, MissingMatchOptionsStopTheLevelLoad) {
    StartServices();
    std::string scene = ReadFile(Level("every") + "Scene.xml");
    const std::size_t from = scene.find("<MissionOptions");
    scene.erase(from, scene.find("</MissionOptions>") + std::strlen("</MissionOptions>") - from);
    WriteFile(Level("every") + "Scene.xml", scene);
    App.LoadLevelSynch("every", false);
    EXPECT_TRUE(Fatal("MissionOptions load failed!!!!"));
    // The main menu came instead.
    EXPECT_EQ(g_GameSettings.LevelName, "mainmenu");
    EXPECT_TRUE(App.m_bLevelLoaded);
    EXPECT_NE(g_pBLGameProcess, nullptr);
}

TEST_F(SceneFileTest, GlobalSettingsFailures) {
    StartServices();
    const std::string global = Root + "/Media/GlobalSettings.xml";
    WriteFile(global, "<Settings><Cameras></Settings>");
    App.LoadLevelSynch("every", false);
    EXPECT_TRUE(Fatal(Cp1251("Неправильный формат файла ") + g_GameSettings.RootDir +
                      "Media\\GlobalSettings.xml"));
    GameLevel::FatalTexts().clear();
    WriteFile(global, "<Other/>");
    App.LoadLevelSynch("every", false);
    EXPECT_TRUE(Fatal(Cp1251("Нет <Settings/> в GlobalSettings.xml")));
    GameLevel::FatalTexts().clear();
    std::filesystem::remove(global);
    App.LoadLevelSynch("every", false);
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    EXPECT_EQ(App.m_Cameras[0]->m_fScrollSpeed, 10.0f);
}

TEST_F(SceneFileTest, EmptyEmitterNameSavesBesideTheFile) {
    StartServices();
    BLParticleSystemManager particles;
    particles.CreateMaterials();
    App.LoadLevelSynch("every", false);
    // A descriptor number no file gave: it has no name.
    App.m_PlacedParticleSystems[1]->m_iTemplate = 99999;
    const std::string path = Folders.Temp.Path + "/Scene.xml";
    EXPECT_FALSE(g_pBLSceneLoader->SceneSave(path, false));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(path + "_badps"));
    EXPECT_TRUE(
        Fatal("BLSceneLoader::SceneSave the attempt to save empty emitter name has detected"));
    EXPECT_NE(MainLog().find("to avoid broken scene.xml"), std::string::npos);
}

// The generated levels' scenes have no "Minimap" element: the map still gets
// its mask and its material at the level load, not only after a saved game
// (whose scene has one) is loaded.
TEST_F(SceneFileTest, ASceneWithoutItsMinimapElementStillGetsTheMapMaterial) {
    StartDevice();
    StartServices();
    ASSERT_EQ(ReadFile(Level("level60") + "Scene.xml").find("<Minimap"), std::string::npos);
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    const BLMiniMap* map = g_pBLGameUI->m_pMiniMap;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_strAlphaMaskFile, "MapAlphaMask.DDS");
    EXPECT_NE(map->m_pAlphaMask, nullptr);
    ASSERT_NE(map->m_pMapMaterial, nullptr);
    EXPECT_NE(map->m_pMapMaterial->Effect, nullptr);
    EXPECT_EQ(map->m_pMapMaterial->StageTextures[1], map->m_pAlphaMask);
}

// The units of level60 stand on its ground as the file places them (only
// flyers get their height at the load): a command centre placed below the
// hills was not drawn, and its health bar floated over the empty field.
TEST_F(SceneFileTest, Level60sUnitsStandOnTheGround) {
    StartDevice();
    StartServices();
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_NE(g_pBLTerrain, nullptr);
    ASSERT_FALSE(App.m_Units.empty());
    for (const BLUnit* unit : App.m_Units) {
        if (unit->m_fFlyingHeightConst != 0.0f)
            continue;
        const D3DXVECTOR3 at = unit->GetPosition();
        EXPECT_NEAR(at.y, g_pBLTerrain->GetHeight(at.x, at.z), 2.0f) << unit->m_sName;
    }
}

TEST_F(SceneFileTest, ContentLevelsLoadWithTheirObjects) {
    StartDevice();
    StartServices();
    App.LoadLevelSynch("level60", false);
    EXPECT_TRUE(App.m_bLevelLoaded);
    EXPECT_EQ(App.m_Cameras.size(), 2u); // "MainGame" and the first-person camera
    EXPECT_EQ(App.m_Units.size(), 17u);  // with four neutral bunkers, a cover and two helipads
    EXPECT_EQ(g_pBLAI->m_Groups.size(), 6u);
    EXPECT_EQ(g_pBLAI->m_SpawnPoints.size(), 14u); // ten of them build places
    EXPECT_EQ(g_pBLAI->m_BuildPlaces.size(), 10u);
    EXPECT_NE(g_pBLMission, nullptr);
    EXPECT_TRUE(App.m_bMissionLoaded);
    App.LoadLevelSynch("mainmenu", false);
    EXPECT_TRUE(App.m_bLevelLoaded);
    EXPECT_FALSE(App.m_Units.empty());
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
}

} // namespace

} // namespace SceneFileTestFile
