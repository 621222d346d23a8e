// A game root for level tests: the source tree's Media copied into a temporary
// root (with the test fixtures' level "every" and particle systems), the XDG
// folders, an application with its fog, sky and water, a recorded fatal-error
// handler, and everything of a level torn down again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "Game/PathThreadOff.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Support/RecordingEngine.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_Character.h"

namespace GameLevel {

inline std::vector<std::string>& FatalTexts() {
    static std::vector<std::string> texts;
    return texts;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class Fixture : public testing::Test {
protected:
    Fixture() {
        namespace fs = std::filesystem;
        Root = Folders.Temp.Path + "/root";
        const std::string source = std::string(ORVANE_TEST_DATA) + "/..";
        fs::create_directories(Root);
        fs::copy(source + "/Media", Root + "/Media", fs::copy_options::recursive);
        const std::string fixtures =
            std::string(ORVANE_TEST_DATA) + "/Game/Foundation/Data/fixtures";
        fs::copy(fixtures + "/every", Root + "/Media/Levels/every", fs::copy_options::recursive);
        fs::copy(fixtures + "/ParticleSystems", Root + "/Media/ParticleSystems",
                 fs::copy_options::recursive);
        // The generated pictures and models the levels' ground and sky name,
        // and the descriptors of the systems placed in them.
        for (const char* folder : {"Textures", "ZKO", "CHR", "ParticleSystems"}) {
            const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/" + folder;
            if (fs::exists(made))
                fs::copy(made, Root + "/Media/" + folder,
                         fs::copy_options::recursive | fs::copy_options::skip_existing);
        }
        // A level needs its walkable map: the generated tree's images, or an
        // open 16 x 16 ground for a test-made level.
        for (const fs::directory_entry& level : fs::directory_iterator(Root + "/Media/Levels")) {
            const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/Levels/" +
                                     level.path().filename().string() + "/";
            if (fs::exists(made + "Passb.tga")) {
                for (const char* image :
                     {"Passb.tga", "Passb_1.tga", "Passb_entities.tga", "Obstacles.tga"})
                    fs::copy_file(made + image, level.path() / image,
                                  fs::copy_options::skip_existing);
                // The ground's files, for a level whose scene has a terrain.
                for (const char* image : {"height.tga", "LayerMask.dds", "ShadowMapMask.dds"})
                    if (fs::exists(made + image))
                        fs::copy_file(made + image, level.path() / image,
                                      fs::copy_options::skip_existing);
            } else if (!fs::exists(level.path() / "Passb.tga")) {
                const std::vector<std::uint32_t> open(16 * 16, BLWalkableMap::PixelOpen);
                BLWalkableMap::SaveLayer((level.path() / "Passb.tga").c_str(), open.data(), 16, 16);
            }
        }
        // Tests change the settings the game reads (squads, orders on release,
        // accessible levels): each starts from, and leaves, what it found.
        SavedSettings = g_GameSettings;
        g_GameSettings.RootDir = Root + "/";
        // The models' materials find their effects there, as in the game; a
        // test that rebuilds the engine for a device loses that folder, and
        // its models then find their effect in the textures' folder, where
        // they load.
        Zelkor::ZK.EffectFolder = strdup((Root + "/Media/ShaderFX/").c_str());
        for (const char* effect : {"StaticMeshZKO.fx", "EffectMesh.fx"})
            fs::copy_file(Root + "/Media/ShaderFX/" + effect, Root + "/Media/Textures/" + effect,
                          fs::copy_options::skip_existing);
        std::memcpy(SavedDamage, BLAI::DamageTable, sizeof SavedDamage);
        // The engine's random draws run on through one index for the whole
        // process; each level starts from the table's first entry, so a test
        // plays alike whatever ran before it.
        Zelkor::ZK.Math.SetRandPosition(-1);
        FatalTexts().clear();
        Zelkor::ZK.RegisterErrorHandler([](const char* text, const char*) {
            // Without a device no .x model loads, so the level's .x scenery
            // cannot be placed: expected in these tests, not recorded.
            if (!Zelkor::ZK.Device && std::strcmp(text, "Entity creation failed!!!") == 0)
                return;
            Record(text);
        });
        App.m_pFog = new BLFog();
        App.m_pSky = new BLSky();
        App.m_pWater = new BLWater();
    }
    ~Fixture() override {
        App.UnloadLevel();
        delete App.m_pFog;
        delete App.m_pSky;
        delete App.m_pWater;
        App.m_pFog = nullptr;
        App.m_pSky = nullptr;
        App.m_pWater = nullptr;
        delete g_pBLAllUnits;
        delete g_pBLUpgradeManager;
        delete App.m_pServices;
        App.m_pServices = nullptr;
        App.m_bInitialized = false;
        std::memcpy(BLAI::DamageTable, SavedDamage, sizeof SavedDamage);
        ReleaseBodies();
        g_GameSettings = SavedSettings;
        if (DeviceWindow)
            RecordingEngine::Stop(DeviceWindow);
        std::free(Zelkor::ZK.EffectFolder);
        Zelkor::ZK.EffectFolder = nullptr;
    }

    // Units, prototypes and characters hold engine resources: fixtures that
    // stop their engine call this first.
    void ReleaseBodies() {
        App.UnloadLevel();
        delete g_pBLAllUnits;
        for (BLCharacter* character : App.m_Characters)
            delete character;
        App.m_Characters.clear();
    }
    // The recording device with the data tree's texture and effect folders:
    // unit bodies load their characters' models, which needs a device.
    void StartDevice() {
        DeviceWindow = RecordingEngine::Start(64, 64);
        ASSERT_NE(DeviceWindow, nullptr);
        Zelkor::ZK.RegisterErrorHandler([](const char* text, const char*) { Record(text); });
        Zelkor::ZK.TextureFolder = strdup((Root + "/Media/Textures/").c_str());
        Zelkor::ZK.EffectFolder = strdup((Root + "/Media/ShaderFX/").c_str());
    }
    // The services (profile manager: "Player" made at the first start). The
    // profile's settings file, read there, clamps the screen size to the
    // game's smallest window: a test's smaller frame is kept.
    void StartServices() {
        const int width = g_GameSettings.r_ScreenWidth, height = g_GameSettings.r_ScreenHeight;
        App.m_pServices = new BLAppServices();
        g_GameSettings.r_ScreenWidth = width;
        g_GameSettings.r_ScreenHeight = height;
    }
    std::string Level(const std::string& name) const {
        return Root + "/Media/Levels/" + name + "/";
    }
    std::string MainLog() {
        BL_Util::CloseGameLogs();
        return ReadFile(Folders.State() + "main_log.txt");
    }
    // The fixture level "every" has no mission of its own: its report is
    // expected, not recorded.
    static void Record(const char* text) {
        if (std::strcmp(text, "Mission <every> not found!") != 0)
            FatalTexts().push_back(text);
    }
    bool Fatal(const std::string& text) const {
        for (const std::string& seen : FatalTexts())
            if (seen == text)
                return true;
        return false;
    }

    // First made, last gone: the levels' processes make no worker thread.
    PathThreadOff NoPathThread;
    HWND DeviceWindow = nullptr;
    UserFolders Folders;
    std::string Root;
    BLGameApplication App;
    std::int32_t SavedDamage[BLAI::ArmourClasses][BLAI::DamageKinds];
    BLGameSettings SavedSettings;
};

} // namespace GameLevel
