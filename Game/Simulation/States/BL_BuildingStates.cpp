// The building and ability states and their conditions.
#include "Simulation/States/BL_BuildingStates.h"

#include <algorithm>
#include <cfloat>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_Train.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Entity.h"

namespace {

// Takes a building from placement through construction to production, and runs the time return and
// siege abilities. Placing judges the site, BAppear takes the price and raises health, and BWork
// advances the task queue alongside its animations. States and conditions communicate through the
// unit: a state changes m_iUnitState or clears a request flag, and the conditions read these to
// choose a transition. Here start and update return false even when the work is done, so the
// unit's fields, not the return value, show that a state has ended.
BLBuildingUnit* AsBuilding(BLUnit* unit) {
    return dynamic_cast<BLBuildingUnit*>(unit);
}

// The player's building placement is over (the building stands or comes up).
void ClosePlacement(BLUnit* unit) {
    // The pointer and the flag describe one placement and are cleared together. A building without
    // a player has neither to clear.
    if (BLPlayer* player = unit->m_pPlayer) {
        player->m_pPlacedBuilding = nullptr;
        player->m_bPlacingBuilding = false;
    }
}

// An alive own building (neither a turret nor the train) within 7000 units.
bool HasNeighbourBuilding(const BLUnit* unit) {
    if (!g_pUnitRoster)
        return false;
    constexpr float Reach = 7000.0f;
    // A building with player number 2 or -1 accepts a neighbour of any player; others need one
    // with their own number.
    const bool anyPlayer = unit->m_iPlayer == 2 || unit->m_iPlayer == -1;
    const D3DXVECTOR3 at = unit->GetPosition();
    for (BLUnit* other : g_pUnitRoster->m_Units) {
        // Without the test for the unit itself, the building would be its own neighbour at
        // distance 0 and every site would pass.
        if (!other || other == unit || (!anyPlayer && other->m_iPlayer != unit->m_iPlayer))
            continue;
        if (other->m_iUnitKind != BLUnitKind::Building || !other->IsTargetable())
            continue;
        if (other->IsTurret() || dynamic_cast<BLTrain*>(other))
            continue;
        const D3DXVECTOR3 p = other->GetPosition();
        const float dx = p.x - at.x, dz = p.z - at.z;
        // Squared ground distances are compared, height left out. Offsets of 5000 and 4000 give 41
        // million, under 49 million, and pass; 6000 and 4000 give 52 million and fail. Exactly
        // 7000 fails too.
        if (dx * dx + dz * dz < Reach * Reach)
            return true;
    }
    return false;
}

// The building's price, taken when it starts coming up.
int BuildingPrice(const BLUnit* building) {
    const BLUnit* prototype =
        g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(building->m_iUnitType) : nullptr;
    // No prototype means a price of 0, and a negative price is raised to 0 so that charging it
    // can't add minerals.
    return prototype ? std::max(prototype->m_iPrice, 0) : 0;
}

// Minerals spent since the order must not let a building come up unpaid
// (the player's minerals would go below 0): it waits for the price.
bool CanPayFor(const BLUnit* building) {
    // A building without a player needs no payment. An exact match is enough: a price of 500 with
    // 500 minerals passes and leaves 0.
    return !building->m_pPlayer || BuildingPrice(building) <= building->m_pPlayer->GetMinerals();
}

// The once-per-run report of a building condition run on another unit.
void ReportNotBuilding(BLUnit* unit, const char* format, bool& reported) {
    // The flag is the calling condition's own static, so each condition logs its first wrong unit
    // and then stays quiet; repeated tests would otherwise fill the log.
    if (reported)
        return;
    reported = true;
    BL_Util::GetMainLog().Error(format, unit->GetIdString().c_str(), unit->GetTypeName());
}

} // namespace

namespace BLStates {

// ---- Conditions ----

bool Need_Placing::Holds(BLUnit* owner) {
    static bool reported = false;
    BLBuildingUnit* building = AsBuilding(owner);
    if (!building) {
        if (owner)
            ReportNotBuilding(owner, "ID105706062008: Need_Placing::update - unit m_id=%s class=%s",
                              reported);
        return false;
    }
    // Placing::start clears this flag, so one request starts one placement.
    return building->m_bFollowsCursor;
}

bool EndPlacing::Holds(BLUnit* owner) {
    return owner && owner->m_iUnitState != BLUnitState::Placing;
}

bool Need_BAppear::Holds(BLUnit* owner) {
    static bool reported = false;
    BLBuildingUnit* building = AsBuilding(owner);
    if (!building) {
        if (owner)
            ReportNotBuilding(owner, "ID114206062008: Need_BAppear::update - unit m_id=%s class=%s",
                              reported);
        return false;
    }
    // While minerals are short the order flag stays set, so the building comes up once the player
    // can pay. BAppear::start clears the flag.
    return building->m_bPlacedByOrder && CanPayFor(building);
}

bool End_BAppear::Holds(BLUnit* owner) {
    return owner && owner->m_iUnitState != BLUnitState::BAppear;
}

bool Need_BWork::Holds(BLUnit* owner) {
    BLBuildingUnit* building = AsBuilding(owner);
    // Queued tasks start the work; a building already in the BWork state also qualifies with an
    // empty queue.
    return building &&
           (!building->m_BuildingTasks.empty() || building->m_iUnitState == BLUnitState::BWork);
}

bool End_BWork::Holds(BLUnit* owner) {
    return owner && owner->m_iUnitState != BLUnitState::BWork;
}

bool NeedTimeReturn::Holds(BLUnit* owner) {
    return owner && owner->m_bTimeReturnRequest;
}

bool EndTimeReturn::Holds(BLUnit* owner) {
    return owner && !owner->m_bTimeReturnRequest;
}

bool NeedSiege::Holds(BLUnit* owner) {
    // Special mode serves as the request to change siege mode; Siege::start switches it off.
    return owner && owner->IsSpecialMode();
}

bool EndSiege::Holds(BLUnit* owner) {
    return owner && owner->m_iUnitState != BLUnitState::Siege;
}

// ---- Placing ----

bool Placing::start() {
    BLBuildingUnit* building = AsBuilding(m_pOwner);
    if (!building)
        return false;
    m_iPhase = 0;
    building->SetUnitState(BLUnitState::Placing);
    building->m_bFollowsCursor = false;
    // With a builder the building already shows slot 21, the one BAppear plays; one held at the
    // cursor shows slot 0.
    building->PlayAnimation(building->GetBuilder() ? 21 : 0, false, building->GetAnimationSpeed());
    // Message 194 kind 3: the building is no enemy while it is being placed.
    building->SetNotEnemy(true);
    building->SetHealth(0.1f);
    return false;
}

bool Placing::update() {
    // Each update moves the building to the wished cell, tests the ground there and records the
    // verdict with SetBuildingFlag. An early return leaves the previous position and verdict in
    // place.
    BLBuildingUnit* building = AsBuilding(m_pOwner);
    if (!building || m_iPhase != 0 || !g_pBLAI || !g_pBLAI->m_pPathFinder)
        return false;
    D3DXVECTOR3 wish;
    if (BLSpawnPoint* builder = building->GetBuilder()) {
        wish = builder->GetEntity()->GetPosition();
    } else {
        // The ground point itself: the cursor's fallbacks (the minimap, a
        // default point) would throw the building across the map.
        wish = BLGameProcess::GroundPoint();
        if (wish.x == FLT_MAX) // no ground under the cursor, or no input
            return false;
    }
    const BLPathFinder& finder = *g_pBLAI->m_pPathFinder;
    // Both sizes are divisors below, so a map without valid cells must stop here.
    if (finder.m_fCellSizeX <= 0.0f || finder.m_fCellSizeZ <= 0.0f)
        return false;
    PathCell cell;
    // The cast drops the fraction: with cells 100 wide, x = 250 gives column 2.
    cell.Column = static_cast<int>(wish.x / finder.m_fCellSizeX);
    cell.Row = static_cast<int>(wish.z / finder.m_fCellSizeZ);
    const D3DXVECTOR3 snapped = g_pBLAI->CellToWorld(cell);

    // Judged where it will stand: the overlap and the neighbour are measured
    // from the building's position, and a cursor that jumped onto another
    // building since the last update would otherwise be judged at the old spot.
    building->SetPosition(snapped);
    // The border widens the tested square on each side: a footprint radius of 2 and a border of 1
    // give r = 3, a square of 7 by 7 cells.
    const int r = building->GetFootprintRadius() + building->m_iBorderWidth;
    bool passable = true;
    for (int row = cell.Row - r; row <= cell.Row + r && passable; ++row)
        for (int column = cell.Column - r; column <= cell.Column + r; ++column)
            if (!finder.IsCellPassable(row, column, 1) && !finder.IsCellPassable(row, column, 0)) {
                // A cell blocks the site only if it is impassable for both values of the last
                // argument. The break leaves just the inner loop; the outer one stops through its
                // own test of passable.
                passable = false;
                break;
            }
    if (!passable || g_pBLAI->IsOverlappingUnits(building)) {
        building->SetBuildingFlag(false);
    } else if (HasNeighbourBuilding(building)) {
        building->SetBuildingFlag(true);
        // Only a building with a builder goes on by itself, and only when the price is covered.
        // One held at the cursor just gets its verdict and stays in Placing.
        if (building->GetBuilder() && CanPayFor(building)) {
            building->SetUnitState(BLUnitState::BAppear);
            ClosePlacement(building);
        }
    } else {
        building->SetBuildingFlag(false);
    }
    return false;
}

bool Placing::finish() {
    // Undoes the SetNotEnemy(true) made in start.
    if (m_pOwner)
        m_pOwner->SetNotEnemy(false);
    return true;
}

// ---- BAppear ----

bool BAppear::start() {
    // The charge below is capped at what the player has: a price of 500 against 300 minerals takes
    // 300, and a negative balance takes 0.
    BLBuildingUnit* building = AsBuilding(m_pOwner);
    if (!building)
        return false;
    m_iPhase = 0;
    building->SetUnitState(BLUnitState::BAppear);
    building->UpdateBornPoint();
    building->MarkFootprint(false);
    // The order is used up here; left set, it would let Need_BAppear hold again after
    // construction.
    building->m_bPlacedByOrder = false;
    ClosePlacement(building);
    building->PlayAnimation(21, false, building->GetAnimationSpeed());
    building->SetHealth(0.1f);
    // Every way here waits until the price can be paid (a building set
    // coming up by other means is not charged into debt).
    if (BLPlayer* player = building->m_pPlayer)
        player->SubMinerals(std::min(BuildingPrice(building), std::max(player->GetMinerals(), 0)));
    building->StartLoopSound(13);
    // The scenery under the new building goes.
    const D3DXVECTOR3 at = building->GetPosition();
    // The entity grid is searched a little wider than the building: a big
    // entity standing beyond the reach still touches it.
    constexpr float EntityMargin = 1000.0f;
    const std::vector<BLEntity*> near =
        BLEntity::FindEntitiesNear(at, building->m_fCollisionRadius + EntityMargin);
    for (BLEntity* entity : near) {
        const D3DXVECTOR3 p = entity->GetPosition();
        const float dx = p.x - at.x, dz = p.z - at.z;
        // Circles that touch count as overlapping. With radii of 400 and 150 the limit is 550, so
        // an entity 500 away is destroyed and one 600 away stays.
        const float limit = building->m_fCollisionRadius + entity->GetBoundingRadius();
        if (dx * dx + dz * dz <= limit * limit)
            entity->Destroy(at, false, true, true);
    }
    return false;
}

bool BAppear::update() {
    BLBuildingUnit* building = AsBuilding(m_pOwner);
    if (!building || m_iPhase != 0)
        return false;
    if (!building->IsAnimationFinished()) {
        float played = 0.0f, remaining = 0.0f;
        if (const BLChrEntity* model = building->m_pModel) {
            played = model->m_fAnimTime;
            remaining = std::max(model->m_fAnimLength - model->m_fAnimTime, 0.0f);
        }
        // With 3 played and 1 remaining the share is 0.75, so a maximum health of 1000 gives 750.
        // No model or an animation of zero length gives 0, and the floor of 0.1 below keeps health
        // above zero.
        const float share = played + remaining > 0.0f ? played / (played + remaining) : 0.0f;
        building->SetHealth(std::max(building->m_fMaxHealth * share, 0.1f));
        return false;
    }
    building->SetHealth(building->m_fMaxHealth);
    // Leaving the BAppear state is what makes End_BAppear hold.
    building->SetUnitState(BLUnitState::Idle);
    // The building list, food and statistics belong to a player and are credited only on
    // completion; a building without one just gets its two flags.
    if (BLPlayer* player = building->m_pPlayer) {
        player->AddBuilding(building);
        building->m_bBuilt = true;
        building->m_bRising = false;
        player->AddFood(building->GetFoodProduced());
        ++player->m_Statistics.nBuildingsBuilt;
    } else {
        building->m_bBuilt = true;
        building->m_bRising = false;
    }
    // Stops a further update from adding the food and the statistic a second time.
    m_iPhase = 1;
    return false;
}

bool BAppear::finish() {
    if (m_pOwner)
        m_pOwner->StopLoopSound(13);
    return true;
}

// ---- BWork ----

bool BWork::start() {
    BLBuildingUnit* building = AsBuilding(m_pOwner);
    if (!building)
        return false;
    // Slot 19 decides the cycle: models that have it run phases 0 to 3, while the others stay in
    // phase 3 and repeat the work animation.
    const bool hasStart = building->HasAnimation(19);
    if (building->m_bUnitBorn && hasStart) {
        m_iPhase = 1;
        building->StartLoopSound(12);
        return false;
    }
    if (hasStart) {
        building->PlayAnimation(building->GetWorkSlot(), true, building->GetAnimationSpeed());
        m_iPhase = 0;
    } else {
        building->PlayAnimation(building->GetWorkSlot(), false, building->GetAnimationSpeed());
        m_iPhase = 3;
    }
    building->SetUnitState(BLUnitState::BWork);
    building->StartLoopSound(12);
    return false;
}

bool BWork::update() {
    BLBuildingUnit* building = AsBuilding(m_pOwner);
    if (!building)
        return false;
    // Runs in every phase, so production continues while the animations for a new unit play. The
    // result is used only in phase 3.
    const bool work = building->UpdateTaskQueue();
    const bool hasStart = building->HasAnimation(19);
    const float speed = building->GetAnimationSpeed();
    // Phase 0 waits for a born unit, 1 starts slot 19, 2 follows it with slot 20, and 3 returns to
    // phase 0 or goes idle.
    switch (m_iPhase) {
    case 0:
        if (building->m_bUnitBorn)
            m_iPhase = 1;
        break;
    case 1:
        building->PlayAnimation(19, false, speed);
        m_iPhase = 2;
        // Cleared once its animation has started, so one birth doesn't replay it; a flag raised
        // again later is seen when phase 0 comes round.
        building->m_bUnitBorn = false;
        break;
    case 2:
        if (building->IsAnimationFinished()) {
            building->PlayAnimation(20, false, speed);
            m_iPhase = 3;
        }
        break;
    case 3:
        // Without slot 19 an empty queue ends the work at once; with it, slot 20 must finish
        // before the building goes idle or resumes.
        if (!hasStart) {
            if (!work)
                building->SetUnitState(BLUnitState::Idle);
            else if (building->IsAnimationFinished())
                building->PlayAnimation(building->GetWorkSlot(), false, speed);
        } else if (building->IsAnimationFinished()) {
            if (!work) {
                building->SetUnitState(BLUnitState::Idle);
            } else {
                m_iPhase = 0;
                building->PlayAnimation(building->GetWorkSlot(), true, speed);
            }
        }
        break;
    default:
        break;
    }
    return false;
}

bool BWork::finish() {
    if (m_pOwner)
        m_pOwner->StopLoopSound(12);
    return true;
}

// ---- The two abilities ----

bool TimeReturn::start() {
    m_fUnused = 0.0f;
    if (!m_pOwner)
        return false;
    m_pOwner->PlayAnimation(3, false, m_pOwner->GetAnimationSpeed());
    m_pOwner->SetUnitState(BLUnitState::TimeReturn);
    return false;
}

bool TimeReturn::update() {
    // Clearing the request is what ends this state, since EndTimeReturn reads the flag and not
    // m_iUnitState.
    if (m_pOwner && m_pOwner->IsAnimationFinished())
        m_pOwner->m_bTimeReturnRequest = false;
    return false;
}

bool Siege::start() {
    BLUnit* unit = m_pOwner;
    if (!unit)
        return false;
    m_iPhase = 0;
    unit->SetSpecialMode(false);
    // The mode still holds its old value here, so slot 33 plays when leaving siege and 32 when
    // entering; update switches the mode after the animation.
    unit->PlayAnimation(unit->IsSiegeMode() ? 33 : 32, false, unit->GetAnimationSpeed());
    unit->SetUnitState(BLUnitState::Siege);
    // The unit is held still during either change. Only leaving siege mode makes it movable again,
    // so a unit in siege stays put.
    if (unit->m_pModel)
        unit->m_pModel->m_bMovable = false;
    return false;
}

bool Siege::update() {
    BLUnit* unit = m_pOwner;
    if (!unit || m_iPhase != 0 || !unit->IsAnimationFinished())
        return false;
    if (!unit->IsSiegeMode()) {
        unit->SetSiegeMode(true);
    } else {
        unit->SetSiegeMode(false);
        if (unit->m_pModel)
            unit->m_pModel->m_bMovable = true;
    }
    unit->SetUnitState(BLUnitState::Idle);
    // Without this a second update would find the animation still finished and switch the mode
    // straight back.
    m_iPhase = 1;
    return false;
}

bool Siege::finish() {
    return true;
}

} // namespace BLStates
