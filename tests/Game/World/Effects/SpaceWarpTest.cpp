// The space warp's timing: it plays its sixteen steps once over about 43.5
// frame ticks and is finished in the frame that reaches the end; without its
// model it still times out, so the application's list does not grow.
#include "EffectWorld.h"
#include "World/Effects/BL_SpaceWarpFX.h"

namespace {

using EffectWorld::Fixture;

class SpaceWarpTest : public Fixture {};

TEST_F(SpaceWarpTest, PlaysItsStepsOnceAndFinishes) {
    auto* warp = new BLSpaceWarpFX;
    EXPECT_FALSE(warp->LoadResources()); // no model in this world
    warp->SetTransform(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 4, 4));
    Animator.AddObject(warp);
    int frames = 0, lastStep = -1;
    while (!warp->IsFinished() && frames < 100) {
        Step(1.0f / 60.0f); // one frame tick
        warp->RenderWarp(1.0f);
        EXPECT_GE(warp->CurrentStep(), lastStep);
        lastStep = warp->CurrentStep();
        ++frames;
    }
    EXPECT_EQ(frames, 44); // 1 / 0.023 = 43.5 ticks
    EXPECT_EQ(lastStep, 15);
    Animator.RemoveObject(warp);
    delete warp;
}

} // namespace
