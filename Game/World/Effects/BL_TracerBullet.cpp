/*
 * Moves projectiles through their life: a shot is allocated, given its target and owner, launched,
 * updated each frame until m_bHit is set, then released. Each update asks UpdateStopTime first,
 * and a shot held by a zone or falling out of one skips its flight. Tracers and rockets share
 * UpdateFlight, while the shell computes its place on an arc from the elapsed time. An arrival in
 * flight ends in HitSequence, which spends the explosion, drops the trail and deals the splash
 * damage. Release is virtual because bullets and rockets go back to separate pools and a shell
 * deletes itself.
 */
#include "World/Effects/BL_TracerBullet.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_WorldUnits.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Terrain/ZK_Terrain.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_ProjectileLook.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

using Zelkor::ZK;

namespace {

constexpr const char* TrailPath = "Media\\ParticleSystems\\ROCKET_SMOKE_TRAIL.xml";
constexpr const char* FirePath = "Media\\ParticleSystems\\FireTorch.xml";

float GroundHeight(float x, float z) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

bool IsShownToPlayer(const BLUnit* unit) {
    return unit && !unit->IsHiddenFromLocalPlayer();
}

} // namespace

// ---- Tracer bullet ------------------------------------------------------------------------

BLTracerBullet::BLTracerBullet() {
    // The room is reserved again after DeleteAll, whose swap leaves the pool without capacity.
    if (s_Pool.capacity() < PoolReserve)
        s_Pool.reserve(PoolReserve);
}

BLTracerBullet::~BLTracerBullet() {
    RemoveTrail();
    delete m_pExplosion;
}

// A pooled bullet was cleared by Release, so the caller gets the same starting state from either
// path, apart from the fields Clear leaves alone.
BLTracerBullet* BLTracerBullet::Allocate() {
    if (s_Pool.empty())
        return new BLTracerBullet;
    BLTracerBullet* bullet = s_Pool.back();
    s_Pool.pop_back();
    return bullet;
}

void BLTracerBullet::Release() {
    Clear();
    s_Pool.push_back(this);
}

void BLTracerBullet::DeleteAll() {
    std::vector<BLTracerBullet*> pool;
    // The swap empties the static pool before the first destructor runs, and its memory goes with
    // the local vector.
    pool.swap(s_Pool);
    for (BLTracerBullet* bullet : pool)
        delete bullet;
}

// Position, target and damage kind keep their old values: Launch writes the first two, and
// SetOwner sets the damage kind together with the attacker type.
void BLTracerBullet::Clear() {
    m_vDirection = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_bHit = false;
    m_fSpeed = 0.0f;
    m_pShooter = nullptr;
    m_pTargetUnit = nullptr;
    m_bAlertPending = false;
    m_fAlertCountdown = 0.0f;
    m_bExplodeOnGround = false;
    m_iAttackerType = NoAttackerType;
    m_vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    m_vRotation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_pEntity = nullptr;
    SetExplosion(nullptr);
    m_fStreakLength = m_fStreakTargetLength = m_fStreakCurrentLength = 0.0f;
    m_bStoppable = true;
    m_bFrozen = m_bFalling = false;
    m_fDistance = 0.0f;
    m_bVisible = false;
    RemoveTrail();
}

void BLTracerBullet::SetExplosion(BLExplosion* explosion) {
    // Passing the explosion already held must not delete it, as the same pointer is kept.
    if (m_pExplosion != explosion)
        delete m_pExplosion;
    m_pExplosion = explosion;
}

void BLTracerBullet::AddEmitter(Zelkor::ZKEmitter* emitter) {
    // Null emitters are dropped here, so the loops over the trail can use their pointers untested.
    if (emitter)
        m_TrailEmitters.push_back(emitter);
}

// Reads m_pTargetUnit for the armour test, so the target has to be set before the owner.
void BLTracerBullet::SetOwner(BLUnit* unit) {
    if (!unit)
        return;
    m_iAttackerType = unit->m_iUnitType;
    m_iDamageKind = unit->m_iDamageKind;
    m_bStoppable = unit->m_bShotsStoppable;
    // Shots at armour class 4 are never held by a zone.
    if (m_pTargetUnit && m_pTargetUnit->m_iArmor == 4)
        m_bStoppable = false;
}

// Needs m_fStreakLength and the wanted m_vScale.x set beforehand, since it folds the scale into
// the target length and then zeroes it. A length of 200 at scale 1.5 gives a target of 300.
void BLTracerBullet::Reset() {
    m_fStreakTargetLength = m_fStreakLength * m_vScale.x;
    m_fStreakCurrentLength = 0.0f;
    m_vScale.x = 0.0f;
}

// Leaves the hit flag, the distance and the streak alone; a reused shot relies on Clear for those.
void BLTracerBullet::Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float speed,
                            bool scatter) {
    m_vPosition = from;
    m_vTarget = scatter ? BL_Util::RandomPointInHemisphere(to, 0.0f, 200.0f) : to;
    m_fSpeed = speed;
    m_vDirection = Normalised(m_vTarget - m_vPosition);
    m_vRotation = BL_Util::DirectionToAngles2(m_vDirection);
}

void BLTracerBullet::RemoveTrail() {
    for (Zelkor::ZKEmitter* emitter : m_TrailEmitters)
        BLEffects::RemoveEmitter(emitter);
    m_TrailEmitters.clear();
}

void BLTracerBullet::MoveTrail() {
    for (Zelkor::ZKEmitter* emitter : m_TrailEmitters)
        BLEffects::MoveEmitter(emitter, m_vPosition);
}

bool BLTracerBullet::UpdateStopTime() {
    if (!m_bStoppable)
        return false;
    // A falling shot is no longer tested against zones, so it cannot be caught a second time. The
    // nose turns down at 300 degrees a second, from level to -90 in 0.3 s. Reaching the ground
    // sets m_bHit without HitSequence, so there is no damage either.
    if (m_bFalling) {
        const float dt = BLEffects::FrameSeconds();
        m_vDirection = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
        m_vPosition.y -= FallSpeed * dt;
        m_vRotation.z = std::max(m_vRotation.z - 300.0f * dt, -90.0f);
        if (m_vPosition.y <= GroundHeight(m_vPosition.x, m_vPosition.z))
            m_bHit = true;
        return true;
    }
    const bool inside =
        g_pEffectSpawner && BLStopTime::AnyHolds(g_pEffectSpawner->m_StopTimeZones, m_vPosition);
    if (!m_bFrozen && inside) {
        m_bFrozen = true;
    } else if (m_bFrozen && !inside) {
        // This update only switches the state; the drop itself starts with the next one. A missing
        // effect spawner counts as being outside, so a frozen shot is then let go.
        m_bFrozen = false;
        m_bFalling = true;
        return true;
    }
    if (m_bFrozen) {
        // Runs on each frozen frame, but after the first the list is empty and nothing is left to
        // remove.
        RemoveTrail();
        return true;
    }
    return false;
}

void BLTracerBullet::Update() {
    if (!UpdateStopTime())
        UpdateFlight();
}

void BLTracerBullet::UpdateFlight() {
    // Sustained fire runs this for every shot each frame: the straight flight
    // stays here, the rarer steps (homing, the streak, the ground, the alert,
    // the hit, a trail) are called out.
    const float dt = BLEffects::FrameSeconds();
    // Homing comes before the move, so this step already uses the new direction and target.
    if (m_pTargetUnit)
        Home(dt);
    // The direction is a unit vector (a zero one hits at its first update),
    // so the step's length needs no square root on this per-frame path.
    const float stepLength = std::fabs(m_fSpeed * dt);
    if (m_fStreakLength > 0.0f && m_fStreakCurrentLength < m_fStreakTargetLength)
        GrowStreak(stepLength);
    m_fDistance += stepLength;
    m_vPosition += m_vDirection * (m_fSpeed * dt);
    // Passed the target in the ground plane; the sign needs no normalising.
    const D3DXVECTOR3 e = m_vTarget - m_vPosition;
    // With direction (1, 0, 0), a target at x = 100 and steps of 60, the product is 40 after the
    // first step and -20 after the second, which is the hit. Height plays no part, so a purely
    // vertical direction counts as arrived at once. The overshoot does no harm to the blast's
    // place, because EndFlightStep hits at m_vTarget.
    if (m_vDirection.x * e.x + m_vDirection.z * e.z <= 0.0f)
        m_bHit = true;
    if (m_bHit || m_bExplodeOnGround || m_bAlertPending || !m_TrailEmitters.empty())
        EndFlightStep(dt);
}

void BLTracerBullet::Home(float dt) {
    // While the unit cannot be targeted, the shot flies on towards the last known point.
    if (!m_pTargetUnit->IsTargetable())
        return;
    m_vTarget = m_pTargetUnit->GetPosition();
    const D3DXVECTOR3 d = Normalised(m_vTarget - m_vPosition);
    // Within about 8 degrees (cosine 0.99) the shot snaps onto the target line. Otherwise it is
    // nudged by a vector of length 2 * dt and normalised again: at 0.02 s a frame that is 0.04, a
    // turn of little more than 2 degrees at most. The result must stay a unit vector, as
    // UpdateFlight takes its step length from the speed alone.
    if (D3DXVec3Dot(&d, &m_vDirection) >= 0.99f)
        m_vDirection = d;
    else
        m_vDirection = Normalised(m_vDirection + Normalised(d - m_vDirection) * 2.0f * dt);
    m_vRotation = BL_Util::DirectionToAngles2(m_vDirection);
}

void BLTracerBullet::GrowStreak(float stepLength) {
    // With length 200 and target 300, a current length of 100 gives scale 0.5 and the full 300
    // gives 1.5, the scale Reset started from. The caller makes sure the divisor is above zero.
    m_fStreakCurrentLength = std::min(m_fStreakCurrentLength + stepLength, m_fStreakTargetLength);
    m_vScale.x = m_fStreakCurrentLength / m_fStreakLength;
}

void BLTracerBullet::EndFlightStep(float dt) {
    // The ground test comes first because it may move the target to the point of impact, which the
    // alert and the hit below then use. A shot that has already passed its target keeps that
    // target.
    if (m_bExplodeOnGround && !m_bHit) {
        const float ground = GroundHeight(m_vPosition.x, m_vPosition.z);
        if (m_vPosition.y <= ground) {
            m_vTarget = D3DXVECTOR3(m_vPosition.x, ground, m_vPosition.z);
            m_bHit = true;
        }
    }
    if (m_bAlertPending) {
        m_fAlertCountdown -= dt;
        if (m_fAlertCountdown <= 0.0f) {
            if (g_pWorldUnits)
                g_pWorldUnits->AlertUnitsNearSegment(m_vPosition, m_vTarget, AlertDistance);
            // Clearing the flag limits the alert to one per shot, even when there are no world
            // units to tell.
            m_bAlertPending = false;
        }
    }
    if (m_bHit)
        HitSequence(m_vTarget);
    else if (!m_TrailEmitters.empty())
        MoveTrail();
}

void BLTracerBullet::HitSequence(const D3DXVECTOR3& at) {
    // The enemy is the one the shooter has now, not m_pTargetUnit, and may be null.
    BLUnit* enemy = m_pShooter ? m_pShooter->GetCurrentEnemy() : nullptr;
    D3DXVECTOR3 point = at;
    // Without an explosion the arrival is at most a sound on a vehicle, but the splash damage
    // further down still applies.
    if (!m_pExplosion) {
        if (enemy && enemy->m_iUnitKind == BLUnitKind::Vehicle)
            BLEffects::PlayEffectSound(enemy->GetPosition(), ESK_ShellToIron, ESE_Explosion);
    } else {
        BLWater* water = g_pWorldScene ? g_pWorldScene->Water() : nullptr;
        // Water is tested at the original point. The building case follows and replaces the water
        // explosion if both apply.
        if (water && water->Splash(point, 0.0f, 0.0f))
            SetExplosion(new SEExplosionWater);
        // A shot at a building bursts big at one of its explosion points.
        auto* building = enemy && enemy->m_iUnitKind == BLUnitKind::Building
                             ? dynamic_cast<BLBuildingUnit*>(enemy)
                             : nullptr;
        if (building && !building->m_DamagePoints.empty()) {
            // The fourth row of the matrix holds the translation, so the burst and the splash
            // damage move to that point.
            const D3DXMATRIX* at =
                building->m_DamagePoints[PickRandomIndex(building->m_DamagePoints.size())];
            SetExplosion(new BLExplosionAirBig);
            point = D3DXVECTOR3(at->_41, at->_42, at->_43);
        }
        // The field is emptied before the hand-over, so neither SetExplosion nor the destructor
        // can delete an explosion that ExplodeAt has accepted.
        BLExplosion* explosion = m_pExplosion;
        m_pExplosion = nullptr;
        // A suppressed explosion stays ours: it goes here.
        if (!BLExplosion::ExplodeAt(explosion, point))
            delete explosion;
        if (BLEffects::IsInView(point) && g_pWorldScene && g_pWorldScene->Camera())
            g_pWorldScene->Camera()->Shake(5.0f, 0.5f);
    }
    RemoveTrail();
    // No damage comes from a shot without an attacker type, nor from one whose shooter is not
    // network controllable. A shot with no shooter passes this test.
    if (m_iAttackerType == NoAttackerType || (m_pShooter && !m_pShooter->IsNetworkControllable()))
        return;
    // Both damage hooks may be unset. A shot with a shooter falls back to the plain splash when
    // the shooter's hook is missing.
    if (m_pShooter && BLEffectDamage::ApplyShooterSplash)
        BLEffectDamage::ApplyShooterSplash(m_pShooter, m_iAttackerType, m_iDamageKind, point);
    else if (BLEffectDamage::ApplySplashDamage)
        BLEffectDamage::ApplySplashDamage(m_iAttackerType, m_iDamageKind, point);
}

void BLTracerBullet::UpdateVisibility() {
    bool visible = !g_pBLTerrain || g_pBLTerrain->IsPointVisible(m_vPosition) > 128;
    // One of the two being shown is enough to keep the shot visible. A shooter without an enemy
    // has to be shown itself, since a null unit counts as not shown.
    if (m_pShooter && !IsShownToPlayer(m_pShooter) &&
        !IsShownToPlayer(m_pShooter->GetCurrentEnemy()))
        visible = false;
    m_bVisible = visible;
    // The look is shared by every projectile of the kind: each one moves it
    // to itself and draws it at once.
    if (visible && !m_bHit && m_pEntity)
        BLProjectileLook::Draw(*m_pEntity, m_vPosition, m_vScale, m_vRotation);
    for (Zelkor::ZKEmitter* emitter : m_TrailEmitters)
        if (!g_pBLParticleSystemManager || emitter != g_pBLParticleSystemManager->m_pDummyEmitter)
            emitter->SetSkipUpdate(!visible);
}

// ---- Rocket -------------------------------------------------------------------------------

BLTracerRocket::~BLTracerRocket() {
    // Release leaves the light spot in place, so it lives until the rocket itself is destroyed.
    delete m_pLightSpot;
}

BLTracerRocket* BLTracerRocket::Allocate() {
    if (s_Pool.capacity() < PoolReserve)
        s_Pool.reserve(PoolReserve);
    if (s_Pool.empty())
        return new BLTracerRocket;
    BLTracerRocket* rocket = s_Pool.back();
    s_Pool.pop_back();
    return rocket;
}

void BLTracerRocket::Release() {
    Clear();
    s_Pool.push_back(this);
}

void BLTracerBullet::ReleaseFlying(std::list<BLTracerBullet*>& flying) {
    // Releasing has to come before the DeleteAll calls, which free what it has just put into the
    // pools. Shells delete themselves here, so their pointers in the list are dead until it is
    // cleared.
    for (BLTracerBullet* shot : flying)
        shot->Release();
    flying.clear();
    BLTracerBullet::DeleteAll();
    BLTracerRocket::DeleteAll();
    SEFireShot::DeleteAll();
}

void BLTracerRocket::DeleteAll() {
    std::vector<BLTracerRocket*> pool;
    pool.swap(s_Pool);
    for (BLTracerRocket* rocket : pool)
        delete rocket;
}

void BLTracerRocket::Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float speed,
                            bool scatter) {
    BLTracerBullet::Launch(from, to, speed, scatter);
    // A descriptor that fails to load gives -1, and the rocket then flies without that emitter.
    if (BLEffects::LoadDescriptor(s_iTrailTemplate, TrailPath) != -1)
        AddEmitter(BLEffects::EmitterAt(from, s_iTrailTemplate));
    if (BLEffects::LoadDescriptor(s_iFireTemplate, FirePath) != -1)
        AddEmitter(BLEffects::EmitterAt(from, s_iFireTemplate));
    BLEffects::PlayEffectSound(from, ESK_Bazuka, ESE_Fly);
    // Built at the first launch and reused by later ones, so only m_bAlive is set again each time.
    if (!m_pLightSpot) {
        m_pLightSpot = new BLStaticTerrainDecal;
        m_pLightSpot->Setup("LightDecal02.dds", "", "", 800.0f, 800.0f, 0.0f);
        m_pLightSpot->DisableLighting();
        // Setup without normal and parallax maps switches both mappings off.
        if (m_pLightSpot->m_pMaterial)
            m_pLightSpot->m_pMaterial->SetColor(255.0f, 200.0f, 75.0f);
    }
    m_pLightSpot->m_bAlive = true;
}

void BLTracerRocket::Update() {
    if (UpdateStopTime())
        return;
    UpdateFlight();
    // UpdateFlight has already run HitSequence for this hit; going on could set it off a second
    // time at the distance limit.
    if (m_bHit)
        return;
    const float ground = GroundHeight(m_vPosition.x, m_vPosition.z);
    if (m_pLightSpot && m_pLightSpot->m_pDecal && BLEffects::IsInView(m_vPosition) &&
        (!g_pBLTerrain || g_pBLTerrain->IsPointRevealed(m_vPosition, false))) {
        // Falls from 1 at the ground to 0 at a height of 1250. The alpha uses 2 * f - 1, so the
        // spot has already faded out at 625: a height of 250 gives f = 0.8 and an alpha of 153
        // times the pulse, which swings between 0.6 and 1.
        const float f = 1.0f - (m_vPosition.y - ground) * 0.0008f;
        if (f > 0.0f) {
            const float pulse = (0.5f + 0.5f * std::sin(100.0f * BLEffects::Now())) * 0.4f + 0.6f;
            m_pLightSpot->SetPosition(D3DXVECTOR3(m_vPosition.x, ground, m_vPosition.z));
            BLEffects::SetDecalAlpha(m_pLightSpot, std::max(0.0f, pulse * (2 * f - 1) * 255.0f));
            if (g_pBLTerrain)
                g_pBLTerrain->m_UnfoggedDecals.push_back(m_pLightSpot);
        }
    }
    // A rocket that has flown too far, such as one still chasing its unit, bursts where it is and
    // not at its target. UpdateFlight is over by now, so the hit is run directly.
    if (m_fDistance > BurstDistance) {
        m_bHit = true;
        HitSequence(m_vPosition);
    }
}

// ---- Artillery shell ----------------------------------------------------------------------

void BLArtilleryShell::Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float gravity,
                              float rise, bool trail) {
    m_vPosition = from;
    m_vTarget = D3DXVECTOR3(to.x, GroundHeight(to.x, to.z) + TargetLift, to.z);
    const D3DXVECTOR3 d = m_vTarget - from;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    m_vAcceleration = D3DXVECTOR3(0.0f, -gravity, 0.0f);
    const float below = d.y - h * rise;
    // v is the horizontal speed. Putting t = h / v into the height k * v * t - g * t * t / 2 = d.y
    // gives v * v = -g * h * h / (2 * below). With h = 1000, d.y = 0, k = 1 and g = 500, below is
    // -1000 and v is 500, a flight of 2 s.
    const float v = h > 0.0f && below < 0.0f ? std::sqrt(-0.5f * gravity * h * h / below) : 0.0f;
    // Also catches gravity that is zero or negative and a speed that is not finite. The zero
    // velocity avoids dividing by h when the target is straight above or below.
    m_bUnreachable = !(h > 0.0f && below < 0.0f && gravity > 0.0f && std::isfinite(v) && v > 0.0f);
    m_vStartVelocity = m_bUnreachable ? D3DXVECTOR3(0.0f, 0.0f, 0.0f)
                                      : D3DXVECTOR3(v * d.x / h, v * rise, v * d.z / h);
    m_vStart = from;
    m_fElapsed = 0.0f;
    if (trail) {
        if (BLEffects::LoadDescriptor(s_iTrailTemplate, TrailPath) != -1)
            AddEmitter(BLEffects::EmitterAt(from, s_iTrailTemplate));
        if (BLEffects::LoadDescriptor(s_iFireTemplate, FirePath) != -1)
            AddEmitter(BLEffects::EmitterAt(from, s_iFireTemplate));
        BLEffects::PlayEffectSound(from, ESK_Bazuka, ESE_Fly);
    }
}

void BLArtilleryShell::Update() {
    if (UpdateStopTime())
        return;
    if (m_bUnreachable) {
        m_bHit = true;
    } else {
        m_fElapsed += BLEffects::FrameSeconds();
        const D3DXVECTOR3 previous = m_vPosition;
        // The place is computed from the start and the total time, not added up, so frame length
        // does not bend the arc. Time held in a zone is not counted.
        m_vPosition =
            BL_Util::BallisticPosition(m_vAcceleration, m_vStartVelocity, m_vStart, m_fElapsed);
        // This is the step just made, not a unit vector as in the tracer's flight, hence the
        // normalising for the angles.
        m_vDirection = m_vPosition - previous;
        m_vRotation = BL_Util::DirectionToAngles2(Normalised(m_vDirection));
        // Assigned anew each update: the shell hits once it is less than 20 above the ground below
        // it, wherever that is, but the explosion goes to m_vTarget.
        m_bHit = m_vPosition.y < GroundHeight(m_vPosition.x, m_vPosition.z) + HitLift;
    }
    if (m_bHit) {
        // A shell given no explosion gets this one, so HitSequence takes its explosion branch.
        if (!m_pExplosion)
            SetExplosion(new BLExplosionTankShell);
        HitSequence(m_vTarget);
    } else {
        MoveTrail();
    }
}
