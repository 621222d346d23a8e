// Device bring-up: the DirectX version check, loading Direct3D by library name,
// the device-selection callback, device creation for a display mode, the back
// buffer as render target, and reloading the state caches from the device.
#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Window/Window.h"

namespace Zelkor {

namespace {

// Brings up Direct3D 9 in two stages that share the members of `ZK`. Initialize checks the
// version, sets up the alpha-sort buffers and runs InitD3D, which loads the library, records the
// adapters and lets a callback pick the driver; DetectD3D then reads the caps and builds the mode
// list. SetMode comes after that: it needs the Direct3D object and, for full screen, the mode
// list. It creates the device, then refills the state caches, the back-buffer target and the
// texture-format table. SetMonitor and SetRenderTarget direct drawing to a head or surface, and
// SetMode itself finishes through them.
constexpr const char* ModulePath = "..\\..\\Core\\ZK_Engine";

// Direct3D 9.0c as the version number packs it.
constexpr DWORD RequiredDXVersion = 0x90003;

// Render states, texture-stage states and sampler states that Direct3D 9
// defines and GetDeviceStates reads back.
constexpr int DefinedRenderStates[] = {
    7,   8,   9,   14,  15,  16,  19,  20,  22,  23,  24,  25,  26,  27,  28,  29,  34,  35,
    36,  37,  38,  48,  52,  53,  54,  55,  56,  57,  58,  59,  60,  128, 129, 130, 131, 132,
    133, 134, 135, 136, 137, 139, 140, 141, 142, 143, 145, 146, 147, 148, 151, 152, 154, 155,
    156, 157, 158, 159, 160, 161, 162, 163, 165, 166, 167, 168, 170, 171, 172, 173, 174, 175,
    176, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194,
    195, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209};
constexpr int DefinedStageStates[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                      10, 11, 22, 23, 24, 26, 27, 28, 32};

// The mark that never equals a real value, so the next set is always sent.
constexpr DWORD UnknownState = 0xDEADBEEF;

// The line is a number the caller passes by hand, a fixed tag for the failing call, so it does not
// follow the position of the code in this file.
void LogFailure(HRESULT result, int line) {
    ZK.LogD3DFailure(ModulePath, line, result);
}

// The default device-selection callback remembers the driver it chose.
int RememberedDriver = 0;

} // namespace

// Runs as the callback of InitD3D, after the adapters are enumerated, because it reads the desktop
// format of adapter 0. It works on the global `ZK` throughout, and each of the three outputs may
// be null.
void ZKEngine::DefaultDeviceSelection(int* primary, int* secondary, int* driver) {
    RememberedDriver = 0;
    ZK.NumDrivers = 0;
    if (ZK.EnumerateDrivers(0))
        RememberedDriver = 0;
    // A window shares the desktop's format, so the colour depth setting follows the desktop
    // instead of the user's choice. A desktop of D3DFMT_X8R8G8B8 gives 32 bits and sets TrueColor
    // to 1. A format GetModeBitDepth does not know gives 0 and ends in the fatal error.
    if (ZK.Config.Windowed) {
        const int bits = GetModeBitDepth(ZK.DisplayDevices[0].DesktopMode.Format);
        if (bits == 16)
            ZK.Config.TrueColor = 0;
        else if (bits == 32)
            ZK.Config.TrueColor = 1;
        else
            ZK.FatalError("Please set your desktop bit depth to 16 or 32 bit.", " ");
    }
    if (ZK.WindowHandle) {
        ShowWindow(ZK.WindowHandle, SW_SHOWNORMAL);
        BringWindowToTop(ZK.WindowHandle);
        SetFocus(ZK.WindowHandle);
    }
    if (primary)
        *primary = 0;
    if (secondary)
        *secondary = 1;
    if (driver)
        *driver = RememberedDriver;
}

// An index out of range, or a slot whose type was never filled in, counts as HAL. Callers can
// therefore ask before EnumerateDevices has run, or after it found nothing.
D3DDEVTYPE ZKEngine::GetDriverType(int index) const {
    if (index < 0 || index >= MaxDrivers || Drivers[index].DeviceType == 0)
        return D3DDEVTYPE_HAL;
    return Drivers[index].DeviceType;
}

// The prefix only changes what stands before the word "File". For D3DERR_INVALIDCALL, DecimalCode
// prints -2005530516 and HexCode prints 8876086c, the same 32 bits read as signed and as unsigned.
// Nothing is written while logging is off.
void ZKEngine::LogD3DFailure(const char* module, int line, HRESULT result,
                             D3DFailurePrefix prefix) {
    if (!Settings.LogEnabled)
        return;
    const char* text = GetErrorString(result);
    switch (prefix) {
    case D3DFailurePrefix::None:
        LogMessage(3, "File: %s\nLine: %d\nError: %s\n", module, line, text);
        break;
    case D3DFailurePrefix::Blank:
        LogMessage(3, " File: %s\nLine: %d\nError: %s\n", module, line, text);
        break;
    case D3DFailurePrefix::DecimalCode:
        LogMessage(3, "%i File: %s\nLine: %d\nError: %s\n", static_cast<int>(result), module, line,
                   text);
        break;
    case D3DFailurePrefix::HexCode:
        LogMessage(3, "%x File: %s\nLine: %d\nError: %s\n", static_cast<unsigned>(result), module,
                   line, text);
        break;
    }
}

// Only stores the handle; the next SetMode picks it up for the device. With no handle, a windowed
// SetMode takes the requested size as it is.
void ZKEngine::SetWindow(HWND window) {
    WindowHandle = window;
}

// Takes effect only if registered before InitD3D runs, which calls it once. With a null callback
// InitD3D skips the selection and leaves the device and driver indices as they were.
void ZKEngine::RegisterDeviceSelectionCallback(DeviceSelectionFunction callback) {
    DeviceSelectionCallback = callback;
}

// Packs the major number from bit 16 up, the minor number from bit 8 and the letter in the low
// byte, so versions compare as plain integers. For 9, 0, 'c': 0x90000 + 0 + 3 = 0x90003. Upper and
// lower case letters count the same, and any other character adds nothing.
DWORD ZKEngine::DXVersionNumber(int major, int minor, char letter) {
    DWORD number = (static_cast<DWORD>(major) << 16) + (static_cast<DWORD>(minor) << 8);
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    if (letter >= 'a' && letter <= 'z')
        number += static_cast<DWORD>(letter - 'a' + 1);
    return number;
}

int ZKEngine::GetDXVersion(DWORD* version, char* text, int size) {
    // This platform's Direct3D 9 layer is the 9.0c runtime; there is no
    // diagnostic provider or system folder of DirectX files to consult.
    const int major = 9, minor = 0;
    const char letter = 'c';
    // Both outputs are optional. The text is cut to `size` and stays terminated, as snprintf
    // guarantees for a size above zero.
    if (version)
        *version = DXVersionNumber(major, minor, letter);
    if (text && size > 0) {
        if (letter != ' ')
            std::snprintf(text, static_cast<std::size_t>(size), "%d.%d%c", major, minor, letter);
        else
            std::snprintf(text, static_cast<std::size_t>(size), "%d.%d", major, minor);
    }
    return 0;
}

// Has to run before SetMode, since it creates the Direct3D object and the mode list. The buffers
// are freed before they are allocated, so a second call does not leak them, but their pointers
// must be null or come from malloc on entry.
void ZKEngine::Initialize() {
    ClearDepth = 1.0f;
    LastRenderMethod = -1;
    TextureFormat = 0;
    DWORD version = 0;
    char versionText[80] = {};
    GetDXVersion(&version, versionText, sizeof versionText);
    if (Settings.LogEnabled)
        LogMessage(1, "DirectX version %s", versionText);
    // The comparison is strict, so exactly 0x90003 is enough.
    if (version < RequiredDXVersion) {
        // What is missing on this system, not a web page for a Windows runtime.
        MessageBoxA(WindowHandle,
                    "The graphics layer could not be started: this program draws through "
                    "OpenGL 4.5 (libepoxy.so.0, Debian package libepoxy0) and needs an OpenGL "
                    "4.5 driver (Mesa's, package libgl1-mesa-dri, or the graphics card's own). "
                    "Install them before running this program.",
                    "OpenGL 4.5 driver not installed",
                    MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
        ExitProcess(static_cast<UINT>(-1));
    }
    // These four int arrays and the byte array below share one capacity, AlphaCapacity, and must
    // grow together. An array left smaller than the others would be overrun once entries are
    // indexed up to that capacity.
    for (int** array : {&AlphaSortOrder, &AlphaSortKeys, &AlphaSortScratch, &AlphaSortScratch2}) {
        std::free(*array);
        *array = static_cast<int*>(malloc(sizeof(int) * AlphaCapacityStep));
    }
    std::free(AlphaTexCoordSetCounts);
    AlphaTexCoordSetCounts = static_cast<BYTE*>(malloc(AlphaCapacityStep));
    AlphaCapacity = AlphaCapacityStep;
    Version = 6.0f;
    D3DXMatrixIdentity(&ScratchMatrix);
    D3DXMatrixIdentity(&ScratchMatrix2);
    // Without a Direct3D object nothing that follows can work; SetMode then
    // reports failure instead of going on without a device.
    if (InitD3D())
        DetectD3D();
    std::free(AlphaTriangles);
    // Sized by AlphaCapacity, so this has to stay below the line that sets it.
    AlphaTriangles = static_cast<D3DRENDERSTRUCT*>(malloc(sizeof(D3DRENDERSTRUCT) * AlphaCapacity));
    Selection.SetMaxEntities(100);
}

// Returns 1 once Direct3D is ready and 0 if the object could not be created. A library that cannot
// be loaded at all ends the process instead. The library handle is kept in D3DLibrary because the
// code behind the Direct3D object lives in it.
int ZKEngine::InitD3D() {
    D3DLibrary = LoadLibraryA("d3d9.dll");
    if (!D3DLibrary) {
        // Ends as the Windows program does, but says why.
        OutputDebugStringA("d3d9.dll could not be loaded\n");
        ExitProcess(1);
    }
    auto create =
        reinterpret_cast<LPDIRECT3DCREATE9>(GetProcAddress(D3DLibrary, "Direct3DCreate9"));
    // A missing entry point and a failed creation both leave a null pointer, so the one test below
    // covers both.
    Direct3D = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!Direct3D) {
        if (Settings.LogEnabled)
            LogMessage(3, "Direct3DCreate9 failed");
        return 0;
    }
    // Both slots share the same object with no added reference. SetMonitor copies Direct3D and
    // Device back from slot 0, so that slot must be filled before the call at the end of this
    // method.
    DisplayDevices[0].Direct3D = DisplayDevices[1].Direct3D = Direct3D;
    DisplayDevices[0].Device = DisplayDevices[1].Device = Device;
    // Must come before the callback: the default one reads the desktop format that this call
    // stores.
    EnumerateAdapters();
    if (DeviceSelectionCallback)
        DeviceSelectionCallback(&PrimaryDevice, &SecondaryDevice, &CurrentDriver);
    SetMonitor(0);
    return 1;
}

void ZKEngine::DetectD3D() {
    if (PrimaryDevice < 0 || PrimaryDevice >= MaxDrivers)
        return;
    ZK_D3DDRIVER& driver = Drivers[PrimaryDevice];
    const HRESULT result = Direct3D->GetDeviceCaps(static_cast<UINT>(CurrentMonitor),
                                                   GetDriverType(PrimaryDevice), &driver.Caps);
    if (FAILED(result))
        LogFailure(result, 500);
    Caps.DDRAWHasAGP = (driver.Caps.DevCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM) ? 1 : 0;
    // An Index of -1 marks the end of the mode list, so writing it to the first slot empties the
    // list. If it is still there after the enumeration, no mode was found.
    Modes[0].Index = -1;
    NumDrivers = 0;
    EnumerateDevices(PrimaryDevice);
    if (Settings.LogEnabled)
        LogMessage(1, "%i suitable device(s) found", NumDrivers);
    if (NumDrivers == 0)
        return;
    EnumerateDisplayModes();
    if (Modes[0].Index == -1)
        FatalError("No video modes found!  Try a different bit depth or device.",
                   "EnumDisplaymodes");
    SortModes();
}

// Tries the candidates from first to last and returns 1 at the first one the adapter supports and
// can pair with the display format. On failure it returns 0 and leaves `format` untouched. A null
// `format` only asks whether one exists. The bit depth parameter is ignored.
int ZKEngine::FindDepthStencilFormat(int adapter, D3DDEVTYPE type, int /*bits*/, int stencil,
                                     D3DFORMAT display, D3DFORMAT* format) {
    if (!Direct3D)
        return 0;
    static constexpr D3DFORMAT WithStencil[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1};
    static constexpr D3DFORMAT WithoutStencil[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};
    // Both lists must have the same length. Only then does the conditional yield an array the
    // range loop can walk; arrays of different lengths would decay to pointers and not compile.
    for (D3DFORMAT candidate : stencil ? WithStencil : WithoutStencil) {
        if (FAILED(Direct3D->CheckDeviceFormat(static_cast<UINT>(adapter), type, display,
                                               D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)))
            continue;
        // A format can exist as a depth surface and still not work with this colour format, hence
        // the second query. The display format stands for both the adapter format and the render
        // target.
        if (FAILED(Direct3D->CheckDepthStencilMatch(static_cast<UINT>(adapter), type, display,
                                                    display, candidate)))
            continue;
        if (format)
            *format = candidate;
        return 1;
    }
    return 0;
}

// Picks the highest supported sample type that does not exceed the one passed in. With 5 wanted
// and 0, 2, 4 and 8 supported, it settles on 4. `quality` is output only: whatever it held is
// replaced by the highest level for the chosen type.
void ZKEngine::FindMultisampleFormat(int adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE* sampleType, DWORD* quality) {
    // These starting values mean no multisampling, and they stand if there is no Direct3D object
    // or no candidate passes.
    int chosen = 0;
    DWORD chosenLevels = 1;
    const int wanted = sampleType ? static_cast<int>(*sampleType) : 0;
    for (int candidate = 0; candidate <= 16 && Direct3D; ++candidate) {
        DWORD levels = 0;
        if (FAILED(Direct3D->CheckDeviceMultiSampleType(
                static_cast<UINT>(adapter), type, format, windowed,
                static_cast<D3DMULTISAMPLE_TYPE>(candidate), &levels)))
            continue;
        if (candidate <= wanted) {
            chosen = candidate;
            chosenLevels = levels;
        }
    }
    if (sampleType)
        *sampleType = static_cast<D3DMULTISAMPLE_TYPE>(chosen);
    // Direct3D reports a number of levels, while valid quality values start at 0. With 3 levels
    // the highest quality is 2.
    if (quality)
        *quality = chosenLevels > 0 ? chosenLevels - 1 : 0;
}

// Creates the device for the current monitor and rebuilds what depends on it. Returns 1 on
// success, 0 on failure and -1 if the full-screen mode is not in the list, so a caller must not
// treat every nonzero result as success. Initialize must have run first.
int ZKEngine::SetMode(int width, int height) {
    const int m = CurrentMonitor;
    if (!Direct3D || m < 0 || m >= MaxAdapters)
        return 0;
    const D3DDEVTYPE type = GetDriverType(CurrentDriver);
    ZK_DISPLAYDEVICE& display = DisplayDevices[m];
    display.Device = nullptr;
    // The window's client area overrides the requested size. GetClientRect puts the top left at
    // 0,0, so right and bottom are the width and height.
    if (Config.Windowed && WindowHandle) {
        RECT client{};
        GetClientRect(WindowHandle, &client);
        SourceRect = DestRect = client;
        width = client.right;
        height = client.bottom;
    } else if (Config.Windowed) {
        // Headless: no window to measure, so the requested size is the client area.
        SourceRect = DestRect = RECT{0, 0, width, height};
    }
    const int bits = Config.TrueColor ? 32 : 16;
    D3DPRESENT_PARAMETERS& present = display.PresentParameters;
    present = D3DPRESENT_PARAMETERS{};
    present.Windowed = Config.Windowed ? TRUE : FALSE;

    D3DFORMAT backFormat, displayFormat;
    int modeIndex = 0;
    if (!Config.Windowed) {
        int found = -1;
        // Looks for an exact match of size and depth. D3DFMT_A2B10G10R10 modes are listed with 0
        // bits, so a request for 16 or 32 never picks one.
        for (int i = 0; i < MaxModes && Modes[i].Index != -1; ++i) {
            if (Modes[i].Width == width && Modes[i].Height == height &&
                Modes[i].BitsPerPixel == bits) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            FatalError("Could not find the video mode you requested.", "ZK_SetMode");
            return -1;
        }
        // This is a position in the sorted mode list, not the adapter's own mode number, which is
        // in Modes[].Index.
        modeIndex = found;
        displayFormat = static_cast<D3DFORMAT>(Modes[found].Format);
        backFormat = displayFormat;
    } else {
        displayFormat = display.DesktopMode.Format;
        backFormat = displayFormat;
    }
    // The alpha back buffer exists only in the 32-bit format, so both formats are replaced
    // whatever TrueColor says. The display format gets the X8 variant because a display mode
    // carries no alpha.
    if (Config.AlphaBackBuffer) {
        backFormat = D3DFMT_A8R8G8B8;
        displayFormat = D3DFMT_X8R8G8B8;
    }
    auto sampleType = static_cast<D3DMULTISAMPLE_TYPE>(Config.MultisampleType);
    DWORD quality = static_cast<DWORD>(Config.MultisampleQuality);
    FindMultisampleFormat(m, type, backFormat, present.Windowed, &sampleType, &quality);
    // The setting is overwritten with the quality actually in use; the sample type in Config stays
    // as requested.
    Config.MultisampleQuality = static_cast<std::int32_t>(quality);
    present.BackBufferWidth = static_cast<UINT>(width);
    present.BackBufferHeight = static_cast<UINT>(height);
    present.BackBufferFormat = backFormat;
    present.BackBufferCount = 1;
    present.MultiSampleType = sampleType;
    present.MultiSampleQuality = quality;
    // Direct3D 9 accepts multisampling only with the discard swap effect. The contents of the back
    // buffer are undefined after a present.
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.hDeviceWindow = WindowHandle;
    present.EnableAutoDepthStencil = TRUE;
    // Direct3D 9 does not allow a lockable back buffer together with multisampling, so the flag is
    // set only without it.
    present.Flags = sampleType == D3DMULTISAMPLE_NONE ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    present.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
    present.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // A window asks adapter 0, as the device it renders with is made there.
    if (!FindDepthStencilFormat(Config.Windowed ? 0 : m, type, bits, Config.Stencil, displayFormat,
                                &present.AutoDepthStencilFormat)) {
        FatalError("Could find suitable depth buffer format! Please try running in 32 bit color "
                   "mode.",
                   "ZK_SetMode");
        return 0;
    }

    const D3DCAPS9& driverCaps = Drivers[m < MaxDrivers ? m : 0].Caps;
    Caps.HardwareTnL = (driverCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 1 : 0;
    IDirect3DDevice9* device = nullptr;
    HRESULT result;
    // A group device needs at least two heads on the adapter. With fewer, the setting is switched
    // off and the ordinary hardware path below is taken.
    if (Caps.HardwareTnL && Config.AdapterGroup && driverCaps.NumberOfAdaptersInGroup < 2)
        Config.AdapterGroup = 0;
    if (Caps.HardwareTnL && Config.AdapterGroup) {
        const UINT count = driverCaps.NumberOfAdaptersInGroup;
        // For a group device, CreateDevice reads one parameter block per adapter in the group, so
        // the array needs exactly `count` entries. They start as copies and differ only in their
        // window; entries beyond MaxMonitors keep the main window.
        std::vector<D3DPRESENT_PARAMETERS> group(count, present);
        for (UINT i = 0; i < count && i < static_cast<UINT>(MaxMonitors); ++i)
            group[i].hDeviceWindow = Monitors[i].Window;
        result = Direct3D->CreateDevice(driverCaps.MasterAdapterOrdinal, type, WindowHandle,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_ADAPTERGROUP_DEVICE |
                                            D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE,
                                        group.data(), &device);
    } else if (Caps.HardwareTnL) {
        UINT adapter = 0;
        D3DDEVTYPE createType = type;
        // This setting moves creation to the last adapter and to the reference type; otherwise
        // adapter 0 is used with the driver's own type.
        if (Config.LastAdapterReference && NumAdapters > 0) {
            adapter = static_cast<UINT>(NumAdapters - 1);
            createType = D3DDEVTYPE_REF;
        }
        // Without D3DCREATE_FPU_PRESERVE, Direct3D 9 may switch the x87 unit to single precision
        // for the calling thread, which would change double arithmetic elsewhere.
        result = Direct3D->CreateDevice(adapter, createType, WindowHandle,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE,
                                        &present, &device);
    } else {
        result = Direct3D->CreateDevice(0, type, WindowHandle,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                            D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE,
                                        &present, &device);
    }
    if (Settings.LogEnabled)
        LogMessage(1, Caps.HardwareTnL ? "Hardware Vertex Processing\n"
                                       : "Software Vertex Processing\n");
    if (FAILED(result) || !device) {
        LogFailure(result, 1042);
        FatalError(GetErrorString(result), "CreateDevice Failed");
        return 0;
    }
    // A new device replaces the old one of this monitor.
    BackBufferRenderTarget.Surface.Release();
    // The back-buffer surface belongs to the old device, so it is released just before this. The
    // comparison keeps a device that came back as the same pointer from being released while still
    // in use.
    if (Device && Device != device)
        Device->Release();
    display.Device = device;
    Device = device;

    // The caches still describe the old device. They must be reloaded before state is set through
    // them, or a value equal to the stale one could be taken as already set.
    GetDeviceStates(device);
    if (Settings.LogEnabled)
        LogMessage(1, "ZK_SetMode: W: %i H: %i BPP:%i\n", width, height, bits);
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // GetBackBuffer adds a reference, which the surface now owns and gives up in Release.
    BackBufferRenderTarget.Surface.Surface = backBuffer;

    OutputDevice.BitsPerPixel = bits;
    // D3D_EnumTextureFormats tests textures against this format, so it has to be set before the
    // enumeration further down.
    OutputDevice.Format = static_cast<std::int32_t>(displayFormat);
    OutputDevice.RefreshRate = 60;
    OutputDevice.Width = width;
    OutputDevice.Height = height;
    OutputDevice.Width2 = width;
    OutputDevice.Two = 2;
    OutputDevice.ModeIndex = modeIndex;
    std::snprintf(OutputDevice.Name, sizeof OutputDevice.Name, "D3D");
    BackBufferRGBInfo = ZK_RGBINFO{};
    BackBufferRenderTarget.Surface.GetRGBInfo(&BackBufferRGBInfo);

    Caps.DetectCardCapabilities();
    NumTextureFormats = 0;
    D3D_EnumTextureFormats();

    // Stored per monitor so that SetMonitor can copy it into Viewport and SetRenderTarget can
    // apply it again. It must therefore be filled before SetMonitor is called below.
    display.Viewport =
        D3DVIEWPORT9{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    result = device->SetViewport(&display.Viewport);
    if (FAILED(result)) {
        LogFailure(result, 1086);
        FatalError("SetViewport Failed", "ZK_SetMode");
        return 0;
    }
    CurrentRenderTarget = &BackBufferRenderTarget.Surface;
    // Releases the back buffer taken above and fetches it again through the monitor's swap chain,
    // then binds it as render target.
    SetMonitor(m);
    SetDefaultRenderState();
    if (m == PrimaryDevice)
        InitializeRenderMethods();
    SetAmbientLight(0, 0, 0);
    SetShadowColor(0, 0, 0);
    SetSpecularColor(255, 255, 255);
    // Read a second time, after the defaults and colours are set, so the caches match what the
    // device really holds. This also marks the bound textures and lights as unset.
    GetDeviceStates(device);
    if (sampleType > D3DMULTISAMPLE_NONE)
        SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    SetD3DPipeline(1);
    Caps.OcclusionQuery = Caps.IsOcclusionQuerySupported() ? 1 : 0;
    return 1;
}

// Makes one head current: copies the shared device, takes that head's viewport and binds the back
// buffer of its swap chain. An index out of range changes nothing. InitD3D also calls it before a
// device exists, and then the swap-chain part is skipped.
void ZKEngine::SetMonitor(int index) {
    if (index < 0 || index >= MaxAdapters)
        return;
    Direct3D = DisplayDevices[0].Direct3D;
    Device = DisplayDevices[0].Device; // one device drives every head
    // Must be set before SetRenderTarget, which applies it to the device.
    Viewport = DisplayDevices[index].Viewport;
    BackBufferRenderTarget.Surface.Release();
    if (Device) {
        IDirect3DSwapChain9* chain = nullptr;
        if (SUCCEEDED(Device->GetSwapChain(static_cast<UINT>(index), &chain)) && chain) {
            IDirect3DSurface9* backBuffer = nullptr;
            chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
            BackBufferRenderTarget.Surface.Surface = backBuffer;
            // The back buffer holds its own reference, so the chain can be let go here.
            chain->Release();
        }
    }
    SetRenderTarget(&BackBufferRenderTarget.Surface);
}

void ZKEngine::SetMultisampling(int state) {
    SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, static_cast<DWORD>(state));
}

// Binds a surface and records it as current. A null or empty surface is ignored, and the previous
// target stays. The surface is stored by pointer, so it must outlive its use as target.
void ZKEngine::SetRenderTarget(ZKSurface* surface) {
    if (!surface || !surface->Surface)
        return;
    if (Settings.LogEnabled)
        LogMessage(1, "Switching Render Target: w: %i h: %i", static_cast<int>(surface->GetWidth()),
                   static_cast<int>(surface->GetHeight()));
    CurrentRenderTarget = surface;
    if (Device) {
        HRESULT result = Device->SetRenderTarget(0, surface->Surface);
        if (FAILED(result))
            LogFailure(result, 720);
        // Direct3D 9 resets the viewport to the whole target in SetRenderTarget, so ours has to be
        // set afterwards. A height of 0 means no mode has filled the viewport yet, and then
        // Direct3D's own is kept.
        if (Viewport.Height != 0) {
            result = Device->SetViewport(&Viewport);
            if (FAILED(result)) {
                LogFailure(result, 729);
                FatalError("SetViewport Failed", "ZK_SetMode");
            }
            // Flag 2 is the colour target (1 would clear depth only).
            if (CurrentViewport)
                CurrentViewport->ClearWithFlags(2);
        }
    }
    Graphics.SetTargetSurface(surface);
}

// First marks every cached state as unknown, then overwrites the ones Direct3D defines with the
// device's values. State 10 is not in the list, for example, so its slot keeps the mark. With a
// null device everything stays unknown. Reading back works because SetMode does not create a pure
// device.
void ZKEngine::GetDeviceStates(IDirect3DDevice9* device) {
    for (DWORD& state : RenderStates)
        state = UnknownState;
    for (auto& stage : TextureStageStates)
        for (DWORD& state : stage)
            state = UnknownState;
    for (auto& sampler : SamplerStates)
        for (DWORD& state : sampler)
            state = UnknownState;
    if (device) {
        // The state number is also the cache index, so RenderStates needs at least 210 slots for
        // the last entry, 209. In the same way a stage needs 33 slots and a sampler 14.
        for (int state : DefinedRenderStates)
            device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &RenderStates[state]);
        for (DWORD stage = 0; stage < 8; ++stage)
            for (int state : DefinedStageStates)
                device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state),
                                             &TextureStageStates[stage][state]);
    }
    // Only forgets the pointers; nothing is released here and the device's own bindings are not
    // changed.
    for (auto& texture : BoundTextures)
        texture = nullptr;
    // -1 is neither on nor off, so it differs from either value a light can be set to.
    for (int light = 0; light < 8; ++light)
        LightEnabled[light] = -1;
    if (device) {
        for (DWORD sampler = 0; sampler < 8; ++sampler)
            for (int state = 1; state <= 13; ++state)
                device->GetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(state),
                                        &SamplerStates[sampler][state]);
    }
}

} // namespace Zelkor
