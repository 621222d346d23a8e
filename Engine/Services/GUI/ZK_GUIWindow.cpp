// GUI windows and the desktop: element lists, the title bar, fades, painting,
// and the delivery of the clicks the GUI mouse recorded.
#include "Services/GUI/ZK_GUIWindow.h"

#include <algorithm>
#include <typeinfo>
#include <cctype>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUIControls.h"

namespace Zelkor {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The alpha byte of a material's texture factor, moved by speed x ticks; at
// or below 0 the element disappears and its fade stops.
void Fade(ZKGUIElement* element, ZKMaterial* material, float& speed, float ticks) {
    if (!material || speed == 0.0f)
        return;
    auto factor = static_cast<std::uint32_t>(material->RenderStyle.TextureFactor);
    float alpha = static_cast<float>(factor >> 24) / 255.0f + speed * ticks;
    if (alpha < 0.0f) {
        element->Visible = 0;
        speed = 0.0f;
        alpha = 0.0f;
    }
    if (alpha > 1.0f)
        alpha = 1.0f;
    factor = (factor & 0x00FFFFFFu) | static_cast<std::uint32_t>(alpha * 255.0f) << 24;
    material->RenderStyle.TextureFactor = static_cast<std::int32_t>(factor);
}

} // namespace

// ---- Windows ------------------------------------------------------------------------------

ZKGUIWindow::ZKGUIWindow() {
    ZK.GUI.CurrentWindow = this;
    if (!ZK.GUI.FirstWindow)
        ZK.GUI.FirstWindow = this;
}

ZKGUIWindow::~ZKGUIWindow() {
    Close();
    ZK.GUI.Forget(this);
}

void ZKGUIWindow::Initialize(const std::string& name) {
    Name = Lower(name);
}

void ZKGUIWindow::SetPosition(long px, long py) {
    x = static_cast<std::int32_t>(px);
    y = static_cast<std::int32_t>(py);
}

void ZKGUIWindow::SetSize(long width, long height) {
    Width = static_cast<std::int32_t>(width);
    Height = static_cast<std::int32_t>(height);
}

void ZKGUIWindow::AddElement(ZKGUIElement* element) {
    if (!element)
        return;
    Elements.push_back(element);
    element->Window = this;
}

void ZKGUIWindow::RemoveElement(ZKGUIElement* element) {
    Elements.remove(element);
    ++Removals;
    if (!element)
        return;
    ForgetTitleBarElement(element);
    // Listed by another window, it leaves that list too: it would point at
    // nothing there.
    if (ZKGUIWindow* owner = element->Window; owner && owner != this) {
        owner->Elements.remove(element);
        ++owner->Removals;
        owner->ForgetTitleBarElement(element);
    }
    // A script that still holds the element frees it with its last reference.
    if (element->RefCount > 0) {
        element->Window = nullptr;
        element->PendingDelete = 1;
        return;
    }
    delete element;
}

void ZKGUIWindow::MoveElementToFront(ZKGUIElement* element) {
    const auto found = std::find(Elements.begin(), Elements.end(), element);
    if (found == Elements.end())
        return;
    Elements.erase(found);
    Elements.push_back(element);
}

ZKGUIElement* ZKGUIWindow::FindElement(const std::string& name) const {
    const std::string key = Lower(name);
    ZKGUIElement* match = nullptr;
    for (ZKGUIElement* element : Elements)
        if (element && element->Name == key)
            match = element;
    return match;
}

void ZKGUIWindow::Close() {
    // Taken out first: an element's destructor must not find itself listed.
    std::list<ZKGUIElement*> elements;
    elements.swap(Elements);
    ++Removals;
    for (ZKGUIElement* element : elements) {
        ForgetTitleBarElement(element);
        delete element;
    }
}

void ZKGUIWindow::ForgetTitleBarElement(const ZKGUIElement* element) {
    for (ZKGUIBitmap** bitmap : {&Background, &TitleBar, &TitleBarEnd, &MinimizeButton,
                                 &MaximizeButton, &CloseButtonBitmap})
        if (*bitmap && static_cast<const ZKGUIElement*>(*bitmap) == element)
            *bitmap = nullptr;
    if (TitleText && static_cast<const ZKGUIElement*>(TitleText) == element)
        TitleText = nullptr;
}

void ZKGUIWindow::Paint(float ticks) {
    if (Background && TitleBar) {
        // The title bar carries the window: its screen position is the origin.
        x = TitleBar->x0;
        y = TitleBar->y0;
        TitleBar->x = TitleBar->y = 0;
        TitleBar->SetDragRegion(0, 0, static_cast<long>(ZKGUIElement::ViewportWidth()) - Width,
                                static_cast<long>(ZKGUIElement::ViewportHeight()) - TitleBarHeight);
    }
    Time += ticks;
    // A copy: a paint callback may add or remove elements.
    const std::list<ZKGUIElement*> elements = Elements;
    const std::uint32_t removals = Removals;
    // Consecutive images of one state go in one call; any other control may
    // draw or change state, so what waits is drawn before it paints.
    ZKGUIElement::BeginQuadBatch(JoinApartImages);
    for (ZKGUIElement* element : elements) {
        // Looking every element up would cost the square of their number.
        if (Removals != removals &&
            std::find(Elements.begin(), Elements.end(), element) == Elements.end())
            continue;
        FadeElement(element, ticks);
        if (!element->Visible)
            continue;
        if (typeid(*element) != typeid(ZKGUIBitmap) && typeid(*element) != typeid(ZKGUICheckbox))
            ZKGUIElement::FlushQuads();
        element->Paint(x, y);
    }
    ZKGUIElement::EndQuadBatch();
}

void ZKGUIWindow::FadeElement(ZKGUIElement* element, float ticks) {
    if (element->FadeFlags & ZKGUIElement::FadeCheckbox) {
        if (auto* checkbox = dynamic_cast<ZKGUICheckbox*>(element))
            Fade(element, checkbox->Material, checkbox->FadeSpeed, ticks);
    } else if (element->FadeFlags & ZKGUIElement::FadeBitmap) {
        if (auto* bitmap = dynamic_cast<ZKGUIBitmap*>(element))
            Fade(element, bitmap->Material, bitmap->FadeSpeed, ticks);
    }
}

void ZKGUIWindow::SetTitleBar(const std::string& title, long minimize, long maximize, long close) {
    Title = title;
    Minimize = static_cast<std::int32_t>(minimize);
    Maximize = static_cast<std::int32_t>(maximize);
    CloseButton = static_cast<std::int32_t>(close);
    ZK.FileSystem.GoStartPath();
    ZK.FileSystem.ChangeDir(ZK.GUI.Path);
    // Positions are relative to the window origin, which every element is
    // painted at; the title bar alone is placed on the screen, as it carries
    // the window (see Paint).
    const long w = Width, h = Height;
    auto bitmap = [&](const std::string& name, const char* image, long bx, long by, long bw,
                      long bh) {
        auto* made = new ZKGUIBitmap(name, image, bx, by, bw, bh, 8, 0, 0, false);
        AddElement(made);
        return made;
    };
    Background = bitmap(title + "back", "Common\\WindowBackground.jpg", 0, TitleBarHeight, w, h);
    TitleBar = bitmap(title + "bar", "Common\\WindowTitleBar.jpg", 0, 0, w - 83, TitleBarHeight);
    TitleBar->x0 = x;
    TitleBar->y0 = y;
    TitleBarEnd =
        bitmap(title + "bar2", "Common\\WindowTitleBar.jpg", w - 83, 0, 83, TitleBarHeight);
    // The text adds itself to the current window: make that this one.
    ZKGUIWindow* current = ZK.GUI.CurrentWindow;
    ZK.GUI.CurrentWindow = this;
    TitleText = new ZKGUIText(title + "title", title, "prototype.pft", 0, 2, 0.4f);
    ZK.GUI.CurrentWindow = current;
    if (TitleText->Window != this)
        AddElement(TitleText);
    TitleText->ScalableX = TitleText->ScalableY = 0;
    MinimizeButton = bitmap("Minimize", "Common\\WindowMinimize.jpg", w - 83, 3, 26, 26);
    MaximizeButton = bitmap("Maximize", "Common\\WindowMaximize.jpg", w - 56, 3, 26, 26);
    CloseButtonBitmap = bitmap("Close", "Common\\WindowClose.jpg", w - 29, 3, 26, 26);
    TitleBar->SetDragable(1);
    TitleBar->SetDragRegion(0, 0, static_cast<long>(ZKGUIElement::ViewportWidth()) - w,
                            static_cast<long>(ZKGUIElement::ViewportHeight()) - TitleBarHeight);
}

// ---- Desktop ------------------------------------------------------------------------------

ZKGUIDesktop::~ZKGUIDesktop() {
    Close();
}

void ZKGUIDesktop::AddWindow(ZKGUIWindow* window) {
    if (window)
        Windows.push_back(window);
}

void ZKGUIDesktop::RemoveWindow(ZKGUIWindow* window) {
    Windows.remove(window);
}

ZKGUIWindow* ZKGUIDesktop::FindWindowA(const std::string& name) const {
    const std::string key = Lower(name);
    ZKGUIWindow* match = nullptr;
    for (ZKGUIWindow* window : Windows)
        if (window && window->Name == key)
            match = window;
    return match;
}

void ZKGUIDesktop::Close() {
    std::list<ZKGUIWindow*> windows;
    windows.swap(Windows);
    for (ZKGUIWindow* window : windows)
        delete window;
}

void ZKGUIDesktop::Paint(float ticks) {
    // While the console is open nothing is painted and a click stays pending.
    if (ZK.Console.Open)
        return;
    Time += ticks;
    const std::list<ZKGUIWindow*> windows = Windows;
    for (ZKGUIWindow* window : windows)
        if (std::find(Windows.begin(), Windows.end(), window) != Windows.end() && window->Visible)
            window->Paint(ticks);

    ZKGUI& gui = ZK.GUI;
    // The script name is copied before any callback runs: a callback may
    // destroy the element (the manager's pointers are then cleared).
    ZKGUIElement* clicked = gui.Clicked;
    const std::string script = clicked && clicked->OnClickScript ? clicked->OnClickScript : "";
    if (gui.Clicked && gui.Clicked->OnClick) {
        ZKGUIElement* element = gui.Clicked;
        gui.Clicked = nullptr;
        element->OnClick(element, element->UserPointer);
    }
    if (gui.RightClicked && gui.RightClicked->OnRClick) {
        ZKGUIElement* element = gui.RightClicked;
        gui.RightClicked = nullptr;
        element->OnRClick(element, element->UserPointer);
    }
    if (gui.DoubleClicked && gui.DoubleClicked->OnDblClick) {
        ZKGUIElement* element = gui.DoubleClicked;
        gui.DoubleClicked = nullptr;
        element->OnDblClick(element->DblClickTarget ? element->DblClickTarget : element,
                            element->UserPointer);
    }
    if (!script.empty()) {
        ZK.FileSystem.GoStartPath();
        ZK.FileSystem.ChangeDir(ZK.Script.Path);
        ZK.Script.Execute(script);
        if (gui.Clicked == clicked)
            gui.Clicked = nullptr;
    }
}

} // namespace Zelkor
