// The command panel: what a selection offers and how ready each button shows
// (plain, through its cooldown mask, through its grey overlay, or hidden);
// every button name in any letter case, clicked with the platform's mouse
// events, runs the operation of its key; the right click toggles the
// riflemen's auto-grenades; the bunker's squad buttons and the alert buttons.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "HUDWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

using Key = BLHUDInterface::KeyOperation;
using H = BLHUDInterface;

// A medic that tells whether it is deployed, and a unit held in stasis.
class Medic : public BLUnit {
public:
    // Starts deployed, and no test clears it: the medic's case expects the repair button alone,
    // without the walking commands.
    bool Deployed = true;
    bool IsSiegeMode() const override { return Deployed; }
};
class HeldUnit : public BLUnit {
public:
    // With both overrides true the unit counts as already held, so its case expects the stasis
    // button and none of the walking commands.
    bool IsInStasis() const override { return true; }
    bool CanEnterStasis() const override { return true; }
};

// Own, on the map, of that type and kind.
template <class T = BLUnit> std::unique_ptr<T> Own(int type, int kind) {
    // The caller keeps the unit alive: selections and bunkers below hold plain pointers to it.
    // Player 0 is the local player, so a test that wants an enemy changes m_iPlayer afterwards.
    auto unit = std::make_unique<T>();
    unit->m_iUnitType = type;
    unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
    unit->m_iPlayer = 0;
    unit->m_iActiveState = 1;
    return unit;
}

// Cooling means the button with its mask over it, Disabled means the grey overlay in place of the
// button, and Hidden means none of the three elements is visible.
enum class Look { Hidden, Ready, Cooling, Disabled };

// Reduces the three elements of a record to one Look and checks on the way that they agree. The
// mask is tested before the button because a cooling button is visible too; asked in the other
// order it would pass for Ready. A null element counts as not visible.
Look LookOf(const BLHUDCommandButton& record) {
    const bool button = record.m_pButton && record.m_pButton->Visible;
    const bool cooling = record.m_pCooldown && record.m_pCooldown->Visible;
    const bool disabled = record.m_pDisabled && record.m_pDisabled->Visible;
    if (cooling) {
        EXPECT_TRUE(button);
        EXPECT_FALSE(disabled);
        // Under the mask the button stays in sight but must not be selectable, which is what tells
        // it from a ready one.
        EXPECT_EQ(record.m_pButton->Selectable, 0);
        return Look::Cooling;
    }
    if (disabled) {
        EXPECT_FALSE(button);
        // The overlay replaces the button and must be selectable itself, although the command is
        // not available.
        EXPECT_EQ(record.m_pDisabled->Selectable, 1);
        return Look::Disabled;
    }
    if (button) {
        EXPECT_EQ(record.m_pButton->Selectable, 1);
        return Look::Ready;
    }
    return Look::Hidden;
}

using Offered = std::vector<std::pair<int, Look>>;

// What every selection of own units that walk offers, ready, and the rest.
Offered Walkers(const Offered& more) {
    Offered all = {{H::CmdWalk, Look::Ready},          {H::CmdStop, Look::Ready},
                   {H::CmdAssaultButton, Look::Ready}, {H::CmdPatrolButton, Look::Ready},
                   {H::CmdDefense, Look::Ready},       {H::CmdWalkTogether, Look::Ready}};
    // The extra entries go behind the six common ones. The lookup in the test takes the first
    // match, so a repeated button would keep its look from the common list.
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

using HUDCommandsTest = HUDWorld;

// Each case hands a selection to UpdateCommandButtons and then compares every record of the panel,
// not just the listed ones: a button missing from the expected list has to be hidden. The same HUD
// serves all cases, so what one selection showed must also vanish for the next.
TEST_F(HUDCommandsTest, SelectionsOfferTheirCommandsAsReadyAsTheirReadiestUnit) {
    TestHUD& hud = Build();
    BLRussianInfantry rifleman("rifleman");
    rifleman.m_iPlayer = 0;
    rifleman.m_iActiveState = 1;
    // Half of the full cooldown is still to run, so the grenade button is expected under its mask.
    rifleman.m_fGrenadeCooldown = BLRussianInfantry::s_fGrenadeCooldown * 0.5f;
    auto angel = Own(2, 1);
    angel->m_fCurrentMana = 25.0f;
    auto fullAngel = Own(2, 1);
    // 80 mana is enough for stop time and 25 is not. With both angels selected the button must be
    // Ready, so the readiest unit decides and not the first.
    fullAngel->m_fCurrentMana = 80.0f;
    auto layer = Own(7, 2);
    auto medic = Own<Medic>(12, 1);
    auto held = Own<HeldUnit>(6, 2);
    auto dismissing = Own(4, 1);
    // The negative regeneration marks the unit as dismissing. Its case expects the stop time
    // button, Ready, while the separate dismiss button stays hidden.
    dismissing->m_fManaRegenSpeed = -1.0f;
    auto enemy = Own(6, 2);
    enemy->m_iPlayer = 1;
    auto mortar = Own(30, 2);
    // Next to the rifleman this brings up attack ground and hides the grenade button, which the
    // rifleman would otherwise show as Cooling.
    mortar->m_bCanAttackSquare = true;
    // Both are buildings and differ in type: 18 is expected to offer time return and no sale, 19 a
    // sale and no time return.
    auto centre = Own<BLBuildingUnit>(18, 3);
    auto barracks = Own<BLBuildingUnit>(19, 3);

    struct Case {
        const char* what;
        // Plain pointers to the units above, which live until the test ends.
        std::vector<BLUnit*> selection;
        int mines;
        Offered expected; // the rest hidden
        // A negative value skips the check of the mask's AlphaRef; the angel with 25 mana is the
        // one case that sets it, to 127, about half of 255.
        int stopTimeAlphaRef = -1;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 1, {}},
        {"an enemy", {enemy.get()}, 1, {}},
        {"rifleman and angel with 25 mana",
         {&rifleman, angel.get()},
         1,
         Walkers({{H::CmdGrenadeButton, Look::Cooling}, {H::CmdStopTimeButton, Look::Cooling}}),
         127},
        {"two angels, one ready",
         {angel.get(), fullAngel.get()},
         1,
         Walkers({{H::CmdStopTimeButton, Look::Ready}})},
        {"attack ground takes the grenade's cell",
         {&rifleman, mortar.get()},
         1,
         Walkers({{H::CmdAttackGround, Look::Ready}})},
        {"an empty mine layer",
         {layer.get()},
         0,
         Walkers({{H::CmdSetMinesButton, Look::Disabled}})},
        {"a deployed medic", {medic.get()}, 1, {{H::CmdRepareUnits, Look::Ready}}},
        {"a unit in stasis", {held.get()}, 1, {{H::CmdStasisButton, Look::Ready}}},
        {"dismiss under stop time",
         {dismissing.get()},
         1,
         Walkers({{H::CmdStopTimeButton, Look::Ready}})},
        {"time return at equal minerals",
         {centre.get()},
         1,
         {{H::CmdRepareBuilding, Look::Ready}, {H::CmdTimeReturnButton, Look::Disabled}}},
        {"another building",
         {barracks.get()},
         1,
         {{H::CmdRepareBuilding, Look::Ready}, {H::CmdSellBuilding, Look::Ready}}},
    };
    // The player's state is set once and holds for all the cases; what varies between them is the
    // selection and the layer's mines.
    Player->m_bTimeReturnAvailable = true;
    Player->SetMinerals(500);
    // Exactly the player's 500 minerals. The case expects Disabled, so having just the price is
    // not enough for a time return.
    centre->m_fTimeReturnCost = 500.0f;
    dismissing->m_fCurrentMana = 100.0f;
    Player->m_Upgrades[11].IsEnabled = true;
    Player->m_Upgrades[11].IsComplete = true;
    held->m_bStasisAllowed = true;
    held->enCombatSide = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before each update because the layer is shared by all cases. With 0 mines its
        // button is expected Disabled; the value 1 elsewhere has no effect, as the layer is not
        // selected there.
        layer->m_iMines = c.mines; // what the mine layer holds
        hud.UpdateCommandButtons(c.selection);
        for (int i = 0; i < BLHUDInterface::NumCommandButtons; ++i) {
            SCOPED_TRACE(hud.m_vCommandButtons[i].m_pButton->Name);
            // The index in the panel is the command's own number, so i can be compared with the
            // first member of an entry.
            const auto found = std::find_if(c.expected.begin(), c.expected.end(),
                                            [i](const auto& entry) { return entry.first == i; });
            const Look expected = found == c.expected.end() ? Look::Hidden : found->second;
            EXPECT_EQ(LookOf(hud.m_vCommandButtons[i]), expected);
        }
        if (c.stopTimeAlphaRef >= 0) {
            EXPECT_EQ(hud.m_vCommandButtons[H::CmdStopTimeButton]
                          .m_pCooldown->Material->RenderStyle.AlphaRef,
                      c.stopTimeAlphaRef);
        }
    }
}

using HUDClickTest = HUDWorld;

// Alternates the case of the letters, and the parity of the variant decides which comes first:
// "HUDBtnWalk" becomes "hUdBtNwAlK" for 0 and "HuDbTnWaLk" for 1. The cast to unsigned char is
// needed because toupper and tolower are undefined for negative values.
std::string Mixed(const std::string& name, int variant) {
    std::string out = name;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(out[i]);
        if ((i + variant) % 2)
            out[i] = static_cast<char>(std::toupper(ch));
        else
            out[i] = static_cast<char>(std::tolower(ch));
    }
    return out;
}

// Gives each button a scrambled name, clicks it with the mouse and looks at the key operation the
// HUD recorded. As the name is changed before the click, a lookup that minds letter case would
// fail here.
TEST_F(HUDClickTest, EveryCommandButtonRunsItsKeyOperationInAnyLetterCase) {
    TestHUD& hud = Build();
    BLSelection selection;
    // Some operations appear twice: selling and suicide both run Delete, patrol and powerfield
    // both Patrol, and the two unload buttons both Unload.
    const struct {
        int button;
        Key key;
    } cases[] = {{H::CmdWalk, Key::Move},
                 {H::CmdStop, Key::Stop},
                 {H::CmdAssaultButton, Key::Attack},
                 {H::CmdPatrolButton, Key::Patrol},
                 {H::CmdDefense, Key::Hold},
                 {H::CmdWalkTogether, Key::MoveTogether},
                 {H::CmdStasisButton, Key::Stasis},
                 {H::CmdUnitOutButton, Key::Unload},
                 {H::CmdStopTimeButton, Key::StopTime},
                 {H::CmdAttackGround, Key::AttackGround},
                 {H::CmdTimeReturnButton, Key::TimeReturn},
                 {H::CmdRepareBuilding, Key::Repair},
                 {H::CmdSellBuilding, Key::Delete},
                 {H::CmdPowerfield, Key::Patrol},
                 {H::CmdRepareUnits, Key::SpecialMode},
                 {H::CmdSetMinesButton, Key::LayMines},
                 {H::CmdGrenadeButton, Key::Grenade},
                 {H::CmdDismissButton, Key::Dismiss},
                 {H::CmdSuicide, Key::Delete},
                 {H::CmdUnitOutFromBunker, Key::Unload}};
    int variant = 0;
    for (const auto& c : cases) {
        ZKGUICheckbox* button = hud.m_vCommandButtons[c.button].m_pButton;
        SCOPED_TRACE(button->Name);
        // Only this button shows: the cell is its own.
        for (BLHUDCommandButton& record : hud.m_vCommandButtons)
            record.m_pButton->Visible = 0;
        button->Visible = 1;
        // The variant grows with each button, so neighbours in the table begin with different
        // letter cases.
        button->SetName(Mixed(button->Name, variant++));
        hud.Keys.clear();
        const int clicks = hud.Clicks;
        // Set again for every button, since the click is expected to clear it: a new command drops
        // the target still being waited for.
        selection.m_bTargetPending = true;
        Click(button);
        // The list was emptied before the click, so one entry means the operation ran exactly
        // once. It has to be an ASSERT because the next line reads the first entry.
        ASSERT_EQ(hud.Keys.size(), 1u);
        EXPECT_EQ(hud.Keys[0], c.key);
        EXPECT_EQ(hud.Clicks, clicks + 1);
        EXPECT_FALSE(selection.m_bTargetPending);
    }
}

// The two riflemen start with different settings. The first click must turn both on and the second
// both off, so a mixed selection ends up equal instead of each man flipping his own flag.
TEST_F(HUDClickTest, ARightClickTogglesTheRiflemensAutoGrenades) {
    TestHUD& hud = Build();
    BLRussianInfantry first("a"), second("b");
    first.m_bAutoGrenade = false;
    second.m_bAutoGrenade = true;
    Player->m_SelectedUnits = {&first, &second};
    const BLHUDCommandButton& grenade = hud.m_vCommandButtons[H::CmdGrenadeButton];
    for (BLHUDCommandButton& record : hud.m_vCommandButtons)
        record.m_pButton->Visible = 0;
    // The cooling mask takes the right click too.
    for (ZKGUICheckbox* element : {grenade.m_pButton, grenade.m_pCooldown}) {
        // One of the two elements is visible in each round, so the click can land on no other.
        grenade.m_pButton->Visible = element == grenade.m_pButton;
        grenade.m_pCooldown->Visible = element == grenade.m_pCooldown;
        const bool before = first.m_bAutoGrenade;
        Click(element, 3);
        EXPECT_EQ(first.m_bAutoGrenade, !before);
        EXPECT_EQ(second.m_bAutoGrenade, !before);
        // The tick is brought up to date by this call, so it is made before the tick is compared
        // with the flag.
        hud.ShowGrenadeAutoState();
        EXPECT_EQ(grenade.m_pButton->Ticked, first.m_bAutoGrenade ? 1 : 0);
    }
    EXPECT_TRUE(hud.Keys.empty());
    // A right click on another button only plays the click.
    grenade.m_pCooldown->Visible = 0;
    ZKGUICheckbox* walk = hud.m_vCommandButtons[H::CmdWalk].m_pButton;
    walk->Visible = 1;
    const bool before = first.m_bAutoGrenade;
    const int clicks = hud.Clicks;
    Click(walk, 3);
    EXPECT_EQ(first.m_bAutoGrenade, before);
    EXPECT_EQ(hud.Clicks, clicks + 1);
    // The riflemen are locals of this test, so the player must not keep pointers to them. Other
    // tests here clear the selection for the same reason.
    Player->m_SelectedUnits.clear();
}

TEST_F(HUDCommandsTest, MarksCheckButtonsByNameInAnyCase) {
    TestHUD& hud = Build();
    hud.SetActiveCommandButton("hudbtnWALK");
    EXPECT_EQ(hud.m_vCommandButtons[H::CmdWalk].m_pButton->Ticked, 1);
    EXPECT_EQ(hud.m_vCommandButtons[H::CmdStop].m_pButton->Ticked, 0);
    // Ticks all three elements of the record, so the mark is there whichever of them is showing,
    // and leaves the tick on the walk button alone.
    hud.SetCommandButtonChecked("HUDBtnStopTime", true);
    const BLHUDCommandButton& stopTime = hud.m_vCommandButtons[H::CmdStopTimeButton];
    EXPECT_EQ(stopTime.m_pButton->Ticked, 1);
    EXPECT_EQ(stopTime.m_pCooldown->Ticked, 1);
    EXPECT_EQ(stopTime.m_pDisabled->Ticked, 1);
    EXPECT_EQ(hud.m_vCommandButtons[H::CmdWalk].m_pButton->Ticked, 1);
    // Takes away both ticks set above, that of walk and that of stop time.
    hud.SetActiveCommandButton("");
    for (const BLHUDCommandButton& record : hud.m_vCommandButtons)
        EXPECT_EQ(record.m_pButton->Ticked, 0);
    // An unknown name is reported and indexes nothing.
    EXPECT_EQ(hud.FindCommandButton("HUDBtnNothing"), -1);
    // One report in all: the mixed-case names used before were found without any.
    ASSERT_EQ(hud.Fatals.size(), 1u);
    EXPECT_EQ(hud.Fatals[0], "Not existed hud main button asked");
    EXPECT_EQ(hud.FindCommandButton("hudbtnsuicide"), H::CmdSuicide);
}

// A bunker of the local player whose squads are the test's.
class Bunker : public BLBunkerUnit {
public:
    Bunker() {
        m_iUnitKind = BLUnitKind::Bunker;
        m_iPlayer = 0;
        m_iActiveState = 1;
    }
};

// The buttons follow the list of squad types in the bunker. The test keeps the first button's
// address to see whether an update rebuilt the row or left it standing.
TEST_F(HUDCommandsTest, BunkerButtonsStandUntilTheSquadTypesChange) {
    TestHUD& hud = Build();
    Bunker bunker;
    auto a = Own(0, 1), b = Own(1, 1), c = Own(26, 1);
    bunker.m_LoadedUnits = {a.get(), b.get(), c.get()};
    Player->m_SelectedUnits = {&bunker};
    hud.UpdateBunkerButtons();
    ASSERT_EQ(hud.m_vBunkerButtons.size(), 3u);
    ZKGUICheckbox* firstButton = hud.m_vBunkerButtons[0].m_pButton;
    EXPECT_EQ(firstButton->UncheckTexture, hud.m_vUnitIcons[0]);
    EXPECT_EQ(firstButton->CheckTexture, hud.m_vUnitIconsSelected[0]);
    // The same types in the same order keep their buttons.
    hud.UpdateBunkerButtons();
    EXPECT_EQ(hud.m_vBunkerButtons[0].m_pButton, firstButton);
    // The second squad leaves: two buttons in the first two cells.
    bunker.m_LoadedUnits = {a.get(), c.get()};
    hud.UpdateBunkerButtons();
    ASSERT_EQ(hud.m_vBunkerButtons.size(), 2u);
    int x = 0, y = 0;
    hud.GetCommandGridCell(0, 1, x, y);
    EXPECT_EQ(hud.m_vBunkerButtons[1].m_pButton->x, x);
    // Type 26 was third and has moved up to the second place, so no gap is left where type 1
    // stood.
    EXPECT_EQ(hud.m_vBunkerButtons[1].m_iUnitType, 26);
    // An enemy's bunker shows none; neither does more than the grid holds.
    bunker.m_iPlayer = 1;
    hud.UpdateBunkerButtons();
    EXPECT_TRUE(hud.m_vBunkerButtons.empty());
    bunker.m_iPlayer = 0;
    std::vector<std::unique_ptr<BLUnit>> many;
    bunker.m_LoadedUnits.clear();
    // Fourteen units of types 0 and 1 in turn. Twelve buttons are expected, so equal types are not
    // merged and the last two units get none.
    for (int i = 0; i < 14; ++i) {
        many.push_back(Own(i % 2, 1));
        bunker.m_LoadedUnits.push_back(many.back().get());
    }
    hud.UpdateBunkerButtons();
    EXPECT_EQ(hud.m_vBunkerButtons.size(), 12u);
    bunker.m_LoadedUnits.clear();
    Player->m_SelectedUnits.clear();
    // The textures stay the HUD's: the teardown below frees them once.
    const int textures = Textures();
    hud.UpdateBunkerButtons();
    EXPECT_TRUE(hud.m_vBunkerButtons.empty());
    // Taking away the twelve buttons must not change the texture count, because they borrow the
    // icons from the HUD's own lists.
    EXPECT_EQ(Textures(), textures);
}

// The number of buttons follows CountAlerts up to three: 0 zones show 0, 2 show 2 and 5 show 3.
TEST_F(HUDCommandsTest, AlertButtonsShowForTheFirstThreeAlerts) {
    TestHUD& hud = Build();
    struct Case {
        int zones, visible;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{5, 3}}) {
        SCOPED_TRACE(c.zones);
        Player->m_AlertZones.assign(c.zones, BLPlayer::AlertZone{});
        hud.DrawUnderAttackLabels();
        const int shown = static_cast<int>(
            std::count_if(hud.m_vUnderAttackButtons.begin(), hud.m_vUnderAttackButtons.end(),
                          [](const ZKGUICheckbox* b) { return b->Visible == 1; }));
        EXPECT_EQ(shown, std::min(Player->CountAlerts(), 3));
        EXPECT_EQ(shown, c.visible);
    }
    Player->m_AlertZones.clear();
}

// The zones are the match's; sending the view to one is the HUD's: its button
// marks the zone viewed and jumps the camera to its centre.
TEST_F(HUDCommandsTest, AnAlertButtonSendsTheViewToItsZone) {
    TestHUD& hud = Build();
    Player->m_AlertZones.assign(3, BLPlayer::AlertZone{});
    for (int i = 0; i < 3; ++i)
        Player->m_AlertZones[std::size_t(i)].Centre = {1000.0f * float(i), 0.0f, 500.0f};
    // Zone 0 drops out of the row, so button 0 stands for zone 1 and button 1 for zone 2, whose
    // centre has x = 2000.
    Player->m_AlertZones[0].Viewed = true;
    // Must come before the click, as it is what shows the buttons.
    hud.DrawUnderAttackLabels();
    ASSERT_GE(hud.m_vUnderAttackButtons.size(), 2u);
    ASSERT_EQ(hud.m_vUnderAttackButtons[1]->Visible, 1);
    Click(hud.m_vUnderAttackButtons[1]); // the second zone not yet viewed
    ASSERT_EQ(hud.Jumps.size(), 1u);
    EXPECT_EQ(hud.Jumps[0].x, 2000.0f);
    EXPECT_TRUE(Player->m_AlertZones[2].Viewed);
    // Zone 0 was viewed beforehand and zone 2 by the click, which leaves zone 1.
    EXPECT_EQ(Player->CountAlerts(), 1);
    Player->m_AlertZones.clear();
}

} // namespace
