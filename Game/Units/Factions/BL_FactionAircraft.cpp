// The flying faction classes' shared bodies (BL_FactionAircraft.h).
#include "Units/Factions/BL_FactionAircraft.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_SoundCue.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_Water.h"

namespace {

// Ripples are made at the bottom of the water under the aircraft.
constexpr float RippleDepth = -100.0f;
constexpr float RippleStrength = 100.0f;
constexpr float RippleGrowth = 1000.0f;

} // namespace

// Species 4 is what TargetFlies looks for, so a unit set up here draws air explosions from
// FireRocket.
void BLFactionAircraft::SetUpFlying(BLUnit& unit, int unitType, int damageKind) {
    unit.m_iUnitType = unitType;
    unit.m_iFootprintRadius = -1;
    unit.m_bFootprintEnabled = false;
    unit.m_bShieldHide = false;
    unit.m_iUnitKind = BLUnitKind::Vehicle;
    unit.m_iSpeciesState = 4;
    unit.m_iDamageKind = damageKind;
}

void BLFactionAircraft::LoadShotSmoke(Descriptors& descriptors) {
    BLEffects::LoadDescriptor(descriptors.ShotSmoke, "Media/ParticleSystems/SHOT_SMOKE.xml");
}

void BLFactionAircraft::LoadTrails(Descriptors& descriptors) {
    BLEffects::LoadDescriptor(descriptors.Refraction, "Media/ParticleSystems/Refraction_Trail.xml");
    BLEffects::LoadDescriptor(descriptors.SmokeTrail, "Media/ParticleSystems/SMOKE_TRAIL.xml");
}

void BLFactionAircraft::LoadBlueTorch(Descriptors& descriptors) {
    BLEffects::LoadDescriptor(descriptors.BlueTorch, "Media/ParticleSystems/BlueTorch.xml");
}

// With a rate of 0.5 and 2 ticks the step is 1 degree: a moving unit goes from 19.5 to 20, not
// 20.5, and a unit at rest goes from 0.4 to 0, not below.
void BLFactionAircraft::UpdateTilt(BLUnit& unit, float& tilt, float rate, float ticks) {
    const float step = rate * ticks;
    if (unit.m_iUnitState == BLUnitState::Move) {
        tilt = std::min(tilt + step, MaxTilt);
        // The growing lean is only stored here; it shows when SetRotation is next called.
        return;
    }
    if (tilt > 0.0f) {
        tilt = std::max(tilt - step, 0.0f);
        // This is not a no-op: BLLeaningAircraft::SetRotation puts the lean in place of the first
        // angle, so the new tilt must be stored before the call.
        unit.SetRotation(unit.GetRotation());
    }
}

void BLFactionAircraft::UpdateRipples(const BLUnit& unit, float& timer) {
    if (!unit.m_bDrawn)
        return;
    timer += BLEffects::FrameSeconds();
    // The timer of BLLeaningAircraft starts at 0.5, so the first drawn frame that adds any time
    // raises a ripple at once. While the unit is not drawn, the timer stands still.
    if (timer <= RippleSeconds)
        return;
    const D3DXVECTOR3 position = unit.GetPosition();
    if (g_pWorldScene && g_pWorldScene->Water())
        g_pWorldScene->Water()->Splash(D3DXVECTOR3(position.x, RippleDepth, position.z),
                                       RippleStrength, RippleGrowth);
    // Reset even where there is no water, so the wait starts anew in either case.
    timer = 0.0f;
}

void BLFactionAircraft::UpdateTrails(const BLUnit& unit, std::initializer_list<Trail> trails) {
    const bool flying = unit.m_bDrawn && unit.m_iUnitState == BLUnitState::Move;
    for (const Trail& trail : trails) {
        if (!flying || !trail.Frame) {
            // The pointer is cleared with the removal; a stale one would be moved, not replaced,
            // when the unit flies again.
            BLEffects::RemoveEmitter(*trail.Emitter);
            *trail.Emitter = nullptr;
            continue;
        }
        const D3DXVECTOR3 at = BLFactionShot::FramePosition(*trail.Frame);
        // A new emitter is made at the frame's position, so it needs no move until the next frame.
        if (!*trail.Emitter)
            *trail.Emitter = BLEffects::EmitterAt(at, trail.Descriptor);
        else
            BLEffects::MoveEmitter(*trail.Emitter, at);
    }
}

void BLFactionAircraft::RemoveEmitters(std::initializer_list<Zelkor::ZKEmitter**> emitters) {
    for (Zelkor::ZKEmitter** emitter : emitters) {
        BLEffects::RemoveEmitter(*emitter);
        *emitter = nullptr;
    }
}

int BLFactionAircraft::VehicleEvent(int value) {
    // Values 1 and 2 both become 2; others pass unchanged, so 3 stays 3.
    return value == 1 || value == 2 ? 2 : value;
}

void BLFactionAircraft::ShotSmoke(const BLUnit& unit, const Descriptors& descriptors,
                                  const D3DXMATRIX& frame) {
    BLFactionShot::StartEmitterAtFrame(unit, descriptors.ShotSmoke, frame, false);
}

bool BLFactionAircraft::TargetFlies(const BLUnit& unit) {
    const BLUnit* enemy = unit.GetCurrentEnemy();
    // No current enemy counts as a target that does not fly.
    return enemy && enemy->m_iSpeciesState == 4;
}

BLTracerBullet* BLFactionAircraft::FireRocket(BLUnit& unit, const D3DXMATRIX& frame,
                                              const D3DXVECTOR3& to, float speed) {
    if (!g_pEffectSpawner)
        return nullptr;
    BLTracerRocket* rocket =
        g_pEffectSpawner->FireTankShell(BLFactionShot::FramePosition(frame), to, speed, false);
    // The rocket gets the enemy of the moment of firing, while the point it is sent to comes from
    // the caller.
    rocket->m_pTargetUnit = unit.GetCurrentEnemy();
    BLFactionShot::SetOwner(*rocket, unit);
    if (TargetFlies(unit))
        rocket->SetExplosion(new BLExplosionAir);
    D3DXVECTOR3 forward(frame._31, frame._32, frame._33);
    const float length = D3DXVec3Length(&forward);
    // The axis is scaled to length 1, so (0, 0, 2) becomes (0, 0, 1). A zero or non-finite axis
    // cannot be scaled, and the rocket then keeps the direction it was made with.
    if (std::isfinite(length) && length > 0.0f)
        rocket->m_vDirection = forward / length;
    return rocket;
}

void BLFactionAircraft::StartLoopSound(BLUnit& unit, int key) {
    constexpr int IdleKey = 3, IdleEvent = 12;
    if (key != IdleKey) {
        // The call names BLUnit on purpose: a virtual call would reach
        // BLLeaningAircraft::StartLoopSound, which calls this function, and never end.
        unit.BLUnit::StartLoopSound(key);
        return;
    }
    unit.WantLoop(key, unit.m_iUnitType, BLSoundCue::NoEffect, 0, IdleEvent);
}

// The base update runs first, so lean and ripples follow the state it leaves behind. They run
// whatever it returns, and its result is passed on.
bool BLLeaningAircraft::Update(float ticks) {
    const bool result = BLUnit::Update(ticks);
    BLFactionAircraft::UpdateTilt(*this, m_fTilt, m_fTiltRate, ticks);
    BLFactionAircraft::UpdateRipples(*this, m_fRippleTimer);
    return result;
}

void BLLeaningAircraft::SetRotation(const D3DXVECTOR3& angles) {
    // The caller's first angle is dropped in favour of the lean; only the other two are kept.
    BLUnit::SetRotation(D3DXVECTOR3(m_fTilt, angles.y, angles.z));
}

void BLLeaningAircraft::BroadcastEvent(int value, bool send) {
    BLUnit::BroadcastEvent(BLFactionAircraft::VehicleEvent(value), send);
}

void BLLeaningAircraft::StartLoopSound(int key) {
    BLFactionAircraft::StartLoopSound(*this, key);
}
