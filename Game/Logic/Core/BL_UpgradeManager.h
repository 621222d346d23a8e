// Stand-in: the upgrades of the unit settings; keeps the element it loaded.
#pragma once

#include "App/Base/BL_Singleton.h"
#include "App/Data/TXMLDoc.h"

#include <vector>

// One upgrade as the orders read it: its type (0 to 16), value, price and
// cooldown time in seconds.
struct BLUpgrade {
    int Type = 0;
    int Value = 0;
    int Price = 0;
    float CooldownTime = 0.0f;
};

class BLUpgradeManager : public BLSingleton {
public:
    BLUpgradeManager() { Attach(s_pInstance, this); }
    ~BLUpgradeManager() override { Detach(s_pInstance, this); }
    virtual void Load(TXMLNode* node) { m_Element.Keep(node); }
    // The upgrade of that type, or null (none are read yet; tests add them).
    const BLUpgrade* FindUpgrade(int type) const {
        for (const BLUpgrade& upgrade : m_Upgrades)
            if (upgrade.Type == type)
                return &upgrade;
        return nullptr;
    }

    std::vector<BLUpgrade> m_Upgrades;

    TXMLKeptElement m_Element;

    static inline BLUpgradeManager* s_pInstance = nullptr;
};

inline BLUpgradeManager*& g_pBLUpgradeManager = BLUpgradeManager::s_pInstance;
