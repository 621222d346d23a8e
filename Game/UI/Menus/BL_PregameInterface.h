// Stand-in: the pre-game interface; it holds the dialog elements the game
// interface's message box and input box show and hide (none are built yet),
// its two fonts, and the scroll effect of the intro and final scrolls, which
// it advances and draws in the scroll states.
#pragma once

#include <string>

#include "UI/Frame/SE_ScrolledEffect.h"

namespace Zelkor {
class ZKGUIElement;
class ZKGUIEditBox;
class ZKGUIWindow;
class ZKXFont;
} // namespace Zelkor

class BLPregameInterface {
public:
    BLPregameInterface() = default;
    ~BLPregameInterface();
    BLPregameInterface(const BLPregameInterface&) = delete;
    BLPregameInterface& operator=(const BLPregameInterface&) = delete;

    // Makes the two fonts (no windows yet).
    bool Create();
    // In the scroll states: the scroll advances by the step (game-clock
    // ticks) and is drawn.
    void Update(float step);
    // The screen becomes the interface state.
    void SetScreen(int screen);
    // The intro scroll (what the difficulty screen's OK starts) and the final
    // scroll.
    void StartIntroScroll();
    void StartFinalScroll();

    std::string m_sDialogText;
    int m_nDialogTextShown = 0;
    Zelkor::ZKGUIWindow* m_pDialogWindow = nullptr;
    Zelkor::ZKGUIElement* m_pBtnDialogOk = nullptr;
    Zelkor::ZKGUIElement* m_pBtnDialogCancel = nullptr;
    Zelkor::ZKGUIElement* m_pDialogBackground = nullptr;       // two buttons
    Zelkor::ZKGUIElement* m_pDialogBackgroundSingle = nullptr; // one button
    Zelkor::ZKGUIWindow* m_pEditWindow = nullptr;
    Zelkor::ZKGUIEditBox* m_pEditBox = nullptr;
    Zelkor::ZKXFont* m_pDialogFont = nullptr;
    Zelkor::ZKXFont* m_pEditFont = nullptr;
    SEScrolledEffect m_ScrollEffect;

private:
    void StartScroll(int state, const char* config);
};
