// The Decals page on the display: the path tool's defaults, its switch
// enabling the path controls, "Reset path", and switching tabs, which turns
// the tool off and empties the path.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "App/Shell/BL_GameApplication.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"

namespace DecalsPageDialogTestFile {
namespace {

bool Enabled(HWND page, int id) {
    auto* record = Platform::Dialogs::Find(GetDlgItem(page, id));
    return record && record->widget && gtk_widget_get_sensitive(record->widget);
}

void Click(HWND page, int id) {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

TEST(DecalsPageDialog, ThePathToolSwitchAndReset) {
    REQUIRE_DIALOG_DISPLAY();
    BLGameApplication app;
    BLEditor editor;
    editor.CreateEditorWindow(nullptr);
    HWND page = editor.GetPageWindow(4);
    ASSERT_NE(page, nullptr);
    char text[16] = {};
    const std::pair<int, const char*> defaults[] = {{1112, "0.0"}, {1113, "0.0"}, {1114, "1.0"}};
    for (const auto& [id, value] : defaults) {
        GetDlgItemTextA(page, id, text, sizeof text);
        EXPECT_STREQ(text, value);
        EXPECT_FALSE(Enabled(page, id));
    }

    CheckDlgButton(page, 1008, BST_CHECKED);
    Click(page, 1008);
    EXPECT_EQ(editor.m_bDecalPathTool, 1);
    for (int id : {1112, 1113, 1114, 1127, 1131, 1138})
        EXPECT_TRUE(Enabled(page, id)) << id;
    editor.m_DecalPath = {{0, 0, 0}, {100, 0, 0}};
    Click(page, 1138);
    EXPECT_TRUE(editor.m_DecalPath.empty());

    // Away to the Objects tab and back: the tool is off, the path empty.
    editor.m_DecalPath = {{0, 0, 0}};
    editor.SetActivePage(3);
    editor.SetActivePage(4);
    EXPECT_EQ(editor.m_bDecalPathTool, 0);
    EXPECT_TRUE(editor.m_DecalPath.empty());
    EXPECT_EQ(IsDlgButtonChecked(page, 1008), 0u);
    EXPECT_FALSE(Enabled(page, 1127));
}

} // namespace
} // namespace DecalsPageDialogTestFile
