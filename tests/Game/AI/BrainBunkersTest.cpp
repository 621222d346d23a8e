// The brain takes bunkers: the choice among the nearest, the size of the
// capture group, its assembly point, and the drive from assembly to assault
// until the bunker is the player's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace {

constexpr float Cell = 512.0f; // the path grid's cell width in these tests

class BrainBunkersTest : public ScriptWorld::Fixture {
protected:
    BrainBunkersTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Computer->m_pBrain->SetPlayer(Computer);
        Computer->m_pBrain->Create();
        Computer->m_pBrain->SetEnable(false);
        Brain = Computer->m_pBrain.get();
        Main = Brain->m_IdleGroups.front().pGroup;
        AI->m_pPathFinder->m_fCellSizeX = AI->m_pPathFinder->m_fCellSizeZ = Cell;
        Platform::WinSRand(1);
    }
    ~BrainBunkersTest() override {
        Brain->m_Buildings.clear();
        Computer->m_pBrain = std::move(SavedBrain);
        Platform::WinSRand(1);
    }
    // A neutral bunker with four places (player 2 plays the neutral side).
    BLBunkerUnit* Bunker(float x, float z, int player = 2) {
        auto* bunker = Place<BLBunkerUnit>(player, 4, x, z);
        bunker->m_iPlaces = bunker->m_iSquadCount = 4;
        return bunker;
    }
    // Free units of the brain, ready to act.
    std::vector<BLUnit*> Free(int count, int kind, float x = 0.0f) {
        std::vector<BLUnit*> units;
        for (int i = 0; i < count; ++i) {
            BLUnit* unit = Place(1, kind, x + 10.0f * i, 0.0f);
            unit->m_fIdleTime = 2.0f;
            units.push_back(unit);
        }
        Main->AddUnits(units);
        return units;
    }
    BLBrain::BunkerGroupRecord& Record(BLUnit* bunker, const std::vector<BLUnit*>& units,
                                       const D3DXVECTOR3& point) {
        BLGroup* group =
            BLScript::GetOrCreateGroup("BunkerCapture_" + std::to_string(100 + NextGroup++), 1);
        group->AddUnits(units);
        BLBrain::BunkerGroupRecord record;
        record.Bunker = bunker ? bunker->m_nLoadId : 999999;
        record.pGroup = group;
        record.group_point = point;
        Brain->m_BunkerGroups.push_back(record);
        return Brain->m_BunkerGroups.back();
    }
    bool IsIdle(const BLGroup* group) const {
        return std::any_of(Brain->m_IdleGroups.begin(), Brain->m_IdleGroups.end(),
                           [group](const auto& record) { return record.pGroup == group; });
    }

    BLPlayer* Computer = nullptr;
    BLBrain* Brain = nullptr;
    BLGroup* Main = nullptr;
    int NextGroup = 0;
    std::unique_ptr<BLBrain> SavedBrain;
};

TEST_F(BrainBunkersTest, TheAssaultCountsTheDefendersWithinTenCellsAndTheOccupants) {
    // Empty and alone: three.
    BLBunkerUnit* empty = Bunker(0.0f, 0.0f);
    Place(0, 1, 10.0f * Cell + 1.0f, 0.0f); // just beyond ten cells
    EXPECT_EQ(Brain->EstimateBunkerAssault(empty), 3);

    // Four occupants of the enemy inside and one more enemy beside it: the
    // five defenders and twice the occupants.
    BLBunkerUnit* held = Bunker(40000.0f, 0.0f, 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(held->TryLoadUnit(Place(0, 1, 40000.0f, 100.0f)));
    Place(0, 1, 40000.0f + 9.0f * Cell, 0.0f);
    EXPECT_EQ(Brain->EstimateBunkerAssault(held), 5 + 8);

    // One occupant that is no enemy: the smallest request there is.
    BLBunkerUnit* own = Bunker(80000.0f, 0.0f, 1);
    ASSERT_TRUE(own->TryLoadUnit(Place(1, 1, 80000.0f, 0.0f)));
    EXPECT_EQ(Brain->EstimateBunkerAssault(own), 2);
}

TEST_F(BrainBunkersTest, TheChoiceFallsOnOneOfTheThreeNearestFreeCandidates) {
    const D3DXVECTOR3 base(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Brain->FindBunkerToCapture(base), nullptr);
    std::vector<BLBunkerUnit*> bunkers;
    for (float x : {4000.0f, 1000.0f, 3000.0f, 2000.0f})
        bunkers.push_back(Bunker(x, 0.0f));
    // Never these: its own bunker, a neutral cover, a bunker already targeted.
    Bunker(100.0f, 0.0f, 1);
    Bunker(200.0f, 0.0f)->m_iUnitType = 53;
    BLBunkerUnit* targeted = Bunker(300.0f, 0.0f);
    Record(targeted, {}, base);

    std::set<BLUnit*> chosen;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Platform::WinSRand(seed);
        chosen.insert(Brain->FindBunkerToCapture(base));
    }
    EXPECT_EQ(chosen, (std::set<BLUnit*>{bunkers[1], bunkers[2], bunkers[3]}));

    // An enemy's bunker counts like a neutral one.
    BLBunkerUnit* enemy = Bunker(10.0f, 0.0f, 0);
    chosen.clear();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Platform::WinSRand(seed);
        chosen.insert(Brain->FindBunkerToCapture(base));
    }
    EXPECT_TRUE(chosen.count(enemy));
    EXPECT_FALSE(chosen.count(bunkers[2]));
}

TEST_F(BrainBunkersTest, ACaptureTakesInfantryFirstAndAssemblesAtTheGivenPoint) {
    BLBunkerUnit* bunker = Bunker(20000.0f, 0.0f);
    bunker->m_vBrainGatherPoint = {18000.0f, 0.0f, 500.0f};
    const std::vector<BLUnit*> infantry = Free(5, 1);
    Free(2, 2);
    Brain->Update_BunkerCapture();
    ASSERT_EQ(Brain->m_BunkerGroups.size(), 1u);
    const auto& record = Brain->m_BunkerGroups.front();
    EXPECT_EQ(record.Bunker, bunker->m_nLoadId);
    ASSERT_NE(record.pGroup, nullptr);
    // The counter is at 1 already: the main idle group took that number.
    EXPECT_EQ(record.pGroup->m_sName, "BunkerCapture_2");
    ASSERT_EQ(record.pGroup->m_Units.size(), 3u);
    for (const BLUnit* unit : record.pGroup->m_Units) {
        EXPECT_EQ(unit->m_iUnitKind, BLUnitKind::Infantry);
        EXPECT_EQ(record.States.at(unit->m_nLoadId), 0);
    }
    EXPECT_EQ(record.group_point, D3DXVECTOR3(18000.0f, 0.0f, 500.0f));
    EXPECT_EQ(Main->m_Units.size(), 4u);

    // The next capture goes elsewhere: the only bunker is taken already.
    Brain->Update_BunkerCapture();
    EXPECT_EQ(Brain->m_BunkerGroups.size(), 1u);
}

TEST_F(BrainBunkersTest, WithoutAGivenPointTheGroupAssemblesOnItsWayToTheBunker) {
    BLBunkerUnit* bunker = Bunker(20000.0f, 0.0f);
    Free(3, 1);
    Brain->Update_BunkerCapture();
    ASSERT_EQ(Brain->m_BunkerGroups.size(), 1u);
    // No infantry range known here: the point is at the bunker, at most
    // that far from it.
    const D3DXVECTOR3 p = Brain->m_BunkerGroups.front().group_point;
    EXPECT_FLOAT_EQ(p.x, bunker->GetPosition().x);
    EXPECT_FLOAT_EQ(p.z, bunker->GetPosition().z);
}

TEST_F(BrainBunkersTest, AnAssemblyPointOnClosedGroundStepsBackTowardsTheGroup) {
    // 64 x 64 cells of 512; row 10 is closed from column 36 to 44.
    AI->m_pWalkableMap->CreateOpen(64);
    AI->m_pWalkableMap->SetTerrainExtent(64 * Cell, 64 * Cell);
    for (int column = 36; column <= 44; ++column)
        AI->m_pWalkableMap->SetGroundPixel(column, 10, 0);
    AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
    AI->m_pPathFinder->BuildGrids();
    ASSERT_FLOAT_EQ(AI->m_pPathFinder->m_fCellSizeX, Cell);
    BLBunkerUnit* bunker = Bunker(40.5f * Cell, 10.5f * Cell);
    const std::vector<BLUnit*> units = {Place(1, 1, 10.5f * Cell, 10.5f * Cell)};
    // No infantry range is known here: the point starts at the bunker, on
    // closed ground, and walks back along the row to the first open cell.
    const D3DXVECTOR3 p = Brain->PickBunkerGatherPoint(bunker, units);
    EXPECT_FLOAT_EQ(p.x, 35.5f * Cell);
    EXPECT_FLOAT_EQ(p.z, 10.5f * Cell);
    // On open ground the point is the centre of its cell.
    AI->m_pWalkableMap->SetGroundPixel(40, 10, 0xFFFFFFFFu);
    AI->m_pPathFinder->BuildGrids();
    bunker->SetPosition({40.2f * Cell, 0.0f, 10.7f * Cell});
    const D3DXVECTOR3 q = Brain->PickBunkerGatherPoint(bunker, units);
    EXPECT_FLOAT_EQ(q.x, 40.5f * Cell);
    EXPECT_FLOAT_EQ(q.z, 10.5f * Cell);
}

TEST_F(BrainBunkersTest, NoCaptureWithoutInfantryAndTheGroupIsDeletedAgain) {
    Bunker(20000.0f, 0.0f);
    Free(4, 2);
    Brain->Update_BunkerCapture();
    EXPECT_TRUE(Brain->m_BunkerGroups.empty());
    EXPECT_EQ(AI->FindGroup("BunkerCapture_2"), nullptr);
    EXPECT_EQ(Main->m_Units.size(), 4u);
    // The name counter has moved on all the same.
    EXPECT_EQ(Brain->GenerateGroupName("X"), "X_3");
}

TEST_F(BrainBunkersTest, TheAssaultStartsByTheGroupsSizeAndHowManyStandAtThePoint) {
    const D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    const struct {
        int size;
        int atPoint; // state 1 since an earlier run
        bool assault;
    } cases[] = {
        {6, 0, false}, {6, 1, true}, {10, 7, false}, {10, 8, true}, {7, 5, false}, {7, 6, true},
    };
    for (const auto& c : cases) {
        BLBunkerUnit* bunker = Bunker(30000.0f, 30000.0f);
        std::vector<BLUnit*> units;
        for (int i = 0; i < c.size; ++i) {
            // Those not at the point stand far from it.
            BLUnit* unit = Place(1, 1, i < c.atPoint ? 0.0f : 20000.0f, 0.0f);
            unit->m_fIdleTime = 2.0f;
            units.push_back(unit);
        }
        auto& record = Record(bunker, units, point);
        for (int i = 0; i < c.atPoint; ++i)
            record.States[units[i]->m_nLoadId] = 1;
        Brain->Update_BunkerGroups();
        for (const BLUnit* unit : units)
            EXPECT_EQ(record.States[unit->m_nLoadId],
                      c.assault ? 2 : (unit->GetPosition().x == 0.0f ? 1 : 0))
                << c.size << " " << c.atPoint;
        Brain->m_BunkerGroups.clear();
    }
}

TEST_F(BrainBunkersTest, ArrivalCountsFromTheNextRunOnAndLaterUnitsStartAtZero) {
    BLBunkerUnit* bunker = Bunker(30000.0f, 0.0f);
    BLUnit* near = Place(1, 1, 100.0f, 0.0f);
    BLUnit* far = Place(1, 1, 20000.0f, 0.0f);
    near->m_fIdleTime = far->m_fIdleTime = 2.0f;
    auto& record = Record(bunker, {near, far}, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    AI->Moves.clear();
    Brain->Update_BunkerGroups();
    EXPECT_EQ(record.States[near->m_nLoadId], 1);
    EXPECT_EQ(record.States[far->m_nLoadId], 0);
    // The straggler is sent to the point.
    EXPECT_EQ(AI->Moves, (std::vector<ScriptWorld::Move>{{1, {far}, D3DXVECTOR3(0, 0, 0)}}));
    Brain->Update_BunkerGroups();
    EXPECT_EQ(record.States[far->m_nLoadId], 2);
}

TEST_F(BrainBunkersTest, InTheAssaultInfantryEntersTheEmptyBunkerAndTheRestAttacksBesideIt) {
    BLBunkerUnit* bunker = Bunker(30000.0f, 0.0f);
    BLBunkerUnit* other = Bunker(10000.0f, 0.0f, 1);
    BLUnit* soldier = Place(1, 1, 10000.0f, 0.0f);
    BLUnit* tank = Place(1, 2, 200.0f, 0.0f);
    ASSERT_TRUE(other->TryLoadUnit(soldier));
    // Ready to act: idle a while inside, its last path answered.
    soldier->m_fIdleTime = tank->m_fIdleTime = 2.0f;
    soldier->m_bPathRequested = false;
    auto& record = Record(bunker, {soldier, tank}, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    record.States[soldier->m_nLoadId] = 2;
    record.States[tank->m_nLoadId] = 2;
    AI->Moves.clear();
    Brain->Update_BunkerGroups();
    // The soldier came out of the other bunker on its way.
    EXPECT_EQ(soldier->m_pBunker, nullptr);
    EXPECT_EQ(other->GetLoadedCount(), 0);
    bool entered = false, attacked = false;
    for (const auto& move : AI->Moves) {
        if (move.Units == std::vector<BLUnit*>{soldier} && move.Target == bunker->GetPosition())
            entered = move.Type == 4; // enter
        if (move.Units == std::vector<BLUnit*>{tank} && move.Type == 1)
            attacked = true;
    }
    EXPECT_TRUE(entered);
    EXPECT_TRUE(attacked);
}

TEST_F(BrainBunkersTest, ACapturedBunkerFreesTheGroupAndLetsOnlyCalmOccupantsOut) {
    for (bool fighting : {false, true}) {
        BLBunkerUnit* bunker = Bunker(30000.0f, 0.0f, 1);
        BLUnit* inside = Place(1, 1, 30000.0f, 0.0f);
        ASSERT_TRUE(bunker->TryLoadUnit(inside));
        if (fighting)
            inside->m_iUnitState = BLUnitState::Attack;
        BLUnit* waiting = Place(1, 1, 0.0f, 0.0f);
        BLGroup* group = Record(bunker, {waiting}, D3DXVECTOR3(0, 0, 0)).pGroup;
        Brain->Update_BunkerGroups();
        EXPECT_TRUE(Brain->m_BunkerGroups.empty());
        EXPECT_TRUE(IsIdle(group));
        EXPECT_EQ(bunker->GetLoadedCount(), fighting ? 1 : 0) << fighting;
        EXPECT_EQ(inside->m_pBunker != nullptr, fighting);
    }
}

TEST_F(BrainBunkersTest, RecordsThatCannotGoOnAreDroppedAndTheirGroupsKept) {
    BLBunkerUnit* bunker = Bunker(30000.0f, 0.0f);
    // Its bunker is gone from the load-id table.
    BLGroup* orphan = Record(nullptr, {Place(1, 1, 0.0f, 0.0f)}, D3DXVECTOR3(0, 0, 0)).pGroup;
    // Only vehicles are left.
    BLGroup* vehicles = Record(bunker, {Place(1, 2, 0.0f, 0.0f)}, D3DXVECTOR3(0, 0, 0)).pGroup;
    Brain->Update_BunkerGroups();
    EXPECT_TRUE(Brain->m_BunkerGroups.empty());
    EXPECT_TRUE(IsIdle(orphan));
    EXPECT_TRUE(IsIdle(vehicles));

    // A mission deletes a capture group: its record goes too.
    BLGroup* deleted = Record(bunker, {Place(1, 1, 0.0f, 0.0f)}, D3DXVECTOR3(0, 0, 0)).pGroup;
    const std::string name = deleted->m_sName;
    BLScript::DeleteGroup(name);
    EXPECT_TRUE(Brain->m_BunkerGroups.empty());
    Brain->Update_BunkerGroups();
}

} // namespace
