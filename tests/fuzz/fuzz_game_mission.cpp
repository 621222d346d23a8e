// Fuzz target: the mission file read into the logic core (level form or
// saved-game form, by the input's length, with squads on) and written back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "App/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_GameProcess.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

struct Environment {
    Environment() {
        char pattern[] = "/tmp/fuzz-game-mission-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            setenv(name, Folder.c_str(), 1);
        g_GameSettings.SetUserFolders();
        g_GameSettings.RootDir = Folder + "/";
        g_GameSettings.g_UseSquads = 1;
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
        // Every type gets a prototype, so that the factory makes units.
        std::string units;
        for (int id = 0; id < BLAllUnits::NumTypes; ++id)
            units += std::string("<Unit Type=\"") + BLAllUnits::GetTypeName(id) +
                     "\"><CombatSide side=\"humans\"/></Unit>";
        const std::string templates = Folder + "/template_units.xml";
        if (FILE* file = std::fopen(templates.c_str(), "wb")) {
            const std::string text = "<TemplateUnits><Units>" + units + "</Units></TemplateUnits>";
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        Units.UnitsLoad(templates);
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
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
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
        unit->m_iSecondGroupNumber = 2 - group;
        env.App.AddUnit(unit);
    }
    g_pBLSceneLoader->MissionLoad(input, fromSave);
    g_pBLSceneLoader->MissionSave(env.Folder + "/Out.xml", !fromSave);
    env.App.UnloadLevel();
    return 0;
}
