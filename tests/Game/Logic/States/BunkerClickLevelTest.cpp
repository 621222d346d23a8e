// A player's right clicks on a bunker's model in level01, whose ground cells
// are 625 units wide: the camera looks down on a neutral bunker, a rifleman is
// selected, and the click on the bunker's roof goes the player's way (the
// unit under the cursor found by the frame, the game process's right-click
// handler, the target taken at the frame's end). The first click takes the
// empty bunker over for the rifleman's side; after a move, the next click on
// its roof puts him inside.
#include "Game/Logic/States/LevelOrders.h"

#include <string>
#include <vector>

#include "App/Profile/BL_GameSettings.h"
#include "App/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace BunkerClickLevelTestFile {

namespace {

using LevelOrders::Local;
using Zelkor::ZK;

class BunkerClickLevelTest : public LevelOrders::Fixture {
protected:
    ~BunkerClickLevelTest() override {
        ZK.ViewMatrix = SavedView;
        ZK.CameraMatrix = SavedCamera;
        ZK.CurrentViewport = SavedViewport;
    }

    BLUnit* Named(const std::string& name) const {
        for (BLUnit* unit : App.m_Units)
            if (unit->m_sName == name)
                return unit;
        return nullptr;
    }

    // A camera above and behind the point, looking down at it as the game's
    // camera does, on a 1024 x 768 screen that sees 90 degrees each way.
    void LookAt(const D3DXVECTOR3& at) {
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        Viewport.CenterX = 512.0f;
        Viewport.CenterY = 384.0f;
        Viewport.HalfWidth = 512.0f;
        Viewport.HalfHeight = 384.0f;
        ZK.CurrentViewport = &Viewport;
        Eye = at + D3DXVECTOR3(0.0f, 3000.0f, -2100.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&ZK.ViewMatrix, &Eye, &at, &up);
        ZK.CameraMatrix = ZK.ViewMatrix;
    }

    // A right click at the screen point of that world point, whose ray meets
    // the ground at the given height: the frame finds the unit under the
    // cursor, the press gives the order, the frame's end takes its target.
    void RightClickAt(const std::vector<BLUnit*>& selected, const D3DXVECTOR3& world,
                      float ground) {
        D3DXVECTOR2 screen;
        BL_Util::WorldToScreen(world, nullptr, screen);
        const float t = (Eye.y - ground) / (Eye.y - world.y);
        Local().m_SelectedUnits = selected;
        Local().m_iSelectionKind = 0;
        g_pBLInput->m_vMousePosition = D3DXVECTOR3(screen.x, screen.y, 0.0f);
        g_pBLInput->m_vGroundPoint = Eye + (world - Eye) * t;
        App.UpdateFrameSelection();
        g_pBLGameProcess->Input_RMouse_Play(0);
        App.OnFrameEnd();
    }

    D3DXVECTOR3 Eye{0.0f, 0.0f, 0.0f};
    Zelkor::ZKViewport Viewport;
    D3DXMATRIX SavedView = ZK.ViewMatrix, SavedCamera = ZK.CameraMatrix;
    Zelkor::ZKViewport* SavedViewport = ZK.CurrentViewport;
};

TEST_F(BunkerClickLevelTest, ARightClickOnTheRoofTakesTheBunkerAndTheNextOnePutsTheRiflemanIn) {
    ASSERT_TRUE(Load("level01", false));
    auto* bunker = dynamic_cast<BLBunkerUnit*>(Named("Bunker_04"));
    ASSERT_NE(bunker, nullptr);
    ASSERT_NE(bunker->m_pModel, nullptr);
    ASSERT_EQ(bunker->GetLoadedCount(), 0);
    const D3DXVECTOR3 at = bunker->GetPosition();
    const float height = bunker->m_pModel->m_vModelExtents.y * bunker->m_pModel->m_vScale.y;
    ASSERT_GT(height, 0.0f);
    LookAt(at);
    // Three quarters up the model, over its middle: on its roof, well above
    // the foot of its walls.
    const D3DXVECTOR3 roof = at + D3DXVECTOR3(0.0f, 0.75f * height, 0.0f);

    BLUnit* rifleman = Make("RussianInfantry", at + D3DXVECTOR3(-2500.0f, 0.0f, -2500.0f));
    ASSERT_NE(rifleman, nullptr);
    ASSERT_NE(rifleman->m_iPlayer, bunker->m_iPlayer);

    RightClickAt({rifleman}, roof, at.y);
    EXPECT_EQ(rifleman->GetMousePointUnit(), bunker) << "the click went to the ground";
    EXPECT_TRUE(Play(60 * 40, [&] { return bunker->m_iPlayer == rifleman->m_iPlayer; }))
        << "the bunker was never taken over";

    // Off to the side, then on the roof again (the same order twice in a row
    // is taken for a double click).
    RightClickAt({rifleman}, at + D3DXVECTOR3(-3000.0f, 0.0f, 0.0f), at.y);
    Play(60);
    RightClickAt({rifleman}, roof, at.y);
    EXPECT_TRUE(Play(60 * 40, [&] { return rifleman->m_pBunker == bunker; }))
        << "the rifleman never went in";
    EXPECT_EQ(bunker->GetLoadedCount(), 1);
    Local().m_SelectedUnits.clear();
}

} // namespace

} // namespace BunkerClickLevelTestFile
