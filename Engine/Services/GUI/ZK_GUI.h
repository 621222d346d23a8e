// The GUI manager (first form): the GUI folder, the desktop of windows, the
// current window the factories and the GUI mouse work on, the most recent
// element of each kind, and the event record the GUI mouse fills and the
// desktop's paint empties. Menus and the factories come with the full manager.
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
class ZKGUIText;

class ZKGUI {
public:
    ZKGUI() = default;
    ~ZKGUI();
    ZKGUI(const ZKGUI&) = delete;
    ZKGUI& operator=(const ZKGUI&) = delete;

    void SetPath(const std::string& path) { Path = path; }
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
    ZKGUIWindow* FirstWindow = nullptr;
    ZKGUIBitmap* LastBitmap = nullptr;
    ZKGUICheckbox* LastCheckbox = nullptr;
    ZKGUIText* LastText = nullptr;
    ZKGUIBox* LastBox = nullptr;
    ZKGUIEditBox* ActiveEditBox = nullptr;
    ZKGUILine* LastLine = nullptr;
    ZKGUIElement* LastSlider = nullptr;
    ZKGUIElement* LastList = nullptr;
    ZKGUIElement* LastCombo = nullptr;
    ZKGUIElement* SelectedElement = nullptr;
    ZKGUIElement* Clicked = nullptr;
    ZKGUIElement* RightClicked = nullptr;
    ZKGUIElement* DoubleClicked = nullptr;
    std::int32_t RefCount = 0;
};

} // namespace Zelkor
