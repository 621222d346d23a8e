/*
 * Recycles short-lived flash objects through a static pool and draws each one as an engine entity
 * made from one of two shared meshes. A caller takes a flash from Allocate and hands it to
 * StartBetween or StartAtFrame; both go through Begin, which registers it with the animator and
 * creates the entity. Update then advances the elapsed time that Render turns into a fade, and
 * Kill leads to Release, which puts the flash back in the pool. DeleteAll frees only what is in
 * the pool at that moment.
 */
#include "World/Effects/SE_FireShot.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

namespace {
constexpr const char* FlashMeshes[2] = {"Media/ZKO/FX/FireShot.x", "Media/ZKO/FX/SniperShot.x"};
constexpr float StreakMeshLength = 10.0f;
} // namespace

// The mesh is scaled along z by length over 10: from (0,0,0) to (0,0,50) with width 2 the scale is
// (2, 2, 5).
SEStreakPlacement SEPlaceStreak(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float width) {
    const D3DXVECTOR3 d = to - from;
    const float length = D3DXVec3Length(&d);
    D3DXVECTOR3 n(0.0f, 0.0f, 0.0f);
    // Coinciding points leave the direction zero instead of dividing by zero; the z scale is then
    // 0 as well.
    if (length > 0.0f)
        n = d / length;
    SEStreakPlacement placement;
    placement.Position = from;
    placement.Scale = D3DXVECTOR3(width, width, length / StreakMeshLength);
    placement.Rotation = BL_Util::DirectionToAngles(n);
    return placement;
}

SEFireShot::~SEFireShot() {
    ReleaseEntity();
}

void SEFireShot::ReleaseEntity() {
    BLReleaseEngineResource(m_pEntity);
}

SEFireShot* SEFireShot::Allocate() {
    if (s_Pool.capacity() < PoolReserve)
        s_Pool.reserve(PoolReserve);
    if (s_Pool.empty())
        return new SEFireShot;
    // The flash that has waited longest is reused first. It still holds the entity of its last
    // run, because Release does not free it, so that goes here along with the old timing.
    SEFireShot* flash = s_Pool.front();
    s_Pool.erase(s_Pool.begin());
    flash->ReleaseEntity();
    flash->m_fDuration = 0.0f;
    flash->m_fElapsed = 0.0f;
    flash->m_bStoppable = true;
    flash->m_vPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return flash;
}

void SEFireShot::Release() {
    if (g_pBLAnimator)
        g_pBLAnimator->RemoveObject(this);
    // A second Release must not add the flash again: Allocate would hand the same object to two
    // users and DeleteAll would delete it twice.
    if (std::find(s_Pool.begin(), s_Pool.end(), this) == s_Pool.end())
        s_Pool.push_back(this);
}

void SEFireShot::DeleteAll() {
    std::vector<SEFireShot*> pool;
    // The static pool is emptied before the first delete, so it never lists a flash that is
    // already gone.
    pool.swap(s_Pool);
    for (SEFireShot* flash : pool)
        delete flash;
}

void SEFireShot::LoadMeshes() {
    for (int kind = 0; kind < 2; ++kind) {
        BLResourceRef<Zelkor::ZKObjectX>& mesh = s_Meshes[kind];
        if (!mesh || !BLEffects::IsLive(mesh))
            mesh = BLEffects::LoadModel(FlashMeshes[kind]);
    }
}

void SEFireShot::Begin(SEFireShot* flash, int meshKind) {
    flash->m_bAnimAutoKill = true;
    flash->m_nDrawList = 1;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(flash);
    // Loaded once; a mesh that failed stays null, one the engine dropped
    // (a restarted engine) is loaded again.
    const auto found = s_Meshes.find(meshKind);
    if (found == s_Meshes.end() || (found->second && !BLEffects::IsLive(found->second)))
        LoadMeshes();
    flash->ReleaseEntity();
    // Without its mesh the flash has no entity: it still times out.
    if (Zelkor::ZKObjectX* mesh = s_Meshes[meshKind])
        flash->m_pEntity = ZK.CreateEntityX(mesh, "FireShotEnt");
}

void SEFireShot::StartBetween(SEFireShot* flash, const D3DXVECTOR3& origin,
                              const D3DXVECTOR3& target, float duration, float width) {
    if (!flash)
        return;
    Begin(flash, Streak);
    const SEStreakPlacement placement = SEPlaceStreak(origin, target, width);
    flash->m_vPosition = origin;
    if (flash->m_pEntity) {
        flash->m_pEntity->SetPosition(placement.Position);
        flash->m_pEntity->SetScale(placement.Scale);
        flash->m_pEntity->SetRotation(placement.Rotation);
    }
    flash->m_fDuration = duration;
    flash->m_fElapsed = 0.0f;
    flash->m_bStoppable = true;
}

void SEFireShot::StartAtFrame(SEFireShot* flash, const D3DXMATRIX& frame, float duration,
                              float scale, bool stoppable) {
    if (!flash)
        return;
    Begin(flash, FrameFlash);
    D3DXMATRIX scaling;
    ZK.MatrixScale(&scaling, D3DXVECTOR3(scale, scale, scale));
    // Scaling comes first, so it acts in the frame's own space and leaves the translation alone: a
    // frame at (5, 0, 3) with scale 2 stays at (5, 0, 3).
    const D3DXMATRIX world = scaling * frame;
    flash->m_vPosition = D3DXVECTOR3(world._41, world._42, world._43);
    if (flash->m_pEntity) {
        flash->m_pEntity->Transform();
        // No setter runs afterwards, so the entity keeps this matrix.
        flash->m_pEntity->WorldMatrix = world;
    }
    flash->m_fDuration = duration;
    flash->m_fElapsed = 0.0f;
    flash->m_bStoppable = stoppable;
}

D3DXVECTOR3 SEFireShot::GetPosition() const {
    if (m_pEntity)
        return D3DXVECTOR3(m_pEntity->WorldMatrix._41, m_pEntity->WorldMatrix._42,
                           m_pEntity->WorldMatrix._43);
    return m_vPosition;
}

bool SEFireShot::Update(float /*frameTime*/) {
    // A held flash keeps its elapsed time, so both its remaining life and its fade stand still.
    // With a duration of 0.5 and steps of 0.25 the second unheld update returns false.
    const bool held = m_bStoppable && g_pEffectSpawner &&
                      g_pEffectSpawner->IsInsideStopTime(GetPosition(), false, 0.0f);
    if (!held)
        m_fElapsed += BLEffects::FrameSeconds();
    return m_fDuration > m_fElapsed;
}

float SEFireShot::GetAlphaFade() const {
    // Runs from 1 at the start to 0 at the end: 0.125 elapsed of 0.5 gives 0.75. A zero duration
    // gives 0 rather than a division by zero.
    return m_fDuration > 0.0f ? 1.0f - m_fElapsed / m_fDuration : 0.0f;
}

void SEFireShot::Render() {
    if (!m_pEntity)
        return;
    m_pEntity->Animate(BLEffects::FrameSeconds());
    BLEffects::SetAlphaFade(m_pEntity->Object, GetAlphaFade());
    m_pEntity->Render();
}
