// A profile's folder, its settings file and "profile.xml".
#include "Foundation/Profile/SE_UserProfile.h"

#include <memory>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"

using Zelkor::ZK;

SEUserProfile::SEUserProfile(const std::string& name) : m_sName(name) {
    // Both fields are registered by address, so the serializer calls in Load() and Save() read and
    // write them in place. The profile's name is not among them: it comes from the folder alone.
    RegisterVar("m_data.dif_level", &m_nDifLevel);
    RegisterVar("m_data.on_first_load.bActive", &m_bFirstLoad);
}

std::string SEUserProfile::GetFolder() const {
    return SEUserProfileManager::ProfilesFolder() + m_sName + "\\";
}

std::string SEUserProfile::GetSavesDir() const {
    return GetFolder() + "Saves\\";
}

bool SEUserProfile::Load() {
    const std::string settings = GetFolder() + BLGameSettings::FileName;
    // A missing settings file is no error: the values already in g_GameSettings simply stay.
    if (ZK.FileSystem.FileExists(settings)) {
        ZK.Vars.Load(settings.c_str());
        g_GameSettings.ClampValues();
    }
    const std::string path = GetFolder() + "profile.xml";
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc) {
        BL_Util::GetMainLog().Error("SEUserProfile::Load impossible to load file %s", path.c_str());
        return false;
    }
    TXMLNode* root = doc->GetRoot("Profile");
    if (!root) {
        BL_Util::GetMainLog().Error(
            "SEUserProfile::Load impossible to load user profile, no root tag Profile in file %s",
            path.c_str());
        return false;
    }
    TXMLNode* vars = root->FindChild("Vars");
    if (!vars) {
        BL_Util::GetMainLog().Error(
            "SEUserProfile::Load impossible to load user profile, no tag Vars in file %s",
            path.c_str());
        return false;
    }
    BLVarSerializer::Load(vars);
    BLVarSerializer::PostLoad(vars);
    // A difficulty outside the three levels would index past the health factors.
    if (m_nDifLevel < 0 || m_nDifLevel > 2)
        m_nDifLevel = 1;
    // This runs after the settings and the variables are read, so the 1 replaces whatever level
    // count the settings file gave. A profile fresh from CreateProfile has the flag set. Its first
    // Load() resets the count and clears the flag, and the next Save() stores it cleared, so later
    // loads keep the player's progress.
    if (m_bFirstLoad) {
        g_GameSettings.g_NumLevelsAccessible = 1;
        m_bFirstLoad = false;
    }
    if (g_pMatchUI)
        g_pMatchUI->ReadSaveSlotsInfo();
    return true;
}

// The result speaks for "profile.xml" alone; how the settings were written does not change it.
bool SEUserProfile::Save() {
    const std::string folder = GetFolder();
    if (!BL_Util::MakeDirectory(folder, false)) {
        BL_Util::GetMainLog().Error(
            "SEUserProfile::Save Impossible to write profile: path %s can't be created",
            folder.c_str());
        return false;
    }
    // g_GameSettings is shared and holds the current profile's values, so another profile must not
    // write it out as its own. Creating "B" while "A" is current writes B's "profile.xml" but no
    // settings file for B.
    SEUserProfileManager* manager = SEUserProfileManager::Get();
    if (!manager || !manager->m_pCurrentProfile || manager->m_pCurrentProfile == this)
        g_GameSettings.Save(m_sName.c_str());
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    const std::string path = folder + "profile.xml";
    bool saved = false;
    if (doc) {
        TXMLNode* root = doc->CreateNode("Profile");
        doc->SetRoot(root);
        BLVarSerializer::Save(root->AddChild("Vars"));
        saved = doc->Save(path);
    }
    // A document that could not be created ends here too, since saved is still false.
    if (!saved)
        BL_Util::GetMainLog().Error(
            "SEUserProfile::Save Impossible to write profile: file %s can't be saved",
            path.c_str());
    return saved;
}
