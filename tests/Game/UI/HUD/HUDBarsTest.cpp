// Health bars over the units: width and colour by health, the screen test,
// the units a hovered portrait leaves them to, and pools that grow once and
// are reused.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Core/State/ZK_Viewport.h"
#include "HUDWorld.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace HUDBarsTestFile {

namespace {

// Places units straight in front of a fixed camera, lets the HUD draw their health bars, buff
// icons and ability buttons, and reads the resulting pooled bitmaps back. SetUp swaps the global
// view matrix, camera matrix and viewport for a known 1024 x 768 set, so expected pixels can be
// worked out by hand. The draw calls share per-frame counters of used bitmaps, which index the
// pools and tell whether a unit got a bar. Tests that draw single units set the GUI's current
// window to the bar window first. The last test works on the player's upgrades, minerals and
// cooldowns instead of units.
class HUDBarsTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        // The view and viewport are globals shared with other tests. The viewport set below is a
        // member of this fixture, so the old pointer has to come back before the fixture is
        // destroyed.
        SavedView = ZK.ViewMatrix;
        SavedViewport = ZK.CurrentViewport;
        Viewport.CenterX = 512.0f;
        Viewport.CenterY = 384.0f;
        Viewport.HalfWidth = 512.0f;
        Viewport.HalfHeight = 384.0f;
        ZK.CurrentViewport = &Viewport;
        const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
        // With the eye at the origin looking along +z the view matrix is the identity, so a unit's
        // world position is also its position before the camera: z = 2000 is ahead, z = -2000
        // behind.
        D3DXMatrixLookAtLH(&ZK.ViewMatrix, &eye, &at, &up);
        ZK.CameraMatrix = ZK.ViewMatrix; // a camera that sees 90 degrees each way
    }
    void TearDown() override {
        ZK.ViewMatrix = SavedView;
        ZK.CurrentViewport = SavedViewport;
        HUDWorld::TearDown();
    }
    // The maximum is fixed at 100, so the health passed in is also the percentage. The caller owns
    // the unit, and the HUD only gets raw pointers, so the unit must outlive the draw calls. In
    // these tests kind 1 is infantry, 2 a tank and 3 a building.
    std::unique_ptr<BLUnit> Unit(int kind, float health, const D3DXVECTOR3& at) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        unit->m_iPlayer = 0;
        unit->m_iActiveState = 1;
        unit->m_fMaxHealth = 100.0f;
        unit->m_fHealth = health;
        unit->SetPosition(at);
        return unit;
    }
    // Packs the colour as 0xAARRGGBB, so that expectations read as one hex number: alpha 0xC0 with
    // full white gives 0xC0FFFFFF.
    static std::uint32_t Argb(const Zelkor::ZKGUIBitmap* bitmap) {
        const Zelkor::ZKColor& c = bitmap->Material->Color;
        return (std::uint32_t(c.a) << 24) | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) |
               std::uint32_t(c.b);
    }
    D3DXMATRIX SavedView;
    Zelkor::ZKViewport Viewport;
    Zelkor::ZKViewport* SavedViewport = nullptr;
};

TEST_F(HUDBarsTest, ColoursByHealthFraction) {
    // A limit belongs to the lower colour: one third is still red and 0.34 yellow, two thirds
    // still yellow and 0.67 green. The thirds are computed, not typed as short decimals, so they
    // land on the limits to within float rounding.
    const struct {
        float Fraction;
        std::uint32_t Colour;
    } colours[] = {{0.0f, 0xFFFF0000u}, {100.0f / 3.0f / 100.0f, 0xFFFF0000u}, {0.34f, 0xFFFFFF00u},
                   {0.5f, 0xFFFFFF00u}, {200.0f / 3.0f / 100.0f, 0xFFFFFF00u}, {0.67f, 0xFF00FF00u},
                   {1.0f, 0xFF00FF00u}};
    for (const auto& c : colours)
        EXPECT_EQ(BLHUDInterface::HealthBarColour(c.Fraction), c.Colour) << c.Fraction;
}

TEST_F(HUDBarsTest, ABuildingAtHalfHealthShowsAHundredPixelBackAndAFiftyPixelYellowBar) {
    TestHUD& hud = Build();
    auto building = Unit(3, 50.0f, D3DXVECTOR3(0, 0, 2000));
    bool first = true;
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    // The flag marks the first bar of a frame. The call clears it, and later calls in the same
    // frame go on counting from there.
    hud.DrawHealthBar(building.get(), first, false);
    EXPECT_FALSE(first);
    ASSERT_EQ(hud.m_iHealthBarsUsed, 1);
    ASSERT_EQ(hud.m_vHealthBarBacks.size(), 1u);
    const Zelkor::ZKGUIBitmap* back = hud.m_vHealthBarBacks[0];
    const Zelkor::ZKGUIBitmap* bar = hud.m_vHealthBars[0];
    EXPECT_EQ(back->Width, 100);
    // The unit stands on the view axis and so projects to the viewport's centre, 512, 384. The
    // 100-pixel back is centred on it, which puts its left edge at 462 and its top at 376.
    EXPECT_EQ(back->x, 512 - 50);
    EXPECT_EQ(back->y, 384 - 8);
    EXPECT_EQ(back->Visible, 1);
    EXPECT_EQ(Argb(back), 0xC0FFFFFFu);
    // The back keeps its full width and the bar takes the health's share of it: 100 x 50 / 100 =
    // 50.
    EXPECT_EQ(bar->Width, 50);
    EXPECT_EQ(Argb(bar), 0xFFFFFF00u);

    // Behind the camera nothing is drawn; infantry bars are 30 wide.
    auto behind = Unit(3, 50.0f, D3DXVECTOR3(0, 0, -2000));
    hud.DrawHealthBar(behind.get(), first, false);
    EXPECT_EQ(hud.m_iHealthBarsUsed, 1);
    auto rifleman = Unit(1, 100.0f, D3DXVECTOR3(0, 0, 2000));
    hud.DrawHealthBar(rifleman.get(), first, false);
    // The rifleman gets index 1, directly after the building, so the unit behind the camera used
    // up no pool entry.
    ASSERT_EQ(hud.m_iHealthBarsUsed, 2);
    EXPECT_EQ(hud.m_vHealthBarBacks[1]->Width, 30);
    EXPECT_EQ(Argb(hud.m_vHealthBars[1]), 0xFF00FF00u);
}

// While the mouse is over a portrait only the units it marks, and those a
// mission makes blink, show their bars; the rest of the selection does not.
TEST_F(HUDBarsTest, APortraitUnderTheMouseLeavesTheBarsToItsMarkedUnits) {
    TestHUD& hud = Build();
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    auto selected = Unit(1, 100.0f, D3DXVECTOR3(0, 0, 2000));
    selected->m_pModel = new BLChrEntity();
    selected->SetSelectionFlag(1);
    auto marked = Unit(1, 100.0f, D3DXVECTOR3(0, 0, 2000));
    marked->m_bHighlight = true;
    auto blinking = Unit(1, 100.0f, D3DXVECTOR3(0, 0, 2000));
    blinking->m_bScriptBlink = true;
    // Draws one frame for the three units and tells from the growth of the counter which of them
    // got a bar.
    auto bars = [&](bool hover) {
        hud.m_bPortraitHover = hover;
        bool first = true;
        std::vector<bool> drawn;
        for (BLUnit* unit : {selected.get(), marked.get(), blinking.get()}) {
            // While the first flag is set the count is taken to start at 0, whatever the last
            // frame left in it. After the hovered run it still holds 2. Compared with that, a
            // restarted count of 1 would look as if no bar had been drawn.
            const int before = first ? 0 : hud.m_iHealthBarsUsed;
            hud.DrawHealthBar(unit, first, false);
            drawn.push_back(hud.m_iHealthBarsUsed > before);
        }
        return drawn;
    };
    EXPECT_EQ(bars(true), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(bars(false), (std::vector<bool>{true, true, true}));
}

// The first bars of a level are made in play, after a message's portrait or
// a HUD button left the GUI in the HUD's folder: their images are found all
// the same, and the GUI's folder stays as it was.
TEST_F(HUDBarsTest, NewBarsFindTheirImagesWhateverTheGUIsFolder) {
    TestHUD& hud = Build();
    const std::string folder = Root + "/Media/GUI/HUD";
    // The pool is still empty here, so the draw call below has to create its bitmaps with the GUI
    // pointing at the wrong folder.
    ZK.GUI.SetPath(folder);
    auto building = Unit(3, 50.0f, D3DXVECTOR3(0, 0, 2000));
    bool first = true;
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    hud.DrawHealthBar(building.get(), first, false);
    ASSERT_EQ(hud.m_vHealthBarBacks.size(), 1u);
    EXPECT_NE(hud.m_vHealthBarBacks[0]->Texture, nullptr);
    EXPECT_NE(hud.m_vHealthBars[0]->Texture, nullptr);
    EXPECT_EQ(ZK.GUI.Path, folder);
}

TEST_F(HUDBarsTest, AltOverTwoHundredUnitsGrowsThePoolsOnce) {
    TestHUD& hud = Build();
    std::vector<std::unique_ptr<BLUnit>> units;
    // Twenty columns and ten rows, 40 apart, at depth 3000. Unit 45, for example, is in column 5,
    // row 2, at x = -200, y = -120. The offsets stay far smaller than the depth, so the whole grid
    // is in view.
    for (int i = 0; i < 200; ++i) {
        units.push_back(Unit(
            2, 80.0f,
            D3DXVECTOR3(float(i % 20) * 40.0f - 400.0f, float(i / 20) * 40.0f - 200.0f, 3000.0f)));
        hud.OnScreen.push_back(units.back().get());
    }
    units.push_back(Unit(2, 80.0f, D3DXVECTOR3(0, 0, 3000)));
    units.back()->m_iActiveState = 0; // nobody's: no bar
    // This is the 201st unit on screen, yet the counts below stay at 200.
    hud.OnScreen.push_back(units.back().get());
    // Pools that were appended to each frame would hold 600 entries after the third pass. Staying
    // at 200 shows that the entries are reused.
    for (int frame = 0; frame < 3; ++frame) {
        hud.DrawUnitBars({}, true);
        EXPECT_EQ(hud.m_iHealthBarsUsed, 200);
        EXPECT_EQ(hud.m_vHealthBars.size(), 200u);
        EXPECT_EQ(hud.m_vHealthBarBacks.size(), 200u);
        EXPECT_EQ(hud.m_vManaBars.size(), 200u);
    }
    // Without Alt only the selected unit shows one.
    hud.DrawUnitBars({units[5].get()}, false);
    // The count falls from 200 to 1, so it starts anew with each DrawUnitBars call.
    EXPECT_EQ(hud.m_iHealthBarsUsed, 1);
    // The list holds raw pointers to units that die with this test, while the HUD lives on in the
    // fixture.
    hud.OnScreen.clear();
}

TEST_F(HUDBarsTest, CoverShowsItsProtectionOverInfantry) {
    // The lower the factor, the stronger the cover, and a limit belongs to the stronger step: 0.3
    // still gives 50 and 0.25 already 75. A result of -1 means no icon, so it must not be used as
    // an index into the buff textures.
    const struct {
        float Factor;
        int Buff;
    } covers[] = {{1.0f, -1},
                  {0.75f, BLHUDInterface::BuffProtection25},
                  {0.5f, BLHUDInterface::BuffProtection50},
                  {0.3f, BLHUDInterface::BuffProtection50},
                  {0.25f, BLHUDInterface::BuffProtection75},
                  {0.2f, BLHUDInterface::BuffProtection75}};
    for (const auto& cover : covers)
        EXPECT_EQ(BLHUDInterface::CoverBuff(cover.Factor), cover.Buff) << cover.Factor;

    TestHUD& hud = Build();
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    auto rifleman = Unit(1, 100.0f, D3DXVECTOR3(0, 0, 2000));
    rifleman->SetTerrainSpeedFactor(0.5f);
    hud.DrawUnitBuffs(rifleman.get());
    ASSERT_EQ(hud.m_iBuffIconsUsed, 1);
    const Zelkor::ZKGUIBitmap* icon = hud.m_vBuffIcons[0];
    EXPECT_EQ(icon->Texture, hud.m_vBuffTextures[BLHUDInterface::BuffProtection50]);
    EXPECT_EQ(icon->Visible, 1);
    EXPECT_LT(icon->y, 384); // above the unit
    rifleman->SetTerrainSpeedFactor(0.2f);
    // DrawUnitBuffs does not restart the icon count. Each icon drawn adds one, so this one lands
    // at index 1, and a call that draws nothing leaves the count at 2.
    hud.DrawUnitBuffs(rifleman.get());
    ASSERT_EQ(hud.m_iBuffIconsUsed, 2);
    EXPECT_EQ(hud.m_vBuffIcons[1]->Texture, hud.m_vBuffTextures[BLHUDInterface::BuffProtection75]);
    rifleman->SetTerrainSpeedFactor(1.0f);
    hud.DrawUnitBuffs(rifleman.get());
    EXPECT_EQ(hud.m_iBuffIconsUsed, 2);
    // A tank in the same place shows none.
    auto tank = Unit(2, 100.0f, D3DXVECTOR3(0, 0, 2000));
    hud.DrawUnitBuffs(tank.get());
    EXPECT_EQ(hud.m_iBuffIconsUsed, 2);
}

} // namespace

namespace {

// Air strike (upgrade 3, cooldown slot 0) and air reconnaissance (upgrade 14,
// slot 7) are owned.
TEST_F(HUDBarsTest, OwnedAbilitiesStackOverTheLeftPanelByCostAndCooldown) {
    TestHUD& hud = Build();
    BLUpgradeManager upgrades;
    for (const auto& [type, cost] : {std::pair{3, 300}, std::pair{14, 100}}) {
        auto upgrade = std::make_unique<BLUpgrade>();
        upgrade->Type = type;
        upgrade->Cost = cost;
        upgrade->Cooldown = 60.0f;
        upgrades.m_Upgrades.push_back(std::move(upgrade));
    }
    Player->m_Upgrades[3].IsComplete = true;
    Player->m_Upgrades[14].IsComplete = true;
    // 200 lies between the two costs: the air strike at 300 is out of reach, the reconnaissance at
    // 100 is not.
    Player->m_iMinerals = 200;
    Player->m_SpecAbilityCooldown[7] = 15.0f;
    Player->m_iCommandMode = BLCommandMode::AirStrike;
    hud.UpdateSpecialAbilityButtons();

    const int panelTop = 768 - 230;
    // These pointers lead into the HUD's own list and stay in use across the later updates, so
    // shown[0] is still the air strike after its button is hidden.
    std::vector<const BLHUDSpecAbility*> shown;
    for (const BLHUDSpecAbility& ability : hud.m_vSpecAbilities)
        if (ability.m_pButton && ability.m_pButton->Visible)
            shown.push_back(&ability);
    ASSERT_EQ(shown.size(), 2u);
    // The panel's top is at 538. The lowest button sits 57 above it, at 481, and each further one
    // 60 higher, so the upper of two is at 538 - 117 = 421.
    EXPECT_EQ(shown[0]->m_pButton->y, panelTop - 117);
    EXPECT_EQ(shown[1]->m_pButton->y, panelTop - 117 + 60);
    EXPECT_EQ(hud.m_vAbilitySubstrates[0]->y, panelTop - 117 - 6);
    EXPECT_EQ(hud.m_vAbilitySubstrates[1]->Visible, 1);
    EXPECT_EQ(hud.m_vAbilitySubstrates[2]->Visible, 0);
    // The air strike is the command mode: checked; it costs more than the
    // player has: grey. The reconnaissance is affordable but recharging.
    EXPECT_EQ(shown[0]->m_pButton->Ticked, 1);
    EXPECT_EQ(shown[1]->m_pButton->Ticked, 0);
    const auto colour = [](const Zelkor::ZKGUICheckbox* button) {
        const Zelkor::ZKColor& c = button->Material->Color;
        return (std::uint32_t(c.a) << 24) | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) |
               std::uint32_t(c.b);
    };
    EXPECT_EQ(colour(shown[0]->m_pButton), 0xFF808080u);
    EXPECT_EQ(colour(shown[1]->m_pButton), 0xFF808080u);
    EXPECT_EQ(shown[0]->m_pCooldown->Visible, 0);
    EXPECT_EQ(shown[1]->m_pCooldown->Visible, 1);
    // 15 of 60 seconds are left, so three quarters have passed: 255 x 0.75 = 191.25, cut to 191.
    EXPECT_EQ(shown[1]->m_pCooldown->Material->RenderStyle.AlphaRef, 191);

    Player->m_iMinerals = 400;
    Player->m_SpecAbilityCooldown[7] = 0.0f;
    hud.UpdateSpecialAbilityButtons();
    // 400 covers both costs and no cooldown is left, so neither reason for grey remains.
    EXPECT_EQ(colour(shown[0]->m_pButton), 0xFFFFFFFFu);
    EXPECT_EQ(colour(shown[1]->m_pButton), 0xFFFFFFFFu);
    EXPECT_EQ(shown[1]->m_pCooldown->Visible, 0);

    Player->m_Upgrades[3].IsComplete = false;
    hud.UpdateSpecialAbilityButtons();
    EXPECT_EQ(shown[0]->m_pButton->Visible, 0);
    // With one button left the stack moves down, and this one stands in the lowest place, at 481.
    EXPECT_EQ(shown[1]->m_pButton->y, panelTop - 57);
    Player->m_Upgrades[14].IsComplete = false;
    Player->m_iCommandMode = BLCommandMode::None;
}

} // namespace

} // namespace HUDBarsTestFile
