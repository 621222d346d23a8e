// First form of the input system: device list, acquisition by the engine's
// active flag, and the mouse state the engine reads.
#include "Services/Input/ZK_Input.h"

#include "Core/Engine/ZK_Engine.h"
#include "Window/Window.h"

namespace Zelkor {

void ZKInputDevice::SetMouseBounds(float left, float top, float right, float bottom) {
    Bounds[0] = left;
    Bounds[1] = top;
    Bounds[2] = right;
    Bounds[3] = bottom;
}

BYTE ZKInputDevice::GetMouseButton(int button) const {
    if (button < 0 || button >= 8)
        return 0;
    return MouseButtons[button];
}

void ZKInputDevice::GetMousePosition(D3DXVECTOR3* position) const {
    if (!position)
        return;
    position->x = MouseX;
    position->y = MouseY;
    position->z = MouseZ;
}

void ZKInput::FreeDevices() {
    for (ZKInputDevice* device : Devices)
        delete device;
    Devices.clear();
}

void ZKInput::AcquireDevices() {
    for (ZKInputDevice* device : Devices) {
        if (!device->Enabled || !device->HasDevice)
            continue;
        if (ZK.Active)
            device->Acquire();
        else
            device->Unacquire();
    }
}

ZKInputDevice* ZKInput::FindFirstDevice(int kind) const {
    for (ZKInputDevice* device : Devices)
        if (device->Enabled && device->Kind == kind)
            return device;
    return nullptr;
}

void ZKInputMouse::SetMousePosition(int x, int y) {
    X = static_cast<float>(x);
    Y = static_cast<float>(y);
    POINT point{x, y};
    if (ZK.WindowHandle)
        ClientToScreen(ZK.WindowHandle, &point);
    SetCursorPos(point.x, point.y);
}

void ZKInputMouse::RestoreCursorClipping() {
    ClipCursor(Clipped ? &ClipRect : nullptr);
}

void ZKInputMouse::SetBoundByWindow(HWND window) {
    if (!window) {
        Clipped = false;
        ClipCursor(nullptr);
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    ClipRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    Clipped = true;
    ClipCursor(&ClipRect);
}

BYTE ZKInputMouse::GetMouseButton(int button) const {
    if (button < 0)
        button = 0;
    if (button > 2)
        button = 2;
    return Buttons[button];
}

} // namespace Zelkor
