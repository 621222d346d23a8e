// The neutral cover: loading its model by name (from the units file or the
// peer's message 196), finding the model's place frames, and keeping places,
// rally point and blocked path-grid cells in step with the model.
#include "Units/Types/SE_NeutralCover.h"

#include <cmath>
#include <cstdio>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Net/BitStream.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Object.h"

using Zelkor::ZK;

namespace {

Zelkor::ZKEntityX* EntityOf(const BLChrEntity* model) {
    return model ? model->m_pEntity : nullptr;
}

// The yaw of a frame matrix in degrees, as the unit's own yaw is measured.
float DummyYaw(const D3DXMATRIX& m) {
    if (m._33 == 0.0f)
        return m._31 >= 0.0f ? 90.0f : -90.0f;
    return D3DXToDegree(std::atan2(m._31, m._33));
}

} // namespace

SENeutralCover::SENeutralCover(const std::string& name) : BLNeutralBunker(name) {
    m_iUnitType = 53;
    m_iFootprintRadius = 0;
    SENeutralCover::FillAnimationTable();
}

void SENeutralCover::FillAnimationTable() {
    m_AnimationTable.assign(AnimationSlotCount, 0);
    m_AnimationTable[14] = 1; // A_Die_1
}

// ---- The cover model ----

bool SENeutralCover::IsCoverNameSafe(const std::string& name) {
    if (name.empty() || name.size() > MaxCoverNameLength)
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return false;
    for (char c : name)
        // A drive letter or a stray terminator would leave the folder too.
        if (c == ':' || c == '\0')
            return false;
    return name.find("..") == std::string::npos;
}

void SENeutralCover::RebuildPlaceDummies() {
    m_PlaceDummies.clear();
    Zelkor::ZKEntityX* entity = EntityOf(m_pModel);
    if (!entity)
        return;
    int found = 0;
    for (int i = 1; i <= MaxPlaceDummies; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "dummy_place_%02d", i);
        D3DXMATRIX* matrix = entity->GetFrameCombinedMatrixByName(name);
        if (!matrix)
            break;
        ++found;
        if (found <= MaxPlaces)
            m_PlaceDummies.push_back(matrix);
    }
    // The place table holds 10: the rest of the frames stay unused.
    if (found > MaxPlaces)
        BL_Util::GetMainLog().Error(
            "SENeutralCover: model %s has %d place dummies, only the first %d are used",
            m_sCoverObject.c_str(), found, MaxPlaces);
    m_iSquadCount = static_cast<int>(m_PlaceDummies.size()) / 4;
}

void SENeutralCover::LoadCoverObject(const std::string& name, bool send) {
    if (!IsCoverNameSafe(name)) {
        BL_Util::GetMainLog().Error(
            "SENeutralCover::LoadCoverObject, refused model name \"%.64s\" (%zu bytes)",
            name.c_str(), name.size());
        return;
    }
    const std::string path = g_GameSettings.MakeRootPath("Media/ZKO/" + name);
    if (Zelkor::ZKObjectX* object = ZK.LoadX(path.c_str(), 0)) {
        Zelkor::ZKEntityX* entity = ZK.CreateEntityX(object, "");
        if (entity) {
            entity->Flags |= Zelkor::ZK_ELEMENT_SPHERECULL;
            if (!m_pModel)
                m_pModel = new BLChrEntity();
            entity->SetPosition(GetPosition());
            entity->SetRotation(GetRotation());
            entity->SetScale(m_pModel->m_vScale);
            entity->Animate(0.0f);
            // The entity goes before the object it instances.
            ZK.DeleteResource(m_pModel->m_pEntity);
            ZK.DeleteResource(m_pModel->m_pOwnedResource);
            m_pModel->m_pEntity = entity;
            m_pModel->m_pOwnedResource = object;
            m_pModel->UpdateModelExtents();
            m_sCoverObject = name;
            RebuildPlaceDummies();
        } else {
            ZK.DeleteResource(object);
        }
    } else {
        BL_Util::GetMainLog().Warning("SENeutralCover::LoadCoverObject, cannot load %s",
                                      path.c_str());
    }
    if (send && ShouldSendNetMessage())
        if (BitStream* stream = BeginObjectMessage(MessageCoverObject, SendMode)) {
            stream->Write(static_cast<std::int32_t>(name.size()));
            for (char c : name)
                stream->Write(static_cast<std::uint8_t>(c));
        }
}

bool SENeutralCover::ReceiveCoverObject(const std::uint8_t* body, std::size_t size) {
    // int32 length (little-endian), then that many 8-bit characters.
    std::int32_t length = -1;
    if (body && size >= 4)
        length =
            static_cast<std::int32_t>(std::uint32_t(body[0]) | std::uint32_t(body[1]) << 8 |
                                      std::uint32_t(body[2]) << 16 | std::uint32_t(body[3]) << 24);
    if (length < 0 || static_cast<std::size_t>(length) > MaxCoverNameLength ||
        static_cast<std::size_t>(length) > size - 4) {
        BL_Util::GetMainLog().Error(
            "SENeutralCover: message %d refused: name length %d in %zu bytes", MessageCoverObject,
            length, size);
        return false;
    }
    const std::string name(reinterpret_cast<const char*>(body + 4),
                           static_cast<std::size_t>(length));
    if (!IsCoverNameSafe(name)) {
        LoadCoverObject(name, false); // logs the refusal
        return false;
    }
    LoadCoverObject(name, false);
    UpdatePlaces();
    return true;
}

void SENeutralCover::UpdatePlaces() {
    m_bPlacesDirty = false;
    Zelkor::ZKEntityX* entity = EntityOf(m_pModel);
    if (entity)
        entity->Animate(0.0f); // the frames and bounds at the current placement

    const float radius = entity ? entity->BoundingSphere.Radius : 0.0f;
    SetRallyPoint(GetPosition() + ZK.Math.GetRandomVector() * radius * 1.5f);

    m_iPlaces = static_cast<int>(m_PlaceDummies.size());
    for (int i = 0; i < m_iPlaces; ++i) {
        const D3DXMATRIX& m = *m_PlaceDummies[static_cast<std::size_t>(i)];
        BunkerPlace& place = m_Places[i];
        place.Number = i;
        place.Position = D3DXVECTOR3(m._41, m._42, m._43);
        place.Rotation = DummyYaw(m);
    }

    BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    if (!entity || !finder || finder->m_fCellSizeX <= 0.0f || finder->m_fCellSizeZ <= 0.0f)
        return;
    int* rect = m_FootprintRect;
    finder->MarkRect(rect[0], rect[1], rect[2], rect[3], true);
    const Zelkor::ZKBoundingBox& box = entity->BoundingBox;
    rect[0] = static_cast<int>(box.Min.x / finder->m_fCellSizeX);
    rect[1] = static_cast<int>(box.Min.z / finder->m_fCellSizeZ);
    rect[2] = static_cast<int>(box.Max.x / finder->m_fCellSizeX);
    rect[3] = static_cast<int>(box.Max.z / finder->m_fCellSizeZ);
    finder->MarkRect(rect[0], rect[1], rect[2], rect[3], false);
    for (int k = 0; k < 4; ++k)
        m_FixedFootprint[k] = rect[k];
}

// ---- Unit operations ----

TXMLNode* SENeutralCover::Save(TXMLNode* parent) {
    TXMLNode* node = BLNeutralBunker::Save(parent);
    if (!node)
        return nullptr;
    // The template's model is named too, so that the element is read back.
    std::string path;
    if (!m_sCoverObject.empty())
        path = "Media/ZKO/" + m_sCoverObject;
    else if (Zelkor::ZKEntityX* entity = EntityOf(m_pModel); entity && entity->Object)
        path = entity->Object->Name;
    if (!path.empty())
        node->AddChildAttribute("CoverObject", "Name", BLObject::GetShortModelName(path));
    return node;
}

void SENeutralCover::Load(TXMLNode* node) {
    // Without a model name the cover keeps its template model; the rest of
    // the element is still read, so that a cover saved without a known model
    // (no device, no cover model) comes back where it stood.
    TXMLNode* cover = node ? node->FindChild("CoverObject") : nullptr;
    const std::string name = cover ? cover->GetAttribute("Name", "") : std::string();
    if (!name.empty()) {
        LoadCoverObject(name, true);
        UpdatePlaces();
    }
    BLNeutralBunker::Load(node);
}

bool SENeutralCover::Update(float ticks) {
    const bool result = BLNeutralBunker::Update(ticks);
    if (m_bPlacesDirty)
        UpdatePlaces();
    return result;
}

bool SENeutralCover::SetupVisuals() {
    if (!BLNeutralBunker::SetupVisuals())
        return false;
    RebuildPlaceDummies();
    return true;
}

void SENeutralCover::Render(int pass, float ticks) {
    BLNeutralBunker::Render(pass, ticks);
    // The wreck of a cover stays in the landscape.
    if (m_iUnitState == BLUnitState::Die && m_pModel)
        m_pModel->Render(pass);
}

void SENeutralCover::TakeDamage(BLUnit* attacker, float amount, int flags) {
    // Only a cover with motions (its destruction) can be damaged.
    Zelkor::ZKEntityX* entity = EntityOf(m_pModel);
    if (entity && entity->AnimController && entity->AnimController->GetNumAnimationSets() >= 1)
        BLUnit::TakeDamage(attacker, amount, flags);
}

void SENeutralCover::SetRotation(const D3DXVECTOR3& angles) {
    m_bPlacesDirty = true;
    BLNeutralBunker::SetRotation(angles);
}

void SENeutralCover::Rotate(const D3DXVECTOR3& delta) {
    m_bPlacesDirty = true;
    BLNeutralBunker::Rotate(delta);
}

void SENeutralCover::SetScale(const D3DXVECTOR3& scale) {
    m_bPlacesDirty = true;
    BLNeutralBunker::SetScale(scale);
}

void SENeutralCover::Move(const D3DXVECTOR3& offset) {
    m_bPlacesDirty = true;
    BLNeutralBunker::Move(offset);
}

void SENeutralCover::SetPosition(const D3DXVECTOR3& position) {
    m_bPlacesDirty = true;
    BLNeutralBunker::SetPosition(position);
}
