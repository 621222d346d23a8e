// The strategic camera on a fake clock (ticks handed to UpdateCamera): edge
// scrolling, the wheel's limits, the pitch guard above the ground, the target
// easing, fly-to, the shake with the pad's vibration, and the free camera's
// field of view.
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "Game/Foundation/UserFolders.h"
#include "App/Shell/BL_GameApplication.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "World/Environment/BL_Light.h"
#include "Input/XInput.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_FPSCamera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "Presentation/Input/BL_Gamepad.h"
#include "Presentation/Input/BL_Input.h"

using Zelkor::ZK;

namespace {

// Each test starts with the cursor in the middle of the screen and the camera at rest in the
// middle of a wide map, so that a movement it measures comes from the input it sets.
class StrategicCameraTest : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        g_GameSettings.r_ScreenWidth = 1024;
        g_GameSettings.r_ScreenHeight = 768;
        Input = new BLInput;
        Input->m_vMousePosition = D3DXVECTOR3(512, 384, 0); // away from every edge
        Camera = new BLStrategicCamera("MainGame");
        // Bounds this wide keep the map's edge from cutting short the movements the tests measure.
        Camera->MinX = 0, Camera->MaxX = 100000, Camera->MinY = 0, Camera->MaxY = 100000;
        Camera->SetTarget(D3DXVECTOR3(50000, 0, 50000));
        // With the current values equal to the wanted ones no easing is left over to blur the
        // first update.
        Camera->m_vCurrentTarget = Camera->m_vWantedTarget;
        Camera->m_fWantedFootprint = Camera->m_fFootprint;
        Camera->Place();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the camera first, then the input it reads,
        // then the terrain of the base fixture.
        delete Camera;
        delete Input;
        Fixture::TearDown();
    }
    BLInput* Input = nullptr;
    BLStrategicCamera* Camera = nullptr;
};

TEST_F(StrategicCameraTest, TheEdgeMarginScrolls) {
    struct Case {
        float x, y;
        D3DXVECTOR3 move; // of the wanted target after one tick
    };
    const float s = 40.0f; // scroll speed x 1 tick x g_ScrollSpeed 1
    // The margin is six pixels wide: 0 to 5 at the left and top, 1018 to 1023 at the right, 762 to
    // 767 at the bottom. The pairs 5 and 6, 1017 and 1018, 761 and 762 test both sides of a
    // border.
    const Case cases[] = {
        {5, 384, {-s, 0, 0}},   {6, 384, {0, 0, 0}}, {1018, 384, {s, 0, 0}},
        {1017, 384, {0, 0, 0}}, {512, 5, {0, 0, s}}, {512, 762, {0, 0, -s}},
        {512, 761, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Every case starts again from the same target, as the one before has moved it.
        Camera->SetTarget(D3DXVECTOR3(50000, 0, 50000));
        Camera->m_vCurrentTarget = Camera->m_vWantedTarget;
        Input->m_vMousePosition = D3DXVECTOR3(c.x, c.y, 0);
        Camera->UpdateCamera(1.0f);
        // The wanted target is checked because it takes the whole scroll in one tick, while the
        // current target only eases after it.
        EXPECT_FLOAT_EQ(Camera->m_vWantedTarget.x, 50000 + c.move.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(Camera->m_vWantedTarget.z, 50000 + c.move.z) << c.x << "," << c.y;
    }
}

TEST_F(StrategicCameraTest, ShiftAtTheEdgesAndTheMiddleButtonTurn) {
    Input->m_bShift = 1;
    Input->m_vMousePosition = D3DXVECTOR3(0, 384, 0);
    Camera->UpdateCamera(1.0f);
    // One tick at the left edge turns by 0.04; the right edge below takes the same amount back,
    // leaving the yaw at 0 but for rounding.
    EXPECT_FLOAT_EQ(Camera->m_fWantedYaw, 0.05f * 0.8f);
    EXPECT_EQ(Camera->m_vWantedTarget.x, 50000.0f); // turned, not scrolled
    Input->m_vMousePosition = D3DXVECTOR3(1023, 384, 0);
    Camera->UpdateCamera(1.0f);
    EXPECT_NEAR(Camera->m_fWantedYaw, 0.0f, 1e-6f);
    Input->m_bShift = 0;

    // The middle button: the first frame only takes the cursor to the centre,
    // the next turns by the cursor's offset from it.
    Zelkor::ZKInputMouse& mouse = ZK.Input.Mouse;
    mouse.Middle = 1;
    Input->m_vMousePosition = D3DXVECTOR3(412, 384, 0);
    Camera->UpdateCamera(1.0f);
    EXPECT_NEAR(Camera->m_fWantedYaw, 0.0f, 1e-6f);
    // The engine's mouse is now at the centre, but nothing refreshes the position kept in Input.
    // It still says 412, so the next update sees an offset of 100.
    EXPECT_EQ(mouse.GetMousePosition().x, 512.0f);
    Camera->UpdateCamera(1.0f);
    // 100 x 0.2 x 0.05 x 0.8 = 0.8, in the same direction as the left edge turns.
    EXPECT_NEAR(Camera->m_fWantedYaw, 100 * 0.2f * 0.05f * 0.8f, 1e-5f);
    const float pitch = Camera->m_fWantedPitch;
    Input->m_vMousePosition = D3DXVECTOR3(512, 334, 0); // 50 above the centre: up
    Camera->UpdateCamera(1.0f);
    EXPECT_GT(Camera->m_fWantedPitch, pitch);
    mouse.Middle = 0;
    // The drag ends at the next update after the button is released, not at the release itself.
    Camera->UpdateCamera(1.0f);
    EXPECT_FALSE(Camera->m_bMiddleDrag);
}

TEST_F(StrategicCameraTest, TheWheelKeepsTheZoomLimits) {
    // The huge deltas would carry the footprint far outside its limits in a single step. A result
    // that is not a number would fail both comparisons as well.
    for (float delta : {100000.0f, -100000.0f, 3.0f, -1e30f, 1e30f}) {
        Input->m_fWheelDelta = delta;
        Camera->UpdateCamera(1.0f);
        EXPECT_GE(Camera->m_fWantedFootprint, 4112.0f);
        EXPECT_LE(Camera->m_fWantedFootprint, 6556.0f);
    }
    // Held left Shift leaves the wheel to others.
    Input->m_fWheelDelta = 100000.0f;
    // Lies between the limits, so the large delta would show if it had any effect.
    Camera->m_fWantedFootprint = 5000.0f;
    Input->m_KeyDown[BLKey::LeftShift] = 1;
    Camera->UpdateCamera(1.0f);
    EXPECT_EQ(Camera->m_fWantedFootprint, 5000.0f);
}

// Behind the open in-game menu neither the screen's edge nor the wheel moves
// the view; closed again, both do.
TEST_F(StrategicCameraTest, TheInGameMenuHoldsTheView) {
    // The camera is not handed this object; building it is enough for UpdateCamera to see the
    // menu's state.
    BLGameUI ui;
    ASSERT_TRUE(ui.m_pHUD);
    ui.m_pHUD->m_bMenuChecked = true;
    Input->m_vMousePosition = D3DXVECTOR3(0, 384, 0);
    Input->m_fWheelDelta = 120.0f;
    const float footprint = Camera->m_fWantedFootprint;
    Camera->UpdateCamera(1.0f);
    EXPECT_EQ(Camera->m_vWantedTarget.x, 50000.0f);
    EXPECT_EQ(Camera->m_fWantedFootprint, footprint);
    // Neither the cursor nor the wheel is set again. The second update works on the same input, so
    // the menu alone makes the difference.
    ui.m_pHUD->m_bMenuChecked = false;
    Camera->UpdateCamera(1.0f);
    EXPECT_FLOAT_EQ(Camera->m_vWantedTarget.x, 50000.0f - 40.0f);
    EXPECT_NE(Camera->m_fWantedFootprint, footprint);
}

TEST_F(StrategicCameraTest, ThePitchStops200AboveTheGround) {
    // A plateau under the camera (cells below 20 both ways), the plain under the target.
    Make(32, 100, 256.0f, [](int r, int c) { return std::uint16_t(r < 20 && c < 20 ? 300 : 0); });
    // 32 cells of 100 make a terrain 3200 wide, and the bounds are drawn in to match.
    Camera->MaxX = Camera->MaxY = 3200;
    // Set directly, well below what the wheel allows. With yaw 0 the camera stands 1000 before its
    // target in z, at (1600, 1400): on the plateau, which ends at 2000, while the target at z 2400
    // is on the plain.
    Camera->m_fFootprint = Camera->m_fWantedFootprint = 1000.0f;
    Camera->SetTarget(D3DXVECTOR3(1600, 0, 2400));
    Camera->m_vCurrentTarget = Camera->m_vWantedTarget;
    const float plateau = Terrain->GetHeight(1600, 1400);
    const float below = Terrain->GetHeight(1600, 2400);
    // Makes sure the terrain has the step this test depends on before the angle is worked out from
    // it.
    ASSERT_GT(plateau - below, 250.0f);
    ASSERT_LT(plateau - below, 450.0f);
    Input->m_KeyDown[BLKey::LeftShift] = 1;
    Input->m_vMousePosition = D3DXVECTOR3(512, 767, 0); // bottom edge: pitch down
    for (int i = 0; i < 400; ++i)
        Camera->UpdateCamera(1.0f);
    // The camera's height above the target is the footprint times the tangent of the pitch. With a
    // step of 300, for example, it must be at least 500 over a distance of 1000, which is about
    // 26.6 degrees.
    const float lowest = std::atan((plateau + 200.0f - below) / 1000.0f) * 180.0f / 3.14159265f;
    EXPECT_GT(Camera->m_fPitch, lowest - 0.01f);
    // The pitch moves in steps and may stop a little before the limit, hence the wider tolerance
    // on this side.
    EXPECT_LT(Camera->m_fPitch, lowest + 1.0f);
    // The wanted pitch is held back together with the actual one. Otherwise it would go on sinking
    // against the stop and delay the way up.
    EXPECT_EQ(Camera->m_fWantedPitch, Camera->m_fPitch);
    // Upwards it goes freely, up to 60 degrees.
    Input->m_vMousePosition = D3DXVECTOR3(512, 0, 0);
    for (int i = 0; i < 400; ++i)
        Camera->UpdateCamera(1.0f);
    EXPECT_NEAR(Camera->m_fPitch, 60.0f, 0.01f);
}

TEST_F(StrategicCameraTest, TheTargetEasesTenPercentPerTickAndSnapsWithinFive) {
    Camera->m_vWantedTarget = D3DXVECTOR3(50100, 0, 50000);
    Camera->UpdateCamera(1.0f);
    // A tenth of the distance of 100.
    EXPECT_FLOAT_EQ(Camera->m_vCurrentTarget.x, 50010.0f);
    Camera->UpdateCamera(2.0f);
    // Two ticks in one update take 20 percent of the remaining 90, which is 18, and not two
    // successive steps of 10 percent.
    EXPECT_FLOAT_EQ(Camera->m_vCurrentTarget.x, 50010.0f + 0.2f * 90.0f);
    // The offset (3, 0, 4) is exactly 5 long, so the border itself still counts as near enough to
    // snap.
    Camera->m_vWantedTarget = Camera->m_vCurrentTarget + D3DXVECTOR3(3, 0, 4);
    Camera->UpdateCamera(1.0f);
    EXPECT_EQ(Camera->m_vCurrentTarget, Camera->m_vWantedTarget);
    EXPECT_EQ(*Camera->GetEngineCamera()->GetTarget(), Camera->m_vCurrentTarget);
}

TEST_F(StrategicCameraTest, AFollowedUnitLeadsTheTarget) {
    BLUnit unit;
    unit.m_vPosition = D3DXVECTOR3(50200, 35, 50000);
    Camera->m_pFollowedUnit = &unit;
    Camera->UpdateCamera(1.0f);
    // The whole position is taken over, the unit's height of 35 included.
    EXPECT_EQ(Camera->m_vWantedTarget, unit.m_vPosition);
    EXPECT_GT(Camera->m_vCurrentTarget.x, 50000.0f);
    // The unit dies at the end of this test, before TearDown deletes the camera, so the camera
    // must not keep the pointer.
    Camera->m_pFollowedUnit = nullptr;
}

TEST_F(StrategicCameraTest, TheShadowCoversTheGroundAtTheBottomOfTheScreen) {
    UserFolders folders;
    BLGameApplication app;
    BLLight sun;
    sun.m_pLight->Direction = D3DXVECTOR3(0, -1, 0);
    app.m_pSunLight = &sun;
    g_GameSettings.r_ScreenWidth = 640;
    g_GameSettings.r_ScreenHeight = 480;
    Make(64, 100, 1.0f);
    Zelkor::ZKViewport viewport;
    // The centre and half sizes match the screen of 640 x 480 set above.
    viewport.CenterX = 320, viewport.CenterY = 240, viewport.HalfWidth = 320,
    viewport.HalfHeight = 240;
    ZK.CurrentViewport = &viewport;
    // Straight down from 2000 above (3200, 3200): the bottom of the screen
    // looks 45 degrees back, at the ground 2000 from the target.
    const D3DXVECTOR3 eye(3200, 2000, 3200), at(3200, 0, 3200.01f), up(0, 0, 1);
    D3DXMatrixLookAtLH(&ZK.ViewMatrix, &eye, &at, &up);
    ZK.CameraMatrix = ZK.ViewMatrix; // screen points follow the camera matrix
    Camera->GetEngineCamera()->Target = D3DXVECTOR3(3200, 0, 3200);
    Camera->m_pShadow->Update(*Camera);
    // The distance of 2000 counts to both sides of the target, which makes 4000; the tolerance is
    // one percent.
    EXPECT_NEAR(Camera->m_pShadow->m_fShadowFOV, 4000.0f, 40.0f);
    // Update only works the values out and keeps them; Apply hands them to the engine's shadow
    // map.
    Camera->m_pShadow->Apply();
    EXPECT_EQ(ZK.ShadowMapEngine.FOVValue, Camera->m_pShadow->m_fShadowFOV);
    EXPECT_EQ(ZK.ShadowMapEngine.LightNear, 100.0f);
    EXPECT_EQ(ZK.ShadowMapEngine.SplitCount, 1);
    // While a path plays the shadow covers a fixed 10000.
    BLCameraPath path;
    // Set directly instead of starting the path: only the fact that one is playing matters here,
    // so it needs no points.
    Camera->m_pPlayingPath = &path;
    Camera->m_pShadow->Update(*Camera);
    EXPECT_EQ(Camera->m_pShadow->m_fShadowFOV, 10000.0f);
    // The path, the viewport and the sun are locals, so the longer-lived objects pointing at them
    // are cleared before they go out of scope.
    Camera->m_pPlayingPath = nullptr;
    ZK.CurrentViewport = nullptr;
    app.m_pSunLight = nullptr;
}

TEST_F(StrategicCameraTest, FlyingToAPoint) {
    // A second argument of zero jumps at once: the current target is already there and no flight
    // runs, but the camera is locked all the same.
    Camera->FlyTo(D3DXVECTOR3(40000, 0, 50000), 0.0f);
    EXPECT_EQ(Camera->IsLocked(), 1);
    EXPECT_FALSE(Camera->IsFlying());
    EXPECT_EQ(Camera->m_vCurrentTarget.x, 40000.0f);

    Camera->FlyTo(D3DXVECTOR3(41000, 0, 50000), 100.0f);
    EXPECT_TRUE(Camera->IsFlying());
    int frames = 0;
    while (Camera->IsFlying() && frames < 100) {
        Camera->UpdateCamera(1.0f);
        ++frames;
    }
    EXPECT_FALSE(Camera->IsFlying());
    EXPECT_EQ(Camera->IsLocked(), 1); // the caller unlocks
    // The last step may carry the target past the point, so only reaching it is required.
    EXPECT_GE(Camera->m_vWantedTarget.x, 41000.0f);
}

TEST_F(StrategicCameraTest, AShakeReturnsToTheExactPoseAndStopsThePad) {
    if (!Platform::XInput::AttachVirtualController())
        GTEST_SKIP() << "no virtual controller";
    // Makes the pad code look for its library anew, now that the virtual controller is attached.
    BLGamepad::ForgetLibrary();
    // One update settles the pose before it is recorded, so later differences come from the shake
    // alone.
    Camera->UpdateCamera(1.0f);
    const D3DXVECTOR3 position = Camera->GetEngineCamera()->Position;
    const D3DXVECTOR3 target = Camera->GetEngineCamera()->Target;
    Camera->Shake(30.0f, 0.7f);
    std::uint16_t left = 0, right = 0;
    Platform::XInput::GetVirtualRumble(&left, &right);
    // Read before any update: Shake starts the vibration itself. The left motor gets the full
    // 65535, the right one half of it.
    EXPECT_EQ(left, 65535);
    EXPECT_EQ(right, 32767);
    Camera->UpdateCamera(1.0f);
    EXPECT_NE(Camera->GetEngineCamera()->Position, position);
    // Counts from 1 because one tick has already run. The 50 ticks in all are more than the 30 the
    // shake was given.
    for (int i = 1; i < 50; ++i)
        Camera->UpdateCamera(1.0f);
    EXPECT_EQ(Camera->m_fShakeTime, 0.0f);
    // Compared exactly: offsets that added up from frame to frame would leave the camera slightly
    // displaced.
    EXPECT_EQ(Camera->GetEngineCamera()->Position, position);
    EXPECT_EQ(Camera->GetEngineCamera()->Target, target);
    Platform::XInput::GetVirtualRumble(&left, &right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    Platform::XInput::DetachVirtualController();
    Platform::XInput::Reset();
    BLGamepad::ForgetLibrary();
}

TEST_F(StrategicCameraTest, LoadingPlacesTheCameraAndRefusesUnusableAngles) {
    TerrainWorld::Element good(
        "<Camera Name=\"MainGame\" Type=\"RTS_Strategic\"><Footprint x=\"5000\"/>"
        "<AngleVertical x=\"30\"/><AngleHorizontal x=\"90\"/><MaxX x=\"20000\"/>"
        "<MaxY x=\"20000\"/><Target x=\"9000\" y=\"0\" z=\"8000\"/></Camera>");
    ASSERT_NE(good.Node, nullptr);
    Camera->Load(good.Node);
    const D3DXVECTOR3& p = Camera->GetEngineCamera()->Position;
    EXPECT_NEAR(p.x, 9000.0f - 5000.0f, 0.1f); // yaw 90: the camera stands west of its target
    EXPECT_NEAR(p.z, 8000.0f, 0.1f);
    // With the target at height 0 this is 5000 x tan 30 degrees, about 2887.
    EXPECT_NEAR(p.y, 5000.0f * std::tan(30.0f * 3.14159265f / 180.0f), 0.5f);
    EXPECT_EQ(Camera->m_fWantedYaw, 90.0f);
    EXPECT_EQ(Camera->MaxX, 20000.0f);
    // The tangent grows without bound towards 90 degrees, and the other angles are not finite or
    // far out of range. The same camera takes them one after another, so a bad value that stuck
    // would spoil the next round too.
    for (const char* angle : {"90", "nan", "inf", "-1e30"}) {
        TerrainWorld::Element bad(std::string("<Camera><AngleVertical x=\"") + angle +
                                  "\"/><Footprint x=\"nan\"/></Camera>");
        ASSERT_NE(bad.Node, nullptr);
        Camera->Load(bad.Node);
        const D3DXVECTOR3& q = Camera->GetEngineCamera()->Position;
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << angle;
    }
}

TEST_F(StrategicCameraTest, TheFieldOfViewStaysInItsRange) {
    g_GameSettings.DebugKeysEnabled = 1;
    Input->m_KeyDown[BLKey::LeftCtrl] = 1;
    BLFPSCamera free("Free");
    Input->m_vMousePosition = D3DXVECTOR3(512, 384, 0);
    // The first two deltas push far past either end of the range and the last is an ordinary turn.
    // Both cameras read the same wheel.
    for (float delta : {1e6f, -1e6f, 10.0f}) {
        Input->m_fWheelDelta = delta;
        Camera->UpdateCamera(1.0f);
        free.UpdateCamera(1.0f);
        for (float fov :
             {Camera->GetEngineCamera()->FieldOfView, free.GetEngineCamera()->FieldOfView}) {
            // The limits are radians: 10 degrees and about 170.
            EXPECT_GE(fov, 0.1745329f);
            EXPECT_LE(fov, 2.967f);
        }
    }
    // Without the developer switch Ctrl and the wheel leave the view alone.
    g_GameSettings.DebugKeysEnabled = 0;
    const float before = Camera->GetEngineCamera()->FieldOfView;
    Input->m_fWheelDelta = -1e6f;
    Camera->UpdateCamera(1.0f);
    EXPECT_EQ(Camera->GetEngineCamera()->FieldOfView, before);
}

} // namespace
