// The application's unit list: every live unit ordered side 0, side 1, neutral,
// with the three positions where the sides begin. Every change happens under
// the path worker's lock, which the worker thread holds while it reads units.
// Also the units the time portals let out and the walks the world's fires and
// fog of war ask for.
#include <algorithm>
#include <cmath>
#include <vector>

#include "AI/BL_Brain.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// Takes the path worker's (re-entrant) lock for a scope when a worker thread exists.
class WorkerLock {
public:
    // The worker is remembered here, so the destructor unlocks the very object this scope locked,
    // even if g_pBLGameProcess changes in between. Without a game process or a worker thread
    // m_pWorker stays null and both ends do nothing.
    WorkerLock() {
        BLProcessWorker* worker = g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
        if (worker && worker->HasThread()) {
            m_pWorker = worker;
            m_pWorker->Lock();
        }
    }
    ~WorkerLock() {
        if (m_pWorker)
            m_pWorker->Unlock();
    }
    // A copy would unlock a second time for a single Lock.
    WorkerLock(const WorkerLock&) = delete;
    WorkerLock& operator=(const WorkerLock&) = delete;

private:
    BLProcessWorker* m_pWorker = nullptr;
};

// 0 side 0, 1 side 1, 2 neutral.
int SideOrder(int side) {
    // Any side other than 0 and 1 counts as neutral, so a side of -1 sorts behind both players'
    // sides instead of before them.
    return side == 0 ? 0 : side == 1 ? 1 : 2;
}

} // namespace

// Compares by side, then unit type, then squad; the first difference decides. A side 1 unit of
// type 7 goes before a neutral unit of type 2, because the type is read only within one side.
bool BLGameApplication::UnitGoesBefore(const BLUnit* a, const BLUnit* b) {
    const int sideA = SideOrder(a->enCombatSide), sideB = SideOrder(b->enCombatSide);
    if (sideA != sideB)
        return sideA < sideB;
    if (a->m_iUnitType != b->m_iUnitType)
        return a->m_iUnitType < b->m_iUnitType;
    // With squads off, units of one side and type are equal here, and the stable sort leaves them
    // in the order they were added.
    if (!g_GameSettings.g_UseSquads)
        return false;
    // Within one type, squad members by squad number, then the units without a
    // squad: a strict weak order whatever the mix.
    const bool squadA = a->m_iSquad >= 0, squadB = b->m_iSquad >= 0;
    if (squadA != squadB)
        return squadA;
    // Two units without a squad are equal, so neither goes before the other. Squads 5, -1 and 2
    // end up as 2, 5, -1.
    return squadA && a->m_iSquad < b->m_iSquad;
}

void BLGameApplication::AddUnit(BLUnit* unit) {
    WorkerLock lock;
    // A unit made while the unit pass walks the list joins after the pass.
    if (m_bInUnitPass) {
        // The flag is read under the lock. Until AddPendingUnits runs, the unit is in neither
        // m_Units nor the side segments, so the pass's walk and the stored positions stay as they
        // are.
        m_PendingUnits.push_back(unit);
        return;
    }
    m_Units.push_back(unit);
    SortUnitsBySide();
}

// Moves the waiting units over in one batch and sorts once for all of them. It must run outside
// the unit pass, since it changes the list the pass walks.
void BLGameApplication::AddPendingUnits() {
    if (m_PendingUnits.empty())
        return;
    WorkerLock lock;
    for (BLUnit* unit : m_PendingUnits)
        m_Units.push_back(unit);
    m_PendingUnits.clear();
    SortUnitsBySide();
}

// Drops the pointer from every list kept here and from the camera that may follow it; the unit
// itself is not deleted. Removal keeps the order, so no sort is needed, but a side may have begun
// at the removed unit, so the positions must be found again before the lock is released.
void BLGameApplication::RemoveUnit(BLUnit* unit) {
    WorkerLock lock;
    m_Units.remove(unit);
    std::erase(m_PendingUnits, unit);
    std::erase(m_UnitArray, unit);
    std::erase(m_DrawnDeadUnits, unit);
    std::erase(m_FadingUnits, unit);
    BLStrategicCamera::StopFollowing(unit);
    RebuildSideSegments();
}

// Sorting moves the units about while the stored side positions stay with their old elements, so
// the two steps belong together under one lock. The callers that already hold it rely on the lock
// being re-entrant.
void BLGameApplication::SortUnitsBySide() {
    WorkerLock lock;
    m_Units.sort(UnitGoesBefore); // a stable merge sort
    RebuildSideSegments();
}

// Finds the three side positions in one walk and relies on the list being sorted by side.
// Neighbouring positions bound each side's range: with two side 0 units and one neutral, position
// 0 is the first unit and positions 1 and 2 are both the neutral one, which makes side 1 an empty
// range.
void BLGameApplication::RebuildSideSegments() {
    WorkerLock lock;
    // Sides behind the last unit keep the list's end, so their ranges are empty and an empty list
    // needs no special case.
    for (auto& begin : m_SideBegins)
        begin = m_Units.end();
    int index = 0;
    for (auto it = m_Units.begin(); it != m_Units.end() && index <= 2; ++it) {
        const int order = SideOrder((*it)->enCombatSide);
        // This side's beginning is already known.
        if (order < index)
            continue;
        // A side without units gets the same position as the next side that has some, so a jump
        // from order 0 to order 2 fills positions 1 and 2 together.
        for (; index <= order; ++index)
            m_SideBegins[index] = it;
    }
    // The grid is refreshed last because it is handed the new positions.
    BLUnitGrid::Instance().Refresh(m_Units, m_SideBegins);
}

// Takes 0, 1 or -1 for neutral; any other value selects the whole list. Use it with
// GetSideUnitsEnd for the same side, as the two only form a range together.
BLGameApplication::UnitList::iterator BLGameApplication::GetSideUnitsBegin(int side) {
    switch (side) {
    case 0:
        return m_SideBegins[0];
    case 1:
        return m_SideBegins[1];
    case -1:
        return m_SideBegins[2];
    default:
        return m_Units.begin();
    }
}

// A side ends where the next one begins. The neutral units are last, so they share the list's end
// with the whole-list case.
BLGameApplication::UnitList::iterator BLGameApplication::GetSideUnitsEnd(int side) {
    switch (side) {
    case 0:
        return m_SideBegins[1];
    case 1:
        return m_SideBegins[2];
    default:
        return m_Units.end();
    }
}

// The target belongs to m_SquareTargets: UpdateSquareTargets deletes it once it is no longer in
// use, so a caller must neither delete it nor keep the pointer beyond that.
BLSquareAttackTarget* BLGameApplication::CreateSquareAttackTarget(const D3DXVECTOR3& point) {
    auto* target = new BLSquareAttackTarget();
    target->SetActiveState(3);
    target->m_iTargetState = 2;
    target->SetPosition(point);
    m_SquareTargets.push_back(target);
    return target;
}

// Without force only the units that can be controlled over the network change; force takes in the
// others too. Units that are not targetable are left alone either way.
void BLGameApplication::SetAllUnitsOwnership(bool own, bool force) {
    for (BLUnit* unit : m_Units)
        if (unit->IsTargetable() && (unit->IsNetworkControllable() || force))
            unit->SetOwnership(own ? BLOwnership::LocalCounted : BLOwnership::Outside, 1);
}

// The order matters: first the network-controllable units go outside, then the groups refresh
// their units' modes, and last the buildings and bunkers become locally owned, overriding whatever
// the first two steps gave them.
void BLGameApplication::RestoreUnitsOwnership() {
    if (m_Units.empty())
        return;
    SetAllUnitsOwnership(false, false);
    if (g_pBLAI)
        for (BLGroup* group : g_pBLAI->m_Groups)
            if (group)
                group->RefreshUnitsMode();
    for (BLUnit* unit : m_Units)
        if (unit->m_iUnitKind == BLUnitKind::Building || unit->m_iUnitKind == BLUnitKind::Bunker)
            unit->SetOwnership(BLOwnership::LocalCounted, 1);
}

// ---- The units the time portals let out ----

const BLUpgrade* BLGameApplication::FindPortalUpgrade(int upgrade) const {
    return g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgrade(upgrade) : nullptr;
}

// Turns a ghost into a real unit and sends it walking. The group is the ghost's target group, else
// a temporary one for a computer player, else the owner's main group. Without a group nothing
// happens at all, not even the flash.
void BLGameApplication::ReleaseGhostUnit(BLTimeGhost& ghost) {
    constexpr float RadiansToDegrees = 57.29578f;
    constexpr float Pi = 3.14159265f;
    BLGroup* group = ghost.m_pTargetGroup;
    if (!group && ghost.m_bGiveToComputer) {
        group = BLScript::GetOrCreateGroup(BLTimeGhost::ComputerGroupName, ghost.m_iPlayer);
        if (group)
            group->SetRelationMode(true);
    } else if (!group) {
        BLPlayer* owner = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(ghost.m_iPlayer) : nullptr;
        group = owner ? owner->m_pMainGroup : nullptr;
    }
    if (!group)
        return;
    // The flash comes before the unit is made, so it shows even when the creation fails.
    ghost.Flash();
    BLUnit* unit = g_pBLAllUnits ? g_pBLAllUnits->CreateUnit(ghost.Row().UnitType, "TimeGhost",
                                                             ghost.m_iPlayer, false)
                                 : nullptr;
    if (!unit)
        return;
    // The ghost keeps its direction in radians while the unit's rotation takes degrees: a
    // direction of 1.5708 becomes 90.
    const float degrees = ghost.m_fDirection * RadiansToDegrees;
    unit->SetPosition(ghost.m_vPosition);
    unit->SetRotation(D3DXVECTOR3(0.0f, degrees, 0.0f));
    unit->SetFootprintEnabled(false);
    // Starts invisible, so that the fade brings the unit in from nothing.
    unit->SetAlpha(0.0f);
    unit->SetFadeMode(BLUnit::FadeIn);
    unit->m_bStasisAllowed = false; // a ghost cannot be put in stasis
    unit->SetNoWalkAsSoonAsPossible(true);
    if (g_pUnitRoster)
        g_pUnitRoster->AddUnit(unit);
    group->AddUnit(unit);
    // The temporary group only carries the unit to the player's brain and is deleted by name
    // afterwards, with or without a brain to take it. The name test keeps a target group of
    // another name out of this hand-over.
    if (ghost.m_bGiveToComputer && group->m_sName == BLTimeGhost::ComputerGroupName) {
        BLPlayer* owner = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(ghost.m_iPlayer) : nullptr;
        if (owner && owner->m_pBrain)
            owner->m_pBrain->GiveGroupMe(group);
        BLScript::DeleteGroup(BLTimeGhost::ComputerGroupName);
    }

    // Picks a random point in the half circle ahead of the end point: up to DestinationReach away
    // and at most 90 degrees to either side of the ghost's direction. Sine goes to x and cosine to
    // z, so direction 0 points along +z: an angle of 0 and a distance of 10 add (0, 0, 10).
    const float d = Zelkor::ZK.Math.GetRandomMinMax(0.0f, BLTimeGhost::DestinationReach);
    const float psi = Zelkor::ZK.Math.GetRandomMinMax(ghost.m_fDirection - Pi / 2.0f,
                                                      ghost.m_fDirection + Pi / 2.0f);
    const D3DXVECTOR3 wish =
        ghost.m_vEndPoint + D3DXVECTOR3(d * std::sin(psi), 0.0f, d * std::cos(psi));
    D3DXVECTOR3 point = wish;
    if (g_pBLAI) {
        point = g_pBLAI->GetWalkablePointWithColl(unit, wish);
        // The zero vector is the search's answer for no point found. The wished point is used
        // then, as the unit would otherwise walk to the map's origin.
        if (point == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
            BL_Util::GetMainLog().Message(
                "BLTimeGhost::BornUnit EndPoint return (0,0,0) for unit %s (class %s) end move "
                "point will be set to %g,%g,%g",
                unit->m_sName.c_str(), BLAllUnits::GetTypeName(ghost.Row().UnitType), wish.x,
                wish.y, wish.z);
            point = wish;
        }
        const float dx = point.x - wish.x, dz = point.z - wish.z;
        BL_Util::GetMainLog().Message(
            "BLTimeGhost::BornUnit - unit %s, difference between original and and point is "
            "%goriginal point (%g,%g,%g) EndPoint(%g,%g,%g)",
            unit->GetIdString().c_str(), std::sqrt(dx * dx + dz * dz), point.x, point.y, point.z,
            wish.x, wish.y, wish.z);
        g_pBLAI->SendUnitToPoint(unit, point);
    }
    // Switched off once more after the point search and the walk order, so the footprint ends up
    // off whatever they did to it.
    unit->SetFootprintEnabled(false);
    ghost.m_vLastDestination = point;
    // Mana serves as the unit's clock: it starts at 100 and falls at 100 / lifetime, so a lifetime
    // of 20 gives a rate of -5 and uses it up in 20. A lifetime of zero or less leaves the mana
    // alone and avoids the division by zero.
    const float lifetime = ghost.Row().Lifetime;
    if (lifetime > 0.0f) {
        unit->SetManaRegenSpeed(-100.0f / lifetime);
        unit->SetCurrentMana(100.0f);
    }
}

// Returns null, with nothing created, when the player has no main group or there is no unit
// factory. Unlike the ghost's direction, the angle comes in degrees and goes to the rotation
// unchanged.
BLUnit* BLGameApplication::CreateReturnHero(int unitType, int player, const D3DXVECTOR3& portal,
                                            float degrees) {
    BLPlayer* owner = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(player) : nullptr;
    BLGroup* group = owner ? owner->m_pMainGroup : nullptr;
    if (!group || !g_pBLAllUnits)
        return nullptr;
    BLUnit* hero = g_pBLAllUnits->CreateUnit(unitType, "", player, false);
    if (!hero)
        return nullptr;
    D3DXVECTOR3 place = g_pBLAI ? g_pBLAI->GetWalkablePointWithColl(hero, portal) : portal;
    // No free point found: the hero stands at the portal.
    if (place == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        place = portal;
    hero->SetPosition(place);
    hero->SetRotation(D3DXVECTOR3(0.0f, degrees, 0.0f));
    hero->SetAlpha(0.0f);
    hero->SetFadeMode(BLUnit::FadeIn);
    // The hero's graph plays its arrival while this is set.
    hero->m_bTimeReturnRequest = true;
    if (g_pUnitRoster)
        g_pUnitRoster->AddUnit(hero);
    group->AddUnit(hero);
    return hero;
}

// ---- The units as the world's fires and fog of war see them ----

void BLGameApplication::ForEachTargetWithinXZ(const D3DXVECTOR3& point, float radius,
                                              const std::function<void(BLUnit*)>& visit) {
    // A copy: a visit may change the unit list.
    const std::vector<BLUnit*> units(m_Units.begin(), m_Units.end());
    // Units added by a visit are not in the copy and are not visited. The tests run right before
    // each visit, so a unit that an earlier visit put outside or made untargetable is passed over.
    for (BLUnit* unit : units)
        if (unit && unit->GetOwnership() != BLOwnership::Outside && unit->IsTargetable() &&
            BL_Util::IsWithinRadiusXZ(unit->GetPosition(), point, radius))
            visit(unit);
}

void BLGameApplication::AlertUnitsNearSegment(const D3DXVECTOR3& point, const D3DXVECTOR3& previous,
                                              float distance) {
    if (g_pBLAI)
        g_pBLAI->ProcessUnitsNearSegment(point, previous, distance);
}

// Without a local player the answer is side 0.
int BLGameApplication::LocalCombatSide() const {
    BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    return local ? local->m_iCombatSide : 0;
}

// Players are looked up by their number, not by their place in the list, and empty places are
// passed over. An unknown player is nobody's ally.
bool BLGameApplication::IsPlayerAllyOf(int player, int owner) const {
    if (!g_pBLGameProcess)
        return false;
    for (auto& candidate : g_pBLGameProcess->m_Players)
        if (candidate && candidate->m_iNumber == player)
            return candidate->IsAlly(owner);
    return false;
}

// Appends to both lists without clearing them, so calls for several ranges add up. The range takes
// the same values as GetSideUnitsBegin: 0, 1, -1 for neutral, anything else for all units.
void BLGameApplication::CollectFogViewers(int range, int localSide,
                                          std::vector<BLFogViewer>& viewers,
                                          std::vector<BLRevealedArea>& revealed) {
    const auto end = GetSideUnitsEnd(range);
    for (auto it = GetSideUnitsBegin(range); it != end; ++it) {
        BLUnit* unit = *it;
        if (!unit)
            continue;
        const D3DXVECTOR3 position = unit->GetPosition();
        // A unit of another side that is attacking one of the local side's units gives itself
        // away: it adds a revealed area around its own position and is done.
        if (g_GameSettings.e_LineOfSightEnable && unit->enCombatSide != localSide &&
            unit->IsTargetable()) {
            BLUnit* enemy = unit->GetCurrentEnemy();
            if (enemy && enemy->enCombatSide == localSide &&
                unit->m_iUnitState == BLUnitState::Attack) {
                // The radius is twice the collision radius but at least 300: a collision radius of
                // 100 gives 300, one of 200 gives 400.
                revealed.push_back({position.x, position.z,
                                    std::max(2.0f * unit->m_fCollisionRadius, 300.0f), 1.5f});
                continue;
            }
        }
        const BLOwnership ownership = unit->GetOwnership();
        // Only units of the local side in one of these three ownership states lend their sight.
        // The rest get 0 and add no viewer, as does a unit whose own sight range is 0.
        const float sight =
            unit->enCombatSide == localSide &&
                    (ownership == BLOwnership::LocalCounted ||
                     ownership == BLOwnership::LocalUncounted || ownership == BLOwnership::Reset)
                ? unit->m_fSightRange
                : 0.0f;
        if (sight != 0.0f)
            viewers.push_back({position.x, position.z, sight});
    }
}
