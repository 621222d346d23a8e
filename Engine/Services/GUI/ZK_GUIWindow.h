// GUI windows (elements in z-order painted at the window's origin, an optional
// title bar), the desktop that owns and paints the windows and then delivers
// the clicks, and the GUI mouse that hit-tests the current window once a frame
// and records what was selected, clicked and dragged.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace Zelkor {

class ZKGUIBitmap;
class ZKGUIElement;
class ZKGUIText;

class ZKGUIWindow {
public:
    static constexpr int TitleBarHeight = 32;

    // The new window becomes the GUI manager's current window.
    ZKGUIWindow();
    ~ZKGUIWindow();
    ZKGUIWindow(const ZKGUIWindow&) = delete;
    ZKGUIWindow& operator=(const ZKGUIWindow&) = delete;

    void Initialize(const std::string& name);
    void SetTitle(const std::string& title) { Title = title; }
    void SetPosition(long px, long py);
    void SetSize(long width, long height);
    void Show() { Visible = 1; }
    void Hide() { Visible = 0; }
    // Appends at the front of the z-order; the window owns it from now on.
    void AddElement(ZKGUIElement* element);
    // Takes every entry of the element out of the list (and out of another
    // window that lists it), then destroys it, or marks it for a script's
    // last release to destroy.
    void RemoveElement(ZKGUIElement* element);
    void MoveElementToFront(ZKGUIElement* element);
    // Any case; the last match in z-order, or null.
    ZKGUIElement* FindElement(const std::string& name) const;
    // Destroys every element.
    void Close();
    void Paint(float ticks);
    void SetTitleBar(const std::string& title, long minimize, long maximize, long close);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    std::string Name; // lower case
    float Time = 0.0f;
    std::int32_t x = 0, y = 0;
    std::int32_t Visible = 1;
    std::int32_t Width = 320, Height = 240;
    std::string Title;
    std::int32_t Minimize = 0, Maximize = 0, CloseButton = 0;
    ZKGUIBitmap* Background = nullptr;
    ZKGUIBitmap* TitleBar = nullptr;
    ZKGUIBitmap* TitleBarEnd = nullptr;
    ZKGUIBitmap* MinimizeButton = nullptr;
    ZKGUIBitmap* MaximizeButton = nullptr;
    ZKGUIBitmap* CloseButtonBitmap = nullptr;
    ZKGUIText* TitleText = nullptr;
    std::list<ZKGUIElement*> Elements; // back (first) to front (last)
    std::int32_t RefCount = 0;
    // Its images may be drawn out of order where they do not overlap, so
    // that all of one state go in one call: for many small images of a few
    // kinds scattered over the screen, such as the marks over units.
    bool JoinApartImages = false;
    // Removed from the desktop by a script that still held it: the script's
    // last release deletes it.
    std::uint8_t PendingDelete = 0;

private:
    void FadeElement(ZKGUIElement* element, float ticks);
    void ForgetTitleBarElement(const ZKGUIElement* element);
    // Elements destroyed so far: a paint looks an element up again only
    // after a callback destroyed one.
    std::uint32_t Removals = 0;
};

class ZKGUIDesktop {
public:
    ZKGUIDesktop() = default;
    ~ZKGUIDesktop();
    ZKGUIDesktop(const ZKGUIDesktop&) = delete;
    ZKGUIDesktop& operator=(const ZKGUIDesktop&) = delete;

    void Initialize() {}
    void AddWindow(ZKGUIWindow* window);
    // Unlinks the window; the caller owns it again.
    void RemoveWindow(ZKGUIWindow* window);
    // Any case; the last match, or null.
    ZKGUIWindow* FindWindowA(const std::string& name) const;
    // Destroys every window and its elements.
    void Close();
    void RenderWorld(bool state) { RenderWorldFlag = state ? 1 : 0; }
    // Paints the visible windows, then delivers the recorded clicks.
    void Paint(float ticks);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    float Time = 0.0f;
    std::int32_t RenderWorldFlag = 0;
    std::list<ZKGUIWindow*> Windows; // painted in this order
    std::int32_t RefCount = 0;
};

class ZKGUIMouse {
public:
    ZKGUIMouse() = default;
    ~ZKGUIMouse() = default;

    // Once a frame: hit-tests the GUI manager's current window against the
    // engine's window-message mouse.
    void Update();

    std::uint8_t LeftWasDown = 0;
    std::uint8_t RightWasDown = 0;
    ZKGUIElement* Dragged = nullptr;
    ZKGUIElement* LeftPressed = nullptr;
    ZKGUIElement* RightPressed = nullptr;
    std::int32_t GrabX = 0, GrabY = 0;

private:
    void MoveDragged(long mx, long my);
};

} // namespace Zelkor
