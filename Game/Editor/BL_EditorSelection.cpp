// The world editor's selection and placing: entities (with the trigger and
// spawn-point markers), units and particle systems put down at the cursor,
// duplicated and deleted, and the selection moved, turned and scaled by keys,
// the wheel and a right-button drag.
#include <algorithm>
#include <cmath>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Timer.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

// These two names are compared as exact strings to give a model its special role: when it is
// loaded, when its starting scale is set, when it is put down and when it is deleted.
constexpr const char* TriggerModel = "Trigger/Trigger.zko";
constexpr const char* SpawnPointModel = "SpawnPoint/SpawnPoint.zko";

// Separate bits, so that one value holds an action and its axes: 9 is a move along X. Where
// several action bits are set, the drag and the wheel test move first, then rotate, then scale,
// and the first match wins.
enum TransformFlag {
    AxisX = 1,
    AxisY = 2,
    AxisZ = 4,
    FlagMove = 8,
    FlagRotate = 16,
    FlagScale = 32
};

// Returns false and leaves the point untouched when there is no input or the cursor is over no
// ground, which x = FLT_MAX marks.
bool CursorPoint(D3DXVECTOR3* point) {
    if (!g_pBLInput || g_pBLInput->m_vGroundPoint.x == FLT_MAX)
        return false;
    *point = g_pBLInput->m_vGroundPoint;
    return true;
}

// Without a terrain the ground counts as height 0.
float Ground(float x, float z) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

// Points at the local player's own list, not at a copy, so erasing through it changes the player's
// selection. Null when there is no match or no local player.
std::vector<BLUnit*>* SelectedUnits() {
    BLGameProcess* process = g_pBLGameProcess;
    return process && process->m_pLocalPlayer ? &process->m_pLocalPlayer->m_SelectedUnits : nullptr;
}

bool HasSelectedUnits() {
    const std::vector<BLUnit*>* units = SelectedUnits();
    return units && !units->empty();
}

// The scene's object of a model, loaded when the scene has none yet; null when
// the model cannot be loaded.
BLObject* SceneObject(const std::string& name) {
    BLWorldScene* app = g_pWorldScene;
    if (!app || name.empty())
        return nullptr;
    // One object per model name: a model already in the scene is shared by all its entities.
    for (BLObject* object : app->SceneObjects())
        if (object->m_Name == name)
            return object;
    auto* object = new BLObject();
    if (!object->LoadModel(name)) {
        delete object;
        return nullptr;
    }
    // The logic core is told of a marker model only when it is first loaded; an object found above
    // returns before this point.
    if (g_pBLAI) {
        if (name == TriggerModel)
            g_pBLAI->m_pTriggerMarker = object;
        else if (name == SpawnPointModel)
            g_pBLAI->m_pSpawnMarker = object;
    }
    app->AddSceneObject(object);
    return object;
}

// The object whose entity list holds the entity.
BLObject* OwnerOf(BLEntity* entity) {
    // The entity's own link is the quick way. The search through every object's list covers
    // entities whose link is not set.
    if (entity->m_pObject)
        return entity->m_pObject;
    if (g_pWorldScene)
        for (BLObject* object : g_pWorldScene->SceneObjects())
            if (std::find(object->m_Entities.begin(), object->m_Entities.end(), entity) !=
                object->m_Entities.end())
                return object;
    return nullptr;
}

// fmod keeps the sign of its input, so a negative remainder gets one turn added: 370 gives 10 and
// -30 gives 330.
float WrapAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

// The index of the selected member emitter in its group, or -1.
int MemberIndex(const BLParticleGroup* group, const void* member) {
    // Refused before the search, because looking for null could match an empty slot in the list.
    if (!member)
        return -1;
    const auto it = std::find(group->m_Emitters.begin(), group->m_Emitters.end(), member);
    return it == group->m_Emitters.end() ? -1 : static_cast<int>(it - group->m_Emitters.begin());
}

// Multiplies component by component.
D3DXVECTOR3 Times(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.x * b.x, a.y * b.y, a.z * b.z);
}

} // namespace

// ---- Selection ---------------------------------------------------------------------------------
void BLEditor::ClearSelection() {
    // The flag on each entity and the list must agree, as SelectEntity goes by the flag alone.
    // Clearing the list without the flags would leave these entities impossible to select again.
    // Selected units and particle systems are not touched.
    for (BLEntity* entity : m_SelectedEntities)
        entity->m_bEditorSelected = false;
    m_SelectedEntities.clear();
}

// The flag makes the check for duplicates without a search of the list. True means the entity was
// added; null or an already selected entity gives false.
bool BLEditor::SelectEntity(BLEntity* entity) {
    if (!entity || entity->m_bEditorSelected)
        return false;
    entity->m_bEditorSelected = true;
    m_SelectedEntities.push_back(entity);
    return true;
}

void BLEditor::SelectAllEntities() {
    // Cleared before the scene is checked, so without a scene the selection ends up empty.
    ClearSelection();
    if (!g_pWorldScene)
        return;
    for (BLObject* object : g_pWorldScene->SceneObjects())
        for (BLEntity* entity : object->m_Entities)
            SelectEntity(entity);
}

void BLEditor::SelectSameModelEntities() {
    if (m_SelectedEntities.empty())
        return;
    // The owner is found from the first selected entity before the next line empties the list. If
    // no owner turns up, nothing stays selected.
    BLObject* object = OwnerOf(m_SelectedEntities.front());
    ClearSelection();
    if (object)
        for (BLEntity* entity : object->m_Entities)
            SelectEntity(entity);
}

// ---- Placing -----------------------------------------------------------------------------------
void BLEditor::ForgetPlacing() {
    // What was never put down belongs to nobody else.
    delete m_pPlacedEntity;
    delete m_pPlacedUnit;
    m_pPlacedEntity = nullptr;
    m_pPlacedObject = nullptr;
    m_pPlacedUnit = nullptr;
    m_bPlacingEntity = 0;
    m_iPlacingUnit = 0;
    // Zero is a valid template index, so -1 stands for none.
    m_iPlacedParticleSystem = -1;
    // The group is only let go, not deleted, unlike the entity and the unit above.
    m_pPlacedParticleGroup = nullptr;
}

// An empty name or a model that cannot be loaded returns before anything changes, so what was
// being placed stays pending. Otherwise the new entity replaces a pending entity or unit.
void BLEditor::StartPlacingEntity(const std::string& modelFile) {
    if (modelFile.empty())
        return;
    const std::string name = BLObject::GetShortModelName(modelFile);
    BLObject* object = SceneObject(name);
    if (!object)
        return;
    auto* entity = new BLEntity();
    entity->AttachObject(object); // the engine entity that is placed and drawn
    D3DXVECTOR3 scale(1.0f, 1.0f, 1.0f);
    // A trigger starts as a wide, nearly flat slab, a spawn point as an even enlargement. Other
    // models keep a scale of 1.
    if (name == TriggerModel)
        scale = D3DXVECTOR3(1000.0f, 0.01f, 1000.0f);
    else if (name == SpawnPointModel)
        scale = D3DXVECTOR3(100.0f, 100.0f, 100.0f);
    entity->SetPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    entity->SetRotation(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    entity->SetScale(scale);
    // The loaded values are what a later reset returns to, and the loaded scale is also the unit
    // in which ScaleSelection counts its steps.
    entity->m_vLoadedRotation = entity->m_vRotation;
    entity->m_vLoadedScale = scale;
    entity->m_bNeedsRefit = true;
    // The old pending things are deleted only now that the new entity is complete. They are in no
    // scene list, so nothing else would free them.
    delete m_pPlacedEntity;
    delete m_pPlacedUnit;
    m_pPlacedUnit = nullptr;
    m_pPlacedEntity = entity;
    m_pPlacedObject = object;
    m_bPlacingEntity = 1;
    m_iPlacingUnit = 0;
    m_bPlacingDecal = 0;
}

void BLEditor::StartPlacingUnit(const BLUnit* prototype) {
    if (!prototype || !g_pBLAllUnits)
        return;
    // Only the type and the player are taken from the prototype; the unit itself is new. If none
    // can be made, the unit pending before stays.
    BLUnit* unit =
        g_pBLAllUnits->CreateUnit(prototype->m_iUnitType, "", prototype->m_iPlayer, false);
    if (!unit)
        return;
    unit->SetUnitState(BLUnitState::None);
    unit->m_bLevelUnit = true;
    unit->PlayAnimation(0, false, 1.0f);
    delete m_pPlacedUnit;
    m_pPlacedUnit = unit;
    m_iPlacingUnit = 2;
}

// Makes a pending copy of the first selected thing only, which PlaceAtCursor later puts down.
// Entities are tried first and end the method; units and particle systems are looked at only when
// no entity is selected.
void BLEditor::DuplicateSelection() {
    // A pending unit or particle system blocks a new copy. A pending entity does not: it is
    // deleted and replaced below.
    if (m_iPlacingUnit || m_iPlacedParticleSystem >= 0)
        return;
    if (!m_SelectedEntities.empty()) {
        const BLEntity* source = m_SelectedEntities.front();
        BLObject* object = SceneObject(source->m_ObjectName);
        if (!object)
            return;
        auto* copy = new BLEntity();
        copy->AttachObject(object); // an engine entity of its own, placed like the source
        // The qualified name calls the base class's version whatever the derived class does, so
        // the mirror flag, position, rotation and scale are set one by one afterwards.
        copy->BLBaseObject::CopyFrom(source);
        copy->m_bNeedWaterMirror = source->m_bNeedWaterMirror;
        copy->SetPosition(source->m_vPosition);
        copy->SetRotation(source->m_vRotation);
        copy->SetScale(source->m_vScale);
        // Taken from the source's loaded values, not its present ones, so a reset takes the copy
        // back to the same rotation and scale as the source.
        copy->m_vLoadedRotation = source->m_vLoadedRotation;
        copy->m_vLoadedScale = source->m_vLoadedScale;
        delete m_pPlacedEntity;
        m_pPlacedEntity = copy;
        m_pPlacedObject = object;
        m_bPlacingEntity = 1;
        return;
    }
    if (HasSelectedUnits() && g_pBLAllUnits) {
        const BLUnit* source = SelectedUnits()->front();
        if (BLUnit* unit =
                g_pBLAllUnits->CreateUnit(source->m_iUnitType, "", source->m_iPlayer, false)) {
            if (source->m_pModel)
                unit->SetScale(source->m_pModel->m_vScale);
            unit->SetRotation(source->GetRotation());
            unit->SetUnitState(BLUnitState::None);
            unit->m_bLevelUnit = true;
            m_pPlacedUnit = unit;
            m_iPlacingUnit = 2;
        }
    }
    // Still reached after a unit was copied, since that branch does not return. For a particle
    // system only the template index is pending, and nothing is created until the click.
    if (!m_SelectedParticleSystems.empty())
        m_iPlacedParticleSystem = m_SelectedParticleSystems.front()->m_iTemplate;
}

// Puts down whatever is pending and ends placing in every case. Without a ground point the pending
// entity and unit are deleted, because no list holds them yet.
void BLEditor::PlaceAtCursor() {
    D3DXVECTOR3 cursor;
    const bool onGround = CursorPoint(&cursor);
    BLAI* ai = g_pBLAI;
    if (m_bPlacingEntity && m_pPlacedEntity) {
        BLEntity* entity = m_pPlacedEntity;
        // Looked up by the entity's model name when no object was remembered.
        BLObject* object = m_pPlacedObject ? m_pPlacedObject : SceneObject(entity->m_ObjectName);
        if (onGround && object) {
            entity->SetPosition(cursor);
            // The trigger needs its entity set, and that entity in its final place, before
            // UpdateBounds is called.
            if (entity->m_ObjectName == TriggerModel && ai) {
                auto* trigger = new BLTrigger();
                trigger->m_pEntity = entity;
                trigger->m_bActive = true;
                trigger->UpdateBounds();
                ai->m_Triggers.push_back(trigger);
            } else if (entity->m_ObjectName == SpawnPointModel && ai) {
                auto* point = new BLSpawnPoint();
                // A point placed here refers to a marker that the scene object will own. A loaded
                // point has the marker as its own member, and DeleteSelection must tell the two
                // apart.
                point->m_pPlacedEntity = entity;
                ai->m_SpawnPoints.push_back(point);
            }
            // The scene object owns its entities and frees them with it.
            object->m_Entities.push_back(entity);
        } else {
            delete entity;
        }
        m_pPlacedEntity = nullptr;
        m_pPlacedObject = nullptr;
    }
    m_bPlacingEntity = 0;
    if (m_iPlacingUnit && m_pPlacedUnit) {
        BLUnit* unit = m_pPlacedUnit;
        if (onGround && g_pUnitRoster) {
            unit->SetPosition(cursor);
            // The ownership is set before the roster receives the unit.
            unit->SetOwnership(BLOwnership::LocalCounted, 1);
            g_pUnitRoster->AddUnit(unit);
        } else {
            delete unit;
        }
        m_pPlacedUnit = nullptr;
    }
    m_iPlacingUnit = 0;
    // Off the ground the request is simply dropped; there is only an index, so nothing needs
    // freeing.
    if (m_iPlacedParticleSystem >= 0 && onGround && g_pWorldScene) {
        auto* system = new BLPlacedParticleSystem();
        system->m_iTemplate = m_iPlacedParticleSystem;
        system->m_iId = -1;
        system->m_bVisible = true;
        system->m_bHasEmitter = true;
        system->m_vOrigin = cursor;
        // The emitter is made at the stored origin, so both start at the same place. MoveSelection
        // shifts the two together.
        if (BLParticleSystemManager* manager = g_pBLParticleSystemManager)
            system->m_pEmitter = manager->CreateEmitterAt(cursor, m_iPlacedParticleSystem);
        // The pending mark is used up by the first system placed after it was set; later ones are
        // not marked by it.
        system->m_bModified = m_bNewTemplatePending != 0;
        m_bNewTemplatePending = 0;
        g_pWorldScene->FindFreeId(system, -1);
    }
    m_iPlacedParticleSystem = -1;
    m_pPlacedParticleGroup = nullptr;
    // On this page, with the path tool on, each click on the ground adds one more point to the
    // path.
    if (onGround && m_iCurrentPage == 4 && m_bDecalPathTool)
        m_DecalPath.push_back(cursor);
}

// ---- Deleting ----------------------------------------------------------------------------------
void BLEditor::DeleteSelection() {
    BLWorldScene* app = g_pWorldScene;
    BLAI* ai = g_pBLAI;
    for (BLEntity* entity : m_SelectedEntities) {
        // Cleared for every entity, also for one without an owner, which is then skipped and not
        // deleted.
        entity->m_bEditorSelected = false;
        BLObject* owner = OwnerOf(entity);
        if (!owner)
            continue;
        // The trigger goes before its entity because it holds a pointer to it. The loop stops
        // right after the erase, which has made its iterator invalid.
        if (ai && owner->m_Name == TriggerModel) {
            for (auto it = ai->m_Triggers.begin(); it != ai->m_Triggers.end(); ++it)
                if ((*it)->m_pEntity == entity) {
                    delete *it;
                    ai->m_Triggers.erase(it);
                    break;
                }
        } else if (ai && owner->m_Name == SpawnPointModel) {
            for (auto it = ai->m_SpawnPoints.begin(); it != ai->m_SpawnPoints.end(); ++it) {
                BLSpawnPoint* point = *it;
                if (point->GetEntity() != entity)
                    continue;
                // A point can be in up to three lists, and each must let go of its address before
                // the point is deleted.
                if (point->m_bCanRise)
                    std::erase(ai->m_RisingPoints, point);
                std::erase(ai->m_BuildPlaces, point);
                ai->m_SpawnPoints.erase(it);
                if (entity == &point->m_Entity) {
                    // A loaded point holds its marker itself: the list only lets go.
                    std::erase(owner->m_Entities, entity);
                    // The marker is part of the point and goes with it, so null keeps DeleteChild
                    // below from freeing it as well.
                    entity = nullptr;
                }
                delete point;
                break;
            }
        }
        if (entity)
            owner->DeleteChild(entity);
    }
    m_SelectedEntities.clear();
    // What the Objects page shows is gone: it hears so now, not through a
    // pointer to a deleted thing.
    if (m_pShownSelection && m_iCurrentPage == 3) {
        // Reset before the page is told, so no old address remains while it updates.
        m_pShownSelection = nullptr;
        UpdateObjectsPageSelection(nullptr, false);
    }
    m_pShownSelection = nullptr;

    if (std::vector<BLUnit*>* units = SelectedUnits()) {
        // Takes the front unit until none is left, since the removal calls may shorten this same
        // list and would upset an iterator. The erase below makes each pass remove its unit, so
        // the loop ends.
        while (!units->empty()) {
            BLUnit* unit = units->front();
            if (app)
                g_pUnitRoster->RemoveUnit(unit);
            if (ai)
                ai->DetachUnit(unit);
            std::erase(*units, unit); // whatever the logic core left
            delete unit;
        }
    }

    if (app) {
        for (BLPlacedParticleSystem* selected : m_SelectedParticleSystems) {
            // A system the scene does not know is skipped: neither its emitter nor its memory is
            // touched.
            if (!app->RemovePlacedParticleSystem(selected))
                continue;
            // The manager is given the system itself to find the emitter, so this comes before the
            // delete.
            if (BLParticleSystemManager* manager = g_pBLParticleSystemManager)
                manager->RemoveEmitterOf(selected);
            delete selected;
        }
    }
    m_SelectedParticleSystems.clear();
    // A freed address can be handed out again, and the overlay, which compares addresses, would
    // then take a new system for the one already shown.
    m_pShownParticleSystem = nullptr;
}

// Puts the origin of each entity and unit at ground height and keeps its x and z, so a model whose
// origin is not at its base may sink or float. Selected particle systems stay where they are.
void BLEditor::DropSelectionToGround() {
    for (BLEntity* entity : m_SelectedEntities) {
        D3DXVECTOR3 p = entity->m_vPosition;
        p.y = Ground(p.x, p.z);
        entity->SetPosition(p);
    }
    if (std::vector<BLUnit*>* units = SelectedUnits())
        for (BLUnit* unit : *units) {
            D3DXVECTOR3 p = unit->GetPosition();
            p.y = Ground(p.x, p.z);
            unit->SetPosition(p);
        }
}

// ---- Transforms --------------------------------------------------------------------------------
void BLEditor::MoveSelection(const D3DXVECTOR3& offset) {
    // With no offset nothing changes, and the page's figures are not refreshed either.
    if (offset == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        return;
    for (BLEntity* entity : m_SelectedEntities)
        entity->Move(offset);
    if (std::vector<BLUnit*>* units = SelectedUnits())
        for (BLUnit* unit : *units)
            unit->Move(offset);
    for (BLPlacedParticleSystem* system : m_SelectedParticleSystems) {
        // The origin and the live emitter get the same offset: the overlay draws from the emitter
        // when there is one, so moving the origin alone would not show.
        system->m_vOrigin += offset;
        if (system->m_pEmitter)
            system->m_pEmitter->CurrentPosition += offset;
    }
    if (m_iCurrentPage == 8 && m_pSelectedGroup) {
        auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
        const int member = MemberIndex(group, m_pSelectedGroupMember);
        // A selected member moves alone; with none selected the whole group moves through its
        // matrix, whose fourth row holds the position, and UpdateTransforms follows the change.
        if (member >= 0) {
            BLParticleGroup::MoveSystem(member, group, offset);
        } else {
            group->m_Transform._41 += offset.x;
            group->m_Transform._42 += offset.y;
            group->m_Transform._43 += offset.z;
            BLParticleGroup::UpdateTransforms(group);
        }
    }
    // The page shows the values of one action at a time, so they are refreshed only while moving
    // is the chosen one.
    if (m_iCurrentPage == 3 && (m_iTransformFlags & FlagMove))
        ShowTransformValues();
}

// The angles are in degrees and are added to what is there. With reset, entities go back to their
// loaded rotation and the angles are ignored for them; units, particle systems and groups still
// turn by the angles.
void BLEditor::RotateSelection(const D3DXVECTOR3& angles, bool reset, bool withUnits) {
    for (BLEntity* entity : m_SelectedEntities) {
        if (reset) {
            entity->SetRotation(entity->m_vLoadedRotation);
        } else {
            const D3DXVECTOR3& r = entity->m_vRotation;
            entity->SetRotation(D3DXVECTOR3(WrapAngle(r.x + angles.x), WrapAngle(r.y + angles.y),
                                            WrapAngle(r.z + angles.z)));
        }
    }
    if (withUnits)
        if (std::vector<BLUnit*>* units = SelectedUnits())
            for (BLUnit* unit : *units)
                unit->Rotate(angles);
    if (!m_SelectedParticleSystems.empty()) {
        D3DXMATRIX ry, rx, rz;
        D3DXMatrixRotationY(&ry, D3DXToRadian(angles.y));
        D3DXMatrixRotationX(&rx, D3DXToRadian(angles.x));
        D3DXMatrixRotationZ(&rz, D3DXToRadian(angles.z));
        // With row vectors the left factor acts first: Y, then X, then Z. The matrix is built once
        // and serves every selected system.
        const D3DXMATRIX turn = ry * rx * rz;
        for (BLPlacedParticleSystem* system : m_SelectedParticleSystems) {
            // Multiplied on the right, so the new turn acts after the existing rotation, about the
            // world's axes and not the system's own.
            system->m_mRotation = system->m_mRotation * turn;
            if (system->m_pEmitter)
                system->m_pEmitter->SetRotationMatrix(system->m_mRotation);
        }
    }
    if (m_iCurrentPage == 8 && m_pSelectedGroup) {
        auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
        const int member = MemberIndex(group, m_pSelectedGroupMember);
        if (member >= 0)
            BLParticleGroup::RotateSystem(group, angles, member);
        else
            BLParticleGroup::Rotate(angles, group);
    }
    if (m_iCurrentPage == 3 && (m_iTransformFlags & FlagRotate))
        ShowTransformValues();
}

// The factors are steps to add, not multipliers, so zero means no change and returns at once
// unless a reset is asked for.
void BLEditor::ScaleSelection(const D3DXVECTOR3& factors, bool reset) {
    if (!reset && factors == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        return;
    // Each step is a share of the loaded scale, so its size stays the same however large the
    // entity has grown: loaded 100, now 150, factor 0.1 gives 160. A flat trigger with scale 1000,
    // 0.01, 1000 gains 100, 0.001, 100 and keeps its proportions.
    for (BLEntity* entity : m_SelectedEntities)
        entity->SetScale(reset ? entity->m_vLoadedScale
                               : entity->m_vScale + Times(factors, entity->m_vLoadedScale));
    if (std::vector<BLUnit*>* units = SelectedUnits())
        for (BLUnit* unit : *units) {
            BLChrEntity* body = unit->m_pModel;
            if (!body)
                continue;
            // Against the scale the body had when placed, as for entities.
            const D3DXVECTOR3 base = body->m_vLoadedScale;
            unit->SetScale(reset ? base : body->m_vScale + Times(factors, base));
            // The ground marks drawn under the unit take its new size: the
            // model's box (kept unscaled, as loading keeps it) times the scale.
            body->UpdateModelExtents();
            // Read after SetScale, so this is the new size: an extent of 2 at scale 100 gives 200.
            // The mark lies on the ground, so its height comes from the model's depth in z.
            body->m_fDecalWidth = body->m_vModelExtents.x * body->m_vScale.x;
            body->m_fDecalHeight = body->m_vModelExtents.z * body->m_vScale.z;
        }
    if (m_iCurrentPage == 8 && m_pSelectedGroup)
        BLParticleGroup::ScaleOffsets(static_cast<BLParticleGroup*>(m_pSelectedGroup), factors);
    if (m_iCurrentPage == 3 && (m_iTransformFlags & FlagScale))
        ShowTransformValues();
}

// ---- Mouse -------------------------------------------------------------------------------------
void BLEditor::OnRightButtonDown() {
    if (!g_pBLInput)
        return;
    // Remembers where the press happened, so the first drag step is measured from there and not
    // from where the last drag ended.
    m_fLastMouse[0] = g_pBLInput->m_vMousePosition.x;
    m_fLastMouse[1] = g_pBLInput->m_vMousePosition.y;
}

// Needs a ground point even for turning and scaling, and does nothing while Ctrl, Alt or Shift is
// held. Turning and scaling go by the mouse movement since the last call times the frame time,
// moving goes by the cursor's ground point.
void BLEditor::OnRightDrag(float frameTime) {
    BLInput* input = g_pBLInput;
    D3DXVECTOR3 cursor;
    if (!input || !CursorPoint(&cursor) || input->m_bCtrl || input->m_bAlt || input->m_bShift)
        return;
    const float mx = input->m_vMousePosition.x, my = input->m_vMousePosition.y;
    const float lx = m_fLastMouse[0], ly = m_fLastMouse[1];
    const float k = m_fDragSensitivity;
    const int flags = m_iTransformFlags;
    if (m_iCurrentPage == 3) {
        std::vector<BLUnit*>* units = SelectedUnits();
        if (flags & FlagMove) {
            // The bounds start at the opposite extremes so that the first point sets all four.
            // With nothing selected they stay there, but place is then never called.
            float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
            auto widen = [&](const D3DXVECTOR3& p) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minZ = std::min(minZ, p.z);
                maxZ = std::max(maxZ, p.z);
            };
            for (const BLEntity* entity : m_SelectedEntities)
                widen(entity->m_vPosition);
            if (units)
                for (const BLUnit* unit : *units)
                    widen(unit->GetPosition());
            // The centre of the bounding rectangle, not the average: x values of 0, 10 and 100
            // give 50.
            const float cx = minX + (maxX - minX) / 2.0f, cz = minZ + (maxZ - minZ) / 2.0f;
            auto place = [&](const D3DXVECTOR3& p) {
                // The height above the ground is taken before the move and added back at the new
                // spot: y = 120 over ground at 100 keeps 20, so over ground at 150 it becomes 170.
                const float h = p.y - Ground(p.x, p.z);
                D3DXVECTOR3 n = p;
                if (flags & AxisX)
                    n.x = cursor.x + (p.x - cx);
                if (flags & AxisZ)
                    n.z = cursor.z + (p.z - cz);
                // Done last because the ground is sampled at the new x and z. Without the Y flag
                // the old height stays, whatever the ground does.
                if (flags & AxisY)
                    n.y = Ground(n.x, n.z) + h;
                return n;
            };
            for (BLEntity* entity : m_SelectedEntities)
                entity->SetPosition(place(entity->m_vPosition));
            if (units)
                for (BLUnit* unit : *units)
                    unit->SetPosition(place(unit->GetPosition()));
        } else if (flags & FlagRotate) {
            // Vertical mouse movement turns about X and horizontal movement about Y. Z stays zero
            // here; the wheel turns about that axis.
            D3DXVECTOR3 angles(0.0f, 0.0f, 0.0f);
            if (flags & AxisX)
                angles.x = (my - ly) * frameTime * k;
            if (flags & AxisY)
                angles.y = -(mx - lx) * frameTime * k;
            RotateSelection(angles, false, true);
        } else if (flags & FlagScale) {
            // A falling mouse y gives growth: a change of -10, a frame of 0.02 seconds and a
            // sensitivity of 50 make a factor of 0.1.
            const float s = -(my - ly) * frameTime * k * 0.01f;
            const D3DXVECTOR3 factors((flags & AxisX) ? s : 0.0f, (flags & AxisY) ? s : 0.0f,
                                      (flags & AxisZ) ? s : 0.0f);
            if (factors != D3DXVECTOR3(0.0f, 0.0f, 0.0f))
                ScaleSelection(factors, false);
        }
        ShowTransformValues();
        // Stored after every step, so the next call sees only the new movement and does not apply
        // the old one again.
        m_fLastMouse[0] = mx;
        m_fLastMouse[1] = my;
    } else if (m_iCurrentPage == 9 && m_iSelectedWater >= 0) {
        BLWater* water = g_pWorldScene ? g_pWorldScene->Water() : nullptr;
        // The index is checked against the present number of planes before it is used to step
        // through them.
        if (!water || m_iSelectedWater >= static_cast<int>(water->m_Planes.size()))
            return;
        // A reference into the water's own list, so the changes below act on the plane directly.
        BLWaterPlane& plane = *std::next(water->m_Planes.begin(), m_iSelectedWater);
        // A negative x marks the first corner as not set yet. The first call of a drag fixes it
        // and puts the surface 200 above the ground there; later calls leave the height alone.
        if (m_fWaterCorner1[0] < 0.0f) {
            m_fWaterCorner1[0] = cursor.x;
            m_fWaterCorner1[1] = cursor.z;
            plane.fHeight = Ground(cursor.x, cursor.z) + 200.0f;
        } else {
            m_fWaterCorner2[0] = cursor.x;
            m_fWaterCorner2[1] = cursor.z;
            // The two corners are sorted on each axis, so the drag may go in any direction: from x
            // = 300 to x = 100 still gives a minimum of 100 and a maximum of 300.
            plane.fMinX = std::min(m_fWaterCorner1[0], m_fWaterCorner2[0]);
            plane.fMaxX = std::max(m_fWaterCorner1[0], m_fWaterCorner2[0]);
            plane.fMinZ = std::min(m_fWaterCorner1[1], m_fWaterCorner2[1]);
            plane.fMaxZ = std::max(m_fWaterCorner1[1], m_fWaterCorner2[1]);
        }
    }
}

// Ends the drawing of a water plane; without a selected plane or a first corner there is nothing
// to end.
void BLEditor::OnRightButtonUp() {
    if (m_iSelectedWater < 0 || m_fWaterCorner1[0] < 0.0f)
        return;
    RefreshWaterPage(nullptr, false);
    // Back to the "not set" mark for the next drag. Only x is tested, so the corner's other value
    // can stay.
    m_fWaterCorner1[0] = -FLT_MAX;
    // Comes after the page refresh. The plane must be selected again before another drag can
    // reshape it.
    m_iSelectedWater = -1;
}

// Covers the axes the drag does not: moves go straight up or down and turns go about Z, whatever
// the axis flags say. Scaling does follow the flags.
void BLEditor::OnShiftWheel(float frameTime) {
    if (!g_pBLInput)
        return;
    const float w = g_pBLInput->m_fWheelDelta;
    const float k = m_fDragSensitivity;
    const int flags = m_iTransformFlags;
    if (flags & FlagMove) {
        MoveSelection(D3DXVECTOR3(0.0f, w * frameTime * k, 0.0f));
    } else if (flags & FlagRotate) {
        // One wheel step weighs less here than in a move, and less again in scaling: a delta of
        // 120 at 0.02 seconds and sensitivity 50 moves by 120, turns by 12 degrees or scales by a
        // factor of 0.12.
        RotateSelection(D3DXVECTOR3(0.0f, 0.0f, w * frameTime * k * 0.1f), false, true);
    } else if (flags & FlagScale) {
        const float s = w * frameTime * k * 0.001f;
        // An axis whose flag is off gets zero and keeps its size; if all three are zero,
        // ScaleSelection returns without a change.
        ScaleSelection(D3DXVECTOR3((flags & AxisX) ? s : 0.0f, (flags & AxisY) ? s : 0.0f,
                                   (flags & AxisZ) ? s : 0.0f),
                       false);
    }
}

// ---- Per-selection switches --------------------------------------------------------------------
void BLEditor::SetWaterMirrorForSelected(bool on) {
    // Sets the same value on every selected entity, whatever each had before. Selected units are
    // not affected, here or in the two shadow switches below.
    for (BLEntity* entity : m_SelectedEntities)
        entity->m_bNeedWaterMirror = on;
}

void BLEditor::SetShadowReceiverForSelected(bool on) {
    for (BLEntity* entity : m_SelectedEntities)
        entity->m_bShadowReceiver = on;
}

void BLEditor::SetShadowCasterForSelected(bool on) {
    for (BLEntity* entity : m_SelectedEntities)
        entity->m_bShadowCaster = on;
}
