// Fuzz target: the scene file read into a level (in the level form or the
// saved-game form, by the input's length) and written back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "Foundation/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "GameFuzzSupport.h"
#include "Simulation/Core/BL_AI.h"
#include "System/Win32.h"
#include "System/Win32Process.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"

namespace {

struct Exit {};

// A game root and user folders of its own below a temporary folder, removed
// when the process ends.
struct Environment {
    Environment() {
        Folder = GameFuzzSupport::MakeGameFolder("game-scene");
        std::filesystem::create_directories(Folder + "/Media/ParticleSystems");
        if (FILE* file = std::fopen((Folder + "/Media/ParticleSystems/fire.xml").c_str(), "w")) {
            std::fputs("<FX><ParticleSystem Name=\"fire\"/></FX>", file);
            std::fclose(file);
        }
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
        Platform::SetExitHook([](UINT) { throw Exit{}; });
        Particles->CreateMaterials();
    }
    // As at the game's end: the particle manager, then the engine's shutdown,
    // which frees the materials the manager made (engine resources).
    ~Environment() {
        Particles.reset();
        Zelkor::ZK.Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
    BLGameApplication App;
    std::optional<BLParticleSystemManager> Particles{std::in_place};
};

Environment& Env() {
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Environment& env = Env();
    const std::string input = env.Folder + "/Scene.xml";
    if (!GameFuzzSupport::WriteInputFile(input, data, size))
        return 0;
    const bool fromSave = size % 2 != 0;
    new BLGameUI();
    new BLTerrain();
    new BLAI();
    new BLSceneLoader();
    try {
        if (g_pBLSceneLoader->SceneLoad(input, fromSave))
            g_pBLSceneLoader->SceneSave(env.Folder + "/Out.xml", !fromSave);
    } catch (const Exit&) {
    }
    env.App.UnloadLevel();
    return 0;
}
