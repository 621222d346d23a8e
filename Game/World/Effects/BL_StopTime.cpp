/*
 * Runs a zone of stopped time through its four states, using the effects clock and not the time
 * passed to Update. Start expects position, height, maximum radius and lifetime to be set; it
 * enters the zone into the animator and the zone list. Update leads from the flash through growth
 * and the lightning phase to closing, and returns false once the fade is over. Render advances the
 * hum and draws the sphere. The sphere model is shared between zones, while entity, flash and hum
 * belong to one zone.
 */
#include "World/Effects/BL_StopTime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Presentation/Sound/BL_UnitSound.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

using Zelkor::ZK;

namespace {
constexpr const char* ModelPath = "Media/ZKO/FX/StopTime.x";
constexpr const char* FlashPath = "Media/ParticleSystems/StopTimeShot.xml";
constexpr float RingFade = -20.0f;
// The ring's half width is 20 x scale: 1.9166666 a tick is 38.33 units a
// tick, the zone's 2300 units a second at 60 ticks a second.
constexpr float RingGrowth = 1.9166666f;
constexpr float RingSpin = 2.7f;
} // namespace

// A reference that is no longer live is dropped first, so the model is loaded again. If loading
// fails the zone still runs, just without its sphere.
void BLStopTime::LoadResources() {
    if (s_pModel && !BLEffects::IsLive(s_pModel))
        s_pModel = nullptr;
    if (!s_pModel)
        s_pModel = BLEffects::LoadModel(ModelPath);
}

BLStopTime::BLStopTime() = default;

// Takes the zone off the list so that no later query reaches a deleted object; the list therefore
// has to outlive its zones. The rings are only set fading, not deleted.
BLStopTime::~BLStopTime() {
    if (m_pZoneList)
        std::erase(*m_pZoneList, this);
    ReleaseShockWaves();
    BLEffects::RemoveEmitter(m_pFlash);
    m_pFlash = nullptr;
    BLReleaseEngineResource(m_pEntity);
    delete m_pLoopSound;
}

void BLStopTime::Start(std::vector<BLStopTime*>* zones) {
    m_fPhaseStart = BLEffects::Now();
    // The radius starts at MinRadius, so a smaller maximum is raised to it. A maximum left at 0
    // becomes 50, and growth ends in its first update.
    m_fMaxRadius = std::max(m_fMaxRadius, MinRadius);
    m_pZoneList = zones;
    if (zones)
        zones->push_back(this);
    m_bAnimAutoKill = true;
    m_nDrawList = 2;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
    if (BLEffects::LoadDescriptor(s_iFlashTemplate, FlashPath) != -1)
        m_pFlash = BLEffects::EmitterAt(m_vPosition + D3DXVECTOR3(0.0f, m_fHeight / 2, 0.0f),
                                        s_iFlashTemplate);
    if (BLEffects::IsLive(s_pModel)) {
        m_pEntity = ZK.CreateEntityX(s_pModel, "StopTimeEnt");
        if (m_pEntity) {
            m_pEntity->SetPosition(m_vPosition);
            m_pEntity->SetScale(D3DXVECTOR3(1.0f, m_fHeight, 1.0f));
        }
    }
    delete m_pLoopSound;
    m_pLoopSound = new BLUnitSound(BLSoundKey(BLSoundKey::NoUnitType, ESK_StopTime, 1, 5, 0), this);
    m_pLoopSound->m_bActive = true;
    BLEffects::PlayEffectSound(m_vPosition, ESK_StopTime, ESE_Born);
}

void BLStopTime::StartShockWaves() {
    for (int i = 0; i < 2; ++i) {
        auto* ring = new BLStaticTerrainDecal;
        ring->Setup("ShockWaveBlue.dds", "", "", 40.0f, 40.0f, 0.0f);
        ring->SetPosition(m_vPosition);
        // The rings keep their full alpha while the zone grows; ReleaseShockWaves sets the fading
        // speed.
        ring->m_fFadeSpeed = 0.0f;
        ring->m_fGrowthSpeed = RingGrowth;
        ring->m_fSpinSpeed = i == 0 ? RingSpin : -RingSpin;
        ring->SetAdditiveBlend();
        ring->DisableLighting();
        BLEffects::SetDecalAlpha(ring, 255.0f);
        m_pShockWave[i] = BLEffects::AddGroundDecal(ring);
    }
}

// Runs at the end of growth, in Finish and in the destructor. Clearing the pointers lets it run
// repeatedly and keeps the zone from touching a decal the terrain has since deleted.
void BLStopTime::ReleaseShockWaves() {
    for (BLStaticTerrainDecal*& ring : m_pShockWave) {
        if (ring)
            ring->m_fFadeSpeed = RingFade;
        ring = nullptr;
    }
}

void BLStopTime::SetSphereScale() {
    if (m_pEntity)
        m_pEntity->SetScale(D3DXVECTOR3(m_fRadius, m_fHeight, m_fRadius));
}

bool BLStopTime::Update(float) {
    const float now = BLEffects::Now();
    const float dt = BLEffects::FrameSeconds();
    switch (m_iState) {
    case Opening:
        if (now - m_fPhaseStart >= OpeningTime) {
            BLEffects::RemoveEmitter(m_pFlash);
            m_pFlash = nullptr;
            m_iState = Growing;
            m_fPhaseStart = now;
            StartShockWaves();
        }
        return true;
    case Growing:
        if (m_fRadius < m_fMaxRadius) {
            m_fRadius += dt * GrowthPerSecond;
            if (m_fRadius >= m_fMaxRadius)
                m_fRadius = m_fMaxRadius;
        }
        // m_fPhaseStart is not reset here, so the lifetime counts from the start of growth. With a
        // maximum of 1200, growth takes (1200 - 50) / 2300 = 0.5 s, which leaves 9.5 s of a 10 s
        // lifetime for the hold.
        if (m_fRadius >= m_fMaxRadius) {
            ReleaseShockWaves();
            m_iState = Holding;
        }
        SetSphereScale();
        return true;
    case Holding:
        m_fLightningCountdown -= dt;
        // At 60 updates a second the countdown falls below zero on the fourth: 0.06 - 4 / 60 is
        // about -0.007. It restarts in full, so even a long frame yields one pair of bolts.
        if (m_fLightningCountdown < 0.0f) {
            SpawnLightning();
            m_fLightningCountdown = LightningStep;
        }
        if (m_fLifeTime <= now - m_fPhaseStart)
            Finish();
        return true;
    default:
        // Contains does not look at the state, so a closing zone still holds its points until it
        // leaves the list.
        return now - m_fPhaseStart < ClosingTime;
    }
}

// Picks a direction in the upper half: a tilts it away from the vertical to either side, b turns
// it about the vertical. With a = 0 and a height of 1000, inner lies 200 and outer 990 above the
// position, so the first bolt gets a y scale of 0.01 x 790 = 7.9.
void BLStopTime::SpawnLightning() {
    constexpr float pi = std::numbers::pi_v<float>;
    const float a = ZK.Math.GetRandomMinMax(-pi / 2, pi / 2);
    const float b = ZK.Math.GetRandomMinMax(0.0f, pi);
    const float r = m_fRadius, h = m_fHeight;
    const D3DXVECTOR3 inner =
        m_vPosition + D3DXVECTOR3(100 * std::sin(a) * std::cos(b), 100 * std::cos(a) + 0.1f * h,
                                  100 * std::sin(a) * std::sin(b));
    const D3DXVECTOR3 outer = m_vPosition + D3DXVECTOR3(0.9f * r * std::sin(a) * std::cos(b),
                                                        0.9f * h * (std::cos(a) + 0.1f),
                                                        0.9f * r * std::sin(a) * std::sin(b));
    D3DXVECTOR3 d = outer - inner;
    const float length = D3DXVec3Length(&d);
    D3DXVec3Normalize(&d, &d);
    D3DXVECTOR3 angles = BL_Util::DirectionToAngles(d);
    angles.x += 90.0f;
    new BLLightning(0.5f, inner, D3DXVECTOR3(1.0f, 0.01f * length, 1.0f), angles, 0.0f);
    new BLLightning(0.5f, outer, D3DXVECTOR3(1.0f, -4.0f, 1.0f), angles, 0.0f);
}

void BLStopTime::Finish() {
    ReleaseShockWaves();
    m_iState = Closing;
    // The phase clock restarts because both the closing time and GetAlphaFade count from this
    // moment.
    m_fPhaseStart = BLEffects::Now();
    BLEffects::PlayEffectSound(m_vPosition, ESK_StopTime, ESE_Dying);
    if (m_pLoopSound)
        m_pLoopSound->m_bActive = false; // it fades out by itself
}

float BLStopTime::GetAlphaFade() const {
    if (m_iState != Closing)
        return 1.0f;
    // One second into closing gives 1 - 1 / 2.5 = 0.6; the clamp covers a frame that runs past the
    // end.
    return std::clamp(1.0f - (BLEffects::Now() - m_fPhaseStart) / ClosingTime, 0.0f, 1.0f);
}

void BLStopTime::Render() {
    // The hum advances only here.
    if (m_pLoopSound)
        m_pLoopSound->Update(BLEffects::FrameSeconds());
    if (m_iState == Opening || !m_pEntity || !BLEffects::IsLive(s_pModel))
        return;
    m_pEntity->Animate(BLEffects::FrameSeconds());
    // The fade is written to the model the zones share, so it is set right before each draw.
    // Otherwise this sphere could show the fade of another zone.
    BLEffects::SetAlphaFade(s_pModel, GetAlphaFade());
    if (!s_pModel->m_Materials.empty() && s_pModel->m_Materials.front() && g_pWorldScene)
        s_pModel->m_Materials.front()->SetTexture(1, g_pWorldScene->SceneTarget());
    // Drawn at once, not through a render list: placed first.
    m_pEntity->Transform();
    m_pEntity->Render();
}

Zelkor::ZKBoundingBox* BLStopTime::GetBoundingBox() {
    return m_pEntity ? m_pEntity->GetBoundingBox() : nullptr;
}
