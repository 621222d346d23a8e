// Stand-in: the computer player's brain. It is made for the computer player,
// keeps its player and enabled flag, and holds the reaction list its units'
// reactions share; its tasks, saved state, debug drawing and the missions'
// requests do nothing yet.
#pragma once

#include <string>
#include <vector>

#include "App/Data/TXMLDoc.h"
#include "Units/Model/BL_Unit.h"

class BLGroup;
class BLPlayer;

class BLBrain {
public:
    virtual ~BLBrain() = default;
    virtual void SetPlayer(BLPlayer* player) { m_pPlayer = player; }
    virtual void Create() {}
    virtual void SetEnable(bool enable) { m_bEnabled = enable; }
    virtual void TickTaskTimers(float) {}
    virtual void RunDueTasks() {}
    virtual void OnBuildingAdded(BLUnit*) {}
    virtual void OnBuildingRemoved(BLUnit*) {}
    virtual void SaveState(TXMLNode*) {}
    virtual void LoadState(TXMLNode*) {}
    virtual void DebugDraw(int, int) {}
    // Mission requests: the group's buildings produce no more; units handed
    // to a group (the number given).
    virtual void DisableToBuildInBuildingsOfGroup(const std::string&) {}
    virtual int AllocateUnitsForGroup(BLGroup*, int, float, float, float) { return 0; }

    BLPlayer* m_pPlayer = nullptr;
    bool m_bEnabled = true;
    std::vector<BLReactionEntry> m_Reactions;
};
