// The grenadier's identity and rocket.
#include "Units/Factions/BL_ChineseGrenade.h"

#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "System/Win32.h"
#include "Units/Factions/BL_FactionShot.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

// Fires one rocket per attack animation at a point scattered around the aim. Render waits for
// ShotTime, marks the shot as spent, picks the speed by the enemy's type and sends the rocket off
// with its target, owner and explosion set. EndSpecialAttack, which an attack order also calls,
// clears the mark once the ranged cycle has ended.
constexpr float RocketSpeed = 2500.0f;
constexpr float BomberRocketSpeed = 5000.0f;
constexpr int BomberType = 14;
constexpr float Scatter = 200.0f;

// A direction of the given length, drawn from the game's rand.
D3DXVECTOR3 RandomOffset(float length) {
    // Maps a draw to the range from -1 to 1: 0 gives -1 and 32767 gives 1.
    const auto draw = [] { return float(Platform::WinRand()) / 32767.0f * 2.0f - 1.0f; };
    D3DXVECTOR3 v(draw(), draw(), draw());
    const float norm = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction and would divide by zero below, so straight up is used
    // instead.
    if (norm <= 0.0f)
        return D3DXVECTOR3(0.0f, length, 0.0f);
    // Scales to exactly the length asked for, so the rocket's target lies 200 from the aim point,
    // not up to 200. A draw of (0.6, 0, 0.8) has norm 1 and becomes (120, 0, 160).
    return v * (length / norm);
}

} // namespace

BLChineseGrenade::BLChineseGrenade(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseGrenade";
    BLUnit::CreateStateMachine();
    m_iUnitType = 27;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 1;
    m_iDamageKind = 2;
    FillAnimationTable();
}

bool BLChineseGrenade::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    m_pSmokeFrame = BLFactionShot::FindFrame(*this, "dummy_shot_smoke");
    BLEffects::LoadDescriptor(s_iShotSmoke, "Media/ParticleSystems/SHOT_SMOKE.xml");
    // Only the weapon frame is required; without the smoke frame the grenadier fires with no
    // smoke.
    return m_pWeaponFrame != nullptr;
}

void BLChineseGrenade::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    if (!BLFactionShot::MayShoot(*this, pass) || !m_pWeaponFrame || m_bShotFired ||
        !IsAnimationTimePassed(ShotTime))
        return;
    // Set before the launch, so the shot counts as spent even when there is no spawner.
    m_bShotFired = true;
    BLUnit* enemy = GetCurrentEnemy();
    const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
    const D3DXVECTOR3 to = aim + RandomOffset(Scatter);
    // The enemy may be null, which the test catches first; the rocket then flies at 2500 to the
    // scattered point.
    const float speed = enemy && enemy->m_iUnitType == BomberType ? BomberRocketSpeed : RocketSpeed;
    if (g_pEffectSpawner) {
        BLTracerRocket* rocket = g_pEffectSpawner->FireTankShell(
            BLFactionShot::FramePosition(*m_pWeaponFrame), to, speed, false);
        rocket->m_pTargetUnit = enemy;
        BLFactionShot::SetOwner(*rocket, *this);
        rocket->SetExplosion(new BLExplosionAir);
    }
    if (m_pSmokeFrame)
        BLFactionShot::StartEmitterAtFrame(*this, s_iShotSmoke, *m_pSmokeFrame, false);
}

bool BLChineseGrenade::EndSpecialAttack() {
    // While the cycle is still running the flag stays set, so an order given in mid-animation does
    // not fire a second rocket.
    if (!BLFactionShot::EndRangedCycle(*this, true))
        return false;
    m_bShotFired = false;
    return true;
}

void BLChineseGrenade::OnAttackOrder() {
    EndSpecialAttack();
}
