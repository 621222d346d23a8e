// The economy step of the match: building incomes by game kind and
// difficulty, ownership states that pay nothing, cost units, the period
// income, the floating numbers and the 5-s timer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/SE_CostUnit.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace {

using namespace UnitWorld;

// A unit with a running cost.
class CostUnit : public BLUnit, public SECostUnit {};

// Runs single economy steps on units that each test keeps on its own stack. Own and Building
// attach a unit to a player and register it with App, Step sets the frame time and calls
// UpdateEconomy, and the results are read from the players' minerals, the local period income and
// the texts of the damage icons. App holds plain pointers to the units, so they must outlive every
// step taken while they are registered.
class EconomyTest : public Fixture {
protected:
    EconomyTest() {
        // Floating numbers show on a level's HUD.
        UI.m_pHUD = std::make_unique<BLHUDInterface>();
        // Player 0 is made the local player, the one whose period income and floating numbers the
        // tests expect to change; player 1 stands for the computer.
        Local = Process.GetPlayer(0);
        Computer = Process.GetPlayer(1);
        Process.m_pLocalPlayer = Local;
    }
    // The test body has returned by now and its units are gone, so the list is cleared without
    // touching its elements. The skirmish and network choices go back to a plain campaign.
    ~EconomyTest() override {
        App.m_Units.clear(); // the units live in the test
        App.m_SkirmishChoice.Skirmish = false;
        App.BLNetMode = 0;
        if (Profiles)
            Profiles->m_pCurrentProfile = nullptr;
        // Profiles stays null in tests that never set a difficulty, and deleting null does
        // nothing. The current profile is detached first because it is a member of this fixture,
        // not a heap object.
        delete Profiles;
    }

    // The player must not be null, since its number is read. Registering the unit does not hand
    // over its ownership.
    void Own(BLUnit& unit, BLPlayer* player, int ownership) {
        unit.m_pPlayer = player;
        unit.m_iPlayer = player->m_iNumber;
        unit.SetOwnership(static_cast<BLOwnership>(ownership), 1);
        App.m_Units.push_back(&unit);
    }
    // The two incomes differ, 10 for the campaign and 7 for a skirmish, so the amount gained tells
    // which one was paid.
    void Building(BLBuildingUnit& building, int type, BLPlayer* player, int ownership) {
        building.m_iUnitType = type;
        building.m_iIncMinerals = 10;
        building.m_iIncMineralsSkirmish = 7;
        Own(building, player, ownership);
    }
    // Creates the manager on first use, so a test that never calls this runs with no profile
    // manager at all.
    void Difficulty(int level) {
        if (!Profiles)
            Profiles = new SEUserProfileManager();
        Profile.m_nDifLevel = level;
        Profiles->m_pCurrentProfile = &Profile;
    }
    // One frame of the given length through the economy step.
    void Step(float seconds) {
        // The factor converts seconds to the unit Clock takes: after Step(4.9f) the economy timer
        // reads 4.9.
        Clock(seconds * 60.0f, 0.0f);
        Process.UpdateEconomy();
    }
    // Takes the icons of both players, so an empty result also shows that the computer's income
    // put up no number.
    std::vector<std::string> Numbers() const {
        std::vector<std::string> texts;
        for (const BLDamageIcon* icon : AI.m_DamageIcons)
            texts.push_back(icon->m_sText);
        return texts;
    }

    BLAI AI;
    BLGameUI UI;
    BLPlayer* Local = nullptr;
    BLPlayer* Computer = nullptr;
    SEUserProfileManager* Profiles = nullptr;
    SEUserProfile Profile{"economy"};
};

TEST_F(EconomyTest, CommandCentreIncomeByGameKindAndDifficulty) {
    struct Case {
        bool Skirmish;
        int NetMode;
        int Difficulty; // -1: no profile
        int CentreType;
        // What the centre and one barracks bring together, with the centre's share first.
        int Gain;
    };
    const Case cases[] = {
        {false, 0, 0, 18, 30 + 10},  // easiest campaign: the centre pays three times
        {false, 0, 0, 43, 30 + 10},  // either side's centre
        {false, 0, 1, 18, 10 + 10},  // normal difficulty
        {false, 0, -1, 18, 10 + 10}, // no profile
        {true, 0, 0, 18, 7 + 7},     // a skirmish pays its own income, never tripled
        {false, 1, 0, 18, 7 + 7},    // so does a network game
    };
    for (const Case& c : cases) {
        App.m_SkirmishChoice.Skirmish = c.Skirmish;
        App.BLNetMode = c.NetMode;
        // The first rows have already created the manager, so the row with -1 tests a manager
        // whose current profile is null.
        if (c.Difficulty >= 0)
            Difficulty(c.Difficulty);
        else if (Profiles)
            Profiles->m_pCurrentProfile = nullptr;
        // Fresh buildings for each row. They die at the end of the loop body, so App's list has to
        // be emptied before that, or the next row's step would visit dead units.
        BLBuildingUnit centre, barracks;
        Building(centre, c.CentreType, Local, 1);
        Building(barracks, 19, Local, 1);
        Local->SetMinerals(100);
        Process.m_fEconomyTimer = 0.0f;
        Step(5.0f);
        // In the first row the centre pays 3 * 10 and the barracks 10, so 100 becomes 140.
        EXPECT_EQ(Local->GetMinerals(), 100 + c.Gain) << c.CentreType << " " << c.Skirmish;
        EXPECT_EQ(Local->m_iPeriodIncome, c.Gain);
        App.m_Units.clear();
    }
}

TEST_F(EconomyTest, ComputerCentreIsNeverTripledAndOwnershipZeroAndTwoPayNothing) {
    Difficulty(0);
    BLBuildingUnit centre, carried, uncounted, other;
    Building(centre, 43, Computer, 3);
    Building(carried, 19, Local, 0);
    Building(uncounted, 19, Local, 2);
    Building(other, 19, Computer, 4); // not counted for food, but paid
    Local->SetMinerals(0);
    Computer->SetMinerals(0);
    Step(5.0f);
    // 10 from the centre and 10 from the building with ownership 4; a tripled centre would have
    // made it 40.
    EXPECT_EQ(Computer->GetMinerals(), 20);
    EXPECT_EQ(Local->GetMinerals(), 0);
    EXPECT_EQ(Local->m_iPeriodIncome, 0); // the computer's income is not the local period's
    EXPECT_TRUE(Numbers().empty());
}

TEST_F(EconomyTest, ZeroIncomeAndDeadBuildingsPayNothing) {
    BLBuildingUnit turret, ruin;
    Building(turret, 24, Local, 1);
    // Only the campaign income is zeroed, since no skirmish is chosen and the 7 is not consulted.
    turret.m_iIncMinerals = 0;
    Building(ruin, 19, Local, 1);
    ruin.m_bAlive = false;
    Local->SetMinerals(50);
    Step(5.0f);
    EXPECT_EQ(Local->GetMinerals(), 50);
    EXPECT_TRUE(Numbers().empty());
}

TEST_F(EconomyTest, LocalIncomeShowsAFloatingNumber) {
    BLBuildingUnit barracks;
    Building(barracks, 19, Local, 1);
    Step(5.0f);
    EXPECT_EQ(Numbers(), std::vector<std::string>{"+10"});
}

TEST_F(EconomyTest, CostUnitsPayWhoeverOwnsThemButOnlyTheLocalOneCounts) {
    CostUnit mine, theirs;
    for (CostUnit* unit : {&mine, &theirs}) {
        // A negative regeneration is what makes the unit charge its price; a later test leaves it
        // out and pays nothing.
        unit->m_fManaRegenSpeed = -1.0f;
        unit->m_fPricePerSecond = 3.3f; // 16.5 a step
    }
    Own(mine, Local, 1);
    Own(theirs, Computer, 3);
    Local->SetMinerals(100);
    Computer->SetMinerals(100);
    Step(5.0f);
    // The 16.5 is cut to 16 before it is taken off: 100 - 16 is 84, whereas cutting 83.5
    // afterwards would leave 83.
    EXPECT_EQ(Local->GetMinerals(), 84);
    EXPECT_EQ(Computer->GetMinerals(), 84);
    EXPECT_EQ(Local->m_iPeriodIncome, -16);
    EXPECT_EQ(Numbers(), std::vector<std::string>{"-16"});
}

TEST_F(EconomyTest, ACostUnitWhosePlayerCannotPayExpires) {
    CostUnit unit;
    unit.m_fManaRegenSpeed = -1.0f;
    unit.m_fPricePerSecond = 10.0f;
    Own(unit, Computer, 3);
    // One short of the 50 that a step costs. The balance ends at 0, not at -1.
    Computer->SetMinerals(49);
    Step(5.0f);
    EXPECT_EQ(Computer->GetMinerals(), 0);
    // Expiry fades the unit out; the fade kills it.
    EXPECT_EQ(unit.m_iFadeMode, BLUnit::FadeOutAndDie);
    EXPECT_EQ(unit.m_fCurrentMana, 0.0f);
}

TEST_F(EconomyTest, ACostUnitWithoutNegativeRegenerationCostsNothing) {
    CostUnit unit;
    unit.m_fPricePerSecond = 10.0f;
    Own(unit, Local, 1);
    Local->SetMinerals(100);
    Step(5.0f);
    EXPECT_EQ(Local->GetMinerals(), 100);
    // A cost unit still puts up its number when the amount is zero, unlike a building without
    // income, which shows none.
    EXPECT_EQ(Numbers(), std::vector<std::string>{"0"});
}

TEST_F(EconomyTest, TheStepComesEveryFiveSecondsAndALongFrameIsOneStep) {
    BLBuildingUnit barracks;
    Building(barracks, 19, Local, 1);
    Local->SetMinerals(0);
    Step(4.9f);
    EXPECT_EQ(Local->GetMinerals(), 0);
    EXPECT_FLOAT_EQ(Process.m_fEconomyTimer, 4.9f);
    Step(0.2f); // past 5: one step, the overshoot dropped
    EXPECT_EQ(Local->GetMinerals(), 10);
    EXPECT_EQ(Process.m_fEconomyTimer, 0.0f);
    // Seven seconds pay once, and the two seconds left over are not carried into the next period.
    Step(7.0f);
    EXPECT_EQ(Local->GetMinerals(), 20);
    EXPECT_EQ(Process.m_fEconomyTimer, 0.0f);
}

TEST_F(EconomyTest, ThePeriodIncomeStartsAgainEachStep) {
    BLBuildingUnit barracks;
    Building(barracks, 19, Local, 1);
    Local->m_iPeriodIncome = 500;
    Step(5.0f);
    // The 500 is replaced, not added to, and the second step reads 10 again instead of 20.
    EXPECT_EQ(Local->m_iPeriodIncome, 10);
    Step(5.0f);
    EXPECT_EQ(Local->m_iPeriodIncome, 10);
}

} // namespace
