// The input system `ZK.Input`: DirectInput 8 devices (keyboards, game
// controllers and, on request, mice) enumerated, acquired with the window's
// activation and read once per frame; their force-feedback effects; the
// window-message mouse `Mouse` the game and the GUI read; and the camera and
// entity input models that scripts drive.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Input/DInput.h"
#include "System/Win32.h"

namespace Zelkor {

class ZKCamera;
class ZKEntity;

enum ZKDeviceType {
    ZK_DEVICE_KEYBOARD = 0,
    ZK_DEVICE_MOUSE = 1,
    ZK_DEVICE_JOYSTICK = 2,
    ZK_DEVICE_GAMEPAD = 3,
    ZK_DEVICE_DRIVING = 4,
};

enum ZKInputModel {
    ZK_INPUT_WALKING = 0,
    ZK_INPUT_FLYING = 1,
    ZK_INPUT_STEER = 2,
    ZK_INPUT_INSPECT = 3,
};

enum ZKInputModelDevice {
    ZK_INPUTDEVICE_KEYBOARD = 0,
    ZK_INPUTDEVICE_MOUSE = 1,
};

// One DirectInput effect, owned.
class ZKForceFeedbackEffectNode {
public:
    ZKForceFeedbackEffectNode() = default;
    ~ZKForceFeedbackEffectNode();
    ZKForceFeedbackEffectNode(const ZKForceFeedbackEffectNode&) = delete;
    ZKForceFeedbackEffectNode& operator=(const ZKForceFeedbackEffectNode&) = delete;

    IDirectInputEffect* Effect = nullptr;
};

// A named group of effects played together (typically one effect file's).
class ZKForceFeedbackEffect {
public:
    ZKForceFeedbackEffect() = default;
    ~ZKForceFeedbackEffect();
    ZKForceFeedbackEffect(const ZKForceFeedbackEffect&) = delete;
    ZKForceFeedbackEffect& operator=(const ZKForceFeedbackEffect&) = delete;

    std::string Name;
    std::list<ZKForceFeedbackEffectNode*> Nodes; // owned
};

class ZKInputDevice {
public:
    ZKInputDevice() = default;
    ~ZKInputDevice();
    ZKInputDevice(const ZKInputDevice&) = delete;
    ZKInputDevice& operator=(const ZKInputDevice&) = delete;

    void InitializeKeyboardDevice();
    void InitializeMouseDevice();
    void InitializeJoystickDevice();

    // The DirectInput mouse (state of a mouse device only).
    void SetMouseBounds(int x0, int y0, int x1, int y1);
    void SetMousePosition(int x, int y);
    void GetMousePosition(D3DXVECTOR3& position) const;
    int GetMouseButton(int index) const;

    // Force feedback.
    ZKForceFeedbackEffect* LoadEffect(const std::string& file);
    ZKForceFeedbackEffect* AddEffect(const std::string& name, IDirectInputEffect* effect);
    ZKForceFeedbackEffect* FindEffect(const std::string& name) const;
    void FreeEffect(ZKForceFeedbackEffect* effect);
    void PlayEffect(ZKForceFeedbackEffect* effect);
    void StopAllEffects();
    bool GetForceFeedbackState();

    int Active = 0;
    std::uint32_t Axes = 0;
    std::int32_t Bounds[4] = {};
    DIDEVCAPS Capabilities{};
    ZKForceFeedbackEffect* CurrentEffect = nullptr;
    IDirectInputDevice8A* Device = nullptr; // owned
    std::uint32_t DeviceType = 0;
    std::list<ZKForceFeedbackEffect*> Effects; // owned
    int ForceFeedback = 0;
    std::string Name;
    int ForceFeedbackAxes = 0;
    void* State = nullptr; // engine memory: 256, 20 or 272 bytes by kind
    int Kind = ZK_DEVICE_KEYBOARD;

private:
    friend class ZKInput;
    void ReadKeyboardDevice();
    void ReadJoystickDevice();
    void ReadMouseDevice();
    void ReadPolled(DWORD size);
    static BOOL ObjectCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context);
    static BOOL ActuatorCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context);
    static BOOL EffectFileCallback(LPCDIFILEEFFECT effect, LPVOID context);

    // Sliders and hats met while enumerating this device's objects.
    int SliderCount = 0;
    int PovCount = 0;
};

// The empty marker base of the input groups.
class InputGroup {};

// The window-message mouse: position, buttons, double click and wheel from
// the window's messages; cursors from cursor files; cursor clipping.
class ZKInputMouse : public InputGroup {
public:
    ZKInputMouse();
    virtual ~ZKInputMouse();
    ZKInputMouse(const ZKInputMouse&) = delete;
    ZKInputMouse& operator=(const ZKInputMouse&) = delete;

    LRESULT HandleMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void SetBounds(int x_left, int y_top, int x_right, int y_bottom);
    void SetBoundByWindow(HWND window);
    void RestoreCursorClipping();
    void SetMousePosition(int x, int y);
    bool GetMouseButton(int index) const;
    void AddCursor(long identifier, const std::string& fileName);
    void SetCursor(long identifier);
    const RECT& GetBounds() const { return Bounds; }
    const D3DXVECTOR3& GetMousePosition() const { return Position; }
    bool GetMouseDblClick() const { return DoubleClick != 0; }
    long GetCurrCursor() const { return CurrentCursor; }
    void SetSkipNextUpdate() { SkipNextUpdate = 1; }

    RECT Bounds{0, 0, 0, 0};
    std::uint8_t Left = 0, Right = 0, Middle = 0;
    std::uint8_t DoubleClick = 0;
    float DoubleClickTimer = 0.0f; // seconds
    std::uint32_t LastTick = 0;    // milliseconds
    D3DXVECTOR3 Position{0, 0, 0}; // x, y in client pixels; z the wheel
    std::int32_t CurrentCursor = 0;
    std::uint8_t SkipNextUpdate = 0;
    std::map<std::int32_t, HCURSOR> Cursors; // owned; a handle may be null

private:
    void ShowCurrentCursor();
};

class ZKInput {
public:
    ZKInput() = default;
    ~ZKInput();
    ZKInput(const ZKInput&) = delete;
    ZKInput& operator=(const ZKInput&) = delete;

    void InitializeDevices(int withMouse);
    ZKInputDevice* FindFirstDevice(int DeviceType) const;
    int GetNumDevices() const { return static_cast<int>(Devices.size()); }
    void AcquireDevices();
    void ReadDevices();
    bool IsKeyPressed(std::uint8_t key) const;
    void FreeDevices();
    void GetLightGunPosition(int& x, int& y) const;
    int GetLightGunButton() const;
    static int IsAxis(const GUID& a, const GUID& b);
    // The device kind of a DirectInput device type.
    static int KindOfDeviceType(DWORD devType);

    // Input models.
    void SetInputCamera(ZKCamera& camera) { InputCamera = &camera; }
    void SetInputDevice(int devicetype) {
        InputDevice = static_cast<ZKInputModelDevice>(devicetype);
    }
    void SetInputEntity(ZKEntity& entity, int segnum);
    void SetInputModel(int modeltype);
    static void SmoothMove(float& value, float accel, float max, float decel);
    void ReadInput();
    void ReadWalking();
    void ReadSteer();
    void ReadFlying();
    void ReadInspect();

    ZKCamera* InputCamera = nullptr;
    ZKInputModelDevice InputDevice = ZK_INPUTDEVICE_KEYBOARD;
    ZKInputModel InputModel = ZK_INPUT_WALKING;
    ZKEntity* InputEntity = nullptr;
    int EntitySegment = -1;
    float ForwardSpeed = 0, StrafeSpeed = 0, RollSpeed = 0, PitchSpeed = 0, YawSpeed = 0;
    float ForwardAcceleration = 0, ForwardMaximum = 0, ForwardDeceleration = 0;
    float PitchAcceleration = 0, PitchMaximum = 0, PitchDeceleration = 0;
    float YawAcceleration = 0, YawMaximum = 0, YawDeceleration = 0;
    float RollAcceleration = 0, RollMaximum = 0, RollDeceleration = 0;
    float Spare = 0;
    float RollOffset = 0.0f; // degrees
    std::int32_t KeyPitchUp = 0, KeyPitchDown = 0, KeyForward = 0, KeyBackward = 0, KeyLeft = 0,
                 KeyRight = 0;

    IDirectInput8A* DirectInput = nullptr;
    HMODULE Library = nullptr;
    std::vector<ZKInputDevice*> Devices; // owned, in creation order
    std::uint8_t* KeyboardState = nullptr;
    DIMOUSESTATE2* MouseState = nullptr;
    ZKInputMouse Mouse;

private:
    static BOOL DeviceCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);
    void EnumerateKeyboard();
    void EnumerateMouse();
    void EnumerateJoysticks();
    void DeleteDevices();
    float KeyAcceleration(std::int32_t plus, std::int32_t minus, float acceleration) const;
    void ModelMousePosition(float* x, float* y, bool recentre) const;
    void TurnCameraYaw();
    void TurnCameraPitchOverVertical();
    void SmoothFromKeys(float& speed, std::int32_t plus, std::int32_t minus, float acceleration,
                        float maximum, float deceleration) const;
    void TurnEntity(const D3DXVECTOR3& angles);
    ZKInputDevice* ModelMouse() const { return FindFirstDevice(ZK_DEVICE_MOUSE); }
};

} // namespace Zelkor
