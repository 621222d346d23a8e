// A check point of the mission: a named spawn point that a mission opens to
// the player, who may then send his selection there.
#pragma once

#include <string>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Data/TXMLDoc.h"

class BLSpawnPoint;

class BLCheckPoint : public BLBaseObject {
public:
    BLCheckPoint() = default;
    BLCheckPoint(const std::string& name, bool isCancel) : m_sName(name), m_bIsCancel(isCancel) {}
    ~BLCheckPoint() override = default;

    // The built-in "Cancel" is never written.
    TXMLNode* Save(TXMLNode* parent) override;
    // Reads the name and finds the spawn point of that name (reported when missing).
    void Load(TXMLNode* node) override;
    const std::string& GetName() const { return m_sName; }

    std::string m_sName;
    BLSpawnPoint* m_pSpawnPoint = nullptr; // the logic core's, not owned
    bool m_bIsCancel = false;
};
