// Small operations on the pre-game screens' GUI elements, shared by the
// screens' source files.
#pragma once

#include "Services/GUI/ZK_GUIControls.h"

namespace PregameElements {

inline void Show(Zelkor::ZKGUIElement* element, bool visible) {
    if (element)
        element->Visible = visible ? 1 : 0;
}

// A check lives in the button's checked flag: the GUI mouse rewrites the
// selected flag (hover) every frame, which would drop a choice on the way to OK.
inline void Check(Zelkor::ZKGUICheckbox* box, bool checked) {
    if (box)
        box->Ticked = checked ? 1 : 0;
}

inline bool IsChecked(const Zelkor::ZKGUICheckbox* box) {
    return box && box->Ticked != 0;
}

// Shown and not fading out (a hidden checkbox or bitmap fades with a
// negative speed while it still paints).
inline bool IsShown(const Zelkor::ZKGUIElement* element) {
    if (!element || !element->Visible)
        return false;
    if (const auto* box = dynamic_cast<const Zelkor::ZKGUICheckbox*>(element))
        return box->FadeSpeed >= 0.0f;
    if (const auto* bitmap = dynamic_cast<const Zelkor::ZKGUIBitmap*>(element))
        return bitmap->FadeSpeed >= 0.0f;
    return true;
}

inline bool IsHovered(const Zelkor::ZKGUIElement* element) {
    const auto* box = dynamic_cast<const Zelkor::ZKGUICheckbox*>(element);
    return box && box->MouseOver != 0;
}

} // namespace PregameElements
