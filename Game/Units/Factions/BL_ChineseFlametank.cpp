// The flame tank's napalm and flame.
#include "Units/Factions/BL_ChineseFlametank.h"

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Napalm.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace {

// Keeps a burning area at the aim point and a flame at the nozzle for as long as a ranged attack
// is played. Render drives both each frame in pass 0: it creates what is missing, moves what
// exists, and calls StopFlame when the attack or the tank's state no longer allows fire. The
// napalm belongs to the tank, so the destructor and the move to the Outside state end it as well.
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLChineseFlametank::BLChineseFlametank(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseFlametank";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 29, 3, 5);
    FillAnimationTable();
}

BLChineseFlametank::~BLChineseFlametank() {
    StopFlame();
}

bool BLChineseFlametank::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    m_pCannonFrame = BLFactionShot::FindFrame(*this, "dummy_cannon_prim");
    BLFactionVehicle::LoadFlame(s_Descriptors);
    return m_pCannonFrame != nullptr;
}

void BLChineseFlametank::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    // Any one of these ends the fire at once: no ranged action, stasis, not targetable, or hidden.
    if (!BLFactionShot::IsRangedAction(m_iCurrentSlot) || IsInStasis() || !IsTargetable() ||
        m_bHidden) {
        StopFlame();
        return;
    }
    const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
    // One napalm area serves the whole attack; later frames only move it to the new aim point.
    // Without a spawner the pointer stays null and the next frame tries again.
    if (!m_pNapalm) {
        if (g_pEffectSpawner)
            m_pNapalm = g_pEffectSpawner->SpawnNapalm(aim, m_fSplashRadius, 0.0f);
    } else {
        m_pNapalm->m_vPosition = aim;
    }
    if (!m_bDrawn || !m_pCannonFrame) {
        // Unseen, the fire keeps burning without its flame.
        RemoveFlameEmitter();
        return;
    }
    D3DXMATRIX rotation = *m_pCannonFrame;
    // Clears the translation so that the matrix holds the nozzle's turn alone; the position is
    // given separately through MoveEmitter below.
    rotation._41 = rotation._42 = rotation._43 = 0.0f;
    if (!m_pFlameEmitter && s_Descriptors.Flame >= 0 && g_pBLParticleSystemManager) {
        m_pFlameEmitter = g_pBLParticleSystemManager->CreateEmitter(&rotation, s_Descriptors.Flame);
        // Its particles stay linked to it, so the flame moves with the nozzle.
        if (m_pFlameEmitter && m_pFlameEmitter != g_pBLParticleSystemManager->m_pDummyEmitter)
            m_pFlameEmitter->Flags |= Zelkor::ZK_EMIT_LINK_PARTICLES;
    }
    // The manager's dummy emitter is not this tank's own flame, so it is neither moved nor turned.
    if (m_pFlameEmitter && g_pBLParticleSystemManager &&
        m_pFlameEmitter != g_pBLParticleSystemManager->m_pDummyEmitter) {
        BLEffects::MoveEmitter(m_pFlameEmitter, BLFactionShot::FramePosition(*m_pCannonFrame));
        m_pFlameEmitter->SetRotationMatrix(rotation);
    }
}

bool BLChineseFlametank::EndSpecialAttack() {
    return BLFactionShot::EndRangedCycle(*this, true);
}

void BLChineseFlametank::SetOwnershipState(BLOwnership value) {
    BLBigUnit::SetOwnershipState(value);
    // The base takes the new state first, then the fire goes out here without waiting for the next
    // Render.
    if (value == BLOwnership::Outside)
        StopFlame();
}

void BLChineseFlametank::RemoveFlameEmitter() {
    BLEffects::RemoveEmitter(m_pFlameEmitter);
    // A null pointer is what lets Render create a new flame when the tank is drawn again.
    m_pFlameEmitter = nullptr;
}

void BLChineseFlametank::StopFlame() {
    RemoveFlameEmitter();
    // Deleting null does nothing, so this can run in every idle frame. The reset afterwards
    // prevents a second delete and lets the next attack start a new area.
    delete m_pNapalm;
    m_pNapalm = nullptr;
}
