// The GUI manager: windows by name, the factories (and what they do without
// a current window), checkboxes and texts by name, and menus: a request runs
// the menu's script once at the next Render through the console's "run".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIList.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"

namespace GUIManagerTestFile {

namespace {

using namespace Zelkor;

int QuietBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

class GUIManagerTest : public ScriptFixture::ScriptTest {
protected:
    void SetUp() override {
        Previous = Platform::SetMessageBoxHook(QuietBox);
        ZK.String.Copy(ZK.FileSystem.StartPath, sizeof ZK.FileSystem.StartPath,
                       Folder.Path.c_str());
        ZK.Script.SetPath("Media\\Scripts");
    }
    void TearDown() override {
        ZK.GUI.Desktop.Close();
        Platform::SetMessageBoxHook(Previous);
    }
    // How many times the log says a script was run.
    long Runs(const std::string& file) {
        const std::vector<std::string> lines = Take();
        return std::count(lines.begin(), lines.end(), "Running Script: " + file);
    }
    TempFolder Folder;
    Platform::MessageBoxHook Previous = nullptr;
};

TEST_F(GUIManagerTest, ARequestedMenuRunsOnceAtTheNextRender) {
    TempFolder::Write("Media/Scripts/title.TXT", "void main() { Record(1); }");
    ZK.GUI.WindowCreate("old");
    ZK.GUI.LoadMenuA("title");
    EXPECT_EQ(ZK.GUI.RequestedMenu, "title");
    EXPECT_TRUE(Recorded.empty()) << "nothing runs before Render";
    ZK.GUI.Render(1.0f);
    EXPECT_EQ(Runs("title.TXT"), 1);
    EXPECT_EQ(Recorded, std::vector<float>{1});
    EXPECT_EQ(ZK.GUI.CurrentMenu, "title");
    EXPECT_EQ(ZK.GUI.CurrentWindow, nullptr) << "a menu starts without a window";
    EXPECT_EQ(ZK.GUI.LastScript, "title.TXT");
    ZK.GUI.Render(1.0f);
    ZK.GUI.LoadMenuA("title");
    ZK.GUI.Render(1.0f);
    EXPECT_EQ(Runs("title.TXT"), 0) << "the current menu again does nothing";
    EXPECT_EQ(Recorded.size(), 1u);
}

TEST_F(GUIManagerTest, MissingOrEscapingMenusAreIgnored) {
    TempFolder::Write("Media/title.TXT", "void main() { Record(1); }");
    for (const char* name : {"missing", "..\\title", "../title", "Scripts/../title", ""}) {
        ZK.GUI.LoadMenuA(name);
        EXPECT_EQ(ZK.GUI.RequestedMenu, "") << name;
    }
    ZK.GUI.Render(1.0f);
    EXPECT_TRUE(Take().empty()) << "nothing runs";
}

TEST_F(GUIManagerTest, AMenuThatFailsToCompileEmptiesBothNames) {
    TempFolder::Write("Media/Scripts/broken.TXT", "void main() { nonsense }");
    ZK.GUI.LoadMenuA("broken");
    ZK.GUI.Render(1.0f);
    const std::vector<std::string> lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to compile script"), lines.end());
    EXPECT_EQ(ZK.GUI.CurrentMenu, "");
    EXPECT_EQ(ZK.GUI.RequestedMenu, "");
    ZK.GUI.Render(1.0f);
    EXPECT_EQ(Runs("broken.TXT"), 0) << "not retried";
}

TEST_F(GUIManagerTest, TheMenuCommandRequestsAMenu) {
    TempFolder::Write("Media/Scripts/options.TXT", "void main() { Record(2); }");
    ZK.Console.InterpretCommand("menu options");
    EXPECT_EQ(ZK.GUI.RequestedMenu, "options");
    ZK.GUI.Render(1.0f);
    EXPECT_EQ(Recorded, std::vector<float>{2});
}

TEST_F(GUIManagerTest, WindowsAreFoundInAnyCase) {
    ZKGUIWindow* made = ZK.GUI.WindowCreate("MainMenu");
    EXPECT_EQ(ZK.GUI.CurrentWindow, made);
    EXPECT_EQ(made->Name, "mainmenu");
    ZKGUIWindow* other = ZK.GUI.WindowCreate("other");
    EXPECT_EQ(ZK.GUI.CurrentWindow, other);
    EXPECT_EQ(ZK.GUI.SetCurrentWindow("MAINMENU"), made);
    EXPECT_EQ(ZK.GUI.CurrentWindow, made);
    EXPECT_EQ(ZK.GUI.WindowExists("Other"), 1);
    EXPECT_EQ(ZK.GUI.WindowExists("none"), 0);
    EXPECT_EQ(ZK.GUI.SetCurrentWindow("none"), nullptr);
    EXPECT_EQ(ZK.GUI.CurrentWindow, nullptr);
}

TEST_F(GUIManagerTest, FactoriesFillTheCurrentWindowAndLeaveItCurrent) {
    ZKGUIWindow* window = ZK.GUI.WindowCreate("w");
    ZKGUIBitmap* bitmap = ZK.GUI.BitmapCreate("b", "", 1, 2, 3, 4, 10, 0, 0, true);
    EXPECT_EQ(ZK.GUI.LastBitmap, bitmap);
    ZKGUIBox* box = ZK.GUI.BoxCreate("x", 1, 2, 3, 4, 0, 0);
    EXPECT_EQ(ZK.GUI.LastBox, box);
    ZKGUIEditBox* edit = ZK.GUI.EditBoxCreate("e", 1, 2, 3, 4, nullptr, 10);
    ZKGUILine* line = ZK.GUI.LineCreate("l", 1, 2, 3, 4, 0, 0);
    ZKGUIText* text = ZK.GUI.TextCreate("t", "hello", "none.pft", 1, 2, 1.0f);
    ZKGUICheckbox* check = ZK.GUI.CheckboxCreate("c", "", "", "", 1, 2, 3, 4, 10, 0);
    ZKGUISlider* slider = ZK.GUI.SliderCreate("s", "", "", 1, 2, 3, 4, 5, 6, 10, 0);
    EXPECT_EQ(ZK.GUI.ActiveEditBox, edit);
    EXPECT_EQ(ZK.GUI.LastLine, line);
    EXPECT_EQ(ZK.GUI.LastText, text);
    EXPECT_EQ(ZK.GUI.LastCheckbox, check);
    EXPECT_EQ(ZK.GUI.LastSlider, slider);
    EXPECT_EQ(ZK.GUI.CurrentWindow, window);
    for (ZKGUIElement* element :
         std::vector<ZKGUIElement*>{bitmap, box, edit, line, text, check, slider}) {
        EXPECT_EQ(element->Window, window);
        EXPECT_EQ(std::count(window->Elements.begin(), window->Elements.end(), element), 1);
    }
}

TEST_F(GUIManagerTest, WithoutACurrentWindowTheFactoriesMakeNothing) {
    ASSERT_EQ(ZK.GUI.CurrentWindow, nullptr);
    const std::int32_t elements = ZKGUIElement::VBRefCounter;
    EXPECT_EQ(ZK.GUI.BitmapCreate("b", "", 1, 2, 3, 4, 10, 0, 0, false), nullptr);
    EXPECT_EQ(ZK.GUI.BoxCreate("x", 1, 2, 3, 4, 0, 0), nullptr);
    EXPECT_EQ(ZK.GUI.EditBoxCreate("e", 1, 2, 3, 4, nullptr, 10), nullptr);
    EXPECT_EQ(ZK.GUI.LineCreate("l", 1, 2, 3, 4, 0, 0), nullptr);
    EXPECT_EQ(ZK.GUI.TextCreate("t", "x", "none.pft", 1, 2, 1.0f), nullptr);
    EXPECT_EQ(ZK.GUI.CheckboxCreate("c", "", "", "", 1, 2, 3, 4, 10, 0), nullptr);
    EXPECT_EQ(ZK.GUI.ListCreate("l", "", "", "", "", "", "", "", 0, 0, 9, 9, 2, 2, 1, 1, 0),
              nullptr);
    EXPECT_EQ(ZK.GUI.ComboCreate("c", "l", "", "", "", 0, 0, 9, 9, 2, 2, 1, 1, 0), nullptr);
    EXPECT_EQ(ZK.GUI.SliderCreate("s", "", "", 1, 2, 3, 4, 5, 6, 10, 0), nullptr);
    EXPECT_EQ(ZKGUIElement::VBRefCounter, elements);
    EXPECT_EQ(ZK.GUI.GetCheckbox("c"), 0);
    ZK.GUI.TextChange("t", "x");
}

TEST_F(GUIManagerTest, CheckboxesAndTextsByName) {
    ZK.GUI.WindowCreate("w");
    int sound = 1;
    ZK.Vars.Register("sound", ZK_VAR_INTEGER, &sound, "");
    ZKGUICheckbox* check = ZK.GUI.CheckboxCreate("Sound", "", "", "", 1, 2, 3, 4, 10, 0);
    check->SetVariable("sound");
    EXPECT_EQ(ZK.GUI.GetCheckbox("sound"), 0) << "before a paint";
    check->Selected = 1; // what a paint with a texture makes of the variable
    EXPECT_EQ(ZK.GUI.GetCheckbox("SOUND"), 1);
    EXPECT_EQ(ZK.GUI.GetCheckbox("nothing"), 0);
    ZK.Vars.UnRegister("sound");

    ZKGUIText* text = ZK.GUI.TextCreate("Score", "0", "none.pft", 1, 2, 1.0f);
    ZK.GUI.LastText = nullptr;
    ZK.GUI.TextChange("score", "42");
    EXPECT_EQ(text->Text, "42");
    EXPECT_EQ(ZK.GUI.LastText, text);
    ZK.GUI.TextChange("sound", "not a text");
    EXPECT_EQ(ZK.GUI.LastText, text) << "a checkbox is left alone";
    EXPECT_EQ(check->Name, "sound");
}

} // namespace

} // namespace GUIManagerTestFile
