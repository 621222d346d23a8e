// The Objects page's brush: each stroke scatters one copy of the chosen model
// at a random point of the brush circle, turned and sized at random, where it
// overlaps no other copy, or erases the chosen model's copies in range.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <filesystem>
#include <initializer_list>
#include <list>
#include <string>
#include <vector>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "System/Win32.h"
#include "Editor/Pages/BL_EditorObjectsPage.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Objects/BL_ChrEntity.h"

using Zelkor::ZK;

namespace {

// Gives the ground point under the cursor. An x of FLT_MAX is the mark for no point, and then, as
// with no input object, the output is left untouched, so callers must test the result.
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

// Taken from the world box, so it already includes the entity's position, rotation and scale. A
// turned object gets the larger axis-aligned rectangle around it, not its exact outline.
Footprint FootprintOf(const BLEntity& entity) {
    D3DXVECTOR3 boxMin, boxMax;
    entity.GetWorldBox(&boxMin, &boxMax);
    const float width = boxMax.x - boxMin.x, depth = boxMax.z - boxMin.z;
    return {boxMin.x + width / 2.0f, boxMin.z + depth / 2.0f, width, depth};
}

} // namespace

// One brush stroke in adding mode. It starts a placement as the Add button does, then tries random
// spots until one is free, and either hands the entity to its object or deletes it. The editor's
// placement fields are cleared in both cases, so no placement outlives the stroke.
void BLEditor::GenerateObjects() {
    D3DXVECTOR3 point;
    if (!GroundPoint(&point))
        return;
    // The brush works with models only; with the character list shown the name is empty and no new
    // placement starts.
    const std::string model = m_bModelsList ? m_szCurrentModel : "";
    // Markers make mission objects; scattering them makes no sense.
    if (!model.empty() && model != "Trigger/Trigger.zko" && model != "SpawnPoint/SpawnPoint.zko")
        StartPlacingEntity("\\" + model);
    BLEntity* entity = m_pPlacedEntity;
    BLObject* object = m_pPlacedObject;
    if (!m_bPlacingEntity || !entity || !object)
        return;
    // A wider brush gets more tries, one per unit of radius and at least one, up to the cap. A
    // radius of 250.5 gives 251 tries if the cap allows; the cap keeps a crowded area from holding
    // up the editor.
    const int attempts = static_cast<int>(
        std::min(std::ceil(std::max(m_fGenerationRadius, 1.0f)), float(MaxGenerationAttempts)));
    bool placed = false;
    for (int attempt = 0; attempt < attempts && !placed; ++attempt) {
        const D3DXVECTOR3 d = ZK.Math.GetRandomVector() * m_fGenerationRadius;
        const float x = point.x + d.x, z = point.z + d.z;
        // Only x and z come from the random vector. The height is the terrain's at that spot, or
        // the cursor point's height when there is no terrain.
        const D3DXVECTOR3 position(x, g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : point.y, z);
        // Each axis turns by its own random amount between 0 and its maximum, so a maximum of 0
        // keeps that axis unturned.
        entity->SetRotation(D3DXVECTOR3(ZK.Math.GetRandomMinMax(0.0f, m_vRandomRotationMax.x),
                                        ZK.Math.GetRandomMinMax(0.0f, m_vRandomRotationMax.y),
                                        ZK.Math.GetRandomMinMax(0.0f, m_vRandomRotationMax.z)));
        // One factor for all three axes keeps the model's proportions.
        const float s = ZK.Math.GetRandomMinMax(m_fMinObjectSize, m_fMaxObjectSize);
        entity->SetScale(D3DXVECTOR3(s, s, s));
        entity->SetPosition(position);
        // Must come after rotation, scale and position are set, since the box follows from them.
        const Footprint mine = FootprintOf(*entity);
        bool collides = false;
        for (const BLEntity* other : object->m_Entities) {
            if (m_bCheckCollisions) {
                const Footprint theirs = FootprintOf(*other);
                // Two footprints collide when their centres are no farther apart than half their
                // summed sizes on both axes. Widths of 2 and 4 collide at a distance of 3 in x, as
                // touching counts, but not at 3.1. Heights are not compared, so copies above one
                // another collide too.
                collides =
                    std::fabs(mine.CentreX - theirs.CentreX) <=
                        (mine.Width + theirs.Width) / 2.0f &&
                    std::fabs(mine.CentreZ - theirs.CentreZ) <= (mine.Depth + theirs.Depth) / 2.0f;
            } else {
                // With the check off, copies may overlap; only the exact same position is refused.
                collides = other->m_vPosition == position;
            }
            if (collides)
                break;
        }
        if (collides)
            continue;
        // The four slots are shadow caster, shadow receiver, water mirror and breakable, in the
        // order the page's property boxes fill them.
        entity->m_bShadowCaster = m_GenerationProperties[0] != 0;
        entity->m_bShadowReceiver = m_GenerationProperties[1] != 0;
        entity->m_bNeedWaterMirror = m_GenerationProperties[2] != 0;
        entity->SetBreakable(m_GenerationProperties[3] != 0);
        object->m_Entities.push_back(entity); // the object owns it now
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

// One brush stroke in erasing mode. It finds the object of the chosen model, gathers its copies
// within reach and deletes them through the ordinary selection delete, lending it
// m_SelectedEntities for the call.
void BLEditor::RemoveObjects() {
    D3DXVECTOR3 point;
    if (!GroundPoint(&point) || !g_pWorldScene)
        return;
    const std::string name = m_bModelsList ? m_szCurrentModel : "";
    BLObject* object = nullptr;
    for (BLObject* candidate : g_pWorldScene->SceneObjects())
        if (candidate->m_Name == name) {
            object = candidate;
            break;
        }
    if (!object)
        return;
    // Gathered first and deleted later, so nothing is removed while the object's own list is being
    // walked.
    std::list<BLEntity*> erased;
    for (BLEntity* entity : object->m_Entities) {
        const Footprint box = FootprintOf(*entity);
        // The reach is a square around the cursor point, widened by half the copy's footprint.
        // With a radius of 100 and a width of 20, a copy centred 110 away in x is still touched.
        if (std::fabs(point.x - box.CentreX) <= m_fGenerationRadius + box.Width / 2.0f &&
            std::fabs(point.z - box.CentreZ) <= m_fGenerationRadius + box.Depth / 2.0f)
            erased.push_back(entity);
    }
    if (erased.empty())
        return;
    // Only what the brush touched goes; the rest of the selection stays selected.
    std::list<BLEntity*> kept;
    // Has to be worked out before the delete. The erased entities must not return to the
    // selection, which would then hold pointers to deleted objects.
    for (BLEntity* entity : m_SelectedEntities)
        if (std::find(erased.begin(), erased.end(), entity) == erased.end())
            kept.push_back(entity);
    m_SelectedEntities = erased;
    DeleteSelection();
    m_SelectedEntities = kept;
}

// ---- The page's lists and typed transforms --------------------------------------------------

namespace {

// Names starting with a dot are skipped, and so are empty ones, which also keeps front() from
// being called on an empty string.
bool Hidden(const std::string& name) {
    return name.empty() || name.front() == '.';
}

// Compares from the last dot and by exact case: "tree.old.x" counts as ".x", while ".Zko" matches
// neither ".zko" nor ".ZKO". Hence the callers list both spellings.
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
    // The error_code forms keep a missing or unreadable folder from throwing. A failed open or
    // step ends the loop, and the names found so far are returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (Hidden(name) || it->is_directory(error) || !HasExtension(name, extensions))
            continue;
        files.push_back(name);
    }
    // Directory order is unspecified, so the list is sorted. The comparison is by character code,
    // which puts "Zebra.x" before "apple.x".
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Looks one level deep: each visible subfolder of the root becomes an entry with its model files,
// also when it has none. Files lying directly in the root are left out.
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

// The tool takes the bits 8 for move, 16 for rotate and 32 for scale, one at a time; the bits 1, 2
// and 4 below them are the axis boxes. Flags of 15, move on all axes, become 23 for tool 16: the 8
// goes, the 7 stays.
void BLEditor::SetTransformTool(int tool) {
    // The tool is set whatever is selected: what is selected later is moved,
    // turned or scaled by the tool shown.
    m_iTransformFlags = (m_iTransformFlags & ~(8 | 16 | 32)) | (tool & (8 | 16 | 32));
}

// Sets the same absolute position, rotation or scale on whatever is selected, entities and the
// local player's units alike. The vector replaces the old value rather than adding to it, and the
// axis bits are not consulted.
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

// Decides from the counts alone what the page may offer. One entity gives all three; two units
// give Any only; one entity with one unit gives Any and Properties but no Values, because one set
// of numbers cannot describe two items.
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

// ---- Dialog 123 and dialog 126 ----------------------------------------------------------------

namespace {

// Ids for two dialogs in one enum. 1109 and 1111 appear twice, as axis boxes of the page and as
// size boxes of dialog 126, which works because a control is looked up within its own dialog. Such
// a pair cannot share one switch.
enum ObjectsControl : int {
    ShadowCasterBox = 1007,
    ShadowReceiverBox = 1008,
    BreakableBox = 1009,
    RotateRadio = 1044,
    ScaleRadio = 1045,
    AddRadio = 1047,
    EraseRadio = 1048,
    CharacterTree = 1089,
    ModelTree = 1099,
    PreviewButton = 1100,
    AddButton = 1101,
    DeleteButton = 1102,
    DuplicateButton = 1106,
    AxisXBox = 1107,
    ValueXEdit = 1108,
    AxisYBox = 1109,
    ValueYEdit = 1110,
    AxisZBox = 1111,
    ValueZEdit = 1112,
    SensitivityEdit = 1113,
    WaterMirrorBox = 1114,
    GenerationButton = 1115,
    TypeCombo = 1117,
    MoveRadio = 1118,
    EnableBox = 1120,
    BrushTrackbar = 1121,
    // Dialog 126.
    RotationXEdit = 1122,
    RotationYEdit = 1123,
    RotationZEdit = 1124,
    MinSizeEdit = 1109,
    MaxSizeEdit = 1111,
    GenerationOk = 1126,
    CollisionsBox = 1158,
};

constexpr int GenerationDialogId = 126;

// The selection controls, in the page's order.
constexpr int SelectionControlIds[] = {
    DeleteButton, DuplicateButton, MoveRadio,         RotateRadio,    ScaleRadio,
    AxisXBox,     AxisYBox,        AxisZBox,          ValueXEdit,     ValueYEdit,
    ValueZEdit,   ShadowCasterBox, ShadowReceiverBox, WaterMirrorBox, BreakableBox};

// A control the dialog does not have is passed over.
void Enable(HWND page, int id, bool on) {
    if (HWND control = GetDlgItem(page, id))
        EnableWindow(control, on ? TRUE : FALSE);
}

bool Checked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// A box's text as a number: at most 31 characters, no number gives 0.
float NumberIn(HWND dialog, int id) {
    char text[32] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return static_cast<float>(std::atof(text));
}

// The buffer holds even the largest float with five decimals: 39 digits, a point, five decimals
// and a sign make 46 characters.
void WriteNumber(HWND dialog, int id, const char* format, float value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    SetDlgItemTextA(dialog, id, text);
}

// The page's window by its index in the editor, or null without an editor. The methods use it when
// they are not handed a window.
HWND ObjectsPage() {
    return g_pBLEditor ? g_pBLEditor->GetPageWindow(3) : nullptr;
}

// The selected item's data of the model list (null for none or a folder).
const char* SelectedModelPath(HWND page) {
    const auto item = reinterpret_cast<HTREEITEM>(
        SendDlgItemMessageA(page, ModelTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return nullptr;
    // Only the item's data is asked for. It is the address InitObjectsPage stored with the item,
    // so the caller borrows the text and must not free it.
    TVITEMA query{};
    query.mask = TVIF_PARAM;
    query.hItem = item;
    if (!SendDlgItemMessageA(page, ModelTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query)))
        return nullptr;
    return reinterpret_cast<const char*>(query.lParam);
}

// Character items carry no data, so the file name is read back from the item's own text. Empty
// when nothing is selected.
std::string SelectedCharacter(HWND page) {
    const auto item = reinterpret_cast<HTREEITEM>(
        SendDlgItemMessageA(page, CharacterTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return {};
    char text[260] = {};
    TVITEMA query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = sizeof text;
    SendDlgItemMessageA(page, CharacterTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
    return text;
}

// The data pointer is stored in the item as it is, not the text behind it, so the block must live
// as long as the item. The caption is only read during the insert, which is why the const_cast is
// harmless.
HTREEITEM AddItem(HWND page, int tree, HTREEITEM parent, const std::string& text, int image,
                  const char* data) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text.c_str());
    insert.item.iImage = insert.item.iSelectedImage = image;
    insert.item.lParam = reinterpret_cast<LPARAM>(data);
    return reinterpret_cast<HTREEITEM>(
        SendDlgItemMessageA(page, tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Fills the lists, pictures, tips and starting states once, when the page is created. Later
// changes come through the notify and command handlers, which rely on the item data and the list
// order set up here.
void InitObjectsPage(BLEditor& editor, HWND page) {
    if (editor.m_hImageList) {
        SendDlgItemMessageA(page, ModelTree, TVM_SETIMAGELIST, 0,
                            reinterpret_cast<LPARAM>(editor.m_hImageList));
        SendDlgItemMessageA(page, CharacterTree, TVM_SETIMAGELIST, 0,
                            reinterpret_cast<LPARAM>(editor.m_hImageList));
    }
    editor.m_ModelPaths.reserve(256);
    // The root is kept as the game writes it (a backslash at its end): the
    // folders are found through the path helper, as every file open is.
    const std::string root = g_GameSettings.RootDir;
    const std::string models = Platform::ResolvePath(root + "Media\\ZKO") + "/";
    const std::string characters = Platform::ResolvePath(root + "Media\\CHR") + "/";
    for (const BLEditor::ModelFolder& folder : BLEditor::ListModelFolders(models)) {
        // Folder items carry null, by which SelectedModelPath and its callers tell a folder from a
        // model.
        HTREEITEM parent = AddItem(page, ModelTree, TVI_ROOT, folder.Name, 0, nullptr);
        for (const std::string& file : folder.Files) {
            const std::string data = folder.Name + "/" + file;
            // Each path gets a block of its own, recorded in m_ModelPaths, because the tree keeps
            // the bare address. The local string dies at the end of the pass, so its buffer could
            // not be used. The extra byte copies the terminator.
            char* block = new char[data.size() + 1];
            std::memcpy(block, data.c_str(), data.size() + 1);
            editor.m_ModelPaths.push_back(block);
            AddItem(page, ModelTree, parent, file, 1, block);
        }
    }
    for (const std::string& file : BLEditor::ListCharacterFiles(characters))
        AddItem(page, CharacterTree, TVI_ROOT, file, 1, nullptr);
    // Both trees fill the same rectangle, so one has to be hidden. Models come first, matching the
    // "Objects" entry selected below.
    if (HWND characters = GetDlgItem(page, CharacterTree))
        ShowWindow(characters, SW_HIDE);
    // The order matters: the command handler takes index 0 for the models and anything else for
    // the units.
    SendDlgItemMessageA(page, TypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Objects"));
    SendDlgItemMessageA(page, TypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Units"));
    SendDlgItemMessageA(page, TypeCombo, CB_SETCURSEL, 0, 0);
    const struct {
        int Id, Bitmap;
        const char* Tip;
    } buttons[] = {
        {AddButton, 123, "Add new object to scene"},
        {DeleteButton, 125, "Delete selected objects from scene"},
        {DuplicateButton, 124, "Duplicate selected object"},
        {MoveRadio, 128, "Move objects"},
        {RotateRadio, 129, "Rotate objects"},
        {ScaleRadio, 130, "Scale objects"},
        {AddRadio, 123, "Add objects"},
        {EraseRadio, 133, "Erase objects"},
        {GenerationButton, 134, "Object generation properties"},
    };
    for (const auto& button : buttons)
        if (HWND control = GetDlgItem(page, button.Id)) {
            editor.SetButtonImage(control, button.Bitmap, 24);
            editor.AddToolTip(control, button.Tip);
        }
    for (const auto& [id, tip] : {std::pair{AxisXBox, "Apply transformation to X coordinate"},
                                  std::pair{AxisYBox, "Apply transformation to Y coordinate"},
                                  std::pair{AxisZBox, "Apply transformation to Z coordinate"}}) {
        // This ticks the boxes only; the matching bits in m_iTransformFlags change when a box is
        // clicked.
        CheckDlgButton(page, id, BST_CHECKED);
        if (HWND control = GetDlgItem(page, id))
            editor.AddToolTip(control, tip);
    }
    CheckDlgButton(page, MoveRadio, BST_CHECKED);
    CheckDlgButton(page, AddRadio, BST_CHECKED);
    // The position is used directly as the brush radius, so the radius runs from 100 to 10000. The
    // starting 1000 is only the control's position: the editor's radius is read from it when the
    // trackbar moves.
    SendDlgItemMessageA(page, BrushTrackbar, TBM_SETRANGE, TRUE, MAKELPARAM(100, 10000));
    SendDlgItemMessageA(page, BrushTrackbar, TBM_SETPOS, TRUE, 1000);
    if (HWND trackbar = GetDlgItem(page, BrushTrackbar))
        editor.AddToolTip(trackbar, "Brush size");
    // Routes the three value boxes through EditBoxProc. One static keeps the former procedure for
    // all of them, which holds because they are the same kind of control and share it.
    for (int id : {ValueXEdit, ValueYEdit, ValueZEdit})
        if (HWND edit = GetDlgItem(page, id))
            BLEditor::s_pPreviousEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BLEditor::EditBoxProc)));
    // Shown times ten as a whole number: a sensitivity of 1.5 reads "15", and leaving the box
    // multiplies by 0.1 again.
    WriteNumber(page, SensitivityEdit, "%.0f", editor.m_fDragSensitivity * 10.0f);
    editor.m_hPreview = GetDlgItem(page, PreviewButton);
    // Nothing can be selected yet, so the selection controls start disabled. The page is passed in
    // because the call creating it has not returned its handle yet.
    editor.UpdateObjectsPageSelection(page, false);
    editor.LoadThumbsCache();
}

// Follows the selection of either tree: it sets the editor's current model name, allows or forbids
// adding, and asks for a new thumbnail. Other notifications return 0 as not handled.
LRESULT OnObjectsPageNotify(BLEditor& editor, HWND page, const NMHDR* header) {
    if (!header || header->code != TVN_SELCHANGEDA)
        return 0;
    if (header->idFrom == CharacterTree) {
        const std::string name = SelectedCharacter(page);
        Enable(page, AddButton, !name.empty());
        editor.SetCurrentModelName(name);
    } else if (header->idFrom == ModelTree) {
        const char* path = SelectedModelPath(page);
        Enable(page, AddButton, path != nullptr);
        Enable(page, EnableBox, path != nullptr);
        // A folder cannot be scattered, so choosing one ends the brush mode.
        if (!path)
            editor.SetMultiAddMode(nullptr, false);
        editor.SetCurrentModelName(path ? path : "");
    } else {
        return 0;
    }
    editor.m_bThumbnailRequest = 1;
    return 1;
}

// Turns clicks and edits into calls on the editor. The notification code is tested only for the
// edit and combo boxes, which send several kinds; for buttons the id is enough.
void OnObjectsPageCommand(BLEditor& editor, HWND page, int id, int code) {
    switch (id) {
    case ShadowCasterBox:
        // The property boxes do two jobs: they change what is selected now, and they store the
        // setting that GenerateObjects gives to new copies.
        editor.SetShadowCasterForSelected(Checked(page, id));
        editor.m_GenerationProperties[0] = Checked(page, id);
        break;
    case ShadowReceiverBox:
        editor.SetShadowReceiverForSelected(Checked(page, id));
        editor.m_GenerationProperties[1] = Checked(page, id);
        break;
    case WaterMirrorBox:
        editor.SetWaterMirrorForSelected(Checked(page, id));
        editor.m_GenerationProperties[2] = Checked(page, id);
        break;
    case BreakableBox:
        for (BLEntity* entity : editor.m_SelectedEntities)
            entity->SetBreakable(Checked(page, id));
        editor.m_GenerationProperties[3] = Checked(page, id);
        break;
    case MoveRadio:
    case RotateRadio:
    case ScaleRadio:
        editor.ShowTransformValues();
        break;
    case AddRadio:
    case EraseRadio:
        // Acts only for the radio button that is now checked, so the order in which the two report
        // does not matter.
        if (Checked(page, id))
            editor.m_bGenerate = id == AddRadio ? 1 : 0;
        break;
    case AddButton:
        if (editor.m_bModelsList) {
            if (const char* path = SelectedModelPath(page))
                editor.StartPlacingEntity(std::string("\\") + path);
        } else if (g_pBLAllUnits) {
            const std::string file = SelectedCharacter(page);
            // The unit type is found by the file name without its extension. A name with no dot
            // stays whole, since substr takes npos as everything.
            const std::string title = file.substr(0, file.rfind('.'));
            const int type = BLAllUnits::GetTypeId(title);
            if (type != BLUnit::NoType)
                editor.StartPlacingUnit(g_pBLAllUnits->GetPrototype(type));
        }
        // Moves the keyboard from the button to the game window, where the new item is then
        // placed.
        if (editor.m_hGameWindow)
            SetFocus(editor.m_hGameWindow);
        break;
    case DeleteButton:
        if (MessageBoxA(page, "Do you really want to delete entities ?", "Warning !!!",
                        MB_YESNO | MB_ICONQUESTION) == IDYES)
            editor.DeleteSelection();
        break;
    case DuplicateButton:
        // Not while an entity is already being placed, which would still occupy the editor's
        // placement fields.
        if (!editor.m_bPlacingEntity)
            editor.DuplicateSelection();
        if (editor.m_hGameWindow)
            SetFocus(editor.m_hGameWindow);
        break;
    case AxisXBox:
    case AxisYBox:
    case AxisZBox: {
        // X, Y and Z are the bits 1, 2 and 4. Clearing Y turns flags of 15 into 13 and leaves the
        // tool bits alone.
        const int bit = id == AxisXBox ? 1 : id == AxisYBox ? 2 : 4;
        editor.m_iTransformFlags =
            Checked(page, id) ? editor.m_iTransformFlags | bit : editor.m_iTransformFlags & ~bit;
        break;
    }
    case ValueXEdit:
    case ValueYEdit:
    case ValueZEdit:
        // Characters are filtered as they are typed, but the transform is applied only on leaving
        // the box, so an unfinished number does not move the selection.
        if (code == EN_CHANGE)
            BLEditor::FilterNumericEdit(GetDlgItem(page, id));
        else if (code == EN_KILLFOCUS)
            editor.ApplyTypedTransform();
        break;
    case SensitivityEdit:
        if (code == EN_KILLFOCUS) {
            char text[32] = {};
            GetDlgItemTextA(page, id, text, sizeof text);
            editor.m_fDragSensitivity = static_cast<float>(std::atoi(text)) * 0.1f;
        }
        break;
    case GenerationButton:
        // Created once and then only hidden and shown. The boxes are refilled from the editor at
        // each opening.
        if (!editor.m_hGenerationDialog)
            editor.m_hGenerationDialog =
                CreateDialogParamA(nullptr, MAKEINTRESOURCEA(GenerationDialogId),
                                   editor.m_hGameWindow, BLEditorObjectGenerationProc, 0);
        if (editor.m_hGenerationDialog) {
            ShowWindow(editor.m_hGenerationDialog, SW_SHOW);
            HWND dialog = editor.m_hGenerationDialog;
            WriteNumber(dialog, RotationXEdit, "%.5f", editor.m_vRandomRotationMax.x);
            WriteNumber(dialog, RotationYEdit, "%.5f", editor.m_vRandomRotationMax.y);
            WriteNumber(dialog, RotationZEdit, "%.5f", editor.m_vRandomRotationMax.z);
            WriteNumber(dialog, MinSizeEdit, "%.5f", editor.m_fMinObjectSize);
            WriteNumber(dialog, MaxSizeEdit, "%.5f", editor.m_fMaxObjectSize);
            CheckDlgButton(dialog, CollisionsBox,
                           editor.m_bCheckCollisions ? BST_CHECKED : BST_UNCHECKED);
        }
        break;
    case TypeCombo:
        if (code == CBN_SELCHANGE) {
            const bool models = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0) == 0;
            // Swaps which tree is visible and records it in m_bModelsList, on which the Add button
            // and the brush depend. The brush has no use for units, so switching to them ends its
            // mode.
            if (HWND tree = GetDlgItem(page, ModelTree))
                ShowWindow(tree, models ? SW_SHOW : SW_HIDE);
            if (HWND tree = GetDlgItem(page, CharacterTree))
                ShowWindow(tree, models ? SW_HIDE : SW_SHOW);
            editor.m_bModelsList = models ? 1 : 0;
            Enable(page, EnableBox, models);
            if (!models)
                editor.SetMultiAddMode(nullptr, false);
        }
        break;
    case EnableBox:
        editor.SetMultiAddMode(page, Checked(page, id));
        break;
    default:
        break;
    }
}

} // namespace

// Turns the scatter brush on or off, with its controls and the ordinary selection as counterparts:
// while the brush is on, selecting is disabled. A null page means the change did not come from the
// Enable box.
void BLEditor::SetMultiAddMode(HWND page, bool on) {
    m_bGenerationBrush = on ? 1 : 0;
    if (g_pBLSelection)
        g_pBLSelection->SetEnabled(!on, false);
    HWND window = page ? page : ObjectsPage();
    if (window) {
        for (int id : {AddRadio, EraseRadio, BrushTrackbar, GenerationButton})
            Enable(window, id, on);
        // Called by the page's own box, that box already shows the state. Called from elsewhere,
        // it still shows a tick that must be removed.
        if (!page)
            CheckDlgButton(window, EnableBox, BST_UNCHECKED);
        // With the brush on, these boxes describe the copies to come, so they are enabled with
        // nothing selected. They start unticked, and the stored properties are zeroed below to
        // agree with them.
        for (int id : {ShadowCasterBox, ShadowReceiverBox, WaterMirrorBox, BreakableBox}) {
            Enable(window, id, on);
            CheckDlgButton(window, id, BST_UNCHECKED);
        }
    }
    std::fill(std::begin(m_GenerationProperties), std::end(m_GenerationProperties), 0);
    if (on)
        DeselectAllUnits();
}

// Brings the page in line with the selection. With enabled false the counts are ignored and the
// selection controls are disabled; that is how the page starts.
void BLEditor::UpdateObjectsPageSelection(HWND page, bool enabled) {
    HWND window = page ? page : ObjectsPage();
    if (!window)
        return;
    BLGameProcess* process = g_pBLGameProcess;
    const std::size_t units =
        process && process->m_pLocalPlayer ? process->m_pLocalPlayer->m_SelectedUnits.size() : 0;
    const SelectionControls controls =
        enabled ? ObjectsPageControls(m_SelectedEntities.size(), units) : SelectionControls{};
    // First all of them by whether anything is selected, then the loops below narrow the value and
    // property boxes. Reversing the order would undo the narrowing.
    for (int id : SelectionControlIds)
        Enable(window, id, controls.Any);
    if (!controls.Any)
        return;
    for (int id : {ValueXEdit, ValueYEdit, ValueZEdit})
        Enable(window, id, controls.Values);
    for (int id : {ShadowCasterBox, ShadowReceiverBox, WaterMirrorBox})
        Enable(window, id, controls.Properties);
    if (controls.Values)
        ShowTransformValues();
    // With several entities selected the boxes show the first one's properties; a click then sets
    // them all.
    if (!m_SelectedEntities.empty()) {
        const BLEntity* first = m_SelectedEntities.front();
        CheckDlgButton(window, ShadowCasterBox, first->m_bShadowCaster ? BST_CHECKED : 0);
        CheckDlgButton(window, ShadowReceiverBox, first->m_bShadowReceiver ? BST_CHECKED : 0);
        CheckDlgButton(window, WaterMirrorBox, first->m_bNeedWaterMirror ? BST_CHECKED : 0);
        CheckDlgButton(window, BreakableBox, first->m_bBreakable ? BST_CHECKED : 0);
    }
}

// Shows the position, rotation or scale of the first selected item, as the tool's radio buttons
// say. An entity goes before a unit when both are selected.
void BLEditor::ShowTransformValues() {
    HWND page = ObjectsPage();
    if (!page)
        return;
    // Move is the answer when neither of the others is checked. The tool is stored before the
    // selection is looked at, so it holds for later selections too.
    const int tool = Checked(page, RotateRadio) ? 16 : Checked(page, ScaleRadio) ? 32 : 8;
    SetTransformTool(tool);
    D3DXVECTOR3 value;
    BLGameProcess* process = g_pBLGameProcess;
    BLUnit* unit =
        process && process->m_pLocalPlayer && !process->m_pLocalPlayer->m_SelectedUnits.empty()
            ? process->m_pLocalPlayer->m_SelectedUnits.front()
            : nullptr;
    if (!m_SelectedEntities.empty()) {
        const BLEntity* entity = m_SelectedEntities.front();
        value = tool == 8    ? entity->m_vPosition
                : tool == 16 ? entity->m_vRotation
                             : entity->m_vScale;
    } else if (unit) {
        value = tool == 8 ? unit->GetPosition()
                : tool == 16
                    ? unit->GetRotation()
                    : (unit->m_pModel ? unit->m_pModel->m_vScale : D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    } else {
        return;
    }
    WriteNumber(page, ValueXEdit, "%.5f", value.x);
    WriteNumber(page, ValueYEdit, "%.5f", value.y);
    WriteNumber(page, ValueZEdit, "%.5f", value.z);
}

// Takes all three boxes together, so leaving any one of them also writes the other two back. Which
// property they set depends on the tool ShowTransformValues stored last.
void BLEditor::ApplyTypedTransform() {
    HWND page = ObjectsPage();
    if (!page)
        return;
    ApplyTransformValues(D3DXVECTOR3(NumberIn(page, ValueXEdit), NumberIn(page, ValueYEdit),
                                     NumberIn(page, ValueZEdit)));
}

INT_PTR BLEditorObjectsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    // Without an editor nothing can be set up, but creation still answers 1, which lets the dialog
    // give focus to its first control.
    if (!editor)
        return message == WM_INITDIALOG ? 1 : 0;
    switch (message) {
    case WM_INITDIALOG:
        InitObjectsPage(*editor, page);
        return 1;
    case WM_NOTIFY:
        return OnObjectsPageNotify(*editor, page, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
        OnObjectsPageCommand(*editor, page, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        // The brush trackbar is the page's only one, so the sender need not be checked. Its
        // position becomes the radius unscaled.
        editor->m_fGenerationRadius =
            static_cast<float>(SendDlgItemMessageA(page, BrushTrackbar, TBM_GETPOS, 0, 0));
        return 0;
    default:
        return 0;
    }
}

// The brush settings dialog. Its boxes write straight into the fields GenerateObjects reads, so
// there is no separate apply step and the next stroke uses them.
INT_PTR BLEditorObjectGenerationProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    BLEditor* editor = g_pBLEditor;
    switch (message) {
    case WM_CLOSE:
        ShowWindow(dialog, SW_HIDE);
        return 1;
    case WM_COMMAND: {
        if (!editor)
            return 0;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        // OK only hides the dialog. Clicking it takes the focus from the box being edited, whose
        // EN_KILLFOCUS has stored the values by then.
        if (id == GenerationOk) {
            ShowWindow(dialog, SW_HIDE);
        } else if (id == CollisionsBox) {
            editor->m_bCheckCollisions = Checked(dialog, id) ? 1 : 0;
        } else if (code == EN_CHANGE) {
            BLEditor::FilterNumericEdit(GetDlgItem(dialog, id));
        } else if (code == EN_KILLFOCUS) {
            editor->m_vRandomRotationMax =
                D3DXVECTOR3(NumberIn(dialog, RotationXEdit), NumberIn(dialog, RotationYEdit),
                            NumberIn(dialog, RotationZEdit));
            editor->m_fMinObjectSize = NumberIn(dialog, MinSizeEdit);
            editor->m_fMaxObjectSize = NumberIn(dialog, MaxSizeEdit);
            editor->m_bCheckCollisions = Checked(dialog, CollisionsBox) ? 1 : 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Registers the page and the brush settings dialog under the numbers the editor creates them by,
// so it must run before either is opened.
void BLEditorRegisterObjectsPage() {
    using K = DialogControlKind;
    DialogTemplate page;
    page.id = 123;
    page.child = true;
    page.cx = 170;
    page.cy = 480;
    // The two trees are given the same rectangle on purpose, as only one is visible at a time.
    // Other rows have fixed positions, so a taller control means moving those below it by hand.
    page.controls = {
        {K::ComboBox, TypeCombo, "", 5, 4, 160, 60},
        {K::TreeView, ModelTree, "", 5, 20, 160, 150},
        {K::TreeView, CharacterTree, "", 5, 20, 160, 150},
        {K::PushButton, PreviewButton, "None", 5, 174, 64, 64},
        {K::PushButton, AddButton, "", 75, 174, 20, 20, true},
        {K::PushButton, DeleteButton, "", 99, 174, 20, 20},
        {K::PushButton, DuplicateButton, "", 123, 174, 20, 20},
        {K::GroupBox, -1, "Modify", 2, 242, 166, 76},
        {K::RadioButton, MoveRadio, "", 8, 252, 20, 20},
        {K::RadioButton, RotateRadio, "", 32, 252, 20, 20},
        {K::RadioButton, ScaleRadio, "", 56, 252, 20, 20},
        {K::CheckBox, AxisXBox, "X", 84, 252, 22, 10},
        {K::CheckBox, AxisYBox, "Y", 108, 252, 22, 10},
        {K::CheckBox, AxisZBox, "Z", 132, 252, 22, 10},
        {K::Static, -1, "Sensitivity", 8, 276, 40, 10},
        {K::Edit, SensitivityEdit, "", 50, 274, 30, 12},
        {K::Static, -1, "Transformation", 8, 292, 60, 10},
        {K::Edit, ValueXEdit, "", 8, 302, 48, 12},
        {K::Edit, ValueYEdit, "", 60, 302, 48, 12},
        {K::Edit, ValueZEdit, "", 112, 302, 48, 12},
        {K::GroupBox, -1, "Properties", 2, 322, 166, 60},
        {K::CheckBox, ShadowCasterBox, "Shadow Caster", 8, 332, 80, 10},
        {K::CheckBox, ShadowReceiverBox, "Shadow Receiver", 8, 344, 80, 10},
        {K::CheckBox, WaterMirrorBox, "Water Mirror", 8, 356, 80, 10},
        {K::CheckBox, BreakableBox, "Breakable", 8, 368, 80, 10},
        {K::GroupBox, -1, "Multi addition mode", 2, 386, 166, 70},
        {K::CheckBox, EnableBox, "Enable", 8, 396, 50, 10, true},
        {K::RadioButton, AddRadio, "", 8, 410, 20, 20},
        {K::RadioButton, EraseRadio, "", 32, 410, 20, 20},
        {K::PushButton, GenerationButton, "", 56, 410, 20, 20, true},
        {K::Trackbar, BrushTrackbar, "", 8, 434, 150, 14, true},
    };
    RegisterDialogTemplate(page);

    DialogTemplate generation;
    generation.id = GenerationDialogId;
    generation.title = "Object generation properties";
    generation.cx = 170;
    generation.cy = 106;
    generation.controls = {
        {K::GroupBox, -1, "Random rotation angle", 2, 2, 166, 30},
        {K::Edit, RotationXEdit, "", 8, 14, 48, 12},
        {K::Edit, RotationYEdit, "", 60, 14, 48, 12},
        {K::Edit, RotationZEdit, "", 112, 14, 48, 12},
        {K::GroupBox, -1, "Min objects size", 2, 34, 80, 28},
        {K::Edit, MinSizeEdit, "", 8, 46, 60, 12},
        {K::GroupBox, -1, "Max objects size", 86, 34, 82, 28},
        {K::Edit, MaxSizeEdit, "", 92, 46, 60, 12},
        {K::CheckBox, CollisionsBox, "Check for collisions", 8, 68, 100, 10},
        {K::PushButton, GenerationOk, "OK", 60, 86, 50, 16},
    };
    RegisterDialogTemplate(generation);
}
