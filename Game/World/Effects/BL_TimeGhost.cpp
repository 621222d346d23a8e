/*
 * Opens a portal, lets its troop or strikes out one at a time and closes it again. Start works out
 * the end point, enters the portal into the animator and creates the emitters, mesh, ground light
 * and lightning. Update then drives the states: the ring grows, Releasing calls BornUnit once per
 * interval until the kind's count is reached, and Finish starts the closing, after which Update
 * returns false. m_fRingRadius sets the size of mesh and emitters alike. The mesh, the particle
 * templates and the scene texture are shared between portals.
 */
#include "World/Effects/BL_TimeGhost.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_PortalUnits.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_ProjectileLook.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

using Zelkor::ZK;

namespace {
constexpr const char* MeshPath = "Media/ZKO/FX/Portal.x";
constexpr float RadiansToDegrees = 57.29578f;
} // namespace

// Columns are unit type, count, lifetime and interval. Kind 0 releases three units of type 6, one
// every 3 s. Kind 4 sends ten strikes 1 s apart; BornUnit handles it without reading the unit
// type.
const BLTimeGhost::KindRow BLTimeGhost::KindTable[Kinds] = {
    {6, 3, 60.0f, 3.0f},   {5, 2, 60.0f, 3.0f}, {16, 2, 30.0f, 3.0f},
    {25, 10, 60.0f, 3.0f}, {0, 10, 0.0f, 1.0f}, {41, 3, 30.0f, 3.0f},
};

BLTimeGhost::~BLTimeGhost() {
    RemovePortalEmitters();
    BLEffects::RemoveEmitter(m_pRefraction);
    m_pRefraction = nullptr;
    BLReleaseEngineResource(m_pEntity);
    // Balances the Acquire in the constructor, so it runs even for a portal that was never
    // started. The material is looked up only while the mesh is live; otherwise Release gets null.
    Zelkor::ZKMaterial* material = BLEffects::IsLive(s_pMesh) && !s_pMesh->m_Materials.empty()
                                       ? s_pMesh->m_Materials.front()
                                       : nullptr;
    s_SceneTexture.Release(material, SceneCopyStage);
}

void BLTimeGhost::LoadResources() {
    if (!BLEffects::IsLive(s_pMesh))
        s_pMesh = BLEffects::LoadModel(MeshPath);
}

// Goes from the kind to its ability row and from there to the upgrade. It returns null for an
// unknown kind and also while g_pPortalUnits does not exist.
const BLUpgrade* BLTimeGhost::GetUpgradeForKind(int kind) {
    const BLSpecialAbilityRow* ability = FindPortalAbility(kind);
    if (!ability || !g_pPortalUnits)
        return nullptr;
    return g_pPortalUnits->FindPortalUpgrade(ability->Upgrade);
}

const BLTimeGhost::KindRow& BLTimeGhost::Row() const {
    // The spawner checks the kind; a stray one behaves as kind 0.
    return KindTable[m_iKind >= 0 && m_iKind < Kinds ? m_iKind : 0];
}

void BLTimeGhost::RemovePortalEmitters() {
    for (Zelkor::ZKEmitter*& emitter : m_pEmitters) {
        BLEffects::RemoveEmitter(emitter);
        emitter = nullptr;
    }
}

void BLTimeGhost::ScaleEntity(float scale) {
    if (m_pEntity)
        m_pEntity->SetScale(D3DXVECTOR3(scale, scale, scale));
}

// Position, direction and kind must be set before the call. Direction 0 points along +z. For the
// kamikaze kind the given position is the target, and m_vPosition becomes the portal's own: a
// target at the origin with direction 0 puts the portal at (0, 2275, -3500). This comes first
// because the emitters, mesh, bolts and sound below use the moved position.
void BLTimeGhost::Start() {
    m_fTimer = BLEffects::Now();
    const float s = std::sin(m_fDirection), c = std::cos(m_fDirection);
    if (m_iKind == KamikazeKind) {
        m_vEndPoint = m_vPosition;
        m_vPosition += D3DXVECTOR3(-KamikazeBack * s, KamikazeUp, -KamikazeBack * c);
    } else {
        m_vEndPoint = m_vPosition + D3DXVECTOR3(EndDistance * s, 0.0f, EndDistance * c);
    }
    m_bAnimAutoKill = true;
    m_nDrawList = 1;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
    BLEffects::LoadDescriptor(s_iPortalTemplate, "Media/ParticleSystems/Portal.xml");
    BLEffects::LoadDescriptor(s_iRefractTemplate, "Media/ParticleSystems/Portal_Refract.xml");
    BLEffects::LoadDescriptor(s_iBornTemplate, "Media/ParticleSystems/Portal_Unit_Born.xml");
    BLEffects::LoadDescriptor(s_iSmokeTemplate, "Media/ParticleSystems/KAMIKADZE_SMOKE.xml");
    BLEffects::LoadDescriptor(s_iFireTemplate, "Media/ParticleSystems/KAMIKADZE_FIRE.xml");

    const D3DXVECTOR3 lifted = m_vPosition + D3DXVECTOR3(0.0f, VisualLift, 0.0f);
    const float degrees = m_fDirection * RadiansToDegrees;
    // The three emitters are a third of a turn apart, at 0, 120 and 240 degrees. One that cannot
    // be created leaves its slot null, which the later loops skip.
    for (int i = 0; i < 3; ++i)
        if (Zelkor::ZKEmitter* emitter = BLEffects::EmitterAt(lifted, s_iPortalTemplate)) {
            // Update multiplies by 0.25 when Opening ends, which restores the template's delay;
            // the two factors have to stay reciprocal.
            emitter->Delay *= 4.0f;
            emitter->SetRotation(D3DXVECTOR3(0.0f, degrees, 120.0f * float(i)),
                                 emitter->AngularRotation, emitter->RotationDistance);
            m_pEmitters[i] = emitter;
        }
    if (Zelkor::ZKEmitter* refraction = BLEffects::EmitterAt(lifted, s_iRefractTemplate)) {
        refraction->SetRotation(D3DXVECTOR3(0.0f, degrees, 0.0f), refraction->AngularRotation,
                                refraction->RotationDistance);
        m_pRefraction = refraction;
    }
    if (BLEffects::IsLive(s_pMesh)) {
        m_pEntity = ZK.CreateEntityX(s_pMesh, "PortalEnt");
        if (m_pEntity)
            m_pEntity->SetPosition(lifted);
    }
    // A kamikaze portal hangs high above the ground, so it gets no light decal and m_pLightDecal
    // stays null.
    if (m_iKind != KamikazeKind) {
        auto* light = new BLStaticTerrainDecal;
        light->Setup("Portal_Light.dds", "", "", 90.0f, 90.0f, 0.0f);
        light->SetPosition(m_vPosition);
        light->SetAdditiveBlend();
        light->DisableLighting();
        light->Rotate(ZK.Math.GetRandomMinMax(0.0f, 360.0f));
        m_pLightDecal = BLEffects::AddGroundDecal(light);
        if (m_pLightDecal)
            BLEffects::SetDecalAlpha(m_pLightDecal, 200.0f);
    }
    // 0.62831855 is 2 pi / 10, a tenth of a full turn for each of the ten bolts; the count and the
    // step have to change together.
    for (int k = 0; k < 10; ++k) {
        const BLLightning::RingBolt bolt =
            BLLightning::Ring(m_vPosition, k, 0.62831855f, 1000.0f, 100.0f, 500.0f, 1000.0f);
        const float r = ZK.Math.GetRandomMinMax(0.004f, 0.006f);
        const float delay = ZK.Math.GetRandomMinMax(0.5f, 4.0f);
        // Delay and life together stay within 9: a delay of 4 leaves a life of 3 to 5, a delay of
        // 0.5 one of 3 to 8.5.
        const float life = ZK.Math.GetRandomMinMax(3.0f, 9.0f - delay);
        const float width = ZK.Math.GetRandomMinMax(0.5f, 1.5f);
        new BLLightning(life, bolt.From, D3DXVECTOR3(width, r * bolt.Length, width), bolt.Angles,
                        delay);
    }
    BLEffects::PlayEffectSound(m_vPosition, SoundKind, ESE_Born);
}

// m_fTimer changes its meaning with the state. In Opening and Closing it is the clock time at
// which the phase began, in Releasing it is the seconds gathered since the last unit. Each change
// of state has to set it to match.
bool BLTimeGhost::Update(float /*frameTime*/) {
    const float now = BLEffects::Now();
    const float frame = BLEffects::FrameSeconds();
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
    case Growing: {
        const float growth = frame * RingGrowthPerSecond;
        // Growing from 0 to 700 at 300 a second takes about 2.33 s. The minimum makes the radius
        // land exactly on RingRadius, which the test below relies on.
        m_fRingRadius = std::min(RingRadius, m_fRingRadius + growth);
        for (Zelkor::ZKEmitter* emitter : m_pEmitters)
            if (emitter)
                emitter->RotationDistance.x = m_fRingRadius;
        if (m_pRefraction)
            m_pRefraction->RotationDistance.x = m_fRingRadius;
        ScaleEntity(m_fRingRadius);
        if (m_pLightDecal)
            m_pLightDecal->AddScale(D3DXVECTOR3(0.05f * growth, 0.0f, 0.05f * growth));
        if (m_fRingRadius >= RingRadius) {
            m_iState = Releasing;
            m_fTimer = 0.0f;
        }
        return true;
    }
    case Releasing:
        // The timer starts at 0, so the first unit also waits a full interval. The excess is
        // dropped at the reset, so the gaps are never shorter than the interval but may be up to a
        // frame longer.
        if (m_fTimer >= Row().Interval) {
            // Counted before BornUnit and whatever comes of it, so the portal still closes when no
            // unit could be made.
            ++m_iReleased;
            m_fTimer = 0.0f;
            BornUnit();
            BLEffects::PlayEffectSound(m_vPosition, SoundKind, ESE_Cast);
        }
        m_fTimer += frame;
        // The alpha swings between 160 and 200: a sine of -1 gives 0.8 x 200, a sine of 1 gives
        // 1.0 x 200. One swing takes 2 pi / 4, about 1.57 s.
        if (m_pLightDecal)
            BLEffects::SetDecalAlpha(m_pLightDecal,
                                     ((std::sin(4.0f * now) * 0.5f + 0.5f) * 0.2f + 0.8f) * 200.0f);
        if (m_iReleased >= Row().Count)
            Finish();
        return true;
    default: {
        // After 0.25 s the radius is (1 - 2 x 0.25) x 700 = 350, and after 0.5 s it is 0 and the
        // portal is done. Finish has already removed the three ring emitters, so only the
        // refraction and the mesh shrink.
        const float r = (1.0f - ClosingPerSecond * (now - m_fTimer)) * RingRadius;
        m_fRingRadius = std::max(r, 0.0f);
        if (m_pRefraction)
            m_pRefraction->RotationDistance.x = m_fRingRadius;
        ScaleEntity(m_fRingRadius);
        return r > 0.0f;
    }
    }
}

void BLTimeGhost::Finish() {
    // Keeps a second call from restarting the closing clock and playing the sound again.
    if (m_iState == Closing)
        return;
    m_fTimer = BLEffects::Now();
    m_iState = Closing;
    RemovePortalEmitters();
    if (m_pLightDecal) {
        m_pLightDecal->m_fFadeSpeed = -20.0f;
        // The terrain deletes it once faded.
        m_pLightDecal = nullptr;
    }
    BLEffects::PlayEffectSound(m_vPosition, SoundKind, ESE_Dying);
}

void BLTimeGhost::Render() {
    if (m_iState == Opening || !m_pEntity || !BLEffects::IsLive(s_pMesh))
        return;
    // The mesh turns 140 degrees a second. Wrapping at 36000, which is 100 whole turns, keeps the
    // angle small without a visible jump.
    const float spin = std::fmod(140.0f * BLEffects::Now(), 36000.0f);
    if (!s_pMesh->m_Materials.empty() && s_pMesh->m_Materials.front())
        s_pMesh->m_Materials.front()->SetTexture(SceneCopyStage, s_SceneTexture.Attach());
    m_pEntity->SetRotation(D3DXVECTOR3(0.0f, m_fDirection * RadiansToDegrees, spin));
    m_pEntity->Animate(BLEffects::FrameSeconds());
    m_pEntity->Render();
    s_SceneTexture.Detach();
}

void BLTimeGhost::Flash() {
    ++m_iFlashes;
    const D3DXVECTOR3 lifted = m_vPosition + D3DXVECTOR3(0.0f, VisualLift, 0.0f);
    if (Zelkor::ZKEmitter* flash = BLEffects::EmitterAt(lifted, s_iBornTemplate)) {
        D3DXMATRIX rotation;
        ZK.MatrixRotate(&rotation, D3DXVECTOR3(0.0f, m_fDirection * RadiansToDegrees, 0.0f));
        flash->SetRotationMatrix(rotation);
    }
}

// One release step, with three outcomes. A kamikaze portal fires a strike on every machine, a
// copied portal only shows the flash, and an authoritative one passes the work to ReleaseUnit.
void BLTimeGhost::BornUnit() {
    if (m_iKind == KamikazeKind) {
        if (g_pEffectSpawner) {
            // The random offset is drawn anew for each strike, so the ten scatter around the end
            // point.
            const D3DXVECTOR3 target = m_vEndPoint + BL_Util::GetRandomOffsetXZ(m_fSpread);
            BLTracerBullet* strike =
                g_pEffectSpawner->FireTracerBullet(m_vPosition, target, KamikazeSpeed);
            strike->m_bExplodeOnGround = true;
            strike->SetExplosion(new BLExplosionAirStrike);
            strike->m_pEntity = BLProjectileLook::Get(g_pEffectSpawner, BLProjectileLook::Kamikaze);
            strike->m_iDamageKind = ExplosionDamage;
            // A copy from the peer only shows the strike: the peer's deals the damage.
            strike->m_iAttackerType = m_bAuthoritative ? KamikazeAttacker : HarmlessAttacker;
            strike->AddEmitter(BLEffects::EmitterAt(m_vPosition, s_iSmokeTemplate));
            strike->AddEmitter(BLEffects::EmitterAt(m_vPosition, s_iFireTemplate));
        }
        Flash();
        BLEffects::PlayEffectSound(m_vPosition, KamikazeSoundKind, 3);
        return;
    }
    // No unit is created for a copy, since that would duplicate the one made by the machine that
    // spawned the portal.
    if (!m_bAuthoritative) {
        Flash();
        return;
    }
    ReleaseUnit();
}

// The whole ghost is handed over, so g_pPortalUnits can read kind, player, position and end point
// from it. Without that object the step makes no unit.
void BLTimeGhost::ReleaseUnit() {
    if (g_pPortalUnits)
        g_pPortalUnits->ReleaseGhostUnit(*this);
}
