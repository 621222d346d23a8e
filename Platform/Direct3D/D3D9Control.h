// The control panel of the Direct3D 9 stand-in for tests and the host: what the
// adapter reports (count, identifier, modes, formats, caps, multisampling), which
// back end new devices use, device loss, the call recorder, present counts and
// occlusion-query answers. Nothing here is part of the Direct3D interface itself.
#pragma once

#include "Direct3D/D3D9.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::D3D9 {

// ---- Adapter description ---------------------------------------------------------------
struct MultisampleSupport {
    D3DMULTISAMPLE_TYPE type;
    DWORD qualityLevels; // what CheckDeviceMultiSampleType reports
};

struct AdapterConfig {
    D3DADAPTER_IDENTIFIER9 identifier;
    // The desktop mode (GetAdapterDisplayMode); windowed devices need its format.
    D3DDISPLAYMODE desktop;
    // Full-screen modes, any formats; GetAdapterModeCount/EnumAdapterModes filter
    // them by format in this order.
    std::vector<D3DDISPLAYMODE> modes;
    // (display format, back-buffer format) pairs CheckDeviceType accepts.
    std::vector<std::pair<D3DFORMAT, D3DFORMAT>> backBufferFormats;
    // Formats CheckDeviceFormat accepts per use; creation checks the same lists.
    std::vector<D3DFORMAT> textureFormats; // plain 2D textures
    std::vector<D3DFORMAT> cubeTextureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;  // surfaces and textures
    std::vector<D3DFORMAT> depthStencilFormats;  // surfaces
    std::vector<D3DFORMAT> depthTextureFormats;  // depth-stencil usage on textures
    std::vector<D3DFORMAT> offscreenFormats;     // off-screen plain surfaces
    std::vector<MultisampleSupport> multisample; // NONE is always supported
    D3DCAPS9 caps;
    bool referenceDevice;  // a REF device type exists
    bool occlusionQueries; // CreateQuery(OCCLUSION) works
    // Video memory in bytes: default-pool resources are charged against it and
    // fail with D3DERR_OUTOFVIDEOMEMORY beyond it; GetAvailableTextureMem
    // reports what is left.
    UINT availableTextureMem;
};

// The fixed, documented adapter: hardware T&L, 8 lights, shader model 2.0,
// two-sided stencil with saturating operations, DXT1-5, occlusion queries, float
// textures and render targets, modes 640x480 ... 1920x1080 plus the desktop size.
AdapterConfig DefaultAdapterConfig();

// Adapters seen by IDirect3D9 objects created afterwards (and by live ones).
void SetAdapterCount(UINT count); // 1..8; new adapters copy adapter 0
UINT GetConfiguredAdapterCount();
void SetAdapterConfig(UINT adapter, const AdapterConfig& config);
AdapterConfig GetAdapterConfig(UINT adapter);
// Back to one default adapter, recording back end (an injected one withdrawn),
// recorder off and cleared, query answers reset.
void ResetConfiguration();

// ---- Back end ------------------------------------------------------------------------
// Injected is a back end a test or tool brings (D3D9BackendRegistry.h).
enum class BackendKind { Recording, OpenGL, Injected };
// The back end of devices created afterwards; CreateDevice fails with
// D3DERR_NOTAVAILABLE when the chosen one is not built in (or not injected).
void SetBackend(BackendKind kind);
BackendKind GetBackend();

// ---- Device loss -----------------------------------------------------------------------
// A null device means the most recently created device that is still alive.
enum class DeviceState { Ok, Lost, NotReset };
// Lost: TestCooperativeLevel and Present report D3DERR_DEVICELOST, draws are
// dropped. NotReset: TestCooperativeLevel reports D3DERR_DEVICENOTRESET and
// Reset is allowed. A successful Reset returns to Ok.
void SetDeviceState(DeviceState state, IDirect3DDevice9* device = nullptr);
DeviceState GetDeviceState(IDirect3DDevice9* device = nullptr);
IDirect3DDevice9* LastDevice(); // no reference added; null when none is alive

// ---- Presents and queries ---------------------------------------------------------------
UINT PresentCount(IDirect3DDevice9* device = nullptr);
// Draw calls the device accepted since it was made (counted whether or not
// the recorder is on), and how many of them were indexed.
struct DrawCounts {
    std::uint64_t draws = 0;
    std::uint64_t indexed = 0;
};
DrawCounts DrawCount(IDirect3DDevice9* device = nullptr);
// Programs the device's back end failed to build (logged on standard error;
// the draws that needed them were dropped). 0 on the recording back end.
UINT ProgramFailures(IDirect3DDevice9* device = nullptr);
// What draws for the device: "OpenGL: " and the driver's renderer and version
// strings, or the recording back end's name; empty without a device.
std::string BackendDescription(IDirect3DDevice9* device = nullptr);
// Occlusion queries answer this pixel count after `latency` GetData calls that
// report S_FALSE (the recording back end draws no pixels to count).
void SetOcclusionResult(DWORD pixels, UINT latency = 0);

// ---- Call recorder -------------------------------------------------------------------------
// When on, every accepted state change, binding, clear, scene bracket, draw,
// present and reset of every device is kept in order as "Name(arg,arg,...)".
// Objects appear as "#id" (ObjectId), null as "0", floats in %g form, matrices
// and records as {a,b,...}. Rejected calls are not recorded.
struct RecordedCall {
    std::string name;      // e.g. "SetRenderState"
    std::string arguments; // e.g. "7,1"
    std::string Text() const { return name + "(" + arguments + ")"; }
};
void EnableRecorder(bool on);
bool RecorderEnabled();
void ClearRecorder();
std::vector<RecordedCall> RecordedCalls();
std::vector<std::string> RecordedCallTexts(); // Text() of each
// Number that identifies a device object in the recorder (0 for null/unknown).
unsigned ObjectId(const void* object);

} // namespace Platform::D3D9
