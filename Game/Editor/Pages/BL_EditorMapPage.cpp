// The Map page of the editor dialog: the level's sun, sky, fog, light colours
// and sky-dome texture through eleven trackbar and edit-box pairs, colour
// buttons and a file choice, the mini-map refresh, and the "Horizont Config"
// dialog for the sky's three horizon segments. Values go straight into the
// scene's sky, fog and light objects; the scene save writes them.
#include "Editor/Pages/BL_EditorMapPage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Light.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Editor/BL_Editor.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Sky.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace {

constexpr int MapPageId = 1;
constexpr int HorizonDialogId = 128;

// One numeric setting: the ids of its trackbar and edit box, its caption, the trackbar's limits
// and starting position, and the factor that turns a position into the setting's value. The limits
// and the start are positions, not values: the fog's "End" row starts at 2700 with a factor of 10,
// which stands for a distance of 27000.
struct Pair {
    int trackbar, edit;
    const char* label;
    int minimum, maximum, initial;
    float factor;
};

// In the order the apply visits them.
enum PairIndex {
    SunX,
    SunY,
    SunZ,
    SunSpeed,
    FogNear,
    FogFar,
    Strength,
    SkyFogStart,
    SkyFogEnd,
    SkySpeed,
    GlobalLight,
    PairCount
};
// Indexed by PairIndex, so the rows must stand in the enum's order. A row moved on its own would
// tie its controls to another setting without any compile error.
constexpr Pair Pairs[PairCount] = {
    {1050, 1051, "Sun XRot", 0, 360, 0, 1.0f},        {1016, 1023, "Sun YRot", 0, 360, 0, 1.0f},
    {1020, 1027, "Sun ZRot", 0, 360, 0, 1.0f},        {1019, 1026, "Sun Speed", 0, 100, 0, 1.0f},
    {1017, 1024, "Start", 1, 8000, 300, 10.0f},       {1018, 1025, "End", 1, 8000, 2700, 10.0f},
    {1056, 1057, "Strength", 0, 100, 100, 0.01f},     {1021, 1028, "Fog Start", 0, 100, 0, 0.01f},
    {1022, 1029, "Fog End", 0, 100, 100, 0.01f},      {1030, 1031, "Sky Speed", 0, 100, 0, 0.001f},
    {1032, 1033, "Global Light", 0, 100, 100, 0.01f},
};
// The order the page's set-up binds them.
constexpr PairIndex InitOrder[PairCount] = {SunX,        SunY,        SunZ,      SunSpeed,
                                            Strength,    SkyFogStart, SkyFogEnd, SkySpeed,
                                            GlobalLight, FogNear,     FogFar};

constexpr int AmbientButton = 1046, ShadowButton = 1047, FogColorButton = 1048,
              SunColorButton = 1049, SpecularButton = 1055;
constexpr int FogEnabledBox = 1052, DomeButton = 1054, MiniMapButton = 1059, HorizonButton = 1060,
              BatchButton = 1063, AskAnimatedBox = 1141, ProgressBar = 1140;

// Segment k: texture button, size-scale box, height box.
struct SegmentControls {
    int button, scale, height;
};
// The three button ids must stay consecutive and in segment order: OnHorizontConfigCommand finds
// the segment by subtracting 1128 from the button's id. The box ids follow no such rule and are
// looked up here.
constexpr SegmentControls Segments[BLSky::SegmentCount] = {
    {1128, 1138, 1139}, {1129, 1124, 1125}, {1130, 1127, 1131}};

// Null while there is no world scene or the scene has no sky. The callers test for it, since the
// page can be used in either state.
BLSky* Sky() {
    return g_pWorldScene ? g_pWorldScene->Sky() : nullptr;
}

// Packs red into the top byte, then green, blue and an alpha fixed at 255: (255, 128, 0) gives
// 0xFF8000FF. The mask keeps the low eight bits, so 256 wraps to 0 rather than stopping at 255.
std::uint32_t PackBytes(int r, int g, int b) {
    return static_cast<std::uint32_t>(r & 0xFF) << 24 | static_cast<std::uint32_t>(g & 0xFF) << 16 |
           static_cast<std::uint32_t>(b & 0xFF) << 8 | 0xFFu;
}

// For the sky's colours, whose channels run from 0 to 1. The cast drops the fraction: 0.5 becomes
// 127.5 and is packed as 127.
std::uint32_t PackUnit(const D3DXVECTOR3& c) {
    return PackBytes(static_cast<int>(c.x * 255.0f), static_cast<int>(c.y * 255.0f),
                     static_cast<int>(c.z * 255.0f));
}

// For the engine's ambient, shadow and specular colours, whose channels already run from 0 to 255.
// Passing one to PackUnit would scale it a second time.
std::uint32_t PackEngine(const Zelkor::ZKColor& c) {
    return PackBytes(static_cast<int>(c.r), static_cast<int>(c.g), static_cast<int>(c.b));
}

// The image file a texture button chooses; empty when cancelled.
std::string ChooseTexture() {
    // The filter is a run of label and pattern pairs parted by NULs. The last pattern's explicit
    // NUL and the literal's own terminator form the double NUL that ends the list, so the trailing
    // one must stay.
    return BL_Util::OpenFileDialog(
        "",
        "Image Files (*.tga; *.dds; *.png; *.jpg; *.bmp)\0*.tga;*.dds;*.png;*.jpg;*.bmp\0"
        "DDS Files\0*.dds\0TGA Files\0*.tga\0PNG Files\0*.png\0JPEG Files\0*.jpg\0"
        "BMP Files\0*.bmp\0",
        "Load Texture", g_GameSettings.MakeRootPath("Media\\Textures\\"));
}

// Loads by bare file name from Media/Textures, whatever folder the path names, so a picture chosen
// elsewhere is looked up there by its name. Gives null when there is no device or the path has no
// file name.
Zelkor::ZKTexture* LoadChosenTexture(const std::string& path) {
    Zelkor::ZK.SetTextureFormat(16);
    // This moves the engine's current folder and does not put it back. It has to come before the
    // load, which is given no folder of its own.
    Zelkor::ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures/"));
    const std::string name = g_GameSettings.GetFileName(path);
    return Zelkor::ZK.Device && !name.empty() ? Zelkor::ZK.LoadTexture(name.c_str(), 0) : nullptr;
}

// A free function with the dialog procedure's signature, handed to CreateDialogParamA when the
// horizon dialog is first opened.
INT_PTR HorizontConfigProcThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return BLEditor::HorizontConfigProc(dialog, message, wParam, lParam);
}

} // namespace

// Builds both templates from the same tables the handlers use, so a control's id is written once
// for most of the page. It must run before the dialogs are created, as CreateDialogParamA finds
// the horizon dialog by its number.
void BLEditorRegisterMapPageTemplates() {
    using K = DialogControlKind;
    DialogTemplate t;
    t.id = 115;
    t.child = true;
    t.cx = 170;
    t.cy = 536;
    t.controls.push_back({K::GroupBox, -1, "Atmosphere", 0, 0, 169, 190});
    int y = 10;
    // Nine rows, 17 units apart from y = 10, leave y at 163 for the dome texture row below, which
    // ends at 177, inside the group's height of 190. Another row here means moving the groups that
    // follow, whose positions are fixed numbers.
    for (PairIndex index :
         {Strength, SunX, SunY, SunZ, SunSpeed, SkyFogStart, SkyFogEnd, SkySpeed, GlobalLight}) {
        const Pair& p = Pairs[index];
        // The sun speed row alone carries the flag on its trackbar and edit box; the other rows of
        // this loop pass false.
        const bool off = index == SunSpeed;
        t.controls.push_back({K::Static, -1, p.label, 4, y + 2, 46, 8});
        t.controls.push_back({K::Trackbar, p.trackbar, "", 50, y, 80, 15, off});
        t.controls.push_back({K::Edit, p.edit, "", 132, y, 32, 12, off});
        y += 17;
    }
    t.controls.push_back({K::Static, -1, "SkyDome Texture", 4, y + 2, 70, 8});
    t.controls.push_back({K::PushButton, DomeButton, "None", 76, y, 90, 14});
    t.controls.push_back({K::GroupBox, -1, "Shadows", 0, 192, 169, 26});
    t.controls.push_back({K::Static, -1, "Density", 4, 204, 46, 8});
    t.controls.push_back({K::Trackbar, 1044, "", 50, 202, 80, 15, true});
    t.controls.push_back({K::Edit, 1045, "", 132, 202, 32, 12, true});
    // One colour button a row, right-aligned beside its label: the toolkit
    // draws a button round its 32 x 32 picture, wider and taller than the
    // 20 x 16 units the two-column rows once gave it.
    constexpr int ColourX = 132, ColourWidth = 34, ColourHeight = 26, ColourRow = 28;
    t.controls.push_back({K::GroupBox, -1, "Global Lighting", 0, 220, 169, 124});
    y = 230;
    // Four rows of 28 from y = 230 end at 342, just inside the group that spans 220 to 344.
    for (const auto& [label, button] :
         {std::pair{"Ambient Color", AmbientButton}, std::pair{"Shadow Color", ShadowButton},
          std::pair{"Specular Color", SpecularButton}, std::pair{"Sun Color", SunColorButton}}) {
        t.controls.push_back({K::Static, -1, label, 4, y + 9, 100, 8});
        t.controls.push_back({K::PushButton, button, "", ColourX, y, ColourWidth, ColourHeight});
        y += ColourRow;
    }
    t.controls.push_back({K::GroupBox, -1, "Fog", 0, 346, 169, 68});
    t.controls.push_back({K::CheckBox, FogEnabledBox, "Enabled", 4, 357, 60, 10});
    t.controls.push_back({K::Static, -1, "Color", 92, 359, 30, 8});
    t.controls.push_back(
        {K::PushButton, FogColorButton, "", ColourX, 352, ColourWidth, ColourHeight});
    y = 380;
    // The fog distances sit in their own group, apart from the loop above, though they share the
    // Pairs table. Rows at 380 and 396 keep the 15-unit trackbars above the group's end at 414.
    for (PairIndex index : {FogNear, FogFar}) {
        const Pair& p = Pairs[index];
        t.controls.push_back({K::Static, -1, p.label, 4, y + 2, 46, 8});
        t.controls.push_back({K::Trackbar, p.trackbar, "", 50, y, 80, 15});
        t.controls.push_back({K::Edit, p.edit, "", 132, y, 32, 12});
        y += 16;
    }
    t.controls.push_back({K::GroupBox, -1, "Mini Map", 0, 416, 169, 28});
    t.controls.push_back({K::PushButton, MiniMapButton, "Update MiniMap Texture", 4, 426, 160, 14});
    t.controls.push_back({K::GroupBox, -1, "Horizont", 0, 446, 169, 28});
    t.controls.push_back(
        {K::PushButton, HorizonButton, "Configure horizont segments", 4, 456, 160, 14});
    t.controls.push_back({K::GroupBox, -1, "Optimizations", 0, 476, 169, 58});
    t.controls.push_back(
        {K::CheckBox, AskAnimatedBox, "Ask to batch animated objects", 4, 486, 160, 10});
    t.controls.push_back({K::PushButton, BatchButton, "Batch static meshes", 4, 500, 160, 14});
    t.controls.push_back({K::ProgressBar, ProgressBar, "", 4, 518, 160, 10});
    RegisterDialogTemplate(t);

    DialogTemplate h;
    h.id = HorizonDialogId;
    h.title = "Horizont Config";
    h.cx = 204;
    h.cy = 148;
    y = 2;
    // Each segment takes 42 units: a box of 40 and a gap of 2. Three segments start at 2, 44 and
    // 86 and leave the Apply and Close buttons clear at 130.
    for (int k = 0; k < BLSky::SegmentCount; ++k) {
        char title[32];
        std::snprintf(title, sizeof title, "Horizont segment %d", k + 1);
        h.controls.push_back({K::GroupBox, -1, title, 2, y, 200, 40});
        h.controls.push_back({K::PushButton, Segments[k].button, "NONE", 6, y + 12, 70, 14});
        h.controls.push_back({K::Static, -1, "Size Scale", 80, y + 10, 50, 8});
        h.controls.push_back({K::Edit, Segments[k].scale, "", 80, y + 20, 50, 12});
        h.controls.push_back({K::Static, -1, "Height", 136, y + 10, 50, 8});
        h.controls.push_back({K::Edit, Segments[k].height, "", 136, y + 20, 50, 12});
        y += 42;
    }
    h.controls.push_back({K::PushButton, 1132, "Apply", 100, 130, 48, 14});
    h.controls.push_back({K::PushButton, 1133, "Close", 152, 130, 48, 14});
    RegisterDialogTemplate(h);
}

INT_PTR BLEditorMapPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return BLEditor::MapPageProc(page, message, wParam, lParam);
}

// Routes the page's messages to the editor object and does nothing while there is none. Creation
// binds the pairs, a trackbar move applies the page with the trackbars as the source, and a
// command goes to OnMapPageCommand, which applies it with the edit boxes as the source.
INT_PTR BLEditor::MapPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    if (!editor)
        return 0;
    switch (message) {
    case WM_INITDIALOG:
        editor->InitMapPage(page);
        return 0;
    case WM_COMMAND:
        editor->OnMapPageCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_HSCROLL:
        // The message does not tell which trackbar moved, and it need not: ApplyMapPage reads them
        // all and writes only the settings whose number changed.
        editor->ApplyMapPage(page, true);
        return 0;
    default:
        return 0;
    }
}

// Gives each pair its range and starting position from the table. These are defaults for an empty
// page; RefreshMapPage later moves the trackbars to the level's own values.
void BLEditor::InitMapPage(HWND page) {
    for (PairIndex index : InitOrder) {
        const Pair& p = Pairs[index];
        InitSliderEdit(p.initial, GetDlgItem(page, p.edit), GetDlgItem(page, p.trackbar), p.minimum,
                       p.maximum);
    }
    CheckDlgButton(page, AskAnimatedBox, BST_CHECKED);
}

// Reads all eleven pairs first, then writes the changed ones to the fog, sky and sun light that
// exist. fromTrackbars names the side that was just edited, and SyncSliderEdit works from it.
void BLEditor::ApplyMapPage(HWND edit, bool fromTrackbars) {
    // Called with the page or with one of its edit boxes.
    HWND page = GetPageWindow(MapPageId);
    // The page's own window is preferred, since the pairs are looked up as its children. The
    // argument serves only when the editor has no window for the page.
    if (!page)
        page = edit;
    if (!page)
        return;
    int numbers[PairCount];
    for (int i = 0; i < PairCount; ++i) {
        const Pair& p = Pairs[i];
        numbers[i] =
            SyncSliderEdit(GetDlgItem(page, p.edit), GetDlgItem(page, p.trackbar), fromTrackbars);
    }
    // Only a value whose trackbar stands off the position that value shows
    // was edited: the others keep what the level gave them, which a
    // position may not hold exactly (a fog range of 12345, a sun at 35.5).
    auto apply = [&](PairIndex index, float& value) {
        const Pair& p = Pairs[index];
        // Compares positions, not values. With a factor of 10, a far distance of 12345 stays as it
        // is while the number read equals the position shown for it; a drag to 1300 differs and
        // writes 13000. The result tells the caller whether the value was written.
        if (numbers[index] == ShownPosition(GetDlgItem(page, p.trackbar), value, p.factor))
            return false;
        value = static_cast<float>(numbers[index]) * p.factor;
        return true;
    };
    BLWorldScene* app = g_pWorldScene;
    if (app && app->Fog()) {
        BLFog* fog = app->Fog();
        apply(FogNear, fog->m_fNearDistance);
        apply(FogFar, fog->m_fFarDistance);
        // The engine's range is set from the fog object after both distances are settled, so it
        // gets the exact stored values, not rounded positions.
        Zelkor::ZK.Fog.SetRange(fog->m_fNearDistance, fog->m_fFarDistance);
    } else {
        // With no fog object there is nothing to compare against, so the numbers go to the engine
        // directly: 300 and 2700 give 3000 and 27000.
        Zelkor::ZK.Fog.SetRange(static_cast<float>(numbers[FogNear]) * Pairs[FogNear].factor,
                                static_cast<float>(numbers[FogFar]) * Pairs[FogFar].factor);
    }
    if (BLSky* sky = Sky()) {
        // The sky re-aims the sun and pushes its colours to the fog only for
        // a sun that moved: an untouched level keeps its fog colour.
        const bool x = apply(SunX, sky->m_vSunRotation.x);
        // Three separate calls on purpose. Chained with || they would stop at the first change,
        // and a second changed angle would not be written.
        const bool y = apply(SunY, sky->m_vSunRotation.y);
        const bool z = apply(SunZ, sky->m_vSunRotation.z);
        if (x || y || z)
            sky->m_iSunDirty = 1;
        apply(SunSpeed, sky->m_fSunSpeed);
        apply(SkyFogStart, sky->m_vFogRange.x);
        apply(SkyFogEnd, sky->m_vFogRange.y);
        apply(SkySpeed, sky->m_fSkyRotationSpeed);
        apply(GlobalLight, sky->m_fGlobalLight);
    }
    if (app && app->SunLight()) {
        auto* sun = app->SunLight();
        // The light object can exist without its engine light, which is what holds the strength.
        if (sun->m_pLight)
            apply(Strength, sun->m_pLight->Strength);
    }
}

// The reverse of ApplyMapPage: carries the level's values to the controls. Parts of the scene that
// are missing leave their controls as they were, while the three engine colours are shown whenever
// there is a scene.
void BLEditor::RefreshMapPage(HWND page) {
    BLWorldScene* app = g_pWorldScene;
    if (!page || !app)
        return;
    auto setPos = [&](PairIndex index, float value) {
        HWND trackbar = GetDlgItem(page, Pairs[index].trackbar);
        // ShownPosition is the same conversion ApplyMapPage compares with. Using another rounding
        // here would make untouched settings look edited at the next apply.
        SendMessageA(trackbar, TBM_SETPOS, TRUE,
                     static_cast<LPARAM>(ShownPosition(trackbar, value, Pairs[index].factor)));
    };
    if (const BLFog* fog = app->Fog()) {
        CheckDlgButton(page, FogEnabledBox, fog->m_iState ? BST_CHECKED : BST_UNCHECKED);
        setPos(FogNear, fog->m_fNearDistance);
        setPos(FogFar, fog->m_fFarDistance);
    }
    if (app->SunLight()) {
        const auto* sun = app->SunLight();
        if (sun->m_pLight)
            setPos(Strength, sun->m_pLight->Strength);
    }
    if (const BLSky* sky = app->Sky()) {
        setPos(SkyFogStart, sky->m_vFogRange.x);
        setPos(SkyFogEnd, sky->m_vFogRange.y);
        setPos(SunX, sky->m_vSunRotation.x);
        setPos(SunY, sky->m_vSunRotation.y);
        setPos(SunZ, sky->m_vSunRotation.z);
        setPos(SunSpeed, sky->m_fSunSpeed);
        setPos(SkySpeed, sky->m_fSkyRotationSpeed);
        setPos(GlobalLight, sky->m_fGlobalLight);
        // The button shows the name of the dome's first texture that is set, passing over empty
        // slots, or "None" when the dome or its textures are missing.
        const Zelkor::ZKTexture* dome = nullptr;
        if (sky->m_pDome)
            for (const Zelkor::ZKTexture* texture : sky->m_pDome->m_Textures)
                if (texture) {
                    dome = texture;
                    break;
                }
        SetDlgItemTextA(page, DomeButton, dome ? dome->Name.c_str() : "None");
        SetColorButton(GetDlgItem(page, FogColorButton), PackUnit(sky->m_vFogColor));
        SetColorButton(GetDlgItem(page, SunColorButton), PackUnit(sky->m_vSunColor));
    }
    SetColorButton(GetDlgItem(page, AmbientButton), PackEngine(Zelkor::ZK.AmbientLight));
    SetColorButton(GetDlgItem(page, ShadowButton), PackEngine(Zelkor::ZK.ShadowColor));
    SetColorButton(GetDlgItem(page, SpecularButton), PackEngine(Zelkor::ZK.SpecularColor));
}

// Handles the page's buttons, its fog switch and the edit boxes that lose focus. Sky is looked up
// once at the top and may be null, so the cases that use it test it first.
void BLEditor::OnMapPageCommand(int id, int code, HWND control) {
    HWND page = GetPageWindow(MapPageId);
    BLSky* sky = Sky();
    switch (id) {
    case 1023:
    case 1024:
    case 1025:
    case 1026:
    case 1027:
    case 1051:
        // Applied when the box is left, not at each keystroke, so a half-typed number such as the
        // 3 of 300 does not reach the scene.
        if (code == EN_KILLFOCUS)
            ApplyMapPage(page, false);
        break;
    case AmbientButton:
    case ShadowButton:
    case SpecularButton:
    case SunColorButton:
    case FogColorButton: {
        // The sun and fog colours live in the sky; the other three belong to the engine and can be
        // changed without one.
        if ((id == SunColorButton || id == FogColorButton) && !sky)
            break;
        std::uint32_t current = 0;
        switch (id) {
        case AmbientButton:
            current = PackEngine(Zelkor::ZK.AmbientLight);
            break;
        case ShadowButton:
            current = PackEngine(Zelkor::ZK.ShadowColor);
            break;
        case SpecularButton:
            current = PackEngine(Zelkor::ZK.SpecularColor);
            break;
        case SunColorButton:
            current = PackUnit(sky->m_vSunColor);
            break;
        default:
            current = PackUnit(sky->m_vFogColor);
            break;
        }
        int r = 0, g = 0, b = 0;
        // False leaves before anything is written, so both the colour and the button keep their
        // state.
        if (!ChooseColor(current, r, g, b))
            break;
        // The chosen bytes serve in two scales: divided by 255 for the sky, as they are for the
        // engine. A red of 51 is 0.2 in the sky and 51 in the ambient light.
        const D3DXVECTOR3 unit(r / 255.0f, g / 255.0f, b / 255.0f);
        switch (id) {
        case AmbientButton:
            Zelkor::ZK.SetAmbientLight(static_cast<float>(r), static_cast<float>(g),
                                       static_cast<float>(b));
            break;
        case ShadowButton:
            Zelkor::ZK.SetShadowColor(static_cast<float>(r), static_cast<float>(g),
                                      static_cast<float>(b));
            break;
        case SpecularButton:
            Zelkor::ZK.SetSpecularColor(static_cast<float>(r), static_cast<float>(g),
                                        static_cast<float>(b));
            break;
        case SunColorButton:
            sky->m_vSunColor = unit;
            // Assigning the colour is not enough: the flag makes the sky pass its colours on. The
            // fog colour below needs it for the same reason.
            sky->m_iSunDirty = 1;
            break;
        default:
            sky->m_vFogColor = unit;
            sky->m_iSunDirty = 1;
            break;
        }
        // The button is repainted from the bytes the user chose, so it does not depend on reading
        // the new colour back.
        SetColorButton(control ? control : GetDlgItem(page, id), PackBytes(r, g, b));
        break;
    }
    case FogEnabledBox:
        if (g_pWorldScene && g_pWorldScene->Fog()) {
            // The box is the source of the state, and Apply must follow the assignment to carry it
            // out.
            g_pWorldScene->Fog()->m_iState = IsDlgButtonChecked(page, FogEnabledBox) ? 1 : 0;
            g_pWorldScene->Fog()->Apply();
        }
        break;
    case DomeButton: {
        if (!sky)
            break;
        const std::string path = ChooseTexture();
        // A cancelled choice keeps the dome's texture.
        if (path.empty())
            break;
        Zelkor::ZK.SetTextureFormat(16);
        // Only the file name is handed on, without its folder, and the same name becomes the
        // button's caption.
        const std::string name = g_GameSettings.GetFileName(path);
        sky->SetDomeTexture(name);
        SetDlgItemTextA(page, DomeButton, name.c_str());
        break;
    }
    case MiniMapButton:
        if (g_pBLGameUI && g_pBLGameUI->m_pMiniMap) {
            // Nothing is drawn here: the two flags mark the image as missing and forget an earlier
            // failure, and the mini map acts on them later.
            g_pBLGameUI->m_pMiniMap->m_bImageMissing = 1;
            g_pBLGameUI->m_pMiniMap->m_bImageFailed = false;
        }
        break;
    case BatchButton:
        BatchStaticMeshes(page, control ? control : GetDlgItem(page, BatchButton));
        break;
    case HorizonButton:
        // Created on first use and kept: closing only hides it, so the handle stays valid and
        // later clicks show the same window.
        if (!m_hHorizonDialog)
            m_hHorizonDialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(HorizonDialogId),
                                                  m_hGameWindow, HorizontConfigProcThunk, 0);
        if (m_hHorizonDialog)
            ShowWindow(m_hHorizonDialog, SW_SHOW);
        // Must follow the creation, as it writes through m_hHorizonDialog. Run at each opening, it
        // replaces old texts with the sky's present values.
        FillHorizontConfig();
        break;
    default:
        break;
    }
}

INT_PTR BLEditor::HorizontConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    if (message == WM_CLOSE) {
        // Hidden instead of destroyed, since m_hHorizonDialog is reused. Returning 1 marks the
        // message as handled and stops the default handling.
        ShowWindow(dialog, SW_HIDE);
        return 1;
    }
    if (message == WM_COMMAND && editor)
        editor->OnHorizontConfigCommand(LOWORD(wParam), HIWORD(wParam),
                                        reinterpret_cast<HWND>(lParam), dialog);
    return 0;
}

// Writes the sky's segments into the dialog. Called when the dialog opens and after a texture
// change.
void BLEditor::FillHorizontConfig() {
    const BLSky* sky = Sky();
    if (!m_hHorizonDialog || !sky)
        return;
    for (int k = 0; k < BLSky::SegmentCount; ++k) {
        const BLSky::Segment& segment = sky->m_Segments[k];
        char text[64];
        // Five decimals are shown, so Apply stores what the text holds: a scale of 1.234567 is
        // shown, and then written back, as 1.23457.
        std::snprintf(text, sizeof text, "%.5f", segment.fRadiusScale);
        SetDlgItemTextA(m_hHorizonDialog, Segments[k].scale, text);
        std::snprintf(text, sizeof text, "%.5f", segment.fHeight);
        SetDlgItemTextA(m_hHorizonDialog, Segments[k].height, text);
        // A segment without a texture has its size and height boxes disabled until one is chosen.
        const BOOL on = segment.pTexture ? TRUE : FALSE;
        EnableWindow(GetDlgItem(m_hHorizonDialog, Segments[k].scale), on);
        EnableWindow(GetDlgItem(m_hHorizonDialog, Segments[k].height), on);
        SetDlgItemTextA(m_hHorizonDialog, Segments[k].button,
                        segment.pTexture ? segment.pTexture->Name.c_str() : "NONE");
    }
}

// Runs on the Apply button alone; typing changes nothing in the sky before that. It writes all
// segments, including those whose boxes are disabled, from the texts FillHorizontConfig put there.
void BLEditor::ApplyHorizontConfig() {
    BLSky* sky = Sky();
    if (!m_hHorizonDialog || !sky)
        return;
    for (int k = 0; k < BLSky::SegmentCount; ++k) {
        char text[32] = {}; // at most 31 characters
        GetDlgItemTextA(m_hHorizonDialog, Segments[k].scale, text, sizeof text);
        // atof reads as far as the text is a number and gives 0 for an empty box.
        sky->m_Segments[k].fRadiusScale = static_cast<float>(std::atof(text));
        GetDlgItemTextA(m_hHorizonDialog, Segments[k].height, text, sizeof text);
        sky->m_Segments[k].fHeight = static_cast<float>(std::atof(text));
    }
}

// Size and height boxes are filtered as they are typed in, texture buttons load at once, and the
// numbers wait for Apply.
void BLEditor::OnHorizontConfigCommand(int id, int code, HWND control, HWND dialog) {
    switch (id) {
    case 1124:
    case 1125:
    case 1127:
    case 1131:
    case 1138:
    case 1139:
        if (code == EN_CHANGE)
            FilterNumericEdit(control ? control : GetDlgItem(dialog, id));
        break;
    case 1128:
    case 1129:
    case 1130: {
        BLSky* sky = Sky();
        if (!sky)
            break;
        const std::string path = ChooseTexture();
        // A cancelled choice keeps the segment's texture.
        if (path.empty())
            break;
        // Buttons 1128, 1129 and 1130 give segments 0, 1 and 2.
        BLSky::Segment& segment = sky->m_Segments[id - 1128];
        Zelkor::ZKTexture* texture = LoadChosenTexture(path);
        // The segment's previous texture is released before its pointer is replaced; afterwards
        // nothing here could reach it.
        if (segment.pTexture)
            Zelkor::ZK.DeleteResource(segment.pTexture);
        segment.pTexture = texture;
        segment.strTexture = g_GameSettings.GetFileName(path);
        // Shows the new texture's name and enables or disables the boxes by whether the load gave
        // a texture. It also rewrites the numbers from the sky, so typed values need Apply before
        // a texture is chosen.
        FillHorizontConfig();
        break;
    }
    case 1132:
        ApplyHorizontConfig();
        break;
    case 1133:
        ShowWindow(dialog, SW_HIDE);
        break;
    default:
        break;
    }
}
