// A small skirmish ground for the building tests: an open map of 16 x 16
// cells of 1000 units with its path finder and collision pool, no worker
// thread, the unit registry with plain prototypes the test prices, and
// buildings made through the factory (barracks, type 19, by default).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace BuildingWorld {

constexpr float Cell = 1000.0f;
constexpr int Side = 16;
inline D3DXVECTOR3 At(int column, int row) {
    return {(static_cast<float>(column) + 0.5f) * Cell, 0.0f,
            (static_cast<float>(row) + 0.5f) * Cell};
}

class Fixture : public UnitWorld::Fixture {
protected:
    Fixture() {
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        AI->m_pWalkableMap->CreateOpen(Side);
        AI->m_pWalkableMap->SetTerrainExtent(Side * Cell, Side * Cell);
        Rebuild();
        AI->m_pCollisionPool = new SECollisionPool(Side, Cell, Cell, AI->m_pPathFinder.get());
        AI->m_fCellDiagonal = std::sqrt(2.0f) * Cell;
        new BLAllUnits();
        g_GameSettings.g_UseSquads = 0;
        App.m_bLevelLoaded = true;
    }
    ~Fixture() override {
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
        delete AI->m_pCollisionPool;
        AI->m_pCollisionPool = nullptr;
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    void Rebuild() {
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        AI->m_pPathFinder->PrepareMarkGrids();
    }
    void Close(int column, int row) {
        // Closed for every unit: on the ground and the wide units' layer.
        AI->m_pWalkableMap->SetGroundPixel(column, row, BLWalkableMap::PixelClosed);
        if (AI->m_pWalkableMap->HasWideLayer())
            AI->m_pWalkableMap->SetWidePixel(column, row, BLWalkableMap::PixelClosed);
        Rebuild();
    }
    // The type's prototype (a building for building types) with its price and food.
    template <class T = BLUnit> T* Prototype(int type, int price, int food = 0) {
        BLUnit*& prototype = g_pBLAllUnits->m_Prototypes[type];
        if (!prototype) {
            prototype = new T();
            prototype->m_bPrototype = true;
        }
        prototype->m_iUnitType = type;
        prototype->m_iPrice = price;
        prototype->m_iFood = food;
        prototype->m_fMaxHealth = prototype->m_fHealth = 1000.0f;
        return dynamic_cast<T*>(prototype);
    }
    // A standing building of the player, made by the factory, listed and placed.
    BLBuildingUnit* Building(int player, const D3DXVECTOR3& at, int type = 19) {
        if (!g_pBLAllUnits->m_Prototypes[type])
            Prototype<BLBuildingUnit>(type, 400);
        auto* building =
            dynamic_cast<BLBuildingUnit*>(g_pBLAllUnits->CreateUnit(type, "", player, true));
        EXPECT_NE(building, nullptr);
        if (!building)
            return nullptr;
        building->SetActiveState(1);
        building->m_iUnitState = BLUnitState::Idle;
        building->m_bPlaced = true;
        building->SetPosition(at);
        App.m_Units.push_back(building);
        App.SortUnitsBySide();
        return building;
    }
    BLPlayer* Player(int number) { return Process.GetPlayer(number); }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
};

} // namespace BuildingWorld
