// The editor's dialog templates and bitmaps, written in code as a resource
// script would hold them.
#include "Editor/BL_Editor.h"
#include "Editor/Pages/BL_EditorDecalsPage.h"
#include "Editor/Pages/BL_EditorMapPage.h"
#include "Editor/Pages/BL_EditorObjectsPage.h"
#include "Editor/Pages/BL_EditorPSGroupsPage.h"
#include "Editor/Pages/BL_EditorTerrainPage.h"
#include "Editor/Pages/BL_EditorWaterPage.h"
#include "Editor/Pages/BL_EditorParticlesPage.h"

namespace {

// A small drawn icon: a frame and a sign in one colour on a light ground.
std::vector<DWORD> Icon(int size, DWORD ink, int sign) {
    std::vector<DWORD> pixels(static_cast<size_t>(size) * size, 0xFFE8E8E8u);
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < size && y < size)
            pixels[static_cast<size_t>(y) * size + x] = ink;
    };
    for (int i = 0; i < size; ++i) {
        set(i, 0);
        set(i, size - 1);
        set(0, i);
        set(size - 1, i);
    }
    const int m = size / 2;
    for (int i = size / 4; i < size - size / 4; ++i) {
        switch (sign) {
        case 0: // a cross-hair: focus
            set(i, m);
            set(m, i);
            break;
        case 1: // a disk shape: save
            set(i, size / 4);
            set(i, size - size / 4 - 1);
            set(size / 4, i);
            set(size - size / 4 - 1, i);
            break;
        default: // a diagonal
            set(i, i);
            break;
        }
    }
    return pixels;
}

} // namespace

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
    editor.controls = {
        {K::TabControl, BLEditor::TabControlId, "", 0, 21, 175, 478},
        {K::PushButton, BLEditor::FocusButtonId, "", 2, 1, 20, 18},
        {K::PushButton, BLEditor::SaveButtonId, "", 24, 1, 20, 18},
    };
    RegisterDialogTemplate(editor);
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
    const DWORD inks[] = {0xFF1E50A0u, 0xFF208040u, 0xFFA03020u};
    for (int id = 117; id <= 134; ++id) {
        const int size = id == 131 || id == 132 ? 16 : 24;
        RegisterBitmapResource(id, size, size,
                               Icon(size, inks[id % 3],
                                    id == 117   ? 0
                                    : id == 118 ? 1
                                                : 2));
    }
}
