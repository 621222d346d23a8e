// Stand-in: a player's tech tree. It registers building classes and answers
// every building as accessible until the building hierarchy is built.
#pragma once

#include <string>
#include <vector>

class BLUnit;

class BLHierarchy {
public:
    virtual ~BLHierarchy() = default;
    // A production building class the tree knows (one entry per class).
    virtual void NewBuiding(int unitType) { m_Classes.push_back(unitType); }
    // The classes are all known: the tree links its entries.
    virtual void FinishSetup() { m_bSetUp = true; }
    virtual void AddBuilding(BLUnit*) {}
    virtual void RemoveBuilding(BLUnit*) {}
    virtual bool IsBuildingAccessible(int /*unitType*/) const { return true; }
    virtual std::string GetBuildingEntryName(int /*unitType*/) const { return ""; }

    std::vector<int> m_Classes;
    bool m_bSetUp = false;
};
