// The Objects page on the display: the model tree read from a test-made
// folder tree, choosing a model or a folder, the transform radio buttons with
// nothing selected, the brush switch and the generation dialog's values.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

bool IsWindowEnabled(HWND control) {
    auto* record = Platform::Dialogs::Find(control);
    return record && record->widget && gtk_widget_get_sensitive(record->widget);
}

class ObjectsPageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // As the game sets it from its program's path: with a backslash.
        g_GameSettings.SetRootFromProgramPath(Folder.Path + "/bin/Veltara");
        for (const char* file :
             {"Media/ZKO/Rocks/a.ZKO", "Media/ZKO/Rocks/b.x", "Media/ZKO/Rocks/Thumbs.xml",
              "Media/ZKO/Rocks/c.dds", "Media/ZKO/.svn/z.zko", "Media/CHR/ChineseInfantry.x"}) {
            fs::create_directories((fs::path(Folder.Path) / file).parent_path());
            std::ofstream(fs::path(Folder.Path) / file) << "x";
        }
    }

    TempFolder Folder;
    BLGameApplication App;
};

TEST_F(ObjectsPageDialog, TheTreeListsOnlyModelsAndTheRadiosSetTheTool) {
    REQUIRE_DIALOG_DISPLAY();
    BLEditor editor;
    editor.CreateEditorWindow(nullptr);
    HWND page = editor.GetPageWindow(3);
    ASSERT_NE(page, nullptr);
    // One folder item and its two models; the data is "folder/file".
    EXPECT_EQ(SendDlgItemMessageA(page, 1099, TVM_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageA(page, 1089, TVM_GETCOUNT, 0, 0), 1);
    ASSERT_EQ(editor.m_ModelPaths.size(), 2u);
    EXPECT_STREQ(editor.m_ModelPaths[0], "Rocks/a.ZKO");
    EXPECT_STREQ(editor.m_ModelPaths[1], "Rocks/b.x");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1101)));

    // Rotate with nothing selected: the tool changes all the same.
    CheckDlgButton(page, 1118, BST_UNCHECKED);
    CheckDlgButton(page, 1044, BST_CHECKED);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1044, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1044)));
    EXPECT_EQ(editor.m_iTransformFlags & (8 | 16 | 32), 16);

    // The brush: on enables its controls, a call from code clears the box.
    CheckDlgButton(page, 1120, BST_CHECKED);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1120, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1120)));
    EXPECT_EQ(editor.m_bGenerationBrush, 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1121)));
    editor.SetMultiAddMode(nullptr, false);
    EXPECT_EQ(editor.m_bGenerationBrush, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 1120), 0u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1121)));

    // The generation dialog shows the settings and reads them back.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1115, BN_CLICKED), 0);
    HWND generation = editor.m_hGenerationDialog;
    ASSERT_NE(generation, nullptr);
    char text[32] = {};
    GetDlgItemTextA(generation, 1123, text, sizeof text);
    EXPECT_STREQ(text, "360.00000");
    SetDlgItemTextA(generation, 1111, "2.5");
    SendMessageA(generation, WM_COMMAND, MAKEWPARAM(1111, EN_KILLFOCUS), 0);
    EXPECT_EQ(editor.m_fMaxObjectSize, 2.5f);
    DestroyWindow(generation);
    editor.m_hGenerationDialog = nullptr;
}

} // namespace
