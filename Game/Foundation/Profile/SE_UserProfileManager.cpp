// The profile list, selection, creation, renaming and deletion, the last
// profile's name and the difficulty table of the profile template.
#include "Foundation/Profile/SE_UserProfileManager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"
#include "System/Win32Files.h"

using Zelkor::ZK;

namespace {

// Windows folder names ignore case, so "Player" and "PLAYER" are one profile. ToLower changes
// ASCII letters only, so other letters must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    return BL_Util::ToLower(a) == BL_Util::ToLower(b);
}

// The text goes to the log before the fatal error is raised. Each caller returns right after this
// call and does not rely on FatalError ending the program.
void ReportTemplateFault(const char* text) {
    BL_Util::LogMessage(text);
    ZK.FatalError(text, "Error");
}

} // namespace

SEUserProfileManager::SEUserProfileManager() {
    // Set before Load(), which may select or create a profile whose Save() asks Get() for the
    // manager.
    s_pInstance = this;
    Load();
}

SEUserProfileManager::~SEUserProfileManager() {
    if (m_pCurrentProfile) {
        // The name and the profile are both written while the object still exists, and s_pInstance
        // is still set, so Save() sees this profile as the current one and writes the settings
        // with it.
        SaveLastProfile();
        m_pCurrentProfile->Save();
        delete m_pCurrentProfile;
        m_pCurrentProfile = nullptr;
    } else {
        g_GameSettings.Save();
    }
    m_Profiles.clear();
    // Cleared only if it still points here, so a manager made later stays registered.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

std::string SEUserProfileManager::ProfilesFolder() {
    return g_GameSettings.DataDir + "Profiles\\";
}

std::string SEUserProfileManager::LoadLastProfile() {
    std::string name;
    if (!BL_Util::ReadTextFile(ProfilesFolder() + "last_profile.txt", name))
        return std::string();
    return name;
}

// Runs at construction and again when DeleteProfile empties the list. A fault in the template's
// file or root returns early, with no profile selected and the list not refreshed.
void SEUserProfileManager::Load() {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(
        g_GameSettings.MakeRootPath("Media\\ProfileTemplate\\profile_template.xml")));
    if (!doc) {
        ReportTemplateFault("SEUserProfileManager::Load Impossible to load from "
                            "Media\\ProfileTemplate\\profile_template.xml");
        return;
    }
    TXMLNode* root = doc->GetRoot("ProfileTemplate");
    if (!root) {
        ReportTemplateFault("SEUserProfileManager::Load incorrect root node in "
                            "profile_template.xml - must be 'ProfileTemplate'");
        return;
    }
    Load_DifLevels(root->FindChild("DiffLevels"));
    const std::string last = LoadLastProfile();
    // SelectProfile runs before the list is read from disk, so the last profile is found by
    // loading its folder, not by looking it up. "Player" is the fallback for an empty name or a
    // failed load.
    if ((last.empty() || !SelectProfile(last, false)) && g_GameSettings.e_CreateDefaultProfile)
        SelectProfile("Player", true);
    // Rebuilds the list from the folders, which also replaces an entry that CreateProfile has just
    // added.
    RefreshProfileList();
}

void SEUserProfileManager::Load_DifLevels(TXMLNode* diffLevels) {
    if (!diffLevels) {
        ReportTemplateFault(
            "SEUserProfileManager::Load_DifLevels No DiffLevels tag in profile_template.xml");
        return;
    }
    // The order must match m_nDifLevel, which indexes m_fHealthFactor: id "HARD" is lowered to
    // "hard" and fills slot 2. A level without an id counts as normal, an unknown id is ignored,
    // and of two equal ids the later one wins.
    static const char* const Names[3] = {"easy", "normal", "hard"};
    for (TXMLNode* level = diffLevels->FindChild("Level"); level;
         level = diffLevels->FindNextChild(level, "Level")) {
        const std::string id = BL_Util::ToLower(level->GetAttribute("id", "Normal"));
        for (int i = 0; i < 3; ++i)
            if (id == Names[i])
                m_fHealthFactor[i] = level->GetAttributeFloat("HealthFactor", 1.0f);
    }
}

void SEUserProfileManager::RefreshProfileList() {
    m_Profiles.clear();
    std::vector<std::string> names;
    BL_Util::ListDirectory(names, ProfilesFolder(), "*",
                           BL_Util::LIST_BARE_NAMES | BL_Util::LIST_FOLDERS);
    for (const std::string& name : names)
        if (IsValidProfileName(name, false))
            m_Profiles.push_back(name);
}

void SEUserProfileManager::SaveLastProfile() {
    BL_Util::MakeDirectory(ProfilesFolder(), false);
    // Written beside the file and then put in its place, as the profile is:
    // a program ended or a disk full while writing leaves the old name whole.
    const std::string path = ProfilesFolder() + "last_profile.txt";
    const std::string temporary = path + ".tmp";
    FILE* file = Platform::OpenFile(temporary.c_str(), "w");
    if (!file)
        return;
    const std::string name = m_pCurrentProfile ? m_pCurrentProfile->m_sName : std::string();
    const bool written = std::fwrite(name.data(), 1, name.size(), file) == name.size();
    // fclose comes first so that the file is closed in every case before it is moved or deleted,
    // and because buffered bytes may fail to reach the disk only then. After a failed write or
    // close the move is skipped and only the temporary file goes.
    if (std::fclose(file) != 0 || !written ||
        !MoveFileExA(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        DeleteFileA(temporary.c_str());
}

bool SEUserProfileManager::ProfileExists(const std::string& name) const {
    return std::any_of(m_Profiles.begin(), m_Profiles.end(),
                       [&](const std::string& listed) { return SameName(listed, name); });
}

bool SEUserProfileManager::IsValidProfileName(const std::string& name, bool checkExists) const {
    if (checkExists && ProfileExists(name))
        return false;
    // The name becomes a folder name: nothing that leaves the profiles folder
    // or names it, and nothing a terminal or file system would trip on.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Where char is signed, a letter such as byte 0xC0 would be -64 and fail the control
        // character test below; the unsigned value 192 passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        if (std::string_view("&*/:<>?\\|").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string SEUserProfileManager::ListedName(const std::string& name) const {
    for (const std::string& listed : m_Profiles)
        if (SameName(listed, name))
            return listed;
    return name;
}

// The new profile is loaded beside the old one, which is deleted only after Load() succeeds; on
// failure the old one becomes current again.
bool SEUserProfileManager::SelectProfile(const std::string& requested, bool create) {
    if (!IsValidProfileName(requested, false))
        return false;
    const std::string name = ListedName(requested);
    if (m_pCurrentProfile) {
        // Must come before the new profile loads, because that load overwrites the shared
        // g_GameSettings. The name saved here is the old profile's; the new name is written at the
        // next switch or by the destructor.
        m_pCurrentProfile->Save();
        SaveLastProfile();
    }
    // Only an unlisted name is created. Without create, an unlisted name still goes on to Load(),
    // which succeeds if its folder is there.
    if (create && !ProfileExists(name) && !CreateProfile(name))
        return false;
    SEUserProfile* previous = m_pCurrentProfile;
    auto* profile = new SEUserProfile(name);
    // Set before Load() so that code called from it, such as ReadSaveSlotsInfo, already gets the
    // new profile from the manager.
    m_pCurrentProfile = profile;
    if (profile->Load()) {
        delete previous;
        return true;
    }
    delete profile;
    m_pCurrentProfile = previous;
    return false;
}

// Saves a profile with default values and lists it, but does not select it. A listed name is not
// refused and gets its "profile.xml" written anew, which is why SelectProfile checks ProfileExists
// first.
bool SEUserProfileManager::CreateProfile(const std::string& name) {
    if (!IsValidProfileName(name, false))
        return false;
    SEUserProfile profile(name);
    if (!profile.Save())
        return false;
    if (!ProfileExists(name))
        m_Profiles.push_back(name);
    return true;
}

bool SEUserProfileManager::DeleteProfile(const std::string& name) {
    if (!IsValidProfileName(name, false) || !ProfileExists(name))
        return false;
    // Taken before the entry is removed, since the folder is addressed by its listed spelling.
    const std::string listed = ListedName(name);
    // The current profile is dropped without saving: Save() would make the folder again. The null
    // pointer also keeps a later SelectProfile from saving it.
    if (m_pCurrentProfile && SameName(m_pCurrentProfile->m_sName, name)) {
        delete m_pCurrentProfile;
        m_pCurrentProfile = nullptr;
    }
    BL_Util::DeleteFolderTree(ProfilesFolder() + listed);
    const std::size_t before = m_Profiles.size();
    m_Profiles.remove_if([&](const std::string& entry) { return SameName(entry, name); });
    // Compared before Load() can refill the list. Deleting a lone "Player" goes from 1 to 0 and
    // gives true; after Load() has made it again, 1 < 1 would give false. The result tells that
    // the entry left the list, not that the folder is gone.
    const bool shorter = m_Profiles.size() < before;
    if (m_Profiles.empty())
        Load();
    return shorter;
}

bool SEUserProfileManager::RenameProfile(const std::string& oldName, const std::string& newName) {
    if (!IsValidProfileName(newName, false) || !IsValidProfileName(oldName, false))
        return false;
    auto entry = std::find_if(m_Profiles.begin(), m_Profiles.end(),
                              [&](const std::string& listed) { return SameName(listed, oldName); });
    if (entry == m_Profiles.end())
        return false;
    // Copied because the entry is overwritten next, while the move and the way back still need the
    // old spelling.
    const std::string listed = *entry;
    *entry = newName;
    // The current profile follows its folder, whatever case the old name had.
    const bool current = m_pCurrentProfile && SameName(m_pCurrentProfile->m_sName, listed);
    const std::string currentName = current ? m_pCurrentProfile->m_sName : std::string();
    if (current)
        m_pCurrentProfile->m_sName = newName;
    // The list entry and the current profile already carry the new name here. If the folder cannot
    // be moved, both get their own old spelling back, so that they agree with the disk.
    if (!BL_Util::MovePath(ProfilesFolder() + listed, ProfilesFolder() + newName)) {
        *entry = listed;
        if (current)
            m_pCurrentProfile->m_sName = currentName;
        return false;
    }
    return true;
}

float SEUserProfileManager::GetHealthFactor() const {
    // Without a profile this picks the Normal slot, so the result is the template's Normal factor
    // and not a fixed 1. The range test below is needed because m_nDifLevel is public and can be
    // set after Load() has corrected it.
    const int level = m_pCurrentProfile ? m_pCurrentProfile->m_nDifLevel : 1;
    return level >= 0 && level <= 2 ? m_fHealthFactor[level] : 1.0f;
}
