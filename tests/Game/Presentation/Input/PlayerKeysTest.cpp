// The player's game-mode commands behind the keys, on a real match: delete
// (sell, self-destruct, the cheat kill), pause, select all, hold, stop, move
// and the cheats, which do nothing in a network game.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

class KeyUnit : public BLUnit {
public:
    // The ownership number goes into m_iActiveState: the tests use 1 for the player's own units
    // and 2 for units that delete and select all must pass over.
    KeyUnit(int type, int kind, int ownership) {
        m_iUnitType = type;
        m_iUnitKind = static_cast<BLUnitKind>(kind);
        m_iActiveState = ownership;
        enCombatSide = 1;
    }
    void SetSelectionFlag(int flag) override { Flag = flag; }
    int GetSelectionFlag() const override { return Flag; }
    int Flag = 0;
};

// Runs the real command code with the match's conditions as switches. Selling and self-destruction
// are only noted, so the same units serve every case of a test.
class KeyInput : public BLInput {
public:
    bool NetworkGame() const override { return Network; }
    bool MainMenu() const override { return InMainMenu; }
    bool IngameMenuOpen() const override { return MenuOpen; }
    void SellBuilding(BLUnit* unit) override { Sold.push_back(unit); }
    void SelfDestruct(BLUnit* unit) override { Destructed.push_back(unit); }
    bool Network = false, InMainMenu = false, MenuOpen = false;
    // Compared as whole lists, so a unit passed twice or in another order fails the test.
    std::vector<BLUnit*> Sold, Destructed;
};

class PlayerKeysTest : public testing::Test {
protected:
    void SetUp() override {
        g_GameSettings.DebugKeysEnabled = 0;
        Process.m_iMissionCombatSide = 1;
        Process.Create(-1);
        Player = Process.m_pLocalPlayer;
    }
    // Units keeps the ownership and the caller gets a borrowed pointer. It stays valid as more
    // units are added, because the vector moves only the smart pointers.
    KeyUnit* Own(int type, int kind, int ownership = 1) {
        Units.push_back(std::make_unique<KeyUnit>(type, kind, ownership));
        KeyUnit* unit = Units.back().get();
        unit->m_pPlayer = Player;
        return unit;
    }

    BLGameProcess Process;
    BLPlayer* Player = nullptr;
    // Declared after Process and so destroyed before it. Tests that select units clear
    // m_SelectedUnits at their end, or the player would be left with pointers to freed units.
    std::vector<std::unique_ptr<KeyUnit>> Units;
};

TEST_F(PlayerKeysTest, DeleteSellsSelfDestructsOrKillsBySwitch) {
    BLUnit* rifleman = Own(26, 1);
    BLUnit* barracks = Own(5, 3);
    BLUnit* russianCentre = Own(18, 3);
    BLUnit* chineseCentre = Own(43, 3);
    // The two units that are not owned fail in different ways: this one has the right player but
    // ownership 2, the building below has ownership 1 but another player.
    BLUnit* captured = Own(26, 1, 2);
    BLUnit* foreignBuilding = Own(5, 3);
    BLPlayer other;
    foreignBuilding->m_pPlayer = &other;
    struct Case {
        const char* Name;
        std::vector<BLUnit*> Selection;
        bool Cheat, Network;
        std::vector<BLUnit*> Sold, Destructed, Killed;
    };
    // The cheat counts only outside a network game. There it kills whatever is selected, command
    // centres and captured units included; over the network the press sells and self-destructs as
    // usual.
    const Case cases[] = {
        {"both in one press", {rifleman, barracks}, false, false, {barracks}, {rifleman}, {}},
        {"command centres stay", {russianCentre, chineseCentre}, false, false, {}, {}, {}},
        {"not owned", {captured, foreignBuilding}, false, false, {}, {}, {}},
        {"cheat kills", {russianCentre, captured}, true, false, {}, {}, {russianCentre, captured}},
        {"no cheat over the network", {rifleman, barracks}, true, true, {barracks}, {rifleman}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cheat case leaves units at zero health, so each case starts by restoring them all.
        for (auto& unit : Units)
            unit->m_fHealth = 100.0f;
        g_GameSettings.DebugKeysEnabled = c.Cheat ? 1 : 0;
        KeyInput input;
        input.Network = c.Network;
        Player->m_SelectedUnits = c.Selection;
        input.Command(BLInputCommand::OnKeyDelete);
        EXPECT_EQ(input.Sold, c.Sold);
        EXPECT_EQ(input.Destructed, c.Destructed);
        // Looks at all units, not just the selected ones, so a kill that reaches an unselected
        // unit is caught.
        for (auto& unit : Units) {
            const bool killed =
                std::find(c.Killed.begin(), c.Killed.end(), unit.get()) != c.Killed.end();
            EXPECT_EQ(unit->m_fHealth, killed ? 0.0f : 100.0f);
        }
    }
    Player->m_SelectedUnits.clear();
}

TEST_F(PlayerKeysTest, PauseTogglesOnlyInARunningGame) {
    BLSelection selection;
    KeyInput input;
    input.TogglePause();
    EXPECT_TRUE(Process.IsPaused());
    // Tried while paused, so a toggle that ignored the menu would show as a resumed game.
    input.MenuOpen = true;
    input.TogglePause();
    EXPECT_TRUE(Process.IsPaused()) << "the in-game menu keeps the pause";
    input.MenuOpen = false;
    input.TogglePause();
    EXPECT_FALSE(Process.IsPaused());
    // Tried while running, so here an ignored main menu would show as a pause.
    input.InMainMenu = true;
    input.TogglePause();
    EXPECT_FALSE(Process.IsPaused());
}

TEST_F(PlayerKeysTest, CheatsNeedTheSwitchAndNoNetwork) {
    BLUnit* unit = Own(26, 1);
    Player->m_SelectedUnits = {unit};
    struct Case {
        const char* Name;
        bool Cheat, Network;
        int Minerals;
        float Health;
    };
    // The numbers are the state after all six commands below. In the "on" row health ends at 10050
    // over a maximum of 10000, so raising it is not capped by the maximum.
    const Case cases[] = {
        {"off", false, false, 0, 100.0f},
        {"on", true, false, 20000, 10050.0f},
        {"network", true, true, 0, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        g_GameSettings.DebugKeysEnabled = c.Cheat ? 1 : 0;
        Player->m_iMinerals = 0;
        unit->m_fHealth = unit->m_fMaxHealth = 100.0f;
        unit->m_fManaRegenSpeed = 0.0f;
        KeyInput input;
        input.Network = c.Network;
        input.Command(BLInputCommand::CheatAddMoney);
        input.Command(BLInputCommand::OnKeyBackspace);
        input.Command(BLInputCommand::CheatHealSelected);
        input.Command(BLInputCommand::CheatLowerHealth);
        // Raised twice after one lowering, so the two can't simply cancel out and hide that
        // neither worked.
        input.Command(BLInputCommand::CheatRaiseHealth);
        input.Command(BLInputCommand::CheatRaiseHealth);
        EXPECT_EQ(Player->m_iMinerals, c.Minerals);
        EXPECT_EQ(unit->m_fHealth, c.Health);
        // Minerals is nonzero only in the row where the cheats act, so it also chooses the
        // expected maximum and regeneration.
        EXPECT_EQ(unit->m_fMaxHealth, c.Minerals ? 10000.0f : 100.0f);
        EXPECT_EQ(unit->m_fManaRegenSpeed, c.Minerals ? 100.0f : 0.0f);
    }
    Player->m_SelectedUnits.clear();
}

TEST_F(PlayerKeysTest, MoveEntersTheMoveCommandAndHoldNeedsOwnUnits) {
    KeyInput input;
    input.Command(BLInputCommand::OnKeyMove);
    EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::Move);
    // Stop and hold leave a foreign selection alone.
    Player->m_SelectedUnits = {Own(26, 1)};
    // Each key is pressed twice. With selection kind 2 the mode must stay LayMines; with kind 0
    // the same press must end it. A mode other than None is needed to see the difference.
    for (BLInputCommand key : {BLInputCommand::OnKeyStop, BLInputCommand::OnKeyHold}) {
        Player->m_iSelectionKind = 2;
        Player->m_iCommandMode = BLCommandMode::LayMines;
        input.Command(key);
        EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::LayMines);
        Player->m_iSelectionKind = 0;
        input.Command(key);
        EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::None);
    }
    Player->m_SelectedUnits.clear();
}

TEST_F(PlayerKeysTest, SelectAllTakesOwnLiveLeadersOnly) {
    UserFolders folders;
    auto app = std::make_unique<BLGameApplication>();
    BLSelection selection;
    Player->m_iCombatSide = 1;
    BLUnit* ready = Own(26, 1);
    BLUnit* foreign = Own(26, 1, 2);
    BLUnit* dead = Own(26, 1);
    dead->m_bAlive = false;
    BLUnit* stateFive = Own(26, 1);
    // This unit keeps its alive flag as built, so it tests the state by itself, apart from the
    // dead unit above.
    stateFive->m_iUnitState = BLUnitState::Die;
    BLUnit* other = Own(26, 1);
    // The player's own buildings are units of the side too: they are taken.
    BLUnit* barracks = Own(5, 3);
    // One unit is selected beforehand: it must still be there afterwards, and only once.
    Player->m_SelectedUnits = {other};
    // Select all works from the side's list, so the units have to be registered with the
    // application first.
    for (auto& unit : Units)
        app->AddUnit(unit.get());
    KeyInput input;
    input.Command(BLInputCommand::SelectAllOwnUnits);
    // In the side list's order, which the test does not fix.
    std::vector<BLUnit*> selected = Player->m_SelectedUnits, expected{ready, other, barracks};
    // Sorting by address removes the order but keeps duplicates, so a unit taken twice still
    // fails.
    std::sort(selected.begin(), selected.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    (void)foreign;
    // The fixture owns the units, so they are taken out of the application before it is destroyed
    // at the end of this test.
    for (auto& unit : Units)
        app->RemoveUnit(unit.get());
    selection.DeselectAll(false);
}

} // namespace
