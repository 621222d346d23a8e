// The brain's production: when its army is large enough, the weighted unit
// choice, the helicopter answer, the buildings it gains and loses and the
// groups a mission withdraws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

// Drives a BLBrain's production decisions one update at a time on the computer player, number 1,
// and checks the tables, needs and lists each update leaves behind. A test starts with MakeBrain,
// places units or buildings, tells the brain of them through its groups or OnBuildingAdded, then
// calls the method under test. The fixture sets aside the player's brain and side and the engine's
// random table, and puts them back at the end. Tests that loop over army sizes delete the placed
// units after each case, so that no count carries over into the next.
class BrainProductionTest : public ScriptWorld::Fixture {
protected:
    // Moving the brain out leaves the player without one until MakeBrain is called, so a test must
    // call that first. The random table is copied because FixRandom overwrites it for the whole
    // process.
    BrainProductionTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        SavedSide = Computer->m_iCombatSide;
        std::memcpy(SavedRand, Zelkor::ZK.Math.RandTable, sizeof(SavedRand));
    }
    // This body runs before the base fixture's destructor, so the test's brain is destroyed, by
    // the move assignment, before the base tears anything down.
    ~BrainProductionTest() override {
        std::memcpy(Zelkor::ZK.Math.RandTable, SavedRand, sizeof(SavedRand));
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_iCombatSide = SavedSide;
    }
    // The side has to be set before Create, because the brain's tables depend on it: side 1 lists
    // unit types such as 0, 1 and 2, side 0 types such as 26, 27 and 34. A second call destroys
    // the brain made by the first, so a reference kept from it dangles.
    BLBrain& MakeBrain(int side) {
        Computer->m_iCombatSide = side;
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Computer->m_pBrain->SetPlayer(Computer);
        Computer->m_pBrain->Create();
        return *Computer->m_pBrain;
    }
    // Every draw of the engine's random table gives this value (0..32767).
    static void FixRandom(int value) {
        // The whole table is filled, so the result does not depend on how many draws were made
        // before or where in the table the next one falls.
        std::fill(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable),
                  value);
    }
    // The units stand 100 apart along x. The default type 54 is the value the brain itself uses
    // for no type, so such units count towards an army without counting as any particular unit. A
    // count of 0 gives an empty list.
    std::vector<BLUnit*> PlaceMany(int player, int kind, int count, int type = 54) {
        std::vector<BLUnit*> units;
        for (int i = 0; i < count; ++i) {
            units.push_back(Place(player, kind, 100.0f * i, 0.0f));
            units.back()->m_iUnitType = type;
        }
        return units;
    }
    // The building belongs to the computer player, but placing it does not inform the brain. A
    // test calls OnBuildingAdded when it wants the building known, which lets it choose the order
    // of arrival.
    BLBuildingUnit* PlaceBuilding(int type) {
        auto* building = Place<BLBuildingUnit>(1, 3);
        building->m_iUnitType = type;
        return building;
    }

    BLPlayer* Computer = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    int SavedSide = -1;
    // The size of this array also sets how many bytes are saved and restored, so it must match the
    // engine's table.
    std::int32_t SavedRand[4096] = {};
};

// Orders stop only when both conditions hold: more than 20 own units, and at least twice as many
// as the enemy has. When they stop, the asked number is lowered to own units plus sent units minus
// 2, but never raised: 100 becomes 19, while 5 stays 5.
TEST_F(BrainProductionTest, OrdersStopWhenTheArmyIsTwiceTheEnemy) {
    const struct {
        int own, enemy, askedBefore;
        bool available;
        int askedAfter;
    } cases[] = {
        {20, 0, 100, true, 100},  // 20 is not above 20, whatever the enemy has
        {21, 10, 100, false, 19}, // 21 < 20 is false: stop; 21 + 0 sent - 2
        {21, 10, 5, false, 5},    // a smaller ask stays
        {21, 11, 100, true, 100}, // 21 < 22
    };
    for (const auto& c : cases) {
        BLBrain& brain = MakeBrain(1);
        BLGroup idle;
        idle.m_Units = PlaceMany(1, 1, c.own);
        PlaceMany(0, 2, c.enemy);
        // The army is counted through the idle groups, so the placed units have to be listed in
        // one. The record points to a group on the stack, which is why the list is emptied before
        // the end of each pass.
        brain.m_IdleGroups.push_back({&idle, 0.0f});
        brain.m_attack.estimation.asked_number = c.askedBefore;
        brain.Update_UnitOrderAvailabability();
        EXPECT_EQ(brain.m_bUnitOrderAvailable, c.available) << c.own << " " << c.enemy;
        EXPECT_EQ(brain.m_attack.estimation.asked_number, c.askedAfter) << c.own;
        brain.m_IdleGroups.clear();
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        // Sorting again after the clear refreshes the lists by side, which would otherwise still
        // refer to the deleted units.
        App.SortUnitsBySide();
    }
}

// The draw is scaled to the sum of the weights, and the first entry whose running sum reaches it
// is chosen. With three equal weights the borders lie at 32767 / 3 = 10922.3 and 21844.7, so 10922
// still gives the first row and 10923 the second. The rows hold types 0, 2 and 1 in that order.
TEST_F(BrainProductionTest, TheWeightedChoiceTakesTheFirstEntryTheDrawReaches) {
    BLBrain& brain = MakeBrain(1); // 0, 2, 1, 7, ...: without prototypes all weigh alike
    for (int row = 0; row < 3; ++row)
        brain.m_UnitTable[row].bAvailable = true;
    const struct {
        int draw;
        int chosen;
    } cases[] = {
        {0, 0},     // r = 0
        {10922, 0}, // just below a third of the sum
        {10923, 2}, // just above
        {21844, 2}, // just below two thirds
        {21846, 1}, // just above
        {32767, 1}, // the whole sum
    };
    for (const auto& c : cases) {
        FixRandom(c.draw);
        EXPECT_EQ(brain.ChooseUnitType(), c.chosen) << c.draw;
    }
    // A type the player may not order weighs nothing and is passed over.
    Computer->m_UnitClasses[0].IsEnabled = false;
    // A draw of 0 is the hard case: the running sum is still 0 after the disabled first row, so a
    // plain comparison would already accept that row. The choice has to skip it and give type 2
    // from the next.
    FixRandom(0);
    EXPECT_EQ(brain.ChooseUnitType(), 2);
    // The class table belongs to the player, not to the brain, and this fixture's destructor does
    // not restore it, so the flag is put back here.
    Computer->m_UnitClasses[0].IsEnabled = true;
    // Nothing available: no choice.
    for (auto& entry : brain.m_UnitTable)
        entry.bAvailable = false;
    EXPECT_EQ(brain.ChooseUnitType(), 54);
}

// The expected weights fit three for each enemy helicopter not yet matched by an own hunter: 3 *
// (3 - 1) = 6 and 3 * (2 - 0) = 6. Type 11 is the helicopter and type 34 the hunter, which is in
// the table of side 0.
TEST_F(BrainProductionTest, TheHelicopterHunterWeighsByTheEnemyHelicopters) {
    const struct {
        int helicopters, hunters;
        float weight;
    } cases[] = {
        {0, 0, 0.0f},
        {3, 1, 6.0f},
        {2, 0, 6.0f},
    };
    for (const auto& c : cases) {
        BLBrain& brain = MakeBrain(0);
        PlaceMany(0, 2, c.helicopters, 11);
        BLGroup idle;
        idle.m_Units = PlaceMany(1, 2, c.hunters, 34);
        brain.m_IdleGroups.push_back({&idle, 0.0f});
        brain.ComputeUnitWeights();
        // The row is searched by type, since its position depends on the side's table. The
        // assertion after it guards the dereference.
        const auto entry = std::find_if(brain.m_UnitTable.begin(), brain.m_UnitTable.end(),
                                        [](const auto& e) { return e.type == 34; });
        ASSERT_NE(entry, brain.m_UnitTable.end());
        EXPECT_FLOAT_EQ(entry->fWeight, c.weight) << c.helicopters << " " << c.hunters;
        brain.m_IdleGroups.clear();
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
    }
}

TEST_F(BrainProductionTest, LosingTheLastProducerOrTheCommandCentre) {
    BLBrain& brain = MakeBrain(1);
    // The producers are overwritten so that the test does not depend on the tech tree: types 0 and
    // 1 come from the barracks 19, all others from the factory 21.
    for (auto& entry : brain.m_UnitTable)
        entry.producer = entry.type == 0 || entry.type == 1 ? 19 : 21;
    BLBuildingUnit* centre = PlaceBuilding(18);
    // The centre opens the barracks 19 and the power station 22, and each barracks opens the
    // factory 21. The brain combines these lists into the accessible flags of its building table.
    centre->m_BuildingAccesses = {{19}, {22}};
    BLBuildingUnit* barracks = PlaceBuilding(19);
    barracks->m_BuildingAccesses = {{21}};
    BLBuildingUnit* second = PlaceBuilding(19);
    second->m_BuildingAccesses = {{21}};

    brain.OnBuildingAdded(barracks); // no command centre yet: no access granted
    EXPECT_TRUE(brain.m_UnitTable[0].bAvailable);
    // Row 3 holds type 7, whose producer is the factory, and no factory has been added.
    EXPECT_FALSE(brain.m_UnitTable[3].bAvailable);
    EXPECT_FALSE(brain.m_BuildingTable[3].bAccessible); // factory 21
    brain.OnBuildingAdded(centre);                      // grants for every building
    EXPECT_TRUE(brain.m_BuildingTable[2].bAccessible);  // barracks 19
    EXPECT_TRUE(brain.m_BuildingTable[1].bAccessible);  // power station 22
    EXPECT_TRUE(brain.m_BuildingTable[3].bAccessible);
    brain.OnBuildingAdded(second);

    // The second barracks still trains the same units and still opens the factory, so losing the
    // first must change nothing.
    brain.OnBuildingRemoved(barracks); // one barracks left
    EXPECT_TRUE(brain.m_UnitTable[0].bAvailable);
    EXPECT_TRUE(brain.m_BuildingTable[3].bAccessible);
    // Now nothing trains types 0 and 1, which sit in rows 0 and 2, and nothing opens the factory
    // any more.
    brain.OnBuildingRemoved(second);
    EXPECT_FALSE(brain.m_UnitTable[0].bAvailable);
    EXPECT_FALSE(brain.m_UnitTable[2].bAvailable);
    EXPECT_FALSE(brain.m_BuildingTable[3].bAccessible);

    // Without a centre every other building is closed, and the centre's own row stays open with
    // weight 1, so a new centre is all the brain can choose to build.
    brain.OnBuildingRemoved(centre);
    EXPECT_TRUE(brain.m_BuildingTable[0].bAccessible);
    EXPECT_FLOAT_EQ(brain.m_BuildingTable[0].fWeight, 1.0f);
    for (std::size_t row = 1; row < brain.m_BuildingTable.size(); ++row)
        EXPECT_FALSE(brain.m_BuildingTable[row].bAccessible) << row;
    EXPECT_TRUE(brain.m_Buildings.empty());
}

// The tech tree names one producer per unit type (the last building type that
// trains it), but the command centre trains riflemen as well as the barracks:
// the brain orders them in either, and before it has a barracks at all.
TEST_F(BrainProductionTest, AUnitIsOrderedInEveryBuildingThatTrainsIt) {
    // Constructing the registry also sets g_pBLAllUnits, which the loop below uses. The prototypes
    // supply the kind and the price that an order needs.
    new BLAllUnits(); // the fixture deletes the registry
    for (int type : {26, 27}) {
        auto* prototype = new BLUnit();
        prototype->m_iUnitKind = BLUnitKind::Infantry;
        prototype->m_iPrice = 100;
        g_pBLAllUnits->m_Prototypes[type] = prototype;
    }
    BLBrain& brain = MakeBrain(0);
    auto entry = [&brain](int type) -> BLBrain::UnitEntry& {
        return *std::find_if(brain.m_UnitTable.begin(), brain.m_UnitTable.end(),
                             [type](const auto& e) { return e.type == type; });
    };
    entry(26).producer = 44; // the tree's choice: the barracks
    entry(27).producer = 44;
    BLBuildingUnit* centre = PlaceBuilding(43);
    // Type 26 is trained in both buildings, 40 only in the centre and 27 only in the barracks, so
    // the flags can show which building each one depends on.
    centre->m_UnitCreatings = {{26, 15.0f, true, 'I'}, {40, 12.0f, true, 'C'}};
    BLBuildingUnit* barracks = PlaceBuilding(44);
    barracks->m_UnitCreatings = {{26, 15.0f, true, 'I'}, {27, 20.0f, true, 'G'}};
    for (BLBuildingUnit* building : {centre, barracks}) {
        // With room for five tasks the centre is busy but not full after one order, so the second
        // order goes to the barracks by preference for an idle building.
        building->m_iTasksMaxCount = 5;
        building->m_iUnitState = BLUnitState::Idle;
    }
    Computer->SetMinerals(10000);
    Computer->m_iFood = 100;
    Computer->m_iFoodUsage = 0;
    // Setting the need directly bypasses the weighted choice. The building need is set to 54,
    // meaning none, because a pending building would hold the unit order back.
    const auto order = [&brain](int type) {
        brain.m_enUnitOrderNeedClass = type;
        brain.m_enBuildingOrderNeedClass = 54;
        brain.Update_OrderUnit();
    };

    brain.OnBuildingAdded(centre);
    // Type 26 becomes available although its producer is 44 and no barracks exists: the centre's
    // own list of units is what counts.
    EXPECT_TRUE(entry(26).bAvailable);
    EXPECT_FALSE(entry(27).bAvailable);
    order(26);
    EXPECT_EQ(centre->m_BuildingTasks.size(), 1u);

    brain.OnBuildingAdded(barracks);
    EXPECT_TRUE(entry(27).bAvailable);
    order(26); // the centre is busy: the barracks takes it
    EXPECT_EQ(centre->m_BuildingTasks.size(), 1u);
    EXPECT_EQ(barracks->m_BuildingTasks.size(), 1u);

    brain.OnBuildingRemoved(barracks); // the centre still trains riflemen
    EXPECT_TRUE(entry(26).bAvailable);
    EXPECT_FALSE(entry(27).bAvailable);
    brain.OnBuildingRemoved(centre);
    EXPECT_FALSE(entry(26).bAvailable);
}

TEST_F(BrainProductionTest, AWithdrawnGroupsBuildingsAreForgottenAndNeverTaken) {
    BLBrain& brain = MakeBrain(1);
    NewMainLog();
    brain.DisableToBuildInBuildingsOfGroup("NoSuchGroup");
    EXPECT_NE(NewMainLog().find("BLBrain::DisableToBuildInBuildingsOfGroup group NoSuchGroup "
                                "not found"),
              std::string::npos);
    // An unknown name is only logged, not remembered.
    EXPECT_TRUE(brain.m_DisabledForBuildingGroups.empty());

    BLGroup* group = BLScript::GetOrCreateGroup("OldBase", 1);
    ASSERT_NE(group, nullptr);
    BLBuildingUnit* old = PlaceBuilding(19);
    // A building belongs to a group through this number, and that is how the brain finds what to
    // forget. The building of type 21 is given no such number and stays.
    old->m_iGroupNumber = group->m_nNumber;
    BLBuildingUnit* kept = PlaceBuilding(21);
    brain.OnBuildingAdded(old);
    brain.OnBuildingAdded(old); // listed twice
    brain.OnBuildingAdded(kept);
    brain.DisableToBuildInBuildingsOfGroup("OldBase");
    EXPECT_NE(NewMainLog().find(
                  "BLBrain::DisableToBuildInBuildingsOfGroup identical buildings found in list"),
              std::string::npos);
    // Both entries of the doubled building are gone, not just the first one found.
    EXPECT_EQ(brain.m_Buildings, (std::list<BLBuildingUnit*>{kept}));
    EXPECT_EQ(brain.m_DisabledForBuildingGroups, std::vector<std::string>{"OldBase"});
    brain.OnBuildingAdded(old); // never taken again
    EXPECT_EQ(brain.m_Buildings, (std::list<BLBuildingUnit*>{kept}));
    // Withdrawing the same group again must not record its name a second time.
    brain.DisableToBuildInBuildingsOfGroup("OldBase");
    EXPECT_EQ(brain.m_DisabledForBuildingGroups.size(), 1u);
}

// Tactic 1 needs at least 40 % of all bunkers: 2 of 5 reaches 0.4 * 5 = 2, while 1 of 3 falls
// short of 1.2.
TEST_F(BrainProductionTest, TheTacticFollowsTheShareOfBunkersHeld) {
    const struct {
        int own, other, tactic;
    } cases[] = {
        {0, 0, 1}, // no bunkers: 0 >= 0
        {2, 3, 1}, // 40 %
        {1, 2, 0},
        {0, 1, 0},
    };
    for (const auto& c : cases) {
        BLBrain& brain = MakeBrain(1);
        PlaceMany(1, 4, c.own);
        PlaceMany(0, 4, c.other);
        // The value 7 is neither of the two results, so a match proves that the update wrote the
        // tactic.
        brain.m_enBrainTactic = 7;
        brain.Update_CountStrongpoints();
        EXPECT_EQ(brain.m_enBrainTactic, c.tactic) << c.own << " " << c.other;
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
    }
}

TEST_F(BrainProductionTest, AUnitNeedIsKeptUntilItCanBePaid) {
    new BLAllUnits(); // the fixture deletes the registry
    auto* prototype = new BLUnit();
    prototype->m_iUnitKind = BLUnitKind::Infantry;
    prototype->m_iPrice = 500;
    g_pBLAllUnits->m_Prototypes[0] = prototype;
    BLBrain& brain = MakeBrain(1);
    brain.m_UnitTable[0].producer = 19;
    brain.m_UnitTable[0].bAvailable = true;
    brain.m_enUnitOrderNeedClass = 0;
    // The cases run in order on one brain and the need carries over from one to the next. The last
    // clears it to 54 once 1000 covers the price of 500, even though no barracks was added.
    const struct {
        int minerals;
        int buildingNeed;
        int needAfter;
    } cases[] = {
        {100, 54, 0},  // saving up
        {100, 54, 0},  // still
        {1000, 22, 0}, // a building need comes first
        {1000, 54, 54},
    };
    for (const auto& c : cases) {
        Computer->SetMinerals(c.minerals);
        brain.m_enBuildingOrderNeedClass = c.buildingNeed;
        brain.Update_OrderUnit();
        EXPECT_EQ(brain.m_enUnitOrderNeedClass, c.needAfter) << c.minerals;
    }
    // With orders stopped nothing is chosen.
    brain.m_bUnitOrderAvailable = false;
    brain.m_enBuildingOrderNeedClass = 54;
    brain.Update_OrderUnit();
    EXPECT_EQ(brain.m_enUnitOrderNeedClass, 54);
}

// At the food cap the building would refuse the order and report the
// shortage on every run: the brain keeps its need and waits for the food.
TEST_F(BrainProductionTest, AUnitNeedWaitsForFoodAtTheCap) {
    new BLAllUnits(); // the fixture deletes the registry
    auto* prototype = new BLUnit();
    prototype->m_iUnitKind = BLUnitKind::Infantry;
    prototype->m_iPrice = 100;
    prototype->m_iFood = 2;
    g_pBLAllUnits->m_Prototypes[0] = prototype;
    BLBrain& brain = MakeBrain(1);
    BLBuildingUnit* barracks = PlaceBuilding(19);
    barracks->m_UnitCreatings = {{0, 5.0f, true, 'A'}};
    brain.m_Buildings.push_back(barracks);
    brain.m_UnitTable[0].producer = 19;
    brain.m_UnitTable[0].bAvailable = true;
    brain.m_enUnitOrderNeedClass = 0;
    brain.m_enBuildingOrderNeedClass = 54;
    // The cost is asked of the registry rather than assumed. The cap is then set one below usage
    // plus cost; with a cost of 2 that is 5 where 6 is needed.
    const int food = g_pBLAllUnits->GetFood(0, true);
    Computer->SetMinerals(1000);
    Computer->m_iFoodUsage = 4;
    Computer->m_iFood = 4 + food - 1;
    for (int run = 0; run < 3; ++run) {
        brain.Update_OrderUnit();
        EXPECT_EQ(brain.m_enUnitOrderNeedClass, 0) << run;
    }
    EXPECT_TRUE(barracks->m_BuildingTasks.empty());
    // Usage plus cost may equal the cap exactly, so the order now goes through and the need is
    // cleared.
    Computer->m_iFood = 4 + food;
    brain.Update_OrderUnit();
    EXPECT_EQ(brain.m_enUnitOrderNeedClass, 54);
    brain.m_Buildings.clear();
}

TEST_F(BrainProductionTest, ADeletedBuildingLeavesTheBrainsList) {
    BLBrain& brain = MakeBrain(1);
    BLBuildingUnit* kept = PlaceBuilding(19);
    auto* gone = new BLBuildingUnit();
    gone->m_iUnitType = 19;
    brain.OnBuildingAdded(kept);
    brain.OnBuildingAdded(gone);
    // No OnBuildingRemoved call is made: the building's destructor alone has to take it out of the
    // brain's list.
    delete gone; // as when a scene is cleared for a load
    EXPECT_EQ(brain.m_Buildings, (std::list<BLBuildingUnit*>{kept}));
    brain.OnBuildingAdded(PlaceBuilding(21)); // walks the list: nothing stale left
    EXPECT_EQ(brain.m_Buildings.size(), 2u);
}

} // namespace
