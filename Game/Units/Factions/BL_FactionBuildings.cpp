// The faction buildings' identity and frame effects.
#include "Units/Factions/BL_FactionBuildings.h"

#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleSystemManager.h"

using Zelkor::ZKEmitter;

namespace {

constexpr int ThirdIdleAction = 2;

// False for a null emitter and for the manager's shared dummy. ShowAtFrame asks this before it
// writes to an emitter, so the dummy is never moved or stopped.
bool IsLive(const ZKEmitter* emitter) {
    return emitter &&
           !(g_pBLParticleSystemManager && emitter == g_pBLParticleSystemManager->m_pDummyEmitter);
}

D3DXVECTOR3 PositionOf(const D3DXMATRIX& frame) {
    return D3DXVECTOR3(frame._41, frame._42, frame._43);
}

} // namespace

void BLFactionBuildings::SetIdentity(BLBuildingUnit& building, const std::string& name,
                                     const char* className, int type, int footprint, float spread) {
    building.m_sName = name;
    building.m_sClassName = className;
    // The qualified call skips virtual dispatch, so the plain building graph is installed even if
    // the class overrides CreateStateMachine.
    building.BLBuildingUnit::CreateStateMachine();
    building.m_iUnitType = type;
    building.m_iFootprintRadius = footprint;
    building.m_iSpeciesState = 5;
    building.m_fRallySpread = spread;
}

bool BLFactionBuildings::WantsIdleEffects(const BLUnit& unit, bool dropInThirdIdle) {
    if (unit.m_iUnitState != BLUnitState::Idle || !unit.m_bDrawn)
        return false;
    return !dropInThirdIdle || unit.m_iCurrentSlot != ThirdIdleAction;
}

void BLFactionBuildings::ShowAtFrame(FrameEmitter& slot, int descriptor) {
    // A filled slot is left alone, so repeated calls don't stack emitters on one frame.
    if (slot.Emitter || !slot.Frame || !g_pBLParticleSystemManager)
        return;
    ZKEmitter* emitter = g_pBLParticleSystemManager->CreateEmitter(slot.Frame, descriptor);
    if (IsLive(emitter)) {
        // All three positions get the same point, so the emitter starts with no distance between
        // its previous and current place.
        emitter->CurrentPosition = emitter->PreviousPosition = emitter->Origin =
            PositionOf(*slot.Frame);
        emitter->SetMovement(false);
    }
    // Stored even when it isn't live: a null leaves the slot empty and the next call tries again,
    // while the dummy fills it until Remove.
    slot.Emitter = emitter;
}

void BLFactionBuildings::ShowAtFramePosition(FrameEmitter& slot, int descriptor) {
    if (slot.Emitter || !slot.Frame || !g_pBLParticleSystemManager)
        return;
    slot.Emitter = g_pBLParticleSystemManager->CreateEmitterAt(PositionOf(*slot.Frame), descriptor);
}

void BLFactionBuildings::Remove(FrameEmitter& slot) {
    BLEffects::RemoveEmitter(slot.Emitter);
    slot.Emitter = nullptr;
}
