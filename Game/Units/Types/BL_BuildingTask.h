// One entry of a production building's queue: a unit or an upgrade being
// made, with its time and price. The building owns its tasks and writes them
// as "Task" elements under its saved state.
#pragma once

#include <string>

#include "Foundation/Data/TXMLDoc.h"

struct BLUpgrade;

class BLBuildingTask {
public:
    virtual ~BLBuildingTask() = default;

    // The "Task" element: TaskType, UnitClass, Time, Price, Started,
    // FoodReserved (only when false for a started unit task), GroupName
    // (attribute str) and, for an upgrade, Upgrade (attribute str).
    TXMLNode* Save(TXMLNode* parent) const;
    // Each value defaults to the task's current one.
    void Load(TXMLNode* node);

    int TaskType = 0; // 0 a unit, 1 an upgrade
    int UnitClass = 54;
    float Time = 0.0f;
    float Price = 0.0f;
    bool Started = false;
    // A unit task's start booked its food with the player (it may start
    // short of food and book none); the end and a cancel give back only this.
    bool FoodReserved = false;
    std::string GroupName;
    const BLUpgrade* Upgrade = nullptr;
};
