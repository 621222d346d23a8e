// Stand-in: the pre-game interface; it only holds the dialog elements the game
// interface's message box and input box show and hide (none are built yet) and
// the scroll effect of the intro and final scrolls.
#pragma once

#include <string>

#include "UI/Frame/SE_ScrolledEffect.h"

namespace Zelkor {
class ZKGUIElement;
class ZKGUIEditBox;
class ZKGUIWindow;
} // namespace Zelkor

class BLPregameInterface {
public:
    std::string m_sDialogText;
    int m_nDialogTextShown = 0;
    Zelkor::ZKGUIWindow* m_pDialogWindow = nullptr;
    Zelkor::ZKGUIElement* m_pBtnDialogOk = nullptr;
    Zelkor::ZKGUIElement* m_pBtnDialogCancel = nullptr;
    Zelkor::ZKGUIElement* m_pDialogBackground = nullptr;       // two buttons
    Zelkor::ZKGUIElement* m_pDialogBackgroundSingle = nullptr; // one button
    Zelkor::ZKGUIWindow* m_pEditWindow = nullptr;
    Zelkor::ZKGUIEditBox* m_pEditBox = nullptr;
    SEScrolledEffect m_ScrollEffect;
};
