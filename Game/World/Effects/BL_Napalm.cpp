/*
 * Burns units on a fixed beat and decorates that beat with fire and scorched ground. The
 * constructor hands the object to the animator; Update then counts a tick timer down, deals the
 * damage, and calls AddBursts, which pairs each burst with a PlaceScorch decal. Damage comes
 * before the visibility test, so what the camera sees does not change who is hurt.
 */
#include "World/Effects/BL_Napalm.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_WorldUnits.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_DrawingRandom.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

using Zelkor::ZK;

namespace {
constexpr const char* FirePath = "Media\\ParticleSystems\\NAPALM_FIRE.xml";
}

BLNapalm::BLNapalm(const D3DXVECTOR3& position, float radius, float duration)
    : m_vPosition(position), m_fRadius(radius), m_fTimeLeft(duration),
      m_bHasDuration(duration > 0.0f) {
    m_bAnimAutoKill = m_bHasDuration;
    m_nDrawList = 1;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
}

BLNapalm::~BLNapalm() {
    // Only an endless napalm takes itself off the animator here; one with a duration ends by
    // Update returning false.
    if (!m_bHasDuration && g_pBLAnimator)
        g_pBLAnimator->RemoveObject(this);
}

bool BLNapalm::Update(float) {
    if (g_pEffectSpawner && g_pEffectSpawner->IsInsideStopTime(m_vPosition, false, m_fRadius))
        return true;
    m_fTickTimer -= BLEffects::FrameSeconds();
    if (m_fTickTimer > 0.0f)
        return true;
    // The timer restarts from the full 0.5 s, so a long frame gives one tick, not several. A
    // duration of 1.2 s goes 0.7, 0.2, -0.3: it burns three times and ends on the third tick,
    // without bursts.
    m_fTimeLeft -= TickSeconds;
    m_fTickTimer = TickSeconds;
    if (g_pWorldUnits && BLEffectDamage::ApplyDamage)
        g_pWorldUnits->ForEachTargetWithinXZ(m_vPosition, m_fRadius, [](BLUnit* unit) {
            BLEffectDamage::ApplyDamage(nullptr, AttackerClass, FireDamage, unit, 1.0f, 1);
        });
    if (m_fTimeLeft <= 0.0f && m_bHasDuration)
        return false;
    if (BLEffects::IsInView(m_vPosition) &&
        (!g_pBLTerrain || g_pBLTerrain->IsPointRevealed(m_vPosition, false)))
        AddBursts();
    return true;
}

// The bursts and scorches show only where the player looks: they draw from
// the drawing's random, or the camera would change the match's draws.
void BLNapalm::AddBursts() {
    constexpr float pi = std::numbers::pi_v<float>;
    BLEffects::LoadDescriptor(s_iFireTemplate, FirePath);
    for (int i = 0; i < BurstsPerTick; ++i) {
        // The distance from the centre is |sin a| times the radius, so bursts stay inside it, and
        // a negative a gives the half circle that b alone does not reach. With radius 400 and b =
        // pi/2, a = pi/6 lands at z +200 and a = -pi/6 at z -200.
        const float a = Zelkor::GetDrawingRandomMinMax(ZK.Math, -pi / 2, pi / 2);
        const float b = Zelkor::GetDrawingRandomMinMax(ZK.Math, 0.0f, pi);
        const D3DXVECTOR3 at =
            m_vPosition + D3DXVECTOR3(std::cos(b) * std::sin(a) * m_fRadius,
                                      Zelkor::GetDrawingRandomMinMax(ZK.Math, -100.0f, 100.0f),
                                      std::sin(a) * m_fRadius * std::sin(b));
        BLEffects::EmitterAt(at, s_iFireTemplate);
        PlaceScorch(at);
        ++m_iBursts;
    }
}

BLStaticTerrainDecal* BLNapalm::PlaceScorch(const D3DXVECTOR3& at) {
    auto* scorch = new BLStaticTerrainDecal;
    const float size = Zelkor::GetDrawingRandomMinMax(ZK.Math, 800.0f, 1000.0f);
    scorch->Setup("Burned_Ground_CM.dds", "", "", size, size, 0.0f);
    scorch->m_vPosition = at;
    if (scorch->m_pDecal) {
        scorch->m_pDecal->SetPosition(at);
        scorch->m_pDecal->SetAlpha(255.0f);
        scorch->m_pDecal->SetRotation(Zelkor::GetDrawingRandomMinMax(ZK.Math, 0.0f, 360.0f));
    }
    scorch->m_fFadeSpeed = BLExplosion::CraterFadeSpeed;
    return BLEffects::AddGroundDecal(scorch);
}
