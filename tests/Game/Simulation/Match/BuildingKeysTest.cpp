// The player's keys on buildings: a letter orders what the selected
// building's hot key names, Delete sells own buildings and blows up the
// suicide riflemen, and a unit that is no building cannot be ordered so.
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Units/Buildings/BuildingWorld.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Presentation/Input/BL_Input.h"

namespace BuildingKeysTestFile {

namespace {

using BuildingWorld::At;

// Checks what letter keys and Delete do to the selected units, through the player's minerals, the
// building's task queue and the recorded fatal errors. The constructor gives the local player 1000
// minerals and makes type 0 cost 100, so each order shows in the balance. Select sets the units
// and the selection kind separately, which lets a test make the two disagree. The destructor
// clears the selection because a test may have selected a unit on its own stack.
class BuildingKeysTest : public BuildingWorld::Fixture {
protected:
    BuildingKeysTest() {
        g_GameSettings.DebugKeysEnabled = 0;
        Prototype(0, 100, 1);
        Local = Process.m_pLocalPlayer;
        Local->m_iMinerals = 1000;
        Local->m_iFood = 10;
        Local->m_iFoodUsage = 0;
    }
    ~BuildingKeysTest() override { Local->m_SelectedUnits.clear(); }
    // An own barracks training type 0 under the key "A".
    BLBuildingUnit* Barracks(int type = 19) {
        BLBuildingUnit* barracks = Building(Local->m_iNumber, At(8, 8), type);
        barracks->m_UnitCreatings = {{0, 5.0f, true, 'A'}};
        return barracks;
    }
    void Select(std::vector<BLUnit*> units, int kind) {
        Local->m_SelectedUnits = std::move(units);
        Local->m_iSelectionKind = kind;
    }

    BLPlayer* Local = nullptr;
};

TEST_F(BuildingKeysTest, ALetterOrdersWhatTheSelectedBuildingsHotKeyNames) {
    struct Case {
        const char* Name;
        int SelectionKind;
        char Letter;
        bool Taken;
        int Queued;
    };
    const Case cases[] = {
        {"the building's key", 3, 'A', true, 1},
        {"a key it does not know", 3, 'B', false, 0},
        {"units selected: the key is the match's", 0, 'A', false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLBuildingUnit* barracks = Barracks();
        Select({barracks}, c.SelectionKind);
        BLInput input;
        EXPECT_EQ(input.OrderUnitByHotkey(c.Letter), c.Taken);
        EXPECT_EQ(static_cast<int>(barracks->m_BuildingTasks.size()), c.Queued);
        // A taken key leaves 1000 - 100 = 900; a refused one must cost nothing.
        EXPECT_EQ(Local->m_iMinerals, 1000 - 100 * c.Queued);
        // Every case starts with an empty queue and 1000 minerals, whatever the one before spent.
        barracks->CancelAllTasks();
        Local->m_iMinerals = 1000;
    }
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

TEST_F(BuildingKeysTest, OrderingFromAUnitThatIsNoBuildingIsAnError) {
    EXPECT_FALSE(Local->OrderUnit('A')); // nothing selected: nothing to order
    EXPECT_TRUE(UnitWorld::Fatals().empty());
    BLChineseInfantry rifleman("");
    // Kind 3 claims a building is selected, so the order gets as far as the unit's type and fails
    // there.
    Select({&rifleman}, 3);
    EXPECT_FALSE(Local->OrderUnit('A'));
    const std::vector<UnitWorld::Fatal> expected = {
        {"BLPlayer::OrderUnit, Selected Unit is not Building!!!", "Error"}};
    EXPECT_EQ(UnitWorld::Fatals(), expected);
}

TEST_F(BuildingKeysTest, DeleteSellsOwnBuildingsButTheCommandCentreAndBlowsUpRiflemen) {
    Prototype<BLBuildingUnit>(18, 1000);
    BLBuildingUnit* barracks = Barracks();
    BLBuildingUnit* centre = Building(Local->m_iNumber, At(2, 2), 18);
    auto* rifleman = new BLChineseInfantry("");
    rifleman->m_iPlayer = Local->m_iNumber;
    rifleman->m_pPlayer = Local;
    rifleman->SetActiveState(1);
    rifleman->m_fMaxHealth = rifleman->m_fHealth = 100.0f;
    rifleman->m_bPlaced = true;
    rifleman->SetPosition(At(14, 14));
    App.m_Units.push_back(rifleman);
    App.SortUnitsBySide();
    // A queued task is needed so that the sale has something to refund; it takes the balance to
    // 900.
    ASSERT_TRUE(barracks->OrderByKey('A', ""));
    ASSERT_EQ(Local->m_iMinerals, 900);

    Select({rifleman, barracks, centre}, 0);
    BLInput input;
    input.Command(BLInputCommand::OnKeyDelete);
    // Half the barracks' price (400) at full health, and its task refunded.
    EXPECT_EQ(Local->m_iMinerals, 900 + 200 + 100);
    EXPECT_EQ(barracks->m_iDeadState, 2);
    EXPECT_EQ(centre->m_iDeadState, 0);
    // The rifleman began at full health, so the key alone accounts for the 0.
    EXPECT_FLOAT_EQ(rifleman->m_fHealth, 0.0f);
}

} // namespace

} // namespace BuildingKeysTestFile
