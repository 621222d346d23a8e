// The application's utility operations: wide screens, particle ids, the cursor
// point, the cut-scene fast-forward, cover units, forgotten targets, render-time
// statistics and the small utilities.
#include <gtest/gtest.h>

#include <cstdlib>

#include "World/Effects/BL_TracerBullet.h"
#include "Foundation/Support/BL_Timer.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/SE_EntitiesProjector.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Animator.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace GameUtilityTestFile {

using Zelkor::ZK;

namespace {

// The limit lies between 1024x768 (1.33, not wide) and 1680x1050 (1.6, wide). A viewport of 0x0
// has no ratio and must count as not wide.
TEST(GameUtilityTest, WideScreen) {
    const struct {
        float Width, Height;
        bool Wide;
    } cases[] = {{1280, 720, true},  {1024, 768, false}, {1280, 1024, false},
                 {1920, 1080, true}, {1680, 1050, true}, {0, 0, false}};
    for (const auto& c : cases) {
        BLGameApplication app;
        app.m_Viewport.Width = c.Width;
        app.m_Viewport.Height = c.Height;
        EXPECT_EQ(app.IsWideScreen(), c.Wide) << c.Width << "x" << c.Height;
    }
}

// An id of 0 or more is taken as given and -1 asks for a free one. With 0, 1 and 3 in use the
// first request fills the gap with 2, and the next gets 4. Each call also adds the system to the
// application's list, so the five calls leave five entries.
TEST(GameUtilityTest, FindFreeIdTakesTheSmallestUnusedId) {
    BLGameApplication app;
    BLPlacedParticleSystem systems[5];
    app.FindFreeId(&systems[0], 0);
    app.FindFreeId(&systems[1], 1);
    app.FindFreeId(&systems[2], 3);
    app.FindFreeId(&systems[3], -1);
    EXPECT_EQ(systems[3].m_iId, 2);
    EXPECT_EQ(systems[3].m_uEmitterFlags & 0x40u, 0x40u);
    app.FindFreeId(&systems[4], -1);
    EXPECT_EQ(systems[4].m_iId, 4);
    EXPECT_EQ(app.m_PlacedParticleSystems.size(), 5u);
}

// The sources are switched on from the weakest to the strongest: the global default while no
// ground point is set, then the ground point, then the minimap's picked point while the mouse is
// over it. The ground point stays set in the last step, which proves that the minimap wins.
TEST(GameUtilityTest, CursorPointPrefersTheMinimapThenTheGround) {
    BLInput input;
    BLGameUI ui;
    BLMiniMap minimap;
    minimap.m_vPicked = D3DXVECTOR3(7, 0, 9);
    ui.m_pMiniMap = &minimap;
    g_vDefaultCursorPoint = D3DXVECTOR3(1, 1, 1);
    EXPECT_EQ(input.GetCursorWorldPoint(), D3DXVECTOR3(1, 1, 1));
    input.m_vGroundPoint = D3DXVECTOR3(4, 5, 6);
    EXPECT_EQ(input.GetCursorWorldPoint(), D3DXVECTOR3(4, 5, 6));
    input.m_bMouseOverMiniMap = true;
    EXPECT_EQ(input.GetCursorWorldPoint(), D3DXVECTOR3(7, 0, 9));
    // The default point is a global, so it is put back to zero for the tests that follow.
    g_vDefaultCursorPoint = D3DXVECTOR3(0, 0, 0);
}

// Counts the calls instead of animating, so a test can read off how many steps a skip has run.
class CountingAnimator : public BLAnimator {
public:
    void Update(float) override { ++Updates; }
    void ClearDrawLists() override { ++Clears; }
    int Updates = 0, Clears = 0;
};

// A camera whose path lasts exactly Remaining updates. Endless keeps the path running for good, so
// that only the step cap can end the skip.
class PathCamera : public BLCamera {
public:
    void UpdateCamera(float) override {
        if (Remaining > 0)
            --Remaining;
    }
    bool IsPathRunning() const override { return Endless || Remaining > 0; }
    int Remaining = 0;
    bool Endless = false;
};

// Without a running path the skip still clears the draw lists once and empties the unit array, but
// makes no step. A path of 5 updates gives 5 animator updates, and the skipping flag is down again
// afterwards.
TEST(GameUtilityTest, SkipCameraPathRunsOneStepPerFourTicksAndIsCapped) {
    UserFolders folders;
    BLGameApplication app;
    CountingAnimator animator;
    PathCamera camera;
    app.m_pCamera = &camera;
    app.m_UnitArray.push_back(nullptr);
    app.SkipCameraPath(); // no running path: no step
    EXPECT_EQ(animator.Updates, 0);
    EXPECT_EQ(animator.Clears, 1);
    EXPECT_TRUE(app.m_UnitArray.empty());
    camera.Remaining = 5;
    app.SkipCameraPath();
    EXPECT_EQ(animator.Updates, 5);
    EXPECT_FALSE(app.m_bSkippingCameraPath);
    camera.Endless = true;
    // The counter still holds the 5 from the skip before, which would spoil the comparison with
    // the cap.
    animator.Updates = 0;
    app.SkipCameraPath();
    EXPECT_EQ(animator.Updates, BLGameApplication::MaxCameraPathSkipSteps);
}

// A fixed frame time (a test script's) survives a skipped camera path, which
// forces its own steps while it fast-forwards.
TEST(GameUtilityTest, SkippingACameraPathKeepsAFixedFrameTime) {
    UserFolders folders;
    BLGameApplication app;
    CountingAnimator animator;
    PathCamera camera;
    app.m_pCamera = &camera;
    BLTimer timer;
    // Both values are needed: a skip that simply set the field to 0 at its end would pass with 0
    // and fail with 10.
    for (const float forced : {0.0f, 10.0f}) {
        timer.m_fForcedFrameTicks = forced;
        // The turn before has used up the path, so it is refilled; without it the second skip
        // would force no steps.
        camera.Remaining = 3;
        app.SkipCameraPath();
        EXPECT_EQ(timer.m_fForcedFrameTicks, forced);
    }
}

// An entity that always counts as a cover place and makes its unit at its own position. App must
// be set before CreateCoverUnits runs, because the new unit goes straight into its list; the test
// deletes that unit.
class CoverEntity : public BLEntity {
public:
    void CreateCoverUnit() override {
        auto* unit = new BLUnit();
        unit->m_iUnitType = 53;
        unit->m_vPosition = m_vPosition;
        App->m_Units.push_back(unit);
    }
    bool HasPlaceDummy() const override { return true; }
    BLGameApplication* App = nullptr;
};

TEST(GameUtilityTest, CoverPlacesCloserThanOneMakeOneCoverUnit) {
    BLGameApplication app;
    // The object owns its entities and deletes them with itself.
    auto* first = new CoverEntity();
    auto* second = new CoverEntity();
    first->App = second->App = &app;
    // Only 0.5 away from the first entity at the origin, below the limit of 1, so the second place
    // makes no unit and logs one line instead.
    second->m_vPosition = D3DXVECTOR3(0.5f, 0, 0);
    auto* object = new BLObject();
    object->m_Name = "Bunker";
    object->m_Entities = {first, second};
    auto* plain = new BLObject(); // no place dummy: stays
    app.m_SceneObjects = {object, plain};
    // The log is shared and may already hold lines, so only the growth is compared.
    const int before = ZK.Log.NumLines;
    app.CreateCoverUnits();
    EXPECT_EQ(app.m_Units.size(), 1u);
    ASSERT_EQ(ZK.Log.NumLines - before, 1);
    EXPECT_STREQ(ZK.Log.GetString(ZK.Log.NumLines - 1),
                 "Cover-entity Bunker duplicate cover-unit and will be skipped");
    // The bunker has left the scene list and only the plain object remains, which is why the test
    // deletes plain at the end but not the bunker.
    EXPECT_EQ(app.m_SceneObjects.size(), 1u);
    for (BLUnit* unit : app.m_Units)
        delete unit;
    app.m_Units.clear();
    delete plain;
}

// Three units point at the victim: a living enemy, a unit of the victim's own side and a dead
// enemy. All three lose the pointer, but only the living enemy's action mode drops from 3 to -1.
TEST(GameUtilityTest, ForgottenUnitsAndProjectileTargets) {
    BLGameApplication app;
    BLUnit victim, enemy, friendOfVictim, dyingEnemy;
    victim.enCombatSide = 0;
    enemy.enCombatSide = 1;
    friendOfVictim.enCombatSide = 0;
    dyingEnemy.enCombatSide = 1;
    enemy.SetCurrentEnemy(&victim);
    enemy.SetActionMode(3);
    enemy.OrderAttack(&victim);
    friendOfVictim.SetCurrentEnemy(&victim);
    friendOfVictim.SetActionMode(3);
    dyingEnemy.SetCurrentEnemy(&victim);
    dyingEnemy.OrderAttack(&victim);
    dyingEnemy.SetActionMode(3);
    // Marked dead last, once target, order and mode are in place, so that it differs from the
    // living enemy in nothing else.
    dyingEnemy.SetDead(1);
    app.m_Units = {&victim, &enemy, &friendOfVictim, &dyingEnemy};
    app.ForgetUnitAsTarget(&victim);
    EXPECT_EQ(enemy.GetCurrentEnemy(), nullptr);
    EXPECT_EQ(enemy.GetActionMode(), -1);
    EXPECT_EQ(enemy.GetMousePointUnit(), nullptr);
    // Whoever else still points at it lets it go too (it is about to be
    // deleted); only the living enemy's attack mode ends.
    EXPECT_EQ(friendOfVictim.GetCurrentEnemy(), nullptr);
    EXPECT_EQ(friendOfVictim.GetActionMode(), 3);
    EXPECT_EQ(dyingEnemy.GetCurrentEnemy(), nullptr);
    EXPECT_EQ(dyingEnemy.GetMousePointUnit(), nullptr);
    EXPECT_EQ(dyingEnemy.GetActionMode(), 3);
    // Locals are destroyed in reverse order, so the units go before app. The list must be empty by
    // then, or app would be left with pointers to destroyed units.
    app.m_Units.clear();

    BLTracerBullet shot;
    shot.m_pTargetUnit = &victim;
    shot.m_pShooter = &enemy;
    shot.m_iAttackerType = 7;
    app.m_Effects = {&shot};
    // Losing the target leaves the attacker type at 7. Losing the shooter, in the second call,
    // clears that pointer and changes the type to 54.
    app.ForgetProjectileTarget(&victim);
    EXPECT_EQ(shot.m_pTargetUnit, nullptr);
    EXPECT_EQ(shot.m_iAttackerType, 7);
    app.ForgetProjectileTarget(&enemy);
    EXPECT_EQ(shot.m_pShooter, nullptr);
    EXPECT_EQ(shot.m_iAttackerType, 54);
    // The shot is a local too and is destroyed before app, so it has to leave the list first.
    app.m_Effects.clear();
}

// The clock given to the path finder captures nothing and reads this global, so the test moves
// time by assigning to it.
double g_RenderNow = 0.0;

TEST(GameUtilityTest, RenderTimingWritesItsTextWhenTheCountdownRunsOut) {
    BLGameApplication app;
    BLPathFinder::SetClock([] { return g_RenderNow; });
    g_RenderNow = 100.0;
    app.StartRenderTiming();
    g_RenderNow = 100.5;
    app.EndRenderTiming(); // the countdown starts at 0: the first text at once
    EXPECT_EQ(app.m_pRenderTimeStats->Text,
              "video load: avg render time: 0 max time: 0.5 min time: 0.5");
    // Writing the text starts a new period: the countdown goes to 10 and the count of frames back
    // to 0.
    EXPECT_EQ(app.m_pRenderTimeStats->Countdown, 10.0);
    EXPECT_EQ(app.m_pRenderTimeStats->Count, 0);
    double now = 101.0;
    // Three frames of 0.25 with pauses of 0.75 between them: 101 to 101.25, 102 to 102.25, 103 to
    // 103.25. The pauses do not enter the sum, which is 3 * 0.25 = 0.75. Barely three units pass,
    // well short of the countdown of 10, so no new text resets the count.
    for (int i = 0; i < 3; ++i) {
        g_RenderNow = now;
        app.StartRenderTiming();
        now += 0.25;
        g_RenderNow = now;
        app.EndRenderTiming();
        now += 0.75;
    }
    EXPECT_EQ(app.m_pRenderTimeStats->Count, 3);
    EXPECT_DOUBLE_EQ(app.m_pRenderTimeStats->DurationSum, 0.75);
    // The clock is set for the whole class and would outlive this test, so it is handed back.
    BLPathFinder::SetClock(nullptr);
}

TEST(GameUtilityTest, SmallUtilities) {
    // Only ASCII letters change; the bytes above 0x7F come back as they were.
    EXPECT_EQ(BL_Util::ToLower("MainMenu /SERVER \xC0\xC1"), "mainmenu /server \xC0\xC1");
    EXPECT_FLOAT_EQ(BL_Util::FMod(7.5f, 2.0f), 1.5f);
    // The remainder takes the sign of the dividend: -7.5 = -3 * 2 - 1.5.
    EXPECT_FLOAT_EQ(BL_Util::FMod(-7.5f, 2.0f), -1.5f);
    // Three elements of 4 bytes fill the 12 allocated. After the call every field is zero, so the
    // struct no longer points at the old buffer.
    BL_Util::ArrayBuffer array{3, std::malloc(12), 4, 4};
    BL_Util::FreeArrayBuffer(array);
    EXPECT_EQ(array.Count, 0);
    EXPECT_EQ(array.Buffer, nullptr);
    EXPECT_EQ(array.Capacity, 0);
    EXPECT_EQ(array.ElementSize, 0);
}

} // namespace

} // namespace GameUtilityTestFile
