/*
 * Shows lightning bolts as a model with a flip-book texture and a flash particle. A bolt adds
 * itself to the animator when constructed, waits out its delay, flashes and then fades; Update
 * drives these states and picks the frame, and Render draws it. Model, frames and flash template
 * are shared by the bolts, so LoadResources has to run before a bolt is made, or it gets no
 * entity.
 */
#include "World/Effects/BL_Lightning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

namespace {
constexpr const char* ModelPath = "Media/ZKO/FX/Lightning.x";
constexpr const char* FrameFolder = "Media/Textures/Particles/LightningAnim";
constexpr const char* FlashPath = "Media\\ParticleSystems\\LIGHTNING_FLASH.xml";
} // namespace

void BLLightning::LoadResources() {
    if (s_pModel && !BLEffects::IsLive(s_pModel))
        s_pModel = nullptr;
    if (!s_Frames.empty() && !BLEffects::IsLive(s_Frames.front()))
        s_Frames.clear();
    if (!s_pModel)
        s_pModel = BLEffects::LoadModel(ModelPath);
    if (s_Frames.empty() && ZK.Device) {
        ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath(FrameFolder));
        // These frames count from 00, and the first name without a texture ends the list.
        for (int i = 0;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Lightning_Frame%02d.dds", i);
            Zelkor::ZKTexture* frame = BLEffects::ProbeTexture(name);
            if (!frame)
                break;
            s_Frames.push_back(frame);
        }
    }
}

BLLightning::RingBolt BLLightning::Ring(const D3DXVECTOR3& centre, int k, float step,
                                        float lowRadius, float lowHeight, float highRadius,
                                        float highHeight) {
    // Bolt k stands at angle k times step on two circles, from the low one to the high one. With
    // both radii 10 and heights 0 and 50 the length is 50.
    const float phi = float(k) * step;
    const D3DXVECTOR3 a =
        centre + D3DXVECTOR3(lowRadius * std::cos(phi), lowHeight, lowRadius * std::sin(phi));
    const D3DXVECTOR3 b =
        centre + D3DXVECTOR3(highRadius * std::cos(phi), highHeight, highRadius * std::sin(phi));
    D3DXVECTOR3 d = b - a;
    const float length = D3DXVec3Length(&d);
    // The two ends must differ, since a zero length cannot be divided by.
    d /= length;
    D3DXVECTOR3 angles = BL_Util::DirectionToAngles(d);
    angles.x += 90.0f;
    return {a, length, angles};
}

BLLightning::BLLightning(float time, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
                         const D3DXVECTOR3& rotation, float delay)
    : m_fDelay(delay), m_fTimeLeft(time), m_vPosition(position), m_vScale(scale) {
    m_bAnimAutoKill = true;
    m_nDrawList = 2;
    if (s_pModel && BLEffects::IsLive(s_pModel)) {
        m_pEntity = ZK.CreateEntityX(s_pModel, "LightningEnt");
        if (m_pEntity) {
            m_pEntity->SetPosition(position);
            m_pEntity->SetScale(scale);
            m_pEntity->SetRotation(rotation);
        }
    }
    // Without a delay the flash begins here and the waiting state is skipped.
    if (m_fDelay <= 0.0f) {
        StartFlash();
        m_iState = Flashing;
    }
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
}

BLLightning::~BLLightning() {
    // The flash has no time limit while it burns, so a bolt deleted early must still end it.
    EndFlash();
    BLReleaseEngineResource(m_pEntity);
}

void BLLightning::StartFlash() {
    BLEffects::LoadDescriptor(s_iFlashTemplate, FlashPath);
    Zelkor::ZKParticle* type = BLEffects::ParticleTypeOf(s_iFlashTemplate);
    if (!type)
        return;
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    m_pFlash = ZK.ParticleEngine.CreateParticle(type, &m_vPosition, &zero);
    if (!m_pFlash)
        return;
    // The wider horizontal scale sets the size: a bolt scaled (2, 5, 3) gets a flash of 0.9.
    m_pFlash->Scale = 0.3f * std::max(m_vScale.x, m_vScale.z);
    // The flash burns until the bolt ends it.
    m_pFlash->Flags &= ~Zelkor::ZK_PART_TIME_LIMIT;
    m_pFlash->Life = 0.0f;
}

void BLLightning::EndFlash() {
    // With the limit back and no life left the engine can retire the particle; one already
    // inactive is not touched.
    if (m_pFlash && m_pFlash->Active) {
        m_pFlash->Flags |= Zelkor::ZK_PART_TIME_LIMIT;
        m_pFlash->Life = 0.0f;
    }
    m_pFlash = nullptr;
}

bool BLLightning::Update(float) {
    const float dt = BLEffects::FrameSeconds();
    if (m_iState == Waiting) {
        m_fDelay -= dt;
        if (m_fDelay > 0.0f)
            return true;
        StartFlash();
        m_iState = Flashing;
    }
    // The frame and the flash's flicker change once per FrameStep; a fading bolt keeps its last
    // frame.
    if (m_iState != Fading && m_fFrameTimer <= 0.0f) {
        m_iFrame = s_Frames.empty() ? 0 : (m_iFrame + 1) % int(s_Frames.size());
        if (m_pFlash && m_pFlash->Active)
            m_pFlash->Alpha = ZK.Math.GetRandomMinMax(100.0f, 255.0f);
        m_fFrameTimer = FrameStep;
    }
    // One timer serves both phases: its first end starts the fade with FadeTime, its second ends
    // the bolt.
    if (m_fTimeLeft <= 0.0f) {
        if (m_iState == Fading)
            return false;
        m_iState = Fading;
        m_fTimeLeft = FadeTime;
        EndFlash();
    }
    m_fTimeLeft -= dt;
    m_fFrameTimer -= dt;
    return true;
}

float BLLightning::GetAlphaFade() const {
    // The timer can slip below zero in the last step, so the result is held at 0.
    if (m_iState == Fading)
        return std::max(0.0f, m_fTimeLeft / FadeTime);
    return 1.0f;
}

void BLLightning::Render() {
    if (m_iState == Waiting || !m_pEntity || !BLEffects::IsLive(s_pModel))
        return;
    // Texture and fade are set on the shared model, so each bolt must set its own right before it
    // draws.
    if (!s_pModel->m_Materials.empty() && s_pModel->m_Materials.front() &&
        m_iFrame < int(s_Frames.size()))
        s_pModel->m_Materials.front()->SetTexture(0, s_Frames[std::size_t(m_iFrame)]);
    BLEffects::SetAlphaFade(s_pModel, GetAlphaFade());
    m_pEntity->Animate(BLEffects::FrameSeconds());
    // Drawn at once, not through a render list: placed first.
    m_pEntity->Transform();
    m_pEntity->Render();
}
