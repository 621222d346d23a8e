// A recording Direct3D 9 for the engine's device tests: the adapter's modes,
// formats, multisample types and capabilities are set by the test; the device
// keeps its states, records every state call, clear and present, and can be
// told to report itself lost. "d3d9.dll" is registered to hand it out.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/D3D9Stubs.h"
#include "System/Win32.h"

// A surface with memory behind it, lockable in its declared format.
class FakeSurface : public StubSurface9 {
public:
    // Format is set in the initialiser list because BytesPerPixel reads it in the body, and Pitch
    // must be known before Bits is sized. Rows are packed without padding: 640 x 480 in
    // D3DFMT_R5G6B5 gives a pitch of 1280 and 614400 zeroed bytes.
    FakeSurface(UINT width, UINT height, D3DFORMAT format)
        : Width(width), Height(height), Format(format) {
        Pitch = static_cast<int>(width) * BytesPerPixel();
        Bits.assign(static_cast<std::size_t>(Pitch) * height, 0);
    }
    // Three 16-bit formats are recognised and anything else counts as 4 bytes, so a test that
    // needs another 16-bit format has to add it here.
    int BytesPerPixel() const {
        return Format == D3DFMT_R5G6B5 || Format == D3DFMT_X1R5G5B5 || Format == D3DFMT_A1R5G5B5
                   ? 2
                   : 4;
    }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        *desc = D3DSURFACE_DESC{};
        desc->Format = Format;
        desc->Type = D3DRTYPE_SURFACE;
        desc->Width = Width;
        desc->Height = Height;
        return D3D_OK;
    }
    // A null rect locks from the top left corner, otherwise pBits points at the rect's first
    // pixel. With 4-byte pixels and a width of 10, left 2 and top 3 give 3 * 40 + 2 * 4 = 128. The
    // pointer leads straight into Bits, so writes show there at once and UnlockRect has nothing to
    // copy.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        const LONG x = rect ? rect->left : 0, y = rect ? rect->top : 0;
        locked->Pitch = Pitch;
        locked->pBits = Bits.data() + y * Pitch + x * BytesPerPixel();
        return D3D_OK;
    }
    HRESULT UnlockRect() override { return D3D_OK; }
    UINT Width, Height;
    D3DFORMAT Format;
    int Pitch = 0;
    std::vector<std::uint8_t> Bits;
};

// A resource whose release the lost-device tests count.
class FakeResource : public StubTexture9 {
public:
    // The count goes up before the base call, so no member is touched once the base release has
    // run.
    ULONG Release() override {
        ++Releases;
        return StubTexture9::Release();
    }
    int Releases = 0;
};

// The defaulted comparison lets a test check a recorded call, or a whole sequence of them, against
// an expected list. Stage is 0 for render states and the sampler index for samplers.
struct StateCall {
    char Kind; // 'R' render, 'T' texture stage, 'S' sampler
    DWORD Stage;
    DWORD State;
    DWORD Value;
    bool operator==(const StateCall&) const = default;
};

class FakeDevice : public StubDevice9 {
public:
    // Parameters is copied first because MakeBackBuffer takes the size and format from it.
    explicit FakeDevice(const D3DPRESENT_PARAMETERS& present) : Parameters(present) {
        MakeBackBuffer();
        for (DWORD& state : RenderStates)
            state = 0;
    }
    ~FakeDevice() override { delete BackBuffer; }

    // The device owns the back buffer and replaces it here whatever references GetBackBuffer has
    // given out, so a surface fetched before a Reset must not be used after it. On the first call
    // BackBuffer is null and the delete does nothing.
    void MakeBackBuffer() {
        delete BackBuffer;
        BackBuffer = new FakeSurface(Parameters.BackBufferWidth, Parameters.BackBufferHeight,
                                     Parameters.BackBufferFormat);
    }

    HRESULT TestCooperativeLevel() override { return CooperativeLevel; }
    // The attempt is counted and logged before the result is looked at, so failed resets show too.
    // A failure leaves the parameters, back buffer and cooperative level as they were. On success
    // the parameters are stored before MakeBackBuffer reads them, and the device stops reporting
    // itself lost.
    HRESULT Reset(D3DPRESENT_PARAMETERS* present) override {
        ++Resets;
        Calls.push_back("Reset");
        if (FAILED(ResetResult))
            return ResetResult;
        Parameters = *present;
        MakeBackBuffer();
        CooperativeLevel = D3D_OK;
        return D3D_OK;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
        ++Presents;
        return PresentResult;
    }
    // As COM requires, the caller gets its own reference and has to release it. The swap chain and
    // buffer indices are ignored because there is a single back buffer.
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) override {
        BackBuffer->AddRef();
        *surface = BackBuffer;
        return D3D_OK;
    }
    // Defined after FakeSwapChain, whose complete type it needs in order to create one.
    HRESULT GetSwapChain(UINT, IDirect3DSwapChain9** chain) override;
    // The out pointer is not written; the caller learns just the status, which is how Direct3D 9
    // answers a support check made with a null pointer.
    HRESULT CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override { return QueryResult; }
    // The request is recorded before CreateResult is applied, so a test can also inspect a refused
    // one. Successful calls all hand out the same embedded VertexBuffer, so two creations yield
    // equal pointers.
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL,
                               IDirect3DVertexBuffer9** buffer, HANDLE*) override {
        LastBufferLength = length;
        LastBufferUsage = usage;
        LastBufferFVF = fvf;
        if (FAILED(CreateResult))
            return CreateResult;
        *buffer = &VertexBuffer;
        return D3D_OK;
    }
    // The surface is stored as a bare pointer without a reference. Because this is a map, a target
    // set to null can be told from one that was never set.
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override {
        RenderTargets[index] = surface;
        return D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override {
        Viewport = *viewport;
        return D3D_OK;
    }
    // The flags of all clears are kept in order, but the colour and rectangle are those of the
    // latest. A clear without rectangles leaves LastClearRect from an earlier one.
    HRESULT Clear(DWORD, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float,
                  DWORD) override {
        ClearFlags.push_back(flags);
        LastClearColour = colour;
        if (rects)
            LastClearRect = rects[0];
        return D3D_OK;
    }
    HRESULT BeginScene() override {
        Calls.push_back("BeginScene");
        return D3D_OK;
    }
    HRESULT EndScene() override {
        Calls.push_back("EndScene");
        return D3D_OK;
    }
    // The state indexes a table of 256 directly; Direct3D 9 render states end at 209, so they fit.
    // The log shows redundant sets that the table alone would hide.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        States.push_back({'R', 0, static_cast<DWORD>(state), value});
        RenderStates[state] = value;
        return D3D_OK;
    }
    // A state that was never set reads as 0, not as the Direct3D default.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        *value = RenderStates[state];
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        States.push_back({'T', stage, static_cast<DWORD>(type), value});
        StageStates[stage & 15][type & 63] = value;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD* value) override {
        *value = StageStates[stage & 15][type & 63];
        return D3D_OK;
    }
    // The log keeps the sampler number as passed, while the table folds it into 16 slots.
    // D3DVERTEXTEXTURESAMPLER0 is 257, and 257 & 15 = 1, so it shares a slot with sampler 1.
    // GetSamplerState must use the same masks to find the value again.
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        States.push_back({'S', sampler, static_cast<DWORD>(type), value});
        SamplerStates[sampler & 15][type & 63] = value;
        return D3D_OK;
    }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
        *value = SamplerStates[sampler & 15][type & 63];
        return D3D_OK;
    }
    // The byte offset is the one argument not recorded, so a test cannot check it.
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT,
                            UINT stride) override {
        Streams.push_back({stream, buffer, stride});
        return D3D_OK;
    }
    HRESULT SetSoftwareVertexProcessing(BOOL software) override {
        SoftwareProcessing.push_back(software);
        return D3D_OK;
    }

    struct StreamCall {
        UINT Stream;
        IDirect3DVertexBuffer9* Buffer;
        UINT Stride;
    };
    D3DPRESENT_PARAMETERS Parameters;
    FakeSurface* BackBuffer = nullptr;
    DWORD RenderStates[256] = {};
    DWORD StageStates[16][64] = {};
    DWORD SamplerStates[16][64] = {};
    std::vector<StateCall> States;
    // Reset, BeginScene and EndScene share this log, so their order relative to each other can be
    // checked.
    std::vector<std::string> Calls;
    std::vector<StreamCall> Streams;
    std::vector<BOOL> SoftwareProcessing;
    std::vector<DWORD> ClearFlags;
    D3DCOLOR LastClearColour = 0;
    D3DRECT LastClearRect = {};
    std::map<DWORD, IDirect3DSurface9*> RenderTargets;
    D3DVIEWPORT9 Viewport = {};
    // A test sets this to a lost-device code; a successful Reset puts it back to D3D_OK.
    HRESULT CooperativeLevel = D3D_OK;
    HRESULT ResetResult = D3D_OK;
    HRESULT PresentResult = D3D_OK;
    HRESULT QueryResult = D3D_OK;
    HRESULT CreateResult = D3D_OK;
    int Resets = 0;
    int Presents = 0;
    UINT LastBufferLength = 0;
    DWORD LastBufferUsage = 0;
    DWORD LastBufferFVF = 0;
    StubVertexBuffer9 VertexBuffer;
};

// The chain has no buffers of its own and forwards to the device, so both routes return the same
// surface with a reference added.
class FakeSwapChain : public StubSwapChain9 {
public:
    explicit FakeSwapChain(FakeDevice* device) : Device(device) {}
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override {
        return Device->GetBackBuffer(0, 0, type, surface);
    }
    FakeDevice* Device;
};

// One chain exists at a time, across all devices: each call deletes the one before it. A pointer
// from an earlier call is dead after the next, and callers must not keep it.
inline HRESULT FakeDevice::GetSwapChain(UINT, IDirect3DSwapChain9** chain) {
    static FakeSwapChain* swap = nullptr;
    delete swap;
    swap = new FakeSwapChain(this);
    *chain = swap;
    return D3D_OK;
}

// The adapter: one or more adapters sharing one description.
class FakeDirect3D : public StubDirect3D9 {
public:
    // The defaults describe a hardware device with transform and lighting on a 1024 x 768 desktop.
    // No display modes are listed until the test calls AddMode.
    FakeDirect3D() {
        Caps.DeviceType = D3DDEVTYPE_HAL;
        Caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        Caps.NumberOfAdaptersInGroup = 1;
        Caps.NumSimultaneousRTs = 1;
        Desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    }
    // Devices are deleted here and not by their users, so the adapter has to outlive whatever
    // still uses a device it created.
    ~FakeDirect3D() override {
        for (FakeDevice* device : Devices)
            delete device;
    }

    // The order of the calls is the order of enumeration: the first mode added for a format is
    // index 0 in EnumAdapterModes.
    void AddMode(D3DFORMAT format, UINT width, UINT height, UINT refresh = 60) {
        Modes[format].push_back(D3DDISPLAYMODE{width, height, refresh, format});
    }

    UINT GetAdapterCount() override { return AdapterCount; }
    HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
        *id = D3DADAPTER_IDENTIFIER9{};
        std::strcpy(id->Description, "Recording adapter");
        std::strcpy(id->DeviceName, "\\\\.\\DISPLAY1");
        return D3D_OK;
    }
    // Using find instead of the map's [] keeps a query for an unknown format from adding an empty
    // entry.
    UINT GetAdapterModeCount(UINT, D3DFORMAT format) override {
        auto it = Modes.find(format);
        return it == Modes.end() ? 0 : static_cast<UINT>(it->second.size());
    }
    HRESULT EnumAdapterModes(UINT, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override {
        auto it = Modes.find(format);
        if (it == Modes.end() || index >= it->second.size())
            return D3DERR_INVALIDCALL;
        *mode = it->second[index];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
        *mode = Desktop;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, BOOL) override {
        return DeviceTypes.count(type) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Depth-stencil usage is looked up in DepthFormats; all other usages, render targets included,
    // go to TextureFormats. The adapter format is ignored.
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT format) override {
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return DepthFormats.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return TextureFormats.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // A type missing from the map is unsupported. The levels pointer may be null, as Direct3D
    // allows when the caller wants just the yes or no. By default D3DMULTISAMPLE_NONE alone is
    // present, with one level.
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type,
                                       DWORD* levels) override {
        auto it = MultisampleLevels.find(type);
        if (it == MultisampleLevels.end())
            return D3DERR_NOTAVAILABLE;
        if (levels)
            *levels = it->second;
        return D3D_OK;
    }
    // The type is patched after the copy, so asking for D3DDEVTYPE_REF returns the same
    // capabilities under that type.
    HRESULT GetDeviceCaps(UINT, D3DDEVTYPE type, D3DCAPS9* caps) override {
        *caps = Caps;
        caps->DeviceType = type;
        return D3D_OK;
    }
    // The adapter index and flags are recorded even when CreateResult makes the call fail, so a
    // test can see what was tried. Device is then left pointing at the last one created.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD flags,
                         D3DPRESENT_PARAMETERS* present, IDirect3DDevice9** device) override {
        CreateAdapter = adapter;
        CreateFlags = flags;
        if (FAILED(CreateResult))
            return CreateResult;
        Device = new FakeDevice(*present);
        Devices.push_back(Device); // an engine may still hold an earlier one
        *device = Device;
        return D3D_OK;
    }

    UINT AdapterCount = 1;
    D3DCAPS9 Caps = {};
    D3DDISPLAYMODE Desktop;
    std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> Modes;
    std::set<D3DDEVTYPE> DeviceTypes = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
    std::set<D3DFORMAT> TextureFormats = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                          D3DFMT_A4R4G4B4};
    std::set<D3DFORMAT> DepthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
    std::map<int, DWORD> MultisampleLevels = {{0, 1}};
    HRESULT CreateResult = D3D_OK;
    UINT CreateAdapter = 0;
    DWORD CreateFlags = 0;
    FakeDevice* Device = nullptr;
    std::vector<FakeDevice*> Devices;
};

// The adapter "d3d9.dll" hands out next.
inline FakeDirect3D* g_fakeDirect3D = nullptr;

// With no adapter installed the result is null, which is how Direct3DCreate9 reports failure. Its
// parameter and return type must match the real export, because it is reached through a FARPROC
// cast.
inline IDirect3D9* FakeDirect3DCreate9(UINT) {
    if (g_fakeDirect3D)
        g_fakeDirect3D->AddRef();
    return g_fakeDirect3D;
}

// The adapter stays the caller's and must live as long as it is installed. Calling this again
// swaps the adapter for later Direct3DCreate9 calls.
inline void InstallFakeDirect3D(FakeDirect3D* adapter) {
    g_fakeDirect3D = adapter;
    Platform::RegisterModuleExport("d3d9.dll", "Direct3DCreate9",
                                   reinterpret_cast<FARPROC>(&FakeDirect3DCreate9));
    Platform::SetModuleAvailable("d3d9.dll", true);
}
