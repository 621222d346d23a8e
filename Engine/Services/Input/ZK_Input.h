// Input system (first form): the engine object constructs it before any device
// exists; the host adds devices later. Mouse state is what the engine reads.
#pragma once

#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "System/Win32.h"

namespace Zelkor {

class ZKInputDevice {
public:
    static constexpr int KindKeyboard = 0;
    static constexpr int KindMouse = 1;

    virtual ~ZKInputDevice() = default;
    void SetMouseBounds(float left, float top, float right, float bottom);
    BYTE GetMouseButton(int button) const;
    void GetMousePosition(D3DXVECTOR3* position) const;
    virtual void Acquire() { Acquired = true; }
    virtual void Unacquire() { Acquired = false; }

    int Kind = KindKeyboard;
    bool Enabled = true;
    bool HasDevice = false;
    bool Acquired = false;
    float Bounds[4] = {};
    BYTE MouseButtons[8] = {};
    float MouseX = 0, MouseY = 0, MouseZ = 0;
};

class ZKInput {
public:
    ZKInput() = default;
    ~ZKInput() { FreeDevices(); }
    ZKInput(const ZKInput&) = delete;
    ZKInput& operator=(const ZKInput&) = delete;

    void FreeDevices();
    void AcquireDevices();
    ZKInputDevice* FindFirstDevice(int kind) const;
    void AddDevice(ZKInputDevice* device) { Devices.push_back(device); }

    std::vector<ZKInputDevice*> Devices; // owned
    float RollOffset = 0.0f;             // degrees
};

// The engine's own mouse record, read by the material effects.
class ZKInputMouse {
public:
    void SetMousePosition(int x, int y);
    void RestoreCursorClipping();
    void SetBoundByWindow(HWND window);
    BYTE GetMouseButton(int button) const;

    float X = 0, Y = 0;
    BYTE Buttons[3] = {};
    BYTE ClickActivated = 0; // set when the window was activated by a click
    RECT ClipRect = {};
    bool Clipped = false;
};

} // namespace Zelkor
