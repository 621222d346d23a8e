// The user profiles' manager: the list of profiles (folders of the profiles
// folder in the user's data folder), the current profile, the name of the last
// used one ("last_profile.txt") and the difficulty levels' health factors from
// the profile template. Made and destroyed with the application's services.
#pragma once

#include <list>
#include <memory>
#include <string>

class SEUserProfile;

class SEUserProfileManager {
public:
    SEUserProfileManager();
    ~SEUserProfileManager();
    SEUserProfileManager(const SEUserProfileManager&) = delete;
    SEUserProfileManager& operator=(const SEUserProfileManager&) = delete;

    // The manager that exists, or null.
    static SEUserProfileManager* Get() { return s_pInstance; }

    // "<data>\Profiles\", with a trailing backslash.
    static std::string ProfilesFolder();
    // The whole text of "last_profile.txt" in the profiles folder; empty when
    // the file cannot be read.
    static std::string LoadLastProfile();

    void Load();
    void Load_DifLevels(class TXMLNode* diffLevels);
    void RefreshProfileList();
    void SaveLastProfile();
    bool ProfileExists(const std::string& name) const;
    // False for names with & * / : < > ? \ | or control characters, empty
    // names, "." and ".."; with checkExists also for a listed name.
    bool IsValidProfileName(const std::string& name, bool checkExists) const;
    bool SelectProfile(const std::string& name, bool create);
    bool CreateProfile(const std::string& name);
    bool DeleteProfile(const std::string& name);
    bool RenameProfile(const std::string& oldName, const std::string& newName);
    SEUserProfile* GetCurrentProfile() const { return m_pCurrentProfile; }
    // The health factor of the current profile's difficulty (1 without one).
    float GetHealthFactor() const;

    float m_fHealthFactor[3] = {1.0f, 1.0f, 1.0f};
    std::list<std::string> m_Profiles;
    SEUserProfile* m_pCurrentProfile = nullptr;

private:
    // The listed spelling of a name (compared without regard to case), or
    // the name itself when it is not listed.
    std::string ListedName(const std::string& name) const;

    static inline SEUserProfileManager* s_pInstance = nullptr;
};
