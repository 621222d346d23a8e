// Production: the queue's limits, prices and food, orders by key, the birth
// of units (as squads) fading in with their walk to the rally point, the born and
// spawn points and the template keys of the "Building" element.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Net/BL_NetPacketPools.h"

namespace ProductionTestFile {

namespace {

using BuildingWorld::At;
using BuildingWorld::Cell;

// Fixture for the queue tests, with two trainable unit types and a ready barracks. Time moves only
// when a test calls Clock, and the queue reacts only when UpdateTaskQueue runs, so a test calls
// them in that order: one pair to start the front task, another at a later time to finish it.
class ProductionTest : public BuildingWorld::Fixture {
protected:
    // Type 0 costs 100 minerals and 1 food, the figures behind most sums below: three orders leave
    // 700 of 1000 minerals, and a started task raises the food usage by 1.
    ProductionTest() {
        Prototype(0, 100, 1); // infantry
        Prototype(2, 200, 2);
    }
    // A working barracks of player 0 training type 0 (key "A") and type 2
    // (key "B", not accessible), with 1000 minerals and food for 10.
    BLBuildingUnit* Barracks() {
        // Tests that loop over cases call this again for a new building with an empty queue. The
        // player is the same one, so its minerals and food are written anew here; otherwise the
        // spending of one case would carry over into the next.
        BLBuildingUnit* barracks = Building(0, At(8, 8));
        barracks->m_UnitCreatings = {{0, 5.0f, true, 'A'}, {2, 5.0f, false, 'B'}};
        BLPlayer* player = Player(0);
        player->m_iMinerals = 1000;
        player->m_iFood = 10;
        player->m_iFoodUsage = 0;
        return barracks;
    }
    // The cast gives a signed count, so that comparing it with int expectations raises no
    // signed/unsigned warning.
    static int Queued(const BLBuildingUnit* building) {
        return static_cast<int>(building->m_BuildingTasks.size());
    }
};

// The limit is checked when an order is given, and the price is taken at the same moment, not when
// the task starts. No UpdateTaskQueue runs here, so the minerals missing at the end were taken by
// the orders themselves.
TEST_F(ProductionTest, TheQueueHoldsAtMostTasksMaxCountAndTakesThePriceAtOrder) {
    struct Case {
        int Max;
        int Accepted; // of five orders
    };
    // A limit of 0 refuses every order and -1 means no limit. With 3, orders 0 to 2 are accepted
    // and 3 and 4 refused, which leaves 1000 - 3 * 100 = 700 minerals.
    for (const Case c : {Case{0, 0}, Case{-1, 5}, Case{3, 3}}) {
        SCOPED_TRACE(c.Max);
        BLBuildingUnit* barracks = Barracks();
        barracks->m_iTasksMaxCount = c.Max;
        // An order the queue refuses is answered false.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(barracks->OrderByKey('A', ""), i < c.Accepted) << i;
        EXPECT_EQ(Queued(barracks), c.Accepted);
        // A building whose every order was refused does not go to work.
        EXPECT_EQ(barracks->m_iUnitState, c.Accepted > 0 ? BLUnitState::BWork : BLUnitState::Idle);
        EXPECT_EQ(Player(0)->m_iMinerals, 1000 - 100 * c.Accepted);
    }
}

// A refused unit or upgrade task is a refused order: the building answers
// false and stays idle, whatever refused it.
TEST_F(ProductionTest, ARefusedTaskIsARefusedOrderAndTheBuildingStaysIdle) {
    // Each case lacks one thing: 50 minerals against a price of 100, or food usage 1 + 1 over a
    // supply of 1. The last is short of minerals again, but for an upgrade, which takes another
    // path through OrderByKey.
    const struct {
        const char* what;
        int minerals, food, usage;
        bool upgrade;
    } cases[] = {
        {"no minerals", 50, 10, 0, false},
        {"no food", 1000, 1, 1, false},
        {"no minerals for the upgrade", 50, 10, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BLBuildingUnit* barracks = Barracks();
        BLPlayer* player = Player(0);
        player->m_iMinerals = c.minerals;
        player->m_iFood = c.food;
        player->m_iFoodUsage = c.usage;
        bool answer = true;
        if (c.upgrade) {
            // A manager is made here only when none exists, and the code below reaches it through
            // the global pointer, so constructing one must also register it. It has to live until
            // the pop_back at the end of this block.
            std::unique_ptr<BLUpgradeManager> own;
            if (!g_pBLUpgradeManager)
                own = std::make_unique<BLUpgradeManager>();
            auto armour = std::make_unique<BLUpgrade>();
            armour->Name = "RefusedArmour";
            armour->Type = 1;
            armour->Price = 100;
            g_pBLUpgradeManager->m_Upgrades.push_back(std::move(armour));
            barracks->m_UpgradeCreatings = {{"RefusedArmour", 2.0f, true, '1'}};
            // The upgrade slot is cleared and then enabled, so that the refusal comes from the
            // missing minerals and not from a state left in the player.
            player->m_Upgrades[1] = {};
            player->m_Upgrades[1].IsEnabled = true;
            answer = barracks->OrderByKey('1', "");
            EXPECT_FALSE(player->m_Upgrades[1].IsOrdered);
            // The entry was appended last, so pop_back removes exactly that one. A manager shared
            // with other tests would otherwise keep RefusedArmour.
            g_pBLUpgradeManager->m_Upgrades.pop_back();
        } else {
            answer = barracks->OrderByKey('A', "");
        }
        EXPECT_FALSE(answer);
        EXPECT_TRUE(barracks->m_BuildingTasks.empty());
        EXPECT_EQ(barracks->m_iUnitState, BLUnitState::Idle);
        // A refusal must come before the payment: the minerals are still the case's own figure,
        // with nothing taken and nothing to refund.
        EXPECT_EQ(player->m_iMinerals, c.minerals);
    }
}

// A task started short of food reserved none, so its end and its cancel give
// none back: the food of the player's other units stays counted.
TEST_F(ProductionTest, ATaskStartedShortOfFoodGivesNoFoodBack) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        BLBuildingUnit* barracks = Barracks();
        BLPlayer* player = Player(0);
        // The order is given while food is plentiful (10, usage 0), because an empty queue checks
        // food at order. The supply is cut afterwards, so the shortage first shows when the task
        // starts.
        ASSERT_TRUE(barracks->OrderByKey('A', ""));
        player->m_iFood = 3;
        player->m_iFoodUsage = 3; // full, but not over: production goes on
        Clock(60.0f, 0.0f);
        barracks->UpdateTaskQueue();
        // Starting and reserving food are separate: usage 3 + 1 would pass the supply of 3, so the
        // task starts with FoodReserved false and the usage stays at 3. That flag tells the later
        // end or cancel whether there is food to give back.
        ASSERT_TRUE(barracks->m_BuildingTasks.front()->Started);
        EXPECT_FALSE(barracks->m_BuildingTasks.front()->FoodReserved);
        EXPECT_EQ(player->m_iFoodUsage, 3);
        if (cancel) {
            EXPECT_TRUE(barracks->CancelTask(barracks->m_BuildingTasks.front()));
            EXPECT_EQ(player->m_iFoodUsage, 3);
        } else {
            // The task started at time 0 and lasts 5 seconds, so it finishes exactly now. Giving
            // back food it had not reserved would make the usage 3 - 1 + 1 = 3 instead of 4.
            Clock(60.0f, 5.0f);
            barracks->UpdateTaskQueue();
            EXPECT_TRUE(barracks->m_BuildingTasks.empty());
            // The other units' 3, and the new unit's own 1.
            EXPECT_EQ(player->m_iFoodUsage, 4);
        }
    }
}

// The same shortage, supply 1 and usage 1, refuses an order on an empty queue but lets one through
// behind a waiting task. AddUnitTask is called directly, so neither the key lookup nor the
// building's state plays a part.
TEST_F(ProductionTest, FoodIsCheckedAtOrderOnlyForAnEmptyQueue) {
    BLBuildingUnit* barracks = Barracks();
    BLPlayer* player = Player(0);
    player->m_iFood = 1;
    player->m_iFoodUsage = 1;
    EXPECT_FALSE(barracks->AddUnitTask(0, 5.0f, ""));
    player->m_iFoodUsage = 0;
    EXPECT_TRUE(barracks->AddUnitTask(0, 5.0f, ""));
    player->m_iFoodUsage = 1;
    // A second task is not checked for food now.
    EXPECT_TRUE(barracks->AddUnitTask(0, 5.0f, ""));
    // The price is still checked with tasks waiting: 50 minerals do not pay for 100, so the queue
    // stays at two and nothing is taken.
    player->m_iMinerals = 50;
    EXPECT_FALSE(barracks->AddUnitTask(0, 5.0f, ""));
    EXPECT_EQ(Queued(barracks), 2);
    EXPECT_EQ(player->m_iMinerals, 50);
}

// A usage above the supply holds the running task back, whereas a usage equal to the supply, as in
// the test of the unreserved food, lets it go on. While paused, the task's start time moves along
// with the clock, so the waiting does not count as work.
TEST_F(ProductionTest, ProductionPausesWhileFoodIsShortAndReportsItOnce) {
    BLBuildingUnit* barracks = Barracks();
    BLPlayer* player = Player(0);
    ASSERT_TRUE(barracks->AddUnitTask(0, 5.0f, ""));
    Clock(60.0f, 10.0f);
    // Food is short once the task should start.
    player->m_iFood = 1;
    player->m_iFoodUsage = 2;
    // Cleared by hand so that the flag found set below can only come from this update.
    barracks->m_bFoodShortageReported = false;
    EXPECT_TRUE(barracks->UpdateTaskQueue());
    EXPECT_TRUE(barracks->m_BuildingTasks.front()->Started);
    EXPECT_EQ(player->m_iFoodUsage, 2); // not added: it did not fit
    EXPECT_TRUE(barracks->m_bFoodShortageReported);
    // The task started at 10 and the frame moved its start to 11, so a frame of Clock(60.0f, ...)
    // counts as one second.
    EXPECT_FLOAT_EQ(barracks->m_fTaskStart, 11.0f); // pushed on by the frame
    // Nine seconds after the shifted start, longer than the 5 the task needs, it is still in the
    // queue: the shortage blocks the finish as well. The flag stays set, which marks this shortage
    // as already reported.
    Clock(60.0f, 20.0f);
    EXPECT_TRUE(barracks->UpdateTaskQueue());
    EXPECT_EQ(Queued(barracks), 1);
    EXPECT_TRUE(barracks->m_bFoodShortageReported);
    // With food available again the flag is cleared, so that a later shortage can be reported
    // anew.
    player->m_iFoodUsage = 0;
    Clock(60.0f, 21.0f);
    barracks->UpdateTaskQueue();
    EXPECT_FALSE(barracks->m_bFoodShortageReported);
}

// Minerals come back for any cancelled task, since they were paid at order, but food comes back
// only from a started task that reserved it. Three orders leave 700 minerals, cancelling the first
// gives 800, and cancelling the other two gives 1000.
TEST_F(ProductionTest, CancellingRefundsInFullAndTakesFoodOnlyWhereItWasAdded) {
    BLBuildingUnit* barracks = Barracks();
    BLPlayer* player = Player(0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(barracks->OrderByKey('A', ""));
    Clock(60.0f, 1.0f);
    barracks->UpdateTaskQueue(); // the first starts and takes its food
    EXPECT_EQ(player->m_iFoodUsage, 1);
    // The 4 includes the started task's own 1, so the cancel must lower it to 3, the share of the
    // other units.
    player->m_iFoodUsage = 4; // other units of the player
    EXPECT_TRUE(barracks->CancelTask(barracks->m_BuildingTasks.front()));
    EXPECT_EQ(player->m_iMinerals, 800);
    EXPECT_EQ(player->m_iFoodUsage, 3);
    // The front task was the current one, so cancelling it must also clear this pointer, or later
    // queue code would work on a task that has left the queue.
    EXPECT_EQ(barracks->m_pCurrentTask, nullptr);
    // Tasks that never started took no food and give none back.
    barracks->CancelAllTasks();
    EXPECT_EQ(player->m_iMinerals, 1000);
    EXPECT_EQ(player->m_iFoodUsage, 3);
    EXPECT_TRUE(barracks->m_BuildingTasks.empty());
    // A null task is answered with false rather than dereferenced, and with no current task the
    // progress reads 1, as if finished.
    EXPECT_FALSE(barracks->CancelTask(nullptr));
    EXPECT_FLOAT_EQ(barracks->GetTaskProgress(), 1.0f);
}

TEST_F(ProductionTest, OrdersByKeyLookAtUnitsThenBuildingsThenUpgrades) {
    BLBuildingUnit* barracks = Barracks();
    // "B" names an inaccessible unit and a building: the building is not reached.
    barracks->m_BuildingCreatings = {{20, 0.0f, true, 'B'}, {21, 0.0f, true, 'A'}};
    // The search ends at the first list that knows the key, even if that entry is not accessible.
    // Unit type 2 therefore blocks building 20, and no building is put up for placing.
    EXPECT_FALSE(barracks->OrderByKey('B', ""));
    EXPECT_EQ(Player(0)->m_pPlacedBuilding, nullptr);
    // Key A names both unit type 0 and building 21. The unit list comes first, so a unit task is
    // queued.
    EXPECT_TRUE(barracks->OrderByKey('A', ""));
    EXPECT_EQ(barracks->m_BuildingTasks.back()->UnitClass, 0);
    EXPECT_FALSE(barracks->OrderByKey('Z', ""));
    // The HUD finds buildings before units.
    ASSERT_NE(barracks->FindCreatingByKey('A'), nullptr);
    // FindCreatingByKey searches in another order than OrderByKey, so for a key used twice the two
    // give different entries: building 21 here, unit 0 above.
    EXPECT_EQ(barracks->FindCreatingByKey('A')->Type, 21);
    // The key is returned even though type 2 is not accessible; a type this building does not
    // train gives 0.
    EXPECT_EQ(barracks->GetUnitKey(2), 'B');
    EXPECT_EQ(barracks->GetUnitKey(5), 0);
    // Only a controllable building in Idle or at work takes orders.
    barracks->m_iUnitState = BLUnitState::BAppear;
    EXPECT_FALSE(barracks->OrderByKey('A', ""));
    barracks->m_iUnitState = BLUnitState::Idle;
    // The state is back to Idle first, so this refusal comes from the active state alone.
    barracks->SetActiveState(2);
    EXPECT_FALSE(barracks->OrderByKey('A', ""));
}

// One order and one price bring a whole squad: 100 minerals are taken once, but food is reserved
// for four units of 1 each. The queue holds a single task throughout, and the units move into the
// group named in the order when it finishes.
TEST_F(ProductionTest, AnOrderOfInfantryInSquadModeBringsFourUnitsIntoTheOrderingGroup) {
    g_GameSettings.g_UseSquads = 1;
    BLBuildingUnit* barracks = Barracks();
    barracks->m_vSpawnPointDelta = {0.0f, 0.0f, 3.0f};
    barracks->m_vBornPointDelta = {0.0f, 0.0f, 1.0f};
    // The born and spawn points are computed from the deltas, so they must be updated after the
    // deltas change and before a unit is born.
    barracks->UpdateBornPoint();
    BLGroup* ordering = BLScript::GetOrCreateGroup("Attackers", 0);
    ASSERT_NE(ordering, nullptr);
    ASSERT_TRUE(barracks->OrderByKey('A', "Attackers"));
    EXPECT_EQ(Player(0)->m_iMinerals, 900);
    Clock(60.0f, 0.0f);
    barracks->UpdateTaskQueue();
    EXPECT_EQ(Player(0)->m_iFoodUsage, 4); // the squad's food
    Clock(60.0f, 5.0f);
    barracks->UpdateTaskQueue();
    EXPECT_TRUE(barracks->m_BuildingTasks.empty());
    EXPECT_EQ(Player(0)->m_iFoodUsage, 4); // the task's food went, the squad's came
    ASSERT_EQ(ordering->m_Units.size(), 4u);
    // The squad is born into a passing group of its own and then moved to the ordering one. What
    // remains must be empty and without an owner, so that it can serve the next birth.
    BLGroup* born = AI->FindGroup("BornSquadGroup");
    ASSERT_NE(born, nullptr);
    EXPECT_TRUE(born->m_Units.empty());
    EXPECT_EQ(born->m_pOwner, nullptr);
    EXPECT_TRUE(barracks->m_bUnitBorn);
    EXPECT_EQ(Player(0)->m_Statistics.nUnitsBuilt, 4);
    EXPECT_GE(AI->IncomingRequestCount(), 1u);
    for (BLUnit* unit : ordering->m_Units) {
        EXPECT_EQ(unit->m_iUnitType, 0);
        EXPECT_TRUE(unit->m_bWalkAnywhere);
        EXPECT_FALSE(unit->m_bFootprintEnabled);
        EXPECT_TRUE(unit->m_bSetNoWalkAsSoonAsPossible);
        EXPECT_EQ(unit->m_pMotherBuildingUnit, barracks);
        // Born on the line from the born point towards the spawn point,
        // within one cell diagonal.
        EXPECT_NEAR(unit->GetPosition().x, barracks->m_vBornPoint.x, 1e-3f);
        EXPECT_LE(std::fabs(unit->GetPosition().z - barracks->m_vBornPoint.z),
                  std::sqrt(2.0f) * Cell + 1e-3f);
    }
}

// The building stands at cell (8, 8), its spawn point two cells further along z and the rally
// point beyond that in the same column. The far side of the rally point is therefore the one with
// larger z, and units scatter there.
TEST_F(ProductionTest, RallySpreadScattersUnitsOnTheFarHalfDiscAtFreePoints) {
    BLBuildingUnit* barracks = Barracks();
    barracks->m_vSpawnPointDelta = {0.0f, 0.0f, 2.0f};
    barracks->UpdateBornPoint();
    barracks->m_fRallySpread = 300.0f;
    const D3DXVECTOR3 rally = At(8, 13);
    barracks->SetRallyPoint(rally);
    ASSERT_EQ(barracks->m_vRallyPoint, rally);
    // Several births try several scattered targets. One cell of tolerance is allowed in both
    // directions, because a target is moved to a free cell centre after the scatter.
    for (int i = 0; i < 6; ++i) {
        BLUnit* unit = barracks->BornUnit(0, "");
        ASSERT_NE(unit, nullptr);
        const D3DXVECTOR3 target = unit->m_pModel->GetMoveTarget();
        // Moved to the nearest free walkable point: a cell centre near the
        // scattered point, never behind the rally point seen from the spawn.
        EXPECT_GE(target.z, rally.z - Cell);
        EXPECT_LE(std::fabs(target.x - rally.x), Cell + 300.0f);
    }
}

TEST_F(ProductionTest, ABornUnitFadesInAndThePeerIsTold) {
    ConnectPeer(1);
    BLBuildingUnit* barracks = Barracks();
    // Emptied after the barracks is made, so that its own messages do not mix with those of the
    // birth.
    BLNetPacketPools::Host().Clear();
    BLUnit* unit = barracks->BornUnit(0, "");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->m_fAlpha, 0.0f);
    EXPECT_EQ(unit->m_iFadeMode, BLUnit::FadeIn);
    EXPECT_FALSE(unit->m_bInvisible);
    // The alpha (167) and the fade mode (169), each after the unit's net id.
    std::vector<std::string> fades;
    // A message is hex text with three characters a byte. The first three are the message number,
    // the next twelve the four bytes of the net id, so substr(15) is the value. It reads 0.0 for
    // the alpha and, low byte first, 3 for the fade mode.
    for (const std::string& message : HostMessages())
        if (message.rfind("a7 ", 0) == 0 || message.rfind("a9 ", 0) == 0)
            fades.push_back(message.substr(0, 3) + message.substr(15));
    EXPECT_EQ(fades, (std::vector<std::string>{"a7 00 00 00 00", "a9 03 00 00 00"}));
}

// A rally point moves only if the building has a spawn delta, the target cell is open and the type
// allows one. Type 19 shows the first two conditions, while types 22, 24, 47 and 49 refuse even
// with a delta and an open cell.
TEST_F(ProductionTest, RallyPointsAreRefusedWhereTheBuildingHasNone) {
    struct Case {
        int Type;
        D3DXVECTOR3 Delta;
        bool Blocked;
        bool Moves;
    };
    const Case cases[] = {
        {19, {0.0f, 0.0f, 2.0f}, false, true},  {19, {0.0f, 0.0f, 0.0f}, false, false},
        {19, {0.0f, 0.0f, 2.0f}, true, false},  {22, {0.0f, 0.0f, 2.0f}, false, false},
        {24, {0.0f, 0.0f, 2.0f}, false, false}, {47, {0.0f, 0.0f, 2.0f}, false, false},
        {49, {0.0f, 0.0f, 2.0f}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        BLBuildingUnit* building = Building(0, At(4, 4), c.Type);
        building->m_vSpawnPointDelta = c.Delta;
        building->UpdateBornPoint();
        // Read after UpdateBornPoint, which may set the rally point itself, so that a refusal is
        // compared with the value in force just before the call.
        const D3DXVECTOR3 before = building->m_vRallyPoint;
        if (c.Blocked)
            Close(10, 10);
        building->SetRallyPoint(At(10, 10));
        EXPECT_EQ(building->m_vRallyPoint == At(10, 10), c.Moves);
        if (!c.Moves) {
            EXPECT_EQ(building->m_vRallyPoint, before);
        }
        // The blocked case closes cell (10, 10). The map is opened again and then rebuilt, or the
        // types after it would be refused for the closed cell and not for their type.
        AI->m_pWalkableMap->CreateOpen(BuildingWorld::Side);
        Rebuild();
    }
}

// Deltas are given in cells relative to the building: (1, 0, 2) lies one cell along x and two
// along z. They turn with the building, and the world points follow only at the next
// UpdateBornPoint. The first update also puts the rally point on the spawn point.
TEST_F(ProductionTest, BornAndSpawnPointsTurnWithTheBuilding) {
    BLBuildingUnit* building = Building(0, At(8, 8));
    building->m_vSpawnPointDelta = {1.0f, 0.0f, 2.0f};
    building->m_vBornPointDelta = {0.0f, 0.5f, 1.0f};
    building->UpdateBornPoint();
    const D3DXVECTOR3 at = At(8, 8);
    EXPECT_NEAR(building->m_vSpawnPoint.x, at.x + Cell, 1e-2f);
    EXPECT_NEAR(building->m_vSpawnPoint.z, at.z + 2.0f * Cell, 1e-2f);
    EXPECT_NEAR(building->m_vBornPoint.z, at.z + Cell, 1e-2f);
    EXPECT_NEAR(building->m_vBornPoint.y, 0.5f * Cell, 1e-2f);
    EXPECT_EQ(building->m_vRallyPoint, building->m_vSpawnPoint);
    // Turned by 90 degrees: x goes to -z and z to x.
    building->m_vRallyPoint = {0.0f, 0.0f, 0.0f};
    building->SetRotation({0.0f, 90.0f, 0.0f});
    building->UpdateBornPoint();
    // The delta (1, 0, 2) turns into (2, 0, -1): its z part now points along x and its x part
    // along -z.
    EXPECT_NEAR(building->m_vSpawnPoint.x, at.x + 2.0f * Cell, 1e-2f);
    EXPECT_NEAR(building->m_vSpawnPoint.z, at.z - Cell, 1e-2f);
    EXPECT_NEAR(building->m_vBornPoint.x, at.x + Cell, 1e-2f);
    EXPECT_NEAR(building->m_vBornPoint.z, at.z, 1e-2f);
    D3DXVECTOR3 point;
    // Turns any delta the same way without touching the stored points: one cell along z comes out
    // one cell along x.
    building->GetPointFromDelta({0.0f, 0.0f, 1.0f}, point);
    EXPECT_NEAR(point.x, at.x + Cell, 1e-2f);
}

// The "Building" child of a unit template as text.
std::unique_ptr<TXMLDoc> Template(const std::string& building) {
    // The process id keeps test processes that run side by side from writing the same file.
    const std::string path =
        ::testing::TempDir() + "building_template_" + std::to_string(getpid()) + ".xml";
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(("<Unit Name=\"Barrack\" Type=\"RussianBarrack\"><CombatSide side=\"humans\"/>"
                "<MaxHealth x=\"1000\"/><Building>" +
                building + "</Building></Unit>")
                   .c_str(),
               file);
    // Closed before the parse, because the text may still sit in the stream's buffer until then.
    // The file is removed right after, and the caller owns the document and checks it for null.
    std::fclose(file);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    std::remove(path.c_str());
    return doc;
}

// The keys go into the prototype of a type, and a building made later takes its values from there,
// so the template must be loaded before the building is created.
TEST_F(ProductionTest, TheBuildingKeysAreReadAndCopiedIntoNewBuildings) {
    auto doc =
        Template("<TasksMaxCount x=\"3\"/><FoodProduced x=\"10\"/><IncMinerals x=\"7\"/>"
                 "<SpawnPointDelta x=\"0\" y=\"0\" z=\"4\"/>"
                 "<UnitCreatings><U Type=\"RussianInfantry\" Time=\"5\" Accesible=\"1\" "
                 "Key=\"A\"/></UnitCreatings>"
                 "<BuildingAccesses><E Type=\"RussianFactory\" Time=\"0\"/></BuildingAccesses>"
                 "<UpgradeCreatings><X Name=\"Armour1\" Time=\"20\" Key=\"1\"/>"
                 "</UpgradeCreatings>");
    ASSERT_NE(doc, nullptr);
    auto* prototype = Prototype<BLBuildingUnit>(19, 400);
    ASSERT_TRUE(prototype->LoadTemplateParams(doc->GetRoot("Unit")));
    EXPECT_EQ(prototype->m_iTasksMaxCount, 3);
    EXPECT_EQ(prototype->m_iIncMineralsSkirmish, 7);
    // The template has no BuildingNumberLimit, and a missing one means no limit.
    EXPECT_EQ(prototype->m_iBuildingNumberLimit, INT_MAX);
    ASSERT_EQ(prototype->m_UnitCreatings.size(), 1u);
    EXPECT_EQ(prototype->m_UnitCreatings[0].Type, 0);
    EXPECT_EQ(prototype->m_UnitCreatings[0].Key, 'A');
    EXPECT_TRUE(prototype->m_UnitCreatings[0].Accesible);
    ASSERT_EQ(prototype->m_BuildingAccesses.size(), 1u);
    // An entry of BuildingAccesses may leave out its key, which then reads 0.
    EXPECT_EQ(prototype->m_BuildingAccesses[0].Key, 0);
    ASSERT_EQ(prototype->m_UpgradeCreatings.size(), 1u);
    EXPECT_EQ(prototype->m_UpgradeCreatings[0].Key, '1');
    BLBuildingUnit* building = Building(0, At(2, 2));
    EXPECT_EQ(building->m_iTasksMaxCount, 3);
    EXPECT_EQ(building->m_iFoodProduced, 10);
    EXPECT_EQ(building->m_vSpawnPointDelta.z, 4.0f);
    EXPECT_EQ(building->m_UnitCreatings.size(), 1u);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

// Each case holds one bad value, and LoadTemplateParams must return false with a single report. A
// malformed value, such as a time of nan, inf or -1 or a key of two characters, fails in loading;
// a well-formed but unusable one, such as a lower-case key or an unknown type, fails in
// parameters.
TEST_F(ProductionTest, HostileBuildingKeysAreRefusedWithAFatalReport) {
    struct Case {
        const char* Keys;
        const char* Fatal;
    };
    // TasksMaxCount is refused at -2, since -1 is a valid value that means no limit.
    const Case cases[] = {
        {"<TasksMaxCount x=\"-2\"/>",
         "BLBuildingUnit::LoadTemplateParams, error in parameter TasksMaxCount!"},
        {"<FoodProduced x=\"-1\"/>",
         "BLBuildingUnit::LoadTemplateParams, error in parameter FoodProduced!"},
        {"<BuildingNumberLimit x=\"-1\"/>",
         "BLBuildingUnit::LoadTemplateParams, error in parameter BuildingNumberLimit!"},
        {"<UnitCreatings><U Type=\"RussianInfantry\" Time=\"nan\" Key=\"A\"/></UnitCreatings>",
         "BLBuildingUnit::LoadUnitCreatigList, error in loading UnitCreating!"},
        {"<UnitCreatings><U Type=\"RussianInfantry\" Time=\"-1\" Key=\"A\"/></UnitCreatings>",
         "BLBuildingUnit::LoadUnitCreatigList, error in loading UnitCreating!"},
        {"<UnitCreatings><U Type=\"RussianInfantry\" Time=\"5\" Key=\"AB\"/></UnitCreatings>",
         "BLBuildingUnit::LoadUnitCreatigList, error in loading UnitCreating!"},
        {"<UnitCreatings><U Type=\"RussianInfantry\" Time=\"5\" Key=\"a\"/></UnitCreatings>",
         "BLBuildingUnit::LoadUnitCreatigList, error in parameters UnitCreating!"},
        {"<BuildingCreatings><U Type=\"NoSuchType\" Time=\"5\" Key=\"A\"/></BuildingCreatings>",
         "BLBuildingUnit::LoadUnitCreatigList, error in parameters UnitCreating!"},
        {"<UpgradeCreatings><X Name=\"\" Time=\"5\" Key=\"1\"/></UpgradeCreatings>",
         "BLBuildingUnit::LoadUpgradeList, error in loading Upgrade!"},
        {"<UpgradeCreatings><X Name=\"A1\" Time=\"inf\" Key=\"1\"/></UpgradeCreatings>",
         "BLBuildingUnit::LoadUpgradeList, error in loading Upgrade!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        // The reports add up in a shared list, so it is emptied for each case; the comparison
        // below is with the whole list and would also catch a second report.
        UnitWorld::Fatals().clear();
        auto doc = Template(c.Keys);
        ASSERT_NE(doc, nullptr);
        BLBuildingUnit prototype;
        EXPECT_FALSE(prototype.LoadTemplateParams(doc->GetRoot("Unit")));
        EXPECT_EQ(UnitWorld::Fatals(), (std::vector<UnitWorld::Fatal>{{c.Fatal, "Error"}}));
    }
}

// The name of an upgrade is looked up when it is ordered. The entry itself is accessible and has a
// key, so the order gets as far as the lookup before it fails.
TEST_F(ProductionTest, AnUnknownUpgradeIsAFatalErrorAtOrder) {
    BLBuildingUnit* barracks = Barracks();
    barracks->m_UpgradeCreatings = {{"NoSuchUpgrade", 10.0f, true, '1'}};
    EXPECT_FALSE(barracks->OrderByKey('1', ""));
    EXPECT_EQ(UnitWorld::Fatals(),
              (std::vector<UnitWorld::Fatal>{
                  {"BLBuildingUnit::OrderUpgrade, UNKNOWN UPGRADE NAME!!!!", "Error"}}));
}

TEST_F(ProductionTest, UpgradeTasksTakeThePriceAndMarkTheUpgradeInProgress) {
    BLBuildingUnit* barracks = Barracks();
    // A local upgrade is enough, as the tasks get a pointer to it and the queue is empty again
    // before it goes out of scope.
    BLUpgrade armour;
    armour.Type = 1;
    armour.Price = 300;
    ASSERT_TRUE(barracks->AddUpgradeTask(&armour, 2.0f));
    EXPECT_EQ(Player(0)->m_iMinerals, 700);
    EXPECT_TRUE(Player(0)->m_Upgrades[1].IsOrdered);
    barracks->SetUnitState(BLUnitState::BWork);
    // The cancel returns the 300 minerals and clears IsOrdered, which lets the same upgrade be
    // ordered a second time just below.
    EXPECT_TRUE(barracks->CancelTask(barracks->m_BuildingTasks.front()));
    EXPECT_EQ(Player(0)->m_iMinerals, 1000);
    EXPECT_FALSE(Player(0)->m_Upgrades[1].IsOrdered);
    ASSERT_TRUE(barracks->AddUpgradeTask(&armour, 2.0f));
    // The first update starts the task at time 0; the second, at 2, is exactly its duration later
    // and completes the upgrade.
    Clock(60.0f, 0.0f);
    barracks->UpdateTaskQueue();
    Clock(60.0f, 2.0f);
    barracks->UpdateTaskQueue();
    EXPECT_TRUE(Player(0)->m_Upgrades[1].IsComplete);
    EXPECT_TRUE(barracks->m_BuildingTasks.empty());
}

} // namespace

} // namespace ProductionTestFile
