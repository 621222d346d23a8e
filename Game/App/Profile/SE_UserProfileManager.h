// The user profiles' manager: for now the profiles folder (in the user's data
// folder) and the name of the last used profile, which the settings read to
// choose their folder. Profiles themselves come with the game's persistence.
#pragma once

#include <string>

class SEUserProfileManager {
public:
    // "<data>\Profiles\", with a trailing backslash.
    static std::string ProfilesFolder();
    // The whole text of "last_profile.txt" in the profiles folder; empty when
    // the file cannot be read.
    static std::string LoadLastProfile();
};
