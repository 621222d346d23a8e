// The aircraft on a clock the test steps: the bombers' own flight height from
// the camera, the strike run (two bombs once in reach, then away, removed by
// the logic step only once idle at the fly-away point), banking and the lean,
// the saved strike, the bombers' and the helicopter's choice of weapon, the
// dragon's two rockets, and messages 95 and 173 as bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Core/Scene/ZK_Camera.h"
#include "Game/Units/Factions/FactionWorld.h"
#include "Net/BL_NetPacketPools.h"
#include "System/Win32.h"
#include "Units/Factions/BL_ChineseDragon.h"
#include "Units/Factions/BL_ChineseQorr3.h"
#include "Units/Factions/BL_FactionAircraft.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_RussianHelo.h"
#include "Units/Factions/BL_RussianSu.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_Explosion.h"

namespace {

using Spy = CombatWorld::Spy;

// Each expected height below builds on this: the bombers' floor is Ground + 1280 = 1380.
constexpr float Ground = 100.0f;

// Stands in for the map's height lookup. It ignores the coordinates, so a bomber moved to (500,
// 700) has the same ground under it as one at the origin, and any difference in height comes from
// the flight rules alone.
float FlatGround(float, float) {
    return Ground;
}

// Runs the aircraft in the small faction world with a camera the test can aim. Look lends the
// test's own View to Camera and hooks Camera into App; a test that never calls Look runs without
// that view. Global settings changed by a test are put back in the destructor, because they
// outlive the fixture.
class AircraftTest : public FactionWorld::Fixture {
protected:
    AircraftTest() {
        AI->m_pHeightAt = FlatGround;
        // A fixed seed makes the random scatter and the random choice of weapon the same on each
        // run.
        Platform::WinSRand(7);
        // Look overwrites this pointer, so the camera's own view is remembered here, before a test
        // can replace it.
        OwnView = Camera.m_pCamera;
    }
    ~AircraftTest() override {
        // The view belongs to the test; the camera deletes only its own.
        Camera.m_pCamera = OwnView;
        // Camera is a member of this class and is destroyed right after this body, before the base
        // fixture tears down the rest. App must not keep pointing at it until then.
        App.m_pCamera = nullptr;
        g_GameSettings.IsMainMenu = 0;
        Process.m_iPaused = 0;
        Platform::WinSRand(1);
    }

    // A bomber flying at the floor height until the camera says otherwise.
    BLRussianSu* Bomber(float x = 0.0f, float z = 0.0f) {
        // The bomber belongs to player 0. The 600 set next is what the height cases subtract from
        // the camera's height, so changing it shifts their expected numbers.
        auto* bomber = Make<BLRussianSu>(0, x, z);
        bomber->m_fFlyingHeightConst = 600.0f;
        return bomber;
    }
    // The camera at that height looking down at the given pitch (degrees).
    void Look(float height, float pitch) {
        View.NearClip = 10.0f;
        View.Position = D3DXVECTOR3(0.0f, height, 0.0f);
        const float radians = D3DXToRadian(pitch);
        // Adds a unit vector to the position: at 60 degrees it is (0, -0.87, 0.5), so the camera
        // looks down and along positive z. The pitch must be given as a positive angle to look
        // downwards.
        View.Target = View.Position + D3DXVECTOR3(0.0f, -std::sin(radians), std::cos(radians));
        Camera.m_pCamera = &View;
        App.m_pCamera = &Camera;
    }
    // Copies the pointers into a vector so that shots can be indexed in the order they were added.
    // The shots themselves still belong to the world, and the copy does not see later ones.
    std::vector<BLTracerBullet*> Shots() const {
        return std::vector<BLTracerBullet*>(App.m_Effects.begin(), App.m_Effects.end());
    }
    // Copies the four bytes out, because a float inside a packed message need not be aligned for a
    // direct read. The caller must have checked the size first: the last offset used, 25, needs a
    // message of 29 bytes.
    static float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

    BLCamera Camera{"AircraftTestCamera"};
    Zelkor::ZKCamera* OwnView = nullptr;
    Zelkor::ZKCamera View;
};

// The model follows the camera; the match keeps the bomber at the height a
// game without a view gives it, wherever the player looks.
TEST_F(AircraftTest, TheBombersShownHeightFollowsTheCameraItsMatchHeightDoesNot) {
    // The rows walk both ends of each height rule. At a low pitch the wanted height is held
    // between 1380 and 4100: a camera at 1200 wants 590 and gets 1380, one at 6000 wants 5390 and
    // gets 4100, one at 3000 gets its 2390. At a steep pitch only the floor holds, so the camera
    // at 6000 gives the full 5390. The main menu ignores the camera and uses 2000.
    struct Case {
        const char* Name;
        float CameraHeight, Pitch;
        bool MainMenu, Paused;
        float Height;
    };
    // Wanted height: camera - near clip (10) - FlyingHeightConst (600).
    const Case cases[] = {
        {"main menu", 9000.0f, 60.0f, true, false, 2000.0f},
        {"paused keeps the last", 9000.0f, 60.0f, false, true, 1234.0f},
        {"low pitch, camera under 1280", 1200.0f, 30.0f, false, false, Ground + 1280.0f},
        {"low pitch, camera at 6000", 6000.0f, 30.0f, false, false, Ground + 4000.0f},
        {"low pitch, camera between", 3000.0f, 30.0f, false, false, 2390.0f},
        {"steep, wanted at the floor", 1990.0f, 60.0f, false, false, Ground + 1280.0f},
        {"steep, wanted above the floor", 1991.0f, 60.0f, false, false, 1381.0f},
        {"steep, high camera", 6000.0f, 60.0f, false, false, 5390.0f},
    };
    BLRussianSu* bomber = Bomber();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Look(c.CameraHeight, c.Pitch);
        g_GameSettings.IsMainMenu = c.MainMenu ? 1 : 0;
        Process.m_iPaused = c.Paused ? 1 : 0;
        // A height that no rule would produce. Only the paused row may still show it, which proves
        // that the pause keeps the old height while every other row computes a new one.
        bomber->m_fFlightHeight = 1234.0f;
        bomber->SetPosition({500.0f, 0.0f, 700.0f});
        // The match height never takes the camera into account: it is 1380 in each row but the
        // main menu, even while the model shows 5390 or the game is paused.
        EXPECT_FLOAT_EQ(bomber->GetPosition().y, c.MainMenu ? 2000.0f : Ground + 1280.0f);
        EXPECT_FLOAT_EQ(bomber->m_pModel->m_vPosition.y, c.Height);
        EXPECT_EQ(bomber->GetPosition().x, 500.0f);
    }
    // Without a camera it keeps to the floor.
    g_GameSettings.IsMainMenu = 0;
    Process.m_iPaused = 0;
    // Camera still holds the test's view here, so it is App's missing pointer alone that makes the
    // bomber fall back to the floor.
    App.m_pCamera = nullptr;
    bomber->SetPosition({500.0f, 0.0f, 700.0f});
    EXPECT_FLOAT_EQ(bomber->GetPosition().y, Ground + 1280.0f);
}

TEST_F(AircraftTest, TheStrikeRunDropsTwoBombsOnceThenLeaves) {
    BLRussianSu* bomber = Bomber();
    bomber->m_fBombingRadius = 150.0f;
    bomber->m_vFlyAwayPoint = D3DXVECTOR3(9000.0f, 0.0f, 0.0f);
    // Still out of reach: exactly 5000 away in the ground plane.
    bomber->m_vBombingPoint = D3DXVECTOR3(3000.0f, 0.0f, 4000.0f);
    // Reach is measured strictly: 3000 and 4000 make exactly 5000, which is still too far. With z
    // at 3999 the distance is about 4999.2 and the bombs fall.
    Frame(bomber, 0.0f);
    EXPECT_TRUE(App.m_Effects.empty());
    bomber->m_vBombingPoint = D3DXVECTOR3(3000.0f, 0.0f, 3999.0f);
    Frame(bomber, 0.0f);
    const std::vector<BLTracerBullet*> bombs = Shots();
    ASSERT_EQ(bombs.size(), 2u);
    for (const BLTracerBullet* bomb : bombs) {
        const float dx = bomb->m_vTarget.x - 3000.0f, dz = bomb->m_vTarget.z - 3999.0f;
        // Each bomb lands somewhere within the bombing radius around the point, measured in the
        // ground plane. The 0.01 allows for float rounding at the rim.
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 150.0f + 0.01f);
        EXPECT_NE(dynamic_cast<BLExplosionAirStrike*>(bomb->m_pExplosion), nullptr);
        EXPECT_EQ(bomb->m_vScale, D3DXVECTOR3(2.5f, 2.5f, 2.5f));
        EXPECT_EQ(bomb->m_fSpeed, 10000.0f);
        EXPECT_EQ(bomb->m_pShooter, bomber);
        EXPECT_EQ(bomb->m_iAttackerType, 14);
    }
    EXPECT_NE(bombs[0]->m_vTarget, bombs[1]->m_vTarget) << "two independent points";
    // Dropping the bombs zeroes the bombing point, and a zero point means no strike is left. That
    // is what keeps the next frame from dropping two more.
    EXPECT_EQ(bomber->m_vBombingPoint, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Once only; on its way away it stays.
    Frame(bomber, 0.0f);
    EXPECT_EQ(App.m_Effects.size(), 2u);
    bomber->m_iUnitState = BLUnitState::Move;
    Frame(bomber, 0.0f);
    // The strike is over but the bomber is still moving, so it must not be marked for leaving
    // before it arrives.
    EXPECT_FALSE(bomber->m_bLeavePending);
    // Arrived, idle: drawing only marks it; the next logic step removes it.
    bomber->m_iUnitState = BLUnitState::Idle;
    // Besides the idle state, the path request and the queued destinations are cleared too, so
    // nothing is left that would take the bomber anywhere else.
    bomber->m_bPathRequested = false;
    bomber->m_PendingDestinations.clear();
    Frame(bomber, 0.0f);
    EXPECT_TRUE(bomber->m_bLeavePending);
    // The mark alone changes nothing in the match: the bomber is alive until Update acts on it.
    // This keeps its removal independent of whether, or how often, it is drawn.
    EXPECT_EQ(bomber->m_iDeadState, 0);
    EXPECT_TRUE(bomber->m_bAlive);
    bomber->Update(1.0f);
    EXPECT_EQ(bomber->m_iDeadState, 1);
    EXPECT_FALSE(bomber->m_bAlive);
}

// Both points stay zero here. An idle bomber with no fly-away point looks much like one that has
// arrived, so it must neither be marked nor removed, and a bombing radius without a point must not
// start a strike either.
TEST_F(AircraftTest, ABomberWithoutPointsStaysAliveAndIdle) {
    for (float radius : {0.0f, 150.0f}) {
        BLRussianSu* bomber = Bomber();
        bomber->m_fBombingRadius = radius;
        bomber->m_iUnitState = BLUnitState::Idle;
        Frame(bomber, 0.0f);
        bomber->Update(1.0f);
        EXPECT_EQ(bomber->m_iDeadState, 0) << radius;
        EXPECT_FALSE(bomber->m_bLeavePending);
        EXPECT_TRUE(App.m_Effects.empty());
    }
}

TEST_F(AircraftTest, ABomberOnAStrikeRunNeverShootsOtherwiseItBombsOrFiresRockets) {
    Spy* tank = Place(1, 0.0f, 2000.0f, 3);
    auto* plane = Place<Spy>(1, 500.0f, 2000.0f, 4);
    // In these matrices the fourth row holds the translation, so _41 is the x position. Both wings
    // start as copies of the bomb bay's matrix and differ from it only there.
    D3DXMATRIX left = Weapon, right = Weapon;
    left._41 = -50.0f;
    right._41 = 50.0f;

    BLRussianSu* onRun = Bomber();
    onRun->m_fBombingRadius = 100.0f;
    // The point is about 56569 away, so the strike cannot drop its bombs in this frame, and any
    // effect that appears would be an ordinary shot at the tank.
    onRun->m_vBombingPoint = D3DXVECTOR3(40000.0f, 0.0f, 40000.0f); // far out of reach
    Aim(onRun, tank);
    Frame(onRun, 0.5f);
    EXPECT_TRUE(App.m_Effects.empty());

    BLRussianSu* bomber = Bomber();
    bomber->m_pExplodeFrame = &Weapon;
    bomber->m_pCannonFrameL = &left;
    bomber->m_pCannonFrameR = &right;
    Aim(bomber, tank);
    Frame(bomber, 0.5f);
    // Exactly one effect also shows that the bomber on its run, which is still in the world and
    // aimed at the same tank, added none.
    ASSERT_EQ(App.m_Effects.size(), 1u);
    BLTracerBullet* bomb = App.m_Effects.back();
    EXPECT_NE(dynamic_cast<BLExplosionAirStrike*>(bomb->m_pExplosion), nullptr);
    EXPECT_EQ(bomb->m_vPosition, D3DXVECTOR3(10.0f, 120.0f, 20.0f)) << "from the bomb bay";
    EXPECT_EQ(bomb->m_iDamageKind, 1);
    EXPECT_FLOAT_EQ(bomber->m_fShotCooldown, 2.0f);
    // The cooldown holds the next shot until the cycle ends.
    Frame(bomber, 0.6f);
    EXPECT_EQ(App.m_Effects.size(), 1u);
    Clock(60.0f, 0.0f); // a second a frame
    // With one second to a frame, the first call takes the cooldown from 2 to 1 and the attack
    // goes on; the second takes it to 0 and ends it.
    EXPECT_FALSE(bomber->EndSpecialAttack());
    EXPECT_TRUE(bomber->EndSpecialAttack());
    EXPECT_EQ(bomber->m_fShotCooldown, 0.0f);
    EXPECT_EQ(bomber->GetActionMode(), -1);

    // Against an aircraft: a wing rocket with a big air explosion.
    Aim(bomber, plane);
    Frame(bomber, 0.5f);
    ASSERT_EQ(App.m_Effects.size(), 2u);
    BLTracerBullet* rocket = App.m_Effects.back();
    EXPECT_NE(dynamic_cast<BLExplosionAirBig*>(rocket->m_pExplosion), nullptr);
    EXPECT_EQ(rocket->m_iDamageKind, 4);
    EXPECT_EQ(rocket->m_vScale, D3DXVECTOR3(2.0f, 2.0f, 2.0f));
    // Either wing may fire, so only the distance from the middle is checked. The bomb bay sits at
    // x = 10, which this rules out.
    EXPECT_EQ(std::fabs(rocket->m_vPosition.x), 50.0f) << "from a wing";
}

// The bomb bay and the wings hang on the model, which the camera lifts: their
// shots leave from the match's height, so the camera never moves a shot.
TEST_F(AircraftTest, WhereThePlayerLooksNeverMovesTheBombersShots) {
    Spy* tank = Place(1, 0.0f, 2000.0f, 3);
    auto* plane = Place<Spy>(1, 500.0f, 2000.0f, 4);
    // One entry for each pass: index 0 is without a camera, index 1 with the camera at 6000. The
    // passes are compared after the loop.
    std::vector<D3DXVECTOR3> bombs, rockets;
    std::vector<float> shown;
    for (const float cameraHeight : {0.0f, 6000.0f}) {
        SCOPED_TRACE(cameraHeight);
        if (cameraHeight > 0.0f)
            Look(cameraHeight, 60.0f);
        else
            App.m_pCamera = nullptr;
        BLRussianSu* bomber = Bomber();
        // Placing the bomber after the camera is set makes it work out its model height for this
        // pass.
        bomber->SetPosition({0.0f, 0.0f, 0.0f});
        shown.push_back(bomber->m_pModel->m_vPosition.y);
        // The frames ride on the model, 120 over it.
        D3DXMATRIX frame = Weapon;
        // Without a camera the model is at 1380 and the frame at 1500. With the camera at 6000 the
        // model is at 5390 and the frame at 5510. The shot must take off the model's lift, so that
        // 5510 - 5390 + 1380 gives 1500 again.
        frame._42 = shown.back() + 120.0f;
        bomber->m_pExplodeFrame = &frame;
        bomber->m_pCannonFrameL = &frame;
        bomber->m_pCannonFrameR = &frame;
        // Shots of the earlier pass are still in the list, so the counts are taken relative to
        // this one.
        const std::size_t before = App.m_Effects.size();
        Aim(bomber, tank);
        Frame(bomber, 0.5f);
        ASSERT_EQ(App.m_Effects.size(), before + 1);
        bombs.push_back(App.m_Effects.back()->m_vPosition);
        // Clears the wait left by the bomb, so that the rocket can leave at once instead of after
        // the two-second cycle.
        bomber->m_fShotCooldown = 0.0f;
        Aim(bomber, plane);
        Frame(bomber, 0.5f);
        ASSERT_EQ(App.m_Effects.size(), before + 2);
        rockets.push_back(App.m_Effects.back()->m_vPosition);
        // The frame is local to this pass, but the bomber stays in the world, so its pointers are
        // cleared before the matrix goes out of scope.
        bomber->m_pExplodeFrame = bomber->m_pCannonFrameL = bomber->m_pCannonFrameR = nullptr;
    }
    EXPECT_NE(shown[0], shown[1]) << "the camera lifts the model";
    EXPECT_EQ(bombs[0], bombs[1]);
    EXPECT_EQ(rockets[0], rockets[1]);
    // Bay and wings share one matrix here, so bomb and rocket must start at the same place if both
    // correct the height in the same way.
    EXPECT_EQ(rockets[0], bombs[0]);
    EXPECT_FLOAT_EQ(bombs[0].y, Ground + 1280.0f + 120.0f);
}

TEST_F(AircraftTest, BankingStopsAt45AndReturnsToZeroWithoutCrossing) {
    BLRussianSu* bomber = Bomber();
    bomber->m_iUnitState = BLUnitState::Move;
    // Turning towards smaller headings banks one way, 15 degrees a step.
    const float right[] = {15.0f, 30.0f, 45.0f, 45.0f};
    // The bank depends on how the heading changes between calls, not on the heading itself, so yaw
    // is carried through the whole test and moved by 10 degrees before each turning step.
    float yaw = 0.0f;
    for (float expected : right) {
        yaw -= 10.0f;
        bomber->SetRotation({0.0f, yaw, 0.0f});
        bomber->UpdateBank(5.0f);
        EXPECT_FLOAT_EQ(bomber->m_fBank, expected);
    }
    // Flying straight: back towards 0, never past it.
    for (float expected : {30.0f, 15.0f, 0.0f, 0.0f}) {
        // The heading is not touched in this loop. Each call of 5 takes 15 degrees off, and at 0
        // it stays there instead of swinging to the other side.
        bomber->UpdateBank(5.0f);
        EXPECT_FLOAT_EQ(bomber->m_fBank, expected);
    }
    // The other way, then stopping: the bank returns and the model follows.
    for (int i = 0; i < 5; ++i) {
        yaw += 10.0f;
        bomber->SetRotation({0.0f, yaw, 0.0f});
        bomber->UpdateBank(5.0f);
    }
    EXPECT_FLOAT_EQ(bomber->m_fBank, -45.0f);
    bomber->m_iUnitState = BLUnitState::Idle;
    // The rate is 3 degrees for each unit of time: 4 units bring -45 to -33.
    bomber->UpdateBank(4.0f);
    EXPECT_FLOAT_EQ(bomber->m_fBank, -33.0f);
    EXPECT_FLOAT_EQ(bomber->GetRotation().z, -33.0f);
    // From -33 the steps give -21 and -9, and the third would reach +3 but stops at 0. The fourth
    // checks that it stays there.
    for (int i = 0; i < 4; ++i)
        bomber->UpdateBank(4.0f);
    EXPECT_EQ(bomber->m_fBank, 0.0f);
    EXPECT_EQ(bomber->GetRotation().z, 0.0f);
}

// Both aircraft share one tilt routine and differ only in the rate. A step of 10 gives ten times
// the rate; a second one would reach or pass the limit and is held at 20.
TEST_F(AircraftTest, TheLeanGrowsTo20WhileFlyingAndReturnsToZero) {
    auto* dragon = Make<BLChineseDragon>(0, 0.0f, 0.0f);
    auto* helo = Make<BLRussianHelo>(0, 0.0f, 0.0f);
    struct Case {
        BLUnit* Unit;
        // Points into the unit, because UpdateTilt changes the tilt it is given and each class
        // keeps its own field.
        float* Tilt;
        float Rate;
    };
    const Case cases[] = {{dragon, &dragon->m_fTilt, BLChineseDragon::TiltRate},
                          {helo, &helo->m_fTilt, BLRussianHelo::TiltRate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Unit->m_sClassName);
        c.Unit->m_iUnitState = BLUnitState::Move;
        BLFactionAircraft::UpdateTilt(*c.Unit, *c.Tilt, c.Rate, 10.0f);
        EXPECT_FLOAT_EQ(*c.Tilt, c.Rate * 10.0f);
        BLFactionAircraft::UpdateTilt(*c.Unit, *c.Tilt, c.Rate, 10.0f);
        EXPECT_FLOAT_EQ(*c.Tilt, 20.0f);
        c.Unit->m_iUnitState = BLUnitState::Idle;
        // The heading of 30 is there to be preserved: writing the lean into the x rotation must
        // leave y alone, which the last check of the loop confirms.
        c.Unit->SetRotation({0.0f, 30.0f, 0.0f});
        BLFactionAircraft::UpdateTilt(*c.Unit, *c.Tilt, c.Rate, 10.0f);
        EXPECT_FLOAT_EQ(*c.Tilt, 20.0f - c.Rate * 10.0f);
        EXPECT_FLOAT_EQ(c.Unit->GetRotation().x, *c.Tilt) << "the model leans with it";
        for (int i = 0; i < 3; ++i)
            BLFactionAircraft::UpdateTilt(*c.Unit, *c.Tilt, c.Rate, 10.0f);
        EXPECT_EQ(*c.Tilt, 0.0f);
        EXPECT_EQ(c.Unit->GetRotation().x, 0.0f);
        EXPECT_FLOAT_EQ(c.Unit->GetRotation().y, 30.0f);
    }
}

// Writes the strike from one bomber class and reads it into another, so its two points and its
// radius must have the same names and meaning in both.
TEST_F(AircraftTest, ASavedStrikeRunGoesOnAfterLoading) {
    BLRussianSu* bomber = Bomber();
    bomber->m_fBombingRadius = 320.0f;
    // All three numbers are different and none is zero, so a lost or swapped component would show.
    bomber->m_vBombingPoint = D3DXVECTOR3(1000.0f, 5.0f, 2000.0f);
    bomber->m_vFlyAwayPoint = D3DXVECTOR3(9000.0f, 0.0f, 100.0f);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    bomber->m_Element.Keep(root->AddChild("Unit"));
    TXMLNode* saved = bomber->SaveState(root);
    ASSERT_NE(saved, nullptr);

    BLChineseQorr3 restored("");
    restored.LoadState(saved);
    EXPECT_EQ(restored.m_vBombingPoint, bomber->m_vBombingPoint);
    EXPECT_EQ(restored.m_vFlyAwayPoint, bomber->m_vFlyAwayPoint);
    EXPECT_EQ(restored.m_fBombingRadius, 320.0f);
    EXPECT_EQ(restored.m_iUnitType, 39);
    // Saved again from the loaded state: one value of each, the new ones.
    restored.m_fBombingRadius = 10.0f;
    TXMLNode* again = restored.SaveState(root);
    ASSERT_NE(again, nullptr);
    TXMLNode* state = again->FindChild("State");
    ASSERT_NE(state, nullptr);
    TXMLNode* first = state->FindChild("m_fBombingRadius");
    ASSERT_NE(first, nullptr);
    // Loading leaves the old radius of 320 with the unit. Saving must replace that entry; a second
    // one beside it could bring the old value back on the next load.
    EXPECT_EQ(state->FindNextChild(first, "m_fBombingRadius"), nullptr);
    EXPECT_EQ(state->GetChildFloat("m_fBombingRadius", 0.0f), 10.0f);
}

// The choice looks at kind and type together. Kind 1 alone is not enough, since types 2 and 4 of
// that kind are heroes and get the other weapons, while type 25 counts as plain infantry like type
// 0.
TEST_F(AircraftTest, TheHelicopterUsesItsGunOnlyAgainstPlainInfantry) {
    struct Case {
        const char* Name;
        int Kind, Type;
        bool Gun;
    };
    const Case cases[] = {
        {"rifleman", 1, 0, true},
        {"sniper", 1, 1, true},
        {"hero 2", 1, 2, false},
        {"hero 4", 1, 4, false},
        {"vehicle", 2, 6, false},
        {"building", 3, 19, false},
        {"other side's rifleman", 1, 25, true},
    };
    auto* helo = Make<BLRussianHelo>(0, 0.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Spy* enemy = Place(1, 0.0f, 1000.0f);
        enemy->m_iUnitKind = static_cast<BLUnitKind>(c.Kind);
        enemy->m_iUnitType = c.Type;
        helo->SetCurrentEnemy(enemy);
        for (int draw = 0; draw < 4; ++draw) {
            // The generator is seeded, read once and seeded again, so the helicopter draws the
            // same number the test just saw. An even number means slot 11, an odd one slot 10.
            // This holds only while its choice uses the first draw.
            Platform::WinSRand(unsigned(draw));
            const int random = Platform::WinRand();
            Platform::WinSRand(unsigned(draw));
            const int expected = c.Gun ? BLRussianHelo::GunAction : random % 2 == 0 ? 11 : 10;
            EXPECT_EQ(helo->ChooseFarAttackSlot(), expected) << draw;
        }
    }
    helo->SetCurrentEnemy(nullptr);
    // Without an enemy the gun must not be chosen. No seed is set for this call, so either of the
    // two other slots is accepted.
    const int slot = helo->ChooseFarAttackSlot();
    EXPECT_TRUE(slot == 10 || slot == 11);
}

TEST_F(AircraftTest, TheHelicoptersGunFiresEveryFifthOfASecondInItsWindow) {
    auto* helo = Make<BLRussianHelo>(0, 0.0f, 0.0f);
    helo->m_pCannonFrameL = &Weapon;
    Spy* soldier = Place(1, 0.0f, 1500.0f, 1);
    Aim(helo, soldier, BLRussianHelo::GunAction);
    std::vector<int> frames;
    // Steps the animation time in sixtieths of a second up to 1.5 s, half a second past the
    // window, so that a shot fired too late would be caught.
    for (int i = 0; i <= 90; ++i) {
        const std::size_t before = App.m_Effects.size();
        Frame(helo, float(i) / 60.0f, 1.0f);
        if (App.m_Effects.size() > before)
            frames.push_back(i);
    }
    // From 5/12 s (frame 25) to 1.0 s, one every 0.2 s (12 frames).
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], 25);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // Starting at frame 25, shots 12 frames apart fall on 37 and 49, and the next would be 61,
        // after the window closes at frame 60. One frame more is allowed, as rounding can push a
        // shot to the following frame.
        EXPECT_GE(frames[i] - frames[i - 1], 12);
        EXPECT_LE(frames[i] - frames[i - 1], 13);
    }
    BLTracerBullet* tracer = App.m_Effects.front();
    // The gun aims at the soldier's exact position, with no scatter, unlike the dragon's rockets.
    EXPECT_EQ(tracer->m_vTarget, soldier->GetPosition());
    // The streak grows to 1.8 times its length.
    EXPECT_FLOAT_EQ(tracer->m_fStreakLength > 0.0f
                        ? tracer->m_fStreakTargetLength / tracer->m_fStreakLength
                        : tracer->m_vScale.x,
                    1.8f);
    EXPECT_EQ(tracer->m_vScale.y, 1.0f);
    EXPECT_EQ(tracer->m_iDamageKind, 2);
}

TEST_F(AircraftTest, TheDragonFiresItsRightThenItsLeftRocketOncePerAttack) {
    auto* dragon = Make<BLChineseDragon>(0, 0.0f, 0.0f);
    D3DXMATRIX left = Weapon, right = Weapon;
    left._41 = -60.0f;
    right._41 = 60.0f;
    dragon->m_pCannonFrameL = &left;
    dragon->m_pCannonFrameR = &right;
    auto* plane = Place<Spy>(1, 0.0f, 2000.0f, 4);
    Aim(dragon, plane);
    std::vector<float> from;
    for (int i = 0; i <= 60; ++i) {
        // Comparing the count before and after each frame shows in which frame a rocket left, and
        // the newest one is at the back of the list.
        const std::size_t before = App.m_Effects.size();
        Frame(dragon, float(i) / 60.0f);
        ASSERT_LE(App.m_Effects.size(), before + 1) << "at most one a frame";
        if (App.m_Effects.size() > before)
            from.push_back(App.m_Effects.back()->m_vPosition.x);
    }
    // Comparing the whole list checks the number, the order and the sides together: right at 60
    // first, then left at -60, and nothing more in the rest of the second.
    EXPECT_EQ(from, (std::vector<float>{60.0f, -60.0f}));
    // The aim point with a spread of 0 is the centre the rockets scatter around; each may end up
    // to 400 from it, measured in all three directions.
    const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*dragon, 0.0f);
    for (BLTracerBullet* rocket : App.m_Effects) {
        EXPECT_EQ(rocket->m_fSpeed, 3500.0f);
        EXPECT_EQ(rocket->m_pTargetUnit, plane);
        EXPECT_NE(dynamic_cast<BLExplosionAir*>(rocket->m_pExplosion), nullptr);
        const D3DXVECTOR3 off = rocket->m_vTarget - aim;
        EXPECT_LE(D3DXVec3Length(&off), 400.0f + 0.01f);
    }
    // The last frame was at 1.0 s, so this length makes the animation count as finished. Ending
    // the attack then clears both burst flags, without which the next attack would fire no rocket.
    dragon->m_pModel->m_fAnimLength = 1.0f;
    EXPECT_TRUE(dragon->EndSpecialAttack());
    EXPECT_FALSE(dragon->m_abBurstFired[0] || dragon->m_abBurstFired[1]);
}

TEST_F(AircraftTest, MessagesAsBytes) {
    ConnectPeer(1);
    BLRussianSu* bomber = Bomber();
    bomber->AssignNetId();
    const std::uint32_t net = bomber->GetNetId();
    // The id goes out with its lowest byte first, so the expected text is built in the same order
    // from whatever id was assigned.
    const std::string id = UnitWorld::Hex(
        {static_cast<std::uint8_t>(net & 0xFF), static_cast<std::uint8_t>((net >> 8) & 0xFF),
         static_cast<std::uint8_t>((net >> 16) & 0xFF), static_cast<std::uint8_t>(net >> 24)});
    // Drops whatever was queued while the bomber was set up, so that only the moves below are
    // compared.
    BLNetPacketPools::Host().Clear();
    // No camera: the floor, 100 + 1280 = 1380 (00 80 ac 44).
    bomber->SetPosition({1000.0f, 0.0f, 2000.0f});
    bomber->SetPosition({1000.05f, 0.0f, 2000.0f}); // under 0.1: nothing
    // Half a unit from the last position sent, so a second message goes out. Only the x bytes
    // differ: 1000.0 is 00 00 7a 44 and 1000.5 is 00 20 7a 44.
    bomber->SetPosition({1000.5f, 0.0f, 2000.0f});
    EXPECT_EQ(HostMessages(),
              (std::vector<std::string>{"5f " + id + " 00 00 7a 44 00 80 ac 44 00 00 fa 44",
                                        "5f " + id + " 00 20 7a 44 00 80 ac 44 00 00 fa 44"}));

    BLNetPacketPools::Host().Clear();
    bomber->m_pExplodeFrame = &Weapon; // the bomb bay at (10, 120, 20)
    bomber->m_fBombingRadius = 50.0f;
    bomber->m_vBombingPoint = D3DXVECTOR3(1000.0f, 0.0f, 2500.0f);
    // The target is about 500 away, well in reach, so this one frame drops both bombs and sends a
    // message for each. Without a camera the model and match heights agree, so the bay's position
    // goes out unchanged.
    Frame(bomber, 0.0f);
    const auto& sent = BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame);
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(App.m_Effects.size(), 2u);
    std::size_t i = 0;
    for (BLTracerBullet* bomb : App.m_Effects) {
        const std::vector<std::uint8_t>& bytes = sent[i++];
        // One byte for the message number (ad is 173), four for the id, then two points of three
        // floats: where the bomb starts and where it lands.
        ASSERT_EQ(bytes.size(), 1u + 4u + 24u);
        EXPECT_EQ(UnitWorld::Hex({bytes.begin(), bytes.begin() + 17}),
                  "ad " + id + " 00 00 20 41 00 00 f0 42 00 00 a0 41");
        EXPECT_EQ(FloatAt(bytes, 17), bomb->m_vTarget.x);
        EXPECT_EQ(FloatAt(bytes, 21), bomb->m_vTarget.y);
        EXPECT_EQ(FloatAt(bytes, 25), bomb->m_vTarget.z);
    }
}

TEST_F(AircraftTest, ThePeersBombOnlyShowsAndABadOneIsRefused) {
    // Builds only the six floats of the two points. The handler is given the message after its
    // number and id have been read.
    auto body = [](std::initializer_list<float> values) {
        BitStream stream;
        for (float value : values)
            stream.Write(value);
        return stream;
    };
    BitStream good = body({10.0f, 1500.0f, 20.0f, 900.0f, 0.0f, 800.0f});
    EXPECT_TRUE(BLRussianSu::HandleBombMessage(good));
    ASSERT_EQ(App.m_Effects.size(), 1u);
    BLTracerBullet* bomb = App.m_Effects.front();
    // The bomb from a peer has no shooter: it is there to be seen, not to be credited to a unit.
    EXPECT_EQ(bomb->m_pShooter, nullptr);
    EXPECT_EQ(bomb->m_vTarget, D3DXVECTOR3(900.0f, 0.0f, 800.0f));
    EXPECT_NE(dynamic_cast<BLExplosionAirStrike*>(bomb->m_pExplosion), nullptr);
    BitStream nan = body({10.0f, std::nanf(""), 20.0f, 900.0f, 0.0f, 800.0f});
    BitStream infinite = body({10.0f, 1500.0f, 20.0f, 900.0f, INFINITY, 800.0f});
    BitStream shortBody = body({10.0f, 1500.0f, 20.0f, 900.0f});
    // The bad values sit in different points, one in the start and one in the target, so both must
    // be checked. The short body has only four of the six floats and must be refused too.
    for (BitStream* bad : {&nan, &infinite, &shortBody})
        EXPECT_FALSE(BLRussianSu::HandleBombMessage(*bad));
    // A refused message must leave nothing behind: the one bomb is still that of the good message.
    EXPECT_EQ(App.m_Effects.size(), 1u);
}

} // namespace
