// Placed entities: creation from a scene object's model, the "Entity" element,
// per-frame drawing with sway, sinking, fog hiding and patch culling, the
// object grid, breaking with its freed cells and message 177, and the walkable
// ground polygons of special models.
#include "World/Objects/BL_Entity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_EntityRules.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Net/BitStream.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Object.h"
#include "World/Objects/SE_AttachedIdleSound.h"
#include "World/Objects/SE_ProjectedEntity.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

constexpr char StaticMeshEffect[] = "StaticMeshZKO.fx";

// One list per cell, row by row: cell (x, z) lies at z * GridSize + x. The lists hold plain
// pointers, so an entity has to leave them before it is deleted, which the destructor does through
// LeaveGrid.
std::vector<BLEntity*> g_Grid[BLEntity::GridSize * BLEntity::GridSize];

// The square of the world the grid covers, in world units; 0 without terrain.
float GridWorldSize() {
    if (!g_pBLTerrain || !g_pBLTerrain->m_pTerrain)
        return 0.0f;
    const Zelkor::ZKTerrain& terrain = *g_pBLTerrain->m_pTerrain;
    return float(terrain.PatchesPerSide) * float(terrain.PatchSize) * float(terrain.WorldScale);
}

// Ground offsets of the models whose box top is walkable ground.
bool GroundOffset(const std::string& name, float scaleY, float* offset) {
    // The factor is multiplied by the entity's y scale. An entry written as 395 / 0.75 therefore
    // gives an offset of 395 at scale 0.75. Names are compared exactly, including upper and lower
    // case.
    static const struct {
        const char* Name;
        float Factor;
    } models[] = {
        {"obj.bridge/bridge01.X", 220.0f},
        {"obj.chigreatwall/chigreatwall03.X", 395.0f / 0.75f},
        {"obj.chigreatwall/chigreatwall02.X", 1285.0f / 0.75f},
        {"obj.chigreatwall/chigreatwall08.X", 395.0f / 0.75f},
        {"obj.panel/panel1.X", -2.0f},
        {"obj.panel/panel2.X", -2.0f},
        {"obj.signs/signs01_06.X", 0.0f},
    };
    for (const auto& model : models)
        if (name == model.Name) {
            *offset = scaleY * model.Factor;
            return true;
        }
    return false;
}

// False without a net state, so callers need no check of their own.
bool NetworkGame() {
    return g_pNetState && g_pNetState->BLNetMode > 0;
}

bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The engine box of an element in world space: an .x entity's box already is;
// a ZKO entity's is its model's, brought out by the entity's world matrix.
bool WorldBox(Zelkor::ZKRenderElement* element, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum,
              std::array<D3DXVECTOR3, 9>* points = nullptr) {
    Zelkor::ZKBoundingBox* box = element ? element->GetBoundingBox() : nullptr;
    if (!box)
        return false;
    // Entities made from .x models skip the matrix below; applying it to their box would place it
    // twice.
    const bool world = dynamic_cast<Zelkor::ZKEntityX*>(element) != nullptr;
    D3DXMATRIX placement;
    if (!world) {
        // Built here: the entity's own Transform would also clear its
        // visibility from the last drawing.
        const Zelkor::ZKTransformation& t = element->Transformation;
        D3DXMATRIX rotation, scale, translation;
        ZK.MatrixRotate(&rotation, t.Rotation);
        D3DXMatrixScaling(&scale, t.Scale.x, t.Scale.y, t.Scale.z);
        D3DXMatrixTranslation(&translation, t.Position.x, t.Position.y, t.Position.z);
        // Row vectors are multiplied from the left, so the corner is scaled first, then turned,
        // then moved. Another order would turn or scale the position too.
        placement = scale * rotation * translation;
    }
    std::array<D3DXVECTOR3, 9> corners;
    for (int i = 0; i < 8; ++i) {
        corners[i] = box->Corners[i];
        if (!world)
            D3DXVec3TransformCoord(&corners[i], &corners[i], &placement);
    }
    // The ninth point is the middle of the box, halfway between two opposite corners.
    // GetNinePointBoundsXZ takes it along with the eight corners.
    corners[8] = (corners[0] + corners[6]) * 0.5f;
    *minimum = *maximum = corners[0];
    // Starts at 1 because corner 0 has already seeded both results. After turning, the corners are
    // no longer sorted, so each one is compared.
    for (int i = 1; i < 8; ++i) {
        D3DXVec3Minimize(minimum, minimum, &corners[i]);
        D3DXVec3Maximize(maximum, maximum, &corners[i]);
    }
    if (points)
        *points = corners;
    return true;
}

// The destruction sound of an engine entity: "con_" + its name after the
// last separator, without extension, + ".wav".
std::string DestructionSoundName(const std::string& entityName) {
    // The name AttachObject builds, such as "Entity_obj.trees/oak.X_0003", becomes "oak.X_0003"
    // and then "oak", which gives "con_oak.wav". The running number goes with the extension
    // because it follows the dot.
    std::string name = entityName;
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return "con_" + name + ".wav";
}

} // namespace

BLEntity::BLEntity() {
    // Room for a block of 3 by 3 cells before the list has to grow.
    m_GridCells.reserve(9);
}

BLEntity::~BLEntity() {
    if (m_pEntity)
        ZK.DeleteResource(m_pEntity);
    m_pEntity = nullptr;
    // The grid holds plain pointers to this entity; leaving it here keeps FindEntitiesNear from
    // returning a deleted one.
    LeaveGrid();
    delete m_pIdleSound;
    m_pIdleSound = nullptr;
    // A deleted bridge leaves no ground behind.
    if (m_bGroundPolygon && g_pBLTerrain)
        std::erase_if(g_pBLTerrain->m_GroundPolygons,
                      [this](const BLGroundPolygon& polygon) { return polygon.pEntity == this; });
}

// ---- Placement ----------------------------------------------------------------------------

void BLEntity::SetPosition(const D3DXVECTOR3& position) {
    m_vPosition = position;
    if (m_pEntity)
        m_pEntity->SetPosition(position);
    if (m_pIdleSound)
        m_pIdleSound->SetPosition(position);
    // Marks the box as out of date. The cell rectangle and the terrain patches are worked out
    // again when the entity is next drawn, so several changes in one frame cost one update.
    m_bNeedsRefit = true;
}

void BLEntity::SetRotation(const D3DXVECTOR3& angles) {
    if (m_pEntity) {
        m_pEntity->SetRotation(angles);
        // Read back from the engine entity, so that the member holds the angles the engine really
        // keeps. Load takes m_vLoadedRotation from this value for the same reason.
        m_vRotation = m_pEntity->Transformation.Rotation;
    } else {
        m_vRotation = angles;
    }
    m_bNeedsRefit = true;
}

void BLEntity::SetScale(const D3DXVECTOR3& scale) {
    m_vScale = scale;
    if (m_pEntity)
        m_pEntity->SetScale(scale);
    m_bNeedsRefit = true;
}

void BLEntity::Move(const D3DXVECTOR3& offset) {
    m_vPosition += offset;
    if (m_pEntity)
        m_pEntity->Move(offset);
    m_bNeedsRefit = true;
}

// ---- Creation -----------------------------------------------------------------------------

BLObject* BLEntity::CreateEntity(const std::string& objectName) {
    m_pObject = nullptr;
    // Objects are shared by name: the model is loaded for the first entity and found here for the
    // later ones. An object kept after a failed load is found as well, so its model is not tried
    // again.
    if (g_pWorldScene)
        for (BLObject* object : g_pWorldScene->SceneObjects())
            if (object->m_Name == objectName) {
                m_pObject = object;
                break;
            }
    if (!m_pObject) {
        auto* object = new BLObject();
        const bool loaded = object->LoadModel(objectName);
        if (!loaded) {
            const std::string text = "Can't create Entity: " + objectName;
            ZK.FatalError(text.c_str(), "Error");
        }
        // An object whose model is missing keeps its name and joins the scene,
        // as the level loader keeps such objects, so that its entities still
        // save unchanged; without a scene it goes.
        object->m_Name = objectName;
        if (g_pWorldScene) {
            g_pWorldScene->AddSceneObject(object);
            m_pObject = object;
        } else if (loaded) {
            m_pObject = object;
        } else {
            delete object;
        }
        // Null reports the failed load even though the object may have joined the scene. A later
        // call with the same name finds that object and returns it without an engine entity, so
        // callers have to check m_pEntity as well.
        if (!loaded)
            return nullptr;
    }
    AttachObject(m_pObject);
    return m_pObject;
}

void BLEntity::AttachObject(BLObject* object) {
    // The old engine entity goes first; a second call therefore replaces the first, and a null
    // object just detaches.
    if (m_pEntity)
        ZK.DeleteResource(m_pEntity);
    m_pEntity = nullptr;
    m_pObject = object;
    if (!object)
        return;
    m_ObjectName = object->m_Name;
    // The number is how many entities the object already lists. Load adds the entity to that list
    // after creating it, so the first one gets 0000. A name too long for the buffer is cut off.
    char name[512];
    std::snprintf(name, sizeof name, "Entity_%s_%04d", object->m_Name.c_str(),
                  int(object->m_Entities.size()));
    if (object->m_bXModel) {
        auto* model = dynamic_cast<Zelkor::ZKObjectX*>(object->m_pModel);
        Zelkor::ZKEntityX* entity = model ? ZK.CreateEntityX(model, name) : nullptr;
        if (entity) {
            entity->Flags |= Zelkor::ZK_ELEMENT_SPHERECULL;
            entity->InitiateMotion(0, Zelkor::ZKAnimationMode(0), 1, 1.0f);
            // Neighbouring copies must not sway in step.
            entity->Animate(ZK.Math.GetRandomMinMax(0.0f, 4.0f));
        }
        m_pEntity = entity;
        return;
    }
    auto* model = dynamic_cast<Zelkor::ZKObject*>(object->m_pModel);
    Zelkor::ZKEntity* entity = model ? ZK.CreateEntity(model, name) : nullptr;
    m_pEntity = entity;
    // A failed creation leaves m_pEntity null, which Load and CopyFrom test for.
    if (!entity || !entity->Object)
        return;
    // Bare materials of a ZKO model draw with the static-mesh effect, loaded
    // once here (a missing file is reported once, not once a face); each
    // material holds its own reference.
    bool loaded = false;
    Zelkor::ZKMaterialEffect* effect = nullptr;
    for (Zelkor::ZKSegment* segment : entity->Object->Segments) {
        for (int k = 0; segment && segment->Faces && k < segment->NumFaces; ++k) {
            Zelkor::ZKMaterial* material = segment->Faces[k].Material;
            // A material that already has an effect or a shader keeps it. That also passes over
            // materials a previous entity of the same model has set up.
            if (!material || material->Effect || material->PixelShader || material->VertexShader)
                continue;
            // The first bare material takes the reference that comes with loading, and each
            // further one adds its own. If loading fails, the effect stays null and no second
            // attempt is made in this call.
            if (!loaded)
                effect = ZK.LoadMaterialEffect(StaticMeshEffect, 1);
            else if (effect)
                effect->AddRef();
            loaded = true;
            material->Effect = effect;
            std::memset(material->EffectName, 0, sizeof material->EffectName);
            std::memcpy(material->EffectName, StaticMeshEffect,
                        std::min<std::size_t>(std::strlen(StaticMeshEffect), 16));
        }
    }
}

BLObject* BLEntity::CopyFrom(const BLEntity& other) {
    BLBaseObject::CopyFrom(&other);
    m_Name = other.m_Name;
    m_ObjectName = other.m_ObjectName;
    // Both tests are needed: a scene object whose model is missing is returned, yet gives no
    // engine entity.
    if (!CreateEntity(m_ObjectName) || !m_pEntity)
        return nullptr;
    SetPosition(other.m_vPosition);
    SetRotation(other.m_vRotation);
    SetScale(other.m_vScale);
    m_vLoadedRotation = other.m_vLoadedRotation;
    m_vLoadedScale = other.m_vLoadedScale;
    // Comes last because it tests the path cells and registers the grid cells under the box, which
    // has to stand at its final place and size.
    SetBreakable(other.m_bBreakable);
    return m_pObject;
}

void BLEntity::CreateCoverUnit() {
    if (g_pNetState && g_pNetState->BLNetMode == 2)
        return;
    // Left to the rules hook; without one, no cover is made.
    if (g_pEntityRules)
        g_pEntityRules->CreateCoverUnit(*this);
}

bool BLEntity::HasPlaceDummy() const {
    auto* entity = dynamic_cast<Zelkor::ZKEntityX*>(m_pEntity);
    return entity && entity->GetFrameByName("dummy_place_01") != nullptr;
}

void BLEntity::SetIdleSound(const std::string& name) {
    delete m_pIdleSound;
    // The sound starts at the current position and follows later SetPosition calls. An empty name
    // removes the sound.
    m_pIdleSound = name.empty() ? nullptr : new SEAttachedIdleSound(name, m_vPosition);
}

void BLEntity::GetWorldBox(D3DXVECTOR3* boxMin, D3DXVECTOR3* boxMax) const {
    if (WorldBox(m_pEntity, boxMin, boxMax))
        return;
    // Without an engine box, a box of the size of the scale stands around the position: scale (2,
    // 4, 2) at the origin gives (-1, -2, -1) to (1, 2, 1).
    const D3DXVECTOR3 half(0.5f * m_vScale.x, 0.5f * m_vScale.y, 0.5f * m_vScale.z);
    *boxMin = m_vPosition - half;
    *boxMax = m_vPosition + half;
}

bool BLEntity::IsXModel() const {
    return dynamic_cast<Zelkor::ZKEntityX*>(m_pEntity) != nullptr;
}

// ---- The element --------------------------------------------------------------------------

void BLEntity::Load(TXMLNode* node) {
    if (!node)
        return;
    // Taken before anything can fail, so that an entity without a model uses up its number too and
    // the ones after it still match.
    if (NetworkGame())
        GetNetId(); // both machines number entities in load order
    m_Name = node->GetAttribute("Name", "");
    m_ObjectName = node->GetAttribute("ObjectName", "");
    CreateEntity(m_ObjectName);
    // The object may be set even when the engine entity is missing; the entity is then listed with
    // it all the same.
    if (m_pObject)
        m_pObject->m_Entities.push_back(this);
    const D3DXVECTOR3 position = node->GetChildVector3("Position", 0, 0, 0);
    const D3DXVECTOR3 rotation = node->GetChildVector3("Rotation", 0, 0, 0);
    const D3DXVECTOR3 scale = node->GetChildVector3("Scale", 1, 1, 1);
    if (!m_pEntity) {
        ZK.FatalError("Entity creation failed!!!", "error");
        // Not placed; what the element says is kept so that it saves unchanged.
        m_vPosition = position;
        m_vRotation = m_vLoadedRotation = rotation;
        m_vScale = m_vLoadedScale = scale;
        m_bBroken = node->GetChildBool("Broken", false);
        // Set directly and not through SetBreakable, which would need a box to test cells. The
        // entity is not in the grid; the flag is there for Save.
        m_bBreakable = !m_bBroken && node->GetChildBool("Breakable", false);
        SetIdleSound(node->GetChildAttribute("Sound", "file", ""));
        BLBaseObject::Load(node);
        return;
    }
    SetPosition(position);
    SetRotation(rotation);
    SetScale(scale);
    // Taken after the setters, so these are the values the entity really has.
    m_vLoadedRotation = m_vRotation;
    m_vLoadedScale = m_vScale;
    if (node->GetChildBool("Broken", false)) {
        // Worked out by hand here because SetBreakable, which does it otherwise, is not called for
        // a broken entity. Render needs it to decide whether the entity sinks at once.
        m_bSinkWhenBroken = ComputeSinkWhenBroken();
        Destroy(D3DXVECTOR3(0, 0, 0), false, true, true);
    } else {
        SetBreakable(node->GetChildBool("Breakable", false));
    }
    SetIdleSound(node->GetChildAttribute("Sound", "file", ""));
    BLBaseObject::Load(node);
}

TXMLNode* BLEntity::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    if (m_pEntity)
        m_pEntity->Transform();
    TXMLNode* node = parent->AddChild("Entity");
    node->SetAttribute("Name", m_Name);
    node->SetAttribute("ObjectName", m_ObjectName);
    node->AddChildVector3("Position", m_vPosition);
    node->AddChildVector3("Rotation", m_vRotation);
    node->AddChildVector3("Scale", m_vScale);
    node->AddChildBool("Breakable", m_bBreakable);
    node->AddChildBool("Broken", m_bBroken);
    if (m_pIdleSound && !m_pIdleSound->m_strName.empty())
        node->AddChildAttribute("Sound", "file", m_pIdleSound->m_strName);
    BLBaseObject::Save(node);
    return node;
}

// ---- Per frame ----------------------------------------------------------------------------

void BLEntity::Render(int pass) {
    if (!m_pEntity || m_bSunk)
        return;
    // Inside a stop-time zone the entity's clock stands still.
    const bool frozen =
        g_pEffectSpawner && g_pEffectSpawner->IsInsideStopTime(m_vPosition, false, 0.0f);
    // With zero seconds the sound, the sinking and the animation below all stand still, while the
    // entity is still drawn.
    const float t = frozen || !g_pBLTimer ? 0.0f : g_pBLTimer->m_fScaledFrameSeconds;
    // Everything that uses time runs in pass 0, or a frame with several passes would advance it
    // more than once.
    if (pass == 0 && m_pIdleSound)
        m_pIdleSound->Update(t);
    // Most broken entities sink right away. An animated tree has m_bSinkWhenBroken false and waits
    // until its motion reads -2.
    if (pass == 0 && m_bBroken && (m_bSinkWhenBroken || m_pEntity->CurrentMotion == -2)) {
        m_pEntity->Animate(0.0f);
        D3DXVECTOR3 minimum, maximum;
        const float top = WorldBox(m_pEntity, &minimum, &maximum) ? maximum.y : m_vPosition.y;
        const float ground =
            g_pBLTerrain ? g_pBLTerrain->GetHeight(m_vPosition.x, m_vPosition.z) : 0.0f;
        if (2.0f * top + m_vPosition.y <= ground) {
            m_bSunk = true;
            return;
        }
        Move(D3DXVECTOR3(0.0f, -SinkSpeed * t, 0.0f));
        // Move has just asked for a refit. Clearing the flag spares a sinking entity a new search
        // of all terrain patches each frame; it keeps the patches it had.
        m_bNeedsRefit = false;
    }
    // Has to come before IsInVisibleNode, which clears the flag for .x models.
    if (m_bNeedsRefit && m_bBreakable)
        UpdateCellRect();
    bool hidden = false;
    BLFog* fog = g_pWorldScene ? g_pWorldScene->Fog() : nullptr;
    if (pass == 0 && fog && fog->m_iState != 0 && ZK.CurrentCamera) {
        const Zelkor::ZKBoundingSphere* sphere = m_pEntity->GetBoundingSphere();
        // The largest of the three values is taken, and without a sphere the entity counts as a
        // point.
        const float radius =
            sphere ? std::max({sphere->Radius, sphere->Unused[0], sphere->Unused[1]}) : 0.0f;
        const D3DXVECTOR3 d = m_vPosition - ZK.CurrentCamera->Position;
        // Hidden once the whole sphere is beyond the fog: with a far distance of 5000 and a radius
        // of 200, from 5200 on. Squares are compared to save the root.
        const float reach = fog->m_fFarDistance + radius;
        hidden = D3DXVec3LengthSq(&d) > reach * reach;
    }
    if (IsXModel()) {
        if (hidden || !IsInVisibleNode()) {
            // Destroy reads this too: an entity that is not visible gets no falling motion and no
            // sound.
            m_pEntity->Visible = 0;
            return;
        }
        if (pass == 0)
            m_pEntity->Animate(t);
    } else {
        m_pEntity->Transform();
        if (hidden)
            return;
    }
    m_pEntity->Render();
}

bool BLEntity::IsRayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
    if (!m_pObject) {
        BL_Util::GetMainLog().Error("BLEntity::IsRayIntersect m_pObject not created");
        ZK.FatalError("BLEntity::IsRayIntersect m_pObject not created", "Error");
        return false;
    }
    // Only .x entities can be traced. For other models the answer is false, and the log says so
    // once for the whole program, not once per entity.
    if (auto* entity = dynamic_cast<Zelkor::ZKEntityX*>(m_pEntity))
        return entity->IsRayIntersect(origin, direction, nullptr);
    static bool s_bReported = false;
    if (!s_bReported) {
        s_bReported = true;
        BL_Util::GetMainLog().Message(
            "BLEntity::IsRayIntersect - attempting to trace not OF_X (*.x) format object with name "
            "%s. this message will not appear more by performance reason",
            m_Name.c_str());
    }
    return false;
}

float BLEntity::GetBoundingRadius() {
    if (!m_pEntity)
        return 0.0f;
    m_pEntity->Animate(0.0f);
    const Zelkor::ZKBoundingSphere* sphere = m_pEntity->GetBoundingSphere();
    if (!sphere)
        return 0.0f;
    const D3DXVECTOR4& c = sphere->TransformedCenter;
    const float r = sphere->TransformedRadius[0];
    return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z + r * r);
}

// ---- The object grid ----------------------------------------------------------------------

int BLEntity::GridCoordinate(float value) {
    const float size = GridWorldSize();
    if (!(size > 0.0f) || !std::isfinite(value))
        return 0;
    // Half of the world size falls into column GridSize / 2. Values outside the world are clamped
    // into the border cells, so an entity beyond the edge is still registered and found there.
    const float cell = std::trunc(value / size * float(GridSize));
    return int(std::clamp(cell, 0.0f, float(GridSize - 1)));
}

const std::vector<BLEntity*>& BLEntity::GridCell(int x, int z) {
    // Cells outside the grid share this empty list, so a caller can walk the result without
    // checking its indices.
    static const std::vector<BLEntity*> none;
    if (x < 0 || z < 0 || x >= GridSize || z >= GridSize)
        return none;
    return g_Grid[z * GridSize + x];
}

std::vector<BLEntity*>& BLEntity::FindEntitiesNear(const D3DXVECTOR3& point, float radius) {
    // One list is reused by every call. The result holds until the next call, so a caller that
    // needs it longer has to copy it, as the breaking hook does.
    static std::vector<BLEntity*> found;
    if (found.capacity() == 0)
        found.reserve(32);
    found.clear();
    const float size = GridWorldSize();
    if (!(size > 0.0f) || !Finite(point) || !std::isfinite(radius))
        return found;
    const int cx = GridCoordinate(point.x), cz = GridCoordinate(point.z);
    // Whole cells around the centre cell: a radius of 2.5 cells gives 2, a block of 5 by 5, and a
    // radius under one cell searches just the centre cell. The clamp comes before the cast, which
    // a huge radius would overflow.
    const float reach =
        std::clamp(std::floor(radius / size * float(GridSize)), 0.0f, float(GridSize));
    const int r = int(reach);
    // The result goes by cell and not by distance, so an entity can lie farther away than the
    // radius. One that spans several cells is met several times, hence the search for duplicates.
    for (int z = std::max(cz - r, 0); z <= std::min(cz + r, GridSize - 1); ++z)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, GridSize - 1); ++x)
            for (BLEntity* entity : g_Grid[z * GridSize + x])
                if (std::find(found.begin(), found.end(), entity) == found.end())
                    found.push_back(entity);
    return found;
}

void BLEntity::ClearGrid() {
    // The entities keep their own m_GridCells; leaving the grid later does no harm, because
    // erasing a pointer that is not in the list changes nothing.
    for (std::vector<BLEntity*>& cell : g_Grid)
        cell.clear();
}

void BLEntity::LeaveGrid() {
    // Uses the cells noted at registration and not the present box, since the entity may have
    // moved since. A second call finds the notes empty and does nothing.
    for (const std::array<int, 2>& cell : m_GridCells) {
        std::vector<BLEntity*>& list = g_Grid[cell[1] * GridSize + cell[0]];
        std::erase(list, this);
    }
    m_GridCells.clear();
}

// ---- Breaking -----------------------------------------------------------------------------

void BLEntity::UpdateCellRect() {
    float sizeX = 0.0f, sizeZ = 0.0f;
    D3DXVECTOR3 minimum, maximum;
    // When the cell size or a usable box is missing, the old rectangle stays.
    if (!g_pEntityRules || !g_pEntityRules->PathCellSize(&sizeX, &sizeZ) || sizeX <= 0.0f ||
        sizeZ <= 0.0f || !WorldBox(m_pEntity, &minimum, &maximum) || !Finite(minimum) ||
        !Finite(maximum))
        return;
    // In float first: a box far outside must not overflow an int.
    auto cell = [](float value, float size) {
        return int(std::clamp(std::trunc(value / size), -1.0e6f, 1.0e6f));
    };
    // Order: smallest x, smallest z, largest x, largest z, both ends included. With cells of 50, a
    // box from x 120 to 260 covers cells 2 to 5.
    m_CellRect[0] = cell(minimum.x, sizeX);
    m_CellRect[1] = cell(minimum.z, sizeZ);
    m_CellRect[2] = cell(maximum.x, sizeX);
    m_CellRect[3] = cell(maximum.z, sizeZ);
}

bool BLEntity::ComputeSinkWhenBroken() const {
    auto* entity = dynamic_cast<Zelkor::ZKEntityX*>(m_pEntity);
    const bool animated =
        entity && entity->AnimController && entity->AnimController->GetNumAnimationSets() > 0;
    // False just for models that have animations and whose name begins with "obj.trees"; those
    // play their fall before they sink.
    return !(animated && m_ObjectName.rfind("obj.trees", 0) == 0);
}

void BLEntity::SetBreakable(bool flag) {
    if (m_pEntity) {
        // A zero-time step brings the engine box up to the current placement before the cells are
        // read from it.
        m_pEntity->Animate(0.0f);
        UpdateCellRect();
    }
    if (flag && !m_bBreakable) {
        // Both ends count (as when the cells are freed): an entity within
        // one cell or one grid column is still tested and registered.
        if (!g_pEntityRules || !g_pEntityRules->AnyCellPassable(m_CellRect))
            return;
        m_bBreakable = true;
        m_bSinkWhenBroken = ComputeSinkWhenBroken();
        D3DXVECTOR3 minimum, maximum;
        if (!WorldBox(m_pEntity, &minimum, &maximum))
            return;
        // The box can span several cells, and the entity enters each one. m_GridCells notes them
        // so that LeaveGrid can undo exactly this. A call that repeats the present flag registers
        // nothing again.
        const int x0 = GridCoordinate(minimum.x), z0 = GridCoordinate(minimum.z);
        const int x1 = GridCoordinate(maximum.x), z1 = GridCoordinate(maximum.z);
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                g_Grid[z * GridSize + x].push_back(this);
                m_GridCells.push_back({x, z});
            }
    } else if (!flag && m_bBreakable) {
        m_bBreakable = false;
        LeaveGrid();
    }
}

void BLEntity::Destroy(const D3DXVECTOR3& destroyer, bool noMotion, bool freeCells, bool send) {
    // A second hit, or a peer's message about an entity already broken here, changes nothing and
    // is not sent on.
    if (m_bBroken)
        return;
    if (freeCells && m_pEntity) {
        // The rectangle of where the entity stands now, not of its last refit
        // (an entity loaded broken has had none).
        m_pEntity->Animate(0.0f);
        UpdateCellRect();
    }
    if (freeCells && g_pEntityRules)
        g_pEntityRules->FreeEntityCells(m_CellRect);
    // Render clears Visible for .x entities it hides, so one broken out of sight skips the fall
    // and the sound and is gone at once.
    if (!noMotion && m_pEntity && m_pEntity->Visible) {
        m_pEntity->InitiateMotion(1, Zelkor::ZKAnimationMode(0), 0, 1.0f);
        // The fall is horizontal and points away from the destroyer: an entity at (10, 5, 10) hit
        // from (10, 0, 4) falls along (0, 0, 1). A destroyer straight above or below gives no
        // direction, and the vector stays zero.
        D3DXVECTOR3 away = m_vPosition - destroyer;
        away.y = 0.0f;
        if (D3DXVec3LengthSq(&away) > 0.0f)
            D3DXVec3Normalize(&away, &away);
        m_vFallDirection = away;
        BLSoundKey key;
        const std::string sound = DestructionSoundName(m_pEntity->Name);
        if (g_pBLSoundManager && g_pBLSoundManager->FindNamedSound(sound.c_str(), key))
            g_pBLSoundManager->PlaySound3D(m_vPosition, key, 1.0f);
    } else {
        // From here on Render draws nothing for this entity.
        m_bSunk = true;
    }
    m_bBroken = true;
    // A broken entity must not be found and broken again through the grid.
    LeaveGrid();
    if (send && NetworkGame())
        if (BitStream* stream = BeginObjectMessage(DestroyMessage, DestroyMessageMode)) {
            // The order of these fields is the message format; whatever reads it has to take three
            // floats and then the two bits in the same order.
            stream->Write(destroyer.x);
            stream->Write(destroyer.y);
            stream->Write(destroyer.z);
            stream->WriteBit(noMotion);
            stream->WriteBit(freeCells);
        }
}

bool BLEntity::OnDestroyMessage(std::uint32_t netId, const D3DXVECTOR3& destroyer, bool noMotion,
                                bool freeCells) {
    // The peer may only break what breaks here too: never open a wall.
    auto* entity = dynamic_cast<BLEntity*>(FindByNetId(netId));
    // An unknown id gives null here, and so does an id of another kind of object. The position is
    // checked because it goes into the fall direction.
    if (!entity || !entity->m_bBreakable || !Finite(destroyer))
        return false;
    // Sending is off, or the two machines would answer each other's message.
    entity->Destroy(destroyer, noMotion, freeCells, false);
    return true;
}

// ---- Ground -------------------------------------------------------------------------------

bool BLEntity::ComputeSpecialMeshArea(BLGroundPolygon& polygon) {
    float offset = 0.0f;
    if (!m_pEntity || !GroundOffset(m_ObjectName, m_vScale.y, &offset))
        return false;
    D3DXVECTOR3 minimum, maximum;
    std::array<D3DXVECTOR3, 9> points;
    if (!WorldBox(m_pEntity, &minimum, &maximum, &points))
        return false;
    D3DXVECTOR3 low, high;
    BL_Util::GetNinePointBoundsXZ(points, low, high);
    polygon.fMinX = low.x;
    polygon.fMinZ = low.z;
    polygon.fMaxX = high.x;
    polygon.fMaxZ = high.z;
    // Corners 0, 1, 5 and 4 go round one face of the box in order, so neighbours in the list share
    // an edge.
    polygon.vCorners[0] = points[0];
    polygon.vCorners[1] = points[1];
    polygon.vCorners[2] = points[5];
    polygon.vCorners[3] = points[4];
    // A positive offset puts the ground below the corner's height, a negative one above it: the
    // panels' -2 at scale 1 gives ground 2 units higher.
    polygon.fHeight = points[2].y - offset;
    polygon.pEntity = this;
    return true;
}

void BLEntity::UpdateSpecialMeshBounds() {
    float offset = 0.0f;
    if (!m_pEntity || !g_pBLTerrain || !GroundOffset(m_ObjectName, m_vScale.y, &offset))
        return;
    m_pEntity->Transform();
    BLGroundPolygon polygon;
    if (!ComputeSpecialMeshArea(polygon))
        return;
    // Each call adds one more record. The flag set below tells the destructor to take out the
    // records that point to this entity.
    g_pBLTerrain->m_GroundPolygons.push_back(polygon);
    m_bGroundPolygon = true;
}

void BLEntity::RegisterInTerrainNodes() {
    m_TerrainNodes.clear();
    if (!m_pEntity)
        return;
    m_pEntity->Animate(0.0f);
    Zelkor::ZKBoundingBox* box = m_pEntity->GetBoundingBox();
    if (!IsXModel() || !box) {
        // Without an .x model and a box there are no patches to go by, and IsInVisibleNode then
        // answers true for good.
        m_bTerrainCulled = false;
        return;
    }
    Zelkor::ZKTerrain* terrain = g_pBLTerrain ? g_pBLTerrain->m_pTerrain : nullptr;
    if (!terrain || !terrain->Patches)
        return;
    const D3DXVECTOR3 centre = (box->Min + box->Max) * 0.5f;
    const D3DXVECTOR3 size = box->Max - box->Min;
    const int count = terrain->PatchesPerSide * terrain->PatchesPerSide;
    bool raised = false;
    for (int i = 0; i < count; ++i) {
        Zelkor::ZK_TERRAIN_VBUFFER& patch = terrain->Patches[i];
        const float px = (patch.MinX + patch.MaxX) * 0.5f, pz = (patch.MinZ + patch.MaxZ) * 0.5f;
        // Box and patch overlap when their centres are no farther apart than half the sum of their
        // sizes. A box from 140 to 180 and a patch from 0 to 100 have centres 110 apart against
        // 70, so the patch is skipped. Touching edges count as overlap.
        if (std::fabs(px - centre.x) > (size.x + (patch.MaxX - patch.MinX)) * 0.5f ||
            std::fabs(pz - centre.z) > (size.z + (patch.MaxZ - patch.MinZ)) * 0.5f)
            continue;
        m_TerrainNodes.push_back(&patch);
        // The patch is made as high as the entity, or a tall building could vanish when the flat
        // ground below it leaves the view. The height is not lowered again when the entity moves
        // away.
        if (box->Max.y > patch.MaxY) {
            patch.MaxY = box->Max.y;
            raised = true;
        }
    }
    // Once after the loop, since the tree over the patches has to learn the new heights but need
    // not be updated for each patch.
    if (raised)
        terrain->UpdateQuadTreeHeights();
}

bool BLEntity::IsInVisibleNode() {
    if (!m_bTerrainCulled)
        return true;
    // The patches are looked up when the entity is next drawn and not in the setters, so moving it
    // several times costs one search.
    if (m_bNeedsRefit) {
        RegisterInTerrainNodes();
        m_bNeedsRefit = false;
    }
    // An entity that touches no patch, beyond the terrain's edge for instance, is drawn and not
    // hidden.
    if (m_TerrainNodes.empty())
        return true;
    return std::any_of(m_TerrainNodes.begin(), m_TerrainNodes.end(),
                       [](const Zelkor::ZK_TERRAIN_VBUFFER* patch) { return patch->Visible != 0; });
}

SEProjectedEntity BLEntity::Projected() const {
    SEProjectedEntity out;
    out.ObjectName = m_ObjectName;
    out.ModelPath = m_pObject ? m_pObject->m_Name : m_ObjectName;
    GetWorldBox(&out.BoxMin, &out.BoxMax);
    out.Scale = m_vScale;
    out.Yaw = m_vRotation.y;
    out.Position = m_vPosition;
    const D3DXVECTOR3 half = (out.BoxMax - out.BoxMin) * 0.5f;
    // Half the diagonal of the world box: half sizes of 3, 4 and 12 give a radius of 13.
    out.BoundingRadius = D3DXVec3Length(&half);
    // The local box is centred on zero and already has the scale in it, as it comes from the world
    // box.
    out.LocalMin = -half;
    out.LocalMax = half;
    // Carries the position alone; turn and scale are given separately in Yaw and Scale.
    D3DXMatrixTranslation(&out.World, m_vPosition.x, m_vPosition.y, m_vPosition.z);
    return out;
}

namespace {

// A unit breaking the entity also tests rays against its mesh.
SEProjectedEntity ProjectedWithRays(BLEntity& entity) {
    SEProjectedEntity out = entity.Projected();
    BLEntity* hit = &entity;
    // The function keeps a plain pointer, so the result may be used only while the entity lives.
    out.RayHits = [hit](const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
        return hit->IsRayIntersect(origin, direction);
    };
    return out;
}

// The walking units' breaking (SEEntitiesProjector) reaches the grid's
// breakable entities from the program's start: a unit breaks an entity as a
// shell does, which falls away from the unit, frees its cells and tells the
// peer.
const bool BreakableHooksSet = [] {
    g_pFindBreakableNear = [](const D3DXVECTOR3& point, float radius) {
        // Collected into a list of its own, because FindEntitiesNear reuses its result on the next
        // call.
        std::vector<SEBreakableEntity> near;
        for (BLEntity* entity : BLEntity::FindEntitiesNear(point, radius))
            if (entity->m_bBreakable && !entity->m_bBroken)
                near.push_back({ProjectedWithRays(*entity), entity});
        return near;
    };
    g_pDestroyBreakable = [](void* entity, const D3DXVECTOR3& point) {
        // The pointer must be the one handed out with the search result above, since the cast
        // cannot check its type.
        static_cast<BLEntity*>(entity)->Destroy(point, false, true, true);
    };
    return true;
}();

} // namespace
