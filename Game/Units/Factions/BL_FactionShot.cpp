// The shared shot pattern of the faction classes (BL_FactionShot.h).
#include "Units/Factions/BL_FactionShot.h"

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Simulation/Core/BL_AI.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// The light a shot throws on the ground: warm white, fading within a
// fraction of a second.
constexpr float LightRed = 255.0f, LightGreen = 255.0f, LightBlue = 170.0f;
constexpr float LightAlpha = 180.0f;
constexpr float LightFadePerSecond = -11.0f;
// Bunkers inside bunkers are followed this far at most.
constexpr int MaxBunkerDepth = 8;

} // namespace

bool BLFactionShot::MayShoot(const BLUnit& unit, int pass) {
    return pass == 0 && IsRangedAction(unit.m_iCurrentSlot) && !unit.IsInStasis();
}

D3DXVECTOR3 BLFactionShot::AimPoint(const BLUnit& unit, float lift) {
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    unit.GetAimPoint(point);
    point.y += lift;
    return point;
}

bool BLFactionShot::ShotDue(const BLUnit& unit, float& timer, float frameSeconds, float shotTime) {
    timer -= frameSeconds;
    return unit.IsAnimationTimePassed(shotTime) && timer <= 0.0f;
}

void BLFactionShot::SetOwner(BLTracerBullet& projectile, BLUnit& unit) {
    projectile.m_pShooter = &unit;
    projectile.SetOwner(&unit);
}

BLTracerBullet* BLFactionShot::FireTracer(BLUnit& unit, const D3DXVECTOR3& from,
                                          const D3DXVECTOR3& to, float speed,
                                          const D3DXVECTOR3& scale) {
    if (!g_pEffectSpawner)
        return nullptr;
    BLTracerBullet* tracer = g_pEffectSpawner->FireTracerBullet(from, to, speed);
    tracer->m_vScale = scale;
    // The streak grows to its length times the new scale.
    tracer->Reset();
    SetOwner(*tracer, unit);
    return tracer;
}

void BLFactionShot::ApplyDirectHit(BLUnit& unit) {
    BLUnit* target = unit.GetCurrentEnemy();
    if (!target || !g_pBLAI)
        return;
    for (int depth = 0; target->m_pBunker && target->m_pBunker != target && depth < MaxBunkerDepth;
         ++depth)
        target = target->m_pBunker;
    g_pBLAI->ApplyDamage(&unit, unit.m_iUnitType, unit.m_iDamageKind, target, 1.0f, 3);
}

void BLFactionShot::ShowGroundLight(BLUnit& unit, const D3DXVECTOR3& at) {
    if (!unit.m_bDrawn || unit.m_pBunker || !unit.m_pModel)
        return;
    unit.m_pModel->ShowGroundDecal(LightRed, LightGreen, LightBlue, LightAlpha, at,
                                   LightFadePerSecond);
}

void BLFactionShot::ShowMuzzle(BLUnit& unit, const D3DXMATRIX& frame, float scale, bool stoppable) {
    if (!unit.m_bDrawn)
        return;
    // The animator owns the flash; without one nothing would end it.
    if (g_pBLAnimator)
        SEFireShot::StartAtFrame(SEFireShot::Allocate(), frame, FlashSeconds, scale, stoppable);
    ShowGroundLight(unit, FramePosition(frame));
}

void BLFactionShot::StartEmitterAtFrame(const BLUnit& unit, int descriptor, const D3DXMATRIX& frame,
                                        bool turned) {
    if (!unit.m_bDrawn)
        return;
    Zelkor::ZKEmitter* emitter = BLEffects::EmitterAt(FramePosition(frame), descriptor);
    if (emitter && turned) {
        D3DXMATRIX rotation = frame;
        rotation._41 = rotation._42 = rotation._43 = 0.0f;
        emitter->SetRotationMatrix(rotation);
    }
}

bool BLFactionShot::EndRangedCycle(BLUnit& unit, bool acceptModeZero) {
    const int mode = unit.GetActionMode();
    if (!(mode == 2 || (acceptModeZero && mode == 0)) || !unit.IsAnimationFinished())
        return false;
    unit.SetActionMode(-1);
    return true;
}

D3DXMATRIX* BLFactionShot::FindFrame(BLUnit& unit, const char* name) {
    // A body whose model could not be made (reported when it failed) has
    // no frames to look for.
    Zelkor::ZKEntityX* entity = unit.m_pModel ? unit.m_pModel->m_pEntity : nullptr;
    if (!entity)
        return nullptr;
    if (D3DXMATRIX* matrix = entity->GetFrameCombinedMatrixByName(name))
        return matrix;
    // The unit's look-up reports the frame the model lacks.
    return unit.GetDummyMatrix(name);
}
