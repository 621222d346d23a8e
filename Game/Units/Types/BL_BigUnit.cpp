// The vehicle base: turret, hull pitch, tracks, damage and destruction effects.
#include "Units/Types/BL_BigUnit.h"

#include <cmath>
#include <cstdio>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Squad.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Net/BitStream.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

constexpr float TicksPerSecond = 60.0f;
// A frame longer than three ticks turns the turret as if it lasted 2.8.
constexpr float LongFrameSeconds = 0.05f;
constexpr float LongFrameTicks = 2.8f;

// The fourth row of a Direct3D row-vector matrix holds its translation.
D3DXVECTOR3 TranslationOf(const D3DXMATRIX* matrix) {
    return D3DXVECTOR3(matrix->_41, matrix->_42, matrix->_43);
}

BLParticleSystemManager* Particles() {
    return g_pBLParticleSystemManager;
}

// Gives -1 both when there is no manager and when the manager does not list the emitter.
int TemplateOf(Zelkor::ZKEmitter* emitter) {
    BLParticleSystemManager* manager = Particles();
    if (!manager)
        return -1;
    const auto found = manager->m_EmitterTemplates.find(emitter);
    return found == manager->m_EmitterTemplates.end() ? -1 : found->second;
}

Zelkor::ZKEmitter* NewEmitter(int templateIndex) {
    BLParticleSystemManager* manager = Particles();
    return manager ? manager->CreateEmitter(nullptr, templateIndex) : nullptr;
}

// The reference lets the caller's slot be cleared together with the emitter, so no slot keeps a
// dangling pointer. Callers also pass slots that are already empty, as UpdateDamageEffects does
// for an undamaged vehicle.
void DropEmitter(Zelkor::ZKEmitter*& emitter) {
    BLEffects::RemoveEmitter(emitter);
    emitter = nullptr;
}

void PlaceEmitter(Zelkor::ZKEmitter* emitter, const D3DXVECTOR3& point) {
    BLParticleSystemManager* manager = Particles();
    // The manager's m_pDummyEmitter can come back from CreateEmitter in place of a real one; it is
    // left where it is.
    if (!emitter || (manager && emitter == manager->m_pDummyEmitter))
        return;
    BLEffects::MoveEmitter(emitter, point);
    // A moving emitter starts each update from its origin: it stays put there.
    emitter->Origin = point;
    emitter->SetSkipUpdate(false);
}

// A negative cache means not loaded yet. Once filled, later calls only return the index, so this
// can be called every frame; a cache that stays negative is tried again on the next call.
int LoadTemplate(int& cache, const char* file) {
    if (cache < 0 && Particles())
        BLEffects::LoadDescriptor(cache, std::string("Media/ParticleSystems/") + file);
    return cache;
}

// The explosion at a point, and for the first point the ground blast.
void Explode(BLUnit* unit, const D3DXVECTOR3& point, bool withBlastDecal) {
    if (Particles()) {
        Particles()->CreateEmitterAt(point, BLBigUnit::ExplosionTemplate);
        const int refraction =
            LoadTemplate(BLBigUnit::s_iRefractionTemplate, "Refraction_Explode.xml");
        if (refraction >= 0)
            Particles()->CreateEmitterAt(point, refraction);
    }
    // The decal depends on the terrain and not on the particle manager, so it is laid even when no
    // emitter could be made. It lies at the unit's position, not at the explosion point.
    if (!withBlastDecal || !g_pBLTerrain)
        return;
    auto* blast = new BLStaticTerrainDecal;
    blast->Setup("ExplosionWave.dds", "", "", 200.0f, 200.0f, 0.0f);
    blast->SetPosition(unit->GetPosition());
    BLEffects::SetDecalAlpha(blast, 250.0f);
    blast->m_fFadeSpeed = -12.0f;
    blast->m_fGrowthSpeed = 0.5f;
    BLEffects::AddGroundDecal(blast);
}

float GroundHeight(float x, float z) {
    return BLGroundHeight::At(x, z);
}

} // namespace

BLBigUnit::BLBigUnit() {
    // The template code in BLUnit overwrites this radius, with 0 when the key is absent, so 300
    // lasts only until a template or prototype is applied.
    m_fTurnRadius = 300.0f;
}

BLBigUnit::~BLBigUnit() {
    RemoveEffects();
}

// The slots are null afterwards, so calling this twice, on leaving the map and again in the
// destructor, does no harm. UpdateDamageEffects fills empty slots again if the vehicle is drawn
// and still qualifies.
void BLBigUnit::RemoveEffects() {
    for (int i = 0; i < ExplodePoints; ++i) {
        DropEmitter(m_apSmokeEmitters[i]);
        DropEmitter(m_apFireEmitters[i]);
    }
}

// ---- The turret ----

void BLBigUnit::RotateTurret(float delta) {
    // Taking the difference from zero keeps the angle wrapped instead of letting it grow with each
    // full turn. The model receives it negated, about the y axis.
    m_fTurretAngle = BL_Util::AngleDiffDegrees(0.0f, delta + m_fTurretAngle);
    if (m_pModel)
        m_pModel->m_vAttachedAngles = D3DXVECTOR3(0.0f, -m_fTurretAngle, 0.0f);
    // The peer receives the step and not the resulting angle, so both sides agree only while they
    // started from the same angle.
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageTurret, SendMode))
            stream->Write(delta);
}

void BLBigUnit::TurnTurretTowards(float ticks, float speed, float direction) {
    // Example: 6 ticks are 0.1 s, above 0.05 s, so the turret turns by 2.8 times the speed; 2
    // ticks are 0.033 s and count as 2.
    const float t = ticks / TicksPerSecond > LongFrameSeconds ? LongFrameTicks : ticks;
    // Only the sign of direction matters, and the step goes against it: a positive direction
    // lowers the turret angle, zero leaves it. Callers must pass current angle minus wanted angle.
    const float sign = direction == 0.0f ? 0.0f : (direction > 0.0f ? 1.0f : -1.0f);
    RotateTurret(-speed * t * sign);
}

// Brings an idle turret home. The delay counts calls spent in one unit state, not ticks, and
// restarts when the state changes. UpdateTurret calls this only while there is no visible target,
// so aiming does not advance the count.
void BLBigUnit::UpdateTurretRest(float ticks) {
    if (m_bTurretAtRest)
        return;
    if (m_iUnitState == m_nLastUnitState)
        m_fRestFrames += 1.0f;
    else
        m_fRestFrames = 0.0f;
    m_nLastUnitState = m_iUnitState;
    if ((m_iUnitState != BLUnitState::Idle && m_iUnitState != BLUnitState::Move) ||
        !(m_fRestFrames > RestDelay))
        return;
    if (std::fabs(m_fTurretAngle - GetTurretRestAngle()) < AimTolerance) {
        m_bTurretAtRest = true;
        return;
    }
    // The angle itself is the direction, so the turret turns towards zero: at 30 the step is
    // negative, at -30 positive.
    TurnTurretTowards(ticks, m_fTurretSpeed, m_fTurretAngle);
}

void BLBigUnit::SetOwnershipState(BLOwnership value) {
    SetOwnership(value, 1);
    if (value == BLOwnership::Outside)
        RemoveEffects();
}

namespace {

// Where the turret aims: a moving target is led by the way it drives while
// the shell flies.
D3DXVECTOR3 LeadPoint(const BLUnit* unit, const BLUnit* target) {
    D3DXVECTOR3 aim = target->GetPosition();
    if (target->m_iUnitState != BLUnitState::Move)
        return aim;
    // The distance is measured to where the target stands now; the lead is a single estimate and
    // is not refined for the flight to the new point.
    const float dist = BL_Util::DistanceXZ(unit->GetPosition(), aim);
    // The lead is the way the target drives in that many ticks: its speed is
    // in world units a second (led by a second's way a tick, the point lay
    // sixty times too far ahead, and no moving target was ever fired at).
    const float leadTime = (dist / 10000.0f + 0.3f) * TicksPerSecond;
    // Example: at distance 3000 the lead time is (0.3 + 0.3) * 60 = 36 ticks, or 0.6 s, so a
    // target with speed 200 and terrain factor 1 is led by 120 units.
    const float lead =
        leadTime * target->m_fSpeed / TicksPerSecond * target->GetTerrainSpeedFactor();
    const float yaw = D3DXToRadian(target->GetRotation().y);
    // A yaw of zero points along +z, hence the sine for x and the cosine for z.
    return aim + D3DXVECTOR3(std::sin(yaw), 0.0f, std::cos(yaw)) * lead;
}

} // namespace

// The result is relative to the hull: its heading minus the yaw to the point, brought into -180 to
// 180. With a heading of 170 and a yaw of -170 the raw 340 becomes -20. One correction is enough
// while the raw difference stays within 540 either way.
float BLBigUnit::GetTurretAngleTo(const D3DXVECTOR3& point) const {
    const float yaw = BL_Util::GetYawDegrees(point - GetPosition());
    float angle = GetRotation().y - yaw;
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle < -180.0f)
        angle += 360.0f;
    return angle;
}

void BLBigUnit::AimTurretAt(BLUnit* target, float ticks) {
    // The turret follows the point the firing test wants, ahead of a moving
    // target: aimed at where the target is, it would stay behind that point
    // and never fire at anything on the move.
    const float a = GetTurretAngleTo(LeadPoint(this, target));
    // The minus sign turns the difference into current minus wanted, the direction
    // TurnTurretTowards expects; without it the turret would turn away from the target.
    const float d = -BL_Util::AngleDiffDegrees(m_fTurretAngle, a);
    // Leaving the rest state here lets UpdateTurretRest bring the turret back once the target is
    // gone.
    if (std::fabs(d) > AimTolerance)
        m_bTurretAtRest = false;
    float speed = m_fTurretSpeed;
    // Close to the goal the speed falls in proportion to the angle left: at half of SlowDownAngle
    // it is halved. At full speed the turret could step past the goal and swing back.
    if (std::fabs(d) < SlowDownAngle)
        speed *= std::fabs(d / SlowDownAngle);
    TurnTurretTowards(ticks, speed, d);
}

namespace {

// A squad member's squad target, else its own; the pointed-at unit when
// there is no enemy.
BLUnit* TurretTarget(const BLUnit* unit) {
    if (BLUnit* enemy = unit->GetCurrentEnemy())
        return enemy;
    return unit->GetMousePointUnit();
}

} // namespace

bool BLBigUnit::IsTurretAimed() const {
    BLUnit* target = TurretTarget(this);
    if (!target || !CanSeeTarget(target))
        return false;
    // This must use the same lead point as AimTurretAt. If the two differed, the turret could
    // settle where this test fails and the unit would not count as aimed.
    const float a = GetTurretAngleTo(LeadPoint(this, target));
    return std::fabs(BL_Util::AngleDiffDegrees(m_fTurretAngle, a)) <= AimTolerance;
}

bool BLBigUnit::Update(float ticks) {
    // The base moves the vehicle first, so the turret aims from the new position. Its result is
    // passed on unchanged, and the turret is updated even when that result is false.
    const bool result = BLTransportUnit::Update(ticks);
    UpdateTurret(ticks);
    return result;
}

void BLBigUnit::UpdateTurret(float ticks) {
    BLUnit* target = TurretTarget(this);
    if (target && CanSeeTarget(target))
        AimTurretAt(target, ticks);
    else
        UpdateTurretRest(ticks);
}

void BLBigUnit::ResolveReferences(TXMLNode* node) {
    BLTransportUnit::ResolveReferences(node);
    // The base has to resolve the enemy first. A squad without members is dropped as an enemy, so
    // the turret is not turned towards it.
    if (auto* squad = dynamic_cast<BLSquad*>(m_pEnemy); squad && squad->GetMemberCount() == 0)
        m_pEnemy = nullptr;
    if (m_pEnemy) {
        // The turret is set straight onto the enemy's present position, without a lead or a
        // gradual turn. The zero rotation then hands the angle to the model.
        m_fTurretAngle = GetTurretAngleTo(m_pEnemy->GetPosition());
        RotateTurret(0.0f);
    }
}

// ---- Hull and tracks ----

void BLBigUnit::AlignToTerrain() {
    const float r = m_fCollisionRadius;
    // Without a length the hull has no front and back to pitch between, and
    // a zero direction would lose the heading. A saved game's rotation
    // already holds the pitch: recomputing it from the rounded heading would
    // not give back what was saved.
    if (!(r > 0.0f) || m_bRestoringState)
        return;
    const D3DXVECTOR3 p = GetPosition();
    const float yaw = D3DXToRadian(GetRotation().y);
    // The ground is sampled one collision radius ahead of and behind the centre. With a radius of
    // 150 and the front 30 higher, the slope is 30 over 300, a pitch of about 5.7 degrees.
    const float fx = p.x + std::sin(yaw) * r, fz = p.z + std::cos(yaw) * r;
    const float bx = p.x - std::sin(yaw) * r, bz = p.z - std::cos(yaw) * r;
    const float hf = GroundHeight(fx, fz), hb = GroundHeight(bx, bz);
    // The call must name BLUnit: this class's own SetRotation calls AlignToTerrain again and would
    // recurse without end.
    BLUnit::SetRotation(BL_Util::DirectionToAngles(D3DXVECTOR3(fx - bx, hf - hb, fz - bz)));
}

void BLBigUnit::LoadState(TXMLNode* node) {
    // The flag covers the whole base load, because the setters called during it reach
    // AlignToTerrain, which must leave the saved rotation alone.
    m_bRestoringState = true;
    BLTransportUnit::LoadState(node);
    m_bRestoringState = false;
}

// Each override that turns or moves the hull lets the base act first and then realigns, since the
// pitch depends on both the heading and the ground under the new place.
void BLBigUnit::SetRotation(const D3DXVECTOR3& angles) {
    BLTransportUnit::SetRotation(angles);
    AlignToTerrain();
}

void BLBigUnit::Rotate(const D3DXVECTOR3& delta) {
    BLTransportUnit::Rotate(delta);
    AlignToTerrain();
}

void BLBigUnit::Move(const D3DXVECTOR3& offset) {
    BLTransportUnit::Move(offset);
    AlignToTerrain();
}

void BLBigUnit::SetPosition(const D3DXVECTOR3& position) {
    BLTransportUnit::SetPosition(position);
    AlignToTerrain();
}

void BLBigUnit::UpdateMovement(float ticks) {
    BLTransportUnit::UpdateMovement(ticks);
    if (!m_strTrackTexture.empty() && !m_bHidden)
        LayTrack();
}

void BLBigUnit::LayTrack() {
    const D3DXVECTOR3 p = GetPosition();
    // The zero vector marks that no point has been recorded yet; the first call only stores a
    // start and lays nothing.
    if (m_vLastTrackPoint == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
        m_vLastTrackPoint = p;
        m_fLastTrackYaw = GetRotation().y;
        return;
    }
    m_fTrackDistance = BL_Util::DistanceXZ(m_vLastTrackPoint, p);
    // The spacing is a multiple of the decal size: with a spacing of 0.5 and a size of 100, one
    // track is laid every 50 units.
    if (m_fTrackDistance < m_fTrackSpacing * m_fTrackDecalSize)
        return;
    // Without ground the terrain would refuse the decal.
    if (g_pBLTerrain) {
        auto* track = new BLStaticTerrainDecal;
        track->Setup(m_strTrackTexture, "", "", m_fTrackDecalSize, m_fTrackDecalSize, 0.0f);
        // The decal goes to the previous point with the heading held there, so it lies behind the
        // vehicle and not under it.
        track->SetPosition(m_vLastTrackPoint);
        track->Rotate(m_fLastTrackYaw);
        BLEffects::SetDecalAlpha(track, 255.0f);
        track->m_fFadeSpeed = -1.2f;
        BLEffects::AddGroundDecal(track);
    }
    m_fTrackDistance = 0.0f;
    // The point moves on even when there was no terrain to mark, so the distance does not pile up.
    m_vLastTrackPoint = p;
    m_fLastTrackYaw = GetRotation().y;
}

// ---- Visuals and effects ----

bool BLBigUnit::SetupVisuals() {
    // The two turrets take the building's set-up.
    if (!IsType(BLUnitTypeId::RussianTurret) && !IsType(BLUnitTypeId::ChineseTurret) &&
        !BLTransportUnit::SetupVisuals())
        return false;
    Zelkor::ZKEntityX* entity = m_pModel ? m_pModel->m_pEntity : nullptr;
    if (m_pModel)
        m_pModel->m_pAttachedFrame = entity ? entity->GetFrameByName("tower") : nullptr;
    LoadTemplate(s_iSparksTemplate, "DAMAGE_SPARKS.xml");
    // The explosion points are optional: the search ends quietly at the
    // first one the model lacks.
    m_nExplodeDummies = 0;
    // The names run dummy_explode, dummy_explode_01, dummy_explode_02 and so on. A gap ends the
    // search, so points numbered after it are not used.
    for (int i = 0; i < ExplodePoints; ++i) {
        char name[32];
        if (i == 0)
            std::snprintf(name, sizeof name, "dummy_explode");
        else
            std::snprintf(name, sizeof name, "%s_%02d", "dummy_explode", i);
        D3DXMATRIX* matrix = entity ? entity->GetFrameCombinedMatrixByName(name) : nullptr;
        // The pointer leads into the model's entity and is read again each frame, which lets the
        // effects follow the hull. Replacing the model after this leaves the pointers stale, so
        // InitFromPrototype, which deletes the old model, has to come first.
        m_apExplodeDummies[i] = matrix;
        if (!matrix)
            break;
        ++m_nExplodeDummies;
    }
    return true;
}

void BLBigUnit::Render(int pass, float ticks) {
    // The base must draw first: BLUnit::Render sets m_bDrawn in pass 0, and the effects depend on
    // it. Limiting them to that pass updates them once per frame.
    BLTransportUnit::Render(pass, ticks);
    if (pass == 0)
        UpdateDamageEffects();
}

// Runs through the explosion points, each with its own smoke and fire slot. Emitters are made when
// the condition starts to hold, moved along every frame, and dropped as soon as the vehicle is no
// longer drawn.
void BLBigUnit::UpdateDamageEffects() {
    const bool dead = m_iUnitState == BLUnitState::Die;
    const bool smoking = m_bDrawn && m_fHealth <= SmokeShare * m_fMaxHealth;
    const int burnSmoke = dead ? LoadTemplate(s_iBurnSmokeTemplate, "BURN_SMOKE_BIG.xml") : -1;
    for (unsigned i = 0; i < m_nExplodeDummies && i < unsigned(ExplodePoints); ++i) {
        const D3DXVECTOR3 q = TranslationOf(m_apExplodeDummies[i]);
        if (dead && m_bExplosionPending) {
            if (m_bDrawn)
                Explode(this, q, i == 0);
            // Off screen the explosion is missed, not kept for later.
            if (i + 1 == m_nExplodeDummies)
                m_bExplosionPending = false;
        }
        Zelkor::ZKEmitter*& smoke = m_apSmokeEmitters[i];
        if (smoking) {
            // A vehicle that was already smoking when it died still holds the damage smoke.
            // Comparing templates finds this, and the slot is emptied so that the burning smoke
            // takes its place below.
            if (smoke && dead && TemplateOf(smoke) != burnSmoke)
                DropEmitter(smoke);
            if (!smoke)
                smoke = NewEmitter(dead ? burnSmoke : DamageSmokeTemplate);
            PlaceEmitter(smoke, q);
        } else {
            DropEmitter(smoke);
        }
        Zelkor::ZKEmitter*& fire = m_apFireEmitters[i];
        // Fire asks only for a drawn, dead vehicle; health plays no part.
        if (m_bDrawn && dead) {
            if (!fire)
                fire = NewEmitter(LoadTemplate(s_iBurnFireTemplate, "BurnFire.xml"));
            PlaceEmitter(fire, q);
        } else {
            DropEmitter(fire);
        }
    }
}

// Does for one matrix of any unit what UpdateDamageEffects does for a vehicle's points. The caller
// owns the pending flag and the emitter slot, which must persist between calls; a null slot asks
// for the explosion alone. Here the single slot changes from damage smoke to fire on death.
void BLBigUnit::SpawnDestructionEffects(BLUnit* unit, const D3DXMATRIX* matrix, bool& pending,
                                        Zelkor::ZKEmitter** emitter, bool withBlastDecal) {
    if (!unit || !matrix)
        return;
    const D3DXVECTOR3 q = TranslationOf(matrix);
    const bool dead = unit->m_iUnitState == BLUnitState::Die;
    const int burnFire = LoadTemplate(s_iBurnFireTemplate, "BurnFire.xml");
    LoadTemplate(s_iRefractionTemplate, "Refraction_Explode.xml");
    if (dead && pending) {
        if (unit->m_bDrawn)
            Explode(unit, q, withBlastDecal);
        // Cleared even when the unit is not drawn, so an explosion off screen is skipped rather
        // than shown later.
        pending = false;
    }
    if (!emitter)
        return;
    if (unit->m_bDrawn && unit->m_fHealth <= SmokeShare * unit->m_fMaxHealth) {
        if (*emitter && dead && TemplateOf(*emitter) != burnFire)
            DropEmitter(*emitter);
        if (!*emitter)
            *emitter = NewEmitter(dead ? burnFire : DamageSmokeTemplate);
        PlaceEmitter(*emitter, q);
    } else {
        DropEmitter(*emitter);
    }
}

void BLBigUnit::PlayHitEffect() {
    // No message 115: the sparks are the vehicle's own.
    BLParticleSystemManager* manager = Particles();
    const int sparks = LoadTemplate(s_iSparksTemplate, "DAMAGE_SPARKS.xml");
    if (!manager || sparks < 0)
        return;
    Zelkor::ZKMath& random = Zelkor::ZK.Math;
    for (int i = 0; i < 3; ++i) {
        // Each of the three bursts starts up to 100 units to either side on x and z and 150 to 250
        // above the unit's position.
        const D3DXVECTOR3 at = GetPosition() + D3DXVECTOR3(random.GetRandomMinMax(-100.0f, 100.0f),
                                                           random.GetRandomMinMax(150.0f, 250.0f),
                                                           random.GetRandomMinMax(-100.0f, 100.0f));
        D3DXMATRIX rotation;
        Zelkor::ZK.MatrixRotate(&rotation, D3DXVECTOR3(random.GetRandomMinMax(30.0f, 60.0f),
                                                       random.GetRandomMinMax(0.0f, 360.0f), 0.0f));
        Zelkor::ZKEmitter* emitter = manager->CreateEmitter(&rotation, sparks);
        // CreateEmitter received only a rotation, so the place is set here, in the current and
        // previous positions as well as the origin, to keep them in agreement from the start.
        if (emitter && emitter != manager->m_pDummyEmitter)
            emitter->CurrentPosition = emitter->PreviousPosition = emitter->Origin = at;
    }
}

// ---- Death and timers ----

void BLBigUnit::OnKilled() {
    BLTransportUnit::OnKilled();
    // A vehicle that faded away leaves no wreck to blow up.
    if (!m_bExpired && g_pBLAI)
        g_pBLAI->ApplyAreaDamage(nullptr, NoType, 3, GetPosition(), 800.0f, 100.0f);
    // The shake lies outside the condition above, so a vehicle that faded away causes it too.
    BLMatchEvents::Shake(GetPosition(), 30.0f, 0.7f);
}

void BLBigUnit::UpdateTimers(float seconds) {
    BLTransportUnit::UpdateTimers(seconds);
    ClearVehiclePath(this);
}

void BLBigUnit::BroadcastEvent(int value, bool send) {
    // Events 1 and 2 both go to the base as 2; other values pass unchanged, so 3 stays 3.
    BLTransportUnit::BroadcastEvent(value == 1 || value == 2 ? 2 : value, send);
}
