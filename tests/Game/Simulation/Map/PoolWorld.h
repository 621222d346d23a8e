// A small open map of 16 x 16 cells of 10 units with its path finder, a
// collision pool over it, no worker thread and the random table fixed at
// 16384, and units with bodies made and registered in the pool.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "World/Objects/BL_ChrEntity.h"

namespace PoolWorld {

// Gives a test a collision pool on a small open grid whose outcomes can be worked out by hand. The
// constructor swaps the global random table for one repeated value, puts its own worker into
// Process, then builds map, grids and pool in that order. Unit makes a standing body, and Walk or
// Stand registers it in the pool, after which Entry can look it up by load id.
constexpr float Cell = 10.0f;
constexpr int Side = 16;
// The centre of a cell: At(2, 3) gives (25, 0, 35).
inline D3DXVECTOR3 At(float column, float row) {
    return {(column + 0.5f) * Cell, 0.0f, (row + 0.5f) * Cell};
}

class Fixture : public UnitWorld::Fixture {
protected:
    Fixture() {
        std::copy(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable),
                  SavedRand);
        std::fill(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable),
                  16384);
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        AI->m_pWalkableMap->CreateOpen(Side);
        AI->m_pWalkableMap->SetTerrainExtent(Side * Cell, Side * Cell);
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        AI->m_pPathFinder->PrepareMarkGrids();
        Pool = std::make_unique<SECollisionPool>(Side, Cell, Cell, AI->m_pPathFinder.get());
    }
    ~Fixture() override {
        // The pool holds a raw pointer to AI's path finder, so it goes first. Process must return
        // to its own worker before Worker is destroyed with the members.
        Pool.reset();
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
        std::copy(std::begin(SavedRand), std::end(SavedRand),
                  std::begin(Zelkor::ZK.Math.RandTable));
    }
    BLUnit* Unit(int kind, int footprint, int player, D3DXVECTOR3 position) {
        Units.push_back(std::make_unique<BLUnit>());
        BLUnit* unit = Units.back().get();
        unit->m_pModel = new BLChrEntity();
        unit->m_pModel->m_bMovable = true;
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        unit->m_iFootprintRadius = footprint;
        // A negative footprint makes a unit with its footprint turned off; 0 still counts as one.
        unit->m_bFootprintEnabled = footprint >= 0;
        unit->SetPlayer(player);
        unit->SetPosition(position);
        return unit;
    }
    void Walk(BLUnit* unit, D3DXVECTOR3 to) {
        BLOrderRecord request;
        request.Kind = 1;
        request.Point = to;
        // The target goes into the body as well as the request, so both agree when the pool takes
        // the unit.
        unit->m_pModel->m_vMoveTarget = to;
        Pool->AddUnit(request, unit);
    }
    void Stand(BLUnit* unit) { Pool->AddUnit(BLOrderRecord{}, unit); }
    const CollisionEntry& Entry(BLUnit* unit) {
        const CollisionEntry* e = Pool->Find(static_cast<std::uint32_t>(unit->m_nLoadId));
        EXPECT_NE(e, nullptr);
        // Static, so the returned reference stays valid when the lookup has failed and the test
        // runs on.
        static const CollisionEntry none;
        return e ? *e : none;
    }

    std::int32_t SavedRand[4096];
    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    std::unique_ptr<SECollisionPool> Pool;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

} // namespace PoolWorld
