// Save slots and the quick save: a running game written as the three level
// files of a save, the fog-of-war image and a thumbnail, into a slot folder of
// the current profile's save folder; loading names the level and the folder
// and requests the level load. A slot, and the quick save, is written into a
// folder aside and then put in place, so that a failed or killed save keeps
// the old one and "info.sav" only names complete saves; a save that cannot be
// read is refused before the running level is given up.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Profile/BL_SaveFolders.h"
#include "Foundation/Profile/BL_Thumbnail.h"
#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "System/Win32.h"
#include "System/Win32Files.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_AllUnits.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

namespace {

constexpr unsigned OpaqueRed = 0xFFFF0000u;

std::string SlotFolder(const std::string& saves, int slot) {
    char name[16];
    std::snprintf(name, sizeof name, "Slot%02d", slot + 1);
    return saves + name;
}

void ShowScreenMessage(const char* templateName) {
    if (!g_pBLGameUI || !g_pBLGameUI->m_pHUD)
        return;
    if (const BLUITemplate* found = g_pBLGameUI->FindUITemplate(templateName))
        g_pBLGameUI->m_pHUD->AddScreenMessage(found->Text, 5.0f, OpaqueRed);
}

// A level name that names a level folder: no separators, no parent steps.
bool IsPlainLevelName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

} // namespace

void BLGameApplication::SaveScreenshortImage(const std::string& slotFolder) {
    BLSaveThumbnail(m_pSceneTarget, slotFolder);
}

std::string BLGameApplication::GetSavesDir() {
    SEUserProfileManager* manager = SEUserProfileManager::Get();
    if (!manager || !manager->GetCurrentProfile())
        return std::string();
    return manager->GetCurrentProfile()->GetSavesDir();
}

bool BLGameApplication::WriteSaveFiles(const std::string& folder) {
    if (!g_pBLSceneLoader)
        return false;
    // The walkable map's grids and entities layer go beside the scene file.
    if (g_pBLAI)
        g_pBLAI->m_sSaveSlotDir = folder + "\\";
    bool written = g_pBLSceneLoader->SceneSave(folder + "\\Scene.xml", true);
    if (g_pBLAI)
        g_pBLAI->m_sSaveSlotDir.clear();
    written = g_pBLSceneLoader->MissionSave(folder + "\\Mission.xml", true) && written;
    written = g_pBLSceneLoader->UnitsSave(folder + "\\Units.xml", true) && written;
    const std::string fow = folder + "\\fow.tga";
    Zelkor::ZKTexture* fog = g_pBLTerrain ? g_pBLTerrain->m_pFogOfWarTexture : nullptr;
    if (!fog || !fog->D3DTexture) {
        BL_Util::GetMainLog().Error("BLGameApplication::SaveGame no fog-of-war texture for %s",
                                    fow.c_str());
        return false;
    }
    const HRESULT result = D3DXSaveTextureToTGAFileA(fow.c_str(), fog->D3DTexture);
    if (FAILED(result)) {
        BL_Util::GetMainLog().Error("BLGameApplication::SaveGame impossible to save %s code %x",
                                    fow.c_str(), static_cast<unsigned>(result));
        return false;
    }
    return written;
}

bool BLGameApplication::SaveGame(int slot, const std::string& userName) {
    if (slot < 0 || slot >= BLGameUI::NumSaveSlots)
        return false;
    if ((g_pBLGameProcess && g_pBLGameProcess->m_bGameOver) || (m_pCamera && m_pCamera->IsLocked()))
        return false;
    const std::string saves = GetSavesDir();
    if (saves.empty() || !BL_Util::MakeDirectory(saves, false))
        return false;
    const std::string folder = SlotFolder(saves, slot);
    const std::string fresh = folder + ".new";
    BLSaveFolders::Recover(folder);
    BL_Util::DeleteFolderTree(fresh);
    m_bWorldActive = false;
    m_bRenderWorld = false;
    m_strSaveFolder = folder + "\\";

    bool saved = BL_Util::MakeDirectory(fresh, false) && WriteSaveFiles(fresh);
    if (saved)
        SaveScreenshortImage(fresh);
    saved = saved && BLSaveFolders::PutInPlace(fresh, folder);
    if (!saved) {
        BL_Util::DeleteFolderTree(fresh);
        BL_Util::GetMainLog().Error("BLGameApplication::SaveGame slot %d not saved", slot + 1);
    } else if (g_pBLGameUI) {
        g_pBLGameUI->WriteSaveSlotInfo(userName, slot);
    }
    m_bWorldActive = true;
    m_bRenderWorld = true;
    return saved;
}

bool BLGameApplication::LoadGameFromSlot(int slot) {
    const BLSaveSlotInfo* record = GetSaveSlotInfo(slot);
    int level = 0;
    if (!record || std::sscanf(record->m_szTitle, "Level %d", &level) != 1) {
        BL_Util::GetMainLog().Error("Load game refused: slot %d holds no saved game", slot);
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "level%02d", level);
    const std::string folder = SlotFolder(GetSavesDir(), slot);
    BLSaveFolders::Recover(folder);
    if (BLSaveFolders::RefuseDamaged(folder + "\\", BLAllUnits::IsTypeName))
        return false;
    BL_Util::GetMainLog().Message("Load game signal arrived, slot %d level to load %s", slot, name);
    m_SkirmishChoice.Skirmish = false;
    m_SkirmishChoice.Third = record->m_bSkirmish ? 1 : 0;
    m_strSaveFolder = folder + "\\";
    RequestLoadLevel(name, true, false);
    return true;
}

bool BLGameApplication::QuickSave() {
    const std::string saves = GetSavesDir();
    if (saves.empty()) {
        ShowScreenMessage("HUDTxtMsgBoxCantSave");
        return false;
    }
    m_bWorldActive = false;
    m_bRenderWorld = false;
    const std::string folder = saves + "QuickSave";
    const std::string fresh = folder + ".new";
    m_strSaveFolder = folder + "\\";
    // Written aside and put in place whole, as the numbered slots are: a kill
    // during the save keeps the last quick save.
    BLSaveFolders::Recover(folder);
    BL_Util::DeleteFolderTree(fresh);
    bool saved = BL_Util::MakeDirectory(saves, false) && BL_Util::MakeDirectory(fresh, false);
    if (saved) {
        saved = WriteSaveFiles(fresh);
        FILE* file = Platform::OpenFile((fresh + "\\levelname.txt").c_str(), "w");
        if (file) {
            std::fprintf(file, "%s\n%d", g_GameSettings.LevelName.c_str(),
                         m_SkirmishChoice.Skirmish ? 1 : 0);
            saved = std::fclose(file) == 0 && saved;
        } else {
            saved = false;
        }
        saved = saved && BLSaveFolders::PutInPlace(fresh, folder);
        if (saved)
            ShowScreenMessage("HUDTxtQuickSaveSuccessfull");
    }
    if (!saved) {
        BL_Util::DeleteFolderTree(fresh);
        BL_Util::GetMainLog().Error("BLGameApplication::QuickSave not saved");
        // The player pressed a key and waits for an answer, as after a slot save.
        ShowScreenMessage("HUDTxtMsgBoxCantSave");
    }
    m_bWorldActive = true;
    m_bRenderWorld = true;
    return saved;
}

bool BLGameApplication::QuickLoad() {
    const std::string saves = GetSavesDir();
    const std::string folder = saves + "QuickSave\\";
    if (!saves.empty())
        BLSaveFolders::Recover(saves + "QuickSave");
    FILE* file =
        saves.empty() ? nullptr : Platform::OpenFile((folder + "levelname.txt").c_str(), "r");
    if (!file) {
        ShowScreenMessage("HUDTxtNoQuickSave");
        return false;
    }
    char line[1024] = {};
    if (!std::fgets(line, sizeof line, file))
        line[0] = 0;
    line[std::strcspn(line, "\n")] = 0;
    int skirmish = 0;
    if (std::fscanf(file, "%d", &skirmish) != 1)
        skirmish = 0;
    std::fclose(file);
    // The name becomes a level folder's name.
    const std::string level = line;
    if (!IsPlainLevelName(level)) {
        BL_Util::GetMainLog().Error("Quick load refused: \"%s\" names no level", line);
        ShowScreenMessage("HUDTxtNoQuickSave");
        return false;
    }
    if (BLSaveFolders::RefuseDamaged(folder, BLAllUnits::IsTypeName))
        return false;
    m_SkirmishChoice.Third = skirmish != 0 ? 1 : 0;
    m_SkirmishChoice.Skirmish = false;
    m_strSaveFolder = folder;
    RequestLoadLevel(level, true, false);
    return true;
}
