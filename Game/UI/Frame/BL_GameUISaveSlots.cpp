// The save-slot records and "info.sav": six records of 392 bytes, no header.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "App/Profile/SE_UserProfile.h"
#include "App/Profile/SE_UserProfileManager.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Util.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"

// Record layout (offsets in bytes):
//   0   128  title, zero-terminated ("Level %d %04d.%02d.%02d %02d:%02d:%02d" or "empty")
//   128 256  the player's name for the save, zero-terminated
//   384 4    nothing in the file (written as zeros, ignored when read)
//   388 1    skirmish flag, 0 or 1
//   389 3    padding (zeros)
void BLSaveSlotInfo::WriteTo(std::uint8_t* bytes) const {
    std::memset(bytes, 0, Bytes);
    std::memcpy(bytes, m_szTitle, sizeof m_szTitle);
    bytes[127] = 0;
    std::memcpy(bytes + 128, m_szName, sizeof m_szName);
    bytes[383] = 0;
    bytes[388] = m_bSkirmish;
}

bool BLSaveSlotInfo::ReadFrom(const std::uint8_t* bytes, std::size_t size) {
    if (size < Bytes)
        return false;
    std::memcpy(m_szTitle, bytes, sizeof m_szTitle);
    m_szTitle[sizeof m_szTitle - 1] = 0;
    std::memcpy(m_szName, bytes + 128, sizeof m_szName);
    m_szName[sizeof m_szName - 1] = 0;
    m_bSkirmish = bytes[388] ? 1 : 0;
    return true;
}

BLGameUI::BLGameUI() : m_pHUD(std::make_unique<BLHUDInterface>()) {
    Attach(s_pInstance, this);
    m_pOwnMiniMap = std::make_unique<BLMiniMap>();
    m_pMiniMap = m_pOwnMiniMap.get();
}

const BLUITemplate* BLGameUI::FindUITemplate(const std::string& name) {
    m_Template.m_sName = name;
    m_Template.Text = name;
    return &m_Template;
}

std::string BLGameUI::SaveSlotsPath() {
    SEUserProfileManager* manager = SEUserProfileManager::Get();
    if (!manager || !manager->GetCurrentProfile())
        return std::string();
    return manager->GetCurrentProfile()->GetSavesDir() + "info.sav";
}

void BLGameUI::ReadSaveSlotsInfo() {
    const std::string path = SaveSlotsPath();
    FILE* file = path.empty() ? nullptr : Platform::OpenFile(path.c_str(), "rb");
    if (!file) {
        if (!path.empty())
            BL_Util::MakeDirectory(path, true);
        for (BLSaveSlotInfo& slot : m_aSaveSlots) {
            slot = BLSaveSlotInfo();
            std::strcpy(slot.m_szTitle, "empty");
        }
        return;
    }
    std::vector<std::uint8_t> bytes(BLSaveSlotInfo::Bytes * NumSaveSlots, 0);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // A short file fills the records it holds; the rest read as zeros.
    (void)got;
    for (int i = 0; i < NumSaveSlots; ++i)
        m_aSaveSlots[i].ReadFrom(bytes.data() + i * BLSaveSlotInfo::Bytes, BLSaveSlotInfo::Bytes);
}

void BLGameUI::WriteSaveSlotInfo(const std::string& name, int index) {
    if (index < 0 || index >= NumSaveSlots)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int level = 0;
    if (std::sscanf(g_GameSettings.LevelName.c_str(), "level%d", &level) != 1)
        level = 0;
    BLSaveSlotInfo& slot = m_aSaveSlots[index];
    slot = BLSaveSlotInfo();
    std::snprintf(slot.m_szTitle, sizeof slot.m_szTitle, "Level %d %04d.%02d.%02d %02d:%02d:%02d",
                  level, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    std::strncpy(slot.m_szName, name.c_str(), 255);
    slot.m_bSkirmish = g_pGameApp && g_pGameApp->m_SkirmishChoice.Skirmish ? 1 : 0;

    const std::string path = SaveSlotsPath();
    if (path.empty())
        return;
    BL_Util::MakeDirectory(path, true);
    std::vector<std::uint8_t> bytes(BLSaveSlotInfo::Bytes * NumSaveSlots, 0);
    for (int i = 0; i < NumSaveSlots; ++i)
        m_aSaveSlots[i].WriteTo(bytes.data() + i * BLSaveSlotInfo::Bytes);
    FILE* file = Platform::OpenFile(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

const BLSaveSlotInfo* BLGameUI::GetSaveSlotInfo(int index) const {
    return index >= 0 && index < NumSaveSlots ? &m_aSaveSlots[index] : nullptr;
}
