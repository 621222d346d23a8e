// Vehicles: the turret's turning table, its slow-down, the firing window
// with a moving target's lead, the return to rest, the hull's pitch, track
// spacing, smoke, fire and the explosion at the model's points, the
// destruction blast (not for a vehicle that faded away), no hit message, and
// message 129 as bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Squad.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Types/BL_BigUnit.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// A logic core that records the area hits it is asked for.
class AreaSpy : public BLAI {
public:
    struct Hit {
        BLUnit* Attacker;
        int Type, Kind;
        D3DXVECTOR3 Point;
        float Radius, Factor;
    };
    void ApplyAreaDamage(BLUnit* attacker, int type, int kind, const D3DXVECTOR3& point,
                         float radius, float factor) override {
        Hits.push_back({attacker, type, kind, point, radius, factor});
    }
    std::vector<Hit> Hits;
};

float g_Slope = 0.0f; // ground height per unit of z
float SlopedGround(float, float z) {
    return z * g_Slope;
}

const D3DXVECTOR3 Home(5000.0f, 0.0f, 5000.0f);

class BigUnitTest : public UnitWorld::Fixture {
protected:
    BigUnitTest() {
        LoadTemplates();
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<AreaSpy>();
        BLBigUnit::s_iSparksTemplate = BLBigUnit::s_iRefractionTemplate = -1;
        BLBigUnit::s_iBurnSmokeTemplate = BLBigUnit::s_iBurnFireTemplate = -1;
    }
    ~BigUnitTest() override {
        AI.reset();
        Process.m_pWorker = nullptr;
        g_Slope = 0.0f;
        BLBigUnit::s_iSparksTemplate = BLBigUnit::s_iRefractionTemplate = -1;
        BLBigUnit::s_iBurnSmokeTemplate = BLBigUnit::s_iBurnFireTemplate = -1;
    }
    // A tank (type 6) of the player at the point, its hull heading +z.
    BLBigUnit* Tank(int player, const D3DXVECTOR3& at = Home) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(6, "", player, true);
        App.m_Units.push_back(unit);
        auto* big = dynamic_cast<BLBigUnit*>(unit);
        EXPECT_NE(big, nullptr);
        big->SetPosition(at);
        big->m_fSightRange = 5000.0f;
        return big;
    }
    // An enemy tank the vehicle sees, in the direction of the yaw (degrees).
    BLBigUnit* EnemyAt(BLBigUnit* unit, float yawDegrees, float distance = 1000.0f) {
        const float yaw = D3DXToRadian(yawDegrees);
        BLBigUnit* enemy =
            Tank(1, Home + D3DXVECTOR3(std::sin(yaw), 0.0f, std::cos(yaw)) * distance);
        enemy->m_bWalkAnywhere = true; // nothing blocks the line of sight
        enemy->m_iVisibleBits = 3;
        unit->m_pEnemy = enemy;
        return enemy;
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<AreaSpy> AI;
};

TEST_F(BigUnitTest, TurretTurnsAtItsSpeedWithLongFramesClamped) {
    struct Case {
        float Ticks, Speed, Direction, Expected;
    };
    const Case cases[] = {
        {4.0f, 3.0f, 1.0f, -8.4f},  // longer than three ticks: 2.8 x speed
        {3.0f, 3.0f, 1.0f, -9.0f},  // exactly three ticks: 3 x speed
        {1.0f, 3.0f, -25.0f, 3.0f}, // only the sign of the direction counts
        {1.0f, 3.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        BLBigUnit* unit = Tank(0);
        unit->TurnTurretTowards(c.Ticks, c.Speed, c.Direction);
        EXPECT_NEAR(unit->m_fTurretAngle, c.Expected, 1e-4f) << c.Ticks << " " << c.Direction;
        EXPECT_NEAR(unit->m_pModel->m_vAttachedAngles.y, -c.Expected, 1e-4f);
    }
    // The angle stays within -180..180.
    BLBigUnit* unit = Tank(0);
    unit->m_fTurretAngle = 179.0f;
    unit->RotateTurret(3.0f);
    EXPECT_NEAR(unit->m_fTurretAngle, -178.0f, 1e-4f);
}

TEST_F(BigUnitTest, AimingSlowsDownOverTheLastTenDegrees) {
    struct Case {
        float Off, Step;
    };
    // 7 degrees off: 0.7 x speed; exactly 10: the full speed; far: full.
    for (const Case& c : {Case{7.0f, 2.1f}, Case{10.0f, 3.0f}, Case{90.0f, 3.0f}}) {
        BLBigUnit* unit = Tank(0);
        BLBigUnit* enemy = EnemyAt(unit, -c.Off);
        const float target = unit->GetTurretAngleTo(enemy->GetPosition());
        EXPECT_NEAR(target, c.Off, 1e-3f);
        unit->AimTurretAt(enemy, 1.0f);
        EXPECT_NEAR(unit->m_fTurretAngle, c.Step, 1e-3f) << c.Off;
        EXPECT_FALSE(unit->m_bTurretAtRest);
    }
    // Within 5 degrees the turret turns but stays at rest.
    BLBigUnit* unit = Tank(0);
    unit->AimTurretAt(EnemyAt(unit, -4.0f), 1.0f);
    EXPECT_TRUE(unit->m_bTurretAtRest);
    EXPECT_GT(unit->m_fTurretAngle, 0.0f);
}

TEST_F(BigUnitTest, FiresOnlyWithinFiveDegreesLeadingAMovingTarget) {
    BLBigUnit* unit = Tank(0);
    EXPECT_FALSE(unit->IsTurretAimed()); // nothing to aim at
    BLBigUnit* enemy = EnemyAt(unit, 0.0f);
    for (const auto& [angle, aimed] : std::vector<std::pair<float, bool>>{
             {5.0f, true}, {-5.0f, true}, {5.01f, false}, {-5.01f, false}, {0.0f, true}}) {
        unit->m_fTurretAngle = angle;
        EXPECT_EQ(unit->IsTurretAimed(), aimed) << angle;
    }
    // A target crossing at 10 units a tick (600 a second) to +x is led by
    // (0.1 + 0.3) x 60 x 10 = 240 units: aim at the point ahead of it, not
    // at it.
    enemy->SetRotation({0.0f, 90.0f, 0.0f});
    enemy->m_fSpeed = 600.0f;
    enemy->m_iUnitState = BLUnitState::Move;
    const float lead = -std::atan2(240.0f, 1000.0f) * 180.0f / D3DX_PI;
    unit->m_fTurretAngle = 0.0f;
    EXPECT_FALSE(unit->IsTurretAimed());
    unit->m_fTurretAngle = lead;
    EXPECT_TRUE(unit->IsTurretAimed());
    // An unseen target is no target.
    enemy->m_iUnitState = BLUnitState::Idle;
    unit->m_fTurretAngle = 0.0f;
    enemy->m_iVisibleBits = 0;
    unit->m_fSightRange = 500.0f;
    EXPECT_FALSE(unit->IsTurretAimed());
}

// The turret settles on the point the firing test wants: ahead of a moving
// target, so that a tank fires at a vehicle on the move (a turret that
// followed the target itself stayed behind that point for ever).
TEST_F(BigUnitTest, TurretSettlesAheadOfAMovingTargetAndFires) {
    BLBigUnit* unit = Tank(0);
    BLBigUnit* enemy = EnemyAt(unit, 0.0f);
    enemy->SetRotation({0.0f, 90.0f, 0.0f});
    enemy->m_fSpeed = 600.0f;
    enemy->m_iUnitState = BLUnitState::Move;
    for (int update = 0; update < 200 && !unit->IsTurretAimed(); ++update)
        unit->UpdateTurret(1.0f);
    EXPECT_TRUE(unit->IsTurretAimed());
    const float lead = -std::atan2(240.0f, 1000.0f) * 180.0f / D3DX_PI;
    EXPECT_NEAR(unit->m_fTurretAngle, lead, 5.0f);
}

// A shell is aimed where a moving enemy will be when it lands: ahead of it by
// the way it drives while the shell flies (10000 a second), not a speed's
// times further.
TEST_F(BigUnitTest, ShellsLeadAMovingEnemyByItsWayDuringTheFlight) {
    BLBigUnit* unit = Tank(0);
    BLBigUnit* enemy = EnemyAt(unit, 0.0f, 2000.0f);
    enemy->SetRotation({0.0f, 90.0f, 0.0f});
    enemy->m_vMoveDirection = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    enemy->m_fSpeed = 600.0f;
    enemy->m_pModel->m_fVelocity = 600.0f;
    enemy->m_iUnitState = BLUnitState::Move;
    D3DXVECTOR3 aim;
    unit->GetAimPoint(aim);
    // 600 a second for 2000 / 10000 of a second: 120 ahead, on flat ground.
    EXPECT_NEAR(aim.x - enemy->GetPosition().x, 120.0f, 1.0f);
    EXPECT_NEAR(aim.z, enemy->GetPosition().z, 1.0f);
}

TEST_F(BigUnitTest, TurretReturnsToRestAfterMoreThanTenQuietUpdates) {
    BLBigUnit* unit = Tank(0);
    unit->m_bTurretAtRest = false;
    unit->m_fTurretAngle = 30.0f;
    unit->m_iUnitState = BLUnitState::Idle;
    for (int update = 1; update <= 11; ++update) {
        unit->UpdateTurretRest(1.0f);
        ASSERT_EQ(unit->m_fTurretAngle, 30.0f) << update;
    }
    unit->UpdateTurretRest(1.0f); // the 12th: back towards 0 at full speed
    EXPECT_NEAR(unit->m_fTurretAngle, 27.0f, 1e-4f);
    // A change of state starts the count again.
    unit->m_iUnitState = BLUnitState::Move;
    unit->UpdateTurretRest(1.0f);
    EXPECT_NEAR(unit->m_fTurretAngle, 27.0f, 1e-4f);
    // Within 5 degrees of rest it stops where it is.
    unit->m_fTurretAngle = 4.0f;
    for (int update = 0; update < 12; ++update)
        unit->UpdateTurretRest(1.0f);
    EXPECT_TRUE(unit->m_bTurretAtRest);
    EXPECT_EQ(unit->m_fTurretAngle, 4.0f);
    // While attacking it never rests.
    unit->m_bTurretAtRest = false;
    unit->m_fTurretAngle = 40.0f;
    unit->m_iUnitState = BLUnitState::Attack;
    for (int update = 0; update < 20; ++update)
        unit->UpdateTurretRest(1.0f);
    EXPECT_EQ(unit->m_fTurretAngle, 40.0f);
}

TEST_F(BigUnitTest, UpdateAimsAtASeenEnemyElseRests) {
    BLBigUnit* unit = Tank(0);
    BLBigUnit* enemy = EnemyAt(unit, -90.0f);
    unit->UpdateTurret(1.0f);
    EXPECT_NEAR(unit->m_fTurretAngle, 3.0f, 1e-3f);
    enemy->m_iVisibleBits = 0;
    unit->m_fSightRange = 10.0f; // out of sight
    unit->m_iUnitState = BLUnitState::Idle;
    unit->m_fTurretAngle = 30.0f;
    for (int update = 0; update < 12; ++update)
        unit->UpdateTurret(1.0f);
    EXPECT_NEAR(unit->m_fTurretAngle, 27.0f, 1e-3f);
}

TEST_F(BigUnitTest, ALoadedVehicleTurnsItsTurretToItsEnemy) {
    BLBigUnit* unit = Tank(0);
    EnemyAt(unit, -90.0f);
    unit->ResolveReferences(nullptr);
    EXPECT_NEAR(unit->m_fTurretAngle, 90.0f, 1e-3f);
    EXPECT_NEAR(unit->m_pModel->m_vAttachedAngles.y, -90.0f, 1e-3f);
    // A squad with nobody left is no enemy.
    BLSquad empty;
    unit->m_pEnemy = &empty;
    unit->ResolveReferences(nullptr);
    EXPECT_EQ(unit->m_pEnemy, nullptr);
    EXPECT_NEAR(unit->m_fTurretAngle, 90.0f, 1e-3f);
}

TEST_F(BigUnitTest, HullPitchesWithTheGroundAndKeepsItsHeading) {
    AI->m_pHeightAt = SlopedGround;
    g_Slope = 1.0f; // 45 degrees up along +z
    BLBigUnit* unit = Tank(0);
    ASSERT_GT(unit->m_fCollisionRadius, 0.0f);
    const D3DXVECTOR3 uphill = unit->GetRotation();
    EXPECT_NEAR(std::fabs(uphill.x), 45.0f, 1e-2f);
    EXPECT_NEAR(uphill.y, 0.0f, 1e-3f);
    unit->SetRotation({0.0f, 90.0f, 0.0f}); // across the slope: level
    EXPECT_NEAR(unit->GetRotation().x, 0.0f, 1e-2f);
    EXPECT_NEAR(unit->GetRotation().y, 90.0f, 1e-2f);
    // Without a length the heading is kept as given.
    unit->m_fCollisionRadius = 0.0f;
    unit->SetRotation({0.0f, 30.0f, 0.0f});
    EXPECT_NEAR(unit->GetRotation().y, 30.0f, 1e-3f);
}

TEST_F(BigUnitTest, TheFirstTrackStepOnlyRecordsThenEveryFifthOfADecal) {
    BLBigUnit* unit = Tank(0);
    unit->m_strTrackTexture = "Traces_Tank_CM.dds";
    unit->m_fTrackDecalSize = 900.0f; // a step every 180
    unit->LayTrack();
    EXPECT_EQ(unit->m_vLastTrackPoint, Home);
    unit->SetPosition(Home + D3DXVECTOR3(0.0f, 0.0f, 179.0f));
    unit->LayTrack();
    EXPECT_EQ(unit->m_vLastTrackPoint, Home);
    EXPECT_NEAR(unit->m_fTrackDistance, 179.0f, 1e-3f);
    unit->SetPosition(Home + D3DXVECTOR3(0.0f, 0.0f, 180.0f));
    unit->LayTrack();
    EXPECT_EQ(unit->m_vLastTrackPoint, Home + D3DXVECTOR3(0.0f, 0.0f, 180.0f));
    EXPECT_EQ(unit->m_fTrackDistance, 0.0f);
}

TEST_F(BigUnitTest, VehicleModelsGiveTheTowerAndSixExplosionPoints) {
    for (int type : {5, 6, 8, 9, 34}) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", 0, true);
        App.m_Units.push_back(unit);
        auto* big = dynamic_cast<BLBigUnit*>(unit);
        ASSERT_NE(big, nullptr) << type;
        ASSERT_NE(big->m_pModel->m_pEntity, nullptr) << type;
        ASSERT_TRUE(big->m_bVisualsSetUp) << type; // set up once, when it was made
        EXPECT_FALSE(big->SetupVisuals());
        EXPECT_NE(big->m_pModel->m_pAttachedFrame, nullptr) << type;
        EXPECT_EQ(big->m_nExplodeDummies, 6u) << type;
        for (unsigned i = 0; i < big->m_nExplodeDummies; ++i)
            EXPECT_NE(big->m_apExplodeDummies[i], nullptr) << type << " " << i;
    }
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

TEST_F(BigUnitTest, LaunchersFireWithoutATurret) {
    const std::pair<int, bool> types[] = {
        {6, true}, {8, true}, {5, false}, {9, false}, {34, false}};
    for (const auto& [type, turret] : types) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", 0, true);
        App.m_Units.push_back(unit);
        auto* big = dynamic_cast<BLBigUnit*>(unit);
        ASSERT_NE(big, nullptr) << type;
        EXPECT_EQ(big->HasTurret(), turret) << type;
    }
}

TEST_F(BigUnitTest, EventsOneAndTwoGoOutAsTwo) {
    ConnectPeer(1);
    BLBigUnit* unit = Tank(0);
    BLNetPacketPools::Host().Clear();
    unit->BroadcastEvent(1, true);
    const std::vector<std::string> one = HostMessages();
    BLNetPacketPools::Host().Clear();
    unit->BroadcastEvent(2, true);
    EXPECT_EQ(HostMessages(), one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].substr(one[0].size() - 11), "02 00 00 00");
    App.BLNetMode = 0;
}

class BigUnitEffectsTest : public BigUnitTest {
protected:
    BigUnitEffectsTest() { Particles.CreateMaterials(); }
    int TemplateOf(Zelkor::ZKEmitter* emitter) {
        const auto found = Particles.m_EmitterTemplates.find(emitter);
        return found == Particles.m_EmitterTemplates.end() ? -1 : found->second;
    }
    // A tank with one explosion point.
    BLBigUnit* Wreckable() {
        BLBigUnit* unit = Tank(0);
        D3DXMatrixTranslation(&Point, 5000.0f, 120.0f, 5000.0f);
        unit->m_nExplodeDummies = 1;
        unit->m_apExplodeDummies[0] = &Point;
        unit->SetMaxHealth(300.0f);
        return unit;
    }
    BLParticleSystemManager Particles;
    D3DXMATRIX Point;
};

TEST_F(BigUnitEffectsTest, SmokesAtAThirdOfItsHealthWhenDrawn) {
    BLBigUnit* unit = Wreckable();
    unit->m_iUnitState = BLUnitState::Idle;
    unit->m_bDrawn = true;
    unit->m_fHealth = 100.0f;
    unit->UpdateDamageEffects();
    EXPECT_EQ(unit->m_apSmokeEmitters[0], nullptr);
    unit->m_fHealth = 99.99f;
    unit->UpdateDamageEffects();
    ASSERT_NE(unit->m_apSmokeEmitters[0], nullptr);
    EXPECT_EQ(TemplateOf(unit->m_apSmokeEmitters[0]), BLBigUnit::DamageSmokeTemplate);
    EXPECT_EQ(unit->m_apFireEmitters[0], nullptr);
    // Not drawn: the smoke goes and comes back when it is drawn again.
    unit->m_bDrawn = false;
    unit->UpdateDamageEffects();
    EXPECT_EQ(unit->m_apSmokeEmitters[0], nullptr);
    unit->m_bDrawn = true;
    unit->UpdateDamageEffects();
    EXPECT_NE(unit->m_apSmokeEmitters[0], nullptr);
    // Leaving the frame loop removes it.
    unit->SetOwnershipState(BLOwnership::Outside);
    EXPECT_EQ(unit->m_apSmokeEmitters[0], nullptr);
}

TEST_F(BigUnitEffectsTest, AWreckExplodesOnceAndBurnsWhileDrawn) {
    BLBigUnit* unit = Wreckable();
    unit->m_fHealth = 0.0f;
    unit->m_iUnitState = BLUnitState::Die;
    unit->m_bDrawn = true;
    unit->UpdateDamageEffects();
    EXPECT_FALSE(unit->m_bExplosionPending);
    EXPECT_NE(unit->m_apFireEmitters[0], nullptr);
    EXPECT_NE(unit->m_apSmokeEmitters[0], nullptr);
    EXPECT_NE(TemplateOf(unit->m_apSmokeEmitters[0]), BLBigUnit::DamageSmokeTemplate);
    unit->m_bDrawn = false;
    unit->UpdateDamageEffects();
    EXPECT_EQ(unit->m_apFireEmitters[0], nullptr);
    EXPECT_EQ(unit->m_apSmokeEmitters[0], nullptr);

    // Off screen at death: the explosion is missed, not kept for later.
    BLBigUnit* unseen = Wreckable();
    unseen->m_iUnitState = BLUnitState::Die;
    unseen->m_bDrawn = false;
    unseen->UpdateDamageEffects();
    EXPECT_FALSE(unseen->m_bExplosionPending);
    EXPECT_EQ(unseen->m_apFireEmitters[0], nullptr);
}

TEST_F(BigUnitEffectsTest, SmokeTurnsToWreckSmokeAtDeath) {
    BLBigUnit* unit = Wreckable();
    unit->m_bDrawn = true;
    unit->m_fHealth = 50.0f;
    unit->UpdateDamageEffects();
    ASSERT_EQ(TemplateOf(unit->m_apSmokeEmitters[0]), BLBigUnit::DamageSmokeTemplate);
    unit->m_iUnitState = BLUnitState::Die;
    unit->UpdateDamageEffects();
    ASSERT_NE(unit->m_apSmokeEmitters[0], nullptr);
    EXPECT_NE(TemplateOf(unit->m_apSmokeEmitters[0]), BLBigUnit::DamageSmokeTemplate);
}

TEST_F(BigUnitEffectsTest, OtherUnitsShareTheDestructionEffects) {
    BLBigUnit* unit = Wreckable();
    Zelkor::ZKEmitter* emitter = nullptr;
    bool pending = true;
    // Alive and whole: nothing; alive and hurt: smoke.
    unit->m_bDrawn = true;
    BLBigUnit::SpawnDestructionEffects(unit, &Point, pending, &emitter, true);
    EXPECT_EQ(emitter, nullptr);
    unit->m_fHealth = 50.0f;
    BLBigUnit::SpawnDestructionEffects(unit, &Point, pending, &emitter, true);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(TemplateOf(emitter), BLBigUnit::DamageSmokeTemplate);
    EXPECT_TRUE(pending);
    // Dead: the explosion once, the smoke turns to fire.
    unit->m_iUnitState = BLUnitState::Die;
    BLBigUnit::SpawnDestructionEffects(unit, &Point, pending, &emitter, true);
    EXPECT_FALSE(pending);
    ASSERT_NE(emitter, nullptr);
    EXPECT_NE(TemplateOf(emitter), BLBigUnit::DamageSmokeTemplate);
    // Out of sight: removed.
    unit->m_bDrawn = false;
    BLBigUnit::SpawnDestructionEffects(unit, &Point, pending, &emitter, true);
    EXPECT_EQ(emitter, nullptr);
}

TEST_F(BigUnitEffectsTest, WithoutExplosionPointsOnlyTheBlastRemains) {
    BLBigUnit* unit = Tank(0);
    unit->m_nExplodeDummies = 0;
    unit->m_iUnitState = BLUnitState::Die;
    unit->m_bDrawn = true;
    unit->m_fHealth = 0.0f;
    unit->UpdateDamageEffects();
    for (int i = 0; i < BLBigUnit::ExplodePoints; ++i) {
        EXPECT_EQ(unit->m_apSmokeEmitters[i], nullptr);
        EXPECT_EQ(unit->m_apFireEmitters[i], nullptr);
    }
    unit->OnKilled();
    ASSERT_EQ(AI->Hits.size(), 1u);
    const AreaSpy::Hit& hit = AI->Hits[0];
    EXPECT_EQ(hit.Attacker, nullptr);
    EXPECT_EQ(hit.Type, BLUnit::NoType);
    EXPECT_EQ(hit.Kind, 3); // an explosion
    EXPECT_EQ(hit.Point, Home);
    EXPECT_EQ(hit.Radius, 800.0f);
    EXPECT_EQ(hit.Factor, 100.0f);
}

// A wreck's blast shakes the view only as a recorded event, the same with or
// without a camera; presentation decides whether it is in sight.
TEST_F(BigUnitTest, ADeathRecordsOneShakeAtTheWreck) {
    BLBigUnit* unit = Tank(0);
    BLMatchEvents::Clear();
    unit->OnKilled();
    std::vector<BLMatchEvent> shakes = BLMatchEvents::Take();
    std::erase_if(shakes, [](const BLMatchEvent& event) {
        return event.What != BLMatchEvent::Kind::CameraShake;
    });
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0].At, unit->GetPosition());
    EXPECT_EQ(shakes[0].Strength, 30.0f);
    EXPECT_EQ(shakes[0].Seconds, 0.7f);
}

TEST_F(BigUnitTest, AVehicleThatFadedAwayDoesNoAreaDamage) {
    BLBigUnit* unit = Tank(0);
    unit->m_bExpired = true;
    unit->OnKilled();
    EXPECT_TRUE(AI->Hits.empty());
}

TEST_F(BigUnitTest, TurretMessageCarriesTheDeltaAndHitsSendNothing) {
    ConnectPeer(1);
    BLBigUnit* unit = Tank(0);
    ASSERT_EQ(unit->GetNetId(), 0x08000000u);
    unit->m_fTurretAngle = 10.0f;
    BLNetPacketPools::Host().Clear();
    unit->RotateTurret(2.5f);
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"81 00 00 00 08 00 00 20 40"});
    BLNetPacketPools::Host().Clear();
    unit->PlayHitEffect();
    EXPECT_TRUE(HostMessages().empty());
    App.BLNetMode = 0;
}

} // namespace
