// The save-slot records and "info.sav": six records of 392 bytes, no header,
// read and written field by field; the slot texts and default save names.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"
#include "System/Win32Files.h"
#include "UI/Frame/BL_GameUI.h"

using Zelkor::ZK;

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
    bytes[388] = m_bSkirmish ? 1 : 0;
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

std::tm BLGameUI::LocalTime() {
    if (s_pLocalTime)
        return s_pLocalTime();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

namespace {

int LevelNumber(const std::string& levelName) {
    int level = 0;
    if (std::sscanf(levelName.c_str(), "level%d", &level) != 1)
        level = 0;
    return level;
}

bool SkirmishGame() {
    return g_pGameState && g_pGameState->IsSkirmish();
}

// The whole buffer, or false. The bytes go to a file beside it, flushed to
// the disk, which then replaces the file: a crash or a kill during the write
// leaves the old records whole.
bool WriteDurably(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    const std::string native = Platform::ResolveNewPath(temporary);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ok = ::close(fd) == 0 && ok;
    if (!ok || !MoveFileExA(temporary.c_str(), path.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string BLGameUI::SaveSlotsPath() {
    SEUserProfileManager* manager = SEUserProfileManager::Get();
    if (!manager || !manager->GetCurrentProfile())
        return std::string();
    return manager->GetCurrentProfile()->GetSavesDir() + "info.sav";
}

void BLGameUI::ReadSaveSlotsFrom(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::uint8_t> whole(BLSaveSlotInfo::Bytes * NumSaveSlots, 0);
    if (bytes)
        std::memcpy(whole.data(), bytes, std::min(size, whole.size()));
    for (int i = 0; i < NumSaveSlots; ++i) {
        const std::size_t offset = static_cast<std::size_t>(i) * BLSaveSlotInfo::Bytes;
        m_aSaveSlots[i].ReadFrom(whole.data() + offset, BLSaveSlotInfo::Bytes);
        // A record the file does not reach at all is a slot never saved.
        if (offset >= size && !m_aSaveSlots[i].m_szTitle[0])
            std::strcpy(m_aSaveSlots[i].m_szTitle, "empty");
    }
}

void BLGameUI::ReadSaveSlotsInfo() {
    ReleaseThumbnails();
    const std::string path = SaveSlotsPath();
    FILE* file = path.empty() ? nullptr : Platform::OpenFile(path.c_str(), "rb");
    if (!file) {
        if (!path.empty())
            BL_Util::MakeDirectory(path, true);
        for (BLSaveSlotInfo& slot : m_aSaveSlots) {
            slot = BLSaveSlotInfo();
            std::strcpy(slot.m_szTitle, "empty");
        }
    } else {
        std::vector<std::uint8_t> bytes(BLSaveSlotInfo::Bytes * NumSaveSlots, 0);
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ReadSaveSlotsFrom(bytes.data(), got);
    }
    if (path.empty())
        return;
    const std::string folder = path.substr(0, path.size() - std::strlen("info.sav"));
    for (int k = 0; k < NumSaveSlots; ++k) {
        char thumbnail[32];
        std::snprintf(thumbnail, sizeof thumbnail, "Slot%02d\\small_image.tga", k + 1);
        const std::string file = folder + thumbnail;
        if (ZK.FileSystem.FileExists(file))
            m_aSaveSlots[k].m_pThumbnail = ZK.LoadTexture(file.c_str(), 0);
    }
}

void BLGameUI::WriteSaveSlotInfo(const std::string& name, int index) {
    if (index < 0 || index >= NumSaveSlots)
        return;
    const std::tm local = LocalTime();
    BLSaveSlotInfo& slot = m_aSaveSlots[index];
    Zelkor::ZKTexture* const thumbnail = slot.m_pThumbnail;
    slot = BLSaveSlotInfo();
    slot.m_pThumbnail = thumbnail;
    std::snprintf(slot.m_szTitle, sizeof slot.m_szTitle, "Level %d %04d.%02d.%02d %02d:%02d:%02d",
                  LevelNumber(g_GameSettings.LevelName), local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::strncpy(slot.m_szName, name.c_str(), sizeof slot.m_szName - 1);
    slot.m_bSkirmish = SkirmishGame() ? 1 : 0;

    const std::string path = SaveSlotsPath();
    if (path.empty())
        return;
    BL_Util::MakeDirectory(path, true);
    std::vector<std::uint8_t> bytes(BLSaveSlotInfo::Bytes * NumSaveSlots, 0);
    for (int i = 0; i < NumSaveSlots; ++i)
        m_aSaveSlots[i].WriteTo(bytes.data() + i * BLSaveSlotInfo::Bytes);
    // A failed write is not reported: the records in memory keep the new values.
    WriteDurably(path, bytes);
}

const BLSaveSlotInfo* BLGameUI::GetSaveSlotInfo(int index) const {
    return index >= 0 && index < NumSaveSlots ? &m_aSaveSlots[index] : nullptr;
}

std::string BLGameUI::GetSaveSlotText(int index) const {
    const BLSaveSlotInfo* slot = GetSaveSlotInfo(index);
    if (!slot)
        return std::string();
    return slot->m_szName[0] ? slot->m_szName : slot->m_szTitle;
}

std::string BLGameUI::GetDefaultSaveName() const {
    const std::tm local = LocalTime();
    std::string text;
    if (SkirmishGame()) {
        text = GetSkirmishMapText(g_GameSettings.LevelName);
    } else {
        char level[32];
        std::snprintf(level, sizeof level, " %d", LevelNumber(g_GameSettings.LevelName));
        text = FindUITemplate("HUDTxtLevel", true)->Text + level;
    }
    // Day, month and the full year, as a Russian reader writes a date: a
    // two-digit year first ("26.12.17") read as the 26th of December 2017.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " %02d.%02d.%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return text + stamp;
}

std::string BLGameUI::GetSkirmishMapText(const std::string& levelName) const {
    for (int i = 0; i <= 98; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "HUDTxtCreateSkirmishMap%02d", i);
        const BLUITemplate* record = FindUITemplate(key, false);
        if (!record)
            break;
        if (strcasecmp(record->UserString.c_str(), levelName.c_str()) == 0)
            return record->Text;
    }
    return levelName;
}
