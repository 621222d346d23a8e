// The GUI manager's bookkeeping: pointers into the windows are dropped when
// what they point to is destroyed.
#include "Services/GUI/ZK_GUI.h"

#include "Services/GUI/ZK_GUIControls.h"

namespace Zelkor {

ZKGUI::~ZKGUI() {
    Desktop.Close();
}

void ZKGUI::Forget(const ZKGUIElement* element) {
    if (!element)
        return;
    auto drop = [element](auto*& pointer) {
        if (pointer && static_cast<const ZKGUIElement*>(pointer) == element)
            pointer = nullptr;
    };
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
    if (CurrentWindow == window)
        CurrentWindow = nullptr;
    if (FirstWindow == window)
        FirstWindow = nullptr;
}

} // namespace Zelkor
