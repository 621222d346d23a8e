// Stand-in: the upgrades of the unit settings.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLUpgradeManager : public BLSingleton {
public:
    BLUpgradeManager() { Attach(s_pInstance, this); }
    ~BLUpgradeManager() override { Detach(s_pInstance, this); }

    static inline BLUpgradeManager* s_pInstance = nullptr;
};

inline BLUpgradeManager*& g_pBLUpgradeManager = BLUpgradeManager::s_pInstance;
