// The adapter object (IDirect3D9): the fixed, documented adapter description,
// mode enumeration, format and multisample checks, capabilities and device
// creation; and Direct3DCreate9, registered as an export of "d3d9.dll".
#include "Direct3D/D3D9Core.h"
#include "Window/Window.h"

#include <algorithm>
#include <cstring>

namespace Platform::D3D9 {

// ---- The documented adapter -----------------------------------------------------------------
AdapterConfig DefaultAdapterConfig() {
    // Value-initialised, so capability fields that are not assigned below, such as
    // MasterAdapterOrdinal, read as zero instead of garbage. CreateDevice compares that field with
    // the adapter index when a group device is asked for.
    AdapterConfig a{};
    std::snprintf(a.identifier.Driver, sizeof a.identifier.Driver, "orvane_d3d9.so");
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description,
                  "Orvane Direct3D 9 device");
    std::snprintf(a.identifier.DeviceName, sizeof a.identifier.DeviceName, "\\\\.\\DISPLAY1");
    // Four 16-bit parts packed from the top down, giving version 9.18.13.2. The LL suffix matters:
    // shifting a plain int by 32 or 48 would be undefined.
    a.identifier.DriverVersion.QuadPart = (9LL << 48) | (18LL << 32) | (13LL << 16) | 2;
    a.identifier.WHQLLevel = 1;

    // Starting values handed to DesktopSize by pointer; they stand for whatever it does not
    // overwrite.
    int width = 1024, height = 768, refresh = 60;
    Platform::DesktopSize(&width, &height, &refresh);
    // The desktop format is fixed here whatever the real screen uses. CheckDeviceType compares
    // windowed requests with it, so with this description a windowed device can have X8R8G8B8 as
    // its adapter format but not R5G6B5.
    a.desktop = {static_cast<UINT>(width), static_cast<UINT>(height), static_cast<UINT>(refresh),
                 D3DFMT_X8R8G8B8};

    // Sixteen sizes, ordered by width and then height. Full-screen devices must match one of them
    // exactly, since ValidatePresentParameters does no rounding to a near mode.
    std::vector<std::pair<UINT, UINT>> sizes = {
        {640, 480},  {800, 600},   {1024, 768},  {1152, 864}, {1280, 720}, {1280, 768},
        {1280, 800}, {1280, 960},  {1280, 1024}, {1360, 768}, {1366, 768}, {1440, 900},
        {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080}};
    // The desktop's own size has to be a mode too, or a full-screen device at desktop resolution
    // would be refused. The search keeps a size that is already listed from appearing twice.
    if (std::find(sizes.begin(), sizes.end(), std::make_pair(a.desktop.Width, a.desktop.Height)) ==
        sizes.end()) {
        sizes.emplace_back(a.desktop.Width, a.desktop.Height);
        // Orders by pixel count, then by width. This re-sorts the whole list, so mode indexes can
        // shift: 1280x720 (921600 pixels) now comes before 1152x864 (995328). The tie rule settles
        // equal areas: a 1600x768 desktop has 1228800 pixels like 1280x960 and goes after it.
        std::sort(sizes.begin(), sizes.end(), [](auto l, auto r) {
            return l.first * l.second < r.first * r.second ||
                   (l.first * l.second == r.first * r.second && l.first < r.first);
        });
    }
    // The sizes are repeated for both display formats, giving 32 modes, or 34 when the desktop
    // size was added. Refresh is 60 in all of them, whatever the desktop runs at, so a full-screen
    // request for 75 Hz finds no mode.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : sizes)
            a.modes.push_back({w, h, 60, format});

    // Pairs of display format and back buffer format. IsDisplayFormat looks at the first half
    // alone, so A8R8G8B8 is a valid back buffer shown on an X8R8G8B8 display but is not itself a
    // display format.
    a.backBufferFormats = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
                           {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
                           {D3DFMT_R5G6B5, D3DFMT_R5G6B5}};
    a.textureFormats = {D3DFMT_A8R8G8B8,      D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                        D3DFMT_X1R5G5B5,      D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                        D3DFMT_X4R4G4B4,      D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2,
                        D3DFMT_A2B10G10R10,   D3DFMT_A8B8G8R8, D3DFMT_G16R16,
                        D3DFMT_A16B16G16R16,  D3DFMT_A8,       D3DFMT_L8,
                        D3DFMT_A8L8,          D3DFMT_A4L4,     D3DFMT_L16,
                        D3DFMT_V8U8,          D3DFMT_L6V5U5,   D3DFMT_X8L8V8U8,
                        D3DFMT_Q8W8V8U8,      D3DFMT_V16U16,   D3DFMT_DXT1,
                        D3DFMT_DXT2,          D3DFMT_DXT3,     D3DFMT_DXT4,
                        D3DFMT_DXT5,          D3DFMT_R16F,     D3DFMT_G16R16F,
                        D3DFMT_A16B16G16R16F, D3DFMT_R32F,     D3DFMT_G32R32F,
                        D3DFMT_A32B32G32R32F};
    // Copied from the texture list, as the offscreen list is below, so a format added to
    // textureFormats before this point is offered for cube textures and plain surfaces as well.
    a.cubeTextureFormats = a.textureFormats;
    a.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5,
                             D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,      D3DFMT_A2B10G10R10,
                             D3DFMT_G16R16,   D3DFMT_A16B16G16R16,  D3DFMT_R16F,
                             D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F, D3DFMT_R32F,
                             D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F};
    a.depthStencilFormats = {D3DFMT_D16,   D3DFMT_D16_LOCKABLE, D3DFMT_D24X8,
                             D3DFMT_D24S8, D3DFMT_D32,          D3DFMT_D32F_LOCKABLE};
    // Narrower than the surface list above: the lockable formats and D32 can be depth surfaces but
    // not depth textures.
    a.depthTextureFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    a.offscreenFormats = a.textureFormats;
    // The palettised formats exist as plain surfaces alone; CheckDeviceFormat refuses them for
    // textures.
    a.offscreenFormats.push_back(D3DFMT_P8);
    a.offscreenFormats.push_back(D3DFMT_A8P8);
    // The second number is a count of quality levels, so valid qualities run from 0 to one less:
    // NONMASKABLE takes 0 to 3, while the 2 and 4 sample types take just 0.
    a.multisample = {{D3DMULTISAMPLE_NONMASKABLE, 4},
                     {D3DMULTISAMPLE_2_SAMPLES, 1},
                     {D3DMULTISAMPLE_4_SAMPLES, 1}};

    // A reference, so the assignments below fill the caps inside the returned description.
    D3DCAPS9& c = a.caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM |
              D3DCAPS3_COPY_TO_SYSTEMMEM;
    // ValidatePresentParameters tests full-screen intervals against this mask. Adding a bit here
    // allows it in full-screen mode, but the windowed branch has its own fixed list.
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.CursorCaps = D3DCURSORCAPS_COLOR;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
                D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
                D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM |
                D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                          D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE |
                          D3DPMISCCAPS_CLIPPLANESCALEDPOINTS | D3DPMISCCAPS_TSSARGTEMP |
                          D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_INDEPENDENTWRITEMASKS |
                          D3DPMISCCAPS_PERSTAGECONSTANT | D3DPMISCCAPS_FOGANDSPECULARALPHA |
                          D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                          D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING | D3DPMISCCAPS_FOGVERTEXCLAMPED;
    c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                   D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS |
                   D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_WFOG |
                   D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_COLORPERSPECTIVE |
                   D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS |
                   D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_MULTISAMPLE_TOGGLE;
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                  D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    // No volume map bit is set, in keeping with CheckDeviceFormat, which refuses volume resources.
    // The power-of-two bit is absent too, which tells callers that texture sizes are not limited
    // to powers of two.
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                          D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR |
                           D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER |
                           D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND |
                 D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG | D3DLINECAPS_ANTIALIAS;
    c.MaxTextureWidth = c.MaxTextureHeight = 4096;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -32768.f;
    c.GuardBandRight = c.GuardBandBottom = 32767.f;
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                    D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                    D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED;
    // The low part is the number of texture coordinate sets a fixed-format vertex may carry, here
    // 8; the flag adds a per-vertex point size.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // Every operation but PREMODULATE, which the OpenGL back end does not draw.
    c.TextureOpCaps = 0x03FFFFFF & ~D3DTEXOPCAPS_PREMODULATE;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                             D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                             D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
    c.MaxActiveLights = 8;
    // This limit, like those for streams, vertex shader constants and render targets below, comes
    // from a shared constant, so the reported value follows any change to that constant.
    c.MaxUserClipPlanes = kClipPlanes;
    c.MaxVertexBlendMatrices = 4;
    c.MaxPointSize = 64.f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = kStreams;
    c.MaxStreamStride = 508;
    c.VertexShaderVersion = D3DVS_VERSION(2, 0);
    c.MaxVertexShaderConst = kVertexConstantsF;
    c.PixelShaderVersion = D3DPS_VERSION(2, 0);
    c.PixelShader1xMaxValue = 8.f;
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES |
                 D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    // With one adapter in the group, an adapter-group request in CreateDevice ends up with a
    // single head and reads one parameter block.
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                  D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N |
                  D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    c.NumSimultaneousRTs = kRenderTargets;
    c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                              D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // Filled by position: flags, dynamic flow control depth, temporary registers, static flow
    // control depth. The pixel shader structure after it adds a fifth value, the instruction
    // slots.
    c.VS20Caps = {D3DVS20CAPS_PREDICATION, 24, 16, 4};
    c.PS20Caps = {0, 0, 32, 0, 512};
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 512;

    // Makes DeviceTypeExists refuse D3DDEVTYPE_REF, so checks for that type return
    // D3DERR_NOTAVAILABLE instead of D3DERR_INVALIDCALL.
    a.referenceDevice = false;
    a.occlusionQueries = true;
    // 256 MiB in bytes (268435456).
    a.availableTextureMem = 256u << 20;
    return a;
}

// ---- IDirect3D9 ---------------------------------------------------------------------------
namespace {

// Must pass before AdapterNow is called with the index. The parameter is unsigned, so a caller's
// -1 becomes a huge number and fails the same comparison.
bool ValidAdapter(UINT adapter) {
    return adapter < AdapterCountNow();
}

bool IsDisplayFormat(const AdapterConfig& a, D3DFORMAT format) {
    for (auto& pair : a.backBufferFormats)
        if (pair.first == format)
            return true;
    return false;
}

// The display format a full-screen back buffer of this format is shown in.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBuffer) {
    // Alpha bits have no meaning on screen, so they are dropped to find the matching mode format.
    // Nothing is rejected here: A1R5G5B5 becomes X1R5G5B5, and the full-screen check then fails
    // because no mode has that format.
    switch (backBuffer) {
    case D3DFMT_A8R8G8B8:
        return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5:
        return D3DFMT_X1R5G5B5;
    case D3DFMT_A2R10G10B10:
        return D3DFMT_A2R10G10B10;
    default:
        return backBuffer;
    }
}

// Formats with 32 bits in each channel. The 16-bit float formats are left out on purpose of the
// callers' tests, so filtering, blending and multisample queries do not refuse them on this
// ground.
bool IsFloat32(D3DFORMAT format) {
    return format == D3DFMT_R32F || format == D3DFMT_G32R32F || format == D3DFMT_A32B32G32R32F;
}

} // namespace

HRESULT Direct3D::QueryInterface(REFIID, void** object) {
    return NoInterface(object);
}

ULONG Direct3D::Release() {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// HAL exists on every adapter and is answered without looking at the index, so callers must
// validate the adapter themselves. Software and null reference types are in the valid range but
// never exist.
bool Direct3D::DeviceTypeExists(UINT adapter, D3DDEVTYPE type) {
    if (type == D3DDEVTYPE_HAL)
        return true;
    return type == D3DDEVTYPE_REF && AdapterNow(adapter).referenceDevice;
}

// Separates a malformed request from an unsupported one: a type outside the enumeration or a bad
// index is D3DERR_INVALIDCALL, while a real type this adapter lacks is D3DERR_NOTAVAILABLE.
// CheckDeviceType returns the failure unchanged, as do the format and depth checks.
HRESULT Direct3D::CheckAdapterAndType(UINT adapter, D3DDEVTYPE type) {
    if (!ValidAdapter(adapter) || type < D3DDEVTYPE_HAL || type > D3DDEVTYPE_NULLREF)
        return D3DERR_INVALIDCALL;
    return DeviceTypeExists(adapter, type) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

UINT Direct3D::GetAdapterCount() {
    return AdapterCountNow();
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags,
                                       D3DADAPTER_IDENTIFIER9* identifier) {
    // D3DENUM_WHQL_LEVEL is accepted but changes nothing in the result; any other flag bit fails
    // the call.
    if (!ValidAdapter(adapter) || !identifier || (flags & ~D3DENUM_WHQL_LEVEL))
        return D3DERR_INVALIDCALL;
    *identifier = AdapterNow(adapter).identifier;
    return D3D_OK;
}

// Counts the same entries that EnumAdapterModes walks, so valid mode indexes run from 0 to this
// count minus one. A bad adapter or a format without modes gives 0, not an error.
UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    if (!ValidAdapter(adapter))
        return 0;
    const AdapterConfig& a = AdapterNow(adapter);
    return static_cast<UINT>(
        std::count_if(a.modes.begin(), a.modes.end(),
                      [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    if (!ValidAdapter(adapter) || !out)
        return D3DERR_INVALIDCALL;
    const AdapterConfig& a = AdapterNow(adapter);
    // Tested before the walk so that the two failures differ: a format that is never displayed is
    // D3DERR_NOTAVAILABLE, an index past the last mode is D3DERR_INVALIDCALL.
    if (!IsDisplayFormat(a, format))
        return D3DERR_NOTAVAILABLE;
    UINT index = 0;
    for (const D3DDISPLAYMODE& m : a.modes) {
        if (m.Format != format)
            continue;
        // The index counts matching modes, not list positions. With the sixteen built-in sizes,
        // mode 0 of R5G6B5 is the seventeenth entry of the list.
        if (index++ == mode) {
            *out = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (!ValidAdapter(adapter) || !mode)
        return D3DERR_INVALIDCALL;
    *mode = AdapterNow(adapter).desktop;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
    if (HRESULT hr = CheckAdapterAndType(adapter, type); FAILED(hr))
        return hr;
    const AdapterConfig& a = AdapterNow(adapter);
    // An unknown back buffer format means "same as the display" and is allowed for windowed
    // devices alone. It is replaced before the pair lookup, which would not find D3DFMT_UNKNOWN.
    if (backBufferFormat == D3DFMT_UNKNOWN) {
        if (!windowed)
            return D3DERR_INVALIDCALL;
        backBufferFormat = adapterFormat;
    }
    // A windowed device cannot change the display mode, so its adapter format must be the
    // desktop's, even where the pair table lists another one.
    if (windowed && adapterFormat != a.desktop.Format)
        return D3DERR_NOTAVAILABLE;
    for (auto& pair : a.backBufferFormats)
        if (pair.first == adapterFormat && pair.second == backBufferFormat)
            return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

// Works in stages: the display format, usages refused outright, the format list for the resource
// type, then the query flags that narrow the answer. A format must pass all of them, and the
// automatic mipmap case comes last because it is still a success.
HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    if (HRESULT hr = CheckAdapterAndType(adapter, type); FAILED(hr))
        return hr;
    const AdapterConfig& a = AdapterNow(adapter);
    if (!IsDisplayFormat(a, adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Displacement maps and vertex textures are refused for every format, before any list is
    // consulted.
    if (usage & (D3DUSAGE_DMAP | D3DUSAGE_QUERY_VERTEXTEXTURE))
        return D3DERR_NOTAVAILABLE;

    bool known = false;
    switch (resourceType) {
    // Depth usage is tested first, so it wins if the render target bit is set too. With neither
    // bit, depth formats are accepted as well as the offscreen ones.
    case D3DRTYPE_SURFACE:
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            known = Contains(a.depthStencilFormats, format);
        else if (usage & D3DUSAGE_RENDERTARGET)
            known = Contains(a.renderTargetFormats, format);
        else
            known = Contains(a.offscreenFormats, format) || Contains(a.depthStencilFormats, format);
        break;
    case D3DRTYPE_TEXTURE:
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            known = Contains(a.depthTextureFormats, format);
        else if (usage & D3DUSAGE_RENDERTARGET)
            known = Contains(a.renderTargetFormats, format);
        else
            known = Contains(a.textureFormats, format);
        break;
    // Cube textures cannot serve as depth buffers, whatever the format.
    case D3DRTYPE_CUBETEXTURE:
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            known = false;
        else if (usage & D3DUSAGE_RENDERTARGET)
            known = Contains(a.renderTargetFormats, format);
        else
            known = Contains(a.cubeTextureFormats, format);
        break;
    case D3DRTYPE_VERTEXBUFFER:
        known = format == D3DFMT_VERTEXDATA;
        break;
    case D3DRTYPE_INDEXBUFFER:
        known = format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32;
        break;
    // Volume textures and any other resource type end here.
    default:
        known = false;
    }
    if (!known)
        return D3DERR_NOTAVAILABLE;
    // 32-bit float formats are neither filtered nor blended on this adapter.
    if ((usage & (D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)) &&
        IsFloat32(format))
        return D3DERR_NOTAVAILABLE;
    // Legacy bump mapping reads signed offsets, so just the formats with signed U and V channels
    // qualify.
    if ((usage & D3DUSAGE_QUERY_LEGACYBUMPMAP) && format != D3DFMT_V8U8 &&
        format != D3DFMT_L6V5U5 && format != D3DFMT_X8L8V8U8 && format != D3DFMT_Q8W8V8U8 &&
        format != D3DFMT_V16U16)
        return D3DERR_NOTAVAILABLE;
    // sRGB conversion is offered for the 8-bit ARGB and XRGB layouts and for block-compressed
    // formats. Asking about the write direction follows the same test as the read one.
    if ((usage & (D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE)) &&
        format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && !IsBlockFormat(format))
        return D3DERR_NOTAVAILABLE;
    // D3DOK_NOAUTOGEN is a success code: the format can be used, but its mip levels are not
    // generated. Callers that test with FAILED see success, so compare with D3D_OK to tell the two
    // apart.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && IsBlockFormat(format))
        return D3DOK_NOAUTOGEN;
    return D3D_OK;
}

// The unnamed BOOL is the windowed flag; the answer is the same with or without it. A format that
// is neither a render target nor a depth format counts as a bad call, not as an unsupported one.
HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                             D3DMULTISAMPLE_TYPE multisample,
                                             DWORD* qualityLevels) {
    if (!ValidAdapter(adapter) || type < D3DDEVTYPE_HAL || type > D3DDEVTYPE_NULLREF ||
        multisample > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    if (!DeviceTypeExists(adapter, type))
        return D3DERR_NOTAVAILABLE;
    const AdapterConfig& a = AdapterNow(adapter);
    if (!Contains(a.renderTargetFormats, format) && !Contains(a.depthStencilFormats, format))
        return D3DERR_INVALIDCALL;
    // No multisampling is one quality level and is accepted before the format exclusions below, so
    // 32-bit float and lockable depth formats pass here.
    if (multisample == D3DMULTISAMPLE_NONE) {
        if (qualityLevels)
            *qualityLevels = 1;
        return D3D_OK;
    }
    if (IsFloat32(format) || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE)
        return D3DERR_NOTAVAILABLE;
    for (const MultisampleSupport& m : a.multisample) {
        if (m.type == multisample) {
            if (qualityLevels)
                *qualityLevels = m.qualityLevels;
            return D3D_OK;
        }
    }
    // Reached for types absent from the table, such as 3 samples.
    if (qualityLevels)
        *qualityLevels = 0;
    return D3DERR_NOTAVAILABLE;
}

// There are no restrictions on particular pairs: any supported render target goes with any
// supported depth format, without comparing their bit depths.
HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) {
    if (HRESULT hr = CheckAdapterAndType(adapter, type); FAILED(hr))
        return hr;
    const AdapterConfig& a = AdapterNow(adapter);
    if (!IsDisplayFormat(a, adapterFormat) || !IsDepthFormat(depthFormat))
        return D3DERR_INVALIDCALL;
    if (!Contains(a.renderTargetFormats, renderTargetFormat) ||
        !Contains(a.depthStencilFormats, depthFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                              D3DFORMAT target) {
    if (HRESULT hr = CheckAdapterAndType(adapter, type); FAILED(hr))
        return hr;
    // StretchRect copies within one format, adds or drops the alpha of a layout,
    // or converts a float target into an 8-bit one.
    return StretchConvertible(source, target) &&
                   Contains(AdapterNow(adapter).renderTargetFormats, source)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (!ValidAdapter(adapter) || !caps || type < D3DDEVTYPE_HAL || type > D3DDEVTYPE_NULLREF)
        return D3DERR_INVALIDCALL;
    if (!DeviceTypeExists(adapter, type))
        return D3DERR_NOTAVAILABLE;
    *caps = AdapterNow(adapter).caps;
    // The stored caps describe a HAL device, so the type and ordinal are set to the requested ones
    // in the caller's copy, leaving the shared description alone.
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
    if (!ValidAdapter(adapter))
        return nullptr;
    HMONITOR monitor = Platform::MonitorOfDisplay(static_cast<int>(adapter));
    // An adapter with no monitor of its own falls back to the first display's.
    return monitor ? monitor : Platform::MonitorOfDisplay(0);
}

// Checks one parameter block and fills in its defaults in place: back buffer count, windowed
// format and windowed size. The adapter and type must already be validated, as the first line
// looks the adapter up. CreateDevice passes a copy, so a failure halfway does not leave the
// caller's block partly changed.
HRESULT Direct3D::ValidatePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                            D3DPRESENT_PARAMETERS& p) {
    const AdapterConfig& a = AdapterNow(adapter);
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX)
        return D3DERR_INVALIDCALL;
    // Zero means one, and this has to come before the COPY test below: COPY with a count of 0
    // passes, with 2 it fails.
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount != 1)
        return D3DERR_INVALIDCALL;
    if (p.Flags & ~(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL |
                    D3DPRESENTFLAG_DEVICECLIP | D3DPRESENTFLAG_VIDEO))
        return D3DERR_INVALIDCALL;
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    if ((window && !IsWindow(window)) || (focusWindow && !IsWindow(focusWindow)))
        return D3DERR_INVALIDCALL;
    // Headless runs make windowed devices with no window at all: they need a size.
    if (!window && (!p.Windowed || p.BackBufferWidth == 0 || p.BackBufferHeight == 0))
        return D3DERR_INVALIDCALL;

    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN)
            p.BackBufferFormat = a.desktop.Format;
        // The window is not null here, since a missing window with a zero dimension was refused
        // above. Only the zero dimension is replaced, and a minimised window's empty client area
        // is raised to 1: with both at 0 and a client of 800x0, the back buffer becomes 800x1.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            RECT client{};
            GetClientRect(window, &client);
            if (p.BackBufferWidth == 0)
                p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(client.right, 1));
            if (p.BackBufferHeight == 0)
                p.BackBufferHeight = static_cast<UINT>(std::max<LONG>(client.bottom, 1));
        }
        // Any answer but D3D_OK, including D3DERR_NOTAVAILABLE, is reported as an invalid call,
        // because device creation treats it as bad parameters.
        if (CheckDeviceType(adapter, type, a.desktop.Format, p.BackBufferFormat, TRUE) != D3D_OK)
            return D3DERR_INVALIDCALL;
        if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
            p.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
            p.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
    } else {
        // Full-screen devices need a focus window even when hDeviceWindow is given, and have no
        // desktop format to fall back on.
        if (!focusWindow || p.BackBufferFormat == D3DFMT_UNKNOWN)
            return D3DERR_INVALIDCALL;
        // The mode list holds display formats, so an A8R8G8B8 back buffer of 1280x720 is looked up
        // among the X8R8G8B8 modes. A refresh rate of 0 accepts whichever rate the mode has.
        D3DFORMAT display = DisplayFormatOf(p.BackBufferFormat);
        bool found = false;
        for (const D3DDISPLAYMODE& m : a.modes)
            if (m.Format == display && m.Width == p.BackBufferWidth &&
                m.Height == p.BackBufferHeight &&
                (p.FullScreen_RefreshRateInHz == 0 ||
                 p.FullScreen_RefreshRateInHz == m.RefreshRate))
                found = true;
        if (!found || CheckDeviceType(adapter, type, display, p.BackBufferFormat, FALSE) != D3D_OK)
            return D3DERR_INVALIDCALL;
        DWORD interval = p.PresentationInterval;
        // The interval must be a single bit from the caps. The interval & (interval - 1) test is
        // non-zero when more than one bit is set, so ONE combined with IMMEDIATE fails although
        // both are supported.
        if (interval != D3DPRESENT_INTERVAL_DEFAULT &&
            ((interval & a.caps.PresentationIntervals) != interval || (interval & (interval - 1))))
            return D3DERR_INVALIDCALL;
    }
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // Starts at 0 because the check can refuse a format without writing it. The comparison
        // with the quality runs after the check has succeeded: 4 samples with quality 0 passes,
        // with quality 1 it fails.
        DWORD levels = 0;
        if (p.SwapEffect != D3DSWAPEFFECT_DISCARD ||
            CheckDeviceMultiSampleType(adapter, type, p.BackBufferFormat, p.Windowed,
                                       p.MultiSampleType, &levels) != D3D_OK ||
            p.MultiSampleQuality >= levels || (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return D3DERR_INVALIDCALL;
    } else if (p.MultiSampleQuality != 0) {
        // A quality without a multisample type has nothing to apply to.
        return D3DERR_INVALIDCALL;
    }
    if (p.EnableAutoDepthStencil && !Contains(a.depthStencilFormats, p.AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    // Tested alone and first, so that the output can be cleared before the other checks; every
    // later failure then leaves a null device.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!params || !ValidAdapter(adapter) || type < D3DDEVTYPE_HAL || type > D3DDEVTYPE_NULLREF)
        return D3DERR_INVALIDCALL;
    if (!DeviceTypeExists(adapter, type))
        return D3DERR_NOTAVAILABLE;
    const AdapterConfig& a = AdapterNow(adapter);
    DWORD processing =
        behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                     D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one vertex processing mode must be chosen; none, or two together, matches none of
    // the three values.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Mixed processing counts as hardware because it can switch to it. A pure device is stricter
    // below and takes the hardware mode alone.
    bool hardware = processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (hardware && !(a.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if ((behaviour & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;

    // The number of parameter blocks to read from params. For a group device the caller must
    // supply an array with one block for each adapter in the group, and must ask through the
    // master adapter.
    UINT heads = 1;
    if (behaviour & D3DCREATE_ADAPTERGROUP_DEVICE) {
        if (a.caps.MasterAdapterOrdinal != adapter)
            return D3DERR_INVALIDCALL;
        heads = std::max(1u, a.caps.NumberOfAdaptersInGroup);
    }
    // A working copy, so that validation can fill in defaults while the caller's array stays
    // untouched until the device has been created.
    std::vector<D3DPRESENT_PARAMETERS> all(params, params + heads);
    for (UINT i = 0; i < heads; ++i) {
        if (heads > 1 && all[i].Windowed)
            return D3DERR_INVALIDCALL; // group devices are full-screen only
        HRESULT hr = ValidatePresentParameters(adapter, type, focusWindow, all[i]);
        if (FAILED(hr))
            return hr;
    }

    // Made after all parameter checks, so a rejected call never starts a back end.
    std::unique_ptr<Backend> backend = CreateBackend(ConfiguredBackend());
    if (!backend)
        return D3DERR_NOTAVAILABLE;
    auto* created = new Device(this, adapter, type, focusWindow, behaviour, std::move(backend));
    HRESULT hr = created->Initialize(all);
    if (FAILED(hr)) {
        // The half-made device is given up through its reference count, not deleted directly, and
        // neither the output pointer nor the parameters have been written yet.
        created->Release();
        return hr;
    }
    std::copy(all.begin(), all.end(), params); // Direct3D reports the sizes and formats it chose
    *device = created;
    return D3D_OK;
}

} // namespace Platform::D3D9

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
    // A program built against another SDK version gets null, not an error code. On success the
    // caller owns the object and gives it up with Release.
    if (SDKVersion != D3D_SDK_VERSION)
        return nullptr;
    return new Platform::D3D9::Direct3D();
}

namespace {

// Code that loads "d3d9.dll" by name finds Direct3DCreate9 there.
struct ExportRegistration {
    // Runs during static initialisation, whose order between source files C++ does not fix, so
    // RegisterModuleExport must not depend on a static object from another file having been
    // constructed already.
    ExportRegistration() {
        Platform::RegisterModuleExport("d3d9.dll", "Direct3DCreate9",
                                       reinterpret_cast<FARPROC>(&Direct3DCreate9));
    }
} exportRegistration;

} // namespace
