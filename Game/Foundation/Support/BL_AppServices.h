// The application's service holder: the two network logs, the user profiles'
// manager and the network object registry, made at start-up and destroyed at
// clean-up. The entity-map cache joins it with the part of the game that uses it.
#pragma once

#include <memory>

#include "Foundation/Support/Logger.h"

class SEUserProfileManager;

class BLAppServices {
public:
    // Creates (and empties) "network_log.txt" and "network_stats.txt" in the
    // user's log folder, the network object registry and the profile manager
    // (which selects the last profile or makes "Player").
    BLAppServices();
    // Saves the current profile (the manager's destructor) and drops the registry.
    ~BLAppServices();
    BLAppServices(const BLAppServices&) = delete;
    BLAppServices& operator=(const BLAppServices&) = delete;

    Logger_t& GetNetworkLog() { return *m_pNetworkLog; }
    Logger_t& GetNetworkStatsLog() { return *m_pNetworkStatsLog; }
    SEUserProfileManager* GetProfileManager() { return m_pProfileManager.get(); }

private:
    std::unique_ptr<Logger_t> m_pNetworkLog;
    std::unique_ptr<Logger_t> m_pNetworkStatsLog; // nothing writes to it
    std::unique_ptr<SEUserProfileManager> m_pProfileManager;
};
