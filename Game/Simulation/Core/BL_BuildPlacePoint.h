// A build place, a spawn point where buildings of given classes may go. It is
// free, or freed long enough ago, before the computer player builds on it again.
#pragma once

#include <string>
#include <vector>

#include "Simulation/Core/BL_SpawnPoint.h"

class BLBuildPlacePoint : public BLSpawnPoint {
public:
    // A place freed less than this many seconds of game time ago is not offered.
    static constexpr float ReuseDelay = 30.0f;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    bool IsBuildPlace() const override { return true; }
    void SetFree(bool free) override;
    bool IsAvailable() const override;
    const std::string& GetGroupName() const { return m_sGroupName; }
    bool HasBuildingClass(int typeId) const;

    std::vector<int> m_BuildingClasses; // unit type ids, in file order
    // The class names as read, beside the ids: written back as they came.
    std::vector<std::string> m_BuildingClassNames;
    std::string m_sGroupName;
    bool m_bFree = true;
    float m_fFreedAt = 0.0f; // game seconds
};
