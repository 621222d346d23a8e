// The giant walker's plasma volleys and dust.
#include "Units/Factions/SE_ChineseGreatQorr.h"

#include <cstdio>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

// Fires paired plasma shells from two cannons and keeps dust at the walker's feet. SetupVisuals
// looks up the cannon and dust frames and loads the particle descriptors, which all walkers share.
// On pass 0 Render fires the volleys that are due and then updates the dust, whether or not an
// attack is playing. A volley's mark in m_abBurstFired lasts until EndSpecialAttack clears it,
// while the dust emitters stay with the unit until it dies, is not drawn or is destroyed.
struct QorrDescriptors {
    BLFactionVehicle::Descriptors Vehicle; // SHOT_SMOKE_BIG, FIRE_SHOT_SMOKE_TRAIL
    int Dust = -1;
    int Plasma = -1;
} s_Descriptors;

constexpr float Scatter = 500.0f;
constexpr float MinFall = 2000.0f, MaxFall = 3000.0f;
constexpr float Slope = 0.1f;
constexpr float FlashScale = 6.0f;

} // namespace

SEChineseGreatQorr::SEChineseGreatQorr(const std::string& name) {
    m_sName = name;
    m_sClassName = "SEChineseGreatQorr";
    BLUnit::CreateStateMachine();
    m_iUnitType = 41;
    m_iFootprintRadius = 1;
    m_iUnitKind = BLUnitKind::Vehicle;
    m_iSpeciesState = 3;
    m_iDamageKind = 1;
    FillAnimationTable();
}

SEChineseGreatQorr::~SEChineseGreatQorr() {
    // The emitters are held only through this unit's pointers, so they have to be taken down
    // before those pointers go.
    RemoveDust();
}

bool SEChineseGreatQorr::LoadTemplateParams(TXMLNode* element) {
    // The transport result is stored first so that the price part is read even when the transport
    // part fails; a direct && between the calls would skip it.
    const bool unit = BLTransportUnit::LoadTemplateParams(element);
    return SECostUnit::LoadTemplateParams(element) && unit;
}

bool SEChineseGreatQorr::InitFromPrototype(BLUnit* prototype, BLOwnership ownership) {
    // The transport's body copies the places ("SquadCount") as well.
    if (!BLTransportUnit::InitFromPrototype(prototype, ownership))
        return false;
    // The transport's copy knows nothing of the SECostUnit side, so the price is taken over
    // separately.
    CopyPrice(prototype);
    return true;
}

bool SEChineseGreatQorr::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    const bool cannons = BLFactionVehicle::FindFrames(
        *this, {{&m_pCannonFrameL, "dummy_cannon_L"}, {&m_pCannonFrameR, "dummy_cannon_R"}});
    // Frame names count from 1: index 0 looks for "dummy_dust_01". A missing dust frame does not
    // fail the set-up, as UpdateDust skips it; only the cannons decide the result.
    for (int i = 0; i < DustPoints; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "dummy_dust_%02d", i + 1);
        m_apDustFrames[i] = BLFactionShot::FindFrame(*this, name);
    }
    BLFactionVehicle::LoadShotSmoke(s_Descriptors.Vehicle);
    BLFactionVehicle::LoadSmokeTrail(s_Descriptors.Vehicle);
    BLEffects::LoadDescriptor(s_Descriptors.Dust, "Media/ParticleSystems/DUST_DIRT_01.xml");
    BLEffects::LoadDescriptor(s_Descriptors.Plasma, "Media/ParticleSystems/PLASMA_SHOT.xml");
    return cannons;
}

void SEChineseGreatQorr::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    if (BLFactionShot::MayShoot(*this, pass))
        FireVolley();
    UpdateDust();
}

void SEChineseGreatQorr::FireVolley() {
    for (int k = 0; k < 2; ++k) {
        // Both volleys are tested on each call, so a long frame that passes 2.0 s and 2.2 s
        // together fires both at once.
        if (m_abBurstFired[k] || !IsAnimationTimePassed(VolleyTimes[k]))
            continue;
        const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
        for (const D3DXMATRIX* frame : {m_pCannonFrameL, m_pCannonFrameR}) {
            if (!frame || !g_pEffectSpawner)
                continue;
            const D3DXVECTOR3 from = BLFactionShot::FramePosition(*frame);
            // The two shells of a volley share one aim point but scatter separately, and each
            // draws its own fall between 2000 and 3000.
            const D3DXVECTOR3 to = aim + BL_Util::GetRandomOffsetXZ(Scatter);
            const float fall = Zelkor::ZK.Math.GetRandomMinMax(MinFall, MaxFall);
            BLArtilleryShell* shell = g_pEffectSpawner->FireArtilleryShellAt(from, to, fall, Slope);
            shell->SetExplosion(new BLExplosionTankShell);
            BLFactionShot::SetOwner(*shell, *this);
            // The shell shows only as its plasma.
            shell->m_pEntity = nullptr;
            if (Zelkor::ZKEmitter* plasma = BLEffects::EmitterAt(from, s_Descriptors.Plasma))
                shell->AddEmitter(plasma);
        }
        // Marked even if no shell could be launched, so a volley is not retried on the next frame.
        m_abBurstFired[k] = true;
        for (const D3DXMATRIX* frame : {m_pCannonFrameL, m_pCannonFrameR})
            if (frame) {
                BLFactionVehicle::ShowFlash(*this, *frame, FlashScale);
                BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.Vehicle.ShotSmokeBig,
                                                   *frame, false);
                BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.Vehicle.SmokeTrail, *frame,
                                                   true);
            }
        // One light, at the left cannon, serves the whole volley.
        if (m_pCannonFrameL)
            BLFactionVehicle::ShowLight(*this, *m_pCannonFrameL, BLFactionVehicle::LightFade);
    }
}

void SEChineseGreatQorr::UpdateDust() {
    if (m_iUnitState == BLUnitState::Die || !m_bDrawn) {
        RemoveDust();
        return;
    }
    for (int i = 0; i < DustPoints; ++i) {
        if (!m_apDustFrames[i])
            continue;
        const D3DXVECTOR3 at = BLFactionShot::FramePosition(*m_apDustFrames[i]);
        // An empty slot gets a new emitter, which also brings the dust back after RemoveDust; a
        // filled one just follows its foot.
        if (!m_apDustEmitters[i])
            m_apDustEmitters[i] = BLEffects::EmitterAt(at, s_Descriptors.Dust);
        else
            BLEffects::MoveEmitter(m_apDustEmitters[i], at);
    }
}

void SEChineseGreatQorr::RemoveDust() {
    // Taken by reference so that the array entry itself becomes null; a copy would leave
    // UpdateDust moving a removed emitter.
    for (Zelkor::ZKEmitter*& emitter : m_apDustEmitters) {
        BLEffects::RemoveEmitter(emitter);
        emitter = nullptr;
    }
}

bool SEChineseGreatQorr::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this, true))
        return false;
    m_abBurstFired[0] = m_abBurstFired[1] = false;
    return true;
}
