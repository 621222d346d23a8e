// The editor's pick image on the OpenGL back end: scripted units and a decal
// drawn in their pick colours into "RTSelection", read back and decoded into
// the objects a frame covers; a frame past the window's edge reads only the
// image; a held left Ctrl takes a picked decal out again. Also the pick
// image's timing and the colours' wrap, which need no drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Simulation/Match/BL_Player.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace SelectionPickGLTestFile {

using Zelkor::ZK;

namespace {

// A flat square on the screen, in pixels.
struct Square {
    float X, Y, Size;
};

D3DCOLOR Packed(const float* colour) {
    auto byte = [](float c) { return D3DCOLOR(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

class ScriptedUnit : public BLUnit {
public:
    void PlaySelectSound() override { ++Sounds; }
    void SetSelectionFlag(int flag) override { Flag = flag; }
    int GetSelectionFlag() const override { return Flag; }
    Square Shape{0, 0, 0};
    int Sounds = 0, Flag = 0;
};

// Units and decals draw themselves as squares of their pick colours, placed
// by their screen squares scaled into the pick image.
class ScriptedSelection : public BLSelection {
public:
    BLPlayer* LocalPlayer() const override { return Player; }
    std::vector<BLUnit*> Units() const override { return List; }
    int EditorMode() const override { return Mode; }
    int EditorPage() const override { return 3; }
    bool GamePaused() const override { return false; }
    bool LeftCtrlHeld() const override { return Ctrl; }
    bool ShiftOrLeftCtrlHeld() const override { return Ctrl; }
    float UnscaledFrameSeconds() const override { return Seconds; }
    std::vector<BLStaticTerrainDecal*> StaticDecals() const override { return Decals; }
    void RenderUnitPick(BLUnit* unit) override {
        Draw(static_cast<ScriptedUnit*>(unit)->Shape, unit->m_PickColor);
        ++UnitDraws;
    }
    void RenderDecalPick(BLStaticTerrainDecal* decal) override {
        Draw(DecalShape, decal->m_vPickColor);
    }
    void Draw(const Square& s, const float* colour) {
        struct Vertex {
            float x, y, z, rhw;
            D3DCOLOR diffuse;
        };
        const float x0 = s.X * m_fScaleX, y0 = s.Y * m_fScaleY;
        const float x1 = (s.X + s.Size) * m_fScaleX, y1 = (s.Y + s.Size) * m_fScaleY;
        const D3DCOLOR c = Packed(colour);
        const Vertex quad[4] = {
            {x0, y0, 0, 1, c}, {x1, y0, 0, 1, c}, {x0, y1, 0, 1, c}, {x1, y1, 0, 1, c}};
        // As the models' pick passes, it sets no blending or depth states:
        // those are the pick image's. The stage states stand in for their
        // pixel shader, which writes the colour as given.
        ZK.Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        ZK.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ZK.Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        ZK.Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        ZK.Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        ZK.Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        ZK.Device->SetTexture(0, nullptr);
        ZK.Device->SetVertexShader(nullptr);
        ZK.Device->SetPixelShader(nullptr);
        ZK.Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }

    BLPlayer* Player = nullptr;
    std::vector<BLUnit*> List;
    std::vector<BLStaticTerrainDecal*> Decals;
    Square DecalShape{0, 0, 0};
    int Mode = 1;
    bool Ctrl = false;
    float Seconds = 0.05f;
    int UnitDraws = 0;
};

class SelectionPickGLTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        g_GameSettings.IsMainMenu = 0;
        g_GameSettings.r_ScreenWidth = Width;
        g_GameSettings.r_ScreenHeight = Height;
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
        Selection = std::make_unique<ScriptedSelection>();
        Selection->Player = &Player;
        ASSERT_NE(Selection->m_pRenderTarget, nullptr);
        ASSERT_NE(Selection->m_pReadbackSurface, nullptr);
        Terrain = std::make_unique<BLTerrain>();
        // Each unit takes the next pick colour when first drawn, in the list's order.
        Left = Add({100, 100, 40});
        Right = Add({300, 200, 40});
        Decal = new BLStaticTerrainDecal();
        Selection->Decals.push_back(Decal);
        Selection->DecalShape = {400, 50, 60};
    }
    void TearDown() override {
        if (!Window)
            return;
        Terrain.reset();
        delete Decal;
        Units.clear();
        Selection.reset();
        RecordingEngine::Stop(Window);
    }
    ScriptedUnit* Add(Square shape) {
        Units.push_back(std::make_unique<ScriptedUnit>());
        ScriptedUnit* unit = Units.back().get();
        unit->Shape = shape;
        unit->m_iActiveState = 1;
        Selection->List.push_back(unit);
        return unit;
    }
    // One pick image, then a frame from a to b applied in the editor mode.
    void Pick(D3DXVECTOR3 a, D3DXVECTOR3 b, int mode = 0) {
        Selection->m_fPickTimer = 0.0f;
        ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK);
        Selection->RenderPickImage();
        ASSERT_EQ(ZK.Device->EndScene(), D3D_OK);
        Selection->m_iMode = mode;
        Selection->BeginFrame(a);
        Selection->m_vFrameEnd = b;
        Selection->m_bFrameDone = true;
        Selection->Update();
    }

    static constexpr int Width = 512, Height = 384; // the pick image is half as wide
    HWND Window = nullptr;
    BLPlayer Player;
    std::unique_ptr<ScriptedSelection> Selection;
    std::unique_ptr<BLTerrain> Terrain;
    std::vector<std::unique_ptr<ScriptedUnit>> Units;
    ScriptedUnit *Left = nullptr, *Right = nullptr;
    BLStaticTerrainDecal* Decal = nullptr;
};

TEST_F(SelectionPickGLTest, TheFrameTakesTheUnitsItsPixelsCover) {
    // A unit takes its colour when it is first drawn into the image.
    EXPECT_EQ(Left->m_PickColor[0], 0.0f);
    Pick({90, 90, 0}, {150, 150, 0}); // over the left unit only
    EXPECT_FLOAT_EQ(Left->m_PickColor[0], 0.05f);
    EXPECT_FLOAT_EQ(Right->m_PickColor[0], 0.10f);
    EXPECT_EQ(Player.m_SelectedUnits, std::vector<BLUnit*>{Left});
    EXPECT_EQ(Left->Sounds, 1);
    EXPECT_EQ(Right->Flag, 0);
    // A new frame over both replaces the selection; the decal is not drawn
    // outside decal editing.
    Pick({0, 0, 0}, {511, 383, 0});
    EXPECT_EQ(Player.m_SelectedUnits, (std::vector<BLUnit*>{Left, Right}));
    EXPECT_FALSE(Decal->m_bSelected);
    EXPECT_EQ(Decal->m_vPickColor[0], 0.0f); // not drawn yet: no colour
    // A one-pixel click on the right unit's middle.
    Pick({320, 220, 0}, {320, 220, 0});
    EXPECT_EQ(Player.m_SelectedUnits, std::vector<BLUnit*>{Right});
}

// The pick image is drawn at most ten times a second, so the one a frame
// reads at its release was often drawn while it was dragged, right after its
// translucent fill.
TEST_F(SelectionPickGLTest, APickImageDrawnWhileTheFrameIsDraggedHoldsTheUnits) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "drawn during the drag" : "drawn with no frame");
        Selection->BeginFrame({90, 90, 0});
        Selection->m_vFrameEnd = {150, 150, 0};
        Selection->m_bFrameActive = held;
        Selection->m_fPickTimer = 0.0f;
        ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK);
        Selection->Render();
        ASSERT_EQ(ZK.Device->EndScene(), D3D_OK);
        Selection->m_bFrameActive = false;
        Selection->m_bFrameDone = true;
        Selection->Update();
        EXPECT_EQ(Player.m_SelectedUnits, std::vector<BLUnit*>{Left});
        // What the fill set is the fill's again afterwards.
        EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHABLENDENABLE], DWORD(held ? TRUE : FALSE));
    }
}

TEST_F(SelectionPickGLTest, AFramePastTheWindowEdgeReadsOnlyThePickImage) {
    Pick({250, 150, 0}, {5000, 4000, 0});
    EXPECT_EQ(Player.m_SelectedUnits, std::vector<BLUnit*>{Right});
    Pick({-3000, -3000, 0}, {110, 110, 0});
    EXPECT_EQ(Player.m_SelectedUnits, std::vector<BLUnit*>{Left});
    Pick({-3000, -3000, 0}, {-2000, -2000, 0}); // wholly outside: nothing, no read past the image
    EXPECT_TRUE(Player.m_SelectedUnits.empty());
}

TEST_F(SelectionPickGLTest, DecalEditingPicksTheDecalAndCtrlTakesItOut) {
    Selection->Mode = 2;
    Pick({390, 40, 0}, {470, 120, 0});
    ASSERT_EQ(Terrain->m_SelectedDecals, std::vector<BLStaticTerrainDecal*>{Decal});
    EXPECT_TRUE(Decal->m_bSelected);
    EXPECT_FLOAT_EQ(Decal->m_vPickColor[0], 0.15f); // the third colour handed out
    EXPECT_TRUE(Player.m_SelectedUnits.empty());
    // Picked again with the left Ctrl held: out of the selection, and it
    // stays out however many of its pixels the frame covers.
    Selection->Ctrl = true;
    Pick({390, 40, 0}, {470, 120, 0});
    EXPECT_TRUE(Terrain->m_SelectedDecals.empty());
    EXPECT_FALSE(Decal->m_bSelected);
    // Without Ctrl a frame elsewhere clears the decal selection first.
    Selection->Ctrl = false;
    Pick({390, 40, 0}, {470, 120, 0});
    EXPECT_TRUE(Decal->m_bSelected);
    Pick({0, 300, 0}, {50, 350, 0});
    EXPECT_TRUE(Terrain->m_SelectedDecals.empty());
}

TEST_F(SelectionPickGLTest, ThePickImageIsDrawnAtMostTenTimesASecondInTheEditor) {
    Selection->m_fPickTimer = 0.1f;
    Selection->Seconds = 0.04f;
    ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK);
    Selection->RenderPickImage(); // 0.06 left
    Selection->RenderPickImage(); // 0.02 left
    EXPECT_EQ(Selection->UnitDraws, 0);
    Selection->RenderPickImage(); // due
    EXPECT_EQ(Selection->UnitDraws, 2);
    EXPECT_FLOAT_EQ(Selection->m_fPickTimer, 0.1f);
    Selection->Mode = 0; // the game draws no pick image
    Selection->m_fPickTimer = 0.0f;
    Selection->RenderPickImage();
    EXPECT_EQ(Selection->UnitDraws, 2);
    ASSERT_EQ(ZK.Device->EndScene(), D3D_OK);
}

TEST(SelectionPickColours, TheWrapNeverHandsOutTheUnassignedColour) {
    BLSelection selection;
    selection.m_vNextPickColor[0] = selection.m_vNextPickColor[1] = 0.96f;
    selection.m_vNextPickColor[2] = selection.m_vNextPickColor[3] = 0.96f;
    const float* next = selection.AllocatePickColor();
    EXPECT_FALSE(next[0] == 0.0f && next[1] == 0.0f && next[2] == 0.0f && next[3] == 0.0f);
    EXPECT_FLOAT_EQ(next[0], 0.05f);
}

} // namespace

} // namespace SelectionPickGLTestFile
