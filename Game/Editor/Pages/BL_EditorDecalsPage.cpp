// The Decals page's path tool: a chain of clicked ground points filled with a
// row of decals or of model copies, each turned along its segment.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Editor/Pages/BL_EditorDecalsPage.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_Selection.h"

// Calls place at each stop, and the distance it returns decides where the next stop lies, so
// spacing can depend on what was placed. The result counts the calls, including one that returned
// 0. A path of fewer than two points gives 0.
int BLEditor::WalkPath(const std::vector<D3DXVECTOR3>& path, bool alongGround,
                       const PathPlace& place) {
    int placed = 0;
    // Written as i + 1 < size because size() - 1 would wrap around to a huge number for an empty
    // path.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const D3DXVECTOR3 d = path[i + 1] - path[i];
        float length = D3DXVec3Length(&d);
        // Two equal points have no direction, and dividing by their length would give no valid
        // vector. The negated test also catches a length that is not a number.
        if (!(length > 0.0f))
            continue;
        const D3DXVECTOR3 u = d / length;
        const float yaw = BL_Util::GetYawDegrees(u);
        D3DXVECTOR3 q = path[i];
        // The loop body runs before the test, so each segment with a length gets something at its
        // start. A segment of 100 with steps of 40 is filled at 0, 40 and 80, while the remaining
        // length goes 60, 20, -20. The overshoot is not carried over: the next segment begins at
        // its own point.
        do {
            const float step = place(q, yaw);
            ++placed;
            // A zero-width decal or a flat model would never reach the end.
            if (!(step > 0.0f))
                break;
            // The step is measured along the sloped segment, so uphill stops lie closer together
            // on the map. With u.x = 0.6 a step of 10 moves 6 on x.
            length -= step;
            q.x += u.x * step;
            q.z += u.z * step;
            // For a walk along the ground, y keeps the height of the segment's start and the
            // callback looks up the real height itself. Otherwise the stops follow the straight
            // line between the two points.
            if (!alongGround)
                q.y += u.y * step;
        } while (length > 0.0f);
    }
    return placed;
}

// Each decal goes through the editor's normal placing: StartPlacingDecal provides it in
// m_pPlacedDecal, and layDown then moves it into the terrain's list. Does nothing without a path,
// an image or a terrain.
void BLEditor::GenerateDecalsByPath(const std::string& image, const std::string& normalMap,
                                    float sizeScale, float baseRotation, float offsetScale) {
    BLTerrain* terrain = g_pBLTerrain;
    if (m_DecalPath.empty() || image.empty() || !terrain)
        return;
    // Zero or less would give no forward step, so it counts as 1.
    const float o = offsetScale <= 0.0f ? 1.0f : offsetScale;
    // Handed to AddScale as entered, zero included, unlike the object tool, which turns a zero
    // into 1.
    const D3DXVECTOR3 grow(sizeScale, sizeScale, sizeScale);
    // Lays the decal being placed down at the point; false when none could be made.
    auto layDown = [this, terrain, &grow](const D3DXVECTOR3& point) -> BLStaticTerrainDecal* {
        BLStaticTerrainDecal* decal = m_pPlacedDecal;
        if (!m_bPlacingDecal || !decal)
            return nullptr;
        decal->SetPosition(point);
        decal->AddScale(grow);
        decal->m_bAlive = true;
        terrain->m_StaticDecals.push_back(decal);
        // The decal is now in the terrain's list, so the editor lets go of it. The next
        // StartPlacingDecal then begins with nothing being placed.
        m_pPlacedDecal = nullptr;
        m_bPlacingDecal = 0;
        return decal;
    };
    // A single point has no segment and so no direction: the base rotation is used alone.
    if (m_DecalPath.size() == 1) {
        StartPlacingDecal(image, normalMap, "");
        if (BLStaticTerrainDecal* decal = layDown(m_DecalPath.front()))
            decal->Rotate(baseRotation);
    } else {
        WalkPath(m_DecalPath, false, [&](const D3DXVECTOR3& q, float yaw) {
            StartPlacingDecal(image, normalMap, "");
            BLStaticTerrainDecal* decal = layDown(q);
            // Returning 0 makes WalkPath give up this segment and go on with the next.
            if (!decal)
                return 0.0f;
            decal->Rotate(yaw + baseRotation);
            // The width is read after layDown has applied the scale. A width of 200 with an offset
            // scale of 1.5 puts the next decal 300 further on, and 0.5 makes neighbours overlap by
            // half.
            return decal->m_fWidth * o;
        });
    }
    // layDown clears the flag only on success, so this covers a start that set it without yielding
    // a decal.
    m_bPlacingDecal = 0;
}

// Works like the decal tool but passes entities to their objects, takes heights from the terrain
// and spaces the copies by the model's depth. An empty modelFile, as after a cancelled file
// dialog, ends it at once.
void BLEditor::GenerateObjectsByPath(const std::string& modelFile, float sizeScale,
                                     float baseRotation, float offsetScale) {
    if (m_DecalPath.empty() || modelFile.empty())
        return;
    // Here the value is the scale itself, not an addition. The page's default of 0.0 would shrink
    // the model to nothing, so it means 1.
    const float s = sizeScale == 0.0f ? 1.0f : sizeScale;
    const float o = offsetScale <= 0.0f ? 1.0f : offsetScale;
    const D3DXVECTOR3 scale(s, s, s);
    // Hands the entity being placed to its object; null when none was made.
    auto keep = [this]() -> BLEntity* {
        BLEntity* entity = m_pPlacedEntity;
        BLObject* object = m_pPlacedObject;
        if (!m_bPlacingEntity || !entity || !object)
            return nullptr;
        object->m_Entities.push_back(entity); // the object owns it now
        m_pPlacedEntity = nullptr;
        m_pPlacedObject = nullptr;
        return entity;
    };
    if (m_DecalPath.size() == 1) {
        StartPlacingEntity(modelFile);
        if (BLEntity* entity = m_pPlacedEntity; entity && m_bPlacingEntity) {
            entity->SetPosition(m_DecalPath.front());
            entity->SetScale(scale);
            entity->SetRotation(D3DXVECTOR3(0.0f, baseRotation, 0.0f));
            keep();
        }
    } else {
        float depth = 0.0f; // measured once for the whole run
        // The true asks WalkPath to leave y alone, as the height is looked up for each copy below.
        WalkPath(m_DecalPath, true, [&](const D3DXVECTOR3& q, float yaw) {
            StartPlacingEntity(modelFile);
            BLEntity* entity = m_pPlacedEntity;
            if (!entity || !m_bPlacingEntity)
                return 0.0f;
            // Measured on the first copy with scale and base rotation but without the segment's
            // yaw, so the spacing is the same whichever way a segment runs. The box's position
            // does not matter, since only the difference of its sides is used.
            if (depth == 0.0f) {
                entity->SetScale(scale);
                entity->SetRotation(D3DXVECTOR3(0.0f, baseRotation, 0.0f));
                D3DXVECTOR3 boxMin, boxMax;
                entity->GetWorldBox(&boxMin, &boxMax);
                depth = boxMax.z - boxMin.z;
            }
            // Repeated for each copy, since the block above normally runs just for the first one.
            entity->SetScale(scale);
            // Without a terrain the copy takes the height of the segment's first point.
            const float h = g_pBLTerrain ? g_pBLTerrain->GetHeight(q.x, q.z) : q.y;
            entity->SetPosition(D3DXVECTOR3(q.x, h, q.z));
            entity->SetRotation(D3DXVECTOR3(0.0f, yaw + baseRotation, 0.0f));
            keep();
            // The offset is added as a distance, not multiplied as for decals: depth 150 and
            // offset 10 give steps of 160. Since o is above zero, even a model without depth moves
            // the walk forward.
            return depth + o;
        });
    }
    m_bPlacingEntity = 0;
}

// ---- Dialog 127 -------------------------------------------------------------------------------

namespace {

// The template, the command handler and SetDecalPathTool all use these numbers, so a control's id
// is changed here and nowhere else.
enum DecalsControl : int {
    EnableBox = 1008,
    AddButton = 1128,
    DeleteButton = 1129,
    DuplicateButton = 1130,
    SizeScaleEdit = 1112,
    BaseRotationEdit = 1113,
    OffsetScaleEdit = 1114,
    ResetButton = 1138,
    DecalsButton = 1127,
    ObjectsButton = 1131,
};

// A control that the page does not have is skipped.
void Enable(HWND page, int id, bool on) {
    if (HWND control = GetDlgItem(page, id))
        EnableWindow(control, on ? TRUE : FALSE);
}

// A box's text as a number: at most 31 characters, no number gives 0.
float NumberIn(HWND page, int id) {
    char text[32] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return static_cast<float>(std::atof(text));
}

// The chosen file, or "" for a cancelled dialog.
std::string ChooseFile(HWND owner, const char* title, const char* filter,
                       const std::string& folder) {
    // Starts zeroed because the dialog reads this buffer as the file name to show first, and
    // writes the chosen path into it.
    char file[MAX_PATH] = {};
    OPENFILENAMEA request{};
    request.hwndOwner = owner;
    request.lpstrFilter = filter;
    request.lpstrFile = file;
    request.nMaxFile = sizeof file;
    request.lpstrInitialDir = folder.c_str();
    request.lpstrTitle = title;
    request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    return GetOpenFileNameA(&request) ? std::string(file) : std::string();
}

// Reads the boxes at the moment a generate button is pressed, so nothing entered has to be stored
// in between. The path survives generating and can be filled again until it is reset or the tool
// is switched off.
void OnDecalsPageCommand(BLEditor& editor, HWND page, int id, int code) {
    const std::string root = g_GameSettings.RootDir;
    switch (id) {
    case EnableBox:
        editor.SetDecalPathTool(page, IsDlgButtonChecked(page, id) == BST_CHECKED);
        break;
    case SizeScaleEdit:
    case BaseRotationEdit:
        // An edit box also reports focus changes and the like. Filtering is needed only when its
        // text has changed.
        if (code == EN_CHANGE)
            BLEditor::FilterNumericEdit(GetDlgItem(page, id));
        break;
    case DecalsButton: {
        if (editor.m_DecalPath.empty())
            break;
        // The filter is a list of label and pattern pairs that must end with two zero characters.
        // The second one is the literal's own terminator.
        const char* filter = "Image Files with alpha (*.tga; *.dds; *.png)\0*.tga;*.dds;*.png\0";
        const std::string folder = root + "Media/Textures/Decals";
        const std::string image = ChooseFile(page, "Open Decal Image...", filter, folder);
        if (image.empty())
            break; // cancelled: no decals without an image
        // Cancelling this second dialog does not stop the work: the decals are made with an empty
        // normal map name.
        const std::string normalMap = ChooseFile(page, "Open Decal NormalMap...", filter, folder);
        editor.GenerateDecalsByPath(image, normalMap, NumberIn(page, SizeScaleEdit),
                                    NumberIn(page, BaseRotationEdit),
                                    NumberIn(page, OffsetScaleEdit));
        break;
    }
    case ObjectsButton: {
        if (editor.m_DecalPath.empty())
            break;
        const std::string model =
            ChooseFile(page, "Open Model File...",
                       "Models Files\0*.zko;*.x\0ZKO Files (*.zko)\0*.zko\0X Files (*.x)\0*.x\0",
                       root + "Media/ZKO");
        editor.GenerateObjectsByPath(model, NumberIn(page, SizeScaleEdit),
                                     NumberIn(page, BaseRotationEdit),
                                     NumberIn(page, OffsetScaleEdit));
        break;
    }
    case ResetButton:
        editor.m_DecalPath.clear();
        break;
    default:
        break;
    }
}

} // namespace

// Called with the page when its check box is clicked, or with null from elsewhere, when the page's
// window is looked up instead. The tool's state changes even if no window is found.
void BLEditor::SetDecalPathTool(HWND page, bool on) {
    m_bDecalPathTool = on ? 1 : 0;
    // Selecting is switched off while the tool is on, so that clicks on the map set path points
    // without also picking units.
    if (g_pBLSelection)
        g_pBLSelection->SetEnabled(!on, false);
    if (HWND window = page ? page : GetPageWindow(4)) {
        // A new control of the path tool has to be added to this list as well as to the template,
        // or it will not follow the check box.
        for (int id : {SizeScaleEdit, BaseRotationEdit, OffsetScaleEdit, DecalsButton,
                       ObjectsButton, ResetButton})
            Enable(window, id, on);
        // With a page given, the user's click has already changed the box. Without one it is
        // cleared here, and CheckDlgButton sends no click message, so this function is not entered
        // again.
        if (!page)
            CheckDlgButton(window, EnableBox, BST_UNCHECKED);
    }
    // Turning the tool on drops the current selection, and turning it off discards the clicked
    // points, so each use starts with an empty path.
    if (on)
        DeselectAllUnits();
    else
        m_DecalPath.clear();
}

void BLEditor::DrawDecalPath() {
    if (m_DecalPath.empty() || !Zelkor::ZK.Device)
        return;
    Zelkor::ZK.Graphics.Color = 0xFFFFFFFFu;
    // The marker's centre floats 50 above the point and reaches 40 each way. For a point at height
    // 100 the box spans 110 to 190, clear of the ground.
    const D3DXVECTOR3 raise(0.0f, 50.0f, 0.0f), half(40.0f, 40.0f, 40.0f);
    for (std::size_t i = 0; i < m_DecalPath.size(); ++i) {
        const D3DXVECTOR3 centre = m_DecalPath[i] + raise;
        BoxEdges(centre - half, centre + half, [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
            Zelkor::ZK.Graphics.Line3D(a, b);
        });
        // The last point has no successor. Both ends are raised alike, so the line joins the
        // centres of the boxes.
        if (i + 1 < m_DecalPath.size())
            Zelkor::ZK.Graphics.Line3D(centre, m_DecalPath[i + 1] + raise);
    }
}

INT_PTR BLEditorDecalsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    BLEditor* editor = g_pBLEditor;
    switch (message) {
    case WM_INITDIALOG:
        // The editor may not exist yet. The buttons are then left plain, but the boxes below still
        // get their starting values.
        if (editor) {
            // Room for eight points up front, which merely saves early reallocations: the path can
            // grow beyond that.
            editor->m_DecalPath.reserve(8);
            const struct {
                int Id, Bitmap;
                const char* Tip;
            } buttons[] = {{AddButton, 123, "Add new decal to scene"},
                           {DeleteButton, 125, "Delete selected decals from scene"},
                           {DuplicateButton, 124, "Duplicate selected decal"}};
            for (const auto& button : buttons)
                if (HWND control = GetDlgItem(page, button.Id)) {
                    editor->SetButtonImage(control, button.Bitmap, 24);
                    editor->AddToolTip(control, button.Tip);
                }
        }
        // With these defaults, objects keep scale 1 and decals get an addition of zero. The offset
        // of 1.0 sets decals edge to edge and objects one unit apart.
        SetDlgItemTextA(page, SizeScaleEdit, "0.0");
        SetDlgItemTextA(page, BaseRotationEdit, "0.0");
        SetDlgItemTextA(page, OffsetScaleEdit, "1.0");
        return 1;
    case WM_COMMAND:
        // The low word of wParam is the control's id and the high word its notification code.
        if (editor)
            OnDecalsPageCommand(*editor, page, LOWORD(wParam), HIWORD(wParam));
        return 0;
    default:
        return 0;
    }
}

// Describes the page as data and registers it under its id. Controls with a bare number or -1 have
// no case in OnDecalsPageCommand, so their messages fall through to its default.
void BLEditorRegisterDecalsPage() {
    using K = DialogControlKind;
    DialogTemplate page;
    page.id = 127;
    page.child = true;
    page.cx = 170;
    page.cy = 480;
    page.controls = {
        {K::PushButton, AddButton, "", 5, 4, 20, 20},
        {K::PushButton, DeleteButton, "", 29, 4, 20, 20, true},
        {K::PushButton, DuplicateButton, "", 53, 4, 20, 20, true},
        {K::GroupBox, -1, "Modify", 2, 28, 166, 86},
        {K::Static, -1, "Position", 8, 38, 60, 10},
        {K::Edit, 1135, "", 8, 48, 70, 12, true},
        {K::Edit, 1136, "", 84, 48, 70, 12, true},
        {K::Static, -1, "Size", 8, 64, 60, 10},
        {K::Edit, 1139, "", 8, 74, 70, 12, true},
        {K::Edit, 1140, "", 84, 74, 70, 12, true},
        {K::Static, -1, "Rotation", 8, 90, 60, 10},
        {K::Edit, 1143, "", 8, 100, 70, 12, true},
        {K::GroupBox, -1, "Textures", 2, 118, 166, 54},
        {K::PushButton, 1137, "None", 8, 130, 48, 36},
        {K::PushButton, 1103, "None", 60, 130, 48, 36},
        {K::PushButton, 1104, "None", 112, 130, 48, 36},
        {K::GroupBox, -1, "Parameters", 2, 176, 166, 30},
        {K::Static, -1, "Parallax Scale", 8, 188, 60, 10},
        {K::Edit, 1111, "", 84, 186, 70, 12, true},
        {K::GroupBox, -1, "Decal Path Tool", 2, 210, 166, 120},
        {K::CheckBox, EnableBox, "Enable", 8, 222, 60, 10},
        {K::Static, -1, "Size Scale", 8, 238, 60, 10},
        {K::Edit, SizeScaleEdit, "", 84, 236, 70, 12, true},
        {K::Static, -1, "Base Rotation", 8, 254, 60, 10},
        {K::Edit, BaseRotationEdit, "", 84, 252, 70, 12, true},
        {K::Static, -1, "Offset Scale", 8, 270, 60, 10},
        {K::Edit, OffsetScaleEdit, "", 84, 268, 70, 12, true},
        {K::PushButton, ResetButton, "Reset path", 8, 286, 150, 12, true},
        {K::PushButton, DecalsButton, "Generate decals by path", 8, 300, 150, 12, true},
        {K::PushButton, ObjectsButton, "Generate objects by path", 8, 314, 150, 12, true},
    };
    RegisterDialogTemplate(page);
}
