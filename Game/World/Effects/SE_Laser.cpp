/*
 * Stretches a shared mesh between two points and sets off one particle emitter at each end. Start
 * registers the beam, creates its entity and notes the time; Update and GetAlphaFade both derive
 * the beam's age from that start time instead of summing frames. The mesh and the two template ids
 * are static and serve every beam, while the entity belongs to one.
 */
#include "World/Effects/SE_Laser.h"

#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

namespace {
constexpr const char* LaserMesh = "Media/ZKO/FX/Laser.x";
constexpr const char* FlareTemplate = "Media\\ParticleSystems\\LASER_SHOT_FLARE.xml";
constexpr const char* DamageTemplate = "Media\\ParticleSystems\\LASER_SHOT_DAMAGE.xml";
} // namespace

SELaser::~SELaser() {
    // Only the entity is given back; the mesh stays for other beams.
    BLReleaseEngineResource(m_pEntity);
}

SELaser* SELaser::Start(SELaser* beam, const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                        float duration, float width) {
    if (!beam)
        return nullptr;
    beam->m_bAnimAutoKill = true;
    beam->m_nDrawList = 1;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(beam);
    // The mesh outlives single beams and is loaded again once the engine has dropped it.
    if (!BLEffects::IsLive(s_pMesh))
        s_pMesh = BLEffects::LoadModel(LaserMesh);
    if (s_pMesh) {
        beam->m_pEntity = ZK.CreateEntityX(s_pMesh, "LaserEnt");
        if (beam->m_pEntity) {
            const SEStreakPlacement placement = SEPlaceStreak(from, to, width);
            beam->m_pEntity->SetPosition(placement.Position);
            beam->m_pEntity->SetScale(placement.Scale);
            beam->m_pEntity->SetRotation(placement.Rotation);
        }
    }
    // The ids must be filled before the emitters below use them. The emitters appear even when the
    // beam has no mesh.
    BLEffects::LoadDescriptor(s_iFlareTemplate, FlareTemplate);
    BLEffects::LoadDescriptor(s_iDamageTemplate, DamageTemplate);
    BLEffects::EmitterAt(from, s_iFlareTemplate);
    BLEffects::EmitterAt(to, s_iDamageTemplate);
    beam->m_fDuration = duration;
    beam->m_fStartTime = BLEffects::Now();
    return beam;
}

bool SELaser::Update(float /*frameTime*/) {
    // The end is inclusive: a beam of duration 2 started at 10 lives through time 12.
    return m_fDuration >= BLEffects::Now() - m_fStartTime;
}

float SELaser::GetAlphaFade() const {
    return m_fDuration > 0.0f ? 1.0f - (BLEffects::Now() - m_fStartTime) / m_fDuration : 0.0f;
}

void SELaser::Render() {
    if (!m_pEntity || !BLEffects::IsLive(s_pMesh))
        return;
    m_pEntity->Animate(BLEffects::FrameSeconds());
    // The fade is written to the mesh all beams share, so it has to be set again for each beam
    // right before its draw.
    BLEffects::SetAlphaFade(s_pMesh, GetAlphaFade());
    m_pEntity->Render();
}
