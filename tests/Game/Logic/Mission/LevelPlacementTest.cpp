// Levels loaded as the game loads them put every unit down at its first drawn
// frame: the walkable cells span the level's height field, so each unit the
// level placed finds a free walkable point near its place, stays alive and
// stands on open ground.
#include "Game/Logic/Mission/CampaignRun.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Logic/Map/BL_PathFinder.h"
#include "World/Environment/BL_Terrain.h"

namespace {

class LevelPlacementTest : public CampaignRun::Fixture,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(LevelPlacementTest, EveryUnitIsPutDownOnItsGroundAtItsFirstDrawnFrame) {
    ASSERT_TRUE(Start(GetParam(), 14));
    ASSERT_NE(g_pBLTerrain, nullptr);
    const BLPathFinder& finder = *g_pBLAI->m_pPathFinder;
    const float extent = float(g_pBLTerrain->GridWidth()) * float(g_pBLTerrain->WorldScale());
    ASSERT_GT(extent, 0.0f);
    EXPECT_FLOAT_EQ(finder.m_fCellSizeX * float(finder.m_iWidth), extent);
    EXPECT_FLOAT_EQ(finder.m_fCellSizeZ * float(finder.m_iHeight), extent);

    // The first frame after a unit was first drawn answers its push request
    // (a unit the level put into a transport waits outside the play).
    std::vector<std::pair<BLUnit*, D3DXVECTOR3>> pushed;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_bPushRequest && unit->GetOwnership() != 0 && !unit->m_bInTransport) {
            unit->m_bPlaced = true;
            pushed.emplace_back(unit, unit->GetPosition());
        }
    ASSERT_FALSE(pushed.empty());
    Step(1.0f / 60.0f);
    const std::string log = MainLog();
    const std::size_t failure = log.find("Attempt to push unit");
    EXPECT_EQ(failure, std::string::npos)
        << log.substr(failure == std::string::npos ? 0 : failure, 300);
    // A few rings of cells hold a free one for every unit of a level's group.
    const float reach = 12.0f * std::max(finder.m_fCellSizeX, finder.m_fCellSizeZ);
    for (const auto& [unit, before] : pushed) {
        SCOPED_TRACE(unit->m_sName);
        EXPECT_TRUE(unit->IsTargetable());
        EXPECT_FALSE(unit->m_bPushRequest);
        const D3DXVECTOR3 at = unit->GetPosition();
        EXPECT_LT(std::hypot(at.x - before.x, at.z - before.z), reach);
        EXPECT_TRUE(finder.IsPointPassable(at, 0)) << at.x << ", " << at.z;
    }
    EXPECT_FALSE(Over());
}

// The main menu's battle, the first two campaign levels and the skirmish level.
INSTANTIATE_TEST_SUITE_P(Levels, LevelPlacementTest,
                         ::testing::Values("mainmenu", "level01", "level02", "level60"));

} // namespace
