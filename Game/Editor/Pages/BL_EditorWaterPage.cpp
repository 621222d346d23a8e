// The Water page of the editor dialog: lists the water object's planes, makes
// and deletes them, and shows and edits the selected plane's rectangle, level,
// colour and shading values through edit boxes, sliders and a colour button.
#include "Editor/Pages/BL_EditorWaterPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "Foundation/Base/BL_WorldScene.h"
#include "Editor/BL_Editor.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_Water.h"

namespace {

// Page number given to GetPageWindow by the methods that get no window handle. ResetWaterPage,
// ApplyWaterPage and RefreshWaterPage use it to find the page, and do nothing when no window comes
// back.
constexpr int WaterPageId = 9;

// These ids tie the template to the code: the same constant creates a control, looks it up and
// selects the case in OnWaterPageCommand. A control missing from ValueControls is not switched on
// and off with the selection.
constexpr int CreateButton = 1142, DeleteButton = 1143, PlaneList = 1145;
constexpr int MinXBox = 1146, MinZBox = 1147, MaxXBox = 1109, MaxZBox = 1111, LevelBox = 1112;
constexpr int ColorButton = 1148;
constexpr int ColorSlider = 1149, ColorBox = 1150;
constexpr int SpecularSlider = 1036, SpecularBox = 1037;
constexpr int DepthSlider = 1038, DepthBox = 1039;

// What a selected plane enables.
constexpr int ValueControls[] = {MinXBox,  MinZBox,     MaxXBox,     LevelBox,
                                 MaxZBox,  ColorButton, ColorSlider, SpecularSlider,
                                 ColorBox, SpecularBox, DepthSlider, DepthBox};
// The boxes that take free decimal numbers. InitWaterPage routes their input through EditBoxProc,
// while the three whole-number boxes are paired with sliders instead.
constexpr int CoordinateBoxes[] = {MaxXBox, MaxZBox, LevelBox, MinXBox, MinZBox};

// Null while there is no world scene, so callers test the result before touching the planes.
BLWater* Water() {
    return g_pWorldScene ? g_pWorldScene->Water() : nullptr;
}

// Turns a list row into a plane by walking the list from its start. An index of -1, the mark for
// no selection, or one past the end gives null, so callers need no range check of their own. The
// pointer dies when its plane is erased.
BLWaterPlane* PlaneAt(int index) {
    BLWater* water = Water();
    if (!water || index < 0 || index >= static_cast<int>(water->m_Planes.size()))
        return nullptr;
    return &*std::next(water->m_Planes.begin(), index);
}

// At most 31 characters of a box, read as the C conversion does (no number: 0).
float BoxValue(HWND page, int id) {
    // The zero fill leaves an empty string if the box cannot be read, which then converts to 0.
    char text[32] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return static_cast<float>(std::atof(text));
}

// The format must take exactly one double. Setting the text raises EN_CHANGE, which for a
// coordinate box only runs the numeric filter, so filling the boxes one after another does not
// write half-updated values back to the plane.
void SetBox(HWND page, int id, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    SetDlgItemTextA(page, id, text);
}

void SetBoxInt(HWND page, int id, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(page, id, text);
}

int SliderPos(HWND page, int id) {
    return static_cast<int>(SendDlgItemMessageA(page, id, TBM_GETPOS, 0, 0));
}

// TBM_SETPOS sends no WM_HSCROLL, so moving a slider from code does not re-enter
// OnWaterPageScroll. A position outside the trackbar's range is clamped to its nearer end.
void SetSlider(HWND page, int id, int pos) {
    SendDlgItemMessageA(page, id, TBM_SETPOS, TRUE, pos);
}

// Truncates rather than rounds: 0.5 gives 127 and 1.0 gives 255. The range is not limited here;
// PackColor keeps the low eight bits.
int Channel(float value) {
    return static_cast<int>(value * 255.0f);
}

// Packs as 0xRRGGBBFF, the layout that ChooseColor and SetColorButton unpack. The last byte is
// constant and ignores vColor's fourth component. For example, (1, 0.5, 0) becomes 0xFF7F00FF.
std::uint32_t PackColor(const BLWaterPlane& plane) {
    return static_cast<std::uint32_t>(Channel(plane.vColor.x) & 0xFF) << 24 |
           static_cast<std::uint32_t>(Channel(plane.vColor.y) & 0xFF) << 16 |
           static_cast<std::uint32_t>(Channel(plane.vColor.z) & 0xFF) << 8 | 0xFFu;
}

} // namespace

void BLEditorRegisterWaterPageTemplate() {
    using K = DialogControlKind;
    DialogTemplate t;
    t.id = 129;
    t.child = true;
    t.cx = 170;
    t.cy = 489;
    // The list style matters to the handlers: single selection lets OnWaterPageNotify take the
    // first selected row as the only one, and LVS_SHOWSELALWAYS keeps that row marked while the
    // user types in a box. ES_NUMBER limits typing in the slider boxes to digits, matching their
    // whole-number values.
    t.controls = {
        {K::GroupBox, -1, "Water Planes", 0, 0, 169, 135},
        {K::PushButton, CreateButton, "", 4, 12, 20, 18},
        {K::PushButton, DeleteButton, "", 27, 12, 20, 18, true},
        {K::ListView, PlaneList, "", 4, 33, 160, 97, false,
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER},
        {K::GroupBox, -1, "Water Plane properties", 0, 136, 169, 214},
        {K::GroupBox, -1, "Min Coord", 4, 146, 80, 30},
        {K::Edit, MinXBox, "", 8, 158, 34, 12, true},
        {K::Edit, MinZBox, "", 46, 158, 34, 12, true},
        {K::GroupBox, -1, "Max Coord", 86, 146, 80, 30},
        {K::Edit, MaxXBox, "", 90, 158, 34, 12, true},
        {K::Edit, MaxZBox, "", 128, 158, 34, 12, true},
        {K::GroupBox, -1, "Level", 4, 178, 80, 30},
        {K::Edit, LevelBox, "", 8, 190, 72, 12, true},
        {K::Static, -1, "Color", 90, 192, 30, 10},
        {K::PushButton, ColorButton, "", 124, 190, 18, 16, true},
        {K::Static, -1, "Color Intensity", 4, 214, 80, 10},
        {K::Trackbar, ColorSlider, "", 4, 226, 120, 15, true},
        {K::Edit, ColorBox, "", 128, 226, 36, 12, true, ES_NUMBER},
        {K::Static, -1, "Specular Intensity", 4, 246, 80, 10},
        {K::Trackbar, SpecularSlider, "", 4, 258, 120, 15, true},
        {K::Edit, SpecularBox, "", 128, 258, 36, 12, true, ES_NUMBER},
        {K::Static, -1, "Depth Scale", 4, 278, 80, 10},
        {K::Trackbar, DepthSlider, "", 4, 290, 120, 15, true},
        {K::Edit, DepthBox, "", 128, 290, 36, 12, true, ES_NUMBER},
        {K::GroupBox, -1, "Brush", 0, 352, 169, 96},
        {K::Static, -1, "Mode", 4, 366, 30, 10},
        {K::ComboBox, 1151, "", 40, 364, 80, 40, true},
        {K::Static, -1, "Opacity", 4, 384, 36, 10},
        {K::Trackbar, 1152, "", 40, 382, 84, 15, true},
        {K::Edit, 1155, "", 128, 382, 36, 12, true},
        {K::Static, -1, "Size", 4, 402, 36, 10},
        {K::Trackbar, 1153, "", 40, 400, 84, 15, true},
        {K::Edit, 1156, "", 128, 400, 36, 12, true},
        {K::Static, -1, "Hardness", 4, 420, 36, 10},
        {K::Trackbar, 1154, "", 40, 418, 84, 15, true},
        {K::Edit, 1157, "", 128, 418, 36, 12, true},
    };
    RegisterDialogTemplate(t);
}

INT_PTR BLEditorWaterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return BLEditor::WaterPageProc(page, message, wParam, lParam);
}

// Routes the page's messages to the editor object. A click on a row selects a plane and fills the
// controls; leaving a coordinate box or moving a slider writes back to that plane.
INT_PTR BLEditor::WaterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    // Without an editor there is nothing to fill or change, but WM_INITDIALOG still answers 1 so
    // that Windows sets the initial focus as usual.
    if (!editor)
        return message == WM_INITDIALOG ? 1 : 0;
    switch (message) {
    case WM_NOTIFY:
        // OnWaterPageNotify dereferences the header without a test, so a null one is stopped here.
        return lParam ? editor->OnWaterPageNotify(page, reinterpret_cast<const NMHDR*>(lParam)) : 0;
    case WM_INITDIALOG:
        editor->InitWaterPage(page);
        return 1;
    case WM_COMMAND:
        editor->OnWaterPageCommand(page, HIWORD(wParam), LOWORD(wParam),
                                   reinterpret_cast<HWND>(lParam));
        return 0;
    // The sending slider is not passed on, because the handler reads all three again.
    case WM_HSCROLL:
        editor->OnWaterPageScroll(page);
        return 0;
    default:
        return 0;
    }
}

// Prepares the controls once, on WM_INITDIALOG. It adds no plane rows; ResetWaterPage does that.
void BLEditor::InitWaterPage(HWND page) {
    SetButtonImage(GetDlgItem(page, CreateButton), 123, 24);
    AddToolTip(GetDlgItem(page, CreateButton), "Create new WaterPlane");
    SetButtonImage(GetDlgItem(page, DeleteButton), 125, 24);
    AddToolTip(GetDlgItem(page, DeleteButton), "Delete WaterPlane");
    EnableWindow(GetDlgItem(page, DeleteButton), FALSE);
    // A report-style list shows its rows only through columns, so one is needed even though the
    // header is hidden.
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 150;
    column.pszText = const_cast<char*>("Name");
    SendDlgItemMessageA(page, PlaneList, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    // All three pairs get the same limits, but the meaning differs: colour and specular are
    // percentages of a 0 to 1 value, while depth is stored as shown.
    InitSliderEdit(0, GetDlgItem(page, ColorBox), GetDlgItem(page, ColorSlider), 0, 100);
    InitSliderEdit(0, GetDlgItem(page, SpecularBox), GetDlgItem(page, SpecularSlider), 0, 100);
    InitSliderEdit(0, GetDlgItem(page, DepthBox), GetDlgItem(page, DepthSlider), 0, 100);
    SendDlgItemMessageA(page, 1151, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Circle"));
    for (int id : CoordinateBoxes) {
        HWND edit = GetDlgItem(page, id);
        if (!edit)
            continue;
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditBoxProc)));
        // One static slot serves all five boxes, which works because edit controls start out with
        // the same window procedure. The second test keeps EditBoxProc from being recorded as its
        // own predecessor when a box already uses it.
        if (previous && previous != EditBoxProc)
            s_pPreviousEditProc = previous;
    }
}

// Rebuilds the rows from the water object. Row i must stand for plane i, since PlaneAt is given
// row numbers. The selection index and the value boxes are left alone, so a caller that removes
// planes must reset those too.
void BLEditor::ResetWaterPage() {
    HWND page = GetPageWindow(WaterPageId);
    if (!page)
        return;
    // Cleared before the water test, so the list ends up empty when there is no water.
    SendDlgItemMessageA(page, PlaneList, LVM_DELETEALLITEMS, 0, 0);
    const BLWater* water = Water();
    if (!water)
        return;
    for (std::size_t i = 0; i < water->m_Planes.size(); ++i) {
        char name[32];
        // The name is only the position. After deleting Plane 01 of three, the former Plane 02 is
        // listed as Plane 01.
        std::snprintf(name, sizeof name, "Plane %02d", static_cast<int>(i));
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = name;
        SendDlgItemMessageA(page, PlaneList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// Copies the selected plane into the controls, or disables them when planeShown is false or the
// index matches no plane. A null page means the page is looked up.
void BLEditor::RefreshWaterPage(HWND page, bool planeShown) {
    if (!page)
        page = GetPageWindow(WaterPageId);
    if (!page)
        return;
    const BLWaterPlane* plane = planeShown ? PlaneAt(m_iSelectedWater) : nullptr;
    EnableWindow(GetDlgItem(page, DeleteButton), plane ? TRUE : FALSE);
    for (int id : ValueControls)
        EnableWindow(GetDlgItem(page, id), plane ? TRUE : FALSE);
    // The old texts stay in the disabled boxes; with no plane selected, ApplyWaterPage does not
    // read them.
    if (!plane)
        return;
    SetBox(page, MinXBox, "%.5f", plane->fMinX);
    SetBox(page, MinZBox, "%.5f", plane->fMinZ);
    SetBox(page, MaxXBox, "%.5f", plane->fMaxX);
    SetBox(page, MaxZBox, "%.5f", plane->fMaxZ);
    SetBox(page, LevelBox, "%.5f", plane->fHeight);
    SetColorButton(GetDlgItem(page, ColorButton), PackColor(*plane));
    // The plane stores fractions and the page shows whole percent, cutting off the rest: 0.5 shows
    // as 50 and 0.255 as 25. Depth has no factor, so 12.7 shows as 12.
    const int color = static_cast<int>(plane->fColorIntensity * 100.0f);
    const int specular = static_cast<int>(plane->fSpecularIntensity * 100.0f);
    const int depth = static_cast<int>(plane->fDepthScale);
    SetBoxInt(page, ColorBox, color);
    SetSlider(page, ColorSlider, color);
    SetBoxInt(page, SpecularBox, specular);
    SetSlider(page, SpecularSlider, specular);
    SetBoxInt(page, DepthBox, depth);
    SetSlider(page, DepthSlider, depth);
}

// Writes every box to the selected plane, whichever one was left. This relies on RefreshWaterPage
// having filled them all from that same plane. An empty box stores 0.
void BLEditor::ApplyWaterPage() {
    HWND page = GetPageWindow(WaterPageId);
    BLWaterPlane* plane = PlaneAt(m_iSelectedWater);
    if (!page || !plane)
        return;
    plane->fHeight = BoxValue(page, LevelBox);
    plane->fMinX = BoxValue(page, MinXBox);
    plane->fMinZ = BoxValue(page, MinZBox);
    plane->fMaxX = BoxValue(page, MaxXBox);
    plane->fMaxZ = BoxValue(page, MaxZBox);
    // The box holds percent, so 50 is stored as 0.5. The slider is then set from the stored value
    // to keep the pair in step.
    plane->fColorIntensity = BoxValue(page, ColorBox) * 0.01f;
    SetSlider(page, ColorSlider, static_cast<int>(plane->fColorIntensity * 100.0f));
    plane->fSpecularIntensity = BoxValue(page, SpecularBox) * 0.01f;
    SetSlider(page, SpecularSlider, static_cast<int>(plane->fSpecularIntensity * 100.0f));
    plane->fDepthScale = BoxValue(page, DepthBox);
    SetSlider(page, DepthSlider, static_cast<int>(plane->fDepthScale));
}

// Adds a row and a plane together at the end, so existing rows keep their numbers and the
// selection stays valid. The new plane is not selected; it must be clicked before it can be
// edited.
void BLEditor::CreateWaterPlane(HWND page) {
    BLWater* water = Water();
    if (!water)
        return;
    char name[32];
    // The row count doubles as the new plane's index, which holds while rows and planes match one
    // to one: with two rows the new one is Plane 02.
    const int rows = static_cast<int>(SendDlgItemMessageA(page, PlaneList, LVM_GETITEMCOUNT, 0, 0));
    std::snprintf(name, sizeof name, "Plane %02d", rows);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = rows;
    item.pszText = name;
    SendDlgItemMessageA(page, PlaneList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    water->AddPlane(0.0f, 0.0f, 0.0f, 0.0f, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, 0.5f);
    // The new plane is expected at the end of the list, where its specular and depth values are
    // set; the page will show them as 50 and 0.
    BLWaterPlane& plane = water->m_Planes.back();
    plane.fSpecularIntensity = 0.5f;
    plane.fDepthScale = 0.0f;
}

void BLEditor::DeleteSelectedWaterPlane(HWND page) {
    BLWater* water = Water();
    // Also guards the erase below, which steps to the index without checking it.
    if (!water || !PlaneAt(m_iSelectedWater))
        return;
    // Visible planes point into the list: forget them before the plane goes.
    water->m_VisiblePlanes.clear();
    water->m_Planes.erase(std::next(water->m_Planes.begin(), m_iSelectedWater));
    // The old index would now name the following plane, or none, so it is dropped before the page
    // is rebuilt.
    m_iSelectedWater = -1;
    ResetWaterPage();
    // Nothing is selected any more: its values are not editable either.
    RefreshWaterPage(page, false);
}

void BLEditor::OnWaterPageCommand(HWND page, int code, int id, HWND control) {
    switch (id) {
    case MinXBox:
    case MinZBox:
    case MaxXBox:
    case MaxZBox:
    case LevelBox:
        // Typing only filters the text; the plane changes when the box loses focus, so a
        // half-typed number does not reach it.
        if (code == EN_CHANGE)
            FilterNumericEdit(control ? control : GetDlgItem(page, id));
        else if (code == EN_KILLFOCUS)
            ApplyWaterPage();
        break;
    case CreateButton:
        CreateWaterPlane(page);
        break;
    case DeleteButton:
        if (MessageBoxA(page, "Do you really want to delete water plane ?", "Warning !!!",
                        MB_YESNO | MB_ICONQUESTION) == IDYES)
            DeleteSelectedWaterPlane(page);
        break;
    case ColorButton: {
        BLWaterPlane* plane = PlaneAt(m_iSelectedWater);
        if (!plane)
            break;
        int r = 0, g = 0, b = 0;
        // On false the plane and the button keep their colour.
        if (!ChooseColor(PackColor(*plane), r, g, b))
            break;
        // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. The fourth component is set to 1 whatever
        // it was before.
        plane->vColor = D3DXVECTOR4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
        SetColorButton(GetDlgItem(page, ColorButton), PackColor(*plane));
        break;
    }
    default:
        break;
    }
}

// Handles mouse clicks in the plane list and ignores other notifications.
INT_PTR BLEditor::OnWaterPageNotify(HWND page, const NMHDR* header) {
    if (static_cast<int>(header->idFrom) != PlaneList || header->code != NM_CLICK)
        return 0;
    // Cleared first, so a click that leaves no row selected also ends editing: the search then
    // returns -1, PlaneAt gives null and the controls are disabled.
    m_iSelectedWater = -1;
    const int row = static_cast<int>(SendDlgItemMessageA(page, PlaneList, LVM_GETNEXTITEM,
                                                         static_cast<WPARAM>(-1), LVNI_SELECTED));
    const BLWaterPlane* plane = PlaneAt(row);
    if (plane) {
        m_iSelectedWater = row;
        // Moves the camera to the middle of the rectangle: from 100 to 300 the centre is 200. The
        // height passed is 0, not the plane's level.
        if (g_pWorldScene && g_pWorldScene->Camera())
            g_pWorldScene->Camera()->JumpTo(
                D3DXVECTOR3(plane->fMinX + (plane->fMaxX - plane->fMinX) / 2.0f, 0.0f,
                            plane->fMinZ + (plane->fMaxZ - plane->fMinZ) / 2.0f));
    }
    RefreshWaterPage(page, plane != nullptr);
    return 0;
}

// The reverse of ApplyWaterPage: slider positions go to the plane and then to the boxes, so a
// position of 50 stores 0.5 and shows 50. Without a selected plane nothing changes.
void BLEditor::OnWaterPageScroll(HWND page) {
    BLWaterPlane* plane = PlaneAt(m_iSelectedWater);
    if (!plane)
        return;
    const int color = SliderPos(page, ColorSlider);
    const int specular = SliderPos(page, SpecularSlider);
    const int depth = SliderPos(page, DepthSlider);
    plane->fColorIntensity = static_cast<float>(color) * 0.01f;
    plane->fSpecularIntensity = static_cast<float>(specular) * 0.01f;
    plane->fDepthScale = static_cast<float>(depth);
    SetBoxInt(page, ColorBox, color);
    SetBoxInt(page, SpecularBox, specular);
    SetBoxInt(page, DepthBox, depth);
}

// Takes the colour as PackColor lays it out and converts to and from COLORREF's opposite byte
// order. The outputs are written only when it returns true.
bool BLEditor::ChooseColor(std::uint32_t current, int& r, int& g, int& b) const {
    COLORREF custom[16] = {};
    CHOOSECOLORA request{};
    request.hwndOwner = m_hGameWindow;
    // COLORREF is 0x00BBGGRR.
    request.rgbResult =
        (current >> 24 & 0xFF) | (current >> 16 & 0xFF) << 8 | (current >> 8 & 0xFF) << 16;
    request.lpCustColors = custom;
    request.Flags = CC_RGBINIT;
    if (!ChooseColorA(&request))
        return false;
    // Red is the lowest byte here: 0x000080FF gives r 255, g 128 and b 0.
    r = static_cast<int>(request.rgbResult & 0xFF);
    g = static_cast<int>(request.rgbResult >> 8 & 0xFF);
    b = static_cast<int>(request.rgbResult >> 16 & 0xFF);
    return true;
}

// Fills a 32 by 32 image with one opaque colour. The shift drops the trailing FF byte and the mask
// makes room for alpha on top: 0xFF7F00FF becomes 0xFFFF7F00.
void BLEditor::SetColorButton(HWND button, std::uint32_t color) {
    if (!button)
        return;
    // 0xRRGGBBFF into the bitmap's 0xAARRGGBB pixels.
    const DWORD pixel = 0xFF000000u | (color >> 8 & 0x00FFFFFFu);
    const std::vector<DWORD> pixels(32 * 32, pixel);
    HBITMAP image = CreateBitmap32(32, 32, pixels.data());
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    DeleteObject(image);
}
