// The selection through the HUD: a click or frame on a unit's type icon takes
// the unit where its small screen circle alone would miss it, a thin frame
// across an icon does not, and the cursor over the HUD's side panels or a GUI
// element finds no unit, but for an objective's arrow over its mark. Units stand where the plain
// view puts world (x, -y, 1) at screen (x, y); a collision radius of 10 covers 8 pixels.
#include <memory>
#include <vector>

#include "Core/State/ZK_Viewport.h"
#include "HUDWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/HUD/SE_UnitTypeIcon.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

class IconUnit : public BLUnit {
public:
    IconUnit(float x, float y) {
        m_iActiveState = 1;
        enCombatSide = 1;
        m_iPlayer = 0;
        m_vPosition = D3DXVECTOR3(x, -y, 1.0f);
        m_fCollisionRadius = 10.0f;
    }
    int GetSpeciesLevel() const override { return 1; }
    void SetSelectionFlag(int flag) override { Flag = flag; }
    int GetSelectionFlag() const override { return Flag; }
    void PlaySelectSound() override {}
    int Flag = 0;
};

// Icons over a camera at the origin: every unit here is near, 32 pixels wide.
class NearIcons : public SEUnitTypeIcon {
public:
    NearIcons() : SEUnitTypeIcon(SEUnitTypeIconParams{0.4f, 1.0f, 2560.0f, 11520.0f}) {}
    D3DXVECTOR3 CameraPosition() const override { return {0, 0, 0}; }
    bool IsLocalPlayer(int player) const override { return player == 0; }
    bool IsActive(const BLUnit*) const override { return false; }
};

class ListSelection : public BLSelection {
public:
    BLPlayer* LocalPlayer() const override { return Player; }
    std::vector<BLUnit*> Units() const override { return List; }
    bool GameRunning() const override { return true; }
    BLSquad* SquadOf(const BLUnit*) const override { return nullptr; }
    BLPlayer* Player = nullptr;
    std::vector<BLUnit*> List;
};

class SelectionIconsTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SavedView = ZK.ViewMatrix;
        SavedViewport = ZK.CurrentViewport;
        D3DXMatrixIdentity(&ZK.ViewMatrix);
        ZK.CameraMatrix = ZK.ViewMatrix; // screen points follow the camera matrix
        Viewport.CenterX = Viewport.CenterY = 0.0f;
        Viewport.HalfWidth = Viewport.HalfHeight = 1.0f;
        ZK.CurrentViewport = &Viewport;
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        Build();
        // A new element counts as under the mouse until the GUI's next update.
        ZK.GUI.SelectedElement = nullptr;
        Player->m_iCombatSide = 1;
        Selection = std::make_unique<ListSelection>();
        Selection->Player = Player.get();
        Selection->List.push_back(&Unit);
    }
    void TearDown() override {
        Selection.reset();
        ZK.GUI.SelectedElement = nullptr;
        ZK.ViewMatrix = SavedView;
        ZK.CurrentViewport = SavedViewport;
        HUDWorld::TearDown();
    }
    void ShowIcons() { HUD().m_pUnitTypeIcon = new NearIcons; }
    // A frame from a to b, applied as a frame (not a click).
    void Frame(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        Selection->DeselectAll(false);
        Selection->m_iMode = 0;
        Selection->BeginFrame(a);
        Selection->m_vFrameEnd = b;
        Selection->m_bFrameDone = true;
        Selection->Update();
    }
    bool Selected() const { return Unit.Flag != 0; }

    D3DXMATRIX SavedView;
    Zelkor::ZKViewport Viewport;
    Zelkor::ZKViewport* SavedViewport = nullptr;
    IconUnit Unit{500.0f, 400.0f}; // its icon spans x 484..516, y 368..400
    std::unique_ptr<ListSelection> Selection;
};

TEST_F(SelectionIconsTest, TheCursorOnTheIconFindsTheUnit) {
    const D3DXVECTOR3 onIcon(510.0f, 372.0f, 0.0f), offBoth(530.0f, 372.0f, 0.0f);
    Selection->UpdateUnitUnderCursor(onIcon);
    EXPECT_EQ(Selection->m_pUnitUnderCursor, nullptr); // 29 pixels from the centre
    ShowIcons();
    Selection->UpdateUnitUnderCursor(onIcon);
    EXPECT_EQ(Selection->m_pUnitUnderCursor, &Unit);
    Selection->UpdateUnitUnderCursor(offBoth);
    EXPECT_EQ(Selection->m_pUnitUnderCursor, nullptr);
    // Near the centre the circle still takes it.
    Selection->UpdateUnitUnderCursor(D3DXVECTOR3(503.0f, 404.0f, 0.0f));
    EXPECT_EQ(Selection->m_pUnitUnderCursor, &Unit);
}

TEST_F(SelectionIconsTest, AFrameInsideTheIconTakesTheUnitAThinFrameAcrossItDoesNot) {
    const struct {
        D3DXVECTOR3 A, B;
        bool WithoutIcons, WithIcons;
    } frames[] = {
        // Wholly inside the icon, far above the unit's circle.
        {{488, 369, 0}, {512, 373, 0}, false, true},
        // Across the icon from edge to edge, no corner of either inside the other.
        {{470, 380, 0}, {530, 382, 0}, false, false},
        // Holding one of the icon's corners.
        {{420, 300, 0}, {486, 370, 0}, false, true},
        // Around the unit's centre: the circle takes it either way.
        {{480, 390, 0}, {520, 410, 0}, true, true},
        // Beside the icon.
        {{530, 360, 0}, {560, 420, 0}, false, false},
    };
    for (const bool icons : {false, true}) {
        if (icons)
            ShowIcons();
        for (const auto& f : frames) {
            Frame(f.A, f.B);
            EXPECT_EQ(Selected(), icons ? f.WithIcons : f.WithoutIcons)
                << "icons " << icons << " frame " << f.A.x << "," << f.A.y << " " << f.B.x << ","
                << f.B.y;
        }
    }
    Selection->DeselectAll(false);
}

TEST_F(SelectionIconsTest, TheSidePanelsAndGUIElementsKeepTheWorldFromTheCursor) {
    TestHUD& hud = HUD();
    ShowIcons();
    ASSERT_NE(hud.m_pPanelLeft, nullptr);
    ASSERT_NE(hud.m_pPanelRight, nullptr);
    const struct {
        float X, Y;
        bool Over;
    } points[] = {{100, 600, true},  {269, 700, true},  {271, 700, false}, {900, 700, true},
                  {779, 560, false}, {500, 400, false}, {0, 600, false}};
    for (const auto& p : points)
        EXPECT_EQ(Selection->CursorOverInterface(D3DXVECTOR3(p.X, p.Y, 0)), p.Over)
            << p.X << "," << p.Y;

    // A unit standing under the left panel cannot be hovered there.
    IconUnit under(100.0f, 650.0f);
    Selection->List.push_back(&under);
    Selection->UpdateUnitUnderCursor(D3DXVECTOR3(100.0f, 650.0f, 0.0f));
    EXPECT_EQ(Selection->m_pUnitUnderCursor, nullptr);
    Selection->UpdateUnitUnderCursor(D3DXVECTOR3(500.0f, 400.0f, 0.0f));
    EXPECT_EQ(Selection->m_pUnitUnderCursor, &Unit);
    // Nor while the GUI has an element under the mouse (the menu button, shown
    // there); the GUI's pointer to an element elsewhere (the one its
    // factories made last) keeps nothing away.
    Zelkor::ZKGUICheckbox* menu = hud.m_pBtnMenu;
    ZK.GUI.SelectedElement = menu;
    EXPECT_FALSE(Selection->CursorOverInterface(D3DXVECTOR3(500.0f, 400.0f, 0.0f)));
    menu->x0 = 480, menu->y0 = 380, menu->x1 = 520, menu->y1 = 420;
    menu->Visible = 1;
    EXPECT_TRUE(Selection->CursorOverInterface(D3DXVECTOR3(500.0f, 400.0f, 0.0f)));
    Selection->UpdateUnitUnderCursor(D3DXVECTOR3(500.0f, 400.0f, 0.0f));
    EXPECT_EQ(Selection->m_pUnitUnderCursor, nullptr);
    ZK.GUI.SelectedElement = nullptr;
    Selection->List.pop_back();
}

// An objective's arrow stands over the point it marks, often on the very unit
// the objective names (a bunker to take): it lets the cursor through to that
// unit. An arrow turned at the screen's edge, pointing off screen, does not.
TEST_F(SelectionIconsTest, AnObjectiveArrowOverItsMarkLetsTheCursorThrough) {
    TestHUD& hud = HUD();
    ASSERT_FALSE(hud.m_vObjectiveArrows.empty());
    Zelkor::ZKGUICheckbox* arrow = hud.m_vObjectiveArrows.front();
    ASSERT_NE(arrow, nullptr);
    const D3DXVECTOR3 onUnit(500.0f, 400.0f, 0.0f);
    // Shown over the unit, as the arrow step places it.
    arrow->x0 = 484, arrow->y0 = 384, arrow->x1 = 516, arrow->y1 = 416;
    arrow->Visible = 1;
    const struct {
        float Rotation;
        bool Found;
    } arrows[] = {{0.0f, true}, {90.0f, false}, {-135.0f, false}};
    for (const auto& a : arrows) {
        arrow->SetRotation(a.Rotation);
        ZK.GUI.SelectedElement = arrow;
        EXPECT_EQ(Selection->CursorOverInterface(onUnit), !a.Found) << a.Rotation;
        Selection->UpdateUnitUnderCursor(onUnit);
        EXPECT_EQ(Selection->m_pUnitUnderCursor, a.Found ? &Unit : nullptr) << a.Rotation;
    }
    ZK.GUI.SelectedElement = nullptr;
}

} // namespace
