// The brain's building orders on a small open map with real build places:
// the priority rows, saving up, the order itself and what it leaves behind
// (the place taken, the building handed its place, the rally point), and the
// failures it logs or drops.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"

namespace {

using BuildingWorld::At;

constexpr int RussianCC = 18, RussianBarrack = 19, RussianLaboratory = 20, RussianFactory = 21,
              RussianPS = 22;

class BrainBuildingTest : public BuildingWorld::Fixture {
protected:
    BrainBuildingTest() {
        Computer = Player(1);
        SavedBrain = std::move(Computer->m_pBrain);
        SavedSide = Computer->m_iCombatSide;
        SavedMinerals = Computer->GetMinerals();
        SavedFood = Computer->m_iFood;
        SavedFoodUsage = Computer->m_iFoodUsage;
        SavedUnlocked = Computer->m_bAllClassesUnlocked;
        Computer->m_iCombatSide = 1;
        Computer->m_bAllClassesUnlocked = true; // as a brain switched on
        for (int type : {RussianCC, RussianBarrack, RussianLaboratory, RussianFactory, RussianPS})
            Prototype<BLBuildingUnit>(type, type == RussianCC ? 1500 : 400)->m_iUnitKind =
                BLUnitKind::Building;
        Process.InitUnitClasses();
        for (int type : {RussianCC, RussianBarrack, RussianLaboratory, RussianFactory, RussianPS})
            Computer->m_pHierarchy->MakeBuildingAccessible(true, type);
        Computer->SetMinerals(5000);
        Computer->m_iFood = 50;
        Computer->m_iFoodUsage = 10;
        // Build places are offered once their reuse delay has passed.
        Timer.m_fGameTime = 100.0f;
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Brain = Computer->m_pBrain.get();
        Brain->SetPlayer(Computer);
        Brain->Create();
        Brain->m_bEnable = true;
    }
    ~BrainBuildingTest() override {
        if (BLUnit* placed = Computer->m_pPlacedBuilding) {
            Computer->m_pPlacedBuilding = nullptr;
            Computer->m_bPlacingBuilding = false;
            (void)placed; // listed in the application: the fixture deletes it
        }
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_iCombatSide = SavedSide;
        Computer->m_bAllClassesUnlocked = SavedUnlocked;
        Computer->SetMinerals(SavedMinerals);
        Computer->m_iFood = SavedFood;
        Computer->m_iFoodUsage = SavedFoodUsage;
        Timer.m_fGameTime = 0.0f;
    }
    BLBuildPlacePoint* BuildPlace(const std::string& name, const D3DXVECTOR3& at,
                                  std::vector<int> classes, const std::string& group = "") {
        auto* point = new BLBuildPlacePoint();
        point->m_sName = name;
        point->m_bHasEntity = true;
        point->m_Entity.SetPosition(at);
        point->m_BuildingClasses = std::move(classes);
        point->m_sGroupName = group;
        AI->m_SpawnPoints.push_back(point);
        return point;
    }
    BLSpawnPoint* Spawn(const std::string& name, const D3DXVECTOR3& at) {
        auto* point = new BLSpawnPoint();
        point->m_sName = name;
        point->m_bHasEntity = true;
        point->m_Entity.SetPosition(at);
        AI->m_SpawnPoints.push_back(point);
        return point;
    }
    // A standing command centre of the brain that opens the other buildings.
    BLBuildingUnit* Centre() {
        BLBuildingUnit* centre = Building(1, At(2, 2), RussianCC);
        centre->m_BuildingAccesses = {
            {RussianPS}, {RussianBarrack}, {RussianFactory}, {RussianLaboratory}};
        Brain->OnBuildingAdded(centre);
        return centre;
    }
    // The buildings of the type that the brain's orders made.
    int Ordered(int type) const {
        int count = 0;
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iUnitType == type && unit->m_iUnitState == BLUnitState::Placing)
                ++count;
        return count;
    }
    std::string NewMainLog() {
        const std::string text = MainLog();
        const std::string fresh = text.substr(std::min(LogSeen, text.size()));
        LogSeen = text.size();
        return fresh;
    }

    BLPlayer* Computer = nullptr;
    BLBrain* Brain = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    int SavedSide = -1, SavedMinerals = 0, SavedFood = 0, SavedFoodUsage = 0;
    bool SavedUnlocked = false;
    std::size_t LogSeen = 0;
};

TEST_F(BrainBuildingTest, TheFirstPlaceableRowIsOrderedOnAFreePlace) {
    Centre();
    BLBuildPlacePoint* factoryPlace = BuildPlace("BP_factory", At(8, 8), {RussianFactory});
    BLBuildPlacePoint* barracksPlace =
        BuildPlace("BP_barracks", At(6, 6), {RussianBarrack, RussianFactory});
    BLSpawnPoint* rally = Spawn("01_Rus_SP", At(10, 4));
    Brain->m_pRallySpawnPoint = rally;
    // The place faces the way the level wants its units to leave the building.
    barracksPlace->m_Entity.m_vRotation = D3DXVECTOR3(0.0f, 225.0f, 0.0f);

    Brain->Update_OrderBuilding();
    // The barracks row comes before the factory row; the food is plenty.
    EXPECT_FLOAT_EQ(Brain->m_BuildingTable[0].fWeight, 0.0f); // a centre stands
    EXPECT_FLOAT_EQ(Brain->m_BuildingTable[1].fWeight, 0.0f); // 50 food for 10 used
    EXPECT_FLOAT_EQ(Brain->m_BuildingTable[2].fWeight, 1.0f);
    EXPECT_EQ(Ordered(RussianBarrack), 1);
    EXPECT_EQ(Ordered(RussianFactory), 0);
    EXPECT_EQ(Brain->m_enBuildingOrderNeedClass, 54);
    EXPECT_FALSE(barracksPlace->m_bFree);
    EXPECT_TRUE(factoryPlace->m_bFree);
    // The order leaves nothing being placed by hand.
    EXPECT_EQ(Computer->m_pPlacedBuilding, nullptr);
    EXPECT_FALSE(Computer->m_bPlacingBuilding);
    BLBuildingUnit* barracks = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_iUnitType == RussianBarrack)
            barracks = dynamic_cast<BLBuildingUnit*>(unit);
    ASSERT_NE(barracks, nullptr);
    EXPECT_EQ(barracks->m_pBuilder, barracksPlace);
    EXPECT_EQ(barracks->GetPosition(), barracksPlace->GetPosition());
    EXPECT_EQ(barracks->GetRotation(), D3DXVECTOR3(0.0f, 225.0f, 0.0f));
    EXPECT_TRUE(barracks->m_bPlacedByOrder);
    EXPECT_EQ(barracks->m_iPlayer, 1);
    // Being placed, it has no rally point of its own yet to move.
    EXPECT_FALSE(barracks->HasRallyPoint());

    // The barracks place is taken: the factory goes on its own place next.
    Brain->Update_OrderBuilding();
    EXPECT_EQ(Ordered(RussianFactory), 1);
    EXPECT_FALSE(factoryPlace->m_bFree);
    // Nothing free is left: the next run orders nothing.
    Brain->Update_OrderBuilding();
    EXPECT_EQ(Ordered(RussianBarrack) + Ordered(RussianFactory), 2);
    EXPECT_EQ(Brain->m_enBuildingOrderNeedClass, 54);
}

TEST_F(BrainBuildingTest, ANeedIsKeptWhileSavingUpAndDroppedWithoutAPlace) {
    Centre();
    BuildPlace("BP_barracks", At(6, 6), {RussianBarrack});
    const struct {
        int minerals;
        int ordered;
        int need;
    } runs[] = {
        {399, 0, RussianBarrack}, // 400 needed: saving up
        {100, 0, RussianBarrack}, // the need stays
        {400, 1, 54},             // paid exactly
    };
    for (const auto& run : runs) {
        Computer->SetMinerals(run.minerals);
        Brain->Update_OrderBuilding();
        EXPECT_EQ(Ordered(RussianBarrack), run.ordered) << run.minerals;
        EXPECT_EQ(Brain->m_enBuildingOrderNeedClass, run.need) << run.minerals;
    }
    // A need with no place left is dropped on the next run.
    Brain->m_enBuildingOrderNeedClass = RussianBarrack;
    Brain->Update_OrderBuilding();
    EXPECT_EQ(Brain->m_enBuildingOrderNeedClass, 54);
}

TEST_F(BrainBuildingTest, RowWeightsFollowTheCentreAndTheFood) {
    const struct {
        bool centre;
        int food, used;
        float centreWeight, stationWeight;
    } cases[] = {
        {false, 50, 10, 1.0f, 0.0f},
        {true, 50, 10, 0.0f, 0.0f},
        {true, 13, 10, 0.0f, 1.0f}, // 13 < 10 + 4
        {true, 14, 10, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Brain = Computer->m_pBrain.get();
        Brain->SetPlayer(Computer);
        Brain->Create();
        if (c.centre)
            Centre();
        Computer->m_iFood = c.food;
        Computer->m_iFoodUsage = c.used;
        Brain->Update_OrderBuilding();
        EXPECT_FLOAT_EQ(Brain->m_BuildingTable[0].fWeight, c.centreWeight) << c.food;
        EXPECT_FLOAT_EQ(Brain->m_BuildingTable[1].fWeight, c.stationWeight) << c.food;
    }
}

TEST_F(BrainBuildingTest, BuildingsAreOrderedWhileTheFoodIsOverdrawn) {
    // More food used than held (a squad's last member born over the cap):
    // the power station that mends it, and any other building, use no food.
    Centre();
    BuildPlace("BP_station", At(6, 6), {RussianPS});
    BuildPlace("BP_barracks", At(9, 6), {RussianBarrack});
    Computer->m_iFood = 20;
    Computer->m_iFoodUsage = 21;
    Brain->Update_OrderBuilding();
    EXPECT_EQ(Ordered(RussianPS), 1);
    Brain->Update_OrderBuilding();
    EXPECT_EQ(Ordered(RussianBarrack), 1);
}

TEST_F(BrainBuildingTest, AFailedOrderIsLoggedAndTheNeedKept) {
    Centre();
    BLBuildPlacePoint* place = BuildPlace("BP_barracks", At(6, 6), {RussianBarrack});
    // A building already being placed by hand: the player refuses the order.
    BLBuildingUnit* held = Building(1, At(12, 12), RussianFactory);
    Computer->m_pPlacedBuilding = held;
    NewMainLog();
    Brain->Update_OrderBuilding();
    EXPECT_NE(NewMainLog().find("Building RussianBarrack can't be build by BLBrain some unknown "
                                "reason"),
              std::string::npos);
    EXPECT_EQ(Brain->m_enBuildingOrderNeedClass, RussianBarrack);
    EXPECT_TRUE(place->m_bFree);
    EXPECT_EQ(Computer->m_pPlacedBuilding, held);
    Computer->m_pPlacedBuilding = nullptr;
    Brain->Update_OrderBuilding(); // retried
    EXPECT_EQ(Ordered(RussianBarrack), 1);
    EXPECT_FALSE(place->m_bFree);
}

TEST_F(BrainBuildingTest, APlaceOfAnotherCentresGroupIsTakenOnlyThroughThatCentre) {
    BLGroup* north = BLScript::GetOrCreateGroup("NorthBase", 1);
    ASSERT_NE(north, nullptr);
    BLBuildingUnit* centre = Centre();
    centre->m_iGroupNumber = north->m_nNumber;
    north->AddUnit(centre);
    BuildPlace("BP_south", At(6, 6), {RussianBarrack}, "SouthBase");
    Brain->Update_OrderBuilding();
    EXPECT_EQ(Ordered(RussianBarrack), 0); // no centre of SouthBase
    BuildPlace("BP_north", At(8, 6), {RussianBarrack}, "northbase");
    Brain->Update_OrderBuilding();
    EXPECT_EQ(Ordered(RussianBarrack), 1);
}

} // namespace
