// The window-message mouse: button, double-click, position and wheel state
// from the window procedure's messages, cursors from cursor files, and the
// clipping rectangle of the system cursor.
#include "Services/Input/ZK_InputMouse.h"
#include "Services/Input/ZK_Input.h"

#include "Core/Engine/ZK_Engine.h"
#include "Window/Window.h"
#include "Window/WindowCursors.h"

#include <map>

namespace Zelkor {

namespace {

// Left, right, middle: pressed since the last latch, and pressed in the span
// the last latch closed. Kept outside the mouse record, whose layout every
// engine user shares.
struct PressLatch {
    bool Since[3] = {};
    bool AtRead[3] = {};
};

// Never destroyed: the engine object's mouse forgets its latch in its
// destructor, which runs at exit after function-local statics are gone.
std::map<const ZKInputMouse*, PressLatch>& Latches() {
    static auto* latches = new std::map<const ZKInputMouse*, PressLatch>;
    return *latches;
}

void NotePress(const ZKInputMouse* mouse, int button) {
    Latches()[mouse].Since[button] = true;
}

bool PressedAtRead(const ZKInputMouse* mouse, int button) {
    const auto found = Latches().find(mouse);
    return found != Latches().end() && found->second.AtRead[button];
}

} // namespace

void LatchMousePresses(const ZKInputMouse& mouse) {
    PressLatch& latch = Latches()[&mouse];
    for (int b = 0; b < 3; ++b) {
        latch.AtRead[b] = latch.Since[b];
        latch.Since[b] = false;
    }
}

void ForgetMousePresses(const ZKInputMouse& mouse) {
    Latches().erase(&mouse);
}

ZKInputMouse::ZKInputMouse() : LastTick(GetTickCount()) {}

ZKInputMouse::~ZKInputMouse() {
    ForgetMousePresses(*this);
    for (auto& [identifier, cursor] : Cursors)
        if (cursor)
            DestroyCursor(cursor);
    ClipCursor(nullptr);
    Cursors.clear();
}

LRESULT ZKInputMouse::HandleMessages(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // The click that activated the window does not reach the game.
    if (SkipNextUpdate) {
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)
            SkipNextUpdate = 0;
        return 0;
    }
    const std::uint32_t now = GetTickCount();
    DoubleClickTimer -= static_cast<float>(static_cast<std::uint32_t>(now - LastTick)) / 1000.0f;
    // Ticks are whole milliseconds: what is left below half of one is float
    // rounding, and 0.6 s later the flag must be clear.
    if (DoubleClickTimer <= 0.0005f) {
        DoubleClickTimer = 0.0f;
        DoubleClick = 0;
    }
    LastTick = now;
    switch (message) {
    case WM_SETCURSOR:
        ShowCurrentCursor();
        break;
    case WM_MOUSEMOVE:
        Position.x = static_cast<float>(LOWORD(lParam));
        Position.y = static_cast<float>(HIWORD(lParam));
        break;
    case WM_LBUTTONDOWN:
        Left = 1;
        NotePress(this, 0);
        break;
    case WM_LBUTTONUP:
        Left = 0;
        break;
    case WM_RBUTTONDOWN:
        Right = 1;
        NotePress(this, 1);
        break;
    case WM_RBUTTONUP:
        Right = 0;
        break;
    case WM_MBUTTONDOWN:
        Middle = 1;
        NotePress(this, 2);
        break;
    case WM_MBUTTONUP:
        Middle = 0;
        break;
    case WM_LBUTTONDBLCLK:
        DoubleClick = 1;
        DoubleClickTimer = 0.6f;
        break;
    case WM_MOUSEWHEEL: {
        // The game reads the change per frame: one notch is worth 272.
        const int q = HIWORD(wParam) / 120;
        Position.z -= static_cast<float>(q - 273);
        break;
    }
    default:
        break;
    }
    return 0;
}

void ZKInputMouse::SetBounds(int x_left, int y_top, int x_right, int y_bottom) {
    Bounds = RECT{x_left, y_top, x_right, y_bottom};
    ClipCursor(&Bounds);
}

void ZKInputMouse::SetBoundByWindow(HWND window) {
    if (!window) {
        ClipCursor(nullptr);
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    Bounds = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    ClipCursor(&Bounds);
}

void ZKInputMouse::RestoreCursorClipping() {
    ClipCursor(&Bounds);
    ShowCurrentCursor();
}

void ZKInputMouse::SetMousePosition(int x, int y) {
    Position.x = static_cast<float>(x);
    Position.y = static_cast<float>(y);
    // The position is in client pixels: the system cursor goes to the same
    // point of the window, wherever the window is on the screen.
    POINT point{x, y};
    if (ZK.WindowHandle)
        ClientToScreen(ZK.WindowHandle, &point);
    SetCursorPos(point.x, point.y);
}

bool ZKInputMouse::GetMouseButton(int index) const {
    if (index <= 0)
        return Left != 0 || PressedAtRead(this, 0);
    if (index == 1)
        return Right != 0 || PressedAtRead(this, 1);
    return Middle != 0 || PressedAtRead(this, 2);
}

void ZKInputMouse::AddCursor(long identifier, const std::string& fileName) {
    const auto key = static_cast<std::int32_t>(identifier);
    auto it = Cursors.find(key);
    if (it != Cursors.end() && it->second) {
        if (CurrentCursor == key)
            ::SetCursor(nullptr);
        DestroyCursor(it->second);
        it->second = nullptr;
    }
    Cursors[key] = LoadCursorFromFileA(fileName.c_str());
}

void ZKInputMouse::SetCursor(long identifier) {
    const auto key = static_cast<std::int32_t>(identifier);
    if (key == CurrentCursor)
        return;
    CurrentCursor = key;
    ::SetCursor(key == 0 ? nullptr : Cursors[key]);
}

void ZKInputMouse::ShowCurrentCursor() {
    auto it = Cursors.find(CurrentCursor);
    ::SetCursor(CurrentCursor != 0 && it != Cursors.end() ? it->second : nullptr);
}

} // namespace Zelkor
