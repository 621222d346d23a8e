// Fuzz target: the units file read (level form or saved-game form, by the
// input's length), its references resolved and the units written back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Foundation/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "GameFuzzSupport.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Units/Model/BL_AllUnits.h"

namespace {

struct Environment {
    Environment() {
        Folder = GameFuzzSupport::MakeGameFolder("game-units");
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
        GameFuzzSupport::LoadEveryUnitType(Units, Folder);
    }
    ~Environment() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
    BLGameApplication App;
    BLAllUnits Units;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Environment& env = Env();
    const std::string input = env.Folder + "/units.xml";
    if (!GameFuzzSupport::WriteInputFile(input, data, size))
        return 0;
    const bool fromSave = size % 2 != 0;
    new BLAI();
    new BLSceneLoader();
    // A group for saved references to find.
    g_pBLAI->m_Groups.push_back(new BLGroup());
    g_pBLSceneLoader->UnitsLoad(input, fromSave);
    g_pBLSceneLoader->UnitsPostLoad();
    g_pBLSceneLoader->UnitsSave(env.Folder + "/Out.xml", !fromSave);
    env.App.UnloadLevel();
    return 0;
}
