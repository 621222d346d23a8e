// Keeping the device usable: recovery from a lost device (release pass, reset,
// reset pass), the registry of custom Direct3D resources, and the window-event
// handlers, whose resize runs the same release-reset-recreate cycle.
#include "Core/Engine/ZK_EngineEvents.h"

#include <vector>

#include "Core/Scene/ZK_Camera.h"
#include "Core/Engine/ZK_Engine.h"
#include "Window/Window.h"

namespace Zelkor {

namespace {

// Order of the release pass. The reset pass is the same order with the
// material effects moved to the front.
ZKResourceList* const* LostDeviceOrder() {
    // Both passes walk this array until they meet the closing null, so a new list has to be added
    // before it. A list left out would get neither OnLostDevice nor OnResetDevice from the engine.
    static ZKResourceList* const Lists[] = {&ZK.Materials,
                                            &ZK.Textures,
                                            &ZK.VertexShaders,
                                            &ZK.PixelShaders,
                                            &ZK.Movies,
                                            &ZK.Sounds,
                                            &ZK.Meshes,
                                            &ZK.Entities,
                                            &ZK.MaterialEffects,
                                            &ZK.Cameras,
                                            &ZK.Characters,
                                            &ZK.CharacterEntities,
                                            &ZK.Fonts,
                                            &ZK.XFonts,
                                            &ZK.PointSpriteLists,
                                            &ZK.Terrains,
                                            &ZK.ShadowMaps,
                                            &ZK.ParticleSystems,
                                            &ZK.LensFlares,
                                            &ZK.TerrainDecals,
                                            &ZK.OcclusionQueryBanks,
                                            &ZK.InstanceBuffers,
                                            nullptr};
    return Lists;
}

// After a reset: the back buffer is fetched again and every cache reloaded.
void RebindAfterReset(IDirect3DDevice9* device) {
    IDirect3DSurface9* backBuffer = nullptr;
    // GetBackBuffer adds a reference to the surface it returns. BackBufferRenderTarget holds that
    // reference until ReleaseForReset gives it up before the next reset.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    ZK.BackBufferRenderTarget.Surface.Surface = backBuffer;
    ZK.CurrentRenderTarget = &ZK.BackBufferRenderTarget.Surface;
    ZK.GetDeviceStates(device);
    // A Direct3D 9 reset puts the device's render states back to Direct3D's own defaults, so the
    // engine's defaults are applied again here, ahead of the resource lists.
    ZK.SetDefaultRenderState();
    ZK.ResetEngineResources();
    // The host is called last, when the render target, default states and engine resources are
    // back in place for its own code to use.
    if (ZK.ResetDeviceCallback)
        ZK.ResetDeviceCallback();
}

// The release pass together with the host's callback and the back buffer.
void ReleaseForReset() {
    ZK.ReleaseEngineResources();
    if (ZK.LostDeviceCallback)
        ZK.LostDeviceCallback();
    // Direct3D 9 refuses a reset while any default-pool resource is still referenced, and a held
    // back buffer surface counts as one.
    ZK.BackBufferRenderTarget.Surface.Release();
}

} // namespace

// Returns 1 when the device can be used and 0 while it cannot, so the caller can simply ask again.
// For example, one call finds the device still lost and returns 0; the next releases everything,
// but Reset fails, giving 0 again; a third skips the release, resets, rebinds and returns 1.
int ZKEngine::TestDeviceCooperativeLevel() {
    if (DeviceLost != 1)
        return 1;
    // The pause limits polling to about ten tries a second while the device is lost. It blocks the
    // calling thread.
    Sleep(100);
    // D3DERR_DEVICENOTRESET is the answer that permits a reset. With D3DERR_DEVICELOST the device
    // cannot be reset yet, so nothing is released.
    if (!Device || Device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
        return 0;
    // The release pass runs once per loss: a reset that fails is retried at
    // the next call without releasing the (already released) resources again.
    if (!DeviceReleased) {
        ReleaseForReset();
        DeviceReleased = 1;
    }
    if (FAILED(Device->Reset(&DisplayDevices[CurrentMonitor].PresentParameters)))
        return 0;
    // Cleared only after a successful reset, so that the next loss runs the release pass again.
    DeviceReleased = 0;
    RebindAfterReset(Device);
    DeviceLost = 0;
    return 1;
}

void ZKEngine::ReleaseEngineResources() {
    for (ZKResourceList* const* list = LostDeviceOrder(); *list; ++list)
        (*list)->OnLostDevice();
    FreeCustomD3DResource();
}

// Material effects go first and are then skipped in the loop, so each list is reset exactly once.
void ZKEngine::ResetEngineResources() {
    MaterialEffects.OnResetDevice();
    for (ZKResourceList* const* list = LostDeviceOrder(); *list; ++list)
        if (*list != &MaterialEffects)
            (*list)->OnResetDevice();
}

// Keeps the address of the caller's pointer, not the pointer itself, so that variable must stay
// alive until the next release pass. No reference is added: FreeCustomD3DResource releases the one
// the caller holds.
void ZKEngine::AddCustomD3DResource(IUnknown** resource) {
    CustomD3DResources.push_back(resource);
}

void ZKEngine::FreeCustomD3DResource() {
    for (IUnknown** resource : CustomD3DResources) {
        // Nulling the variable tells its owner that the object is gone. It also makes a variable
        // registered twice harmless, as the second entry finds null.
        if (resource && *resource) {
            (*resource)->Release();
            *resource = nullptr;
        }
    }
    // Registration lasts for one release pass only; a resource created again after the reset has
    // to be added again.
    CustomD3DResources.clear();
}

// ---- Window events ---------------------------------------------------------------

LRESULT ZKEventHandlers::Activate(HWND window, UINT, WPARAM wParam, LPARAM) {
    // WM_ACTIVATE carries the activation state in the low word and a minimised flag in the high
    // word. A wParam of 0x00010001 means active but minimised, which the code below treats as
    // inactive.
    const WORD state = LOWORD(wParam);
    const bool minimised = HIWORD(wParam) != 0;
    if ((state == 1 || state == 2) && !minimised) {
        ZK.Active = 1;
        ZK.Input.AcquireDevices();
        ZK.Input.Mouse.RestoreCursorClipping();
        // State 2 is activation by a mouse click; activation by other means does not skip a mouse
        // update.
        if (state == 2)
            ZK.Input.Mouse.SetSkipNextUpdate();
        if (window)
            SetForegroundWindow(window);
    } else if (state == 0 || minimised) {
        ZK.Active = 0;
        ZK.Input.AcquireDevices();
        ZK.Input.Mouse.SetBoundByWindow(nullptr);
    }
    return 0;
}

LRESULT ZKEventHandlers::EnterMenuLoop(HWND, UINT, WPARAM, LPARAM) {
    ZK.Active = 0;
    ZK.Input.AcquireDevices();
    return 0;
}

LRESULT ZKEventHandlers::ExitMenuLoop(HWND window, UINT, WPARAM, LPARAM) {
    // The null test matters because GetActiveWindow may return null too, and two nulls would
    // compare equal.
    ZK.Active = window && GetActiveWindow() == window ? 1 : 0;
    ZK.Input.AcquireDevices();
    return 0;
}

LRESULT ZKEventHandlers::Resize(HWND window, UINT, WPARAM, LPARAM) {
    if (!ZK.Config.Windowed)
        return 0;
    RECT client{};
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    GetClientRect(window, &client);
    ZK.SourceRect = ZK.DestRect = client;
    ResizeWindow(client.right, client.bottom);
    return 0;
}

// Rejecting sizes of zero, as a minimised window reports, also protects the aspect ratio division
// at the end.
void ZKEventHandlers::ResizeWindow(int width, int height) {
    if (!ZK.Config.Windowed || width <= 0 || height <= 0)
        return;
    ZK.OutputDevice.Width = width;
    ZK.OutputDevice.Height = height;
    if (ZKInputDevice* mouse = ZK.Input.FindFirstDevice(ZK_DEVICE_MOUSE))
        mouse->SetMouseBounds(0, 0, width, height);
    const int primary = ZK.PrimaryDevice, secondary = ZK.SecondaryDevice;
    auto valid = [](int index) { return index >= 0 && index < ZKEngine::MaxAdapters; };
    if (!valid(primary) || !valid(ZK.CurrentMonitor))
        return;
    IDirect3DDevice9* device = ZK.DisplayDevices[primary].Device;
    if (ZK.CurrentViewport && ZK.CurrentViewport->Width > 0 && device) {
        ReleaseForReset();
        // A reference, so the new size stays in the display's record and is there for later resets
        // that use it.
        D3DPRESENT_PARAMETERS& present = ZK.DisplayDevices[primary].PresentParameters;
        present.BackBufferWidth = static_cast<UINT>(width);
        present.BackBufferHeight = static_cast<UINT>(height);
        if (valid(secondary)) {
            ZK.DisplayDevices[secondary].PresentParameters.BackBufferWidth =
                static_cast<UINT>(width);
            ZK.DisplayDevices[secondary].PresentParameters.BackBufferHeight =
                static_cast<UINT>(height);
        }
        ZK.DisplayDevices[ZK.CurrentMonitor].PresentParameters.PresentationInterval =
            D3DPRESENT_INTERVAL_IMMEDIATE;
        HRESULT result;
        // The lower bound of CurrentMonitor was checked above; an index past the driver table
        // falls back to driver 0.
        const D3DCAPS9& caps =
            ZK.Drivers[ZK.CurrentMonitor < ZKEngine::MaxDrivers ? ZK.CurrentMonitor : 0].Caps;
        if (ZK.Config.AdapterGroup && caps.NumberOfAdaptersInGroup < 2)
            ZK.Config.AdapterGroup = 0;
        if (ZK.Config.AdapterGroup) {
            // Resetting an adapter-group device takes one parameter block per adapter in the
            // group. Each is a copy of the primary's and differs only in its window.
            std::vector<D3DPRESENT_PARAMETERS> group(caps.NumberOfAdaptersInGroup, present);
            for (std::size_t i = 0; i < group.size() && i < ZKEngine::MaxMonitors; ++i)
                group[i].hDeviceWindow = ZK.Monitors[i].Window;
            result = device->Reset(group.data());
        } else {
            result = device->Reset(&present);
        }
        if (FAILED(result)) {
            // The device cannot be used until it is reset: recover through the
            // lost-device path instead of binding a back buffer that is gone.
            // The viewport still takes the new size, as that recovery does not
            // resize it.
            ZK.FatalError(ZK.GetErrorString(result), "ZK_EVENT_ResizeWindow ");
            ZK.DeviceLost = 1;
            // ReleaseForReset has already run above, so TestDeviceCooperativeLevel must go
            // straight to the reset.
            ZK.DeviceReleased = 1;
        } else {
            IDirect3DDevice9* current = ZK.DisplayDevices[ZK.CurrentMonitor].Device;
            RebindAfterReset(current ? current : device);
        }
        // The far corner is passed as the last pixel: 800 by 600 gives 799, 599.
        ZK.CurrentViewport->Resize(0, 0, width - 1, height - 1);
    }
    // Reached even when no reset took place. The casts matter: 1280 by 720 gives about 1.78, where
    // integer division would give 1.
    if (ZK.CurrentCamera)
        ZK.CurrentCamera->SetAspectRatio(static_cast<float>(width) / static_cast<float>(height));
}

LRESULT ZKEventHandlers::MouseMove(HWND, UINT, WPARAM, LPARAM lParam) {
    // These macros keep the sign, so a position left of or above the client area stays negative: a
    // low word of 0xFFFB reads as -5.
    ZK.Input.Mouse.SetMousePosition(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return 0;
}

LRESULT ZKEventHandlers::SetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(window, message, wParam, lParam);
}

} // namespace Zelkor
