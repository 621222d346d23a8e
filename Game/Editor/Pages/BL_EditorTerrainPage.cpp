// The Terrain page of the editor dialog: the terrain brush the editor paints
// with (form, size, opacity, hardness, speed, layer, height-edit mode), the
// terrain's texture layers (textures, wraps, dust systems), its height and
// world scale and specular exponent, and the shadow-mask tracing.
#include "Editor/Pages/BL_EditorTerrainPage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Editor/BL_Editor.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// The page's index for GetPageWindow, which is a different number from the dialog template's id,
// 114.
constexpr int TerrainPageId = 2;

// One setting shown as a trackbar with an edit box beside it. The trackbar works in whole steps
// from minimum to maximum, and factor turns a step count into the setting's real value.
struct Pair {
    int trackbar, edit;
    const char* label;
    int minimum, maximum, initial;
    // U Wrap at position 250 with factor 0.01 gives a wrap of 2.5, and its range of 50 to 25600
    // gives 0.5 to 256.
    float factor;
};

// In the order the apply visits them.
enum PairIndex {
    Size,
    Opacity,
    Hardness,
    UWrap,
    VWrap,
    SpecularExp,
    Speed,
    NormalU,
    NormalV,
    // Sizes the table below and the arrays in ApplyTerrainPage, so it has to stay last.
    PairCount
};
// Rows are looked up by PairIndex, so they must keep the enum's order. A row out of place would
// still compile but would tie a setting to another one's controls, range and factor.
constexpr Pair Pairs[PairCount] = {
    {1016, 1023, "Size", 100, 2000, 500, 1.0f},    {1015, 1022, "Opacity", 0, 100, 100, 0.01f},
    {1017, 1024, "Hardness", 0, 100, 0, 0.01f},    {1025, 1026, "U Wrap", 50, 25600, 100, 0.01f},
    {1027, 1028, "V Wrap", 50, 25600, 100, 0.01f}, {1019, 1030, "Specular Exp", 1, 256, 64, 1.0f},
    {1018, 1032, "Speed", 128, 1024, 256, 1.0f},   {1040, 1047, "U Wrap", 50, 25600, 100, 0.01f},
    {1048, 1049, "V Wrap", 50, 25600, 100, 0.01f},
};

constexpr int HeightScaleBox = 1029, WorldScaleBox = 1031, ScaleButton = 1045;
constexpr int FormCombo = 1033, EditHeightBox = 1044, EditHeightAlphaBox = 1052;
// The three radio ids must stay consecutive and in this order, because the height-edit mode is
// computed as the id minus RaiseRadio.
constexpr int RaiseRadio = 1041, ReduceRadio = 1042, SmoothRadio = 1043, ApplyToCombo = 1051;
constexpr int LayerCombo = 1034, DiffuseButton = 1035, NormalButton = 1036;
constexpr int DiffuseLabel = 1038, NormalLabel = 1039, ReloadButton = 1046;
constexpr int ConstrainDiffuseBox = 1037, ConstrainNormalBox = 1050;
constexpr int DustButton = 1098, TraceButton = 1099, TraceProgress = 1160;

// Indexed by layer. In ARGB order, layer 0 has no colour channel set and layers 1 to 3 have red,
// green and blue in turn. SelectTerrainLayer uses 0 for layers past the fourth.
constexpr std::uint32_t LayerPaintColors[4] = {0xff000000u, 0xffff0000u, 0xff00ff00u, 0xff0000ffu};

BLTerrain* Terrain() {
    return g_pBLTerrain;
}

// Gives 0 without a terrain, so a check against this count also turns away every index when no
// level terrain exists. The count is signed so that -1, a combo's "no selection", compares
// correctly.
int LayerCount() {
    const BLTerrain* terrain = Terrain();
    return terrain ? static_cast<int>(terrain->m_Layers.size()) : 0;
}

// Reads a box as the trackbar pairs do: at most 7 characters, a decimal integer.
int BoxNumber(HWND page, int id) {
    // Seven characters and the terminating zero. An empty box or one that starts with no number
    // reads as 0, which the scale button then raises to 1 if it differs from the level's scale.
    char typed[8] = {};
    GetDlgItemTextA(page, id, typed, sizeof typed);
    return std::atoi(typed);
}

void SetBoxNumber(HWND page, int id, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    SetDlgItemTextA(page, id, text);
}

// The line break puts the texture's name under the kind, in a label made two lines high. A layer
// without a texture reads "none", as the template's initial text does.
std::string LabelText(const char* kind, const Zelkor::ZKTexture* texture) {
    return std::string(kind) + "\n" + (texture ? texture->Name : std::string("none"));
}

constexpr const char* LayerTextureFolder = "Media/Textures/Terrain";

// Reads a layer texture's file again into its device texture. The old device
// texture stays when the file cannot be read: a layer never loses its texture
// to a missing or broken file.
void ReloadTexture(Zelkor::ZKTexture* texture) {
    if (!texture || texture->Name.empty() || !Zelkor::ZK.Device)
        return;
    IDirect3DTexture9* fresh = nullptr;
    if (FAILED(D3DXCreateTextureFromFileA(Zelkor::ZK.Device, texture->Name.c_str(), &fresh)) ||
        !fresh)
        return;
    // The old device texture is let go only once the new one exists. The ZKTexture object itself
    // stays in place, so the layers that point to it need no update.
    if (texture->D3DTexture)
        texture->D3DTexture->Release();
    texture->D3DTexture = fresh;
    // The file may have changed size since it was first loaded, so the stored dimensions are taken
    // again from the top mip level.
    D3DSURFACE_DESC top{};
    if (SUCCEEDED(fresh->GetLevelDesc(0, &top))) {
        texture->Width = static_cast<std::int32_t>(top.Width);
        texture->Height = static_cast<std::int32_t>(top.Height);
    }
}

} // namespace

// Builds the page's layout in dialog units and registers it under id 114. Control ids come from
// the constants and the Pairs table, which the message handlers use too, so a moved control needs
// a change only here.
void BLEditorRegisterTerrainPageTemplate() {
    using K = DialogControlKind;
    DialogTemplate t;
    t.id = 114;
    t.child = true;
    t.cx = 170;
    t.cy = 452;
    // Lays out one row of label, trackbar and edit box at height y. The label sits 2 units lower
    // to line up with the text in the edit box.
    auto pair = [&](PairIndex index, int y, bool disabled = false) {
        const Pair& p = Pairs[index];
        // The label is wide enough for "Specular Exp".
        t.controls.push_back({K::Static, -1, p.label, 4, y + 2, 49, 8});
        t.controls.push_back({K::Trackbar, p.trackbar, "", 53, y, 77, 15, disabled});
        t.controls.push_back({K::Edit, p.edit, "", 132, y, 32, 12, disabled});
    };
    t.controls.push_back({K::GroupBox, -1, "Brush", 0, 0, 169, 74});
    t.controls.push_back({K::Static, -1, "Form", 4, 12, 30, 8});
    t.controls.push_back({K::ComboBox, FormCombo, "", 44, 10, 80, 40});
    pair(Size, 26);
    pair(Opacity, 42);
    pair(Hardness, 58);
    // Below the brush, each row holds only what fits beside the page's
    // narrow width once drawn: the scales on two rows, the diffuse and
    // normal maps on two.
    t.controls.push_back({K::GroupBox, -1, "Terrain properties", 0, 76, 169, 66});
    t.controls.push_back({K::Static, -1, "Height Scale", 4, 88, 50, 8});
    t.controls.push_back({K::Edit, HeightScaleBox, "", 56, 86, 30, 12});
    t.controls.push_back({K::Static, -1, "World Scale", 4, 102, 50, 8});
    t.controls.push_back({K::Edit, WorldScaleBox, "", 56, 100, 30, 12});
    t.controls.push_back({K::PushButton, ScaleButton, "", 90, 100, 16, 12});
    pair(SpecularExp, 120);
    t.controls.push_back({K::GroupBox, -1, "Height Editing", 0, 144, 169, 76});
    t.controls.push_back({K::CheckBox, EditHeightBox, "Edit Height", 4, 154, 70, 10});
    t.controls.push_back(
        {K::CheckBox, EditHeightAlphaBox, "Edit Height Alpha", 78, 154, 88, 10, true});
    // The radios and the "Apply to" combo start disabled, since height editing is off. Checking
    // "Edit Height" enables them in OnTerrainPageCommand.
    t.controls.push_back({K::RadioButton, RaiseRadio, "", 4, 166, 13, 18, true});
    t.controls.push_back({K::RadioButton, ReduceRadio, "", 18, 166, 13, 18, true});
    t.controls.push_back({K::RadioButton, SmoothRadio, "", 32, 166, 13, 18, true});
    t.controls.push_back({K::Static, -1, "Apply to", 48, 170, 36, 8});
    t.controls.push_back({K::ComboBox, ApplyToCombo, "", 86, 168, 80, 60, true});
    pair(Speed, 188);
    t.controls.push_back({K::GroupBox, -1, "Texture Layer", 0, 222, 169, 198});
    t.controls.push_back({K::ComboBox, LayerCombo, "", 4, 232, 80, 60});
    t.controls.push_back({K::PushButton, ReloadButton, "", 130, 232, 16, 12});
    t.controls.push_back({K::Static, DiffuseLabel, "DiffuseMap\nnone", 4, 250, 74, 18});
    // The texture buttons have no caption because SelectTerrainLayer puts the layer's texture on
    // them.
    t.controls.push_back({K::PushButton, DiffuseButton, "", 80, 248, 24, 24});
    t.controls.push_back({K::Static, NormalLabel, "NormalMap\nnone", 4, 276, 74, 18});
    t.controls.push_back({K::PushButton, NormalButton, "", 80, 274, 24, 24});
    pair(UWrap, 302);
    pair(VWrap, 318);
    t.controls.push_back({K::CheckBox, ConstrainDiffuseBox, "Constrain UV Wrap", 4, 334, 100, 10});
    t.controls.push_back({K::GroupBox, -1, "Normal Map UV", 2, 346, 165, 54});
    pair(NormalU, 356);
    pair(NormalV, 372);
    t.controls.push_back({K::CheckBox, ConstrainNormalBox, "Constrain UV Wrap", 4, 388, 100, 10});
    t.controls.push_back({K::Static, -1, "Dust Particle System", 4, 406, 90, 8});
    t.controls.push_back({K::PushButton, DustButton, "None", 96, 404, 70, 14});
    t.controls.push_back({K::PushButton, TraceButton, "Trace shadow map", 4, 424, 162, 14});
    t.controls.push_back({K::ProgressBar, TraceProgress, "", 4, 442, 162, 8});
    RegisterDialogTemplate(t);
}

// A free function with the dialog procedure's signature, which lets the page be created without
// naming the editor class. It forwards to the static member, which finds the editor through
// g_pBLEditor.
INT_PTR BLEditorTerrainPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return BLEditor::TerrainPageProc(page, message, wParam, lParam);
}

INT_PTR BLEditor::TerrainPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    if (!editor)
        return 0;
    switch (message) {
    case WM_INITDIALOG:
        editor->InitTerrainPage(page);
        // Returning 0 here tells Windows not to move the keyboard focus to the page's first
        // control.
        return 0;
    case WM_COMMAND:
        editor->OnTerrainPageCommand(LOWORD(wParam), HIWORD(wParam), page,
                                     reinterpret_cast<HWND>(lParam));
        return 0;
    // A trackbar sends this message to its parent, the page. Which one moved isn't looked at: the
    // apply reads every pair again, with the trackbars as the source.
    case WM_HSCROLL:
        editor->ApplyTerrainPage(page, true);
        return 0;
    default:
        return 0;
    }
}

// Fills the combos, gives each pair its range and start value, and resets the brush to match what
// the controls show. It doesn't read the terrain; RefreshTerrainPage brings in the level's values.
void BLEditor::InitTerrainPage(HWND page) {
    // The item order carries meaning: index 0 is the round brush, and an index above 0 sets
    // bSquare.
    for (const char* item : {"Circle", "Rect"})
        SendDlgItemMessageA(page, FormCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageA(page, FormCombo, CB_SETCURSEL, 0, 0);
    // The index chosen here becomes the brush's layer during height editing, so "All layers"
    // stands for 4, and it is the initial choice.
    for (const char* item : {"Layer 1", "Layer 2", "Layer 3", "Layer 4", "All layers"})
        SendDlgItemMessageA(page, ApplyToCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageA(page, ApplyToCombo, CB_SETCURSEL, 4, 0);
    for (const char* item : {"Layer 1", "Layer 2", "Layer 3", "Layer 4"})
        SendDlgItemMessageA(page, LayerCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageA(page, LayerCombo, CB_SETCURSEL, 0, 0);
    for (const Pair& p : Pairs)
        InitSliderEdit(p.initial, GetDlgItem(page, p.edit), GetDlgItem(page, p.trackbar), p.minimum,
                       p.maximum);
    // The limit holds only for typing. SetBoxNumber can still show a longer number that comes from
    // the level.
    SendDlgItemMessageA(page, HeightScaleBox, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageA(page, WorldScaleBox, EM_LIMITTEXT, 3, 0);
    // Raise is mode 0 in the numbering of OnTerrainPageCommand.
    CheckDlgButton(page, RaiseRadio, BST_CHECKED);
    struct Tool {
        int id, bitmap, size;
        const char* tip;
    };
    const Tool tools[] = {
        {RaiseRadio, 119, 24, "Raise terrain"},
        {ReduceRadio, 120, 24, "Reduce terrain"},
        {SmoothRadio, 121, 24, "Smooth terrain"},
        {ScaleButton, 122, 16, "Update terrain with new scale values"},
        {ReloadButton, 122, 16, "Reload layer textures"},
        {DiffuseButton, 0, 0, "Load layer diffuse texture"},
        {NormalButton, 0, 0, "Load layer normal texture"},
    };
    for (const Tool& tool : tools) {
        // A bitmap of 0 marks the two texture buttons, which get only a tooltip here.
        if (tool.bitmap)
            SetButtonImage(GetDlgItem(page, tool.id), tool.bitmap, tool.size);
        AddToolTip(GetDlgItem(page, tool.id), tool.tip);
    }
    // These repeat the initial column of Pairs after scaling: size 500, opacity 100 * 0.01 = 1,
    // hardness 0 and speed 256. Change both together, or the brush and the controls disagree until
    // the next apply.
    m_Brush.fRadius = 500.0f;
    m_Brush.bSquare = 0;
    m_Brush.fOpacity = 1.0f;
    m_Brush.fHardness = 0.0f;
    m_Brush.dwOutlineColor = 0xffff00ffu;
    m_Brush.fSpeed = 256.0f;
    m_Brush.dwPaintColor = 0xff000000u;
    m_Brush.iLayer = 0;
}

// Carries the page's controls into the brush, the terrain and the current layer. It first makes
// constrained V pairs match U, then brings each trackbar and edit box into step, with
// fromTrackbars choosing the source, and finally stores the scaled values. SelectTerrainLayer must
// have set the trackbars for a newly chosen layer before this runs, or the previous layer's wraps
// would be written into it.
void BLEditor::ApplyTerrainPage(HWND edit, bool fromTrackbars) {
    HWND page = GetPageWindow(TerrainPageId);
    if (!page)
        page = edit;
    if (!page)
        return;
    // V follows U while its pair is constrained.
    auto follow = [&](const Pair& u, const Pair& v) {
        // Both the position and the text are copied, so V matches U whichever of the two the sync
        // below takes as its source. This has to come before the loop that reads the V pairs.
        SendDlgItemMessageA(page, v.trackbar, TBM_SETPOS, TRUE,
                            SendDlgItemMessageA(page, u.trackbar, TBM_GETPOS, 0, 0));
        char text[8] = {};
        GetDlgItemTextA(page, u.edit, text, sizeof text);
        SetDlgItemTextA(page, v.edit, text);
    };
    if (m_bConstrainDiffuseWrap)
        follow(Pairs[UWrap], Pairs[VWrap]);
    if (m_bConstrainNormalWrap)
        follow(Pairs[NormalU], Pairs[NormalV]);

    // The raw positions are kept beside the scaled values because the check for a moved trackbar
    // compares whole positions, not floats.
    int numbers[PairCount];
    float values[PairCount];
    for (int i = 0; i < PairCount; ++i) {
        const Pair& p = Pairs[i];
        numbers[i] =
            SyncSliderEdit(GetDlgItem(page, p.edit), GetDlgItem(page, p.trackbar), fromTrackbars);
        values[i] = static_cast<float>(numbers[i]) * p.factor;
    }
    // The brush is set before the terrain check, so it follows the controls even when no level
    // terrain exists.
    m_Brush.fRadius = values[Size];
    m_Brush.fOpacity = values[Opacity];
    m_Brush.fHardness = values[Hardness];
    m_Brush.fSpeed = values[Speed];
    BLTerrain* terrain = Terrain();
    if (!terrain)
        return;
    // The level's values change only when their own trackbar moved off the
    // position they show: a wrap of 12.345 stays while the brush is set up.
    auto apply = [&](PairIndex index, float& value) {
        if (numbers[index] !=
            ShownPosition(GetDlgItem(page, Pairs[index].trackbar), value, Pairs[index].factor))
            value = values[index];
    };
    apply(SpecularExp, terrain->m_fSpecularPower);
    if (!terrain->m_Layers.empty()) {
        const int count = static_cast<int>(terrain->m_Layers.size());
        // A brush layer outside the terrain's layers reads as 0 here, which keeps the access below
        // in bounds.
        const int index = m_Brush.iLayer >= 0 && m_Brush.iLayer < count ? m_Brush.iLayer : 0;
        BLTerrainLayer& layer = terrain->m_Layers[static_cast<std::size_t>(index)];
        apply(UWrap, layer.vUVWrap.x);
        apply(VWrap, layer.vUVWrap.y);
        apply(NormalU, layer.vUVWrap.z);
        apply(NormalV, layer.vUVWrap.w);
    }
    // Comes after the exponent's own update, so the lookup is built from the new value. It runs on
    // each apply that has a terrain, whichever control caused it.
    if (g_pWorldScene)
        g_pWorldScene->CreateSpecularLookup(terrain->m_fSpecularPower);
}

// Makes a layer the brush's current one and shows its values. The order matters: trackbars are set
// and the constraints dropped first, and only then does the apply run, so it finds the positions
// unchanged and leaves the layer's exact values alone. A layer out of range, such as the -1 of a
// combo with no selection, changes nothing.
void BLEditor::SelectTerrainLayer(int layer, HWND page) {
    BLTerrain* terrain = Terrain();
    if (!page || !terrain || layer < 0 || layer >= LayerCount())
        return;
    const BLTerrainLayer& data = terrain->m_Layers[static_cast<std::size_t>(layer)];
    m_Brush.iLayer = layer;
    m_Brush.dwPaintColor = layer < 4 ? LayerPaintColors[layer] : 0u;
    // One vector holds both maps' wraps: x and y are the diffuse map's U and V, z and w the normal
    // map's.
    const std::pair<PairIndex, float> wraps[] = {{UWrap, data.vUVWrap.x},
                                                 {VWrap, data.vUVWrap.y},
                                                 {NormalU, data.vUVWrap.z},
                                                 {NormalV, data.vUVWrap.w}};
    for (const auto& [index, wrap] : wraps) {
        HWND trackbar = GetDlgItem(page, Pairs[index].trackbar);
        SendMessageA(trackbar, TBM_SETPOS, TRUE,
                     static_cast<LPARAM>(ShownPosition(trackbar, wrap, Pairs[index].factor)));
    }
    // The level's specular exponent, which the apply below would otherwise
    // take from wherever the trackbar stood.
    HWND specular = GetDlgItem(page, Pairs[SpecularExp].trackbar);
    SendMessageA(specular, TBM_SETPOS, TRUE,
                 static_cast<LPARAM>(ShownPosition(specular, terrain->m_fSpecularPower,
                                                   Pairs[SpecularExp].factor)));
    // Each box is paired with the V row it locks, which must become usable again once the box is
    // cleared.
    const std::pair<int, PairIndex> constrains[] = {{ConstrainDiffuseBox, VWrap},
                                                    {ConstrainNormalBox, NormalV}};
    for (const auto& [box, v] : constrains)
        if (IsDlgButtonChecked(page, box) == BST_CHECKED) {
            CheckDlgButton(page, box, BST_UNCHECKED);
            EnableWindow(GetDlgItem(page, Pairs[v].trackbar), TRUE);
            EnableWindow(GetDlgItem(page, Pairs[v].edit), TRUE);
        }
    // Were these still set, the apply at the end would copy U over V and overwrite the new layer's
    // own V wrap.
    m_bConstrainDiffuseWrap = 0;
    m_bConstrainNormalWrap = 0;
    const BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    std::string dust = "None";
    // A negative index means no dust, and one past the loaded templates is treated the same way. A
    // template without a material also leaves the button at "None".
    if (manager && data.iDustParticleSystem >= 0 &&
        static_cast<std::size_t>(data.iDustParticleSystem) < manager->m_Templates.size()) {
        const Zelkor::ZKMaterial* material =
            manager->m_Templates[static_cast<std::size_t>(data.iDustParticleSystem)]->m_pMaterial;
        if (material)
            dust = material->Name;
    }
    SetButtonTexture(LayerTextureFolder, data.pDiffuse, GetDlgItem(page, DiffuseButton));
    SetButtonTexture(LayerTextureFolder, data.pNormal, GetDlgItem(page, NormalButton));
    SetDlgItemTextA(page, DustButton, dust.c_str());
    SetDlgItemTextA(page, DiffuseLabel, LabelText("DiffuseMap", data.pDiffuse).c_str());
    SetDlgItemTextA(page, NormalLabel, LabelText("NormalMap", data.pNormal).c_str());
    // With the trackbars as the source, this also brings the edit boxes up to the new layer's
    // numbers.
    ApplyTerrainPage(page, true);
}

// Shows the level's state on the page: the brush's current layer first, then the two scales.
// SelectTerrainLayer does its own checks, so it can be called before the ones here.
void BLEditor::RefreshTerrainPage(HWND page) {
    SelectTerrainLayer(m_Brush.iLayer, page);
    const BLTerrain* terrain = Terrain();
    if (!page || !terrain || !terrain->m_pTerrain)
        return;
    // The fraction is cut off, so a scale of 12.7 shows as 12. The scale button compares with the
    // same cast; if the two differed, an untouched box would count as edited.
    SetBoxNumber(page, HeightScaleBox, static_cast<int>(terrain->m_pTerrain->HeightScale));
    SetBoxNumber(page, WorldScaleBox, terrain->m_pTerrain->WorldScale);
}

// Lets the user pick an image and loads it by file name from the terrain texture folder. Returns
// null when the dialog is cancelled or there is no device, and the caller then keeps the layer's
// texture.
Zelkor::ZKTexture* BLEditor::LoadTerrainLayerTexture() {
    const std::string folder = g_GameSettings.MakeRootPath("Media\\Textures\\Terrain");
    // The filter is a list of zero-terminated pairs of description and pattern. The last written
    // \0 and the literal's own terminator form the double zero that ends the list.
    const std::string path = BL_Util::OpenFileDialog(
        "",
        "Image Files (*.tga; *.dds; *.png; *.jpg; *.bmp)\0*.tga;*.dds;*.png;*.jpg;*.bmp\0"
        "DDS Files\0*.dds\0TGA Files\0*.tga\0PNG Files\0*.png\0JPEG Files\0*.jpg\0"
        "BMP Files\0*.bmp\0",
        "Load Texture", folder);
    // A cancelled dialog loads nothing.
    if (path.empty())
        return nullptr;
    // Must come before the load, which gets a bare file name without a folder.
    Zelkor::ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures/Terrain"));
    const std::string name = g_GameSettings.GetFileName(path);
    return Zelkor::ZK.Device ? Zelkor::ZK.LoadTexture(name.c_str(), 0) : nullptr;
}

// Takes an index into the particle manager's templates, with -1 for no dust. A layer out of range
// is ignored.
void BLEditor::SetTerrainLayerDust(int layer, int templateIndex) {
    BLTerrain* terrain = Terrain();
    if (terrain && layer >= 0 && layer < LayerCount())
        terrain->m_Layers[static_cast<std::size_t>(layer)].iDustParticleSystem = templateIndex;
}

Zelkor::ZKTexture* BLEditor::GetTerrainLayerDiffuse(int layer) const {
    const BLTerrain* terrain = Terrain();
    if (!terrain || layer < 0 || layer >= LayerCount())
        return nullptr;
    return terrain->m_Layers[static_cast<std::size_t>(layer)].pDiffuse;
}

// Handles the page's buttons, combos and edit boxes by control id. Many cases work on
// m_Brush.iLayer, which the layer combo sets while painting and the "Apply to" combo sets for
// height editing.
void BLEditor::OnTerrainPageCommand(int id, int code, HWND page, HWND /*control*/) {
    BLTerrain* terrain = Terrain();
    auto selection = [&](int combo) {
        return static_cast<int>(SendDlgItemMessageA(page, combo, CB_GETCURSEL, 0, 0));
    };
    switch (id) {
    case 1022:
    case 1023:
    case 1024:
    case 1026:
    case 1028:
    case 1030:
        // Typed numbers count once the focus leaves the box, so a half-typed one, such as the 1 of
        // 150, is never applied. Passing false makes the edit boxes the source.
        if (code == EN_KILLFOCUS)
            ApplyTerrainPage(page, false);
        break;
    case FormCombo:
        // An index of 0 is the circle. No selection gives -1, which also counts as the circle.
        if (code == CBN_SELCHANGE)
            m_Brush.bSquare = selection(FormCombo) > 0 ? 1 : 0;
        break;
    case LayerCombo:
        if (code == CBN_SELCHANGE)
            SelectTerrainLayer(selection(LayerCombo), page);
        break;
    case ApplyToCombo:
        if (code == CBN_SELCHANGE)
            m_Brush.iLayer = selection(ApplyToCombo);
        break;
    case RaiseRadio:
    case ReduceRadio:
    case SmoothRadio:
        // Gives 0 for raise, 1 for reduce and 2 for smooth (1041, 1042 and 1043 minus 1041).
        m_iHeightEditMode = id - RaiseRadio;
        break;
    case EditHeightBox: {
        const bool on = IsDlgButtonChecked(page, EditHeightBox) == BST_CHECKED;
        m_bEditHeight = on ? 1 : 0;
        // The radios and the combo are also kept usable for height alpha editing, so clearing this
        // box disables them only when that mode is off.
        if (on || !m_bEditHeightAlpha)
            for (int control : {RaiseRadio, ReduceRadio, SmoothRadio, ApplyToCombo})
                EnableWindow(GetDlgItem(page, control), on ? TRUE : FALSE);
        // Height editing takes its layer from the "Apply to" combo, where 4 means all layers.
        // Turning it off returns the brush to the layer combo's choice, unless height alpha
        // editing is still on.
        if (on)
            m_Brush.iLayer = selection(ApplyToCombo);
        else if (!m_bEditHeightAlpha)
            m_Brush.iLayer = selection(LayerCombo);
        break;
    }
    case ConstrainDiffuseBox:
    case ConstrainNormalBox: {
        const bool on = IsDlgButtonChecked(page, id) == BST_CHECKED;
        const Pair& v = Pairs[id == ConstrainDiffuseBox ? VWrap : NormalV];
        (id == ConstrainDiffuseBox ? m_bConstrainDiffuseWrap : m_bConstrainNormalWrap) = on ? 1 : 0;
        // The V controls are locked while they follow U, so nothing can be set there that the next
        // apply would overwrite. Once unlocked, V keeps the value it last copied.
        EnableWindow(GetDlgItem(page, v.trackbar), on ? FALSE : TRUE);
        EnableWindow(GetDlgItem(page, v.edit), on ? FALSE : TRUE);
        // Copies U to V at once instead of waiting for the next trackbar move.
        if (on)
            ApplyTerrainPage(page, true);
        break;
    }
    case DiffuseButton:
    case NormalButton: {
        // With "All layers" chosen on a terrain of four layers the index is 4, which names no
        // single layer, so no file dialog opens.
        if (!terrain || m_Brush.iLayer < 0 || m_Brush.iLayer >= LayerCount())
            break;
        Zelkor::ZKTexture* texture = LoadTerrainLayerTexture();
        if (!texture)
            break;
        if (id == DiffuseButton) {
            terrain->SetLayerDiffuse(texture, m_Brush.iLayer);
            SetDlgItemTextA(page, DiffuseLabel, LabelText("DiffuseMap", texture).c_str());
        } else {
            terrain->SetLayerNormalMap(texture, m_Brush.iLayer);
            SetDlgItemTextA(page, NormalLabel, LabelText("NormalMap", texture).c_str());
        }
        SetButtonTexture(LayerTextureFolder, texture, GetDlgItem(page, id));
        break;
    }
    case ReloadButton: {
        if (!terrain || m_Brush.iLayer < 0 || m_Brush.iLayer >= LayerCount())
            break;
        Zelkor::ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath(LayerTextureFolder));
        const BLTerrainLayer& layer = terrain->m_Layers[static_cast<std::size_t>(m_Brush.iLayer)];
        ReloadTexture(layer.pDiffuse);
        ReloadTexture(layer.pNormal);
        break;
    }
    case ScaleButton: {
        // The flag tells the height scale from the world scale, as both boxes go through the same
        // steps.
        const std::pair<int, bool> boxes[] = {{HeightScaleBox, true}, {WorldScaleBox, false}};
        for (const auto& [box, height] : boxes) {
            const int typed = BoxNumber(page, box);
            Zelkor::ZKTerrain* ground = terrain ? terrain->m_pTerrain : nullptr;
            // A box left as the level filled it keeps the level's scale,
            // even one outside the range a designer may type.
            if (ground &&
                typed == (height ? static_cast<int>(ground->HeightScale) : ground->WorldScale))
                continue;
            // A typed 999 becomes 512 and a 0 becomes 1. The corrected number is written back,
            // even without a terrain, so the box shows what was accepted.
            const int number = std::clamp(typed, 1, 512);
            SetBoxNumber(page, box, number);
            if (!ground)
                continue;
            if (height)
                ground->HeightScale = static_cast<float>(number);
            else
                ground->WorldScale = number;
            // Reached only for a box whose number differs from the level's, so pressing the button
            // with both boxes untouched requests no rebuild.
            ground->RebuildAll = 1;
        }
        break;
    }
    case DustButton: {
        if (!terrain)
            break;
        const std::string folder = g_GameSettings.MakeRootPath("Media\\ParticleSystems");
        const std::string path =
            BL_Util::OpenFileDialog("", "XML Files\0*.xml\0", "Load ParticleSystem", folder);
        // These stand unless a descriptor loads, so cancelling the dialog or a failed load clears
        // the layer's dust and the button reads "None".
        int index = -1;
        std::string name = "None";
        BLParticleSystemManager* manager = g_pBLParticleSystemManager;
        if (!path.empty() && manager) {
            Zelkor::ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/ParticleSystems"));
            index = manager->LoadParticleSystemDescriptor(path);
            if (index >= 0)
                name = g_GameSettings.GetFileName(path);
        }
        SetTerrainLayerDust(m_Brush.iLayer, index);
        SetDlgItemTextA(page, DustButton, name.c_str());
        break;
    }
    case TraceButton:
        // The progress bar's window is passed along for the trace to report to.
        if (terrain)
            terrain->ComputeShadowMask(GetDlgItem(page, TraceProgress));
        break;
    default:
        break;
    }
}
