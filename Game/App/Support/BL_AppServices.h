// The application's service holder. For now it holds the two network logs;
// the entity-map cache, the profile manager and the network object registry
// join it with the parts of the game that use them.
#pragma once

#include <memory>

#include "App/Support/Logger.h"

class BLAppServices {
public:
    // Creates (and empties) "network_log.txt" and "network_stats.txt" in the
    // user's log folder.
    BLAppServices();

    Logger_t& GetNetworkLog() { return *m_pNetworkLog; }
    Logger_t& GetNetworkStatsLog() { return *m_pNetworkStatsLog; }

private:
    std::unique_ptr<Logger_t> m_pNetworkLog;
    std::unique_ptr<Logger_t> m_pNetworkStatsLog; // nothing writes to it
};
