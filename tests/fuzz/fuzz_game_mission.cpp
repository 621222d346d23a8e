// Fuzz target: the mission file read into the logic core (level form or
// saved-game form, by the input's length, with squads on) and written back.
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
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// Keeps the application and the loaded unit types for the whole process, while the terrain, AI,
// scene loader and game process are made anew for each input. Those four must exist before the
// mission is read, as must the three units with group numbers. The run ends with UnloadLevel, so
// the next input can set up its own level.
struct Environment {
    Environment() {
        Folder = GameFuzzSupport::MakeGameFolder("game-mission");
        g_GameSettings.g_UseSquads = 1;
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
    const std::string input = env.Folder + "/mission.xml";
    if (!GameFuzzSupport::WriteInputFile(input, data, size))
        return 0;
    // An odd length picks the saved-game form: 7 bytes load as a save, 8 as a level. The save
    // below uses the opposite form, so each input goes through both.
    const bool fromSave = size % 2 != 0;
    new BLTerrain();
    new BLAI();
    new BLSceneLoader();
    (new BLGameProcess())->Create(-1);
    env.App.LoadObject(nullptr, "Trigger/Trigger.zko");
    env.App.LoadObject(nullptr, "SpawnPoint/SpawnPoint.zko");
    for (int group = 0; group < 3; ++group) {
        BLUnit* unit = env.Units.CreateUnit(group, "", -1, true);
        unit->m_iGroupNumber = group;
        // The second number runs backwards: units 0, 1 and 2 get 2, 1 and 0, so only the middle
        // one has equal numbers.
        unit->m_iSecondGroupNumber = 2 - group;
        env.App.AddUnit(unit);
    }
    g_pBLSceneLoader->MissionLoad(input, fromSave);
    g_pBLSceneLoader->MissionSave(env.Folder + "/Out.xml", !fromSave);
    env.App.UnloadLevel();
    return 0;
}
