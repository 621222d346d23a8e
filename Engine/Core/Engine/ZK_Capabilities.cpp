// Device capabilities: read from the capability record of the chosen driver,
// plus the format questions (compressed textures, HDR, shadow maps, occlusion
// queries) that are asked of Direct3D anew on every call.
#include "Core/Engine/ZK_Capabilities.h"

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

namespace {

// Direct3D's documented stencil capability bits.
constexpr DWORD StencilCapsIncrSat = 0x08;
constexpr DWORD StencilCapsDecrSat = 0x10;
constexpr DWORD StencilCapsIncr = 0x40;
constexpr DWORD StencilCapsDecr = 0x80;
constexpr DWORD StencilCapsTwoSided = 0x100;

// Builds the version word as Direct3D reports it: a tag in the high half, then the major and minor
// bytes, so 2.0 is 0xFFFE0200. Being constexpr, it can serve as a case label.
constexpr DWORD VsVersion(int major, int minor) {
    return 0xFFFE0000u | (static_cast<DWORD>(major) << 8) | static_cast<DWORD>(minor);
}
// The tag differs from the vertex one, so 1.4 is 0xFFFF0104 and a version of one kind never
// matches the other's table.
constexpr DWORD PsVersion(int major, int minor) {
    return 0xFFFF0000u | (static_cast<DWORD>(major) << 8) | static_cast<DWORD>(minor);
}

} // namespace

// Only exact versions match. Anything else, such as 2.1 or the 0 of a device without vertex
// shaders, gives -1.
int ZKCapabilities::VertexShaderProfileOf(DWORD version) {
    switch (version) {
    case VsVersion(1, 1):
        return 0;
    case VsVersion(2, 0):
        return 1;
    case VsVersion(3, 0):
        return 4;
    default:
        return -1;
    }
}

// The results rise with the version, which GetHDRSupport relies on when it compares them with 4.
int ZKCapabilities::PixelShaderProfileOf(DWORD version) {
    switch (version) {
    case PsVersion(1, 1):
        return 0;
    case PsVersion(1, 2):
        return 1;
    case PsVersion(1, 3):
        return 2;
    case PsVersion(1, 4):
        return 3;
    case PsVersion(2, 0):
        return 4;
    case PsVersion(3, 0):
        return 7;
    default:
        return -1;
    }
}

// The version is stored as an int, where its high bits make it negative; the cast restores the
// unsigned word that the case labels use.
int ZKCapabilities::GetVertexShaderProfile() const {
    return VertexShaderProfileOf(static_cast<DWORD>(VertexShaderVersion));
}

int ZKCapabilities::GetPixelShaderProfile() const {
    return PixelShaderProfileOf(static_cast<DWORD>(PixelShaderVersion));
}

// Copies the primary driver's capability record into plain fields, then derives the shader
// profiles, stencil operations and compressed formats from them and from the engine's state. The
// engine's driver table, PrimaryDevice, CurrentDriver and OutputDevice.Format must be set before
// the call. An index outside the driver table leaves every field as it was.
void ZKCapabilities::DetectCardCapabilities() {
    const int primary = ZK.PrimaryDevice;
    if (primary < 0 || primary >= ZKEngine::MaxDrivers)
        return;
    const D3DCAPS9& caps = ZK.Drivers[primary].Caps;
    AlphaBlend = (caps.ShadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND) ? 1 : 0;
    BilinearFilter = (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR) ? 1 : 0;
    FogTable = (caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) ? 1 : 0;
    FogVertex = (caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX) ? 1 : 0;
    HardwareTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 1 : 0;
    DDRAWHasAGP = (caps.DevCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM) ? 1 : 0;
    // Only the low byte is kept, to fit the eight-bit value.
    MaxBlendStages = static_cast<std::uint8_t>(caps.MaxTextureBlendStages & 0xFF);
    // A limit of 0, or one too large for an int, counts as no usable limit and becomes 256:
    // 0xFFFFFFFF turns into -1 and takes that branch.
    MaxLights =
        static_cast<int>(caps.MaxActiveLights) <= 0 ? 256 : static_cast<int>(caps.MaxActiveLights);
    MaxSimultaneous = static_cast<std::uint8_t>(caps.MaxSimultaneousTextures & 0xFF);
    MaxTextureHeight = static_cast<int>(caps.MaxTextureHeight);
    MaxTextureWidth = static_cast<int>(caps.MaxTextureWidth);
    MipMapping = (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT) ? 1 : 0;
    NPatches = (caps.DevCaps & D3DDEVCAPS_NPATCHES) ? 1 : 0;
    NumSimultaneousRTs = static_cast<int>(caps.NumSimultaneousRTs);
    PixelShaderVersion = static_cast<int>(caps.PixelShaderVersion);
    // Unlike most flags here, a 1 states a restriction: texture sides must be powers of two.
    // SquareTexture below is of the same kind.
    Pow2Textures = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) ? 1 : 0;
    ProjectedTextures = (caps.TextureCaps & D3DPTEXTURECAPS_PROJECTED) ? 1 : 0;
    ScissorTest = (caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST) ? 1 : 0;
    SeparateTextureMemory = (caps.DevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) ? 1 : 0;
    SquareTexture = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
    TrilinearFilter = (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) ? 1 : 0;
    TwoSidedStencil = (caps.StencilCaps & StencilCapsTwoSided) ? 1 : 0;
    VertexShaderVersion = static_cast<int>(caps.VertexShaderVersion);
    // Both profile getters read the version fields, so those must be assigned first.
    VertexShaderProfile = GetVertexShaderProfile();
    PixelShaderProfile = GetPixelShaderProfile();
    WBuffer = (caps.RasterCaps & D3DPRASTERCAPS_WBUFFER) ? 1 : 0;
    ColorCursor = (caps.CursorCaps & D3DCURSORCAPS_COLOR) ? 1 : 0;
    // This comes after the filter flags are copied, or the copy would undo it.
    if (ZK.CurrentDriver == 1) { // the reference driver filters nothing here
        BilinearFilter = 0;
        TrilinearFilter = 0;
    }

    ZKStencilBuffer& stencil = ZK.StencilBuffer;
    // The depth is inferred from the operations on offer, not queried: one of the four bits is
    // enough for 8.
    if (caps.StencilCaps &
        (StencilCapsIncrSat | StencilCapsDecrSat | StencilCapsIncr | StencilCapsDecr)) {
        stencil.StencilDepth = 8;
        // The saturating form is preferred because it stops at the largest value, where the plain
        // one wraps from 255 to 0 in an 8-bit buffer and would lose the count. The decrement is
        // chosen the same way, on its own bit.
        stencil.IncrementOp =
            (caps.StencilCaps & StencilCapsIncrSat) ? D3DSTENCILOP_INCRSAT : D3DSTENCILOP_INCR;
        stencil.DecrementOp =
            (caps.StencilCaps & StencilCapsDecrSat) ? D3DSTENCILOP_DECRSAT : D3DSTENCILOP_DECR;
    } else {
        stencil.StencilDepth = 0; // no usable increment or decrement for shadow volumes
    }
    GetDXTSupport();

    // Logged last, so the lines show the values after the driver override and the stencil choice.
    if (ZK.Settings.LogEnabled) {
        ZK.LogMessage(1, "Device Caps:");
        ZK.LogMessage(1, "FogTable: %i", FogTable);
        ZK.LogMessage(1, "FogVertex: %i", FogVertex);
        ZK.LogMessage(1, "AlphaBlend: %i", AlphaBlend);
        ZK.LogMessage(1, "BilinearFilter: %i", BilinearFilter);
        ZK.LogMessage(1, "DDRAWHasAGP: %i", DDRAWHasAGP);
        ZK.LogMessage(1, "WBuffer: %i", WBuffer);
        ZK.LogMessage(1, "MaxTextureWidth: %i", MaxTextureWidth);
        ZK.LogMessage(1, "MaxTextureHeight: %i", MaxTextureHeight);
        ZK.LogMessage(1, "SquareTexture: %i", SquareTexture);
        ZK.LogMessage(1, "Pow2Textures: %i", Pow2Textures);
        ZK.LogMessage(1, "MaxBlendStages: %i", MaxBlendStages);
        ZK.LogMessage(1, "MaxSimultaneous: %i", MaxSimultaneous);
        ZK.LogMessage(1, "SeparateTextureMemory: %i", SeparateTextureMemory);
        ZK.LogMessage(1, "Projected Textures: %i", ProjectedTextures);
        ZK.LogMessage(1, "Hardware TnL: %i", HardwareTnL);
        ZK.LogMessage(1, "ScissorTest: %i", ScissorTest);
        ZK.LogMessage(1, "StencilDepth: %i", stencil.StencilDepth);
        ZK.LogMessage(1, "Two Sided Stencil: %i", TwoSidedStencil);
        ZK.LogMessage(1, "NPatches: %i", NPatches);
    }
}

void ZKCapabilities::GetDXTSupport() {
    // Support depends on the display format the textures are used with, so these flags hold for
    // the output format current at the call.
    const auto display = static_cast<D3DFORMAT>(ZK.OutputDevice.Format);
    DXT1 = IsTextureFormatSupported(D3DFMT_DXT1, display) ? 1 : 0;
    DXT2 = IsTextureFormatSupported(D3DFMT_DXT2, display) ? 1 : 0;
    DXT3 = IsTextureFormatSupported(D3DFMT_DXT3, display) ? 1 : 0;
    DXT4 = IsTextureFormatSupported(D3DFMT_DXT4, display) ? 1 : 0;
    DXT5 = IsTextureFormatSupported(D3DFMT_DXT5, display) ? 1 : 0;
}

// Asks about the first adapter's hardware device, whichever monitor is current. The usage of 0
// means an ordinary texture, not a render target. Without a Direct3D object the answer is no.
bool ZKCapabilities::IsTextureFormatSupported(D3DFORMAT format, D3DFORMAT adapterFormat) const {
    if (!ZK.Direct3D)
        return false;
    return SUCCEEDED(ZK.Direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, 0,
                                                    D3DRTYPE_TEXTURE, format));
}

bool ZKCapabilities::IsOcclusionQuerySupported() const {
    if (!ZK.Device)
        return false;
    // With a null result pointer Direct3D only reports whether the query type exists and creates
    // nothing, so there is no object to release. Only D3DERR_NOTAVAILABLE counts as a no.
    return ZK.Device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr) != D3DERR_NOTAVAILABLE;
}

bool ZKCapabilities::GetHDRSupport() const {
    // Profile 4 is pixel shader 2.0, so the 1.x profiles and the -1 of an unknown version stop
    // here. The field is filled by DetectCardCapabilities, which must have run before.
    if (PixelShaderProfile < 4)
        return false;
    const auto display = static_cast<D3DFORMAT>(ZK.OutputDevice.Format);
    return IsTextureFormatSupported(D3DFMT_A16B16G16R16F, display) &&
           IsTextureFormatSupported(D3DFMT_R32F, display);
}

bool ZKCapabilities::GetShadowMapSupport() const {
    if (!ZK.Direct3D)
        return false;
    const int monitor = ZK.CurrentMonitor;
    if (monitor < 0 || monitor >= ZKEngine::MaxAdapters)
        return false;
    // The desktop format applies in a window. In full screen the chosen mode's format replaces it,
    // unless the mode index lies outside the table.
    D3DFORMAT adapterFormat = ZK.DisplayDevices[monitor].DesktopMode.Format;
    if (!ZK.Config.Windowed) {
        const int mode = ZK.OutputDevice.ModeIndex;
        if (mode >= 0 && mode < ZKEngine::MaxModes)
            adapterFormat = static_cast<D3DFORMAT>(ZK.Modes[mode].Format);
    }
    // Depth-stencil usage together with the texture type asks for one surface that can be drawn to
    // as a depth buffer and then bound as a texture, which a shadow map needs. Here the current
    // monitor and driver type are asked, not the first adapter.
    return SUCCEEDED(ZK.Direct3D->CheckDeviceFormat(
        static_cast<UINT>(monitor), ZK.GetDriverType(ZK.CurrentDriver), adapterFormat,
        D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8));
}

} // namespace Zelkor
