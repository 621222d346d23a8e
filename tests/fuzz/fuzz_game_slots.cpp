// Fuzz target: "info.sav" read into the six slot records, every slot offered
// to the load, one record written and the file read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "FuzzSupport.h"
#include "GameFuzzSupport.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"

namespace {

// Sets up a profile once, then overwrites its slot file with each input. One BLGameUI reads the
// file and rewrites a single record, and a second one reads the result from disk for comparison.
// The profile template must be on disk before the manager is constructed.
struct Environment {
    Environment() {
        Folder = GameFuzzSupport::MakeGameFolder("game-slots");
        std::filesystem::create_directories(Folder + "/Media/ProfileTemplate");
        if (FILE* file =
                std::fopen((Folder + "/Media/ProfileTemplate/profile_template.xml").c_str(), "w")) {
            std::fputs("<ProfileTemplate><DiffLevels/></ProfileTemplate>", file);
            std::fclose(file);
        }
        Zelkor::ZK.RegisterErrorHandler(FuzzSupport::IgnoreFatal);
        Manager = new SEUserProfileManager();
        // Path stays empty without a current profile, and every input then returns at once. No
        // separator is added, so the saves directory has to end with one.
        Path = Manager->GetCurrentProfile()
                   ? Manager->GetCurrentProfile()->GetSavesDir() + "info.sav"
                   : std::string();
    }
    ~Environment() {
        delete Manager;
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
    std::string Path;
    SEUserProfileManager* Manager = nullptr;
    BLGameApplication App;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Environment& env = Env();
    if (env.Path.empty())
        return 0;
    FILE* file = Platform::OpenFile(env.Path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    // Closing flushes the buffered bytes, so the reader below sees the whole input.
    std::fclose(file);
    BLGameUI ui;
    ui.ReadSaveSlotsInfo();
    // Goes one past each end: with six slots it tries -1 to 6, so both out-of-range neighbours are
    // covered.
    for (int slot = -1; slot <= BLGameUI::NumSaveSlots; ++slot)
        env.App.LoadGameFromSlot(slot);
    // The length picks the slot, always within range: 13 bytes with six slots give slot 1.
    const int written = static_cast<int>(size % BLGameUI::NumSaveSlots);
    const std::string name(ui.m_aSaveSlots[written].m_szTitle);
    ui.WriteSaveSlotInfo(name, written);
    BLGameUI again;
    again.ReadSaveSlotsInfo();
    // Compares every slot, so a write that disturbed a neighbouring record would also abort.
    for (int slot = 0; slot < BLGameUI::NumSaveSlots; ++slot)
        if (std::strcmp(ui.m_aSaveSlots[slot].m_szTitle, again.m_aSaveSlots[slot].m_szTitle) != 0 ||
            std::strcmp(ui.m_aSaveSlots[slot].m_szName, again.m_aSaveSlots[slot].m_szName) != 0)
            std::abort(); // what was written reads back the same
    return 0;
}
