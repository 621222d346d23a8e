// The HUD's selection clicks from the platform's mouse: portraits over the
// modifier keys, the per-unit and per-type modes and the kinds of selection,
// a fading portrait, the hero and command-centre buttons, quick squads and
// special abilities while the match runs and while it is paused.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HUDWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

// Clicks the HUD's buttons and checks what stays selected, where the camera goes and which mode is
// set. This class answers the selection's questions from the test's own units, and the HUD
// subclass below takes the modifier keys from flags and records camera targets and focused squads.
// A test makes units, selects them, renders so that the portraits match the selection, and then
// clicks. The player's list of selected units is the shared state that both sides work on, and it
// holds raw pointers into the fixture's unit list.
class TestSelection : public BLSelection {
public:
    BLPlayer* Player = nullptr;
    BLPlayer* LocalPlayer() const override { return Player; }
    BLSquad* SquadOf(const BLUnit* unit) const override { return unit->m_pSquad; }
    bool IsFrozen(const BLUnit*) const override { return false; }
    bool IsCarried(const BLUnit*) const override { return false; }
    bool IsHidden(const BLUnit*) const override { return false; }
    bool GameRunning() const override { return false; }
};

// Lets a test hold Ctrl or Shift without a keyboard and hand the HUD its units. The camera and
// quick-squad calls are only recorded, so nothing moves and the tests can count them.
class ClickHUD : public TestHUD {
public:
    bool Ctrl = false, Shift = false;
    std::vector<D3DXVECTOR3> Targets;
    std::vector<BLUnit*> Units;
    std::vector<int> Focused;
    std::vector<BLUnit*> AllUnits() const override { return Units; }
    // Side 1 is the combat side that SetUp gives the player; any other side has no units.
    std::vector<BLUnit*> SideUnits(int side) const override {
        return side == 1 ? Units : std::vector<BLUnit*>();
    }
    void SetCameraTarget(const D3DXVECTOR3& point) override { Targets.push_back(point); }
    bool CtrlHeld() const override { return Ctrl; }
    bool ShiftHeld() const override { return Shift; }
    void FocusQuickSquad(int digit) override { Focused.push_back(digit); }
};

class HUDClicksTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The HUD is replaced before Build, so that the buttons are made in this one. The cast in
        // Clicks() relies on it too.
        auto hud = std::make_unique<ClickHUD>();
        hud->Root = Root;
        hud->Player = Player.get();
        UI->m_pHUD = std::move(hud);
        Build();
        Selection = std::make_unique<TestSelection>();
        Selection->Player = Player.get();
        Player->m_iCombatSide = 1;
    }
    // The player may be missing when SetUp stopped early. The selection is emptied and the
    // selection object removed first, while the player they refer to still exists.
    void TearDown() override {
        if (Player)
            Player->m_SelectedUnits.clear();
        Selection.reset();
        HUDWorld::TearDown();
    }
    ClickHUD& Clicks() { return static_cast<ClickHUD&>(*UI->m_pHUD); }
    // The list owns the unit and the returned pointer stays valid as the list grows. The position
    // in the list is the creation index the cases refer to, and x serves to recognise the unit in
    // a recorded camera target.
    BLUnit* Make(int type, float x = 0.0f, int player = 0) {
        Units.push_back(std::make_unique<BLUnit>());
        BLUnit* unit = Units.back().get();
        unit->m_iUnitType = type;
        unit->m_iUnitKind = BLUnitKind::Infantry;
        unit->m_iPlayer = player;
        unit->m_iActiveState = 1;
        unit->m_bHold = true;
        unit->m_vPosition = D3DXVECTOR3(x, 0.0f, 2.0f * x);
        return unit;
    }
    // Members stand one apart from x on, so a squad of three at 10 has its centre at (10 + 11 +
    // 12) / 3 = 11. Both directions of the link are set: the unit knows its squad and the squad
    // its members.
    BLSquad* Squad(int type, int members, float x) {
        Squads.push_back(std::make_unique<BLSquad>());
        BLSquad* squad = Squads.back().get();
        squad->m_iSize = members;
        for (int i = 0; i < members; ++i) {
            BLUnit* unit = Make(type, x + static_cast<float>(i));
            unit->m_pSquad = squad;
            squad->m_Members.push_back(unit);
        }
        return squad;
    }
    // Sorted by address, so that a comparison does not depend on the order of selection. The
    // expected list has to be sorted in the same way.
    std::vector<BLUnit*> Selected() {
        std::vector<BLUnit*> units = Player->m_SelectedUnits;
        std::sort(units.begin(), units.end());
        return units;
    }
    // Deselecting comes first, while the units still exist; freeing them earlier would leave
    // dangling pointers in the selection. Modifier flags are not reset here.
    void Reset() {
        Selection->DeselectAll(false);
        Units.clear();
        Squads.clear();
        Clicks().Targets.clear();
    }
    std::unique_ptr<TestSelection> Selection;
    std::vector<std::unique_ptr<BLUnit>> Units;
    std::vector<std::unique_ptr<BLSquad>> Squads;
};

TEST_F(HUDClicksTest, PortraitClicksOverModifiersModesAndSelections) {
    enum Kind { OneUnit, OneSquad, SeveralSquads, TypeGroups };
    enum Keys { None, Ctrl, Shift };
    struct Case {
        const char* what;
        Kind kind;
        Keys keys;
        // Index of the portrait clicked. With several squads, 0 is the first squad, 1 the second
        // and 2 the single unit.
        int button;
        // What stays selected: units by their index in creation order.
        std::vector<int> kept;
        bool camera;
        // Read only when a camera move is expected.
        float cameraX;
    };
    // OneUnit: unit 0. OneSquad: units 0-2. SeveralSquads: squad 0-2 (type 0),
    // squad 3-4 (type 1), single 5 (type 1). TypeGroups: ten singles of types
    // 0, 1, 2, 0, 1, 2, ... (groups 0, 1, 2).
    const Case cases[] = {
        {"plain, one unit: camera and keep", OneUnit, None, 0, {0}, true, 10.0f},
        {"plain, one squad: camera to its centre", OneSquad, None, 0, {0, 1, 2}, true, 11.0f},
        {"plain, several squads: narrow to one", SeveralSquads, None, 1, {3, 4}, false, 0},
        {"ctrl, one unit: removed", OneUnit, Ctrl, 0, {}, false, 0},
        {"ctrl, several squads: that squad goes", SeveralSquads, Ctrl, 1, {0, 1, 2, 5}, false, 0},
        {"shift, several squads: its type stays", SeveralSquads, Shift, 2, {3, 4, 5}, false, 0},
        {"shift, one squad: all stay", OneSquad, Shift, 0, {0, 1, 2}, false, 0},
        {"type groups, plain: the type stays", TypeGroups, None, 1, {1, 4, 7}, false, 0},
        {"type groups, ctrl: the type goes", TypeGroups, Ctrl, 1, {0, 2, 3, 5, 6, 8, 9}, false, 0},
        {"type groups, shift: the type stays", TypeGroups, Shift, 2, {2, 5, 8}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        ClickHUD& hud = Clicks();
        switch (c.kind) {
        case OneUnit:
            Selection->SelectUnit(Make(0, 10.0f));
            break;
        case OneSquad:
            // One member is enough to select the whole squad, so three units are selected here.
            Selection->SelectUnit(Squad(0, 3, 10.0f)->m_Members[0]);
            break;
        case SeveralSquads:
            Selection->SelectUnit(Squad(0, 3, 10.0f)->m_Members[0]);
            Selection->SelectUnit(Squad(1, 2, 20.0f)->m_Members[0]);
            Selection->SelectUnit(Make(1, 30.0f));
            break;
        case TypeGroups:
            // Ten singles are enough for the portraits to stand for types instead of units. Type i
            // % 3 puts units 1, 4 and 7 behind portrait 1, and 0, 3, 6 and 9 behind portrait 0.
            for (int i = 0; i < 10; ++i)
                Selection->SelectUnit(Make(i % 3, 40.0f + static_cast<float>(i)));
            break;
        }
        // The portraits are laid out from the current selection here, so this has to come before
        // the click.
        hud.Render();
        ASSERT_EQ(hud.m_apUnitButtons[c.button]->Visible, 1);
        hud.Ctrl = c.keys == Ctrl;
        hud.Shift = c.keys == Shift;
        Click(hud.m_apUnitButtons[c.button]);
        // Released here because Reset leaves them alone and the next case would start with the key
        // still held.
        hud.Ctrl = hud.Shift = false;
        std::vector<BLUnit*> kept;
        for (int i : c.kept)
            kept.push_back(Units[i].get());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(Selected(), kept);
        // The fatal check on the count guards the access to the first target below.
        ASSERT_EQ(hud.Targets.size(), c.camera ? 1u : 0u);
        if (c.camera) {
            EXPECT_FLOAT_EQ(hud.Targets[0].x, c.cameraX);
        }
    }
}

TEST_F(HUDClicksTest, AFadingPortraitTakesNoClickAndEnemySelectionsStay) {
    ClickHUD& hud = Clicks();
    BLUnit* leader = Squad(0, 2, 10.0f)->m_Members[0];
    BLUnit* single = Make(1, 20.0f);
    // Brings back the same three selected units under two portraits: the squad of two at 0 and the
    // single unit at 1.
    auto select = [&]() {
        Selection->DeselectAll(false);
        Selection->SelectUnit(leader);
        Selection->SelectUnit(single);
        hud.Render();
    };
    select();
    // A negative fade speed means the portrait is on its way out. It is still on screen, but the
    // click must leave all three units selected.
    hud.m_apUnitButtons[1]->FadeSpeed = -hud.m_apUnitButtons[1]->FadeStep;
    Click(hud.m_apUnitButtons[1]);
    EXPECT_EQ(Player->m_SelectedUnits.size(), 3u);
    // Reselecting keeps the selection kind; an enemy's kind becomes the
    // player's own while enemy orders are allowed.
    for (const int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        g_GameSettings.g_EnableEnemyUnitsOrder = allowed;
        // The pass before narrowed the selection to one unit, so the two portraits have to be set
        // up again. Rendering also ends the fade started above, since the click below takes
        // effect.
        select();
        // Set after select(), so that the click meets a selection marked as another kind than the
        // player's own, which is 0.
        Player->m_iSelectionKind = 2;
        Click(hud.m_apUnitButtons[1]);
        EXPECT_EQ(Player->m_SelectedUnits, std::vector<BLUnit*>{single});
        EXPECT_EQ(Player->m_iSelectionKind, allowed ? 0 : 2);
    }
}

TEST_F(HUDClicksTest, HeroAndCommandCentreButtons) {
    ClickHUD& hud = Clicks();
    BLUnit* enemyHero = Make(38, 5.0f, 1);
    // With only the other player's hero in the list the button finds nothing, and both selection
    // and camera stay as they were.
    hud.Units = {enemyHero};
    BLUnit* rifleman = Make(0, 7.0f);
    Selection->SelectUnit(rifleman);
    Click(hud.m_pBtnHero);
    EXPECT_EQ(Player->m_SelectedUnits, std::vector<BLUnit*>{rifleman});
    EXPECT_TRUE(hud.Targets.empty());
    BLUnit* hero = Make(4, 50.0f);
    hud.Units = {enemyHero, hero};
    // A single click both selects the hero and moves the camera to it.
    Click(hud.m_pBtnHero);
    EXPECT_EQ(Player->m_SelectedUnits, std::vector<BLUnit*>{hero});
    ASSERT_EQ(hud.Targets.size(), 1u);
    EXPECT_FLOAT_EQ(hud.Targets[0].x, 50.0f);

    // Drops the target left by the hero click, so that the counts below belong to the command
    // centre alone.
    hud.Targets.clear();
    BLUnit* enemyCentre = Make(43, 1.0f, 1);
    BLUnit* building = Make(18, 2.0f);
    building->m_iActiveState = 0; // not yet on the map
    BLUnit* centre = Make(18, 60.0f);
    BLUnit* second = Make(43, 70.0f);
    // The first two do not qualify: one belongs to the other player, one is not active. Of the two
    // that do, the earlier in the list is taken.
    hud.Units = {enemyCentre, building, centre, second};
    Click(hud.m_pBtnCommandCentre);
    EXPECT_EQ(Player->m_SelectedUnits, std::vector<BLUnit*>{centre});
    // Unlike the hero button, the first click only selects. The camera moves on the second click,
    // when the centre is already selected.
    EXPECT_TRUE(hud.Targets.empty());
    Click(hud.m_pBtnCommandCentre);
    EXPECT_EQ(Player->m_SelectedUnits, std::vector<BLUnit*>{centre});
    ASSERT_EQ(hud.Targets.size(), 1u);
    EXPECT_FLOAT_EQ(hud.Targets[0].x, 60.0f);
}

TEST_F(HUDClicksTest, QuickSquadsAndAbilitiesWaitWhileThePauseLasts) {
    ClickHUD& hud = Clicks();
    // The handler is called directly, with the HUD as its user pointer. The button's place in the
    // array is the digit that gets focused.
    BLHUDInterface::OnQuickSquadButton(hud.m_apQuickSquadButtons[4], &hud);
    EXPECT_EQ(hud.Focused, std::vector<int>{4});
    Selection->m_bEnabled = false; // the match is paused
    BLHUDInterface::OnQuickSquadButton(hud.m_apQuickSquadButtons[6], &hud);
    // The list still has its one entry from before, so the click on button 6 was dropped and not
    // kept for later.
    EXPECT_EQ(hud.Focused, std::vector<int>{4});
    Selection->m_bEnabled = true;

    const BLHUDSpecAbility& ability = hud.m_vSpecAbilities[3];
    // The handler reads from the button's tint whether the ability can be used, so setting the
    // colour is enough to switch between the two states. The field is signed, hence the cast.
    auto tint = [&](std::uint32_t colour) {
        ability.m_pButton->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(colour);
    };
    // A known starting cursor, so that the change to 2 at the end can be told from no change.
    ZK.Input.Mouse.SetCursor(1);
    tint(0xFFFFFFFFu);
    hud.Paused = true;
    const int clicks = hud.Clicks;
    BLHUDInterface::OnSpecAbilityButton(ability.m_pButton, &hud);
    // During the pause the click is not even counted, whereas a grey button below counts it and
    // still sets no mode.
    EXPECT_EQ(hud.Clicks, clicks);
    EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::None);
    hud.Paused = false;
    // Grey: the mode does not change.
    tint(0xFF808080u);
    BLHUDInterface::OnSpecAbilityButton(ability.m_pButton, &hud);
    EXPECT_EQ(hud.Clicks, clicks + 1);
    EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::None);
    EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 1);
    tint(0xFFFFFFFFu);
    BLHUDInterface::OnSpecAbilityButton(ability.m_pButton, &hud);
    // At full brightness the click sets the ability's own command mode and changes the cursor with
    // it.
    EXPECT_EQ(Player->m_iCommandMode, ability.m_iCommandMode);
    EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 2);
    Player->m_iCommandMode = BLCommandMode::None;
    ZK.Input.Mouse.SetCursor(0);
}

TEST_F(HUDClicksTest, AGreyAbilitySpeaksOfMineralsOnlyWhenItIsNotRecharging) {
    ClickHUD& hud = Clicks();
    ASSERT_EQ(g_pBLGameUI, UI.get());
    BLGameProcess process; // makes the player the local one, whose reports show
    process.m_pLocalPlayer = Player.get();
    const BLHUDSpecAbility& ability = hud.m_vSpecAbilities[3];
    // The slot is used as an index into the player's cooldowns below, so a negative one has to
    // stop the test here.
    ASSERT_GE(ability.m_iCooldownSlot, 0);
    // The button stays grey in both passes; only the cooldown differs.
    ability.m_pButton->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(0xFF808080u);
    // Taken from the interface's own template, so the comparison holds whatever the wording of the
    // text is.
    const std::string minerals = UI->FindUITemplate("HUDTxtNotEnoughMinerals", false)->Text;
    struct Case {
        float Cooldown;
        bool Minerals;
    };
    // With 4 seconds left the ability is recharging and minerals must not be mentioned. At 0 the
    // lack of minerals is what remains to report.
    for (const Case c : {Case{4.0f, false}, Case{0.0f, true}}) {
        Player->m_SpecAbilityCooldown[ability.m_iCooldownSlot] = c.Cooldown;
        // A message from the pass before would otherwise be found again.
        hud.m_vScreenMessages.clear();
        BLHUDInterface::OnSpecAbilityButton(ability.m_pButton, &hud);
        const bool said = std::any_of(hud.m_vScreenMessages.begin(), hud.m_vScreenMessages.end(),
                                      [&](const BLHUDInterface::BLScreenMessage& message) {
                                          return message.sText == minerals;
                                      });
        EXPECT_EQ(said, c.Minerals) << "cooldown " << c.Cooldown;
        EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::None);
    }
    Player->m_SpecAbilityCooldown[ability.m_iCooldownSlot] = 0.0f;
    // The process ends with this test while the player belongs to the fixture, so the link between
    // them is cut first.
    process.m_pLocalPlayer = nullptr;
}

} // namespace
