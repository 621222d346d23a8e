// The build panel: which grid buttons a building's lists fill (units and
// buildings first, upgrades from the fifth on, nine at most), their look by
// the player's class flags, the queue row with its progress mask, nothing for
// a building not the player's, and the clicks that order by key or cancel.
#include <memory>
#include <string>
#include <vector>

#include "HUDWorld.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Units/Types/BL_BuildingTask.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

// An own building on the map, its lists set by the test.
class Building : public BLBuildingUnit {
public:
    // Player 0 is the one the HUD shows. The enemy case further down changes the player to 1 and
    // the active state to 2 on the same object.
    Building() {
        m_iUnitType = 19;
        m_iPlayer = 0;
        m_iActiveState = 1;
    }
    // The tests push tasks made with plain new, and this frees those still queued. The list is
    // emptied because the base destructor runs afterwards and would otherwise find dangling
    // pointers in it.
    ~Building() override {
        for (BLBuildingTask* task : m_BuildingTasks)
            delete task;
        m_BuildingTasks.clear();
    }
};

// Each test fills the lists of Barracks, has the HUD update its build panel from them and compares
// the buttons. The fixture holds the building and the upgrade manager, so both stay valid for as
// long as buttons and icon maps point at them.
class HUDBuildPanelTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        // A skip or fatal failure in the base only returns from that function, so without this
        // check the set-up would go on with a half-built world.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 0; i < 6; ++i) {
            auto upgrade = std::make_unique<BLUpgrade>();
            upgrade->Name = "Upgrade" + std::to_string(i);
            // The type equals the position in the list and is the index of the player's own
            // upgrade flags, so "Upgrade0" belongs to m_Upgrades[0] of the player.
            upgrade->Type = i;
            upgrade->Icon = "UpgradeCommon";
            Upgrades.m_Upgrades.push_back(std::move(upgrade));
        }
        Build();
        // Has to come after the upgrades are registered: the icon map is keyed by their pointers.
        HUD().LoadUpgradeIcons();
    }
    // Unit class i gets the order key 'a' + i. The table has eight classes, so count may be at
    // most 8.
    void AddUnits(int count) {
        const int types[] = {0, 1, 2, 3, 4, 5, 6, 7};
        for (int i = 0; i < count; ++i)
            Barracks.m_UnitCreatings.push_back({types[i], 10.0f, true, char('a' + i)});
    }
    // Keys run from 'u', so upgrade 5 gets 'z'. The names must match those made in SetUp, which
    // allows at most six.
    void AddUpgrades(int count) {
        for (int i = 0; i < count; ++i)
            Barracks.m_UpgradeCreatings.push_back(
                {"Upgrade" + std::to_string(i), 10.0f, true, char('u' + i)});
    }
    // Returns the indices of the shown grid buttons in ascending order, so a gap between units and
    // upgrades can be seen in the result.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        const auto& buttons = static_cast<const TestHUD&>(*UI->m_pHUD).m_vBuildButtons;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            // Hidden buttons fade out: they count from the moment the fade turns.
            if (buttons[i]->Visible && buttons[i]->FadeSpeed >= 0.0f)
                shown.push_back(static_cast<int>(i));
        return shown;
    }
    BLUpgradeManager Upgrades;
    Building Barracks;
};

TEST_F(HUDBuildPanelTest, UnitsComeFirstAndUpgradesFromTheFifthButton) {
    struct Case {
        int units, upgrades;
        std::vector<int> shown;
    };
    // Two units take buttons 0 and 1, and the upgrades still start at 4. Six units reach past
    // that, so the upgrades follow from 6, and of five only three fit before the ninth button.
    const Case cases[] = {
        {2, 3, {0, 1, 4, 5, 6}}, {6, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {0, 2, {4, 5}}, {0, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, " << c.upgrades << " upgrades");
        Barracks.m_UnitCreatings.clear();
        Barracks.m_UpgradeCreatings.clear();
        AddUnits(c.units);
        AddUpgrades(c.upgrades);
        HUD().UpdateBuildPanel(&Barracks);
        EXPECT_EQ(Shown(), c.shown);
    }
    // Each carries its order key; the upgrades show their icons.
    EXPECT_EQ(HUD().m_vBuildButtons[0]->ItemIndex, 0);
    Barracks.m_UnitCreatings.clear();
    Barracks.m_UpgradeCreatings.clear();
    AddUnits(1);
    AddUpgrades(1);
    HUD().UpdateBuildPanel(&Barracks);
    EXPECT_EQ(HUD().m_vBuildButtons[0]->ItemIndex, 'a');
    EXPECT_EQ(HUD().m_vBuildButtons[4]->ItemIndex, 'u');
    // The pair holds the icon for the unchecked state first and the one for the checked state
    // second.
    const auto icons = HUD().m_mUpgradeIcons.at(Upgrades.m_Upgrades[0].get());
    EXPECT_EQ(HUD().m_vBuildButtons[4]->UncheckTexture, icons.first);
    EXPECT_EQ(HUD().m_vBuildButtons[4]->CheckTexture, icons.second);
    // An upgrade the player has, or has ordered, is gone.
    Player->m_Upgrades[0].IsComplete = true;
    HUD().UpdateBuildPanel(&Barracks);
    EXPECT_EQ(Shown(), std::vector<int>({0}));
    // Nothing for no building.
    HUD().UpdateBuildPanel(nullptr);
    HUD().m_vBuildButtons[0]->FadeSpeed = 0.0f;
    // Hiding only starts a fade, but the key is cleared at once.
    EXPECT_EQ(HUD().m_vBuildButtons[0]->ItemIndex, 0);
}

TEST_F(HUDBuildPanelTest, TheLookFollowsTheClassFlags) {
    struct Case {
        bool enabled, hier, overlay;
        bool shown, grey;
    };
    // A class that is not enabled has no button, even with its second flag set. An enabled one
    // without that flag is grey, unless the script overlay lifts the restriction.
    const Case cases[] = {{false, true, false, false, false},
                          {true, true, false, true, false},
                          {true, false, false, true, true},
                          {true, false, true, true, false}};
    AddUnits(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.hier << c.overlay);
        BLPlayer::UnitClass& flags = Player->m_UnitClasses[0];
        flags.IsEnabled = c.enabled;
        flags.IsEnabledHier = c.hier;
        flags.IsScriptOverlay = c.overlay;
        HUD().UpdateBuildPanel(&Barracks);
        ZKGUICheckbox* button = HUD().m_vBuildButtons[0];
        EXPECT_EQ(Shown().size(), c.shown ? 1u : 0u);
        if (!c.shown)
            continue;
        const auto tint = static_cast<std::uint32_t>(button->Material->RenderStyle.TextureFactor);
        // Only the colour is compared; the mask drops the alpha byte.
        EXPECT_EQ(tint & 0xFFFFFF, c.grey ? 0x808080u : 0xFFFFFFu);
        // A grey button has the plain icon for both states, so being checked does not make it look
        // selected.
        EXPECT_EQ(button->CheckTexture,
                  c.grey ? HUD().m_vUnitIcons[0] : HUD().m_vUnitIconsSelected[0]);
        EXPECT_EQ(button->UncheckTexture, HUD().m_vUnitIcons[0]);
    }
}

TEST_F(HUDBuildPanelTest, TheQueueShowsItsTasksAndTheProgressOfTheFirst) {
    // The tasks pass to Barracks, whose destructor frees them.
    for (int i = 0; i < 3; ++i) {
        auto* task = new BLBuildingTask();
        task->UnitClass = i;
        Barracks.m_BuildingTasks.push_back(task);
    }
    HUD().UpdateBuildPanel(&Barracks);
    int shown = 0;
    for (ZKGUICheckbox* button : HUD().m_vTaskButtons)
        shown += button->Visible;
    EXPECT_EQ(shown, 3);
    const auto tint = [](ZKGUICheckbox* button) {
        return static_cast<std::uint32_t>(button->Material->RenderStyle.TextureFactor);
    };
    // The task in progress is at full brightness and the waiting ones are grey.
    EXPECT_EQ(tint(HUD().m_vTaskButtons[0]), 0xFFFFFFFFu);
    EXPECT_EQ(tint(HUD().m_vTaskButtons[1]), 0xFF808080u);
    EXPECT_EQ(HUD().m_vTaskButtons[0]->UserPointer, Barracks.m_BuildingTasks.front());
    EXPECT_EQ(HUD().m_vTaskButtons[2]->UncheckTexture, HUD().m_vUnitIcons[2]);
    EXPECT_EQ(HUD().m_pTaskCooldown->Visible, 1);
    // An enemy's building hides everything.
    Barracks.m_iPlayer = 1;
    Barracks.m_iActiveState = 2;
    Player->m_SelectedUnits = {&Barracks};
    // With a fade step of zero the buttons disappear at once. Otherwise they would still count as
    // visible after the single Render below.
    for (ZKGUICheckbox* button : HUD().m_vTaskButtons)
        button->FadeStep = 0.0f;
    HUD().m_pTaskCooldown->FadeStep = 0.0f;
    HUD().Render();
    for (ZKGUICheckbox* button : HUD().m_vTaskButtons)
        EXPECT_EQ(button->Visible, 0);
    EXPECT_EQ(HUD().m_pTaskCooldown->Visible, 0);
    // The selection holds a raw pointer to the fixture's building and must not keep it past the
    // test.
    Player->m_SelectedUnits.clear();
}

TEST_F(HUDBuildPanelTest, ATaskClickCancelsOnlyATaskTheBuildingStillHolds) {
    auto* task = new BLBuildingTask();
    task->UnitClass = 0;
    task->Price = 100.0f;
    Barracks.m_BuildingTasks.push_back(task);
    Barracks.m_iUnitState = BLUnitState::BWork;
    Barracks.m_iUnitKind = BLUnitKind::Building;
    Barracks.m_pPlayer = Player.get();
    // Starting from zero, the balance after the cancel is exactly the refund.
    Player->SetMinerals(0);
    Player->m_SelectedUnits = {&Barracks};
    HUD().UpdateBuildPanel(&Barracks);
    ZKGUICheckbox* button = HUD().m_vTaskButtons[0];
    // Gone since the frame was drawn: the click finds nothing to cancel.
    BLBuildingTask gone;
    // This task was never in the queue and stands in for a stale pointer on the button. The
    // handler has to look the pointer up in the building's list before it acts on it.
    button->UserPointer = &gone;
    BLHUDInterface::OnTaskButton(button, button->UserPointer);
    EXPECT_EQ(Barracks.m_BuildingTasks.size(), 1u);
    button->UserPointer = task;
    BLHUDInterface::OnTaskButton(button, button->UserPointer);
    EXPECT_TRUE(Barracks.m_BuildingTasks.empty());
    // The full price of 100 comes back.
    EXPECT_EQ(Player->GetMinerals(), 100);
    Player->m_SelectedUnits.clear();
    Barracks.m_pPlayer = nullptr;
}

TEST_F(HUDBuildPanelTest, ABuildClickOrdersByTheButtonsKey) {
    AddUpgrades(1);
    Barracks.m_iUnitKind = BLUnitKind::Building;
    Barracks.m_iUnitState = BLUnitState::BWork;
    Barracks.m_pPlayer = Player.get();
    Player->SetMinerals(1000);
    HUD().UpdateBuildPanel(&Barracks);
    // With no units in the lists the first upgrade is still on the fifth button, index 4.
    ZKGUICheckbox* button = HUD().m_vBuildButtons[4];
    ASSERT_EQ(button->ItemIndex, 'u');
    // Without the building selected the click orders nothing.
    Click(button);
    EXPECT_TRUE(Barracks.m_BuildingTasks.empty());
    Player->m_SelectedUnits = {&Barracks};
    // Only the difference is checked, so it does not matter whether the click without a selection
    // was counted.
    const int clicks = HUD().Clicks;
    Click(button);
    EXPECT_EQ(HUD().Clicks, clicks + 1);
    ASSERT_EQ(Barracks.m_BuildingTasks.size(), 1u);
    // The key 'u' led back to the first upgrade, the entry that AddUpgrades gave that key.
    EXPECT_EQ(Barracks.m_BuildingTasks.front()->Upgrade, Upgrades.m_Upgrades[0].get());
    Player->m_SelectedUnits.clear();
    Barracks.m_pPlayer = nullptr;
}

} // namespace
