// The Shershen's guns and missiles.
#include "Units/Factions/BL_RussianShershen.h"

#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

// Picks attack slot 10 or 11 from the enemy's species, then fires from inside Render according to
// how far that slot's animation has run. SetupVisuals looks up the four barrel frames beforehand,
// and a pair with a null frame does not fire. The gun timer and the missile flag carry state from
// one frame to the next, and EndSpecialAttack resets both once the ranged cycle is over.
constexpr float GunStart = 0.5f, GunEnd = 1.2f, GunPeriod = 0.3f;
constexpr float GunSpeed = 10000.0f;
constexpr float GunFlashScale = 3.0f;
constexpr float MissileTime = 1.0f;
constexpr float MissileSpeed = 4000.0f;
constexpr float MissileFlashScale = 7.0f;
constexpr int FastTargetType = 39; // the Chinese Qorr
constexpr int AircraftSpecies = 4;
constexpr float TicksPerSecond = 60.0f;
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLRussianShershen::BLRussianShershen(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianShershen";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 10, 2, 0);
    m_iSecondDamageKind = 4;
    FillAnimationTable();
}

int BLRussianShershen::ChooseFarAttackSlot() {
    const BLUnit* enemy = GetCurrentEnemy();
    return enemy && enemy->m_iSpeciesState == AircraftSpecies ? 11 : 10;
}

bool BLRussianShershen::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    const bool found =
        BLFactionVehicle::FindFrames(*this, {{&m_pRocketFrameL, "dummy_cannon_prim_L"},
                                             {&m_pRocketFrameR, "dummy_cannon_prim_R"},
                                             {&m_pGunFrameL, "dummy_cannon_sec_L"},
                                             {&m_pGunFrameR, "dummy_cannon_sec_R"}});
    BLFactionVehicle::LoadShotSmoke(s_Descriptors);
    return found;
}

void BLRussianShershen::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    // Firing is tied to pass 0, so a frame drawn in several passes shoots and counts the timer
    // down once.
    if (pass != 0 || IsInStasis())
        return;
    if (m_iCurrentSlot == 10) {
        // A pair leaves every 0.3 seconds between 0.5 and 1.2 of the animation. With the animation
        // at normal speed that gives pairs near 0.5, 0.8 and 1.1; the next would fall at 1.4,
        // outside the window.
        if (m_pGunFrameL && m_pGunFrameR && IsAnimationTimePassed(GunStart) &&
            !IsAnimationTimePassed(GunEnd) && m_fGunTimer <= 0.0f) {
            for (const D3DXMATRIX* frame : {m_pGunFrameL, m_pGunFrameR}) {
                if (BLTracerBullet* tracer =
                        BLFactionShot::FireTracer(*this, BLFactionShot::FramePosition(*frame),
                                                  BLFactionVehicle::OffsetAim(*this, *frame, 0.0f),
                                                  GunSpeed, D3DXVECTOR3(2.0f, 1.0f, 1.0f)))
                    tracer->m_iDamageKind = m_iDamageKind;
                BLFactionVehicle::ShowFlash(*this, *frame, GunFlashScale);
                BLFactionVehicle::ShowLight(*this, *frame, BLFactionVehicle::GunLightFade);
            }
            m_fGunTimer = GunPeriod;
        }
        // Also runs in the frame that fired, and is not clamped: any value at or below zero means
        // ready.
        m_fGunTimer -= ticks / TicksPerSecond;
    } else if (m_iCurrentSlot == 11) {
        if (!m_pRocketFrameL || !m_pRocketFrameR || m_bMissileFired ||
            !IsAnimationTimePassed(MissileTime))
            return;
        const float speed = BLFactionVehicle::SpeedAgainst(*this, MissileSpeed, FastTargetType);
        const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
        for (const D3DXMATRIX* frame : {m_pRocketFrameL, m_pRocketFrameR}) {
            BLFactionVehicle::FireGuidedRocket(*this, *frame, aim, speed, false,
                                               m_iSecondDamageKind);
            BLFactionVehicle::ShowFlash(*this, *frame, MissileFlashScale);
            BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.ShotSmokeBig, *frame, false);
            BLFactionVehicle::ShowLight(*this, *frame, BLFactionVehicle::LightFade);
        }
        // The time test stays true for the rest of the animation, so without this flag each later
        // frame would launch another pair.
        m_bMissileFired = true;
    }
}

bool BLRussianShershen::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    // Rearming waits for the cycle's end; clearing the flag sooner would allow a second pair of
    // missiles in the same attack.
    m_bMissileFired = false;
    m_fGunTimer = 0.0f;
    return true;
}
