// The brain's attack plan: the enemy zone, the estimate of its defenders,
// waves to the gather points and the checks that start, thin and end an
// attack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

class BrainAttackTest : public ScriptWorld::Fixture {
protected:
    BrainAttackTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        SavedUnlocked = Computer->m_bAllClassesUnlocked;
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Computer->m_pBrain->SetPlayer(Computer);
        Computer->m_pBrain->Create();
        Computer->m_pBrain->SetEnable(false);
        Brain = Computer->m_pBrain.get();
        Main = Brain->m_IdleGroups.front().pGroup;
        Platform::WinSRand(1);
    }
    ~BrainAttackTest() override {
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_bAllClassesUnlocked = SavedUnlocked;
        Platform::WinSRand(1);
    }
    BLUnit* EnemyBuilding(float x, float z) { return Place(0, 3, x, z); }
    std::vector<BLUnit*> Idle(int count, float x = 0.0f) {
        std::vector<BLUnit*> units;
        for (int i = 0; i < count; ++i)
            units.push_back(Place(1, 2, x + 10.0f * i, 0.0f));
        Main->AddUnits(units);
        return units;
    }

    BLPlayer* Computer = nullptr;
    BLBrain* Brain = nullptr;
    BLGroup* Main = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    bool SavedUnlocked = false;
};

TEST_F(BrainAttackTest, ASingleBuildingIsAZoneOfTheLinkRadius) {
    EXPECT_FALSE(Brain->PickEnemyZone());
    EnemyBuilding(1000.0f, 2000.0f);
    Place(1, 3, 0.0f, 0.0f); // its own building is no target
    ASSERT_TRUE(Brain->PickEnemyZone());
    EXPECT_FLOAT_EQ(Brain->m_attack.zone_center.x, 1000.0f);
    EXPECT_FLOAT_EQ(Brain->m_attack.zone_center.z, 2000.0f);
    EXPECT_FLOAT_EQ(Brain->m_attack.zone_radius, 6400.0f);
}

TEST_F(BrainAttackTest, BuildingsLinkIntoZonesBelowTheLinkDistance) {
    // A chain 6000 apart (the ends 12000 apart) is one zone.
    EnemyBuilding(0.0f, 0.0f);
    EnemyBuilding(6000.0f, 0.0f);
    EnemyBuilding(12000.0f, 0.0f);
    ASSERT_TRUE(Brain->PickEnemyZone());
    EXPECT_FLOAT_EQ(Brain->m_attack.zone_center.x, 6000.0f);
    EXPECT_FLOAT_EQ(Brain->m_attack.zone_radius, 6000.0f + 6400.0f);
    for (BLUnit* unit : App.m_Units)
        delete unit;
    App.m_Units.clear();
    App.SortUnitsBySide();

    // Two clusters 7000 apart: the seed building picks one.
    EnemyBuilding(0.0f, 0.0f);
    EnemyBuilding(0.0f, 1000.0f);
    EnemyBuilding(7000.0f, 0.0f);
    std::set<float> centres;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Platform::WinSRand(seed);
        ASSERT_TRUE(Brain->PickEnemyZone());
        centres.insert(Brain->m_attack.zone_center.x);
        if (Brain->m_attack.zone_center.x == 0.0f) {
            EXPECT_FLOAT_EQ(Brain->m_attack.zone_center.z, 500.0f);
            EXPECT_FLOAT_EQ(Brain->m_attack.zone_radius, 500.0f + 6400.0f);
        } else {
            EXPECT_FLOAT_EQ(Brain->m_attack.zone_radius, 6400.0f);
        }
    }
    EXPECT_EQ(centres, (std::set<float>{0.0f, 7000.0f}));
}

TEST_F(BrainAttackTest, TheWaveAskIsWithinFifteenPercentBelowAndThirtyFiveAbove) {
    BLBrain::ZoneEstimate estimate;
    estimate.total = 10;
    estimate.infantry = 7.0f;
    estimate.vehicles = 3.0f;
    int low = 100, high = 0;
    Platform::WinSRand(7);
    for (int plan = 0; plan < 300; ++plan) {
        Brain->PlanAttackEstimation(estimate);
        low = std::min(low, Brain->m_attack.estimation.asked_number);
        high = std::max(high, Brain->m_attack.estimation.asked_number);
    }
    EXPECT_GE(low, 8);
    EXPECT_LE(high, 13);
    EXPECT_LE(low, 9);
    EXPECT_GE(high, 12);
    // The larger share goes to the ground vehicles.
    EXPECT_EQ(Brain->m_attack.estimation.proportions[0], 3.0f);
    EXPECT_EQ(Brain->m_attack.estimation.proportions[1], 7.0f);
}

TEST_F(BrainAttackTest, TheZoneEstimateCountsDefendersInside) {
    Place(0, 1, 100.0f, 0.0f);
    Place(0, 2, 200.0f, 0.0f)->m_bWalkAnywhere = true;
    Place(0, 2, 300.0f, 0.0f);
    Place(0, 2, 9000.0f, 0.0f); // outside
    Place(1, 2, 100.0f, 0.0f);  // own
    BLBrain::ZoneEstimate estimate;
    Brain->EstimateZone({0.0f, 0.0f, 0.0f}, 1000.0f, estimate);
    EXPECT_EQ(estimate.total, 3);
    EXPECT_EQ(estimate.infantry, 1.0f);
    EXPECT_EQ(estimate.vehicles, 1.0f);
    EXPECT_EQ(estimate.aircraft, 1.0f);
    Brain->EstimateZone({50000.0f, 0.0f, 0.0f}, 1000.0f, estimate);
    EXPECT_EQ(estimate.total, 0);
    EXPECT_EQ(estimate.aircraft, 0.2f);
}

TEST_F(BrainAttackTest, WavesNeedEnoughFreeUnitsAndTheForceTimeEndsPreparing) {
    EnemyBuilding(20000.0f, 0.0f);
    Idle(6);
    ASSERT_TRUE(Brain->PrepareAttack());
    ASSERT_FALSE(Brain->m_attack.gather_points.empty()); // generated: no spawn points
    Brain->m_attack.estimation.asked_number = 20;
    Brain->m_attack.cur_group_size = 8;
    Brain->m_attack.force_time_to_attack = 100.0f;
    EXPECT_FALSE(Brain->SendAttackWave()); // 8 from 6: nothing moves
    EXPECT_TRUE(Brain->m_attack.groups.empty());
    EXPECT_EQ(Main->m_Units.size(), 6u);

    Brain->m_attack.cur_group_size = 5;
    AI->Moves.clear();
    EXPECT_FALSE(Brain->SendAttackWave()); // 5 of 20 sent, force time left
    ASSERT_EQ(Brain->m_attack.groups.size(), 1u);
    const auto& record = Brain->m_attack.groups.front();
    ASSERT_NE(record.pGroup, nullptr);
    EXPECT_EQ(record.pGroup->m_sName.rfind("AttackBaseGroup_", 0), 0u);
    EXPECT_EQ(record.nInitialSize, 5);
    EXPECT_EQ(Brain->m_attack.sended_units, 5);
    EXPECT_EQ(Main->m_Units.size(), 1u);
    ASSERT_EQ(AI->Moves.size(), 1u);
    EXPECT_EQ(AI->Moves[0].Target, record.gather_point);

    Idle(5, 500.0f);
    Brain->m_attack.cur_group_size = 5;
    Brain->m_attack.force_time_to_attack = 0.0f;
    Computer->m_bUnitsMoveTogether = true;
    // 10 of 20 sent, but the force time is over and a full wave is out.
    Brain->m_attack.cur_group_size = 5;
    const bool finished = Brain->SendAttackWave();
    if (Brain->m_attack.cur_group_size <= 10) {
        EXPECT_TRUE(finished);
        EXPECT_FALSE(Computer->m_bUnitsMoveTogether);
    } else {
        EXPECT_FALSE(finished);
    }
    EXPECT_EQ(Brain->m_attack.sended_units, 10);
}

// The plan goes 0 -> 1 -> 2: the first run prepares it and sends its first
// wave, the later runs send more, and the run that sends the last of the ask
// ends the preparation. Nothing moves while the brain lacks its bunkers.
TEST_F(BrainAttackTest, TheProgressPreparesSendsTheWavesAndEndsPreparing) {
    EnemyBuilding(20000.0f, 0.0f);
    Idle(24);
    Brain->m_enBrainTactic = 0;
    Brain->Update_AttackProgress();
    EXPECT_EQ(Brain->m_attack.state, 0);
    EXPECT_TRUE(Brain->m_attack.groups.empty());

    Brain->m_enBrainTactic = 1;
    Brain->Update_AttackProgress();
    ASSERT_EQ(Brain->m_attack.state, 1);
    EXPECT_EQ(Brain->m_attack.force_time_to_attack, 480.0f);
    EXPECT_EQ(Brain->m_attack.groups.size(), 1u) << "the first wave goes in the same run";
    EXPECT_EQ(Brain->m_attack.estimation.asked_number, 20) << "24 idle: all but 4";
    for (int run = 0; run < 10 && Brain->m_attack.state == 1; ++run)
        Brain->Update_AttackProgress();
    EXPECT_EQ(Brain->m_attack.state, 2);
    EXPECT_EQ(Brain->m_attack.sended_units, 20);
    // The line names the player whose plan it is.
    EXPECT_NE(NewMainLog().find("Switching BLAttackProgress::state to attack state, preparing "
                                "has finished (player 1)"),
              std::string::npos);
    // In state 2 the progress sends nothing more.
    const std::size_t waves = Brain->m_attack.groups.size();
    Brain->Update_AttackProgress();
    EXPECT_EQ(Brain->m_attack.groups.size(), waves);
    EXPECT_EQ(Brain->m_attack.state, 2);
}

// A brain with over 20 units, twice the enemy's and at most 2 idle stops its
// unit orders and lowers the ask to what is already out: nothing is left to
// send, so the preparation is over (it used to wait in state 1 for good while
// its waves stood at the gather point).
TEST_F(BrainAttackTest, AnAskLoweredToTheUnitsSentEndsThePreparation) {
    EnemyBuilding(20000.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
        Place(0, 2, 20000.0f, 1000.0f + 100.0f * i); // the enemy's army
    ASSERT_TRUE(Brain->PrepareAttack());
    Brain->m_attack.state = 1;
    Brain->m_attack.estimation.asked_number = 25;
    BLGroup* wave = BLScript::GetOrCreateGroup("AttackBaseGroup_5", 1);
    std::vector<BLUnit*> sent;
    for (int i = 0; i < 21; ++i)
        sent.push_back(Place(1, 2, 100.0f * i, 3000.0f));
    wave->AddUnits(sent);
    BLBrain::AttackGroupRecord record;
    record.pGroup = wave;
    record.nInitialSize = 21;
    Brain->m_attack.groups.push_back(record);
    Brain->m_attack.sended_units = 21;
    Idle(2);

    Brain->m_enBrainTactic = 1;
    Brain->Update_UnitOrderAvailabability();
    EXPECT_FALSE(Brain->m_bUnitOrderAvailable);
    EXPECT_EQ(Brain->m_attack.estimation.asked_number, 21); // 2 idle + 21 sent - 2
    for (int run = 0; run < 60 && Brain->m_attack.state == 1; ++run)
        Brain->Update_AttackProgress();
    EXPECT_EQ(Brain->m_attack.state, 2);
    EXPECT_EQ(Brain->m_attack.sended_units, 21);
    EXPECT_EQ(Brain->m_attack.groups.size(), 1u);
    EXPECT_EQ(Main->m_Units.size(), 2u) << "the idle two stay";
}

TEST_F(BrainAttackTest, ChecksWaitForStragglersThinOutAndAbortOnAnEmptyZone) {
    BLUnit* building = EnemyBuilding(20000.0f, 0.0f);
    Brain->m_attack.zone_center = {20000.0f, 0.0f, 0.0f};
    Brain->m_attack.zone_radius = 6400.0f;
    BLGroup* wave = BLScript::GetOrCreateGroup("AttackBaseGroup_9", 1);
    std::vector<BLUnit*> units;
    for (int i = 0; i < 4; ++i)
        units.push_back(Place(1, 2, 100.0f * i, 0.0f)); // at the gather point
    BLUnit* straggler = Place(1, 2, 30000.0f, 30000.0f);
    units.push_back(straggler);
    wave->AddUnits(units);
    BLBrain::AttackGroupRecord record;
    record.pGroup = wave;
    record.nInitialSize = 5;
    Brain->m_attack.groups.push_back(record);
    Brain->m_attack.state = 2;
    Brain->m_attack.sended_units = 5;

    Brain->Update_CheckAttackBase(); // 4 of 5 there: ready, the attack begins
    EXPECT_EQ(Brain->m_attack.debug.units_ready_in_last, 4);
    EXPECT_EQ(Brain->m_attack.debug.groups_ready, 1);
    EXPECT_EQ(Brain->m_attack.groups.front().States.at(units[0]->m_nLoadId), 2);

    // Down to one of five: at 20 % the attack force is spent.
    for (int i = 0; i < 4; ++i)
        units[i]->m_bAlive = false;
    Brain->Update_CheckAttackBase();
    EXPECT_EQ(Brain->m_attack.state, 0);
    EXPECT_TRUE(Brain->m_attack.groups.empty());
    EXPECT_EQ(Brain->m_IdleGroups.back().pGroup, wave);

    // A wave whose zone has lost its last building ends the plan.
    for (int i = 0; i < 4; ++i)
        units[i]->m_bAlive = true;
    Brain->m_IdleGroups.pop_back();
    Brain->m_attack.groups.push_back(record);
    Brain->m_attack.state = 2;
    building->m_bAlive = false;
    Brain->Update_CheckAttackBase();
    EXPECT_EQ(Brain->m_attack.state, 0);
    EXPECT_TRUE(Brain->m_attack.groups.empty());
    (void)straggler;
}

TEST_F(BrainAttackTest, AStragglerInABunkerIsLetOutAndSentBackIntoTheGatherArea) {
    EnemyBuilding(20000.0f, 0.0f);
    Brain->m_attack.zone_center = {20000.0f, 0.0f, 0.0f};
    Brain->m_attack.zone_radius = 6400.0f;
    auto* bunker = Place<BLBunkerUnit>(1, 4, 15000.0f, 15000.0f);
    bunker->m_iPlaces = bunker->m_iSquadCount = 4;
    BLGroup* wave = BLScript::GetOrCreateGroup("AttackBaseGroup_7", 1);
    BLUnit* there = Place(1, 1, 100.0f, 0.0f);
    BLUnit* inside = Place(1, 1, 15000.0f, 15000.0f);
    BLUnit* busy = Place(1, 1, 15500.0f, 15000.0f); // far, but still on its way
    ASSERT_TRUE(bunker->TryLoadUnit(inside));
    // Ready to act: idle a while, its last path answered.
    inside->m_fIdleTime = 2.0f;
    inside->m_bPathRequested = false;
    busy->m_fIdleTime = 0.5f;
    wave->AddUnits({there, inside, busy});
    BLBrain::AttackGroupRecord record;
    record.pGroup = wave;
    record.nInitialSize = 3;
    Brain->m_attack.groups.push_back(record);
    Brain->m_attack.state = 1;
    AI->Moves.clear();

    Brain->Update_CheckAttackBase();
    EXPECT_EQ(inside->m_pBunker, nullptr);
    EXPECT_EQ(bunker->GetLoadedCount(), 0);
    // Back into the gather area round (0, 0, 0), on its near side: half the
    // 5,632 reach from the point, towards where the straggler stands.
    const float side = 2816.0f / std::sqrt(2.0f);
    ASSERT_EQ(AI->Moves.size(), 1u);
    EXPECT_EQ(AI->Moves[0].Type, 1);
    EXPECT_EQ(AI->Moves[0].Units, std::vector<BLUnit*>{inside});
    EXPECT_NEAR(AI->Moves[0].Target.x, side, 1.0f);
    EXPECT_NEAR(AI->Moves[0].Target.z, side, 1.0f);
    const auto& states = Brain->m_attack.groups.front().States;
    EXPECT_EQ(states.at(there->m_nLoadId), 1);
    EXPECT_EQ(states.at(inside->m_nLoadId), 0);
    EXPECT_EQ(states.at(busy->m_nLoadId), 0);
    // One of three there: not ready, yet far from thinned out.
    EXPECT_EQ(Brain->m_attack.debug.units_ready_in_last, 1);
    EXPECT_EQ(Brain->m_attack.debug.groups_ready, 0);
    EXPECT_EQ(Brain->m_attack.groups.size(), 1u);
}

TEST_F(BrainAttackTest, AGeneratedGatherPointStandsOnTheGroundShortOfTheZone) {
    // Ground at 250 everywhere; the longest vehicle reach is 1500.
    auto terrain = std::make_unique<BLTerrain>();
    BLGroundPolygon ground;
    ground.fMinX = ground.fMinZ = -100000.0f;
    ground.fMaxX = ground.fMaxZ = 100000.0f;
    ground.vCorners[0] = {-100000.0f, 0.0f, -100000.0f};
    ground.vCorners[1] = {100000.0f, 0.0f, -100000.0f};
    ground.vCorners[2] = {100000.0f, 0.0f, 100000.0f};
    ground.vCorners[3] = {-100000.0f, 0.0f, 100000.0f};
    ground.fHeight = 250.0f;
    terrain->m_GroundPolygons.push_back(ground);
    new BLAllUnits(); // the fixture deletes the registry
    auto* tank = new BLUnit();
    tank->m_iUnitKind = BLUnitKind::Vehicle;
    tank->m_fAttackRadiusFar = 1500.0f;
    g_pBLAllUnits->m_Prototypes[8] = tank;
    auto* gun = new BLUnit();
    gun->m_iUnitKind = BLUnitKind::Infantry; // infantry reach does not count
    gun->m_fAttackRadiusFar = 4000.0f;
    g_pBLAllUnits->m_Prototypes[1] = gun;

    const struct {
        const char* what;
        D3DXVECTOR3 own; // the brain's building, or its main idle unit
        bool building;
        D3DXVECTOR3 expected;
    } cases[] = {
        {"from the base", {0.0f, 0.0f, 0.0f}, true, {20000.0f - 7900.0f, 250.0f, 0.0f}},
        {"from the idle group", {20000.0f, 0.0f, -9000.0f}, false, {20000.0f, 250.0f, -7900.0f}},
        {"inside the zone", {18000.0f, 0.0f, 0.0f}, true, {20000.0f, 40.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        Brain->m_Buildings.clear();
        Main->m_Units.clear();
        if (c.building) {
            auto* own = Place<BLBuildingUnit>(1, 3, c.own.x, c.own.z);
            Brain->m_Buildings.push_back(own);
        } else {
            Main->AddUnits({Place(1, 2, c.own.x, c.own.z)});
        }
        Brain->m_attack.zone_center = {20000.0f, 40.0f, 0.0f};
        Brain->m_attack.zone_radius = 6400.0f;
        Brain->m_attack.gather_points.clear();
        Brain->FindGatherPoints();
        ASSERT_EQ(Brain->m_attack.gather_points.size(), 1u) << c.what;
        const D3DXVECTOR3 p = Brain->m_attack.gather_points[0];
        EXPECT_NEAR(p.x, c.expected.x, 0.5f) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.what;
        EXPECT_NEAR(p.z, c.expected.z, 0.5f) << c.what;
    }
    EXPECT_NE(NewMainLog().find("Acceptable spawn points not found... trying to generate"),
              std::string::npos);
    Brain->m_Buildings.clear();
}

} // namespace
