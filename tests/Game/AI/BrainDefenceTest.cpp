// The brain's care of its base: damaged buildings switched to repair below
// four fifths of their health, the reaction registry pruned of units that
// are gone, are no units or no longer react, and a reaction's 2-second checks
// while an enemy stays near.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/BL_Brain.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

// A building that remembers the loop sounds it was asked to start.
class SoundingBuilding : public BLBuildingUnit {
public:
    void StartLoopSound(int key) override { Started.push_back(key); }
    std::vector<int> Started;
};

class BrainDefenceTest : public ScriptWorld::Fixture {
protected:
    BrainDefenceTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        SavedUnlocked = Computer->m_bAllClassesUnlocked;
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Brain = Computer->m_pBrain.get();
        Brain->SetPlayer(Computer);
    }
    ~BrainDefenceTest() override {
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_bAllClassesUnlocked = SavedUnlocked;
    }

    BLPlayer* Computer = nullptr;
    BLBrain* Brain = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    bool SavedUnlocked = false;
};

TEST_F(BrainDefenceTest, BuildingsBelowFourFifthsOfTheirHealthAreRepaired) {
    const struct {
        float health;
        bool repaired;
    } cases[] = {
        {80.0f, false}, {79.99f, true}, {10.0f, true}, {100.0f, false}, {0.0f, true},
    };
    std::vector<SoundingBuilding*> buildings;
    for (const auto& c : cases) {
        auto* building = Place<SoundingBuilding>(1, 3);
        building->m_fHealth = c.health;
        Brain->m_Buildings.push_back(building);
        buildings.push_back(building);
    }
    Brain->Update_RepairBuildings();
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        EXPECT_EQ(buildings[i]->m_bRepair, cases[i].repaired) << cases[i].health;
        EXPECT_EQ(buildings[i]->Started,
                  cases[i].repaired ? std::vector<int>{20} : std::vector<int>{})
            << cases[i].health;
    }
    // Set again on the next run while still damaged.
    buildings[1]->m_bRepair = false;
    Brain->Update_RepairBuildings();
    EXPECT_TRUE(buildings[1]->m_bRepair);
    EXPECT_EQ(buildings[1]->Started.size(), 2u);
    Brain->m_Buildings.clear();
}

TEST_F(BrainDefenceTest, PruningDropsGoneStillAndStrangeIdsAndEmptyEntries) {
    BLUnit* reacting = Place(1, 1);
    reacting->m_bReacting = true;
    BLUnit* calm = Place(1, 1);
    BLUnit* dead = Place(1, 1);
    dead->m_bReacting = true;
    dead->m_bAlive = false;
    BLGroup* group = BLScript::GetOrCreateGroup("NotAUnit", 1);
    ASSERT_NE(group, nullptr);
    BLUnit* target = Place(0, 1);
    Brain->m_Reactions = {
        {target->m_nLoadId,
         {calm->m_nLoadId, reacting->m_nLoadId, dead->m_nLoadId, group->m_nLoadId, -5, 2000000000}},
        {target->m_nLoadId + 1000, {calm->m_nLoadId, dead->m_nLoadId}},
        {target->m_nLoadId + 2000, {}},
    };
    Brain->PruneReactions();
    ASSERT_EQ(Brain->m_Reactions.size(), 1u);
    EXPECT_EQ(Brain->m_Reactions[0].TargetLoadId, target->m_nLoadId);
    EXPECT_EQ(Brain->m_Reactions[0].UnitLoadIds, std::vector<int>{reacting->m_nLoadId});

    // The task prunes after the units' turns: a unit that stops reacting leaves.
    reacting->m_bReacting = false;
    Brain->Update_UnitReactions();
    EXPECT_TRUE(Brain->m_Reactions.empty());
}

// A unit whose reaction ends goes back to the move it had; a dead one is not
// sent anywhere: the path it would ask for outlives its deletion, and the
// logic core's next pass over the requests reads the freed unit.
TEST_F(BrainDefenceTest, OnlyLiveUnitsAreSentBackWhenTheirAreaIsClear) {
    const struct {
        bool alive;
        bool sentBack;
    } cases[] = {{true, true}, {false, false}};
    std::vector<BLUnit*> units;
    for (const auto& c : cases) {
        BLUnit* unit = Place(1, 1, 100.0f, 100.0f);
        unit->m_bReacting = true;
        unit->m_fReactionTimer = 0.0f;
        unit->m_RememberedOrder.UnitState = BLUnitState::Move;
        unit->m_RememberedOrder.Destination = D3DXVECTOR3(900.0f, 0.0f, 900.0f);
        unit->m_bAlive = c.alive;
        units.push_back(unit);
    }
    Brain->Update_UnitReactions();
    for (std::size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(AI->HasPathRequestOf(units[i]), cases[i].sentBack) << "alive " << cases[i].alive;
    for (BLUnit* unit : units)
        AI->CancelPathRequest(unit);
}

// A reaction whose 17 s are up is checked again every 2 s while an enemy
// stays within the infantry's reach, and ends on the first check after the
// enemy has gone. The task runs every 0.7 s; the clock runs in frames of 0.1 s.
TEST_F(BrainDefenceTest, AReactionLastsWhileAnEnemyStaysNearAndEndsOnTheNextCheckAfter) {
    LoadTemplates();
    const float reach = g_pBLAllUnits->GetMaxAttackRange(BLUnitKind::Infantry);
    ASSERT_GT(reach, 10.0f);
    BLUnit* unit = Place(1, 1, 1000.0f, 1000.0f);
    BLUnit* enemy = Place(0, 1, 1000.0f + reach * 0.5f, 1000.0f);
    // A rifle against the first armour class: the unit can hurt the enemy.
    unit->m_iDamageKind = 0;
    enemy->m_iSpeciesState = 0;
    ASSERT_TRUE(unit->IsEnemy(enemy));
    unit->m_bReacting = true;
    unit->m_fReactionTimer = 17.0f;
    unit->m_Reaction.TargetLoadId = -1;
    int frame = 0;
    // Runs the clock for that many seconds; answers the seconds until the
    // reaction ended, or -1 while it goes on.
    auto run = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 10.0f + 0.5f); ++i) {
            unit->UpdateOrderTimers(0.1f);
            if (++frame % 7 == 0) {
                const float before = unit->m_fReactionTimer;
                Brain->Update_UnitReactions();
                if (!unit->m_bReacting)
                    return (i + 1) * 0.1f;
                // A check with the enemy near puts 2 s on a spent timer.
                if (before <= 0.0f)
                    EXPECT_FLOAT_EQ(unit->m_fReactionTimer, before + 2.0f) << frame;
                else
                    EXPECT_EQ(unit->m_fReactionTimer, before) << frame;
            }
        }
        return -1.0f;
    };
    EXPECT_EQ(run(40.0f), -1.0f); // well past its 17 s: the enemy is still there
    EXPECT_TRUE(unit->m_bReacting);
    enemy->SetPosition({1000.0f + reach * 1.5f, 0.0f, 1000.0f});
    const float ended = run(10.0f);
    EXPECT_GT(ended, 0.0f);
    EXPECT_LE(ended, 2.0f + 0.7f);
    EXPECT_FALSE(unit->m_bReacting);
}

TEST_F(BrainDefenceTest, TheGuardsWantedGrowWithTheRootOfTheZonesBuildings) {
    const struct {
        std::size_t from, to;
        int guards;
    } rows[] = {{1, 2, 1},
                {3, 6, 2},
                {7, 11, 3},
                {12, 17, 4},
                {18, 24, 5},
                {25, 34, 6},
                {35, 44, 7},
                // trunc(sqrt(45) x 1.2) is 8 already.
                {45, 48, 8}};
    for (const auto& row : rows)
        for (std::size_t n = row.from; n <= row.to; ++n)
            EXPECT_EQ(BLBrain::GuardsWanted(n), row.guards) << n;
}

class BrainGuardTest : public BrainDefenceTest {
protected:
    BrainGuardTest() {
        Brain->Create();
        Brain->SetEnable(false);
        Main = Brain->m_IdleGroups.front().pGroup;
    }
    ~BrainGuardTest() override {
        Brain->m_Buildings.clear();
        Brain->m_GuardGroups.clear();
    }
    BLBuildingUnit* Own(float x, float z = 0.0f) {
        auto* building = Place<BLBuildingUnit>(1, 3, x, z);
        building->SetOwnership(BLOwnership::OtherCounted, 1);
        Brain->m_Buildings.push_back(building);
        return building;
    }
    // Runs the zone task until it builds; answers the runs it took.
    int RebuildZones() {
        for (int run = 1; run <= 30; ++run) {
            Brain->Update_GuardGroups();
            if (Brain->m_fGuardRebuildTimer < 0.0f)
                return run;
        }
        return -1;
    }
    const BLBrain::GuardGroupRecord* Record(bool mainIdle) const {
        for (const auto& record : Brain->m_GuardGroups)
            if (record.bMainIdle == mainIdle)
                return &record;
        return nullptr;
    }

    BLGroup* Main = nullptr;
};

TEST_F(BrainGuardTest, ZonesAreFirstBuiltOnTheEighteenthRunAfterSwitchingOn) {
    Own(1000.0f, 2000.0f);
    EXPECT_EQ(RebuildZones(), 18);
    ASSERT_EQ(Brain->m_GuardGroups.size(), 2u);
    const auto* zone = Record(false);
    ASSERT_NE(zone, nullptr);
    EXPECT_FLOAT_EQ(zone->center.x, 1000.0f);
    EXPECT_FLOAT_EQ(zone->center.z, 2000.0f);
    EXPECT_FLOAT_EQ(zone->radius, 5120.0f);
    ASSERT_NE(zone->pGroup, nullptr);
    EXPECT_EQ(zone->pGroup->m_sName.rfind("GuardGroup_", 0), 0u);
    // The main idle group guards the same zone.
    const auto* main = Record(true);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->pGroup, Main);
    EXPECT_FLOAT_EQ(main->radius, 5120.0f);
    // From then on every run rebuilds.
    Brain->Update_GuardGroups();
    EXPECT_FLOAT_EQ(Brain->m_fGuardRebuildTimer, -1.0f);
    EXPECT_EQ(Brain->m_GuardGroups.size(), 2u);
}

TEST_F(BrainGuardTest, OverlappingZonesMergeAndTheSecondGroupGoesIdle) {
    Own(0.0f);
    Own(9000.0f);
    Brain->m_fGuardRebuildTimer = 0.0f;
    Brain->Update_GuardGroups();
    ASSERT_EQ(Brain->m_GuardGroups.size(), 2u); // the merged zone and the main-idle record
    const auto* zone = Record(false);
    ASSERT_NE(zone, nullptr);
    EXPECT_FLOAT_EQ(zone->center.x, 4500.0f);
    EXPECT_FLOAT_EQ(zone->radius, 9620.0f);
    EXPECT_EQ(zone->zone_units.size(), 2u);
    // The merged-away group waits among the idle groups.
    ASSERT_EQ(Brain->m_IdleGroups.size(), 2u);
    EXPECT_NE(Brain->m_IdleGroups.back().pGroup, zone->pGroup);
    EXPECT_EQ(Brain->m_IdleGroups.back().pGroup->m_sName.rfind("GuardGroup_", 0), 0u);
}

TEST_F(BrainGuardTest, LosingAZonesLastBuildingSendsItsGuardsIdle) {
    BLBuildingUnit* building = Own(0.0f);
    Brain->m_fGuardRebuildTimer = 0.0f;
    Brain->Update_GuardGroups();
    BLGroup* guards = Record(false)->pGroup;
    Brain->OnBuildingRemoved(building);
    EXPECT_EQ(Record(false), nullptr);
    EXPECT_EQ(Brain->m_IdleGroups.back().pGroup, guards);
    ASSERT_NE(Record(true), nullptr); // the main-idle record stays until the next rebuild
    EXPECT_TRUE(Record(true)->zone_units.empty());
}

TEST_F(BrainGuardTest, AnAttackedBuildingDrawsEachFreeRecordOnce) {
    BLBuildingUnit* building = Own(0.0f);
    Brain->m_fGuardRebuildTimer = 0.0f;
    Brain->Update_GuardGroups();
    // Free units near the base to fill the guard group.
    std::vector<BLUnit*> free;
    for (int i = 0; i < 3; ++i)
        free.push_back(Place(1, 1, 100.0f * i, 500.0f));
    Main->AddUnits(free);

    building->m_fUnderFireTimer = 2.0f;
    AI->Moves.clear();
    Brain->Update_DefendBase();
    // Both the zone's guards and the main idle group were sent.
    std::size_t sentToBuilding = 0;
    for (const auto& move : AI->Moves)
        sentToBuilding += move.Target == building->GetPosition() ? 1 : 0;
    EXPECT_GE(sentToBuilding, 1u);
    for (const auto& record : Brain->m_GuardGroups)
        EXPECT_EQ(record.state, 1) << record.bMainIdle;
    // The guard group took its one guard; the main idle group is never refilled.
    EXPECT_EQ(Record(false)->pGroup->m_Units.size(), 1u);
    EXPECT_EQ(Main->m_Units.size(), 2u);

    // Still under fire: nobody is sent again.
    AI->Moves.clear();
    Brain->Update_DefendBase();
    for (const auto& move : AI->Moves)
        EXPECT_NE(move.Target, building->GetPosition());

    // The fire stops: every record is free again.
    building->m_fUnderFireTimer = 0.0f;
    Brain->Update_DefendBase();
    for (const auto& record : Brain->m_GuardGroups)
        EXPECT_EQ(record.state, 0);
}

// An idle guard group patrols its zone only while more than three fifths of
// its units are ready to act, to a point near one of the zone's buildings; a
// zone that lost its buildings is patrolled at its centre.
TEST_F(BrainGuardTest, AGuardGroupPatrolsOnceMoreThanThreeFifthsAreReady) {
    const BLBuildingUnit* building = Own(3000.0f, 4000.0f);
    Brain->m_fGuardRebuildTimer = 0.0f;
    Brain->Update_GuardGroups();
    ASSERT_NE(Record(false), nullptr);
    BLGroup* guards = Record(false)->pGroup;
    std::vector<BLUnit*> units;
    for (int i = 0; i < 5; ++i)
        units.push_back(Place(1, 1, 3000.0f + 100.0f * i, 4500.0f));
    guards->AddUnits(units); // more than the one wanted: nothing is refilled
    const struct {
        int ready;
        bool patrols;
    } cases[] = {{0, false}, {3, false}, {4, true}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ready);
        for (int i = 0; i < 5; ++i)
            units[i]->m_fIdleTime = i < c.ready ? 1.0f : 0.9f;
        AI->Moves.clear();
        Brain->Update_DefendBase();
        EXPECT_EQ(guards->m_Units, units);
        ASSERT_EQ(AI->Moves.size(), c.patrols ? 1u : 0u); // the main idle group has no units
        if (!c.patrols)
            continue;
        EXPECT_EQ(AI->Moves[0].Type, 1); // an attack-move
        EXPECT_EQ(AI->Moves[0].Units, units);
        const D3DXVECTOR3 off = AI->Moves[0].Target - building->GetPosition();
        EXPECT_LE(off.x * off.x + off.z * off.z, 2000.0f * 2000.0f);
    }
    // Without buildings the record's centre is the point.
    BLBrain::GuardGroupRecord* zone = nullptr;
    for (auto& record : Brain->m_GuardGroups)
        if (!record.bMainIdle)
            zone = &record;
    ASSERT_NE(zone, nullptr);
    zone->zone_units.clear();
    AI->Moves.clear();
    Brain->Update_DefendBase();
    ASSERT_EQ(AI->Moves.size(), 1u);
    EXPECT_EQ(AI->Moves[0].Target, zone->center);
}

} // namespace
