// Unit-type icons: their size by distance, the shared screen rectangle with
// its cache, the click and frame tests, squads, the pooled bitmaps, and the
// atlas that draws them in one call with the pictures unchanged.
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "HUDWorld.h"
#include "Support/GoldenImage.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/State/ZK_Viewport.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Simulation/Core/BL_Squad.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "UI/HUD/SE_UnitTypeIcon.h"

namespace {

class KindUnit : public BLUnit {
public:
    explicit KindUnit(int level, const D3DXVECTOR3& at) : Level(level) {
        m_iPlayer = 0;
        SetPosition(at);
    }
    int GetSpeciesLevel() const override { return Level; }
    int Level;
};

// Icons over a camera at the origin looking along +z.
class ProbeIcons : public SEUnitTypeIcon {
public:
    ProbeIcons() : SEUnitTypeIcon(SEUnitTypeIconParams{0.4f, 1.0f, 2560.0f, 11520.0f}) {}
    D3DXVECTOR3 CameraPosition() const override { return Camera; }
    std::vector<BLUnit*> UnitsOnScreen() const override { return Units; }
    bool IsLocalPlayer(int player) const override { return player == 0; }
    bool IsActive(const BLUnit* unit) const override { return Active.count(unit) != 0; }
    D3DXVECTOR3 Camera{0, 0, 0};
    std::vector<BLUnit*> Units;
    std::set<const BLUnit*> Active;
};

class UnitTypeIconTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        SavedView = ZK.ViewMatrix;
        SavedCamera = ZK.CameraMatrix;
        SavedViewport = ZK.CurrentViewport;
        Viewport.CenterX = 512.0f;
        Viewport.CenterY = 384.0f;
        Viewport.HalfWidth = 512.0f;
        Viewport.HalfHeight = 384.0f;
        ZK.CurrentViewport = &Viewport;
        Look(D3DXVECTOR3(0, 0, 1));
    }
    void TearDown() override {
        ZK.ViewMatrix = SavedView;
        ZK.CameraMatrix = SavedCamera;
        ZK.CurrentViewport = SavedViewport;
        HUDWorld::TearDown();
    }
    // A camera that sees 90 degrees each way unless a field of view is given
    // (the camera matrix is the view with the perspective's scale, as a
    // camera's activation makes it).
    void Look(const D3DXVECTOR3& at, float fieldOfView = 0.0f) {
        const D3DXVECTOR3 eye(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&ZK.ViewMatrix, &eye, &at, &up);
        D3DXMATRIX perspective;
        D3DXMatrixIdentity(&perspective);
        if (fieldOfView > 0.0f) {
            perspective._11 = 1.0f / std::tan(fieldOfView / 2.0f);
            perspective._22 = perspective._11 * 4.0f / 3.0f;
        }
        ZK.CameraMatrix = ZK.ViewMatrix * perspective;
    }
    static float Width(SEUnitTypeIcon& icons, const BLUnit* unit) {
        D3DXVECTOR2 low, high;
        EXPECT_TRUE(icons.GetUnitScreenRect(unit, low, high));
        return high.x - low.x;
    }
    D3DXMATRIX SavedView, SavedCamera;
    Zelkor::ZKViewport Viewport;
    Zelkor::ZKViewport* SavedViewport = nullptr;
};

TEST_F(UnitTypeIconTest, TheIconShrinksWithDistance) {
    ProbeIcons icons;
    const struct {
        float Distance, Width;
    } sizes[] = {
        {1000.0f, 32.0f}, {2560.0f, 32.0f}, {7040.0f, 22.4f}, {11520.0f, 12.8f}, {20000.0f, 12.8f}};
    for (const auto& size : sizes) {
        KindUnit unit(1, D3DXVECTOR3(0, 0, size.Distance));
        EXPECT_NEAR(Width(icons, &unit), size.Width, 1e-3f) << size.Distance;
    }
}

TEST_F(UnitTypeIconTest, ClicksAndFramesHitTheIconItself) {
    ProbeIcons icons;
    KindUnit unit(1, D3DXVECTOR3(0, 0, 2000));
    D3DXVECTOR2 low, high;
    ASSERT_TRUE(icons.GetUnitScreenRect(&unit, low, high));
    EXPECT_NEAR(high.x - low.x, 32.0f, 1e-3f);
    EXPECT_NEAR(high.y - low.y, 32.0f, 1e-3f);
    const D3DXVECTOR2 centre((low.x + high.x) / 2, (low.y + high.y) / 2);
    EXPECT_TRUE(icons.IsPointOverUnit(centre, &unit));
    EXPECT_TRUE(icons.IsPointOverUnit(low, &unit)); // bounds included
    EXPECT_FALSE(icons.IsPointOverUnit(D3DXVECTOR2(high.x + 1, centre.y), &unit));

    const struct {
        D3DXVECTOR2 Min, Max;
        bool Hits;
    } frames[] = {
        {{centre.x - 2, centre.y - 2}, {centre.x + 2, centre.y + 2}, true}, // inside the icon
        {{low.x - 50, low.y - 50}, {high.x + 50, high.y + 50}, true},       // around it
        {{low.x - 50, centre.y - 1}, {high.x + 50, centre.y + 1}, false},   // a thin band across
        {{high.x - 1, high.y - 1}, {high.x + 40, high.y + 40}, true},       // over a corner
        {{high.x + 1, low.y}, {high.x + 40, high.y}, false},                // beside it
    };
    for (const auto& frame : frames)
        EXPECT_EQ(icons.IsUnitInFrame(&unit, frame.Min, frame.Max), frame.Hits)
            << frame.Min.x << "," << frame.Min.y << " " << frame.Max.x << "," << frame.Max.y;

    // A unit without a category has no rectangle at all.
    KindUnit plain(0, D3DXVECTOR3(0, 0, 2000));
    EXPECT_FALSE(icons.GetUnitScreenRect(&plain, low, high));
    EXPECT_FALSE(icons.IsPointOverUnit(centre, &plain));
    EXPECT_FALSE(icons.IsUnitInFrame(&plain, D3DXVECTOR2(0, 0), D3DXVECTOR2(1024, 768)));
}

TEST_F(UnitTypeIconTest, AUnitBehindTheCameraIsNeverHit) {
    ProbeIcons icons;
    KindUnit unit(3, D3DXVECTOR3(0, 0, -2000));
    D3DXVECTOR2 low, high;
    ASSERT_TRUE(icons.GetUnitScreenRect(&unit, low, high));
    EXPECT_LT(high.x, -1e38f);
    EXPECT_LT(high.y, -1e38f);
    for (float x : {0.0f, 512.0f, 1023.0f})
        EXPECT_FALSE(icons.IsPointOverUnit(D3DXVECTOR2(x, 384.0f), &unit));
    EXPECT_FALSE(icons.IsUnitInFrame(&unit, D3DXVECTOR2(0, 0), D3DXVECTOR2(1024, 768)));
}

TEST_F(UnitTypeIconTest, MovingTheUnitOrTurningTheCameraRecomputes) {
    ProbeIcons icons;
    KindUnit unit(2, D3DXVECTOR3(100, 0, 3000));
    D3DXVECTOR2 low, high, low2, high2;
    icons.GetUnitScreenRect(&unit, low, high);
    icons.GetUnitScreenRect(&unit, low2, high2);
    EXPECT_EQ(icons.m_iComputations, 1);
    EXPECT_EQ(low.x, low2.x);
    unit.SetPosition(D3DXVECTOR3(300, 0, 3000));
    icons.GetUnitScreenRect(&unit, low2, high2);
    EXPECT_EQ(icons.m_iComputations, 2);
    EXPECT_GT(low2.x, low.x);
    // A turn in place: the camera stays where it is, the view changes.
    Look(D3DXVECTOR3(0.2f, 0, 1));
    icons.GetUnitScreenRect(&unit, low, high);
    EXPECT_EQ(icons.m_iComputations, 3);
    EXPECT_LT(low.x, low2.x);
    icons.Camera = D3DXVECTOR3(0, 0, 10);
    icons.GetUnitScreenRect(&unit, low, high);
    EXPECT_EQ(icons.m_iComputations, 4);
}

TEST_F(UnitTypeIconTest, ASquadShowsOneIconAtItsCentreAndTheRestNone) {
    TestHUD& hud = Build();
    ProbeIcons icons;
    BLSquad squad;
    std::vector<std::unique_ptr<KindUnit>> units;
    for (float x : {-300.0f, 0.0f, 300.0f}) {
        units.push_back(std::make_unique<KindUnit>(1, D3DXVECTOR3(x, 0, 2000)));
        units.back()->m_pSquad = &squad;
        squad.m_Members.push_back(units.back().get());
    }
    units.push_back(std::make_unique<KindUnit>(4, D3DXVECTOR3(0, 0, 4000))); // a tank
    units.push_back(std::make_unique<KindUnit>(3, D3DXVECTOR3(0, 0, 4000)));
    units.back()->m_bInTransport = true;
    units.push_back(std::make_unique<KindUnit>(0, D3DXVECTOR3(0, 0, 4000))); // no icon
    units.push_back(std::make_unique<KindUnit>(1, D3DXVECTOR3(50, 0, 4000)));
    units.back()->m_fManaRegenSpeed = -1.0f; // a time ghost
    for (auto& unit : units)
        icons.Units.push_back(unit.get());
    Zelkor::ZKGUIWindow* current = ZK.GUI.CurrentWindow;
    ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
    icons.UpdateIcons();
    ASSERT_EQ(icons.m_vIcons.size(), 3u);
    // The squad's icon stands on its centre, whatever member leads.
    D3DXVECTOR2 low, high;
    icons.GetUnitScreenRect(units[1].get(), low, high);
    EXPECT_EQ(icons.m_vIcons[0]->x, static_cast<int>(low.x));
    EXPECT_EQ(icons.m_vIcons[0]->x, 512 - 16); // the squad's centre is straight ahead
    EXPECT_EQ(icons.m_vIcons[0]->Width, 32);
    EXPECT_EQ(SEUnitTypeIcon::Category(units[6].get()), SEUnitTypeIcon::TimeGhost);

    // The next frame reuses the pool; fewer units hide the rest.
    icons.Units = {units[3].get()};
    icons.UpdateIcons();
    ASSERT_EQ(icons.m_vIcons.size(), 3u);
    EXPECT_EQ(icons.m_vIcons[0]->Visible, 1);
    EXPECT_EQ(icons.m_vIcons[1]->Visible, 0);
    EXPECT_EQ(icons.m_vIcons[2]->Visible, 0);
    icons.Clear();
    ZK.GUI.CurrentWindow = current;
}

// Through a 60-degree camera, as the levels have: the icon, the health bar and
// a floating number stand where the selection and the cursor see the unit
// (BL_Util::WorldToScreen), not where the view matrix alone would put them.
TEST_F(UnitTypeIconTest, IconsBarsAndNumbersStandWhereTheSelectionSeesTheUnit) {
    TestHUD& hud = Build();
    Look(D3DXVECTOR3(0, 0, 1), 1.0472f);
    ProbeIcons icons;
    for (const D3DXVECTOR3& at : {D3DXVECTOR3(600, -300, 3000), D3DXVECTOR3(-900, 400, 5000)}) {
        KindUnit unit(4, at);
        unit.m_iUnitKind = BLUnitKind::Building;
        unit.m_iActiveState = 1;
        unit.m_fMaxHealth = unit.m_fHealth = 100.0f;
        D3DXVECTOR2 seen;
        bool inFront = false;
        BL_Util::WorldToScreen(at, &inFront, seen);
        ASSERT_TRUE(inFront);
        ASSERT_GT(std::fabs(seen.x - 512.0f), 100.0f) << "a point off the middle";

        D3DXVECTOR2 low, high;
        ASSERT_TRUE(icons.GetUnitScreenRect(&unit, low, high));
        EXPECT_NEAR((low.x + high.x) / 2.0f, seen.x, 0.01f) << at.x;
        EXPECT_NEAR(high.y, seen.y, 0.01f) << at.x;
        EXPECT_TRUE(icons.IsPointOverUnit(D3DXVECTOR2(seen.x, seen.y - 4.0f), &unit));

        bool first = true;
        ZK.GUI.CurrentWindow = hud.m_pHealthBarsWindow;
        hud.DrawHealthBar(&unit, first, false);
        ASSERT_EQ(hud.m_iHealthBarsUsed, 1);
        const Zelkor::ZKGUIBitmap* back = hud.m_vHealthBarBacks[0];
        EXPECT_NEAR(float(back->x) + float(back->Width) / 2.0f, seen.x, 1.0f) << at.x;
        EXPECT_NEAR(float(back->y), seen.y - 8.0f, 1.0f) << at.x;

        BLDamageIcon number;
        number.Init("-5", at, 0xFFFFFFFFu, 2.0f);
        D3DXVECTOR2 rising;
        BL_Util::WorldToScreen(number.m_vPosition, nullptr, rising);
        EXPECT_NEAR(number.m_fScreenX, rising.x, 0.01f) << at.x;
        EXPECT_NEAR(number.m_fScreenY, rising.y, 0.01f) << at.x;
    }
}

// Every picture (nine kinds, three sides, plain and active) at sizes from the
// farthest to the nearest: from the atlas the window draws them all in one
// call, and each pixel is the one its own texture gives.
TEST_F(UnitTypeIconTest, EveryPictureDrawsFromTheAtlasInOneCallAsFromItsOwnTexture) {
    TestHUD& hud = Build();
    ProbeIcons icons;
    // With every mip level, sampled trilinearly, as the detected settings
    // may have them: far icons read levels whose edges meet the neighbours'.
    const int mipLevels = ZK.Settings.MipLevels;
    ZK.Settings.MipLevels = -1;
    icons.LoadTextures(Root + "/Media/GUI");
    ZK.Settings.MipLevels = mipLevels;
    ASSERT_NE(icons.m_pAtlas, nullptr);
    ASSERT_GE(icons.m_pAtlas->D3DTexture->GetLevelCount(), 3u);
    std::vector<std::unique_ptr<KindUnit>> units;
    for (int kind = 1; kind <= 9; ++kind)
        for (int side = 0; side < 3; ++side)
            for (const bool active : {false, true}) {
                const bool ghost = kind == SEUnitTypeIcon::TimeGhost;
                units.push_back(
                    std::make_unique<KindUnit>(ghost ? 1 : kind, D3DXVECTOR3(0, 0, 2000)));
                KindUnit& unit = *units.back();
                unit.m_iPlayer = side == 1 ? 1 : 0;
                if (side == 2)
                    unit.enCombatSide = 2;
                if (ghost)
                    unit.m_fManaRegenSpeed = -1.0f;
                if (active)
                    icons.Active.insert(&unit);
                icons.Units.push_back(&unit);
            }
    Zelkor::ZKGUIWindow* window = hud.m_pHealthBarsWindow;
    ASSERT_NE(window, nullptr);
    Zelkor::ZKGUIWindow* current = ZK.GUI.CurrentWindow;
    ZK.GUI.CurrentWindow = window;
    // Apart on a grid, 32 texels drawn at 12.8 to 32 pixels.
    const int sizes[] = {32, 13, 22, 17, 27};
    auto paint = [&](int& calls) {
        icons.UpdateIcons();
        for (std::size_t i = 0; i < icons.m_vIcons.size(); ++i) {
            Zelkor::ZKGUIBitmap* icon = icons.m_vIcons[i];
            icon->x = 20 + static_cast<int>(i % 12) * 45;
            icon->y = 20 + static_cast<int>(i / 12) * 45;
            icon->Width = icon->Height = sizes[i % std::size(sizes)];
        }
        ZK.NewFrame();
        EXPECT_EQ(
            ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0),
            D3D_OK);
        ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        ZK.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        ZK.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        const int before = ZK.NumDrawCalls;
        window->Paint(0.0f);
        calls = ZK.NumDrawCalls - before;
        ZK.RenderFrame();
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    };
    int joinedCalls = 0, apartCalls = 0;
    const std::vector<std::uint32_t> joined = paint(joinedCalls);
    ASSERT_EQ(icons.m_vIcons.size(), 54u);
    icons.FreeAtlas();
    const std::vector<std::uint32_t> apart = paint(apartCalls);
    EXPECT_EQ(joinedCalls, 1);
    EXPECT_EQ(apartCalls, 54);
    GoldenImage::ExpectSamePicture(joined, apart, 0x204060u, 54 * 100); // every icon shows
    icons.Clear();
    ZK.GUI.CurrentWindow = current;
}

TEST_F(UnitTypeIconTest, ABuffRectIsAsWideAsItsTexturesShape) {
    ProbeIcons icons;
    KindUnit unit(1, D3DXVECTOR3(0, 0, 2000));
    ZKTexture square, wide;
    square.Width = square.Height = 16;
    wide.Width = 32;
    wide.Height = 16;
    D3DXVECTOR2 low, high, topLeft, bottomRight;
    icons.GetUnitScreenRect(&unit, low, high);
    ASSERT_TRUE(icons.GetBuffRect(&unit, &square, bottomRight, topLeft));
    EXPECT_EQ(topLeft.x, low.x);
    EXPECT_NEAR(bottomRight.x - topLeft.x, 0.55f * 32.0f, 1e-3f);
    EXPECT_NEAR(bottomRight.y - topLeft.y, 0.55f * 32.0f, 1e-3f);
    ASSERT_TRUE(icons.GetBuffRect(&unit, &wide, bottomRight, topLeft));
    EXPECT_NEAR(bottomRight.x - topLeft.x, 2.0f * 0.55f * 32.0f, 1e-3f);
}

} // namespace
