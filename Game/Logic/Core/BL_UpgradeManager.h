// Stand-in: the upgrades of the unit settings; keeps the element it loaded.
#pragma once

#include "App/Base/BL_Singleton.h"
#include "App/Data/TXMLDoc.h"

class BLUpgradeManager : public BLSingleton {
public:
    BLUpgradeManager() { Attach(s_pInstance, this); }
    ~BLUpgradeManager() override { Detach(s_pInstance, this); }
    virtual void Load(TXMLNode* node) { m_Element.Keep(node); }

    TXMLKeptElement m_Element;

    static inline BLUpgradeManager* s_pInstance = nullptr;
};

inline BLUpgradeManager*& g_pBLUpgradeManager = BLUpgradeManager::s_pInstance;
