// The profiles folder and the last profile's name.
#include "App/Profile/SE_UserProfileManager.h"

#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Util.h"

// Builds the profile paths by plain appending to the data folder setting, read anew on each call,
// so that setting must end in a separator.
std::string SEUserProfileManager::ProfilesFolder() {
    return g_GameSettings.DataDir + "Profiles\\";
}

std::string SEUserProfileManager::LoadLastProfile() {
    std::string name;
    if (!BL_Util::ReadTextFile(ProfilesFolder() + "last_profile.txt", name))
        return std::string();
    return name;
}
