// The turret base and the Russian turret's weapons, idle sound and graph.
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Factions/SE_RussianTurret.h"

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Units/Factions/BL_FactionGraphs.h"
#include "Units/Factions/BL_FactionShot.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Effects/SE_FireShot.h"

namespace {

namespace SERussianTurretFile {

// Combines a building and a vehicle into a fixed turret, then arms it with twin guns and a rocket.
// SETurret chooses which base handles each step: loading, set-up and copying go through the
// building, the logic step through the vehicle. SERussianTurret picks a weapon by target in
// ChooseFarAttackSlot; the resulting animation slot decides what Render fires. The gun timer and
// the rocket mark carry over between frames until EndSpecialAttack resets them for the next
// attack.
constexpr float TicksPerSecond = 60.0f;
constexpr float GunFlashScale = 3.0f;

} // namespace SERussianTurretFile

constexpr int GunAction = 10;
constexpr int RocketAction = 11;
constexpr float RocketFlashScale = 6.0f;
// About 0.208 s, frame 5 of an animation at 24 frames per second.
constexpr float RocketHitTime = 5.0f / 24.0f;
// Longer than an attack animation lasts, so a hit tied to this time does not come up while the
// guns fire.
constexpr float NoHitTime = 1000000.0f;
constexpr int QorrType = 39;
constexpr int AircraftSpecies = 4;
constexpr const char* IdleSound = "con_russianturret_idle_01.wav";

bool IsAircraft(const BLUnit* unit) {
    return unit && unit->m_iSpeciesState == AircraftSpecies;
}

void ShowFlash(const BLUnit& unit, const D3DXMATRIX& frame, float scale) {
    // The animator owns the flash; without one nothing would end it.
    if (unit.m_bDrawn && g_pBLAnimator)
        SEFireShot::StartAtFrame(SEFireShot::Allocate(), frame, BLFactionShot::FlashSeconds, scale,
                                 true);
}

} // namespace

// ---- SETurret ----

int SETurret::s_iShotSmoke = -1;

SETurret::SETurret() {
    // A virtual call made here cannot reach an override in a derived class, which is why
    // SERussianTurret fills the table again in its own constructor.
    FillAnimationTable();
}

void SETurret::LoadState(TXMLNode* node) {
    // The building's keys; the saved pitch stays as read.
    m_bRestoringState = true;
    BLBuildingUnit::LoadState(node);
    m_bRestoringState = false;
}

bool SETurret::Update(float ticks) {
    const bool result = BLBigUnit::Update(ticks);
    // Repair runs after the vehicle's step and does not alter the result handed back.
    if (m_bRepair)
        UpdateRepair();
    return result;
}

bool SETurret::SetupVisuals() {
    if (!BLBuildingUnit::SetupVisuals())
        return false;
    // The vehicle's set-up leaves the unit part alone for a turret type: the
    // building's already made it.
    const bool vehicle = BLBigUnit::SetupVisuals();
    m_pRocketFrame = BLFactionShot::FindFrame(*this, "dummy_rocket");
    m_pGunFrameR = BLFactionShot::FindFrame(*this, "dummy_cannon_R");
    m_pGunFrameL = BLFactionShot::FindFrame(*this, "dummy_cannon_L");
    BLEffects::LoadDescriptor(s_iShotSmoke, "Media\\ParticleSystems\\SHOT_SMOKE_BIG.xml");
    // All three weapon frames are required here, even though the firing code also copes with a
    // missing one.
    return vehicle && m_pRocketFrame && m_pGunFrameR && m_pGunFrameL;
}

bool SETurret::InitFromPrototype(BLUnit* prototype, BLOwnership ownership) {
    const bool result = BLBuildingUnit::InitFromPrototype(prototype, ownership);
    // The building's copy does not go through the transport part, so the squad count is taken over
    // here. A prototype that is no transport gives null and leaves the count as it was.
    if (auto* transport = dynamic_cast<BLTransportUnit*>(prototype))
        m_iSquadCount = transport->m_iSquadCount;
    return result;
}

void SETurret::CreateStateMachine() {
    BLFactionGraphs::CreateTurretGraph(*this, "SETurret", __FILE__);
}

// ---- SERussianTurret ----

SERussianTurret::SERussianTurret(const std::string& name) {
    m_sName = name;
    m_sClassName = "SERussianTurret";
    CreateStateMachine();
    m_iUnitType = 24;
    m_iFootprintRadius = 1;
    m_iSpeciesState = 5;
    m_fRallySpread = 300.0f;
    FillAnimationTable();
    m_iDamageKind = 0;
    m_iSecondDamageKind = 2;
}

void SERussianTurret::PlayAnimation(int slot, bool loop, float speed) {
    BLUnit::PlayAnimation(slot, loop, speed);
    // Each newly started animation allows the idle sound once more; Update sets the mark again
    // when it cues the sound, so it does not repeat every step.
    m_bIdleSoundPlayed = false;
}

bool SERussianTurret::Update(float ticks) {
    const bool result = SETurret::Update(ticks);
    if (m_iUnitState != BLUnitState::Idle) {
        m_bIdleSoundPlayed = false;
        return result;
    }
    if (m_iCurrentSlot != 0 || m_bIdleSoundPlayed)
        return result;
    BLMatchEvents::CueNamed(GetPosition(), IdleSound);
    m_bIdleSoundPlayed = true;
    return result;
}

void SERussianTurret::Render(int pass, float ticks) {
    BLBuildingUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    // Ticks become seconds here: 60 ticks are 1 s, the unit of the gun timer.
    if (m_iCurrentSlot == GunAction)
        FireGuns(ticks / SERussianTurretFile::TicksPerSecond);
    else if (m_iCurrentSlot == RocketAction && !m_bRocketFired && IsAnimationTimePassed(RocketTime))
        FireRocket();
}

void SERussianTurret::FireGuns(float frameSeconds) {
    // At most one salvo per frame. The timer is set to GunPeriod rather than increased by it, so
    // time overshot in a long frame is lost and not made up with extra shots.
    if (IsAnimationTimePassed(GunStart) && m_fGunTimer <= 0.0f) {
        const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
        const D3DXVECTOR3 at = GetPosition();
        for (D3DXMATRIX* frame : {m_pGunFrameL, m_pGunFrameR}) {
            // A gun the model lacks does not fire.
            if (!frame)
                continue;
            const D3DXVECTOR3 from = BLFactionShot::FramePosition(*frame);
            // The gun's offset from the turret is added to the aim, which keeps the two tracers
            // parallel in the ground plane: with the turret at x = 100, a muzzle at 130 and the
            // aim at 1000, the shot goes to 1030.
            const D3DXVECTOR3 to(aim.x + from.x - at.x, aim.y, aim.z + from.z - at.z);
            BLFactionShot::FireTracer(*this, from, to, GunSpeed, D3DXVECTOR3(2.0f, 1.0f, 1.0f));
        }
        for (D3DXMATRIX* frame : {m_pGunFrameL, m_pGunFrameR})
            if (frame)
                ShowFlash(*this, *frame, SERussianTurretFile::GunFlashScale);
        BLMatchEvents::Cue(GetPosition(), m_iUnitType, BLSoundCue::NoEffect, 0, 3);
        m_fGunTimer = GunPeriod;
    }
    m_fGunTimer -= frameSeconds;
}

void SERussianTurret::FireRocket() {
    // Set before the checks, so a missing frame or spawner uses up the shot instead of trying
    // again each frame.
    m_bRocketFired = true;
    if (!m_pRocketFrame || !g_pEffectSpawner)
        return;
    BLUnit* enemy = GetCurrentEnemy();
    // Targets of type 39 get the faster rocket; without an enemy the normal speed applies.
    const float speed = enemy && enemy->m_iUnitType == QorrType ? FastRocketSpeed : RocketSpeed;
    BLTracerRocket* rocket =
        g_pEffectSpawner->FireTankShell(BLFactionShot::FramePosition(*m_pRocketFrame),
                                        BLFactionShot::AimPoint(*this, 0.0f), speed, false);
    if (rocket) {
        rocket->m_pTargetUnit = enemy;
        BLFactionShot::SetOwner(*rocket, *this);
        if (IsAircraft(enemy))
            rocket->SetExplosion(new BLExplosionAirBig);
        else
            rocket->SetExplosion(new BLExplosionAir);
        // The rocket carries the turret's second damage kind, 2, in place of the first, 0.
        rocket->m_iDamageKind = m_iSecondDamageKind;
    }
    ShowFlash(*this, *m_pRocketFrame, RocketFlashScale);
    BLFactionShot::StartEmitterAtFrame(*this, s_iShotSmoke, *m_pRocketFrame, false);
}

int SERussianTurret::ChooseFarAttackSlot() {
    const BLUnit* enemy = GetCurrentEnemy();
    // Aircraft and vehicles draw the rocket, slot 11; other targets, and no target at all, get the
    // guns, slot 10.
    return enemy && (IsAircraft(enemy) || enemy->m_iUnitKind == BLUnitKind::Vehicle) ? RocketAction
                                                                                     : GunAction;
}

bool SERussianTurret::EndSpecialAttack() {
    if (GetActionMode() != 2 || !IsAnimationFinished())
        return false;
    m_bRocketFired = false;
    // At zero the next gun attack fires as soon as GunStart has passed, without waiting out the
    // rest of an old period.
    m_fGunTimer = 0.0f;
    SetActionMode(-1);
    return true;
}

float SERussianTurret::GetHitTime() const {
    return m_iCurrentSlot == RocketAction ? RocketHitTime : NoHitTime;
}
