// The folders of saves: put in place whole, put back after a kill, and
// checked before a load (see BL_SaveFolders.h).
#include "App/Profile/BL_SaveFolders.h"

#include <memory>

#include "App/Base/BL_MatchUI.h"
#include "App/Data/TXMLDoc.h"
#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32Files.h"

using Zelkor::ZK;

namespace BLSaveFolders {

namespace {

bool FolderExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(BL_Util::StripTrailingBackslash(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file name that stays in its folder.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

std::string CheckSaveFile(const std::string& path, const char* rootName) {
    if (!ZK.FileSystem.FileExists(path))
        return path + " is missing";
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc)
        return path + " cannot be read";
    if (!doc->GetRoot(rootName))
        return path + " has no <" + rootName + "/>";
    return std::string();
}

} // namespace

bool PutInPlace(const std::string& fresh, const std::string& folder) {
    // At every moment one complete save is either the folder or, aside, the
    // folder + ".old" (Recover puts that one back).
    const std::string old = folder + ".old";
    BL_Util::DeleteFolderTree(old);
    const bool hadOld = FolderExists(folder);
    if (hadOld && !BL_Util::MovePath(folder, old))
        return false;
    if (!BL_Util::MovePath(fresh, folder)) {
        if (hadOld)
            BL_Util::MovePath(old, folder);
        return false;
    }
    if (hadOld)
        BL_Util::DeleteFolderTree(old);
    return true;
}

void Recover(const std::string& folder) {
    const std::string old = folder + ".old";
    if (!FolderExists(folder) && FolderExists(old))
        BL_Util::MovePath(old, folder);
}

std::string Check(const std::string& folder) {
    const std::string scenePath = folder + "Scene.xml";
    std::string problem = CheckSaveFile(scenePath, "Scene");
    if (!problem.empty())
        return problem;
    std::unique_ptr<TXMLDoc> scene(TXMLDoc::CreateFromFile(scenePath));
    TXMLNode* root = scene ? scene->GetRoot("Scene") : nullptr;
    if (!root || !root->FindChild("MissionOptions"))
        return scenePath + " has no <MissionOptions/>";
    TXMLNode* units = root->FindChild("Units");
    TXMLNode* mission = root->FindChild("Mission");
    const std::string unitsFile = units ? units->GetAttribute("File", "") : std::string();
    const std::string missionFile = mission ? mission->GetAttribute("File", "") : std::string();
    // A level without a units or mission file has none in its saves either
    // (the load reads none); a name must stay in the save's folder.
    if ((!unitsFile.empty() && !IsPlainFileName(unitsFile)) ||
        (!missionFile.empty() && !IsPlainFileName(missionFile)))
        return scenePath + " names a file outside the save";
    if (!unitsFile.empty())
        problem = CheckSaveFile(folder + unitsFile, "Units");
    if (problem.empty() && !missionFile.empty())
        problem = CheckSaveFile(folder + missionFile, "Mission");
    return problem;
}

bool RefuseDamaged(const std::string& folder) {
    const std::string problem = Check(folder);
    if (problem.empty())
        return false;
    BL_Util::GetMainLog().Error("Load game refused: %s", problem.c_str());
    if (g_pMatchUI)
        g_pMatchUI->ShowTemplateMessage("HUDTxtSaveDamaged", 5.0f, 0xFFFF0000u);
    return true;
}

} // namespace BLSaveFolders
