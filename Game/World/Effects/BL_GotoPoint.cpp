/*
 * Shows shrinking rings and reuses their objects. Show takes a marker from the pool or makes one,
 * resets it and gives it to the animator; Render draws the ring and also runs its life down,
 * Update reports the end, and Kill moves the marker from the animator back to the pool.
 */
#include "World/Effects/BL_GotoPoint.h"

#include <algorithm>
#include <numbers>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

BLGotoPoint::BLGotoPoint() {
    m_bAnimAutoKill = true;
    m_nDrawList = 2;
}

BLGotoPoint::~BLGotoPoint() {
    BLReleaseEngineResource(m_pResource);
}

BLGotoPoint* BLGotoPoint::Show(const D3DXVECTOR3& colour, const D3DXVECTOR3& position) {
    // Without an animator nothing would draw the ring or hand it back to the
    // pool, so none is made.
    if (!g_pBLAnimator)
        return nullptr;
    if (s_Pool.capacity() < PoolReserve)
        s_Pool.reserve(PoolReserve);
    BLGotoPoint* marker;
    if (s_Pool.empty()) {
        marker = new BLGotoPoint;
    } else {
        marker = s_Pool.front();
        s_Pool.erase(s_Pool.begin());
    }
    marker->m_vPosition = position;
    marker->m_Color[0] = colour.x;
    marker->m_Color[1] = colour.y;
    marker->m_Color[2] = colour.z;
    marker->m_fLife = 1.0f;
    g_pBLAnimator->AddObject(marker);
    return marker;
}

void BLGotoPoint::Kill() {
    if (g_pBLAnimator)
        g_pBLAnimator->RemoveObject(this);
    // A second Kill must not list the marker twice, or two calls of Show would share it and
    // DeletePool would delete it twice.
    if (std::find(s_Pool.begin(), s_Pool.end(), this) == s_Pool.end())
        s_Pool.push_back(this);
}

void BLGotoPoint::DeletePool() {
    std::vector<BLGotoPoint*> pool;
    // The shared list is emptied before the first delete, so it holds no deleted marker.
    pool.swap(s_Pool);
    for (BLGotoPoint* marker : pool)
        delete marker;
}

bool BLGotoPoint::Update(float) {
    return m_fLife > 0.0f;
}

float BLGotoPoint::GetRingRadius() const {
    // At life 0.75 the radius is 165; at 0.25 it would be 55 and is held at 100.
    return std::max(m_fLife * StartRadius, MinRadius);
}

void BLGotoPoint::Render() {
    m_fLife -= BLEffects::FrameSeconds() * LifeSpeed;
    if (m_fLife < 0.0f) {
        m_fLife = 0.0f;
        return;
    }
    ZK.Graphics.SetColor(
        Zelkor::ZKGraphics::MakeColor(long(m_Color[0]), long(m_Color[1]), long(m_Color[2])));
    BL_Util::BuildArcPoints(m_vPosition, GetRingRadius(), 0.0f, 2 * std::numbers::pi_v<float>,
                            20.0f, 1, 24);
}
