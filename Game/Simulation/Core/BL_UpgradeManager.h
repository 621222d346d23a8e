// The upgrades: one record per numbered improvement a player researches in a
// building or a mission grants, which also gives the cost and cooldown of the
// player's abilities. All records live in one global list read from the
// "Upgrades" element of "Media\Units\settings.xml" after the unit templates.
#pragma once

#include "Foundation/Base/BL_Singleton.h"
#include "Foundation/Data/TXMLDoc.h"

#include <memory>
#include <string>
#include <vector>

class BLUpgrade {
public:
    static constexpr int NumTypes = 17;

    virtual ~BLUpgrade() = default;
    // Upgrades are data: nothing of them goes into a saved game.
    virtual TXMLNode* Save(TXMLNode* /*parent*/) { return nullptr; }
    // Reads the record's attributes; false when one is out of range (the
    // record is reported and must not be used).
    virtual bool Load(TXMLNode* node);

    std::string Name;
    int Type = 0;          // 0 to 16, the number the game logic tests
    int IncArmorDelta = 0; // armour added, or the value set (the mines of type 4)
    int Price = 0;         // minerals paid when a building orders it
    int Cost = 0;          // minerals paid for each use of the ability it defines
    float Cooldown = 0.0f; // seconds of waiting after each use of the ability
    std::string Icon = "UpgradeCommon";
};

class BLUpgradeManager : public BLSingleton {
public:
    BLUpgradeManager() { Attach(s_pInstance, this); }
    ~BLUpgradeManager() override { Detach(s_pInstance, this); }
    virtual TXMLNode* Save(TXMLNode* /*parent*/) { return nullptr; }
    // Appends one record per child element of "Upgrades", whatever its name.
    virtual void Load(TXMLNode* node);

    // The first record of that name (case-sensitive), or null.
    BLUpgrade* FindUpgradeByName(const std::string& name) const;
    // The first record of that type, or null.
    BLUpgrade* FindUpgrade(int type) const;

    std::vector<std::unique_ptr<BLUpgrade>> m_Upgrades;

    static inline BLUpgradeManager* s_pInstance = nullptr;
};

inline BLUpgradeManager*& g_pBLUpgradeManager = BLUpgradeManager::s_pInstance;
