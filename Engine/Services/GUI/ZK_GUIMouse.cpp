// The GUI mouse: once a frame it hit-tests the current window's elements (those
// shown and not fading out) against the window-message mouse, records selection and clicks in the
// GUI manager (the desktop delivers them) and moves a dragged element.
#include <algorithm>

#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"

namespace Zelkor {

namespace {

bool HasClick(const ZKGUIElement* element) {
    return element->OnClick || (element->OnClickScript && *element->OnClickScript);
}

// An element fading out is on its way off the screen: it answers the mouse no
// more, so a page that replaces it at the same place takes the clicks at once.
bool FadingOut(const ZKGUIElement* element) {
    if (element->FadeFlags & ZKGUIElement::FadeCheckbox)
        if (const auto* box = dynamic_cast<const ZKGUICheckbox*>(element))
            return box->FadeSpeed < 0.0f;
    if (element->FadeFlags & ZKGUIElement::FadeBitmap)
        if (const auto* bitmap = dynamic_cast<const ZKGUIBitmap*>(element))
            return bitmap->FadeSpeed < 0.0f;
    return false;
}

} // namespace

void ZKGUIMouse::Update() {
    ZKGUI& gui = ZK.GUI;
    ZKGUIWindow* window = gui.CurrentWindow;
    if (!window)
        return;
    const ZKInputMouse& mouse = ZK.Input.Mouse;
    const long mx = static_cast<long>(mouse.GetMousePosition().x);
    const long my = static_cast<long>(mouse.GetMousePosition().y);
    const bool left = mouse.GetMouseButton(0), right = mouse.GetMouseButton(1);
    const bool leftPress = left && !LeftWasDown, leftRelease = !left && LeftWasDown;
    const bool rightPress = right && !RightWasDown, rightRelease = !right && RightWasDown;
    const bool doubleClick = mouse.GetMouseDblClick();

    // Pointers kept from earlier frames are used only while their element is
    // still in the window (a callback may have removed it).
    const auto listed = [window](const ZKGUIElement* element) {
        return std::find(window->Elements.begin(), window->Elements.end(), element) !=
               window->Elements.end();
    };
    if (Dragged && !listed(Dragged))
        Dragged = nullptr;

    gui.SelectedElement = nullptr;
    for (ZKGUIElement* element : window->Elements) {
        const bool inside =
            element->x0 <= mx && mx < element->x1 && element->y0 <= my && my < element->y1;
        // The back-most hit grabs.
        if (element->Visible && element->Dragable && !Dragged && left && inside) {
            Dragged = element;
            GrabX = static_cast<std::int32_t>(mx) - element->x0;
            GrabY = static_cast<std::int32_t>(my) - element->y0;
        }
        if (!element->Visible || !element->Selectable)
            continue;
        if (FadingOut(element)) {
            element->Selected = 0;
            continue;
        }
        // Later elements overwrite earlier ones: the front-most hit wins.
        element->Selected = inside ? 1 : 0;
        if (!inside)
            continue;
        gui.SelectedElement = element;
        if (leftPress && HasClick(element))
            LeftPressed = element;
        if (leftRelease && element == LeftPressed && HasClick(element))
            gui.Clicked = element;
        if (rightPress && element->OnRClick)
            RightPressed = element;
        if (rightRelease && element == RightPressed && element->OnRClick)
            gui.RightClicked = element;
        if (doubleClick && element->OnDblClick)
            gui.DoubleClicked = element;
    }
    if (leftRelease)
        LeftPressed = nullptr;
    if (rightRelease)
        RightPressed = nullptr;
    LeftWasDown = left ? 1 : 0;
    RightWasDown = right ? 1 : 0;

    if (Dragged) {
        if (left) {
            MoveDragged(mx, my);
        } else {
            Dragged->Moved = 1;
            Dragged = nullptr;
        }
    }
}

// The element follows the mouse minus the grab offset. The drag region limits
// its screen corner (for ScalableX/Y elements the region is in the 640 x 480
// frame); an all-zero region sets no limit. The design position is kept in
// step, relative to the window and in the 640 x 480 frame when scaled.
void ZKGUIMouse::MoveDragged(long mx, long my) {
    ZKGUIElement& e = *Dragged;
    const float W = ZKGUIElement::ViewportWidth(), H = ZKGUIElement::ViewportHeight();
    long nx = mx - GrabX, ny = my - GrabY;
    if (e.DragX0 || e.DragY0 || e.DragX1 || e.DragY1) {
        const float sx = e.ScalableX ? W / 640.0f : 1.0f, sy = e.ScalableY ? H / 480.0f : 1.0f;
        const long left = static_cast<long>(e.DragX0 * sx),
                   right = static_cast<long>(e.DragX1 * sx);
        const long top = static_cast<long>(e.DragY0 * sy),
                   bottom = static_cast<long>(e.DragY1 * sy);
        nx = std::clamp(nx, std::min(left, right), std::max(left, right));
        ny = std::clamp(ny, std::min(top, bottom), std::max(top, bottom));
    }
    const std::int32_t w = e.x1 - e.x0, h = e.y1 - e.y0;
    e.x0 = static_cast<std::int32_t>(nx);
    e.y0 = static_cast<std::int32_t>(ny);
    e.x1 = e.x0 + w;
    e.y1 = e.y0 + h;
    const long wx = e.Window ? e.Window->x : 0, wy = e.Window ? e.Window->y : 0;
    e.x = static_cast<std::int32_t>(e.ScalableX ? (nx - wx) * 640.0f / W : nx - wx);
    e.y = static_cast<std::int32_t>(e.ScalableY ? (ny - wy) * 480.0f / H : ny - wy);
    e.Moved = 1;
}

} // namespace Zelkor
