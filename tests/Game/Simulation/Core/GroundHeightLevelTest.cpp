// The logic's points on a campaign level's hills (ground 480 to 840 high): the
// walkability guard's corrected point, a pushed unit's new place, a building's
// snapped cell, an infantryman's dodge from a tracer and a shot-down
// helicopter's rest stand on the terrain, not at height 0.
#include "Game/Simulation/Mission/CampaignRun.h"

#include <cmath>

#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/States/IE_StateMachine.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Environment/BL_Terrain.h"

namespace {

class GroundHeightLevelTest : public CampaignRun::Fixture {
protected:
    static float Ground(const D3DXVECTOR3& p) { return g_pBLTerrain->GetHeight(p.x, p.z); }
    static D3DXVECTOR3 Centre(int column, int row) {
        const BLPathFinder& f = *g_pBLAI->m_pPathFinder;
        return {(float(column) + 0.5f) * f.m_fCellSizeX, 0.0f,
                (float(row) + 0.5f) * f.m_fCellSizeZ};
    }
    // A cell on raised ground with two open cells beside it, closed as an
    // entity closes it: where the guard puts a unit back from. The level's
    // own walkable map may have no closed cell at all.
    static bool BlockedCellBesideOpen(int* column, int* row) {
        const BLPathFinder& f = *g_pBLAI->m_pPathFinder;
        BLWalkableMap& map = *g_pBLAI->m_pWalkableMap;
        if (!map.m_pEntities)
            return false;
        for (int w = 8; w < f.m_iHeight - 8; ++w)
            for (int c = 8; c < f.m_iWidth - 8; ++c)
                if (f.IsCellPassable(w, c, 0) && f.IsCellPassable(w, c, 1) &&
                    f.IsCellPassable(w, c + 1, 1) && f.IsCellPassable(w, c + 2, 1) &&
                    Ground(Centre(c, w)) > 100.0f) {
                    map.SetEntitiesValue(c, w, 0);
                    *column = c;
                    *row = w;
                    return !f.IsCellPassable(w, c, 0) && !f.IsCellPassable(w, c, 1);
                }
        return false;
    }
    // A new unit of the player's, put on the map beside the cell.
    BLUnit* Make(const char* type, int column, int row) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId(type), "", 0, true);
        if (!unit)
            return nullptr;
        unit->SetOwnership(BLOwnership::LocalCounted, 1);
        App.AddUnit(unit);
        const D3DXVECTOR3 at = Centre(column + 2, row);
        unit->SetPosition(at + D3DXVECTOR3(0.0f, Ground(at), 0.0f));
        unit->m_bPlaced = true;
        return unit;
    }
};

TEST_F(GroundHeightLevelTest, CorrectedPushedSnappedAndDodgingPointsStandOnTheHills) {
    ASSERT_TRUE(Start("level07", 7));
    ASSERT_NE(g_pBLTerrain, nullptr);
    int column = 0, row = 0;
    ASSERT_TRUE(BlockedCellBesideOpen(&column, &row));
    const D3DXVECTOR3 blocked = Centre(column, row);
    ASSERT_GT(Ground(blocked), 100.0f);

    // The walkability guard: a moving vehicle put on the closed cell goes back
    // to an open one.
    BLUnit* vehicle = Make("RussianT34", column, row);
    ASSERT_NE(vehicle, nullptr);
    vehicle->m_bDrawn = true;
    vehicle->m_iUnitState = BLUnitState::Move;
    vehicle->SetPosition(blocked);
    const D3DXVECTOR3 corrected = vehicle->GetPosition();
    vehicle->m_iUnitState = BLUnitState::Idle;

    // A pushed unit standing on another's spot moves off it.
    BLUnit* soldier = Make("RussianInfantry", column, row);
    ASSERT_NE(soldier, nullptr);
    const D3DXVECTOR3 taken = vehicle->GetPosition();
    soldier->SetPosition(taken);
    soldier->m_bPushRequest = true;
    soldier->Update(1.0f);
    const D3DXVECTOR3 pushed = soldier->GetPosition();

    // A building following the cursor snaps to its cell's centre.
    const D3DXVECTOR3 snapped = g_pBLAI->CellToWorld(PathCell{column, row});

    // An infantryman beside a tracer's path is sent aside.
    g_pBLAI->m_IncomingRequests.clear();
    const D3DXVECTOR3 beside = pushed + D3DXVECTOR3(30.0f, 0.0f, 0.0f);
    g_pBLAI->ProcessUnitsNearSegment(beside, beside - D3DXVECTOR3(500.0f, 0.0f, 0.0f), 200.0f);
    D3DXVECTOR3 dodge(0.0f, -1.0f, 0.0f);
    for (const BLPathRequest& request : g_pBLAI->m_IncomingRequests)
        if (request.Unit == soldier)
            dodge = request.Target;

    struct Case {
        const char* Name;
        D3DXVECTOR3 Point;
    };
    const Case cases[] = {
        {"guard", corrected}, {"push", pushed}, {"snap", snapped}, {"dodge", dodge}};
    for (const Case& c : cases) {
        EXPECT_GT(c.Point.x, 0.0f) << c.Name;
        EXPECT_NEAR(c.Point.y, Ground(c.Point), 1.0f) << c.Name;
        EXPECT_GT(c.Point.y, 100.0f) << c.Name;
    }
    EXPECT_FALSE(corrected.x == blocked.x && corrected.z == blocked.z);
    EXPECT_FALSE(pushed.x == taken.x && pushed.z == taken.z);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(GroundHeightLevelTest, AShotDownHelicopterComesToRestOnTheHill) {
    ASSERT_TRUE(Start("level07", 7));
    int column = 0, row = 0;
    ASSERT_TRUE(BlockedCellBesideOpen(&column, &row));
    const D3DXVECTOR3 over = Centre(column + 1, row);
    const float ground = Ground(over);
    ASSERT_GT(ground, 100.0f);
    BLUnit* helicopter = g_pBLAllUnits->CreateUnit(11, "", 0, true);
    ASSERT_NE(helicopter, nullptr);
    App.AddUnit(helicopter);
    helicopter->SetPosition(over + D3DXVECTOR3(0.0f, ground + 900.0f, 0.0f));
    helicopter->SetDead(1);
    float lowest = helicopter->GetPosition().y;
    for (int frame = 0; frame < 600; ++frame) {
        g_pBLTimer->m_fScaledFrameTicks = 1.0f;
        IEOwner::Update(helicopter->m_pStateMachine);
        lowest = std::min(lowest, helicopter->GetPosition().y);
    }
    // It fell from 900 above the ground onto it, and not into the hill.
    EXPECT_NEAR(helicopter->GetPosition().y, ground, 1.0f);
    EXPECT_GE(lowest, ground - 1.0f);
}

} // namespace
