// How a building is drawn: fire and smoke at its damage points, the dust
// while it comes up or sinks, the explosions of its death, its remembered
// image under the fog of war, the rally-point marker of the selected
// building, the footprint outline while the player places a building, and
// the sparks of a repair step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Character.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// The shared descriptors, each loaded once on first use (-1: not yet).
int s_iFireTemplate = -1;
int s_iSmokeTemplate = -1;
int s_iRepairTemplate = -1;
int s_iDustTemplate = -1;
constexpr int ExplosionTemplate = 3;

BLResourceRef<Zelkor::ZKObjectX> s_pRallyModel;
BLResourceRef<Zelkor::ZKEntityX> s_pRallyMarker;
// Render raises this when the rally marker should show, and DrawRallyPoint lowers it again, so the
// one shared marker is drawn at most once per request.
bool s_bDrawRallyMarker = false;
constexpr float RallyTurnPerSecond = 260.0f;
constexpr const char* RallyModelFile = "Media/ZKO/FX/SpawnPoint.x";
constexpr const char* RallyMarkerName = "SpawnPointEnt";

// The dust descriptor is missing here on purpose of timing: Render loads it when a building first
// needs dust.
void LoadSharedDescriptors() {
    BLEffects::LoadDescriptor(s_iFireTemplate, "Media\\ParticleSystems\\LVL3TANKFIRE.xml");
    BLEffects::LoadDescriptor(s_iSmokeTemplate, "Media\\ParticleSystems\\LVL3BLOWSMOKE1.xml");
    BLEffects::LoadDescriptor(s_iRepairTemplate, "Media\\ParticleSystems\\REPARING.xml");
}

// The marker entity, made once; a restarted engine drops the old one.
Zelkor::ZKEntityX* RallyMarker() {
    // A marker belongs to the model it was made from, so a lost model takes its marker with it.
    // The result is null while the model cannot be loaded, and callers must check for that.
    if (!BLEffects::IsLive(s_pRallyModel)) {
        s_pRallyModel = BLEffects::LoadModel(RallyModelFile);
        s_pRallyMarker = nullptr;
    }
    if (!BLEffects::IsLive(s_pRallyMarker))
        s_pRallyMarker = nullptr;
    if (!s_pRallyMarker && s_pRallyModel)
        s_pRallyMarker = Zelkor::ZK.CreateEntityX(s_pRallyModel, RallyMarkerName);
    return s_pRallyMarker;
}

// The manager's dummy emitter counts as no emitter, so no building hides, moves or shows it.
bool IsLiveEmitter(const Zelkor::ZKEmitter* emitter) {
    return emitter &&
           !(g_pBLParticleSystemManager && emitter == g_pBLParticleSystemManager->m_pDummyEmitter);
}

// The fourth row of the matrix holds the translation, which is the damage point's position. Render
// hides the emitters first, and this call wakes the chosen ones again.
void ShowEmitterAt(Zelkor::ZKEmitter* emitter, const D3DXMATRIX* point) {
    if (!IsLiveEmitter(emitter))
        return;
    const D3DXVECTOR3 at(point->_41, point->_42, point->_43);
    BLEffects::MoveEmitter(emitter, at);
    // A moving emitter starts each update from its origin: it stays put there.
    emitter->Origin = at;
    emitter->SetSkipUpdate(false);
}

BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

// Both ends can come up, because the remainder runs from 0 to 10000. With low 100, high 300 and a
// remainder of 2500 the result is 100 + 200 * 0.25 = 150.
float RandomBetween(float low, float high) {
    const float unit =
        static_cast<float>(std::uint32_t(Zelkor::ZK.Math.GetRand()) % 10001u) / 10000.0f;
    return low + (high - low) * unit;
}

} // namespace

// Puts the shared state back to "not loaded", so that the next use loads descriptors, model and
// marker afresh.
void BLBuildingUnit::ForgetSharedResources() {
    s_iFireTemplate = s_iSmokeTemplate = s_iRepairTemplate = s_iDustTemplate = -1;
    s_pRallyModel = nullptr;
    s_pRallyMarker = nullptr;
    s_bDrawRallyMarker = false;
}

// The result lies in 0 to count - 1. The count must not be zero, since the remainder would then be
// undefined.
std::size_t PickRandomIndex(std::size_t count) {
    return std::size_t(std::uint32_t(Zelkor::ZK.Math.GetRand())) % count;
}

bool BLBuildingUnit::SetupVisuals() {
    if (!BLUnit::SetupVisuals())
        return false;
    LoadSharedDescriptors();
    m_DamagePoints.clear();
    // The points are frames of the body's model; the search ends quietly at
    // the first one the model lacks.
    if (Zelkor::ZKEntityX* entity = m_pModel ? m_pModel->m_pEntity : nullptr)
        for (int i = 1; i <= MaxDamagePoints; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Damage%02d", i);
            // The list keeps the pointer and not a copy of the matrix. Render reads through it on
            // later frames, so the points must be gathered again when the body's model changes.
            D3DXMATRIX* point = entity->GetFrameCombinedMatrixByName(name);
            if (!point)
                break;
            m_DamagePoints.push_back(point);
        }
    CreateDamageEmitters();
    RallyMarker();
    return true;
}

// Builds the list in pairs: for point i the fire emitter sits at 2 * i and the smoke emitter at 2
// * i + 1. Render relies on this layout. Without a particle manager the list stays empty.
void BLBuildingUnit::CreateDamageEmitters() {
    RemoveDamageEmitters();
    if (!g_pBLParticleSystemManager)
        return;
    m_DamageEmitters.reserve(2 * m_DamagePoints.size());
    for (std::size_t i = 0; i < m_DamagePoints.size(); ++i) {
        for (int templateIndex : {s_iFireTemplate, s_iSmokeTemplate}) {
            Zelkor::ZKEmitter* emitter =
                g_pBLParticleSystemManager->CreateEmitter(nullptr, templateIndex);
            // Hidden until the render pass shows it.
            if (IsLiveEmitter(emitter))
                emitter->SetSkipUpdate(true);
            // The result is stored even when it is null or the dummy, because a skipped entry
            // would shift the pairs of the points after it.
            m_DamageEmitters.push_back(emitter);
        }
    }
}

void BLBuildingUnit::RemoveDamageEmitters() {
    for (Zelkor::ZKEmitter* emitter : m_DamageEmitters)
        BLEffects::RemoveEmitter(emitter);
    m_DamageEmitters.clear();
}

void BLBuildingUnit::RemoveDustEmitter() {
    BLEffects::RemoveEmitter(m_pDustEmitter);
    m_pDustEmitter = nullptr;
}

// The marker is for the local player's own selected building with a rally point. The setting
// e_ShowCompAIInfo only lifts the last condition, on unit kind and ownership; it does not show the
// markers of other players.
bool BLBuildingUnit::WantsRallyMarker() const {
    BLPlayer* local = LocalPlayer();
    if (!GetSelectionFlag() || !HasRallyPoint() || !local || m_pPlayer != local)
        return false;
    return (m_iUnitKind == BLUnitKind::Building && GetOwnership() == BLOwnership::LocalCounted) ||
           g_GameSettings.e_ShowCompAIInfo != 0;
}

// Dust belongs to a building coming up and to one sinking with dead state 2, the value that Sell
// passes to SetDead.
bool BLBuildingUnit::WantsDust() const {
    return m_bDrawn && (m_iUnitState == BLUnitState::BAppear ||
                        (m_iUnitState == BLUnitState::Falling && m_iDeadState == 2));
}

void BLBuildingUnit::Render(int pass, float ticks) {
    BLUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    // The emitters are put to sleep before anything else is decided, so a building that was
    // repaired or slipped under the fog stops burning without further bookkeeping. The damage step
    // below wakes the ones still needed.
    for (Zelkor::ZKEmitter* emitter : m_DamageEmitters)
        if (IsLiveEmitter(emitter))
            emitter->SetSkipUpdate(true);

    // Under the fog the player sees what he saw last.
    if (!IsHiddenFromLocalPlayer()) {
        // Written only while the building is in view, so under the fog it keeps the last thing the
        // player saw. A building destroyed there is still drawn as standing until the place is
        // seen again.
        m_bSeenAlive = IsTargetable();
    } else {
        if (m_bSeenAlive) {
            PlaceMarkerModel();
            if (IsType(BLUnitTypeId::NeutralBunker) && m_pModel)
                m_pModel->UpdateMiniMapMarker();
        }
        return;
    }

    if (WantsRallyMarker()) {
        if (Zelkor::ZKEntityX* marker = RallyMarker()) {
            marker->SetPosition(m_vRallyPoint);
            s_bDrawRallyMarker = true;
        }
    }

    BLPlayer* local = LocalPlayer();
    // While the local player is placing a building, this one shows its footprint, and a second,
    // wider outline if it has a border.
    if (local && local->m_bPlacingBuilding) {
        if (m_iBorderWidth > 0)
            DrawFootprintOutline(m_iBorderWidth);
        DrawFootprintOutline(0);
    }

    if (m_bDrawn) {
        bool fire = false;
        const int count = GetDamageEffectCount(fire);
        for (int i = 0; i < count; ++i) {
            // Point 1, for example, has its fire at 2 and its smoke at 3. The check on the next
            // line also covers an emitter list left empty for want of a particle manager.
            const std::size_t at = 2 * static_cast<std::size_t>(i);
            if (at + 1 >= m_DamageEmitters.size())
                break;
            // Smoke shows at each counted point; fire joins it only when GetDamageEffectCount
            // reports health at or below half.
            ShowEmitterAt(m_DamageEmitters[at + 1], m_DamagePoints[i]);
            if (fire)
                ShowEmitterAt(m_DamageEmitters[at], m_DamagePoints[i]);
        }
    }

    if (!m_DamagePoints.empty() && m_iUnitState == BLUnitState::Die && m_bDeathExplosionsPending) {
        if (m_bDrawn && g_pBLParticleSystemManager)
            for (const D3DXMATRIX* point : m_DamagePoints)
                g_pBLParticleSystemManager->CreateEmitterAt(
                    D3DXVECTOR3(point->_41, point->_42, point->_43), ExplosionTemplate);
        // A building that dies out of sight shows no explosion later.
        m_bDeathExplosionsPending = false;
    }

    if (WantsDust()) {
        BLEffects::LoadDescriptor(s_iDustTemplate, "Media\\ParticleSystems\\BUILDING_DUST.xml");
        // One emitter serves the whole rise or fall: it is made on the first frame that wants dust
        // and removed once WantsDust turns false. Its height comes from the terrain, as the
        // building itself may be above or below ground at that moment.
        if (!IsLiveEmitter(m_pDustEmitter)) {
            D3DXVECTOR3 ground = GetPosition();
            if (g_pBLTerrain)
                ground.y = g_pBLTerrain->GetHeight(ground.x, ground.z);
            m_pDustEmitter = BLEffects::EmitterAt(ground, s_iDustTemplate);
        }
    } else {
        RemoveDustEmitter();
    }
}

void BLBuildingUnit::DrawRallyPoint() {
    const float frameSeconds = BLEffects::FrameSeconds();
    if (!s_bDrawRallyMarker)
        return;
    // The request is used up here, so the marker vanishes as soon as Render stops asking for it.
    s_bDrawRallyMarker = false;
    if (!BLEffects::IsLive(s_pRallyMarker)) {
        s_pRallyMarker = nullptr;
        return;
    }
    s_pRallyMarker->Rotate(D3DXVECTOR3(0.0f, RallyTurnPerSecond * frameSeconds, 0.0f));
    s_pRallyMarker->Animate(frameSeconds);
    s_pRallyMarker->Render();
}

bool BLBuildingUnit::IsRallyPointPending() {
    return s_bDrawRallyMarker;
}

// Draws the remembered image with the prototype's model, or with the building's own for
// NeutralCover or when no prototype model exists. The prototype's model is shared by the type, so
// position, rotation, scale and colour are set before each draw.
void BLBuildingUnit::PlaceMarkerModel() {
    BLChrEntity* image = m_pModel;
    if (!IsType(BLUnitTypeId::NeutralCover) && g_pBLAllUnits)
        if (BLUnit* prototype = g_pBLAllUnits->GetPrototype(m_iUnitType))
            if (prototype->m_pModel)
                image = prototype->m_pModel;
    if (!image || !m_pModel)
        return;
    BLCharacter* character = image->m_pCharacter;
    image->SetPosition(GetPosition());
    image->SetRotation(GetRotation());
    image->SetScale(m_pModel->m_vScale);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float* colour = m_pPlayer ? m_pPlayer->m_Color : grey;
    if (character) {
        character->ShowDamagedTextures(false);
        // Colour parts are scaled by 256, so the 0.5 of the ownerless grey becomes 128.
        character->SetMaterialsColor(colour[0] * 256.0f, colour[1] * 256.0f, colour[2] * 256.0f,
                                     colour[3] * 256.0f);
    }
    image->Render(0);
    // Sets the materials back to full white, or the next thing drawn with this model would keep
    // the player's colour.
    if (character)
        character->SetMaterialsColor(256.0f, 256.0f, 256.0f, 256.0f);
}

void BLBuildingUnit::StartRepairEffects() {
    LoadSharedDescriptors();
    const D3DXVECTOR3 size = m_pModel ? m_pModel->m_vModelExtents : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 2; ++i) {
        // Spreads the two spark emitters over the model's ground area. A model 300 high gets
        // sparks between 100 and 150; one of 200 or less gets them at exactly 100, since std::max
        // keeps the range from turning over.
        const D3DXVECTOR3 offset(RandomBetween(-size.x / 2.0f, size.x / 2.0f),
                                 RandomBetween(100.0f, std::max(100.0f, size.y / 2.0f)),
                                 RandomBetween(-size.z / 2.0f, size.z / 2.0f));
        BLEffects::EmitterAt(GetPosition() + offset, s_iRepairTemplate);
    }
}
