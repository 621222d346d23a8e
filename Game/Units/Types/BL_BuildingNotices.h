// What a building tells the floors above the units: the computer players hear
// that it leaves their lists (AI/BL_Brain.cpp), the HUD shows a finished
// upgrade (UI/HUD/BL_HUDInterface.cpp).
#pragma once

#include <string>

class BLBrain;
class BLBuildingUnit;
class BLUnit;

// No brain keeps the building in its lists.
void BLBrainsForgetBuilding(const BLBuildingUnit* building);
// The brain's own reaction to one of its buildings leaving the tech tree.
void BLBrainHearBuildingRemoved(BLBrain& brain, BLUnit* building);

// True when a HUD is there to show messages.
bool BLHUDShowsMessages();
// "<upgrade complete>: <the upgrade's shown name>" for 5 s in yellow; the
// name is the upgrade's interface key, shown itself when it has no text.
void BLHUDAnnounceUpgrade(const std::string& upgradeName);
