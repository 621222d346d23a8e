// The editor's dialog templates and bitmaps, written in code as a resource
// script would hold them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Editor/BL_Editor.h"
#include "Editor/Pages/BL_EditorDecalsPage.h"
#include "Editor/Pages/BL_EditorMapPage.h"
#include "Editor/Pages/BL_EditorObjectsPage.h"
#include "Editor/Pages/BL_EditorPSGroupsPage.h"
#include "Editor/Pages/BL_EditorTerrainPage.h"
#include "Editor/Pages/BL_EditorWaterPage.h"
#include "Editor/Pages/BL_EditorParticlesPage.h"

namespace {

// What an icon shows.
enum class Sign {
    Focus,     // a cross-hair
    Save,      // a disk
    Raise,     // an arrow up
    Lower,     // an arrow down
    Smooth,    // a wave laid flat
    Apply,     // a tick
    Add,       // a plus
    Duplicate, // two overlapping sheets
    Delete,    // a cross
    Move,      // arrows to four sides
    Rotate,    // a ring with an arrow head
    Scale,     // a small box in a large one
    Folder,    // a folder
    Model,     // a cube
    Erase,     // a minus
    Settings,  // three sliders
};

// A small drawn icon: a frame and a sign in one colour on a light ground.
std::vector<DWORD> Icon(int size, DWORD ink, Sign sign) {
    // Row after row, with pixel (x, y) at y * size + x, starting as an opaque light grey. The cast
    // makes the product a size_t before it is used as a length.
    std::vector<DWORD> pixels(static_cast<size_t>(size) * size, 0xFFE8E8E8u);
    // Points outside the icon are dropped, so a sign may overhang the edge without writing past
    // the vector.
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < size && y < size)
            pixels[static_cast<size_t>(y) * size + x] = ink;
    };
    // Steps once per pixel along the longer axis, which leaves no gaps; the other coordinate is
    // cut to a whole pixel. From (0, 0) to (4, 2) it sets (0, 0), (1, 0), (2, 1), (3, 1) and (4,
    // 2).
    auto line = [&](int x0, int y0, int x1, int y1) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        // Both ends are included. A line of one point has zero steps, so the divisor is held at 1
        // and that pixel is still set.
        for (int i = 0; i <= steps; ++i)
            set(x0 + (x1 - x0) * i / std::max(steps, 1), y0 + (y1 - y0) * i / std::max(steps, 1));
    };
    auto box = [&](int x0, int y0, int x1, int y1) {
        line(x0, y0, x1, y0);
        line(x0, y1, x1, y1);
        line(x0, y0, x0, y1);
        line(x1, y0, x1, y1);
    };
    box(0, 0, size - 1, size - 1);
    // The middle and the two margins that most signs are drawn from, b being the mirror of a. A
    // size of 24 gives m = 12, a = 6 and b = 17.
    const int m = size / 2, a = size / 4, b = size - size / 4 - 1;
    switch (sign) {
    case Sign::Focus:
        line(a, m, b, m);
        line(m, a, m, b);
        break;
    case Sign::Save:
        box(a, a, b, b);
        line(a + 2, a + 2, b - 2, a + 2);
        break;
    case Sign::Raise:
        // Rows count downwards, so a is the upper end of the shaft and both head strokes start
        // there. Lower starts them at b instead.
        line(m, a, m, b);
        line(m, a, a, m);
        line(m, a, b, m);
        break;
    case Sign::Lower:
        line(m, a, m, b);
        line(m, b, a, m);
        line(m, b, b, m);
        break;
    case Sign::Smooth:
        line(a, m, m - 2, m - 2);
        line(m - 2, m - 2, m + 2, m + 2);
        line(m + 2, m + 2, b, m);
        line(a, b, b, b);
        break;
    case Sign::Apply:
        line(a, m, m - 1, b - 1);
        line(m - 1, b - 1, b, a);
        break;
    case Sign::Add:
        line(a, m, b, m);
        line(m, a, m, b);
        // The second pair of strokes, one pixel over, makes the plus two pixels thick.
        line(a, m - 1, b, m - 1);
        line(m - 1, a, m - 1, b);
        break;
    case Sign::Duplicate:
        box(a - 2, a - 2, m + 2, m + 2);
        box(m - 2, m - 2, b + 2, b + 2);
        break;
    case Sign::Delete:
        line(a, a, b, b);
        line(a, b, b, a);
        line(a + 1, a, b, b - 1);
        line(a + 1, b, b, a + 1);
        break;
    case Sign::Move:
        line(a, m, b, m);
        line(m, a, m, b);
        // Sets the barbs of all four arrow heads together, one and two pixels back from each tip.
        for (int d = 1; d <= 2; ++d) {
            set(a + d, m - d), set(a + d, m + d), set(b - d, m - d), set(b - d, m + d);
            set(m - d, a + d), set(m + d, a + d), set(m - d, b - d), set(m + d, b - d);
        }
        break;
    case Sign::Rotate:
        for (int i = 0; i < 48; ++i) {
            const float t = 6.2831853f * static_cast<float>(i) / 48.0f;
            // Of 48 steps round the circle only the first 40 are set, leaving a gap of 60 degrees.
            // The head is drawn near angle zero, where the ring starts.
            if (i < 40)
                set(m + static_cast<int>(std::lround((m - a) * std::cos(t))),
                    m + static_cast<int>(std::lround((m - a) * std::sin(t))));
        }
        line(b, m, b - 2, m - 3);
        line(b, m, b + 2, m - 3);
        break;
    case Sign::Scale:
        box(a, a, b, b);
        box(a, m, m, b);
        line(m, m, b - 1, a + 1);
        break;
    case Sign::Folder:
        // Fixed pixel offsets instead of a, m and b: this sign and the cube are registered at 16
        // pixels, where the quarter margins would leave little room.
        box(2, 4, size - 3, size - 4);
        line(2, 3, size / 2 - 1, 3);
        break;
    case Sign::Model:
        // The front face; the strokes below carry its edges three pixels up and to the right for
        // depth.
        box(3, 6, size - 7, size - 3);
        line(3, 6, 6, 3);
        line(size - 7, 6, size - 4, 3);
        line(6, 3, size - 4, 3);
        line(size - 4, 3, size - 4, size - 6);
        line(size - 7, size - 3, size - 4, size - 6);
        break;
    case Sign::Erase:
        line(a, m, b, m);
        line(a, m - 1, b, m - 1);
        break;
    case Sign::Settings:
        for (int row : {a, m, b}) {
            line(a, row, b, row);
            // A knob three pixels wide on each slider, to the right on the middle row and to the
            // left on the other two.
            box(row == m ? b - 4 : a + 2, row - 1, row == m ? b - 2 : a + 4, row + 1);
        }
        break;
    }
    return pixels;
}

} // namespace

// Registers everything once per run; later calls return at the flag, which is set before the work
// begins.
void BLEditorRegisterResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    using K = DialogControlKind;
    DialogTemplate editor;
    editor.id = BLEditor::DialogId;
    editor.title = "Editor";
    editor.cx = 175;
    editor.cy = 500;
    // The two buttons end at y = 19 and the tab control starts at 21, so they sit above it. It
    // ends at 499, inside the height of 500.
    editor.controls = {
        {K::TabControl, BLEditor::TabControlId, "", 0, 21, 175, 478},
        {K::PushButton, BLEditor::FocusButtonId, "", 2, 1, 20, 18},
        {K::PushButton, BLEditor::SaveButtonId, "", 24, 1, 20, 18},
    };
    RegisterDialogTemplate(editor);
    // Every page gets a child template with no controls, narrower than the tab control that is 175
    // wide. The page functions called below run after this loop.
    for (const BLEditorPage& page : BLEditor::s_Pages) {
        DialogTemplate t;
        t.id = page.iDialogId;
        t.child = true;
        t.cx = 170;
        t.cy = 450;
        RegisterDialogTemplate(t);
    }
    BLEditorRegisterObjectsPage();
    BLEditorRegisterDecalsPage();
    BLEditorRegisterParticlesPageTemplate();
    BLEditorRegisterPSGroupsPageTemplate();
    BLEditorRegisterWaterPageTemplate();
    BLEditorRegisterMapPageTemplates();
    BLEditorRegisterTerrainPageTemplate();
    // Bitmaps 117..134: buttons and list images of the editor.
    struct Bitmap {
        int id;
        Sign sign;
    };
    // Some signs serve several ids: the tick is used for 122, 126 and 127, which the ink rule
    // below gives three different colours.
    const Bitmap bitmaps[] = {
        {117, Sign::Focus},  {118, Sign::Save},     {119, Sign::Raise},  {120, Sign::Lower},
        {121, Sign::Smooth}, {122, Sign::Apply},    {123, Sign::Add},    {124, Sign::Duplicate},
        {125, Sign::Delete}, {126, Sign::Apply},    {127, Sign::Apply},  {128, Sign::Move},
        {129, Sign::Rotate}, {130, Sign::Scale},    {131, Sign::Folder}, {132, Sign::Model},
        {133, Sign::Erase},  {134, Sign::Settings},
    };
    // Blue, green and red, picked by the id's remainder on division by 3: 117 gives 0 and blue,
    // 118 green, 119 red. Renumbering a bitmap therefore changes its colour.
    const DWORD inks[] = {0xFF1E50A0u, 0xFF208040u, 0xFFA03020u};
    for (const Bitmap& bitmap : bitmaps) {
        // The folder and the cube are 16 pixels square, the rest 24.
        const int size = bitmap.id == 131 || bitmap.id == 132 ? 16 : 24;
        // The size given for registration must be the one the icon was drawn with, since the
        // vector holds exactly size * size pixels, 576 for 24.
        RegisterBitmapResource(bitmap.id, size, size, Icon(size, inks[bitmap.id % 3], bitmap.sign));
    }
}
