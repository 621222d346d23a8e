// Building upkeep: repair for minerals, sale, fire and smoke by damage, the
// idle animations by damage level, the building graph, the booking of a
// destruction, owner changes and the saved state of the queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetPacketPools.h"
#include "World/Effects/BL_ProtectionShield.h"

namespace {

using BuildingWorld::At;

// Adds nothing to the shared fixture; it gives these tests their own suite name. Building, Player,
// Clock and Prototype come from the base.
class UpkeepTest : public BuildingWorld::Fixture {};

// Each UpdateRepair call stands for one second. 50 of 1000 health is a twentieth of the building
// and costs 10 minerals, half of a twentieth of a price of 400. The sale test below agrees: 200
// back at full health.
TEST_F(UpkeepTest, RepairRestoresFiftyASecondForHalfThePriceShare) {
    struct Step {
        float Health;   // after the step
        int Minerals;   // after the step
        bool Repairing; // after the step
    };
    struct Case {
        float Health;
        int Minerals;
        std::vector<Step> Steps;
    };
    // The repair ends one step after health is full. From 900 the second step reaches 1000 with
    // the flag still set, and only the third call clears it, free of charge.
    const Case cases[] = {
        // Full health: the first step costs nothing and ends the repair.
        {1000.0f, 100, {{1000.0f, 100, false}}},
        {900.0f, 100, {{950.0f, 90, true}, {1000.0f, 80, true}, {1000.0f, 80, false}}},
        // Not enough minerals: it waits.
        {900.0f, 5, {{900.0f, 5, true}, {900.0f, 5, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Health);
        BLBuildingUnit* building = Building(0, At(5, 5));
        building->m_fMaxHealth = 1000.0f;
        building->m_fHealth = c.Health;
        Player(0)->m_iMinerals = c.Minerals;
        building->m_bRepair = true;
        building->m_fRepairProgress = 0.0f;
        // The first argument is frame time with 60 to the second, the second argument is the game
        // time in seconds.
        Clock(60.0f, 0.0f); // one second a frame
        for (const Step& step : c.Steps) {
            building->UpdateRepair();
            EXPECT_FLOAT_EQ(building->m_fHealth, step.Health);
            EXPECT_EQ(Player(0)->m_iMinerals, step.Minerals);
            EXPECT_EQ(building->m_bRepair, step.Repairing);
        }
    }
}

TEST_F(UpkeepTest, AHiddenBuildingIsNotRepairedAndADeadOneStops) {
    BLBuildingUnit* building = Building(0, At(5, 5));
    building->m_fHealth = 500.0f;
    building->m_bRepair = true;
    // Minerals are plentiful, so only the hidden flag can hold the repair back in the first half.
    Player(0)->m_iMinerals = 1000;
    Clock(60.0f, 0.0f);
    building->m_bHidden = true;
    building->UpdateRepair();
    EXPECT_FLOAT_EQ(building->m_fHealth, 500.0f);
    building->m_bHidden = false;
    building->SetDead(1);
    building->UpdateRepair();
    EXPECT_FALSE(building->m_bRepair);
    // Checked after both calls: neither the hidden nor the dead building may be charged.
    EXPECT_EQ(Player(0)->m_iMinerals, 1000);
}

// The refund follows health: half the price at 1000 of 1000, a quarter at 500. The two queued
// orders at 100 each must come back in full as well, so the total ends at 1000 plus the refund
// alone, for example 1200 at full health.
TEST_F(UpkeepTest, SaleRefundsHalfThePriceByHealthAndEveryQueuedTask) {
    struct Case {
        float Health;
        int Refund;
    };
    Prototype(0, 100, 1);
    for (const Case c : {Case{1000.0f, 200}, Case{500.0f, 100}}) {
        SCOPED_TRACE(c.Health);
        BLBuildingUnit* building = Building(0, At(5, 5));
        building->m_fHealth = c.Health;
        building->m_UnitCreatings = {{0, 5.0f, true, 'A'}};
        Player(0)->m_iMinerals = 1000;
        Player(0)->m_iFood = 10;
        // Both orders must be accepted, or there would be no queue for the sale to pay back.
        ASSERT_TRUE(building->OrderByKey('A', ""));
        ASSERT_TRUE(building->OrderByKey('A', ""));
        building->Sell();
        EXPECT_EQ(Player(0)->m_iMinerals, 1000 + c.Refund);
        EXPECT_TRUE(building->m_BuildingTasks.empty());
        EXPECT_EQ(building->m_iDeadState, 2);
    }
}

TEST_F(UpkeepTest, SmokeAndFireShowAtMoreDamagePointsAsHealthFalls) {
    struct Case {
        float Health;
        int Points;
        bool Fire;
    };
    BLBuildingUnit* building = Building(0, At(5, 5));
    // The damage points are pointers into this local array, which is why the list is emptied
    // before the test body ends.
    D3DXMATRIX frames[4];
    for (D3DXMATRIX& frame : frames)
        building->m_DamagePoints.push_back(&frame);
    for (const Case c : {Case{800.0f, 0, false}, Case{700.0f, 1, false}, Case{400.0f, 2, true},
                         Case{200.0f, 4, true}}) {
        SCOPED_TRACE(c.Health);
        building->m_fHealth = c.Health;
        // Starts as the opposite of the expected value, so a call that leaves the out parameter
        // unwritten fails the check.
        bool fire = !c.Fire;
        EXPECT_EQ(building->GetDamageEffectCount(fire), c.Points);
        EXPECT_EQ(fire, c.Fire);
    }
    // Nothing burns while the building comes up.
    building->m_iUnitState = BLUnitState::BAppear;
    // Health is still 200 from the last case, which gave four points and fire. The zero below
    // therefore comes from the BAppear state and not from the health.
    bool fire = false;
    EXPECT_EQ(building->GetDamageEffectCount(fire), 0);
    building->m_DamagePoints.clear();
}

// ChooseIdleSlot compares the present damage level with the one it remembered at the last call, so
// the cases share one building and their order matters. 900 appears twice for this reason: the
// first call returns slot 26 for the change from level 2 to 1, the second returns 0 because
// nothing changed.
TEST_F(UpkeepTest, IdleAnimationsFollowTheChangeOfDamageLevel) {
    struct Case {
        float Health;
        int Slot;
    };
    BLBuildingUnit* building = Building(0, At(5, 5));
    // Level 1 to 3, then 3 to 2, 2 to 1, and staying.
    const Case cases[] = {{1000.0f, 0}, {200.0f, 29}, {500.0f, 27},
                          {900.0f, 26}, {900.0f, 0},  {500.0f, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Health);
        building->m_fHealth = c.Health;
        EXPECT_EQ(building->ChooseIdleSlot(), c.Slot);
    }
    // The last case left level 2 behind. Setting level 1 by hand makes the next call see no change
    // and return the plain work slot.
    building->m_iLastDamageLevel = 1;
    building->m_fHealth = 1000.0f;
    EXPECT_EQ(building->GetWorkSlot(), 23);
    building->m_fHealth = 500.0f;
    // The first call at a new level returns the transition slot, 28 as for the idle case from 1 to
    // 2. Only the second returns the work slot of level 2, so these two calls cannot be merged.
    EXPECT_EQ(building->GetWorkSlot(), 28);
    EXPECT_EQ(building->GetWorkSlot(), 24);
}

TEST_F(UpkeepTest, TheBuildingGraphTakesAPlacedBuildingUpAndToWork) {
    BLBuildingUnit* building = Building(0, At(5, 5));
    ASSERT_EQ(building->m_pStateMachine->m_sName, "BLBuildingUnit");
    std::vector<std::string> states;
    // Flattens the graph to one string per state, each edge as condition>target. The comparison is
    // exact, so the order of states, the order of edges within a state and the trailing space all
    // count.
    for (IEStateNode* node : building->m_pStateMachine->m_States) {
        states.push_back(node->Name);
        std::string edges;
        for (IETransition* t : node->Transitions)
            edges += t->Condition->get_name() + ">" + t->TargetName + " ";
        states.back() += ": " + edges;
    }
    EXPECT_EQ(states, (std::vector<std::string>{
                          "Idle: Dying>Die Need_Placing>Placing Need_BAppear>BAppear "
                          "Need_BWork>BWork ",
                          "Placing: EndPlacing>BAppear ", "BAppear: Dying>Die End_BAppear>Idle ",
                          "BWork: Dying>Die End_BWork>Idle ", "Die: "}));
}

TEST_F(UpkeepTest, ADestructionIsBookedOnceWithAMission) {
    BLBuildingUnit* building = Building(0, At(5, 5));
    // Class 19 is the entry in which this building is counted. The value goes up when a building
    // is lost, whatever its name suggests.
    Player(0)->m_UnitClasses[19].BuildingsLeft = 0;
    building->Destroy(); // no mission: nothing
    EXPECT_FALSE(building->m_bDestroyed);
    // Constructing the mission is enough to make it the running one; from here on Destroy takes
    // effect.
    BLMission mission;
    // Set beforehand so that the clearing by Destroy can be seen.
    building->m_bInTechTree = true;
    building->Destroy();
    EXPECT_TRUE(building->m_bDestroyed);
    EXPECT_FALSE(building->m_bInTechTree);
    EXPECT_EQ(Player(0)->m_UnitClasses[19].BuildingsLeft, 1);
    // A second call must leave the count at 1 and only write the line to the log.
    building->Destroy();
    EXPECT_EQ(Player(0)->m_UnitClasses[19].BuildingsLeft, 1);
    EXPECT_NE(MainLog().find("BLBuildingUnit::Destroy this must not be happened -building m_id="),
              std::string::npos);
}

TEST_F(UpkeepTest, ChangingHandsMovesTheBuildingCount) {
    BLBuildingUnit* building = Building(0, At(5, 5));
    Player(0)->m_UnitClasses[19].BuildingsLeft = 1;
    Player(1)->m_UnitClasses[19].BuildingsLeft = 2;
    // The old owner's count rises from 1 to 2 and the new owner's falls from 2 to 1, the same
    // direction as for a destruction.
    building->SetPlayer(1);
    EXPECT_EQ(Player(0)->m_UnitClasses[19].BuildingsLeft, 2);
    EXPECT_EQ(Player(1)->m_UnitClasses[19].BuildingsLeft, 1);
    // A building still being placed counts for nobody.
    building->m_iUnitState = BLUnitState::Placing;
    // If the building were counted here, moving it back would return the counts to 1 and 2. They
    // stay at 2 and 1.
    building->SetPlayer(0);
    EXPECT_EQ(Player(0)->m_UnitClasses[19].BuildingsLeft, 2);
    EXPECT_EQ(Player(1)->m_UnitClasses[19].BuildingsLeft, 1);
}

TEST_F(UpkeepTest, TheQueueAndItsProgressSurviveASave) {
    Prototype(0, 100, 1);
    BLBuildingUnit* building = Building(0, At(5, 5));
    building->m_UnitCreatings = {{0, 5.0f, true, 'A'}};
    Player(0)->m_iMinerals = 1000;
    Player(0)->m_iFood = 10;
    // Only the first order carries a group name, so the checks after loading can tell the two
    // tasks apart and prove their order.
    ASSERT_TRUE(building->OrderByKey('A', "Attackers"));
    ASSERT_TRUE(building->OrderByKey('A', ""));
    // The first task starts at 10 s and the save happens at 12.5 s, which gives the 2.5 s of
    // relative progress expected below.
    Clock(60.0f, 10.0f);
    building->UpdateTaskQueue();
    Clock(60.0f, 12.5f);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    building->m_Element.Keep(root->AddChild("Unit"));
    TXMLNode* saved = building->SaveState(root);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->FindChild("State"), nullptr);
    EXPECT_FLOAT_EQ(saved->FindChild("State")->GetChildFloat("BeginTaskTimeRel", 0.0f), 2.5f);

    // A bare unit with no setup from the fixture, so what is checked on it has been read from the
    // element.
    BLBuildingUnit restored;
    // The clock differs from the one at the save. Since progress is stored relative to it, the
    // start becomes 100 - 2.5 = 97.5.
    Clock(60.0f, 100.0f);
    restored.LoadState(saved);
    ASSERT_EQ(restored.m_BuildingTasks.size(), 2u);
    EXPECT_EQ(restored.m_BuildingTasks.front()->UnitClass, 0);
    EXPECT_TRUE(restored.m_BuildingTasks.front()->Started);
    EXPECT_EQ(restored.m_BuildingTasks.front()->GroupName, "Attackers");
    EXPECT_FLOAT_EQ(restored.m_BuildingTasks.front()->Price, 100.0f);
    EXPECT_FALSE(restored.m_BuildingTasks.back()->Started);
    EXPECT_FLOAT_EQ(restored.m_fTaskStart, 97.5f);
    EXPECT_TRUE(restored.m_bInTechTree);
    // Saved again: one queue and one progress, not the ones read back as well.
    restored.CancelAllTasks();
    // With the tasks cancelled the queue node must be missing altogether, while the progress node
    // is still written.
    TXMLNode* again = restored.SaveState(root);
    ASSERT_NE(again, nullptr);
    TXMLNode* state = again->FindChild("State");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->FindChild("BuildingTasks"), nullptr);
    TXMLNode* progress = state->FindChild("BeginTaskTimeRel");
    ASSERT_NE(progress, nullptr);
    // Searches on from the first progress node; a second one would mean that the new state had
    // been added to the old.
    EXPECT_EQ(state->FindNextChild(progress, "BeginTaskTimeRel"), nullptr);

    // While it is being placed, nothing is written.
    building->m_iUnitState = BLUnitState::Placing;
    EXPECT_EQ(building->SaveState(root), nullptr);
}

TEST_F(UpkeepTest, FoodProducedIsDoubledForPlayerOneInSinglePlayer) {
    BLBuildingUnit* building = Building(1, At(5, 5));
    building->m_iFoodProduced = 10;
    EXPECT_EQ(building->GetFoodProduced(), 20);
    // The doubling applies only while the net mode is 0.
    App.BLNetMode = 1;
    EXPECT_EQ(building->GetFoodProduced(), 10);
    // Back to single player first, so the undoubled 10 for player 0 is due to the player and not
    // to the mode.
    App.BLNetMode = 0;
    BLBuildingUnit* other = Building(0, At(9, 9));
    other->m_iFoodProduced = 10;
    EXPECT_EQ(other->GetFoodProduced(), 10);
}

} // namespace

namespace {

TEST_F(UpkeepTest, ALoadedBuildingStandsReadyForItsPlayer) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    TXMLNode* element = root->AddChild("Unit");
    element->AddChildAttribute("BuildingName", "Name", "Zavod");
    // Ownership is judged against the local player: player 0 becomes LocalCounted, player 1 and
    // the neutral building OtherCounted.
    Process.m_pLocalPlayer = Player(0);
    // A building of no player (a neutral one to capture) stands as the
    // computer's do, in no player's list.
    for (const int player : {0, 1, -1}) {
        SCOPED_TRACE(player);
        // Spreads the buildings four cells apart: x is 9 for player 0, 13 for player 1 and 5 for
        // the neutral one.
        BLBuildingUnit* building = Building(player, At(5 + 4 * (player + 1), 5));
        if (player == -1)
            building->SetPlayer(-1); // a side's prototype gives its player; a neutral has none
        ASSERT_EQ(building->m_pPlayer == nullptr, player == -1);
        // Both states are wiped so that the ownership and the Idle state seen afterwards must come
        // from Load.
        building->SetActiveState(0);
        building->m_iUnitState = BLUnitState::None;
        building->Load(element);
        EXPECT_EQ(building->m_sBuildingName, "Zavod");
        EXPECT_EQ(building->GetOwnership(),
                  player == 0 ? BLOwnership::LocalCounted : BLOwnership::OtherCounted);
        EXPECT_EQ(building->m_iUnitState, BLUnitState::Idle);
        EXPECT_TRUE(building->m_bInTechTree);
        // The name is written back with the unit.
        TXMLNode* saved = building->Save(root);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->GetChildAttribute("BuildingName", "Name", ""), "Zavod");
    }
    Process.m_pLocalPlayer = nullptr;
}

} // namespace

namespace {

// m_SpecAbilityCooldown holds the seconds left, and progress is the part already gone: 30 of 30
// left gives 0, 15 left gives 0.5, none left gives 1. Without the finished upgrade, or with food
// at 20 or less, it is 0 as well.
TEST_F(UpkeepTest, TheShieldCooldownRunsFromTheUpgradesCooldown) {
    BLUpgradeManager upgrades;
    auto shield = std::make_unique<BLUpgrade>();
    shield->Type = 16;
    shield->Cooldown = 30.0f;
    // The building is never handed this manager, yet its 30 seconds are the ones
    // StartPlayerCooldown uses below.
    upgrades.m_Upgrades.push_back(std::move(shield));
    BLBuildingUnit* building = Building(0, At(5, 5));
    BLPlayer* player = Player(0);
    player->m_iFood = 25;
    EXPECT_FLOAT_EQ(building->GetPlayerCooldownProgress(), 0.0f); // not researched
    player->m_Upgrades[16].IsComplete = true;
    EXPECT_FLOAT_EQ(building->GetPlayerCooldownProgress(), 1.0f);
    building->StartPlayerCooldown();
    EXPECT_FLOAT_EQ(player->m_SpecAbilityCooldown[9], 30.0f);
    EXPECT_FLOAT_EQ(building->GetPlayerCooldownProgress(), 0.0f);
    player->m_SpecAbilityCooldown[9] = 15.0f;
    EXPECT_FLOAT_EQ(building->GetPlayerCooldownProgress(), 0.5f);
    // Without power above 20 there is no shield.
    player->m_iFood = 20;
    EXPECT_FLOAT_EQ(building->GetPlayerCooldownProgress(), 0.0f);
    // The key P raises it again once the cooldown has run out.
    player->m_iFood = 25;
    player->m_SpecAbilityCooldown[9] = 0.0f;
    Process.m_pLocalPlayer = player;
    // The key works on the local player's selection, which is filled in by hand here. The cooldown
    // was set to 0 just before, so the 30 afterwards shows that the key started it.
    player->m_SelectedUnits = {building};
    player->m_iSelectionKind = 3;
    Process.Input_Key_P();
    EXPECT_FLOAT_EQ(player->m_SpecAbilityCooldown[9], 30.0f);
    player->m_SelectedUnits.clear();
    Process.m_pLocalPlayer = nullptr;
    // The raised shields have no animator here to end them.
    while (!BLProtectionShield::s_Shields.empty())
        delete BLProtectionShield::s_Shields.back();
}

TEST_F(UpkeepTest, ASoldBuildingTellsThePeerItWasSold) {
    ConnectPeer(1);
    BLBuildingUnit* building = Building(0, At(5, 5));
    // Drops what was queued while the building was set up, leaving only the messages of the sale.
    BLNetPacketPools::Host().Clear();
    building->Sell();
    std::vector<std::string> dead;
    for (const std::string& message : HostMessages())
        if (message.rfind("a6 ", 0) == 0)
            dead.push_back(message);
    // Comparing the whole list also demands that the message goes out exactly once.
    EXPECT_EQ(dead, std::vector<std::string>{"a6 00 00 00 08 02 00 00 00"});
    App.BLNetMode = 0;
}

} // namespace
