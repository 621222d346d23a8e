// The GUI manager: windows by name, the factories that fill the current
// window, menus started through the console's "run" at the next Render, and
// the bookkeeping that drops pointers to windows and elements that are gone.
#include "Services/GUI/ZK_GUI.h"

#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIList.h"

namespace Zelkor {

// Keeps one window current and lets the factories fill it, so a script first creates or selects a
// window and then makes its elements. The pointers to the newest elements and to the mouse's
// targets are plain borrowed pointers, which stay valid only because both Forget overloads null
// them when an element or window goes. A menu change is split in two: LoadMenuA only records a
// name, and Render later runs the script and paints. Lookups by name act on the current window
// alone and treat a missing window like a missing element.
ZKGUI::~ZKGUI() {
    // Closing in the destructor body, before the members are destroyed, keeps the names and
    // pointers of this object alive while the windows go.
    Desktop.Close();
}

ZKGUIWindow* ZKGUI::WindowCreate(const std::string& name) {
    auto* window = new ZKGUIWindow();
    window->Initialize(name);
    Desktop.AddWindow(window);
    return window;
}

ZKGUIWindow* ZKGUI::SetCurrentWindow(const std::string& name) {
    // A miss is stored too: the former window is deselected, and the factories then return null
    // until another window is selected.
    CurrentWindow = Desktop.FindWindowA(name);
    return CurrentWindow;
}

int ZKGUI::WindowExists(const std::string& name) const {
    // Looks the name up without touching CurrentWindow, so a script can test for a window in the
    // middle of filling another.
    return Desktop.FindWindowA(name) ? 1 : 0;
}

ZKGUIBitmap* ZKGUI::BitmapCreate(const std::string& name, const std::string& image, long x0,
                                 long y0, long width, long height, long method, long scalableX,
                                 long scalableY, bool) {
    // Tested before the allocation, so a refused call leaves no element behind and LastBitmap
    // unchanged.
    if (!CurrentWindow)
        return nullptr;
    auto* bitmap =
        new ZKGUIBitmap(name, image, x0, y0, width, height, method, scalableX, scalableY, false);
    LastBitmap = bitmap;
    // A bitmap does not join a window in its constructor, so it is added here; without this call
    // no window would hold it.
    CurrentWindow->AddElement(bitmap);
    return bitmap;
}

ZKGUIBox* ZKGUI::BoxCreate(const std::string& name, long x0, long y0, long width, long height,
                           long scalableX, long scalableY) {
    if (!CurrentWindow)
        return nullptr;
    auto* box = new ZKGUIBox(name, x0, y0, width, height, scalableX, scalableY);
    LastBox = box;
    CurrentWindow->AddElement(box);
    return box;
}

ZKGUIEditBox* ZKGUI::EditBoxCreate(const std::string& name, long x0, long y0, long width,
                                   long height, ZKXFont* font, long maximumLength) {
    if (!CurrentWindow)
        return nullptr;
    auto* edit = new ZKGUIEditBox(name, x0, y0, width, height, font, maximumLength);
    // The newest edit box replaces the former one as the active box; Forget clears the pointer
    // when the box goes.
    ActiveEditBox = edit;
    CurrentWindow->AddElement(edit);
    return edit;
}

ZKGUILine* ZKGUI::LineCreate(const std::string& name, long x0, long y0, long x1, long y1,
                             long scalableX, long scalableY) {
    if (!CurrentWindow)
        return nullptr;
    // Unlike the box, a line takes its two end points, not a position with a width and height.
    auto* line = new ZKGUILine(name, x0, y0, x1, y1, scalableX, scalableY);
    LastLine = line;
    CurrentWindow->AddElement(line);
    return line;
}

// The texts, checkboxes and composites add themselves to the current window.
ZKGUIText* ZKGUI::TextCreate(const std::string& name, const std::string& text,
                             const std::string& fontName, long x0, long y0, float fontScale) {
    // The guard has to stand before the constructor, because the constructor itself adds the text
    // to the current window.
    if (!CurrentWindow)
        return nullptr;
    // No AddElement here or in the four factories below: the element has already joined the window
    // and would be added a second time.
    LastText = new ZKGUIText(name, text, fontName, x0, y0, fontScale);
    return LastText;
}

ZKGUICheckbox* ZKGUI::CheckboxCreate(const std::string& name, const std::string& checkImage,
                                     const std::string& uncheckImage,
                                     const std::string& mouseOverImage, long x0, long y0,
                                     long width, long height, long method, long scalable) {
    if (!CurrentWindow)
        return nullptr;
    LastCheckbox = new ZKGUICheckbox(name, checkImage, uncheckImage, mouseOverImage, x0, y0, width,
                                     height, method, scalable);
    return LastCheckbox;
}

ZKGUIList* ZKGUI::ListCreate(const std::string& name, const std::string& background,
                             const std::string& sliderBackground, const std::string& slider,
                             const std::string& scrollUp, const std::string& scrollUpSelected,
                             const std::string& scrollDown, const std::string& scrollDownSelected,
                             long x0, long y0, long width, long height, long buttonWidth,
                             long buttonHeight, long method, long method2, long scalable) {
    if (!CurrentWindow)
        return nullptr;
    LastList = new ZKGUIList(name, background, sliderBackground, slider, scrollUp, scrollUpSelected,
                             scrollDown, scrollDownSelected, x0, y0, width, height, buttonWidth,
                             buttonHeight, method, method2, scalable);
    return LastList;
}

ZKGUICombo* ZKGUI::ComboCreate(const std::string& name, const std::string& listName,
                               const std::string& background, const std::string& expand,
                               const std::string& expandSelected, long x0, long y0, long width,
                               long height, long buttonWidth, long buttonHeight, long method,
                               long method2, long scalable) {
    if (!CurrentWindow)
        return nullptr;
    LastCombo = new ZKGUICombo(name, listName, background, expand, expandSelected, x0, y0, width,
                               height, buttonWidth, buttonHeight, method, method2, scalable);
    return LastCombo;
}

ZKGUISlider* ZKGUI::SliderCreate(const std::string& name, const std::string& line,
                                 const std::string& button, long x0, long y0, long width,
                                 long height, long buttonWidth, long buttonHeight, long method,
                                 long scalable) {
    if (!CurrentWindow)
        return nullptr;
    LastSlider = new ZKGUISlider(name, line, button, x0, y0, width, height, buttonWidth,
                                 buttonHeight, method, scalable);
    return LastSlider;
}

int ZKGUI::GetCheckbox(const std::string& name) const {
    const ZKGUIElement* element = CurrentWindow ? CurrentWindow->FindElement(name) : nullptr;
    // The kind of the element is not checked, so any selected element of that name gives 1. A 0
    // can mean unselected, no such element or no current window.
    return element && element->Selected ? 1 : 0;
}

void ZKGUI::TextChange(const std::string& name, const std::string& text) {
    ZKGUIElement* element = CurrentWindow ? CurrentWindow->FindElement(name) : nullptr;
    // The cast of a null element is null as well, so the test below needs both pointers to tell
    // "not found" from "found, but not a text".
    auto* found = dynamic_cast<ZKGUIText*>(element);
    // An element of another kind is left alone.
    if (element && !found)
        return;
    // A name that is not found sets LastText to null, while an element of another kind has
    // returned above and leaves LastText as it was.
    LastText = found;
    if (found)
        found->Change(text);
}

void ZKGUI::LoadMenuA(const std::string& name) {
    // A menu is a file of the script folder: a name that reaches elsewhere is refused.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
        return;
    // No dot is put between the two parts, so the default extension has to bring its own.
    const std::string file = name + ZK.Script.DefaultExtension;
    // The script path is entered from the start path, so the result does not depend on the folder
    // an earlier call left current.
    ZK.FileSystem.GoStartPath();
    ZK.FileSystem.ChangeDir(ZK.Script.Path);
    // When the file is missing, an earlier request stays in place. Nothing runs here; Render picks
    // the name up.
    if (ZK.FileSystem.FileExists(file))
        RequestedMenu = name;
}

void ZKGUI::Render(float ticks) {
    // Each request runs once: with CurrentMenu "a" and RequestedMenu "b" the script of "b" runs,
    // the names become equal and later frames skip this block. Requesting "b" again while it is
    // current does not rerun it.
    if (CurrentMenu != RequestedMenu && !RequestedMenu.empty()) {
        ZK.FileSystem.GoStartPath();
        ZK.FileSystem.ChangeDir(ZK.Script.Path);
        // Cleared so that the new script cannot add elements to the previous menu's window before
        // it creates or selects its own.
        CurrentWindow = nullptr;
        // Set before the run: a script that requests another menu then leaves the two names
        // different, and the next Render runs that one. Setting it afterwards would mark the new
        // request as already done.
        CurrentMenu = RequestedMenu;
        // A failing run empties both names, so the menu is not retried.
        ZK.Console.InterpretCommand("run " + RequestedMenu + ZK.Script.DefaultExtension);
    }
    // Painted after the script, so windows made by a new menu can appear in the same frame.
    Desktop.Paint(ticks);
}

void ZKGUI::Forget(const ZKGUIElement* element) {
    if (!element)
        return;
    // Takes the pointer by reference to null the member itself. The cast to the base makes
    // pointers of different element types comparable, and it needs their full definitions, hence
    // the control and list headers above.
    auto drop = [element](auto*& pointer) {
        if (pointer && static_cast<const ZKGUIElement*>(pointer) == element)
            pointer = nullptr;
    };
    // No early exit after a match, since one element can sit in several members: a new bitmap is
    // in both LastBitmap and SelectedElement.
    drop(LastBitmap);
    drop(LastCheckbox);
    drop(LastText);
    drop(LastBox);
    drop(ActiveEditBox);
    drop(LastLine);
    drop(LastSlider);
    drop(LastList);
    drop(LastCombo);
    drop(SelectedElement);
    drop(Clicked);
    drop(RightClicked);
    drop(DoubleClicked);
}

void ZKGUI::Forget(const ZKGUIWindow* window) {
    // Needs no null test: a null argument could only match a pointer that is already null.
    if (CurrentWindow == window)
        CurrentWindow = nullptr;
    if (FirstWindow == window)
        FirstWindow = nullptr;
}

} // namespace Zelkor
