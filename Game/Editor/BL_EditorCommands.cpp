// The world editor's file and map commands behind its keys: the open and save
// dialogs handing files to the scene loader and the logic core, terrain
// decals, painting and stamping the walkable map, groups and mission actions
// made from the selection, and the interface-text export.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_EntitiesProjector.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "System/Win32.h"

namespace {

// Filters: description and pattern pairs, ended by an empty string.
constexpr char CharacterFilter[] = "Character Files\0*.chr;*.x\0CHR Files (*.chr)\0*.chr\0"
                                   "X Files (*.x)\0*.x\0";
constexpr char ModelFilter[] = "Models Files\0*.zko;*.x\0ZKO Files (*.zko)\0*.zko\0"
                               "X Files (*.x)\0*.x\0";
constexpr char XmlFilter[] = "XML Files (*.xml)\0*.xml\0";
constexpr char TgaFilter[] = "TGA Files (*.tga)\0*.tga\0";
constexpr char DecalFilter[] = "Image Files with alpha (*.tga; *.dds; *.png)\0*.tga;*.dds;*.png\0";

// While a file dialog is open the world stands still and nothing is drawn;
// both come back whatever the answer.
class DialogPause {
public:
    DialogPause() {
        if (g_pWorldScene) {
            g_pWorldScene->SetWorldActive(false);
            g_pWorldScene->SetRenderWorld(false);
        }
    }
    ~DialogPause() {
        if (g_pWorldScene) {
            g_pWorldScene->SetWorldActive(true);
            g_pWorldScene->SetRenderWorld(true);
        }
    }
    DialogPause(const DialogPause&) = delete;
    DialogPause& operator=(const DialogPause&) = delete;
};

std::string AskOpen(const char* title, const char* filter, const std::string& folder) {
    DialogPause pause;
    return BL_Util::OpenFileDialog("", filter, title, folder);
}

// A file the folder already holds under the offered name in another case
// ("units.xml" beside "Units.xml") is offered by its own spelling: the save
// then replaces it, where a second file beside it would never be read (the
// scene names the file it loads, and an exact name is opened first).
std::string AskSave(const char* title, const char* filter, const char* name,
                    const std::string& folder) {
    std::string offered = name;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string held = it->path().filename().string();
        if (BL_Util::ToLower(held) == BL_Util::ToLower(offered)) {
            offered = held;
            break;
        }
    }
    DialogPause pause;
    return BL_Util::SaveFileDialog(offered, filter, title, folder);
}

std::string RootFolder(const char* relative) {
    return g_GameSettings.RootDir + relative;
}

bool CursorPoint(D3DXVECTOR3* point) {
    if (!g_pBLInput || g_pBLInput->m_vGroundPoint.x == FLT_MAX)
        return false;
    *point = g_pBLInput->m_vGroundPoint;
    return true;
}

BLWalkableMap* WalkableMap() {
    return g_pBLAI ? g_pBLAI->m_pWalkableMap.get() : nullptr;
}

BLPathFinder* PathFinder() {
    return g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
}

std::vector<BLUnit*>* SelectedUnits() {
    BLGameProcess* process = g_pBLGameProcess;
    return process && process->m_pLocalPlayer ? &process->m_pLocalPlayer->m_SelectedUnits : nullptr;
}

// The cell of the path finder under the cursor.
bool CursorCell(int* column, int* row) {
    BLPathFinder* finder = PathFinder();
    D3DXVECTOR3 cursor;
    if (!finder || !CursorPoint(&cursor) || !(finder->m_fCellSizeX > 0.0f) ||
        !(finder->m_fCellSizeZ > 0.0f))
        return false;
    *column = static_cast<int>(cursor.x / finder->m_fCellSizeX);
    *row = static_cast<int>(cursor.z / finder->m_fCellSizeZ);
    return true;
}

// "EditorGroup<number>", or with a further suffix when a group has that name.
std::string FreeGroupName(const BLAI& ai, int number) {
    const std::string base = "EditorGroup" + std::to_string(number);
    std::string name = base;
    for (int suffix = 1; ai.FindGroup(name); ++suffix)
        name = base + "_" + std::to_string(suffix);
    return name;
}

} // namespace

// ---- File commands -----------------------------------------------------------------------------
void BLEditor::OpenCharacterFile() {
    const std::string file = AskOpen("Open CHR File...", CharacterFilter, RootFolder("Media\\CHR"));
    if (file.empty() || !g_pBLAllUnits)
        return;
    const int type = BLAllUnits::GetTypeId(g_GameSettings.GetFileTitle(file));
    if (type == BLAllUnits::NumTypes)
        return;
    StartPlacingUnit(g_pBLAllUnits->GetPrototype(type));
}

void BLEditor::OpenModelFile() {
    const std::string file = AskOpen("Open Model File...", ModelFilter, RootFolder("Media\\ZKO"));
    if (!file.empty())
        StartPlacingEntity(file);
}

void BLEditor::OpenParticleSystemFile() {
    const std::string file = AskOpen("Open XML File With Human's Particle System...", XmlFilter,
                                     RootFolder("Media\\ParticleSystems"));
    if (file.empty() || !g_pBLParticleSystemManager)
        return;
    const int index = g_pBLParticleSystemManager->LoadParticleSystemDescriptor(file);
    if (index >= 0)
        m_iPlacedParticleSystem = index;
}

std::string BLEditor::UserLevelFolder() {
    const std::string folder =
        Platform::ResolvePath(g_GameSettings.UserLevelDir(g_GameSettings.LevelName));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder.back() == '/' ? folder : folder + "/";
}

void BLEditor::SaveSceneAs() {
    const std::string file =
        AskSave("Save scene file as...", XmlFilter, "scene.xml", UserLevelFolder());
    if (file.empty() || !g_pBLSceneLoader || !g_pBLSceneLoader->SceneSave(file, false))
        return;
    // The folder becomes a level the game can load: what the scene does not
    // write (mission, units, walkable map, camera paths) comes from the
    // running level's folder, unless the folder already has its own.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::path(file).parent_path();
    const fs::path source = Platform::ResolvePath(g_GameSettings.LevelDir);
    if (fs::equivalent(target, source, error))
        return;
    std::vector<std::string> present;
    for (fs::directory_iterator it(target, error), end; !error && it != end; it.increment(error))
        present.push_back(BL_Util::ToLower(it->path().filename().string()));
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(error) ||
            std::find(present.begin(), present.end(), BL_Util::ToLower(name)) != present.end())
            continue;
        std::error_code copied;
        fs::copy_file(it->path(), target / name, copied);
    }
}

void BLEditor::SaveMissionAs() {
    const std::string file =
        AskSave("Save Mission file as...", XmlFilter, "Mission.xml", UserLevelFolder());
    if (!file.empty() && g_pBLSceneLoader)
        g_pBLSceneLoader->MissionSave(file, false);
}

void BLEditor::SaveUnitsFileAs() {
    const std::string file =
        AskSave("Save units file as...", XmlFilter, "Units.xml", UserLevelFolder());
    if (!file.empty() && g_pBLSceneLoader)
        g_pBLSceneLoader->UnitsSave(file, false);
}

void BLEditor::SavePassabilityFiles() {
    const std::string passability =
        AskSave("Save passability file as...", TgaFilter, "passb.tga", UserLevelFolder());
    if (!passability.empty())
        if (BLWalkableMap* map = WalkableMap())
            map->SaveImages(passability.c_str());
    // The obstacle file is asked for whatever the first answer was.
    const std::string obstacles =
        AskSave("Save obstacle file as...", TgaFilter, "obstacles.tga", UserLevelFolder());
    if (!obstacles.empty() && g_pBLAI && g_pBLAI->m_pObstacles)
        g_pBLAI->m_pObstacles->SaveImage(obstacles.c_str());
}

// ---- Decals ------------------------------------------------------------------------------------
void BLEditor::OpenDecalTexture() {
    const std::string folder = RootFolder("Media\\Textures\\Decals");
    const std::string image = AskOpen("Open Decal Image...", DecalFilter, folder);
    const std::string normal = AskOpen("Open Decal NormalMap...", DecalFilter, folder);
    StartPlacingDecal(image, normal, "");
}

void BLEditor::StartPlacingDecal(const std::string& image, const std::string& normalMap,
                                 const std::string& third) {
    if (image.empty())
        return;
    auto bare = [](const std::string& name) {
        return name.empty() ? std::string() : g_GameSettings.GetFileName(name);
    };
    if (m_pPlacedDecal && m_bPlacingDecal)
        delete m_pPlacedDecal; // never laid down
    m_pPlacedDecal = new BLStaticTerrainDecal();
    m_pPlacedDecal->Setup(bare(image), bare(normalMap), bare(third), 0.0f, 0.0f, 0.0f);
    if (m_pPlacedDecal->CreateDecal()) {
        m_bPlacingDecal = 1;
        m_bPlacingEntity = 0;
        m_iPlacingUnit = 0;
    } else {
        delete m_pPlacedDecal;
        m_pPlacedDecal = nullptr;
        m_bPlacingDecal = 0;
    }
}

void BLEditor::DuplicateDecal() {
    BLTerrain* terrain = g_pBLTerrain;
    if (!terrain || terrain->m_SelectedDecals.empty())
        return;
    const BLStaticTerrainDecal* source = terrain->m_SelectedDecals.front();
    StartPlacingDecal(source->m_strTextureFile, source->m_strNormalMapFile,
                      source->m_strParallaxMapFile);
    if (!m_bPlacingDecal || !m_pPlacedDecal)
        return;
    m_pPlacedDecal->SetParallaxHeightScale(source->m_fParallaxHeightScale);
    m_pPlacedDecal->Rotate(source->m_fRotation - m_pPlacedDecal->m_fRotation);
    m_pPlacedDecal->SetScale(source->m_vScale);
    m_pPlacedDecal->SetPosition(source->m_vPosition);
}

void BLEditor::PlaceDecalAtCursor() {
    if (!m_bPlacingDecal || !m_pPlacedDecal)
        return;
    D3DXVECTOR3 point;
    const D3DXVECTOR3 mouse = g_pBLInput ? g_pBLInput->m_vMousePosition : D3DXVECTOR3(0, 0, 0);
    if (g_pBLTerrain && BL_Util::ScreenToGroundPlane(static_cast<int>(mouse.x),
                                                     static_cast<int>(mouse.y), 60000.0f, point)) {
        m_pPlacedDecal->SetPosition(point);
        m_pPlacedDecal->m_bAlive = true;
        g_pBLTerrain->m_StaticDecals.push_back(m_pPlacedDecal);
    } else {
        delete m_pPlacedDecal; // not laid down: nobody else holds it
    }
    m_pPlacedDecal = nullptr;
    m_bPlacingDecal = 0;
}

// ---- Walkable map ------------------------------------------------------------------------------
void BLEditor::PaintCellsClearAtCursor() {
    D3DXVECTOR3 cursor;
    if (BLWalkableMap* map = WalkableMap(); map && CursorPoint(&cursor))
        map->MarkAround(cursor, BLWalkableMap::EntitiesFree);
}

void BLEditor::PaintCellsMarkedAtCursor() {
    D3DXVECTOR3 cursor;
    if (BLWalkableMap* map = WalkableMap(); map && CursorPoint(&cursor))
        map->MarkAround(cursor, BLWalkableMap::EntitiesClosedWide);
}

void BLEditor::ClearCellAtCursor() {
    BLWalkableMap* map = WalkableMap();
    D3DXVECTOR3 cursor;
    if (!map || !CursorPoint(&cursor) || !(map->m_fCellSizeX > 0.0f) ||
        !(map->m_fCellSizeZ > 0.0f) || !map->m_pEntities)
        return;
    const float fi = cursor.x / map->m_fCellSizeX, fj = cursor.z / map->m_fCellSizeZ;
    // Below 0 before truncation: -0.5 must not become cell 0.
    if (!(fi >= 0.0f) || !(fj >= 0.0f))
        return;
    const int i = static_cast<int>(fi), j = static_cast<int>(fj);
    if (i < map->m_iWidth && j < map->m_iHeight)
        map->SetEntitiesValue(i, j, 0);
}

void BLEditor::StampSelectionOnWalkableMap() {
    BLWalkableMap* map = WalkableMap();
    if (!map)
        return;
    if (!m_pProjector)
        m_pProjector = std::make_unique<SEEntitiesProjector>();
    const int count = static_cast<int>(m_SelectedEntities.size());
    int done = 0;
    for (const BLEntity* entity : m_SelectedEntities) {
        const SEProjectedEntity projected = entity->Projected();
        if (const SEObjectMask* mask = m_pProjector->GetObjectMask(projected))
            m_pProjector->ProjectMask(projected, *map, *mask);
        else
            m_pProjector->ProjectEntity(projected, *map);
        if (++done % 15 == 0)
            BL_Util::GetMainLog().Message("Entities processed %d/%d", done, count);
    }
}

void BLEditor::ReloadSelectionMasks() {
    if (!m_pProjector)
        m_pProjector = std::make_unique<SEEntitiesProjector>();
    for (const BLEntity* entity : m_SelectedEntities) {
        const SEProjectedEntity projected = entity->Projected();
        const std::string key =
            projected.ObjectName.empty() ? SEEntitiesProjector::NoObjectKey : projected.ObjectName;
        m_pProjector->GetObjectMask_MaskPath(key, projected);
    }
}

void BLEditor::ClearEntitiesLayer() {
    if (BLWalkableMap* map = WalkableMap())
        map->ClearEntitiesLayer();
}

void BLEditor::ProjectAllEntities() {
    BLWalkableMap* map = WalkableMap();
    if (!map || !g_pWorldScene)
        return;
    if (!m_pProjector)
        m_pProjector = std::make_unique<SEEntitiesProjector>();
    std::vector<SEProjectedEntity> entities;
    for (const BLObject* object : g_pWorldScene->SceneObjects())
        for (const BLEntity* entity : object->m_Entities)
            entities.push_back(entity->Projected());
    m_pProjector->ProjectAllEntities(entities, *map);
}

void BLEditor::ToggleWalkableMapView() {
    BLPathFinder* finder = PathFinder();
    if (!finder)
        return;
    const BLWalkableMap* map = WalkableMap();
    const bool empty = !map || !map->m_pGround || map->m_iWidth <= 0;
    finder->m_bShowWalkableMap = empty ? true : !finder->m_bShowWalkableMap;
}

void BLEditor::BeginPassabilityRect() {
    int column = 0, row = 0;
    BLPathFinder* finder = PathFinder();
    if (!finder || !CursorCell(&column, &row))
        return;
    finder->SetDebugCorner1(column, row);
    finder->SetDebugCorner2(column, row);
    finder->m_bDebugWindow = true;
}

void BLEditor::DragPassabilityRect() {
    int column = 0, row = 0;
    BLPathFinder* finder = PathFinder();
    if (finder && finder->m_bDebugWindow && CursorCell(&column, &row))
        finder->SetDebugCorner2(column, row);
}

void BLEditor::EndPassabilityRect() {
    BLPathFinder* finder = PathFinder();
    if (!finder)
        return;
    finder->m_bDebugWindow = false;
    int column = 0, row = 0;
    if (CursorCell(&column, &row)) {
        finder->SetDebugCorner1(column, row);
        finder->SetDebugCorner2(column, row);
        finder->DrawWalkableMapToImage(false);
    }
}

// ---- Groups and actions ------------------------------------------------------------------------
void BLEditor::CreateGroupFromSelection() {
    BLAI* ai = g_pBLAI;
    std::vector<BLUnit*>* selected = SelectedUnits();
    if (!ai || !selected || selected->empty())
        return;
    auto* group = new BLGroup();
    group->m_nNumber = ai->m_nNewNumberGroup;
    // A copy: setting the group's mode below takes its members out of the selection.
    const std::vector<BLUnit*> units = *selected;
    for (BLUnit* unit : units) {
        // A group holds one player's units: a unit of another player stays where it is.
        if (group->m_pOwner && unit->m_pPlayer && unit->m_pPlayer != group->m_pOwner)
            continue;
        // No unit is listed in two groups; an old group left empty loses its
        // owner and no unit attacks it any more.
        if (unit->m_iGroupNumber >= 0)
            if (BLGroup* old = ai->FindGroupById(unit->m_iGroupNumber))
                old->RemoveUnits({unit});
        group->AddUnit(unit);
    }
    group->SetRelationMode(true);
    group->m_bEditorMade = true;
    // Written with the level's groups, under a name no other group has, so
    // that the saved mission file reads back.
    group->m_bLevelGroup = true;
    group->m_sName = FreeGroupName(*ai, group->m_nNumber);
    ai->m_Groups.push_back(group);
    ++ai->m_nNewNumberGroup;
}

void BLEditor::ClearAllGroups() {
    BLAI* ai = g_pBLAI;
    if (!ai)
        return;
    // Numbers count from 0 again; a computer player that loses its gathering
    // group makes a new one at once, which takes the first of them.
    ai->m_nNewNumberGroup = 0;
    const std::vector<BLGroup*> groups = ai->m_Groups;
    for (BLGroup* group : groups) {
        if (g_pBLMission)
            g_pBLMission->m_StateVars.ForgetReference(group);
        if (m_pEditedAction)
            m_pEditedAction->ForgetGroup(group);
        // Empties the group, lets everything that names it forget it and deletes it.
        BLScript::DeleteGroup(group);
    }
    if (g_pUnitRoster)
        for (BLUnit* unit : g_pUnitRoster->m_Units) {
            // Numbers that named the old groups would name the new ones.
            unit->m_iGroupNumber = -1;
            unit->m_iSecondGroupNumber = -1;
            unit->m_iBackupGroup = -1;
            unit->SetOwnership(BLOwnership::LocalCounted, 1);
        }
}

void BLEditor::StartEditingAction(int type) {
    if (!g_pBLAI || (type != 1 && type != 2))
        return;
    delete m_pEditedAction; // an earlier one never committed
    m_pEditedAction = new BLAction();
    m_pEditedAction->m_iType = type;
    m_bEditingAction = true;
}

void BLEditor::SetActionPointAtCursor() {
    D3DXVECTOR3 point;
    if (!m_pEditedAction || !CursorPoint(&point))
        return;
    if (m_pEditedAction->m_iType == 1) {
        if (m_bCornerToggle)
            m_pEditedAction->m_vCorner1 = point;
        m_pEditedAction->m_vCorner2 = point;
        m_bCornerToggle = !m_bCornerToggle;
    } else if (m_pEditedAction->m_iType == 2) {
        m_pEditedAction->m_Points.push_back(point);
    }
}

void BLEditor::ToggleEditedActionActive() {
    if (m_bEditingAction && m_pEditedAction)
        m_pEditedAction->m_bActive = !m_pEditedAction->m_bActive;
}

void BLEditor::CommitAction() {
    if (!m_bEditingAction || !m_pEditedAction || !g_pBLAI)
        return;
    g_pBLAI->m_Actions.push_back(m_pEditedAction);
    // The list owns it now; nothing goes on editing it.
    m_pEditedAction = nullptr;
    m_bEditingAction = false;
}

void BLEditor::DiscardAction() {
    // Only an action no list holds is deleted: a committed one is no longer
    // the edited one.
    delete m_pEditedAction;
    m_pEditedAction = nullptr;
    m_bEditingAction = false;
}

// ---- Interface texts ---------------------------------------------------------------------------
void BLEditor::ExportUITemplateTexts() {
    std::unique_ptr<TXMLDoc> doc(
        TXMLDoc::CreateFromFile(RootFolder("Media\\GUI\\UITemplates.xml")));
    TXMLNode* root = doc ? doc->GetRoot("UI") : nullptr;
    if (!root)
        return;
    const std::vector<TXMLNode*> children = TXMLGetChildren(root);
    if (children.empty())
        return;
    std::FILE* out = Platform::OpenFile(RootFolder("Media\\GUI\\uitemplates.txt").c_str(), "w");
    if (!out)
        return;
    for (TXMLNode* child : children)
        if (child->GetName() == "UIElement") {
            const std::string text = child->GetAttribute("Text", "");
            std::fwrite(text.data(), 1, text.size(), out);
            std::fputc('\n', out);
        }
    std::fclose(out);
}
