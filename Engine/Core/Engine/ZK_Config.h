// The display configuration the host sets before the mode is set, and the
// per-adapter and output-mode records of the device.
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

namespace Zelkor {

// Display choices with their defaults, and the records kept for each adapter and for the output
// mode. Flip reads Windowed at each present, and SetDefaultRenderState reads Trilinear, so a later
// change shows at their next call.
class ZKConfig {
public:
    std::uint8_t TrueColor = 1;
    std::uint8_t Reserved0 = 1;
    std::uint8_t AlphaBackBuffer = 0;
    std::uint8_t Stencil = 0;
    std::uint8_t Trilinear = 0;
    std::int32_t Windowed = 0;
    std::int32_t AdapterGroup = 0;
    std::int32_t MultisampleType = 0;
    std::int32_t MultisampleQuality = 0;
    std::int32_t Reserved1[4] = {120, 0, 1, 0};
    float Reserved2[2] = {10.0f, 10.0f};
    std::int32_t Reserved3 = 10;
    std::int32_t LastAdapterReference = 0;
};

struct ZK_DISPLAYDEVICE {
    D3DADAPTER_IDENTIFIER9 Identifier;
    D3DDISPLAYMODE DesktopMode;
    std::int32_t Reserved0;
    // This pointer and Device below name the same objects as the engine's own members; Shutdown
    // releases through those and only nulls these.
    IDirect3D9* Direct3D;
    IDirect3DDevice9* Device;
    D3DVIEWPORT9 Viewport;
    std::uint8_t Reserved1[12];
    D3DPRESENT_PARAMETERS PresentParameters;
};

struct ZK_DEVICE {
    std::uint8_t Reserved0[16];
    char Name[40];
    std::int32_t Reserved1;
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Width2;
    std::int32_t Two; // 2
    std::int32_t BitsPerPixel;
    std::int32_t RefreshRate;
    std::int32_t Format;
    std::int32_t ModeIndex;
};

} // namespace Zelkor
