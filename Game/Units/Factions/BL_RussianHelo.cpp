// The helicopter's lean, rockets and machine gun.
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Factions/BL_RussianHelo.h"

#include "Foundation/Base/BL_EffectSpawner.h"
#include "System/Win32.h"
#include "Units/Factions/BL_FactionAircraft.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "Units/Types/BL_BigUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

// Arms a helicopter with rockets and a machine gun. ChooseFarAttackSlot picks the gun or one of
// two rocket slots, Render fires in pass 0 whatever the current slot calls for, and
// EndSpecialAttack readies the next rocket. A flag limits rockets to one per cycle, while a timer
// paces the gun. The smoke descriptors are shared by all helicopters of this class.
BLFactionAircraft::Descriptors s_Descriptors;

constexpr float RocketSpeed = 3500.0f;
constexpr float GunSpeed = 10000.0f;
constexpr float GunPeriod = 0.2f;
constexpr float GunFlashScale = 3.0f;
constexpr float TicksPerSecond = 60.0f;
// The gun's sound is the walker's machine-gun sound.
constexpr int GunSoundClass = 16;
constexpr int FireEvent = 3;
// The heroes that rockets fight, infantry as they are.
constexpr int HeroTypes[] = {2, 4};

} // namespace

BLRussianHelo::BLRussianHelo(const std::string& name) : BLFactionAnimated(TiltRate) {
    m_sName = name;
    m_sClassName = "BLRussianHelo";
    BLUnit::CreateStateMachine();
    BLFactionAircraft::SetUpFlying(*this, 11, 2);
    m_iSecondDamageKind = 4;
    FillAnimationTable();
}

BLRussianHelo::~BLRussianHelo() {
    BLFactionAircraft::RemoveEmitters({&m_pDamageEmitter});
}

int BLRussianHelo::ChooseFarAttackSlot() {
    const BLUnit* enemy = GetCurrentEnemy();
    // The gun is kept for infantry other than the two hero types; everything else, including no
    // enemy at all, gets a rocket.
    if (enemy && enemy->m_iUnitKind == BLUnitKind::Infantry && enemy->m_iUnitType != HeroTypes[0] &&
        enemy->m_iUnitType != HeroTypes[1])
        return GunAction;
    // An even draw gives slot 11, the left launcher, and an odd one slot 10, the right.
    return Platform::WinRand() % 2 == 0 ? 11 : 10;
}

bool BLRussianHelo::SetupVisuals() {
    if (!BLUnit::SetupVisuals())
        return false;
    // The result is not needed, because the weapon code tests each frame for null before using it.
    BLFactionVehicle::FindFrames(*this, {{&m_pCannonFrameR, "dummy_cannon_prim_R"},
                                         {&m_pCannonFrameL, "dummy_cannon_prim_L"},
                                         {&m_pExplodeFrame, "dummy_explode"}});
    BLFactionAircraft::LoadShotSmoke(s_Descriptors);
    return true;
}

void BLRussianHelo::Render(int pass, float ticks) {
    BLUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    // Stasis silences the weapons, but the destruction effects below still run.
    if (!IsInStasis()) {
        if ((m_iCurrentSlot == 10 || m_iCurrentSlot == 11) && !m_bShotFired &&
            IsAnimationTimePassed(GetHitTime())) {
            const D3DXMATRIX* launcher = m_iCurrentSlot == 10 ? m_pCannonFrameR : m_pCannonFrameL;
            if (launcher)
                FireRocket(*launcher);
            // Set even when the launcher frame is missing, so each cycle has a single try.
            m_bShotFired = true;
        } else if (m_iCurrentSlot == GunAction) {
            FireGun(ticks);
        }
    }
    BLBigUnit::SpawnDestructionEffects(this, m_pExplodeFrame, m_bExplodePending, &m_pDamageEmitter,
                                       false);
}

void BLRussianHelo::FireRocket(const D3DXMATRIX& launcher) {
    const D3DXVECTOR3 from = BLFactionShot::FramePosition(launcher);
    const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
    // A flying target gets a rocket with the second damage kind, any other a shell with the first.
    if (BLFactionAircraft::TargetFlies(*this)) {
        if (BLTracerBullet* rocket =
                BLFactionAircraft::FireRocket(*this, launcher, aim, RocketSpeed))
            rocket->m_iDamageKind = m_iSecondDamageKind;
    } else if (g_pEffectSpawner) {
        // Against the ground a rocket falls like a shell and bursts as one.
        BLArtilleryShell* shell =
            g_pEffectSpawner->FireArtilleryShell(from, aim, RocketSpeed, 0.0f);
        BLFactionShot::SetOwner(*shell, *this);
        shell->m_iDamageKind = m_iDamageKind;
    }
    BLFactionAircraft::ShotSmoke(*this, s_Descriptors, launcher);
}

void BLRussianHelo::FireGun(float ticks) {
    if (IsAnimationTimePassed(GunStart) && !IsAnimationTimePassed(GunEnd) && m_fGunTimer <= 0.0f) {
        const BLUnit* enemy = GetCurrentEnemy();
        // The gun aims at the enemy's own position and falls back on the aim point when there is
        // no enemy.
        const D3DXVECTOR3 to = enemy ? enemy->GetPosition() : BLFactionShot::AimPoint(*this, 0.0f);
        // Just the left barrel sends a tracer, though the loop below gives both barrels flash and
        // smoke.
        if (m_pCannonFrameL)
            if (BLTracerBullet* tracer =
                    BLFactionShot::FireTracer(*this, BLFactionShot::FramePosition(*m_pCannonFrameL),
                                              to, GunSpeed, D3DXVECTOR3(1.8f, 1.0f, 1.0f)))
                tracer->m_iDamageKind = m_iDamageKind;
        for (const D3DXMATRIX* frame : {m_pCannonFrameL, m_pCannonFrameR})
            if (frame) {
                BLFactionVehicle::ShowFlash(*this, *frame, GunFlashScale);
                BLFactionAircraft::ShotSmoke(*this, s_Descriptors, *frame);
            }
        if (m_pExplodeFrame)
            BLFactionVehicle::ShowLight(*this, *m_pExplodeFrame, BLFactionVehicle::GunLightFade);
        BLMatchEvents::Cue(GetPosition(), GunSoundClass, BLSoundCue::NoEffect, 0, FireEvent);
        // Set rather than added to, so one long frame gives a single shot and not several to catch
        // up.
        m_fGunTimer = GunPeriod;
    }
    // Counts down on each gun render, also outside the firing window, so the first shot comes as
    // soon as the window opens if the timer has run out. A period of 0.2 at 60 ticks per second is
    // about 12 ticks between shots.
    m_fGunTimer -= ticks / TicksPerSecond;
}

bool BLRussianHelo::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this, false))
        return false;
    // Allows the next rocket; the gun timer is left as it stands.
    m_bShotFired = false;
    return true;
}
