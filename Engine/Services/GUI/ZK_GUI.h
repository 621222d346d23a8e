// The GUI manager: the GUI folder, the desktop of windows, the current window
// the factories and the GUI mouse work on, the most recent element of each
// kind, the event record the GUI mouse fills and the desktop's paint empties,
// and menus: script files run through the console's "run" at the next Render.
#pragma once

#include <cstdint>
#include <string>

#include "Services/GUI/ZK_GUIWindow.h"

namespace Zelkor {

class ZKGUIBitmap;
class ZKGUIBox;
class ZKGUICheckbox;
class ZKGUIEditBox;
class ZKGUIElement;
class ZKGUILine;
class ZKGUICombo;
class ZKGUIList;
class ZKGUIMouse;
class ZKGUISlider;
class ZKGUIText;
class ZKXFont;

class ZKGUI {
public:
    ZKGUI() = default;
    ~ZKGUI();
    ZKGUI(const ZKGUI&) = delete;
    ZKGUI& operator=(const ZKGUI&) = delete;

    void SetPath(const std::string& path) { Path = path; }

    // The window becomes the current one and joins the desktop.
    ZKGUIWindow* WindowCreate(const std::string& name);
    // Null (and no current window) when no window bears the name.
    ZKGUIWindow* SetCurrentWindow(const std::string& name);
    int WindowExists(const std::string& name) const;

    // The factories add to the current window and leave it current; without
    // a current window they make nothing and return null.
    ZKGUIBitmap* BitmapCreate(const std::string& name, const std::string& image, long x0, long y0,
                              long width, long height, long method, long scalableX, long scalableY,
                              bool unused);
    ZKGUIBox* BoxCreate(const std::string& name, long x0, long y0, long width, long height,
                        long scalableX, long scalableY);
    ZKGUIEditBox* EditBoxCreate(const std::string& name, long x0, long y0, long width, long height,
                                ZKXFont* font, long maximumLength);
    ZKGUILine* LineCreate(const std::string& name, long x0, long y0, long x1, long y1,
                          long scalableX, long scalableY);
    ZKGUIText* TextCreate(const std::string& name, const std::string& text,
                          const std::string& fontName, long x0, long y0, float fontScale);
    ZKGUICheckbox* CheckboxCreate(const std::string& name, const std::string& checkImage,
                                  const std::string& uncheckImage,
                                  const std::string& mouseOverImage, long x0, long y0, long width,
                                  long height, long method, long scalable);
    ZKGUIList* ListCreate(const std::string& name, const std::string& background,
                          const std::string& sliderBackground, const std::string& slider,
                          const std::string& scrollUp, const std::string& scrollUpSelected,
                          const std::string& scrollDown, const std::string& scrollDownSelected,
                          long x0, long y0, long width, long height, long buttonWidth,
                          long buttonHeight, long method, long method2, long scalable);
    ZKGUICombo* ComboCreate(const std::string& name, const std::string& listName,
                            const std::string& background, const std::string& expand,
                            const std::string& expandSelected, long x0, long y0, long width,
                            long height, long buttonWidth, long buttonHeight, long method,
                            long method2, long scalable);
    ZKGUISlider* SliderCreate(const std::string& name, const std::string& line,
                              const std::string& button, long x0, long y0, long width, long height,
                              long buttonWidth, long buttonHeight, long method, long scalable);

    // 1 when the current window's element of that name is selected.
    int GetCheckbox(const std::string& name) const;
    // Changes the text of the current window's text element of that name.
    void TextChange(const std::string& name, const std::string& text);

    // Requests the menu whose script (name + the script extension) exists in
    // the script folder; names with path separators are refused.
    void LoadMenuA(const std::string& name);
    // Runs a newly requested menu, then paints the desktop.
    void Render(float ticks);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    // Drops every pointer of the manager to an element that is going away.
    void Forget(const ZKGUIElement* element);
    // The same for a window.
    void Forget(const ZKGUIWindow* window);

    std::string LastScript;
    std::string CurrentMenu;
    std::string RequestedMenu;
    std::string Path; // the GUI folder, below the engine's start path
    ZKGUIDesktop Desktop;
    ZKGUIWindow* CurrentWindow = nullptr;
    ZKGUIMouse* Mouse = nullptr; // the owner's, updated by it every frame
    ZKGUIWindow* FirstWindow = nullptr;
    ZKGUIBitmap* LastBitmap = nullptr;
    ZKGUICheckbox* LastCheckbox = nullptr;
    ZKGUIText* LastText = nullptr;
    ZKGUIBox* LastBox = nullptr;
    ZKGUIEditBox* ActiveEditBox = nullptr;
    ZKGUILine* LastLine = nullptr;
    ZKGUISlider* LastSlider = nullptr;
    ZKGUIList* LastList = nullptr;
    ZKGUICombo* LastCombo = nullptr;
    ZKGUIElement* SelectedElement = nullptr;
    ZKGUIElement* Clicked = nullptr;
    ZKGUIElement* RightClicked = nullptr;
    ZKGUIElement* DoubleClicked = nullptr;
    std::int32_t RefCount = 0;
};

} // namespace Zelkor
