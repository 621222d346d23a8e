// The computer brain as the player, the match and the mission commands reach
// it. A player owns its brain (BLPlayer::m_pBrain) without seeing its class:
// the brain's module makes it, deletes it and carries out these calls
// (AI/BL_Brain.cpp).
#pragma once

#include <memory>
#include <string>

class BLBrain;
class BLBuildingUnit;
class BLGroup;
class BLPlayer;
class BLUnit;
class TXMLNode;

// Deleting a brain takes its class, which only the brain's module knows.
namespace std {
template <> struct default_delete<BLBrain> {
    constexpr default_delete() noexcept = default;
    template <typename Derived> default_delete(const default_delete<Derived>&) noexcept {}
    void operator()(BLBrain* brain) const;
};
} // namespace std

namespace BLPlayerBrain {

// A new brain, not yet bound to a player.
std::unique_ptr<BLBrain> Make();
// Binds the brain to its player and sets up its tasks.
void Start(BLBrain& brain, BLPlayer* player);
bool IsEnabled(const BLBrain& brain);
// Switches the brain on; restoring is true when a loaded game does it.
void SetEnable(BLBrain& brain, bool restoring);
// One frame of the brain's schedule: its task timers, then the tasks that fell due.
void RunTasks(BLBrain& brain, float frameTime);
void OnBuildingAdded(BLBrain& brain, BLUnit* building);
void OnBuildingRemoved(BLBrain& brain, BLUnit* building);
// No brain keeps the building in its lists (it is being deleted).
void ForgetBuilding(const BLBuildingUnit* building);
void OnGroupDeleted(BLBrain& brain, BLGroup* group);
void SaveState(BLBrain& brain, TXMLNode* parent);
void LoadState(BLBrain& brain, TXMLNode* parent);
void DisableToBuildInBuildingsOfGroup(BLBrain& brain, const std::string& name);
int AllocateUnitsForGroup(BLBrain& brain, BLGroup* group, int count);
void DebugDraw(BLBrain& brain, int x, int y);

} // namespace BLPlayerBrain
