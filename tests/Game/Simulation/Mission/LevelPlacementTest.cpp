// Levels loaded as the game loads them put every unit down at its first drawn
// frame: the walkable cells span the level's height field, so each unit the
// level placed finds a free walkable point near its place, stays alive and
// stands on open ground.
#include "Game/Simulation/Mission/CampaignRun.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Simulation/Map/BL_PathFinder.h"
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
        if (unit->m_bPushRequest && unit->GetOwnership() != BLOwnership::Outside &&
            !unit->m_bInTransport) {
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

// Infantry put down beside a bunker goes into it at its first drawn frame:
// only the garrisons a level means are inside then (named by their unit
// names' group), never a group its story still has to lead in, or the
// player's own units, that no click could take there.
TEST_P(LevelPlacementTest, OnlyTheLevelsGarrisonsStartInsideBunkers) {
    static const std::map<std::string, std::vector<std::string>> garrisons = {
        {"level01", {"CH_bunker02_"}},
        {"level02", {"InBunker_01_", "InBunker_02_", "InBunker_03_"}},
    };
    ASSERT_TRUE(Start(GetParam(), 14));
    for (BLUnit* unit : App.m_Units)
        if (unit->m_bPushRequest && unit->GetOwnership() != BLOwnership::Outside &&
            !unit->m_bInTransport)
            unit->m_bPlaced = true;
    Step(1.0f / 60.0f);
    const auto found = garrisons.find(GetParam());
    const std::vector<std::string> meant =
        found == garrisons.end() ? std::vector<std::string>{} : found->second;
    std::set<std::string> inside;
    for (BLUnit* unit : App.m_Units) {
        if (!unit->m_pBunker)
            continue;
        SCOPED_TRACE(unit->m_sName);
        EXPECT_TRUE(std::any_of(
            meant.begin(), meant.end(),
            [unit](const std::string& group) { return unit->m_sName.rfind(group, 0) == 0; }))
            << "in bunker " << unit->m_pBunker->m_sName;
        for (const std::string& group : meant)
            if (unit->m_sName.rfind(group, 0) == 0)
                inside.insert(group);
    }
    // And the garrisons are in.
    EXPECT_EQ(inside, std::set<std::string>(meant.begin(), meant.end()));
    EXPECT_FALSE(Over());
}

// The main menu's battle, the first two campaign levels and the skirmish level.
INSTANTIATE_TEST_SUITE_P(Levels, LevelPlacementTest,
                         ::testing::Values("mainmenu", "level01", "level02", "level60"));

} // namespace
