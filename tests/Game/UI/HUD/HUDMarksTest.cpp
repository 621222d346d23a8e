// The HUD's marks over and under units: the cursor decal of each command
// mode on a small terrain (its look, the fade of the old one and the new one
// a frame later), the attack-ground button clicked through the platform's
// mouse, the bunker's and carriers' rows, the sniper's aim, the mana strip and
// the bunker's own bar.
#include <cfloat>
#include <filesystem>
#include <memory>
#include <vector>

#include "Core/State/ZK_Viewport.h"
#include "Engine/Terrain/TerrainFixture.h"
#include "HUDWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "Units/Factions/BL_RussianSniper.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace HUDMarksTestFile {

namespace {

using Key = BLHUDInterface::KeyOperation;

// Runs the attack-ground key as the game does; records every key.
class AttackGroundHUD : public TestHUD {
public:
    // TestHUD gets the call first, so AttackGround is recorded before any key that its real
    // handler raises in turn. The rifleman test relies on this order when it expects AttackGround,
    // then Grenade. Other operations go no further than TestHUD.
    void RunKeyOperation(KeyOperation operation) override {
        TestHUD::RunKeyOperation(operation);
        if (operation == KeyOperation::AttackGround)
            BLHUDInterface::RunKeyOperation(operation);
    }
    // Seconds reported for whichever unit is asked about, so a test can pick a moment of an attack
    // without playing an animation.
    float AnimationSeconds = 0.0f;
    float UnitAnimationSeconds(const BLUnit*) const override { return AnimationSeconds; }
};

// Packs the colour as 0xAARRGGBB, the layout of the literals and of HealthBarColour: a 255, r 176,
// g 176, b 0 gives 0xFFB0B000. Each channel must lie in 0 to 255, or its bits would not fit its
// own byte.
std::uint32_t Argb(const Zelkor::ZKGUIBitmap* bitmap) {
    const Zelkor::ZKColor& c = bitmap->Material->Color;
    return (std::uint32_t(c.a) << 24) | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) |
           std::uint32_t(c.b);
}

class HUDMarksTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        // A skip or fatal failure inside HUDWorld::SetUp only returns from that function, so it
        // has to be asked for here before the world's objects are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // This HUD takes the place of the fixture's before any test calls Build, so the HUD under
        // test is the one that runs the attack-ground key. Marks depends on this type.
        auto hud = std::make_unique<AttackGroundHUD>();
        hud->Root = Root;
        hud->Player = Player.get();
        UI->m_pHUD = std::move(hud);
        // ZK is global and outlives the test, so what is changed here is kept for TearDown to put
        // back.
        SavedView = ZK.ViewMatrix;
        SavedViewport = ZK.CurrentViewport;
        // A 1024 x 768 screen: a point straight ahead of the camera lands on (512, 384), the
        // numbers from which the icon tests count.
        Viewport.CenterX = 512.0f;
        Viewport.CenterY = 384.0f;
        Viewport.HalfWidth = 512.0f;
        Viewport.HalfHeight = 384.0f;
        ZK.CurrentViewport = &Viewport;
        // Looking from the origin along +z with y up makes the view matrix the identity, so world
        // coordinates are camera coordinates and a unit at (0, 0, 2000) is dead ahead.
        const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
        D3DXMatrixLookAtLH(&ZK.ViewMatrix, &eye, &at, &up);
        SavedCamera = ZK.CameraMatrix;
        ZK.CameraMatrix = ZK.ViewMatrix; // a camera that sees 90 degrees each way
    }
    void TearDown() override {
        // Null in tests that never call MakeTerrain, where the delete does nothing.
        delete Terrain;
        ZK.ViewMatrix = SavedView;
        ZK.CameraMatrix = SavedCamera;
        ZK.CurrentViewport = SavedViewport;
        HUDWorld::TearDown();
    }
    // The cast holds only while the HUD is the one SetUp installed.
    AttackGroundHUD& Marks() { return static_cast<AttackGroundHUD&>(HUD()); }
    // A flat terrain of 32 x 32 cells of 100 units with the generated decals.
    void MakeTerrain() {
        namespace fs = std::filesystem;
        // The recursive copy creates only the last folder of its target, so the parent has to
        // exist first.
        fs::create_directories(Root + "/Media/Textures");
        // Without an overwrite option the copy throws on a file that is already there, so
        // MakeTerrain can run only once for a given Root.
        fs::copy(std::string(ORVANE_BINARY_DIR) + "/Media/Textures/Decals",
                 Root + "/Media/Textures/Decals", fs::copy_options::recursive);
        Terrain = new BLTerrain();
        // All heights are 0 and a side is 32 x 100 = 3200 units, so the tests' point at 1600 lies
        // half a side in.
        TerrainTesting::FillInMemory(
            *Terrain->m_pTerrain, 32,
            TerrainTesting::Grid(32, [](int, int) { return std::uint16_t(0); }), 100, 12.0f);
    }
    // A unit of player 0 at full health, 100 of 100. The caller owns it, while selections, squads
    // and bunkers are given raw pointers that have to be dropped before it dies.
    std::unique_ptr<BLUnit> Unit(int kind, const D3DXVECTOR3& at) {
        auto unit = std::make_unique<BLUnit>();
        unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
        unit->m_iPlayer = 0;
        unit->m_iActiveState = 1;
        unit->m_fMaxHealth = 100.0f;
        unit->m_fHealth = 100.0f;
        unit->SetPosition(at);
        return unit;
    }
    // The icons are a pool that is used again: only the first m_iBuffIconsUsed belong to the
    // current drawing. Drawing adds to that count, so tests set it to 0 before they draw afresh.
    // The bitmaps remain the HUD's.
    std::vector<const Zelkor::ZKGUIBitmap*> ShownIcons() const {
        std::vector<const Zelkor::ZKGUIBitmap*> shown;
        for (int i = 0; i < UI->m_pHUD->m_iBuffIconsUsed; ++i)
            shown.push_back(UI->m_pHUD->m_vBuffIcons[i]);
        return shown;
    }
    D3DXMATRIX SavedView, SavedCamera;
    // ZK.CurrentViewport points at this member during a test, so TearDown must restore the old
    // pointer before the fixture goes.
    Zelkor::ZKViewport Viewport;
    Zelkor::ZKViewport* SavedViewport = nullptr;
    BLTerrain* Terrain = nullptr;
};

TEST_F(HUDMarksTest, CommandModesChooseTheirDecals) {
    // A command with a decal of its own wins over the flags: 12 gives 4 even with both set. For
    // command 0 the flags decide, cover before area attack: both give 1, area alone 3, neither 0.
    const struct {
        int Command;
        bool Cover, AreaAttack;
        int Decal;
    } modes[] = {{6, false, false, 2},  {5, false, false, 4},  {12, true, true, 4},
                 {8, false, false, 6},  {9, false, false, 6},  {10, false, false, 6},
                 {11, false, false, 6}, {13, false, false, 6}, {7, true, false, 5},
                 {14, false, false, 3}, {15, false, false, 7}, {16, false, false, 8},
                 {0, true, true, 1},    {0, false, true, 3},   {0, false, false, 0},
                 {2, false, true, 3},   {1, false, false, 0}};
    for (const auto& m : modes)
        EXPECT_EQ(BLHUDInterface::CursorDecalMode(static_cast<BLCommandMode>(m.Command), m.Cover,
                                                  m.AreaAttack),
                  m.Decal)
            << m.Command << " cover " << m.Cover << " area " << m.AreaAttack;
}

TEST_F(HUDMarksTest, AModeChangeFadesTheOldDecalAndMakesTheNewOneAFrameLater) {
    TestHUD& hud = Build();
    MakeTerrain();
    const D3DXVECTOR3 point(1600, 0, 1600), moved(1700, 0, 1500);
    // The test sets the game clock by hand, because the decal's opacity follows a sine of it.
    hud.Game = 0.0f;
    hud.UpdateCursorDecal(5, point);
    BLStaticTerrainDecal* mines = hud.m_pCursorDecal;
    ASSERT_NE(mines, nullptr);
    ASSERT_NE(mines->m_pDecal, nullptr);
    EXPECT_EQ(hud.m_iCursorDecalMode, 5);
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 1);
    EXPECT_EQ(mines->m_strTextureFile, "SetMine.dds");
    EXPECT_EQ(mines->m_fWidth, 1000.0f);
    EXPECT_EQ(mines->m_fSpinSpeed, 0.5f);
    EXPECT_EQ(mines->m_pMaterial->Color.r, 150.0f);
    EXPECT_EQ(mines->m_pMaterial->Color.b, 150.0f);
    // The pulse at t = 0: (0.5 × 0.6 + 0.4) × 220.
    EXPECT_NEAR(mines->m_pDecal->Alpha, 154.0f, 0.01f);
    // 7 x 0.2244 is about 1.5708, a quarter turn, so the pulse is (1 x 0.6 + 0.4) x 220 = 220, its
    // highest value.
    hud.Game = 0.2244f; // sin(7 t) = 1: full
    hud.UpdateCursorDecal(5, moved);
    // The same mode again moves the existing decal and makes no second one.
    EXPECT_EQ(hud.m_pCursorDecal, mines);
    EXPECT_NEAR(mines->m_pDecal->Alpha, 220.0f, 0.01f);
    EXPECT_EQ(mines->m_vPosition, moved);

    // To the air strike: the mines fade, nothing new yet.
    hud.UpdateCursorDecal(4, point);
    // The HUD lets go of the old decal and takes the new mode in the same call. The missing decal
    // is what makes the next call create one.
    EXPECT_EQ(hud.m_pCursorDecal, nullptr);
    EXPECT_EQ(hud.m_iCursorDecalMode, 4);
    // At 50 for each step of 1.0, an opacity of 220 is used up within five steps, so the six
    // RenderDecals calls below are enough.
    EXPECT_EQ(mines->m_fFadeSpeed, -50.0f);
    // The terrain still holds the fading mines, so their pointer may be read until the loop below
    // removes them, and not after it.
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 1);
    hud.UpdateCursorDecal(4, point);
    BLStaticTerrainDecal* strike = hud.m_pCursorDecal;
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 2);
    EXPECT_EQ(strike->m_strTextureFile, "AirStrike_Frame00.dds");
    EXPECT_EQ(strike->m_AnimationFrames.size(), 3u);
    EXPECT_EQ(strike->m_fFrameTime, 0.5f);
    EXPECT_EQ(strike->m_fWidth, 6000.0f);
    EXPECT_EQ(strike->m_pDecal->Alpha, 255.0f);
    EXPECT_EQ(strike->m_pMaterial->Color.g, 0.0f);

    // The faded decal leaves the terrain; the strike's stays.
    for (int frame = 0; frame < 6; ++frame)
        Terrain->RenderDecals(1.0f, false, true, false);
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 1);
    EXPECT_EQ(Terrain->m_DynamicDecals.front(), strike);

    // Mode 0 lets the strike go too and makes nothing.
    hud.UpdateCursorDecal(0, point);
    hud.UpdateCursorDecal(0, point);
    EXPECT_EQ(hud.m_pCursorDecal, nullptr);
    // No RenderDecals call has followed the start of this fade, so the strike is still on the
    // terrain and can be read.
    EXPECT_EQ(strike->m_fFadeSpeed, -50.0f);
}

TEST_F(HUDMarksTest, TheGrenadeDecalIsAsWideAsTheLargestSplashAndTimeGhostsAnimate) {
    TestHUD& hud = Build();
    MakeTerrain();
    auto small = Unit(1, D3DXVECTOR3(0, 0, 0)), large = Unit(1, D3DXVECTOR3(0, 0, 0));
    // The width is twice the largest radius, 2 x 250 = 500. With the smaller unit first in the
    // selection, taking the first would give 200, and adding them up 700.
    small->m_fSplashRadius = 100.0f;
    large->m_fSplashRadius = 250.0f;
    Player->m_SelectedUnits = {small.get(), large.get()};
    hud.UpdateCursorDecal(3, D3DXVECTOR3(1600, 0, 1600));
    ASSERT_NE(hud.m_pCursorDecal, nullptr);
    EXPECT_EQ(hud.m_pCursorDecal->m_strTextureFile, "ExplosionWave.dds");
    EXPECT_EQ(hud.m_pCursorDecal->m_fWidth, 500.0f);
    EXPECT_EQ(hud.m_pCursorDecal->m_pMaterial->Color.g, 10.0f);
    // The first call only lets the grenade decal go; the second makes the new one.
    hud.UpdateCursorDecal(6, D3DXVECTOR3(1600, 0, 1600));
    hud.UpdateCursorDecal(6, D3DXVECTOR3(1600, 0, 1600));
    ASSERT_NE(hud.m_pCursorDecal, nullptr);
    EXPECT_EQ(hud.m_pCursorDecal->m_AnimationFrames.size(), 7u);
    EXPECT_EQ(hud.m_pCursorDecal->m_fSpinSpeed, -0.5f);
    EXPECT_EQ(hud.m_pCursorDecal->m_pDecal->Alpha, 180.0f);
    // Without a splash the grenade has no decal.
    Player->m_SelectedUnits.clear();
    // Two calls again, since after one the decal would be missing in any case. Only the second
    // shows that none is made for a radius of 0.
    hud.UpdateCursorDecal(3, D3DXVECTOR3(1600, 0, 1600));
    hud.UpdateCursorDecal(3, D3DXVECTOR3(1600, 0, 1600));
    EXPECT_EQ(hud.m_pCursorDecal, nullptr);
}

TEST_F(HUDMarksTest, TheAttackGroundButtonThrowsGrenadesWithRiflemenElseAttacksTheArea) {
    TestHUD& hud = Build();
    BLSelection selection;
    ZKGUICheckbox* button = hud.m_vCommandButtons[BLHUDInterface::CmdAttackGround].m_pButton;
    // With the other command buttons hidden, the click can reach only the one under test.
    for (BLHUDCommandButton& record : hud.m_vCommandButtons)
        record.m_pButton->Visible = 0;
    button->Visible = 1;

    BLRussianInfantry rifleman("r");
    auto mortar = Unit(2, D3DXVECTOR3(0, 0, 0));
    mortar->m_bCanAttackSquare = true;
    // The mortar stands first and could attack the area, yet one rifleman anywhere in the
    // selection is enough to choose the grenade.
    Player->m_SelectedUnits = {mortar.get(), &rifleman};
    Click(button);
    ASSERT_EQ(hud.Keys.size(), 2u);
    EXPECT_EQ(hud.Keys[0], Key::AttackGround);
    EXPECT_EQ(hud.Keys[1], Key::Grenade);
    EXPECT_EQ(Player->m_iGrenadeStep, 2);
    EXPECT_FALSE(Player->m_bTargetAtGroundPoint);

    Player->m_iGrenadeStep = 0;
    Player->m_SelectedUnits = {mortar.get()};
    hud.Keys.clear();
    // Starts from another cursor, so that the 2 expected below can only come from the click.
    ZK.Input.Mouse.SetCursor(1);
    Click(button);
    EXPECT_EQ(hud.Keys.size(), 1u);
    EXPECT_EQ(Player->m_iGrenadeStep, 0);
    EXPECT_TRUE(Player->m_bTargetAtGroundPoint);
    EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::AttackGround);
    EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 2);

    // Units that cannot attack an area, or a building being placed: nothing.
    for (const bool placing : {false, true}) {
        SCOPED_TRACE(placing ? "placing a building" : "no area attack");
        Player->m_bTargetAtGroundPoint = false;
        Player->m_iCommandMode = BLCommandMode::None;
        // Each pass has exactly one reason to refuse: first a mortar that cannot attack an area
        // with nothing being placed, then one that can while a building is being placed.
        mortar->m_bCanAttackSquare = placing;
        Player->m_bPlacingBuilding = placing;
        Click(button);
        EXPECT_FALSE(Player->m_bTargetAtGroundPoint);
        EXPECT_EQ(Player->m_iCommandMode, BLCommandMode::None);
    }
    Player->m_bPlacingBuilding = false;
    // The selection points at units local to this test, while the player belongs to the fixture
    // and outlives them.
    Player->m_SelectedUnits.clear();
}

TEST_F(HUDMarksTest, ABunkerShowsItsSquadsPortraitAndItsFreePlacesInOneCentredRow) {
    TestHUD& hud = Build();
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    BLBunkerUnit bunker;
    bunker.m_iPlayer = 0;
    bunker.m_iActiveState = 1;
    bunker.SetPosition(D3DXVECTOR3(0, 0, 2000));
    bunker.m_iPlaces = 4;
    BLSquad squad;
    squad.m_iSize = 3;
    std::vector<std::unique_ptr<BLUnit>> riflemen;
    for (int i = 0; i < 3; ++i) {
        riflemen.push_back(Unit(1, D3DXVECTOR3(0, 0, 2000)));
        riflemen.back()->m_iUnitType = 0;
        // One hurt rifleman keeps the squad's share of health below 1, so a bar drawn at full
        // width would fail.
        riflemen.back()->m_fHealth = i == 0 ? 20.0f : 100.0f;
        riflemen.back()->m_pSquad = &squad;
        squad.m_Members.push_back(riflemen.back().get());
        bunker.m_LoadedUnits.push_back(riflemen.back().get());
    }
    hud.DrawUnitBuffs(&bunker);
    const auto icons = ShownIcons();
    ASSERT_EQ(icons.size(), 8u); // the portrait, three free places, each with its bar
    Zelkor::ZKTexture* portrait = hud.m_vUnitIcons[0];
    Zelkor::ZKTexture* freePlace = hud.m_vBuffTextures[BLHUDInterface::BuffFreePlace];
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(freePlace, nullptr);
    EXPECT_EQ(icons[0]->Texture, portrait);
    EXPECT_EQ(icons[1]->Texture, hud.m_vBuffTextures[BLHUDInterface::BuffHealthBar]);
    const float fraction = squad.GetHitPoints() / squad.GetMaxHitPoints();
    // The share is taken of the texture's width plus one and cut to whole pixels: a width of 63 at
    // one half gives 64 x 0.5 = 32.
    EXPECT_EQ(icons[1]->Width, long((portrait->Width + 1) * fraction));
    EXPECT_EQ(icons[1]->Height, 4);
    EXPECT_EQ(Argb(icons[1]), BLHUDInterface::HealthBarColour(fraction));
    long widths = 0;
    // Icons come in pairs, the picture at an even index and its bar at the next. A free place
    // keeps a bar of width 0, so the pairs stay in step.
    for (std::size_t k = 0; k < icons.size(); k += 2) {
        EXPECT_EQ(icons[k]->Visible, 1);
        EXPECT_EQ(icons[k + 1]->x, icons[k]->x);
        EXPECT_EQ(icons[k + 1]->y, icons[k]->y);
        if (k > 0) {
            EXPECT_EQ(icons[k]->Texture, freePlace);
            EXPECT_EQ(icons[k + 1]->Width, 0);
            // Each picture begins where the one before it ends, with no gap.
            EXPECT_EQ(icons[k]->x, icons[k - 2]->x + icons[k - 2]->Width);
        }
        widths += icons[k]->Width;
    }
    // Centred over the bunker, 15 pixels above its tallest icon.
    EXPECT_NEAR(icons[0]->x, 512 - widths / 2, 1);
    // With a tallest icon of 31 pixels this is 384 - (31 + 1 + 15) = 337.
    EXPECT_EQ(icons[0]->y,
              long(384 - (float(std::max(portrait->Height, freePlace->Height)) + 1 + 15)));

    // An empty bunker still shows its four free places.
    hud.m_iBuffIconsUsed = 0;
    bunker.m_LoadedUnits.clear();
    hud.DrawUnitBuffs(&bunker);
    EXPECT_EQ(hud.m_iBuffIconsUsed, 8);
    // The riflemen are destroyed before the squad, being declared after it, so the links are cut
    // in both directions while all of them are alive.
    for (auto& rifleman : riflemen)
        rifleman->m_pSquad = nullptr;
    squad.m_Members.clear();
}

TEST_F(HUDMarksTest, TheSnipersAimFillsOverItsAttack) {
    TestHUD& hud = Build();
    AttackGroundHUD& marks = Marks();
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    BLRussianSniper sniper("s");
    sniper.m_iActiveState = 1;
    sniper.SetPosition(D3DXVECTOR3(0, 0, 2000));
    // Slots 10, 11 and 13 show an aim whose picture depends on the seconds. Slots 5 and 14 show
    // none even at 2.0, where slot 11 has picture 13.
    const struct {
        int Slot;
        float Seconds;
        int Buff; // -1 none
    } aims[] = {{11, 0.0f, 10}, {11, 2.0f, 13}, {10, 4.4f, 15}, {13, 4.0f, 15},
                {12, 5.0f, -1}, {5, 2.0f, -1},  {14, 2.0f, -1}};
    for (const auto& aim : aims) {
        hud.m_iBuffIconsUsed = 0;
        sniper.m_iCurrentSlot = aim.Slot;
        marks.AnimationSeconds = aim.Seconds;
        hud.DrawUnitBuffs(&sniper);
        SCOPED_TRACE(aim.Seconds);
        if (aim.Buff < 0) {
            EXPECT_EQ(hud.m_iBuffIconsUsed, 0) << aim.Slot;
            continue;
        }
        ASSERT_EQ(hud.m_iBuffIconsUsed, 1) << aim.Slot;
        EXPECT_EQ(hud.m_vBuffIcons[0]->Texture, hud.m_vBuffTextures[aim.Buff]);
    }
    // Over cover the aim stands one icon higher than the cover icon.
    hud.m_iBuffIconsUsed = 0;
    sniper.m_iUnitKind = BLUnitKind::Infantry;
    // The slowed infantryman gets a cover icon, which takes index 0 and moves the aim to index 1.
    sniper.SetTerrainSpeedFactor(0.5f);
    sniper.m_iCurrentSlot = 11;
    marks.AnimationSeconds = 2.0f;
    hud.DrawUnitBuffs(&sniper);
    ASSERT_EQ(hud.m_iBuffIconsUsed, 2);
    const Zelkor::ZKTexture* aimTexture = hud.m_vBuffIcons[1]->Texture;
    // Two rows of icon height plus one, then the 15 pixels: a height of 31 gives 384 - 64 - 15 =
    // 305. A smaller y is higher on the screen.
    EXPECT_EQ(hud.m_vBuffIcons[1]->y, long(384 - (float(aimTexture->Height) + 1) * 2 - 15));
    EXPECT_LT(hud.m_vBuffIcons[1]->y, hud.m_vBuffIcons[0]->y);
}

TEST_F(HUDMarksTest, ManaShowsAStripUnderTheHealthAndAFullBunkerItsBar) {
    TestHUD& hud = Build();
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    auto caster = Unit(2, D3DXVECTOR3(0, 0, 2000));
    caster->m_fMaxMana = 100.0f;
    caster->m_fCurrentMana = 50.0f;
    bool first = true;
    hud.DrawHealthBar(caster.get(), first, false);
    ASSERT_EQ(hud.m_iHealthBarsUsed, 1);
    // Two strips of 4 pixels, health above mana, fill the back's 8.
    EXPECT_EQ(hud.m_vHealthBarBacks[0]->Height, 8);
    EXPECT_EQ(hud.m_vHealthBars[0]->Height, 4);
    EXPECT_EQ(hud.m_vManaBars[0]->Visible, 1);
    // Half the mana fills half of a strip that is 50 pixels wide when full.
    EXPECT_EQ(hud.m_vManaBars[0]->Width, 25);
    EXPECT_EQ(hud.m_vManaBars[0]->y, hud.m_vHealthBars[0]->y + 4);
    EXPECT_EQ(Argb(hud.m_vManaBars[0]), 0xFFB0B000u);
    // The GUI draws the colour through the texture factor.
    EXPECT_EQ(std::uint32_t(hud.m_vManaBars[0]->Material->RenderStyle.TextureFactor) & 0xFFFFFFu,
              0xB0B000u);
    EXPECT_EQ(std::uint32_t(hud.m_vHealthBars[0]->Material->RenderStyle.TextureFactor) & 0xFFFFFFu,
              0x00FF00u);
    // Without mana: a thin back and no strip.
    auto plain = Unit(2, D3DXVECTOR3(0, 0, 2000));
    // Hidden by hand, so the check below shows that drawing a unit without mana does not bring the
    // strip back.
    hud.m_vManaBars[0]->Visible = 0;
    // Starts the bars again from index 0, so the plain unit takes over the caster's bar and the
    // checks can read the same entries.
    first = true;
    hud.DrawHealthBar(plain.get(), first, false);
    EXPECT_EQ(hud.m_vHealthBarBacks[0]->Height, 4);
    EXPECT_EQ(hud.m_vManaBars[0]->Visible, 0);

    // A bunker that holds somebody has a bar unselected; an empty one not.
    BLBunkerUnit bunker;
    bunker.m_iPlayer = 0;
    bunker.m_iActiveState = 1;
    bunker.m_fMaxHealth = bunker.m_fHealth = 100.0f;
    bunker.SetPosition(D3DXVECTOR3(0, 0, 2000));
    hud.OnScreen = {&bunker};
    // The count still holds the bar drawn above. It must start at 0 to show that the empty bunker
    // adds none.
    hud.m_iHealthBarsUsed = 0;
    hud.DrawUnitBars({}, false);
    EXPECT_EQ(hud.m_iHealthBarsUsed, 0);
    auto inside = Unit(1, D3DXVECTOR3(0, 0, 2000));
    bunker.m_LoadedUnits.push_back(inside.get());
    hud.DrawUnitBars({}, false);
    EXPECT_EQ(hud.m_iHealthBarsUsed, 1);
    bunker.m_LoadedUnits.clear();
    // The bunker is local to this test, so the HUD must not keep its address.
    hud.OnScreen.clear();
}

} // namespace

} // namespace HUDMarksTestFile
