// The faction buildings' tables, identity and frame effects.
#include "Units/Factions/BL_FactionBuildings.h"

#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleSystemManager.h"

using Zelkor::ZKEmitter;

namespace {

constexpr int ThirdIdleAction = 2;

bool IsLive(const ZKEmitter* emitter) {
    return emitter &&
           !(g_pBLParticleSystemManager && emitter == g_pBLParticleSystemManager->m_pDummyEmitter);
}

D3DXVECTOR3 PositionOf(const D3DXMATRIX& frame) {
    return D3DXVECTOR3(frame._41, frame._42, frame._43);
}

} // namespace

void BLFactionBuildings::FillProduction(std::vector<int>& table) {
    BLFactionAnimation::Fill(table, ProductionNoMotion,
                             {{0, 11},
                              {1, 8},
                              {2, 5},
                              {14, 3},
                              {21, 0},
                              {23, 10},
                              {24, 7},
                              {25, 4},
                              {26, 1},
                              {27, 2},
                              {28, 9},
                              {29, 6}});
}

void BLFactionBuildings::FillRussianCommandCentre(std::vector<int>& table) {
    BLFactionAnimation::Fill(table, CommandCentreNoMotion,
                             {{0, 9},
                              {1, 7},
                              {2, 5},
                              {14, 4},
                              {21, 1},
                              {23, 0},
                              {24, 0},
                              {25, 0},
                              {26, 2},
                              {27, 3},
                              {28, 8},
                              {29, 6}});
}

void BLFactionBuildings::FillChineseCommandCentre(std::vector<int>& table) {
    BLFactionAnimation::Fill(
        table, CommandCentreNoMotion,
        {{0, 9}, {1, 7}, {2, 5}, {14, 4}, {20, 0}, {21, 1}, {26, 3}, {27, 2}, {28, 8}, {29, 6}});
}

void BLFactionBuildings::FillHelipad(std::vector<int>& table) {
    BLFactionAnimation::Fill(table, HelipadNoMotion,
                             {{0, 14},
                              {1, 10},
                              {2, 6},
                              {14, 3},
                              {21, 0},
                              {23, 13},
                              {24, 9},
                              {25, 5},
                              {26, 1},
                              {27, 2},
                              {28, 11},
                              {29, 7}});
}

void BLFactionBuildings::FillPowerStation(std::vector<int>& table) {
    BLFactionAnimation::Fill(
        table, PowerStationNoMotion,
        {{0, 8}, {1, 6}, {2, 4}, {14, 3}, {21, 0}, {26, 2}, {27, 1}, {28, 7}, {29, 5}});
}

void BLFactionBuildings::SetIdentity(BLBuildingUnit& building, const std::string& name,
                                     const char* className, int type, int footprint, float spread) {
    building.m_sName = name;
    building.m_sClassName = className;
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
    if (slot.Emitter || !slot.Frame || !g_pBLParticleSystemManager)
        return;
    ZKEmitter* emitter = g_pBLParticleSystemManager->CreateEmitter(slot.Frame, descriptor);
    if (IsLive(emitter)) {
        emitter->CurrentPosition = emitter->PreviousPosition = emitter->Origin =
            PositionOf(*slot.Frame);
        emitter->SetMovement(false);
    }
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
