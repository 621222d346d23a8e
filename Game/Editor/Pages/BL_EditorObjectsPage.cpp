// The Objects page's brush: each stroke scatters one copy of the chosen model
// at a random point of the brush circle, turned and sized at random, where it
// overlaps no other copy, or erases the chosen model's copies in range.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <list>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "App/Data/BL_SceneLoader.h"

using Zelkor::ZK;

namespace {

bool GroundPoint(D3DXVECTOR3* point) {
    if (!g_pBLInput || g_pBLInput->m_vGroundPoint.x == FLT_MAX)
        return false;
    *point = g_pBLInput->m_vGroundPoint;
    return true;
}

// The footprint of an entity's box: centre and size in x and z.
struct Footprint {
    float CentreX, CentreZ, Width, Depth;
};

Footprint FootprintOf(const BLEntity& entity) {
    D3DXVECTOR3 boxMin, boxMax;
    entity.GetWorldBox(&boxMin, &boxMax);
    const float width = boxMax.x - boxMin.x, depth = boxMax.z - boxMin.z;
    return {boxMin.x + width / 2.0f, boxMin.z + depth / 2.0f, width, depth};
}

} // namespace

void BLEditor::GenerateObjects() {
    D3DXVECTOR3 point;
    if (!GroundPoint(&point))
        return;
    const std::string model = m_bModelsList ? m_szCurrentModel : "";
    // Markers make mission objects; scattering them makes no sense.
    if (!model.empty() && model != "Trigger/Trigger.zko" && model != "SpawnPoint/SpawnPoint.zko")
        StartPlacingEntity("\\" + model);
    BLEntity* entity = m_pPlacedEntity;
    BLObject* object = m_pPlacedObject;
    if (!m_bPlacingEntity || !entity || !object)
        return;
    const int attempts = static_cast<int>(
        std::min(std::ceil(std::max(m_fGenerationRadius, 1.0f)), float(MaxGenerationAttempts)));
    bool placed = false;
    for (int attempt = 0; attempt < attempts && !placed; ++attempt) {
        const D3DXVECTOR3 d = ZK.Math.GetRandomVector() * m_fGenerationRadius;
        const float x = point.x + d.x, z = point.z + d.z;
        const D3DXVECTOR3 position(x, g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : point.y, z);
        entity->SetRotation(D3DXVECTOR3(ZK.Math.GetRandomMinMax(0.0f, m_vRandomRotationMax.x),
                                        ZK.Math.GetRandomMinMax(0.0f, m_vRandomRotationMax.y),
                                        ZK.Math.GetRandomMinMax(0.0f, m_vRandomRotationMax.z)));
        const float s = ZK.Math.GetRandomMinMax(m_fMinObjectSize, m_fMaxObjectSize);
        entity->SetScale(D3DXVECTOR3(s, s, s));
        entity->SetPosition(position);
        const Footprint mine = FootprintOf(*entity);
        bool collides = false;
        for (const BLEntity* other : object->m_Entities) {
            if (m_bCheckCollisions) {
                const Footprint theirs = FootprintOf(*other);
                collides =
                    std::fabs(mine.CentreX - theirs.CentreX) <=
                        (mine.Width + theirs.Width) / 2.0f &&
                    std::fabs(mine.CentreZ - theirs.CentreZ) <= (mine.Depth + theirs.Depth) / 2.0f;
            } else {
                collides = other->m_vPosition == position;
            }
            if (collides)
                break;
        }
        if (collides)
            continue;
        entity->m_bShadowCaster = m_GenerationProperties[0] != 0;
        entity->m_bShadowReceiver = m_GenerationProperties[1] != 0;
        entity->m_bNeedWaterMirror = m_GenerationProperties[2] != 0;
        object->m_Entities.push_back(entity);
        // The scene loader owns the level's entities and frees them with it.
        if (g_pBLSceneLoader)
            g_pBLSceneLoader->m_Entities.push_back(entity);
        placed = true;
    }
    // Placed or dropped, the entity is no longer the editor's to place (the
    // next stroke starts a new one and must not free this one).
    if (!placed)
        delete entity;
    m_pPlacedEntity = nullptr;
    m_pPlacedObject = nullptr;
    m_bPlacingEntity = 0;
}

void BLEditor::RemoveObjects() {
    D3DXVECTOR3 point;
    if (!GroundPoint(&point) || !g_pGameApp)
        return;
    const std::string name = m_bModelsList ? m_szCurrentModel : "";
    BLObject* object = nullptr;
    for (BLObject* candidate : g_pGameApp->m_SceneObjects)
        if (candidate->m_Name == name) {
            object = candidate;
            break;
        }
    if (!object)
        return;
    std::list<BLEntity*> erased;
    for (BLEntity* entity : object->m_Entities) {
        const Footprint box = FootprintOf(*entity);
        if (std::fabs(point.x - box.CentreX) <= m_fGenerationRadius + box.Width / 2.0f &&
            std::fabs(point.z - box.CentreZ) <= m_fGenerationRadius + box.Depth / 2.0f)
            erased.push_back(entity);
    }
    if (erased.empty())
        return;
    // Only what the brush touched goes; the rest of the selection stays selected.
    std::list<BLEntity*> kept;
    for (BLEntity* entity : m_SelectedEntities)
        if (std::find(erased.begin(), erased.end(), entity) == erased.end())
            kept.push_back(entity);
    m_SelectedEntities = erased;
    DeleteSelection();
    m_SelectedEntities = kept;
}

// ---- The page's lists and typed transforms --------------------------------------------------

namespace {

bool Hidden(const std::string& name) {
    return name.empty() || name.front() == '.';
}

bool HasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot);
    for (const char* wanted : extensions)
        if (extension == wanted)
            return true;
    return false;
}

// The plain files of a folder whose extension is one of these, by name; none
// when the folder cannot be read.
std::vector<std::string> FilesOf(const std::filesystem::path& folder,
                                 std::initializer_list<const char*> extensions) {
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (Hidden(name) || it->is_directory(error) || !HasExtension(name, extensions))
            continue;
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::vector<BLEditor::ModelFolder> BLEditor::ListModelFolders(const std::string& root) {
    std::vector<ModelFolder> folders;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (Hidden(name) || !it->is_directory(error))
            continue;
        folders.push_back({name, FilesOf(it->path(), {".zko", ".x", ".ZKO", ".X"})});
    }
    std::sort(folders.begin(), folders.end(),
              [](const ModelFolder& a, const ModelFolder& b) { return a.Name < b.Name; });
    return folders;
}

std::vector<std::string> BLEditor::ListCharacterFiles(const std::string& folder) {
    return FilesOf(folder, {".x", ".X"});
}

void BLEditor::SetTransformTool(int tool) {
    // The tool is set whatever is selected: what is selected later is moved,
    // turned or scaled by the tool shown.
    m_iTransformFlags = (m_iTransformFlags & ~(8 | 16 | 32)) | (tool & (8 | 16 | 32));
}

void BLEditor::ApplyTransformValues(const D3DXVECTOR3& v) {
    BLGameProcess* process = g_pBLGameProcess;
    std::vector<BLUnit*> none;
    std::vector<BLUnit*>& units =
        process && process->m_pLocalPlayer ? process->m_pLocalPlayer->m_SelectedUnits : none;
    if (m_iTransformFlags & 8) {
        for (BLEntity* entity : m_SelectedEntities)
            entity->SetPosition(v);
        for (BLUnit* unit : units)
            unit->SetPosition(v);
    } else if (m_iTransformFlags & 16) {
        for (BLEntity* entity : m_SelectedEntities)
            entity->SetRotation(v);
        for (BLUnit* unit : units)
            unit->SetRotation(v);
    } else if (m_iTransformFlags & 32) {
        for (BLEntity* entity : m_SelectedEntities)
            entity->SetScale(v);
        for (BLUnit* unit : units)
            unit->SetScale(v);
    }
}

BLEditor::SelectionControls BLEditor::ObjectsPageControls(std::size_t entities, std::size_t units) {
    SelectionControls controls;
    if (entities + units == 0)
        return controls;
    const bool several = entities > 1 || units > 1 || (entities > 0 && units > 0);
    controls.Any = true;
    controls.Values = !several;
    controls.Properties = entities > 0;
    return controls;
}
