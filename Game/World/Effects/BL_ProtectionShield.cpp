/*
 * Runs a protective dome through fade in, standing and fade out, and answers which units and
 * points the living domes cover. Position, scale and player must be set before Start, which copies
 * the placement to the entity and emitters. Update then advances the state and sweeps the
 * projectile list, while Render draws with the fade and hit flash that result. Every shield enters
 * itself in s_Shields, which the static queries walk, and all shields share one model, its
 * material, the templates and the scene copy.
 */
#include "World/Effects/BL_ProtectionShield.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_WorldUnits.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

namespace {
constexpr const char* ShieldModel = "Media/ZKO/FX/ProtectionShield.x";
constexpr const char* ShieldTemplate = "Media/ParticleSystems/PROTECTION_SHIELD.xml";
constexpr const char* RefractionTemplate = "Media/ParticleSystems/REFRACTION_EXLODE_01.xml";
constexpr const char* KillTemplate = "Media/ParticleSystems/TRACER_KILL.xml";
constexpr float EmitterLift = 250.0f;
constexpr float FlashFadePerSecond = 4.0f;

// Whether the shooter's player is the owner or its ally; a projectile
// without a known shooter belongs to nobody and is stopped.
bool IsFriendly(const BLTracerBullet& projectile, int owner) {
    const BLUnit* shooter = projectile.m_pShooter;
    if (!shooter)
        return false;
    if (shooter->m_iPlayer == owner)
        return true;
    // Without the world's unit registry no alliance can be looked up, so only the owner's own
    // shots pass.
    return g_pWorldUnits && g_pWorldUnits->IsPlayerAllyOf(shooter->m_iPlayer, owner);
}
} // namespace

BLProtectionShield::BLProtectionShield() {
    if (s_Shields.capacity() < 6)
        s_Shields.reserve(6);
    s_Shields.push_back(this);
    // Stays set after the last shield is gone, so UpdateUnitProtection keeps running and can put
    // units back to normal protection.
    s_bAnyMade = true;
    s_SceneTexture.Acquire();
}

BLProtectionShield::~BLProtectionShield() {
    BLReleaseEngineResource(m_pEntity);
    BLEffects::RemoveEmitter(m_pEmitter);
    m_pEmitter = nullptr;
    s_SceneTexture.Release(FirstMaterial(), SceneCopyStage);
    // The static queries follow these raw pointers, so a destroyed shield must leave the list.
    s_Shields.erase(std::remove(s_Shields.begin(), s_Shields.end(), this), s_Shields.end());
}

void BLProtectionShield::Start(float seconds) {
    m_bAnimAutoKill = true;
    m_nDrawList = 2;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
    // Counts down only while Standing, so both fades come on top: 10 seconds here give about 2 +
    // 10 + 3 = 15 in all.
    m_fTimeLeft = seconds;
    BLEffects::LoadDescriptor(s_iShieldTemplate, ShieldTemplate);
    BLEffects::LoadDescriptor(s_iRefractionTemplate, RefractionTemplate);
    BLEffects::LoadDescriptor(s_iKillTemplate, KillTemplate);
    // The model is shared, so it is loaded by the first shield and again only when it is no longer
    // live.
    if (!BLEffects::IsLive(s_pModel))
        s_pModel = BLEffects::LoadModel(ShieldModel);
    if (s_pModel) {
        m_pEntity = ZK.CreateEntityX(s_pModel, "ShieldEnt");
        if (m_pEntity) {
            m_pEntity->SetPosition(m_vPosition);
            m_pEntity->SetScale(m_vScale);
            m_pEntity->SetRotation(D3DXVECTOR3(0.0f, ZK.Math.GetRandomMinMax(0.0f, 360.0f), 0.0f));
        }
    }
    // A quarter of the dome's height above its base: a y scale of 2 gives a height of 2000 and a
    // lift of 500.
    const D3DXVECTOR3 lifted = m_vPosition + D3DXVECTOR3(0.0f, m_vScale.y * EmitterLift, 0.0f);
    // Only this emitter is kept for the destructor to remove; the refraction emitter below is
    // started without being recorded.
    m_pEmitter = BLEffects::EmitterAt(lifted, s_iShieldTemplate);
    BLEffects::EmitterAt(lifted, s_iRefractionTemplate);
    m_fPhaseStart = BLEffects::Now();
}

bool BLProtectionShield::Update(float /*frameTime*/) {
    const float now = BLEffects::Now();
    switch (m_iState) {
    case FadingIn:
        if ((now - m_fPhaseStart) / FadeInSeconds >= 1.0f)
            m_iState = Standing;
        break;
    case Standing:
        m_fTimeLeft -= BLEffects::FrameSeconds();
        if (m_fTimeLeft < 0.0f) {
            m_iState = FadingOut;
            // The fade out is measured from here. With the old stamp from Start, a long-standing
            // dome would count as fully faded and vanish at once.
            m_fPhaseStart = now;
        }
        break;
    default:
        if (now - m_fPhaseStart >= FadeOutSeconds)
            return false;
        break;
    }
    // The countdown starts at 0, so the first update resets it to 2 and later every second update
    // does. A dome fading in skips the sweep, but one fading out still stops projectiles.
    if (--m_iCheckCountdown <= 0) {
        m_iCheckCountdown = CheckEveryFrames;
        if (m_iState != FadingIn)
            CheckProjectiles();
    }
    return true;
}

void BLProtectionShield::CheckProjectiles() {
    if (!g_pEffectSpawner)
        return;
    // The test is an upright cylinder, not the ellipsoid of AnyContains: an x scale of 1.5 reaches
    // 1500 sideways, and there is no lower limit, so a projectile below the base counts as inside.
    const float radius = m_vScale.x * SizeUnit;
    const float top = m_vPosition.y + m_vScale.y * SizeUnit;
    auto& projectiles = g_pEffectSpawner->m_Effects;
    // Erasing through the iterator keeps the walk valid while it removes.
    for (auto it = projectiles.begin(); it != projectiles.end();) {
        BLTracerBullet* projectile = *it;
        const D3DXVECTOR3& at = projectile->m_vPosition;
        const bool inside =
            std::hypot(at.x - m_vPosition.x, at.z - m_vPosition.z) <= radius && at.y < top;
        if (!inside || IsFriendly(*projectile, m_iPlayer)) {
            ++it;
            continue;
        }
        // The position is a reference into the projectile, so the burst has to start before the
        // projectile is released.
        BLEffects::EmitterAt(at, s_iKillTemplate);
        m_fHitFlash = 1.0f;
        it = projectiles.erase(it);
        // The shooter stops tracking it before it goes back to its pool.
        if (projectile->m_pShooter)
            projectile->m_pShooter->OnProjectileDestroyed(projectile);
        projectile->Release();
    }
}

float BLProtectionShield::GetAlphaFade() const {
    const float since = BLEffects::Now() - m_fPhaseStart;
    switch (m_iState) {
    case FadingIn:
        return std::clamp(since / FadeInSeconds, 0.0f, 1.0f);
    case Standing:
        return 1.0f;
    default:
        return std::clamp(1.0f - since / FadeOutSeconds, 0.0f, 1.0f);
    }
}

Zelkor::ZKMaterial* BLProtectionShield::FirstMaterial() {
    if (!BLEffects::IsLive(s_pModel) || s_pModel->m_Materials.empty())
        return nullptr;
    return s_pModel->m_Materials.front();
}

void BLProtectionShield::Render() {
    if (m_pEntity && BLEffects::IsLive(s_pModel)) {
        m_pEntity->Animate(BLEffects::FrameSeconds());
        // Fade and flash are written to the shared model and its material, so each shield sets its
        // own just before drawing; otherwise it would show the values of the shield drawn before
        // it.
        BLEffects::SetAlphaFade(s_pModel, GetAlphaFade());
        Zelkor::ZKMaterial* material = FirstMaterial();
        if (material) {
            if (material->Effect)
                material->Effect->SetValue("g_fDamageFactor", &m_fHitFlash);
            // The dome refracts the scene behind it: the copy through the
            // shared object, the scene target beside it.
            material->SetTexture(SceneCopyStage, s_SceneTexture.Attach());
            material->SetTexture(SceneTargetStage,
                                 g_pWorldScene ? g_pWorldScene->SceneTarget() : nullptr);
        }
        m_pEntity->Render();
        s_SceneTexture.Detach();
    }
    // The flash fades per Render call, even when no model is drawn. At 4 per second a hit's value
    // of 1 is gone after a quarter second.
    if (m_fHitFlash > 0.0f)
        m_fHitFlash = std::max(0.0f, m_fHitFlash - FlashFadePerSecond * BLEffects::FrameSeconds());
}

// Height and state are ignored, so a dome still fading in covers units too. Only the same player
// matches, not allies. The unit's collision radius extends the reach: scale 1 and radius 40 cover
// up to 1040.
bool BLProtectionShield::Covers(const BLUnit& unit) {
    const D3DXVECTOR3 at = unit.GetPosition();
    for (const BLProtectionShield* shield : s_Shields) {
        if (shield->m_iPlayer != unit.m_iPlayer)
            continue;
        const float reach = shield->m_vScale.x * SizeUnit + unit.m_fCollisionRadius;
        if (std::hypot(at.x - shield->m_vPosition.x, at.z - shield->m_vPosition.z) <= reach)
            return true;
    }
    return false;
}

bool BLProtectionShield::AnyContains(const D3DXVECTOR3& point) {
    for (const BLProtectionShield* shield : s_Shields) {
        const double r = double(shield->m_vScale.x) * SizeUnit - 150.0;
        const double h = double(shield->m_vScale.y) * SizeUnit - 150.0;
        const double a = h * h, b = r * r;
        const double dx = double(point.x) - shield->m_vPosition.x;
        const double dy = double(point.y) - shield->m_vPosition.y;
        const double dz = double(point.z) - shield->m_vPosition.z;
        // The ellipsoid equation multiplied by both squared radii, which avoids dividing. At scale
        // 1 both radii are 850, so a point 600 out and 600 up is inside, as 360000 + 360000 is
        // below 722500.
        if ((dx * dx + dz * dz) * a + dy * dy * b <= a * b)
            return true;
    }
    return false;
}

float BLProtectionShield::ProtectionFor(const BLUnit& unit, float normal) {
    return Covers(unit) ? FullProtection : normal;
}

void BLProtectionShield::UpdateUnitProtection(BLUnit& unit) {
    if (!s_bAnyMade)
        return;
    // Computed afresh on each call, so a unit that leaves the dome, or whose dome is destroyed,
    // drops back at the next call.
    unit.m_fProtection = Covers(unit) ? FullProtection : unit.NormalProtection();
}
