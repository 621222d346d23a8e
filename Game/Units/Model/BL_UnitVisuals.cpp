// The unit's look: the action-slot table and the playing of animations
// (mirrored to the peer by message 103), the one-time set-up of the visuals,
// the fog decision of the first draw, the drawing of each render pass with
// damaged textures, see-through units, water splashes and dust, the
// selection ring and the footprint outline buildings draw.
#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Net/BitStream.h"
#include "Terrain/ZK_Terrain.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_SquadDecal.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_Character.h"
#include "World/Objects/BL_ChrEntity.h"

using Zelkor::ZK;

namespace {

Zelkor::ZKEntityX* EntityOf(const BLChrEntity* model) {
    return model ? model->m_pEntity : nullptr;
}

// A damaged unit shows its damaged textures at or below a third of its
// health; 0.3333 keeps exactly a third (100 of 300) on the normal ones.
constexpr float DamagedShare = 0.3333f;
constexpr float SplashInterval = 0.2f;

} // namespace

// ---- The slot table ----

int BLUnit::GetAnimationIndex(int slot) const {
    if (m_AnimationTable.empty())
        return 0;
    if (slot < 0 || std::size_t(slot) >= m_AnimationTable.size())
        return NoMotion;
    return m_AnimationTable[std::size_t(slot)];
}

bool BLUnit::HasAnimation(int slot) const {
    return !m_AnimationTable.empty() && GetAnimationIndex(slot) != NoMotion;
}

// ---- Playing ----

void BLUnit::PlayAnimation(int slot, bool loop, float speed) {
    m_iCurrentSlot = slot;
    if (m_pModel) {
        m_pModel->PlayAnimation(slot, loop, speed);
        if (Zelkor::ZKEntityX* entity = EntityOf(m_pModel)) {
            // A slot the class lacks names no motion: the model holds its
            // pose instead of playing whatever set sits at the marker's index,
            // and the animation counts as finished. The class says which
            // value marks it (each has its own).
            const int motion = GetAnimationIndex(slot);
            const bool marker = !m_AnimationTable.empty() && !HasAnimation(slot);
            entity->InitiateMotion(marker ? -2 : motion, Zelkor::ZKAnimationMode(0), loop ? 1 : 0,
                                   speed);
        }
    }
    if (ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessagePlayAnimation, SendMode)) {
            stream->Write(static_cast<std::int32_t>(slot));
            stream->WriteBit(loop);
            stream->Write(speed);
        }
}

bool BLUnit::IsAnimationFinished() const {
    if (!m_pModel)
        return true;
    // A model with motions runs them in its engine entity; one without keeps
    // the body's own clock.
    const Zelkor::ZKEntityX* entity = EntityOf(m_pModel);
    if (entity && entity->AnimController)
        return entity->CurrentMotion == -2;
    return m_pModel->IsAnimationFinished();
}

void BLUnit::RandomizeAnimationTime() {
    if (Zelkor::ZKEntityX* entity = EntityOf(m_pModel))
        entity->Animate(ZK.Math.GetRandomMinMax(0.0f, 2.0f));
}

bool BLUnit::IsAnimationTimePassed(float time) const {
    const Zelkor::ZKEntityX* entity = EntityOf(m_pModel);
    if (entity && entity->AnimController)
        return double(time) <= entity->MotionTime;
    return m_pModel && time <= m_pModel->m_fAnimTime;
}

// ---- Set-up ----

bool BLUnit::SetupVisuals() {
    if (m_bVisualsSetUp)
        return false;
    m_bVisualsSetUp = true;
    if (g_pBLAI) {
        m_iAIIndex = g_pBLAI->m_iUnitSerialCounter;
        m_iCreationSerial = g_pBLAI->m_iUnitSerialCounter;
        ++g_pBLAI->m_iUnitSerialCounter;
    }

    delete m_pSquadDecal;
    m_pSquadDecal = new BLSquadDecal();
    m_pSquadDecal->m_Color = 0xFFFFFFFFu;
    m_pSquadDecal->Reset();
    const D3DXVECTOR3 extents = m_pModel ? m_pModel->m_vModelExtents : D3DXVECTOR3(0, 0, 0);
    m_pSquadDecal->m_fRadius =
        std::max(extents.x, extents.z) * (m_iUnitKind == BLUnitKind::Infantry ? 1.5f : 0.6f);
    m_pSquadDecal->m_vCenter = GetPosition();

    // A model without dust points has none: only characters report a
    // missing bone, and this body is a frame hierarchy.
    m_DummyPoints.clear();
    m_DummyEmitters.clear();
    if (Zelkor::ZKEntityX* entity = EntityOf(m_pModel))
        for (const char* name : {"dummy_dust_L", "dummy_dust_R"})
            if (D3DXMATRIX* matrix = entity->GetFrameCombinedMatrixByName(name)) {
                m_DummyPoints.push_back(matrix);
                m_DummyEmitters.push_back(nullptr);
            }
    m_bDust = !m_DummyPoints.empty();

    ResetVisibleBits();

    // A missing effect file is logged once, like every effect's.
    BLEffects::LoadDescriptor(s_iTimeGhostTemplate, "Media/ParticleSystems/TIMEGHOST_DISAPEAR.xml");
    return true;
}

void BLUnit::ReleaseVisuals() {
    SetDummyEmitters(-1);
    if (m_pSquadDecal) {
        std::erase(s_RingQueue, m_pSquadDecal);
        delete m_pSquadDecal;
        m_pSquadDecal = nullptr;
    }
    m_LoopSounds.clear();
    // The unit's loops stop where it goes, whoever deletes it.
    m_pSoundPlayers.reset();
}

Zelkor::ZKBoundingBox* BLUnit::GetBoundingBox() {
    Zelkor::ZKEntityX* entity = EntityOf(m_pModel);
    return entity ? entity->GetBoundingBox() : nullptr;
}

// ---- Visibility ----

bool BLUnit::IsHiddenFromLocalPlayer() const {
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    const BLOwnership ownership = GetOwnership();
    if (local && local->IsAlly(m_iPlayer) && ownership != BLOwnership::OtherCounted &&
        ownership != BLOwnership::OtherUncounted && m_iUnitState != BLUnitState::Die)
        return false;
    if (m_bHiddenMine)
        return true;
    if (!g_pBLTerrain)
        return false;
    D3DXVECTOR3 low = GetPosition(), high = low;
    if (m_pModel) {
        m_pModel->Update(0.0f);
        if (Zelkor::ZKEntityX* entity = EntityOf(m_pModel))
            if (const Zelkor::ZKBoundingBox* box = entity->GetBoundingBox()) {
                low = box->Min;
                high = box->Max;
            }
    }
    return g_pBLTerrain->IsObjectVisible(low, high) < 255;
}

// ---- Drawing ----

void BLUnit::UpdateTerrainNode() {
    Zelkor::ZKTerrain* terrain = g_pBLTerrain ? g_pBLTerrain->m_pTerrain : nullptr;
    if (terrain && terrain->QuadTree)
        m_iTerrainNode = terrain->GetNodeIndexByPos2D(terrain->QuadTree, GetPosition());
}

void BLUnit::Render(int pass, float) {
    if (s_bBetweenFrames)
        return;
    if (pass == 0)
        m_iRenderSerial = s_iRenderSerial;
    Zelkor::ZKTerrain* terrain = g_pBLTerrain ? g_pBLTerrain->m_pTerrain : nullptr;
    if (!m_bPlaced) {
        if (IsHiddenFromLocalPlayer()) {
            m_bInvisible = true;
            m_fAlpha = 0.0f;
        }
        UpdateTerrainNode();
        m_bPlaced = true;
    }
    if (s_bSkipDrawing || (g_pWorldScene && !g_pWorldScene->DrawsUnits())) {
        if (pass == 0)
            m_bDrawn = false;
        return;
    }

    if (pass != 0) {
        if (!m_bInvisible && m_fAlpha > 0.0f && m_pModel)
            m_pModel->Render(pass);
        return;
    }

    bool drawn = false;
    Zelkor::ZKEntityX* entity = EntityOf(m_pModel);
    // Without a loaded terrain there is no cull to consult.
    const bool nodeSeen =
        !terrain || !terrain->IsLoaded() || terrain->IsVisibleNode(m_iTerrainNode);
    if (!m_bInvisible && m_fAlpha > 0.0f && nodeSeen) {
        if (IsTargetable() && m_pModel)
            m_pModel->UpdateMiniMapMarker();
        if (m_pModel && m_pModel->m_pCharacter)
            m_pModel->m_pCharacter->ShowDamagedTextures(m_fHealth <= m_fMaxHealth * DamagedShare);
        bool seeThrough = false;
        if (m_fAlpha < 1.0f) {
            if (g_pUnitRoster)
                g_pUnitRoster->m_FadingUnits.push_back(this);
            QueueTransparent(g_pUnitRoster);
            seeThrough = true;
        } else if (m_pModel) {
            m_pModel->Render(0);
        }
        drawn =
            entity && entity->Visible == 1 && !seeThrough && GetOwnership() != BLOwnership::Outside;
    }
    m_bDrawn = drawn;

    if (drawn) {
        QueueTransparent(g_pUnitRoster);
        const float radius = m_fCollisionRadius;
        bool inWater = false;
        if (m_iUnitState == BLUnitState::Move) {
            // One timer for all units: only the unit that takes it past the
            // interval splashes with strength; the others only ask.
            s_fSplashTimer += g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
            float strength = 0.0f;
            if (s_fSplashTimer > SplashInterval) {
                s_fSplashTimer = 0.0f;
                strength = 0.5f * radius;
            } else if (s_fSplashTimer > 0.0f) {
                strength = 0.0f;
            } else {
                strength = 0.5f * radius;
            }
            const float size = m_iUnitKind == BLUnitKind::Infantry ? 240.0f : 500.0f;
            if (g_pWorldScene && g_pWorldScene->Water())
                inWater = g_pWorldScene->Water()->Splash(GetPosition(), strength, size);
        }
        if (m_bDust) {
            if (m_iUnitState == BLUnitState::Move && !inWater) {
                const int surface =
                    g_pBLTerrain ? g_pBLTerrain->GetSurfaceTypeAt(GetPosition()) : 0;
                const int wanted = GetSurfaceEmitterTemplate(surface);
                if (wanted != m_iEmitterTemplate)
                    SetDummyEmitters(wanted);
                if (m_iEmitterTemplate != -1)
                    UpdateDummyEmitters();
            } else if (m_iEmitterTemplate != -1) {
                SetDummyEmitters(-1);
            }
        }
    } else {
        if (m_iEmitterTemplate != -1)
            SetDummyEmitters(-1);
        if (m_iUnitKind == BLUnitKind::Bunker && entity && entity->Visible == 1)
            QueueTransparent(g_pUnitRoster);
    }
    ShowSelectionRing();
}

// ---- Rings ----

void BLUnit::ShowSelectionRing() {
    if (!IsTargetable() || !GetSelectionFlag() || !m_pSquadDecal)
        return;
    // The ring follows the unit and is off while it is in the species state
    // that hides it.
    m_pSquadDecal->m_vCenter = GetPosition();
    if (m_iSpeciesState == 4)
        return;
    std::uint32_t colour;
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (GetOwnership() == BLOwnership::LocalCounted)
        colour = Zelkor::ZKGraphics::MakeColor(50, 200, 50);
    else if (local && local->IsAlly(m_iPlayer))
        colour = Zelkor::ZKGraphics::MakeColor(50, 50, 200);
    else
        colour = Zelkor::ZKGraphics::MakeColor(200, 50, 50);
    m_pSquadDecal->m_Color = colour;
    s_RingQueue.push_back(m_pSquadDecal);
}

void BLUnit::UpdateSquadDecals() {
    for (BLSquadDecal* decal : s_RingQueue)
        decal->DrawCircle();
    s_RingQueue.clear();
}

// ---- Footprint outline ----

void BLUnit::DrawFootprintOutline(int extraCells) {
    std::uint32_t colour;
    const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    if (local && m_iPlayer == local->m_iNumber) {
        colour = Zelkor::ZKGraphics::MakeColor(0, 255, 0);
        if (m_iUnitState == BLUnitState::Placing && !GetBuildingFlag())
            colour = Zelkor::ZKGraphics::MakeColor(255, 0, 0);
    } else {
        if (IsInvisible())
            return;
        colour = Zelkor::ZKGraphics::MakeColor(0, 0, 255);
    }
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    const float sx = finder && finder->m_fCellSizeX > 0.0f ? finder->m_fCellSizeX : PathCellWidth;
    const float sz = finder && finder->m_fCellSizeZ > 0.0f ? finder->m_fCellSizeZ : PathCellWidth;
    const int footprint = m_bFootprintEnabled && m_iFootprintRadius >= 0 ? m_iFootprintRadius : 0;
    const int r = extraCells + footprint;
    const D3DXVECTOR3 p = GetPosition();
    const int i = int(p.x / sx), j = int(p.z / sz);
    auto point = [&](int column, int row) {
        const float x = float(column) * sx, z = float(row) * sz;
        const float y = g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
        return D3DXVECTOR3(x, y + 10.0f, z);
    };
    Zelkor::ZKGraphics& graphics = ZK.Graphics;
    graphics.SetColor(colour);
    for (int k = i - r; k <= i + r; ++k) {
        graphics.Line3D(point(k, j - r), point(k + 1, j - r));
        graphics.Line3D(point(k, j + r + 1), point(k + 1, j + r + 1));
    }
    for (int m = j - r; m <= j + r; ++m) {
        graphics.Line3D(point(i - r, m), point(i - r, m + 1));
        graphics.Line3D(point(i + r + 1, m), point(i + r + 1, m + 1));
    }
}
