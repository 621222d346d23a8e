// The game's logs: the main, path and sound logs made on first use, and the
// network logs of the service holder, all in the user's log folder (the XDG
// state folder, where the game's "bin\" folder held them).
#include <memory>
#include <mutex>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"

namespace BL_Util {

namespace {

struct GameLogs {
    std::mutex Lock;
    // Destroyed at exit in reverse order of creation.
    std::vector<std::unique_ptr<Logger_t>> Created;
    Logger_t* Main = nullptr;
    Logger_t* Path = nullptr;
    Logger_t* Sound = nullptr;

    ~GameLogs() { Close(); }
    void Close() {
        while (!Created.empty())
            Created.pop_back();
        Main = Path = Sound = nullptr;
    }
    Logger_t& Get(Logger_t*& log, const char* fileName) {
        std::lock_guard<std::mutex> hold(Lock);
        if (!log) {
            Created.push_back(std::make_unique<Logger_t>(g_GameSettings.StateDir + fileName));
            log = Created.back().get();
        }
        return *log;
    }
};

GameLogs& Logs() {
    static GameLogs logs;
    return logs;
}

} // namespace

Logger_t& GetMainLog() {
    return Logs().Get(Logs().Main, "main_log.txt");
}

Logger_t& GetPathLog() {
    return Logs().Get(Logs().Path, "path_log.txt");
}

Logger_t& GetSoundLog() {
    return Logs().Get(Logs().Sound, "sound_log.txt");
}

void CloseGameLogs() {
    std::lock_guard<std::mutex> hold(Logs().Lock);
    Logs().Close();
}

} // namespace BL_Util

BLAppServices::BLAppServices()
    : m_pNetworkLog(std::make_unique<Logger_t>(g_GameSettings.StateDir + "network_log.txt")),
      m_pNetworkStatsLog(
          std::make_unique<Logger_t>(g_GameSettings.StateDir + "network_stats.txt")) {
    BLNetBaseObject::CreateRegistry();
    m_pProfileManager = std::make_unique<SEUserProfileManager>();
}

BLAppServices::~BLAppServices() {
    m_pProfileManager.reset();
    BLNetBaseObject::DestroyRegistry();
}
