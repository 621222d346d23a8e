// Display enumeration records (monitors, drivers, modes, texture formats) and the
// device capabilities the engine consults.
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

namespace Zelkor {

// Plain records hold what was found about monitors, drivers, display modes and texture formats,
// and a class keeps the abilities of the chosen device as fields. DetectCardCapabilities fills
// those fields from one driver's capability record, so the driver table must be filled first.
// Until then each field reads zero. The engine's default state later picks texture filters and
// vertex processing from them.
struct ZK_MONITORINFO {
    char AdapterName[128];
    char MonitorName[128];
    HMONITOR Monitor;
    RECT DesktopRect;
    std::int32_t Reserved; // -1
    HWND Window;
};

struct ZK_D3DDRIVER {
    // Holds at most 29 characters plus the terminating zero.
    char Name[30];
    char About[128];
    D3DDEVTYPE DeviceType;
    D3DCAPS9 Caps;
    std::int32_t IsHardware;
    std::int32_t Reserved; // 1
    std::int32_t UsesZBuffer;
};

struct ZK_MODE_DESCRIPTION {
    std::int32_t Index; // -1 marks the end of the list
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t BitsPerPixel;
    std::int32_t Format;
};

struct ZK_D3DTEXTUREFORMAT {
    std::int32_t Format;
    std::int32_t Palettized;
    std::int32_t RedBits;
    // Blue stands before green here, so a positional initialiser must follow that order.
    std::int32_t BlueBits;
    std::int32_t GreenBits;
    std::int32_t IndexBits;
    std::int32_t AlphaBits;
};

class ZKCapabilities {
public:
    // Fills the fields from the capability record of the driver `PrimaryDevice`.
    void DetectCardCapabilities();
    void GetDXTSupport();
    int GetVertexShaderProfile() const;
    int GetPixelShaderProfile() const;
    bool IsTextureFormatSupported(D3DFORMAT format, D3DFORMAT adapterFormat) const;
    bool IsOcclusionQuerySupported() const;
    bool GetHDRSupport() const;
    bool GetShadowMapSupport() const;

    static int VertexShaderProfileOf(DWORD version);
    static int PixelShaderProfileOf(DWORD version);

    int AlphaBlend = 0;
    int BilinearFilter = 0;
    int FogTable = 0;
    int FogVertex = 0;
    // When this is 0, SetDefaultRenderState turns software vertex processing on.
    int HardwareTnL = 0;
    int DDRAWHasAGP = 0;
    std::uint8_t MaxBlendStages = 0;
    int MaxLights = 0;
    std::uint8_t MaxSimultaneous = 0;
    int MaxTextureHeight = 0;
    int MaxTextureWidth = 0;
    int MipMapping = 0;
    int NPatches = 0;
    int NumSimultaneousRTs = 0;
    int PixelShaderVersion = 0;
    std::uint8_t Pow2Textures = 0;
    std::uint8_t ProjectedTextures = 0;
    int ScissorTest = 0;
    std::uint8_t SeparateTextureMemory = 0;
    std::uint8_t SquareTexture = 0;
    // Takes effect only together with Config.Trilinear; otherwise BilinearFilter decides the
    // default filters.
    int TrilinearFilter = 0;
    int TwoSidedStencil = 0;
    int VertexShaderVersion = 0;
    int VertexShaderProfile = 0;
    int PixelShaderProfile = 0;
    int WBuffer = 0;
    std::uint8_t DXT1 = 0, DXT2 = 0, DXT3 = 0, DXT4 = 0, DXT5 = 0;
    std::uint8_t OcclusionQuery = 0;
    std::uint8_t ColorCursor = 0;
};

} // namespace Zelkor
