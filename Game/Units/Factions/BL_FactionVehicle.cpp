// The armoured faction classes' shared bodies (BL_FactionVehicle.h).
#include "Units/Factions/BL_FactionVehicle.h"

#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Types/BL_BigUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// Fires, lights and sets up armoured units through free functions that keep no state: the caller
// passes in the unit, its frames, its fired flag and its descriptor handles. CannonRender checks
// that a shot is due, launches a shell, sets the flag and starts flash, smoke, trail and light at
// the same frame. FireBarrel does much the same with a ballistic shell but leaves the timing to
// its caller. Frames have to be looked up and descriptors loaded before the shot functions are
// given them.
constexpr float TrackSize = 900.0f;
constexpr float TrackSpacing = 0.2f;
constexpr float ShellGravity = 3000.0f;
constexpr float LightRed = 255.0f, LightGreen = 255.0f, LightBlue = 170.0f;
constexpr float LightAlpha = 180.0f;
constexpr float CannonSpeed = 10000.0f;
constexpr float CannonFlashScale = 6.0f;
constexpr float BarrelSlope = 0.3f;
constexpr float BarrelFlashScale = 7.0f;

} // namespace

void BLFactionVehicle::SetUpTracked(BLBigUnit& unit, int unitType, int speciesState,
                                    int damageKind) {
    unit.m_iUnitType = unitType;
    unit.m_iFootprintRadius = 1;
    unit.m_iUnitKind = BLUnitKind::Vehicle;
    unit.m_iSpeciesState = speciesState;
    unit.m_iDamageKind = damageKind;
    unit.m_strTrackTexture = "Traces_Tank_CM.dds";
    unit.m_fTrackDecalSize = TrackSize;
    unit.m_fTrackSpacing = TrackSpacing;
}

// Each loader fills one handle, so a class loads just the effects it uses and the other handles
// stay at -1.
void BLFactionVehicle::LoadShotSmoke(Descriptors& descriptors) {
    BLEffects::LoadDescriptor(descriptors.ShotSmokeBig, "Media/ParticleSystems/SHOT_SMOKE_BIG.xml");
}

void BLFactionVehicle::LoadSmokeTrail(Descriptors& descriptors) {
    BLEffects::LoadDescriptor(descriptors.SmokeTrail,
                              "Media/ParticleSystems/FIRE_SHOT_SMOKE_TRAIL.xml");
}

void BLFactionVehicle::LoadFireShotBig(Descriptors& descriptors) {
    BLEffects::LoadDescriptor(descriptors.FireShotBig, "Media/ParticleSystems/FIRE_SHOT_BIG.xml");
}

void BLFactionVehicle::LoadFlame(Descriptors& descriptors) {
    BLEffects::LoadDescriptor(descriptors.Flame, "Media/ParticleSystems/FLAME_SHOT.xml");
}

BLTracerBullet* BLFactionVehicle::FireCannonShell(BLUnit& unit, const D3DXVECTOR3& from,
                                                  const D3DXVECTOR3& to, float speed) {
    // Without a spawner nothing is launched, so a caller that uses the result has to check for
    // null.
    if (!g_pEffectSpawner)
        return nullptr;
    BLTracerBullet* shell = g_pEffectSpawner->FireTracerBullet(from, to, speed);
    shell->SetExplosion(new BLExplosionTankShell);
    BLFactionShot::SetOwner(*shell, unit);
    // The shell flies unseen.
    shell->m_pEntity = nullptr;
    return shell;
}

BLTracerBullet* BLFactionVehicle::FireGuidedRocket(BLUnit& unit, const D3DXMATRIX& frame,
                                                   const D3DXVECTOR3& to, float speed,
                                                   bool bigExplosion, int damageKind) {
    if (!g_pEffectSpawner)
        return nullptr;
    BLTracerRocket* rocket =
        g_pEffectSpawner->FireTankShell(BLFactionShot::FramePosition(frame), to, speed, false);
    // The enemy is read at the moment of launch. It may be null, and then the rocket has just the
    // point it was fired at.
    rocket->m_pTargetUnit = unit.GetCurrentEnemy();
    BLFactionShot::SetOwner(*rocket, unit);
    if (bigExplosion)
        rocket->SetExplosion(new BLExplosionAirBig);
    else
        rocket->SetExplosion(new BLExplosionAir);
    rocket->m_iDamageKind = damageKind;
    // The third row of the matrix is the frame's z axis in world space. A scaled frame stretches
    // it, so it is brought to unit length: (0, 0, 2) has length 2 and becomes (0, 0, 1).
    D3DXVECTOR3 forward(frame._31, frame._32, frame._33);
    const float length = D3DXVec3Length(&forward);
    // A zero or non-finite length would spoil the direction, so in that case the rocket keeps the
    // one it got from the spawner.
    if (std::isfinite(length) && length > 0.0f)
        rocket->m_vDirection = forward / length;
    return rocket;
}

void BLFactionVehicle::FireArtillery(BLUnit& unit, const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                     float slope) {
    if (!g_pEffectSpawner)
        return;
    BLArtilleryShell* shell = g_pEffectSpawner->FireArtilleryShell(from, to, ShellGravity, slope);
    BLFactionShot::SetOwner(*shell, unit);
}

bool BLFactionVehicle::FindBarrels(BLUnit& unit, D3DXMATRIX*& right, D3DXMATRIX*& left,
                                   Descriptors& descriptors) {
    // The result is held back so that both descriptors are loaded even when a barrel is missing.
    const bool found =
        FindFrames(unit, {{&right, "dummy_cannon_prim_R"}, {&left, "dummy_cannon_prim_L"}});
    LoadShotSmoke(descriptors);
    LoadSmokeTrail(descriptors);
    return found;
}

// Checks neither pass, shot time nor a fired flag: each call is one shot, so the caller must limit
// the calls.
void BLFactionVehicle::FireBarrel(BLUnit& unit, const D3DXMATRIX& barrel, const D3DXVECTOR3& target,
                                  const Descriptors& descriptors) {
    FireArtillery(unit, BLFactionShot::FramePosition(barrel), target, BarrelSlope);
    ShowFlash(unit, barrel, BarrelFlashScale);
    BLFactionShot::StartEmitterAtFrame(unit, descriptors.ShotSmokeBig, barrel, false);
    BLFactionShot::StartEmitterAtFrame(unit, descriptors.SmokeTrail, barrel, true);
    ShowLight(unit, barrel, LightFade);
}

D3DXVECTOR3 BLFactionVehicle::OffsetAim(const BLUnit& unit, const D3DXMATRIX& frame, float lift) {
    D3DXVECTOR3 aim = BLFactionShot::AimPoint(unit, lift);
    const D3DXVECTOR3 position = unit.GetPosition();
    // With the unit at x 100 and the frame at x 130, the aim moves by 30 in x, so the shot runs
    // parallel to one from the unit's centre. Height is left as AimPoint gave it.
    aim.x += frame._41 - position.x;
    aim.z += frame._43 - position.z;
    return aim;
}

void BLFactionVehicle::ShowLight(BLUnit& unit, const D3DXMATRIX& frame, float fade) {
    // The light is drawn through the unit's model, so a unit without one shows none.
    if (!unit.m_bDrawn || !unit.m_pModel)
        return;
    unit.m_pModel->ShowGroundDecal(LightRed, LightGreen, LightBlue, LightAlpha,
                                   BLFactionShot::FramePosition(frame), fade);
}

void BLFactionVehicle::ShowFlash(BLUnit& unit, const D3DXMATRIX& frame, float scale) {
    // The animator owns the flash; without one nothing would end it.
    if (unit.m_bDrawn && g_pBLAnimator)
        SEFireShot::StartAtFrame(SEFireShot::Allocate(), frame, BLFactionShot::FlashSeconds, scale,
                                 true);
}

void BLFactionVehicle::CannonRender(BLUnit& unit, int pass, const D3DXMATRIX* frame, bool& fired,
                                    float shotTime, bool anyRanged,
                                    const Descriptors& descriptors) {
    // With anyRanged clear just slot 10 gets through; with it set, MayShoot alone decides.
    if (!BLFactionShot::MayShoot(unit, pass) || (!anyRanged && unit.m_iCurrentSlot != 10))
        return;
    // The first render past shotTime fires, and the flag holds back later ones until the caller
    // clears it. A missing frame leaves the flag clear.
    if (!frame || fired || !unit.IsAnimationTimePassed(shotTime))
        return;
    FireCannonShell(unit, BLFactionShot::FramePosition(*frame), BLFactionShot::AimPoint(unit, 0.0f),
                    CannonSpeed);
    // Set whether or not a shell was created, so a missing spawner still uses up the cycle and the
    // effects below still start.
    fired = true;
    ShowFlash(unit, *frame, CannonFlashScale);
    BLFactionShot::StartEmitterAtFrame(unit, descriptors.ShotSmokeBig, *frame, false);
    BLFactionShot::StartEmitterAtFrame(unit, descriptors.SmokeTrail, *frame, true);
    ShowLight(unit, *frame, LightFade);
}

float BLFactionVehicle::SpeedAgainst(const BLUnit& unit, float speed, int fastType) {
    const BLUnit* enemy = unit.GetCurrentEnemy();
    // A speed of 3000 becomes 6000 against fastType and stays 3000 against other types or with no
    // enemy.
    return enemy && enemy->m_iUnitType == fastType ? 2.0f * speed : speed;
}

bool BLFactionVehicle::FindFrames(
    BLUnit& unit, std::initializer_list<std::pair<D3DXMATRIX**, const char*>> frames) {
    bool all = true;
    for (const auto& [member, name] : frames) {
        *member = BLFactionShot::FindFrame(unit, name);
        // The look-up stands apart from this test, so a missing frame does not cut the loop short:
        // each pointer is written, with null for a frame not found. An empty list gives true.
        all = all && *member != nullptr;
    }
    return all;
}
