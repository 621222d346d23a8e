// Fuzz target: the unit settings file (damage table rows and upgrades).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "GameFuzzSupport.h"

namespace {

// Passes each input through a file to one long-lived Loader. Loader and Upgrades are built with
// the environment and reused, so state left in them carries over to the next input unless it is
// cleared, as the upgrade list is after each load.
struct Environment {
    Environment() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/fuzz-game-settings-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
    }
    ~Environment() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
    BLSceneLoader Loader;
    BLUpgradeManager Upgrades;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Environment& env = Env();
    const std::string input = env.Folder + "/settings.xml";
    if (!GameFuzzSupport::WriteInputFile(input, data, size))
        return 0;
    env.Loader.SettingsLoad(input);
    env.Upgrades.m_Upgrades.clear(); // each input starts from an empty list
    return 0;
}
