// The editor's pages on a level the game loaded: the scene loader's refresh
// reaches the Terrain and Map pages although the dialog is made only when the
// editor is first entered; a page's control moved by hand (through its widget,
// as a click does) changes its own value and nothing else of the scene; and
// visiting every page of every campaign level saves the scene unchanged.
#include "Game/Foundation/Data/GameLevel.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Dialogs/Dialogs.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"

namespace EditorLevelPagesTestFile {

namespace {

namespace fs = std::filesystem;

std::string Text(HWND page, int id) {
    char text[128] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

GtkWidget* Widget(HWND window) {
    auto* record = Platform::Dialogs::Find(window);
    return record ? record->widget : nullptr;
}

// The lines of one text that the other does not hold at the same place.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    std::istringstream a(before), b(after);
    std::vector<std::string> changed;
    std::string left, right, previous;
    while (true) {
        const bool more = static_cast<bool>(std::getline(a, left));
        const bool moreAfter = static_cast<bool>(std::getline(b, right));
        if (!more && !moreAfter)
            break;
        if (!more || !moreAfter || left != right)
            changed.push_back((moreAfter ? right : "(gone) " + left) + " after " + previous);
        previous = moreAfter ? right : left;
    }
    return changed;
}

class EditorLevelPages : public GameLevel::Fixture {
protected:
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        StartServices();
        StartDevice();
        g_GameSettings.EditorKeysEnabled = 1;
    }
    ~EditorLevelPages() override { ClearDialogAnswers(); }

    // The level loaded as the game loads it, then Ctrl+F2's switch.
    void Open(BLEditor& editor, const std::string& level) {
        App.LoadLevelSynch(level, false);
        ASSERT_TRUE(App.m_bLevelLoaded);
        editor.EnterWorldEditMode();
        ASSERT_NE(editor.GetDialog(), nullptr);
    }
    // The scene as the game holds it once it runs: the sky's first update
    // (here, its first save) respells the fog colour with red repeated in
    // the low byte, which the fog ignores. Saved and compared after that.
    std::string SaveSettled(const std::string& name) {
        Save(name + "-first");
        return Save(name);
    }
    std::string Save(const std::string& name) {
        const std::string path = Folders.Temp.Path + "/" + name + "/scene.xml";
        fs::create_directories(fs::path(path).parent_path());
        DialogAnswer answer;
        answer.kind = DialogAnswer::Kind::File;
        answer.path = path;
        PushDialogAnswer(answer);
        g_pBLEditor->SaveSceneAs();
        return GameLevel::ReadFile(path);
    }
    // A designer's click on another tab.
    static void ShowTab(BLEditor& editor, int index) {
        GtkWidget* tabs = Widget(GetDlgItem(editor.GetDialog(), BLEditor::TabControlId));
        ASSERT_NE(tabs, nullptr);
        gtk_notebook_set_current_page(GTK_NOTEBOOK(tabs), index);
    }
    // A designer's drag of a trackbar to a position.
    static void Slide(HWND page, int trackbar, int position) {
        GtkWidget* widget = Widget(GetDlgItem(page, trackbar));
        ASSERT_NE(widget, nullptr);
        gtk_range_set_value(GTK_RANGE(widget), position);
    }
    static void Click(HWND page, int button) {
        GtkWidget* widget = Widget(GetDlgItem(page, button));
        ASSERT_NE(widget, nullptr);
        gtk_button_clicked(GTK_BUTTON(widget));
    }
    static LRESULT Pos(HWND page, int trackbar) {
        return SendDlgItemMessageA(page, trackbar, TBM_GETPOS, 0, 0);
    }
};

TEST_F(EditorLevelPages, TheTerrainAndMapPagesShowTheLoadedLevel) {
    BLEditor editor;
    Open(editor, "level02");
    HWND terrain = editor.GetPageWindow(2);
    HWND map = editor.GetPageWindow(1);
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(map, nullptr);
    // Layer 0 of level02: wraps of 48, grass; scales 12 and 625.
    for (int trackbar : {1025, 1027, 1040, 1048})
        EXPECT_EQ(Pos(terrain, trackbar), 4800) << trackbar;
    EXPECT_EQ(Text(terrain, 1026), "4800");
    EXPECT_EQ(Text(terrain, 1038), "DiffuseMap\nGrass.dds");
    EXPECT_EQ(Text(terrain, 1039), "NormalMap\nGrass_n.dds");
    EXPECT_EQ(Text(terrain, 1029), "12");
    EXPECT_EQ(Text(terrain, 1031), "625");
    // The sun of level02 stands at 0, 35, 40; its global light is 1.
    EXPECT_EQ(Pos(map, 1050), 0);
    EXPECT_EQ(Pos(map, 1016), 35);
    EXPECT_EQ(Pos(map, 1020), 40);
    EXPECT_EQ(Text(map, 1027), "40");
    EXPECT_EQ(Pos(map, 1032), 100);
}

TEST_F(EditorLevelPages, AControlMovedChangesItsOwnValueAndNothingElse) {
    BLEditor editor;
    Open(editor, "level02");
    const std::string before = SaveSettled("before");
    ASSERT_FALSE(before.empty());
    HWND terrain = editor.GetPageWindow(2);
    HWND map = editor.GetPageWindow(1);

    // The brush belongs to the editor, not to the level.
    ShowTab(editor, 1);
    Slide(terrain, 1016, 526);
    EXPECT_EQ(editor.m_Brush.fRadius, 526.0f);
    Click(terrain, 1045); // the scale boxes as the level filled them
    EXPECT_EQ(g_pBLTerrain->m_pTerrain->HeightScale, 12.0f);
    EXPECT_EQ(g_pBLTerrain->m_pTerrain->WorldScale, 625);
    const std::vector<std::string> brush = ChangedLines(before, Save("brush"));
    EXPECT_TRUE(brush.empty()) << brush.size() << " lines changed, first: " << brush[0];

    // One wrap of layer 0 moved: that wrap alone.
    Slide(terrain, 1025, 5000);
    const std::vector<std::string> wrap = ChangedLines(before, Save("wrap"));
    ASSERT_EQ(wrap.size(), 1u) << wrap[0];
    EXPECT_NE(wrap[0].find("UVWrap x=\"50\" y=\"48\" z=\"48\" w=\"48\""), std::string::npos)
        << wrap[0];
    const BLTerrainLayer& layer = g_pBLTerrain->m_Layers[0];
    EXPECT_EQ(layer.vUVWrap, D3DXVECTOR4(50.0f, 48.0f, 48.0f, 48.0f));

    // The sun turned about x: the rotation's x alone.
    ShowTab(editor, 0);
    Slide(map, 1050, 10);
    const std::vector<std::string> sun = ChangedLines(before, Save("sun"));
    ASSERT_EQ(sun.size(), 2u); // the wrap above and the sun
    EXPECT_NE(sun[1].find("SunRotation x=\"10\" y=\"35\" z=\"40\""), std::string::npos) << sun[1];
}

// Every campaign level and level60: the editor entered, every tab visited,
// nothing moved, and the scene saved as it was without the editor.
class EditorLevelRoundTrip : public EditorLevelPages,
                             public testing::WithParamInterface<const char*> {};

TEST_P(EditorLevelRoundTrip, VisitingEveryPageChangesNothing) {
    BLEditor editor;
    App.LoadLevelSynch(GetParam(), false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    const std::string before = SaveSettled("before");
    ASSERT_FALSE(before.empty());
    editor.EnterWorldEditMode();
    ASSERT_NE(editor.GetDialog(), nullptr);
    for (int tab = 0; tab < BLEditor::PageCount; ++tab)
        ShowTab(editor, tab);
    ShowTab(editor, 0);
    editor.EnterGameMode();
    const std::vector<std::string> changed = ChangedLines(before, Save("after"));
    EXPECT_TRUE(changed.empty()) << changed.size() << " lines changed, first: " << changed[0];
}

INSTANTIATE_TEST_SUITE_P(Campaign, EditorLevelRoundTrip,
                         testing::Values("level01", "level02", "level03", "level04", "level05",
                                         "level06", "level07", "level08", "level09", "level10",
                                         "level11", "level12", "level13", "level14", "level60"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace

} // namespace EditorLevelPagesTestFile
