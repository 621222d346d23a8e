/*
 * Runs a portal as a timed state machine: Start sets up three swirling emitters, a mesh entity and
 * a ring of six lightning bolts, then Update carries it through opening, growing, waiting and
 * closing. m_fTimer restarts at each change of state, and the wait ends in CreateUnits. Finish
 * jumps to the closing state without calling CreateUnits. The mesh and the particle templates are
 * static and shared between portals, while the emitters and the entity belong to one portal and go
 * with it. Start makes the entity only if the mesh is already live, so LoadResources comes first.
 */
#include "World/Effects/BL_TimeReturn.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_PortalUnits.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

namespace {
constexpr const char* MeshPath = "Media/ZKO/FX/TimeReturn.x";
constexpr const char* PortalTemplate = "Media/ParticleSystems/TimeReturnPortal.xml";
constexpr const char* BornTemplate = "Media/ParticleSystems/TimeReturnPortal_Unit_Born.xml";
constexpr float RadiansToDegrees = 57.29578f;
} // namespace

BLTimeReturn::~BLTimeReturn() {
    for (Zelkor::ZKEmitter*& emitter : m_pEmitters) {
        BLEffects::RemoveEmitter(emitter);
        emitter = nullptr;
    }
    BLReleaseEngineResource(m_pEntity);
}

void BLTimeReturn::LoadResources() {
    if (!BLEffects::IsLive(s_pMesh))
        s_pMesh = BLEffects::LoadModel(MeshPath);
}

void BLTimeReturn::Start() {
    m_fTimer = BLEffects::Now();
    m_bAnimAutoKill = true;
    m_nDrawList = 1;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
    BLEffects::LoadDescriptor(s_iPortalTemplate, PortalTemplate);
    BLEffects::LoadDescriptor(s_iBornTemplate, BornTemplate);
    const D3DXVECTOR3 lifted = m_vPosition + D3DXVECTOR3(0.0f, PortalLift, 0.0f);
    // The emitters start a third of a turn apart, at 0, 120 and 240. A slot that gets no emitter
    // stays null, which the loops in Update test for.
    for (int i = 0; i < 3; ++i)
        if (Zelkor::ZKEmitter* emitter = BLEffects::EmitterAt(lifted, s_iPortalTemplate)) {
            // The delay is quadrupled for the opening; Update multiplies it by 0.25 when that
            // state ends, which restores the first value.
            emitter->Delay *= 4.0f;
            emitter->SetRotation(D3DXVECTOR3(120.0f * float(i), 0.0f, 0.0f),
                                 emitter->AngularRotation, emitter->RotationDistance);
            m_pEmitters[i] = emitter;
        }
    if (BLEffects::IsLive(s_pMesh)) {
        m_pEntity = ZK.CreateEntityX(s_pMesh, "PortalEnt");
        if (m_pEntity)
            m_pEntity->SetPosition(lifted);
    }
    for (int k = 0; k < 6; ++k) {
        const BLLightning::RingBolt bolt =
            BLLightning::Ring(m_vPosition, k, 1.0471976f, 500.0f, 100.0f, 312.5f, 500.0f);
        const float delay = ZK.Math.GetRandomMinMax(0.0f, 1.5f);
        const float life = ZK.Math.GetRandomMinMax(3.0f, 3.5f);
        new BLLightning(life, bolt.From, D3DXVECTOR3(1.0f, 0.01f * bolt.Length, 1.0f), bolt.Angles,
                        delay);
    }
    BLEffects::PlayEffectSound(m_vPosition, SoundKind, ESE_Born);
}

void BLTimeReturn::ScaleEntity(float scale) {
    if (m_pEntity)
        m_pEntity->SetScale(D3DXVECTOR3(scale, scale, scale));
}

bool BLTimeReturn::Update(float /*frameTime*/) {
    const float now = BLEffects::Now();
    switch (m_iState) {
    case Opening:
        if (now - m_fTimer >= OpeningSeconds) {
            for (Zelkor::ZKEmitter* emitter : m_pEmitters)
                if (emitter)
                    emitter->Delay *= 0.25f;
            m_iState = Growing;
            m_fTimer = now;
        }
        return true;
    case Growing:
        // At 300 a second the ring takes 1.5 s to reach 450, and the clamp keeps a long frame from
        // overshooting. The entity grows in step, up to 0.08 * 450 = 36.
        m_fRingRadius =
            std::min(RingRadius, m_fRingRadius + BLEffects::FrameSeconds() * RingGrowthPerSecond);
        for (Zelkor::ZKEmitter* emitter : m_pEmitters)
            if (emitter)
                emitter->RotationDistance.x = m_fRingRadius;
        ScaleEntity(EntityScalePerRadius * m_fRingRadius);
        if (m_fRingRadius >= RingRadius) {
            m_iState = Waiting;
            m_fTimer = now;
        }
        return true;
    case Waiting:
        if (now - m_fTimer >= WaitingSeconds) {
            CreateUnits();
            m_iState = Closing;
            m_fTimer = now;
        }
        return true;
    default: {
        // Shrinks from 36 to nothing in 0.4 s: after 0.2 s the factor is 0.5 and the scale 18. A
        // late frame makes the value negative, so the entity gets the clamped one.
        const float scale =
            (1.0f - (now - m_fTimer) / ClosingSeconds) * RingRadius * EntityScalePerRadius;
        ScaleEntity(std::max(scale, 0.0f));
        return scale > 0.0f;
    }
    }
}

void BLTimeReturn::Finish() {
    // A portal already closing keeps its timer; a restart would make the entity jump back to full
    // size.
    if (m_iState == Closing)
        return;
    m_iState = Closing;
    m_fTimer = BLEffects::Now();
}

void BLTimeReturn::Render() {
    // Growing is the first state to scale the entity, so nothing is drawn while the portal opens.
    if (m_iState == Opening || !m_pEntity || !BLEffects::IsLive(s_pMesh))
        return;
    m_pEntity->Animate(BLEffects::FrameSeconds());
    m_pEntity->Render();
}

void BLTimeReturn::CreateUnits() {
    const D3DXVECTOR3 lifted = m_vPosition + D3DXVECTOR3(0.0f, PortalLift, 0.0f);
    const float degrees = m_fDirection * RadiansToDegrees;
    // The flash and its count come before the authority test, so a network copy has them too.
    if (Zelkor::ZKEmitter* flash = BLEffects::EmitterAt(lifted, s_iBornTemplate)) {
        D3DXMATRIX rotation;
        ZK.MatrixRotate(&rotation, D3DXVECTOR3(0.0f, degrees, 0.0f));
        flash->SetRotationMatrix(rotation);
    }
    ++m_iFlashes;
    if (!m_bAuthoritative)
        return;
    BLUnit* hero = g_pPortalUnits ? g_pPortalUnits->CreateReturnHero(m_iUnitType, m_iPlayer,
                                                                     m_vPosition, degrees)
                                  : nullptr;
    if (hero)
        m_pHero = hero;
}
