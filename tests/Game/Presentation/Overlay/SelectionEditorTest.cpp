// The editor's picks that need no pick image, through a plain view (a point
// at world (x, -y, 1) stands at screen (x, y)): particle emitters inside the
// frame on the Particles page, the camera-path point under a widened click,
// and what a new frame clears in each editor mode.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Editor/BL_Editor.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Match/BL_Player.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "World/Effects/BL_PlacedParticleSystem.h"

using Zelkor::ZK;

namespace {

class EditorSelection : public BLSelection {
public:
    BLPlayer* LocalPlayer() const override { return Player; }
    std::vector<BLUnit*> Units() const override { return {}; }
    int EditorMode() const override { return Mode; }
    bool GamePaused() const override { return false; }
    std::vector<BLPlacedParticleSystem*> EditorEmitters() const override { return Emitters; }
    BLPlayer* Player = nullptr;
    int Mode = 1;
    std::vector<BLPlacedParticleSystem*> Emitters;
};

D3DXVECTOR3 Screen(float x, float y) {
    return {x, -y, 1.0f};
}

BLPlacedParticleSystem PlacedAt(float x, float y) {
    BLPlacedParticleSystem system;
    system.m_bHasEmitter = true;
    system.m_vOrigin = Screen(x, y);
    return system;
}

class SelectionEditorTest : public testing::Test {
protected:
    void SetUp() override {
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        D3DXMatrixIdentity(&ZK.ViewMatrix);
        ZK.CameraMatrix = ZK.ViewMatrix; // screen points follow the camera matrix
        Viewport.CenterX = Viewport.CenterY = 0.0f;
        Viewport.HalfWidth = Viewport.HalfHeight = 1.0f;
        ZK.CurrentViewport = &Viewport;
        App = std::make_unique<BLGameApplication>();
        Editor = std::make_unique<BLEditor>();
        Selection = std::make_unique<EditorSelection>();
        Selection->Player = &Player;
    }
    void TearDown() override {
        for (BLCameraPathPoint* point : App->m_CameraPath.m_Points)
            delete point;
        App->m_CameraPath.m_Points.clear();
        Selection.reset();
        Editor.reset();
        App.reset();
        ZK.CurrentViewport = nullptr;
    }
    void Frame(D3DXVECTOR3 a, D3DXVECTOR3 b) {
        Selection->m_iMode = 0;
        Selection->BeginFrame(a);
        Selection->m_vFrameEnd = b;
        Selection->m_bFrameDone = true;
        Selection->Update();
    }
    BLCameraPathPoint* PathPoint(float x, float y) {
        auto* point = new BLCameraPathPoint();
        D3DXMatrixIdentity(&point->m_Matrix);
        const D3DXVECTOR3 p = Screen(x, y);
        point->m_Matrix._41 = p.x;
        point->m_Matrix._42 = p.y;
        point->m_Matrix._43 = p.z;
        App->m_CameraPath.AddPoint(point);
        return point;
    }

    Zelkor::ZKViewport Viewport;
    UserFolders Folders;
    std::unique_ptr<BLGameApplication> App;
    std::unique_ptr<BLEditor> Editor;
    std::unique_ptr<EditorSelection> Selection;
    BLPlayer Player;
};

TEST_F(SelectionEditorTest, TheParticlesPagePicksTheEmittersStrictlyInsideTheFrame) {
    Editor->m_iCurrentPage = 7;
    BLPlacedParticleSystem systems[] = {PlacedAt(100, 100), PlacedAt(300, 300),
                                        PlacedAt(150, 120), // on the frame's edge: outside
                                        PlacedAt(149, 149)};
    Selection->Emitters = {&systems[0], &systems[1], &systems[2], &systems[3]};
    Frame({50, 50, 0}, {150, 150, 0});
    EXPECT_EQ(Editor->m_SelectedParticleSystems,
              (std::vector<BLPlacedParticleSystem*>{&systems[0], &systems[3]}));
    // Another page picks no emitters; a new frame cleared the old ones first.
    Editor->m_iCurrentPage = 5;
    Frame({50, 50, 0}, {150, 150, 0});
    EXPECT_TRUE(Editor->m_SelectedParticleSystems.empty());
}

TEST_F(SelectionEditorTest, AClickPicksTheFirstPathPointWithinFortyPixels) {
    Selection->Mode = 3;
    PathPoint(600, 600);
    BLCameraPathPoint* near = PathPoint(230, 210);
    PathPoint(215, 205); // nearer, but later in the path
    Frame({200, 200, 0}, {205, 203, 0});
    EXPECT_EQ(Editor->m_pSelectedPathPoint, near);
    // A wide frame is not widened: the point 30 pixels beyond it is not taken.
    Frame({240, 180, 0}, {300, 240, 0});
    EXPECT_EQ(Editor->m_pSelectedPathPoint, nullptr);
    // While the editor previews a point, the selection stays.
    Editor->m_pSelectedPathPoint = near;
    Editor->m_bPreviewingPoint = 1;
    Frame({590, 590, 0}, {595, 595, 0});
    EXPECT_EQ(Editor->m_pSelectedPathPoint, near);
}

} // namespace
