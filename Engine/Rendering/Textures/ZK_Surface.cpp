// Surface creation, description, size and locking.
#include "Rendering/Textures/ZK_Surface.h"

#include <bit>

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

namespace {

// The module path and call-site numbers the Direct3D failure lines name.
constexpr const char* ModulePath = "..\\..\\Rendering\\ZK_Surface";
constexpr int CreateSite = 20;
constexpr int LockSite = 58;

} // namespace

ZKSurface::ZKSurface(long width, long height, D3DFORMAT format) {
    if (width <= 0 || height <= 0 || !ZK.Device)
        return;
    HRESULT result =
        ZK.Device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                               format, D3DPOOL_SCRATCH, &Surface, nullptr);
    if (FAILED(result)) {
        Surface = nullptr;
        ZK.LogD3DFailure(ModulePath, CreateSite, result);
    }
}

void ZKSurface::Release() {
    if (Surface)
        Surface->Release();
    Surface = nullptr;
}

HRESULT ZKSurface::GetDescription(D3DSURFACE_DESC* description) const {
    if (!Surface)
        return D3DERR_INVALIDCALL;
    return Surface->GetDesc(description);
}

long ZKSurface::GetWidth() const {
    D3DSURFACE_DESC description{};
    if (!Surface || FAILED(Surface->GetDesc(&description)))
        return 0;
    return static_cast<long>(description.Width);
}

long ZKSurface::GetHeight() const {
    D3DSURFACE_DESC description{};
    if (!Surface || FAILED(Surface->GetDesc(&description)))
        return 0;
    return static_cast<long>(description.Height);
}

void* ZKSurface::Lock(int* pitch) {
    if (!Surface)
        return nullptr;
    D3DLOCKED_RECT locked{};
    HRESULT result = Surface->LockRect(&locked, nullptr, 0);
    if (FAILED(result)) {
        ZK.LogD3DFailure(ModulePath, LockSite, result);
        return nullptr;
    }
    if (pitch)
        *pitch = locked.Pitch;
    return locked.pBits;
}

HRESULT ZKSurface::Unlock() {
    if (!Surface)
        return 0;
    return Surface->UnlockRect();
}

int ZKSurface::GetRGBInfo(ZK_RGBINFO* info) const {
    D3DSURFACE_DESC description{};
    if (!Surface || !info || FAILED(Surface->GetDesc(&description)))
        return 0;
    std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    if (description.Format == D3DFMT_R5G6B5) {
        red = 0xF800, green = 0x07E0, blue = 0x001F;
    } else if (description.Format == D3DFMT_X1R5G5B5 || description.Format == D3DFMT_A1R5G5B5) {
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    }
    const bool display32 = ZK.OutputDevice.BitsPerPixel == 32;
    const std::uint32_t masks[3] = {blue, green, red};
    for (int channel = 0; channel < 3; ++channel) {
        const int shift = std::countr_zero(masks[channel]);
        const std::uint32_t mask = masks[channel] >> shift;
        info->Masks[channel] = static_cast<std::uint8_t>(mask);
        info->Shifts[channel] = static_cast<std::uint8_t>(shift);
        info->Losses[channel] = display32 ? 0 : (mask == 0x1F ? 3 : 2);
    }
    if (ZK.Settings.LogEnabled)
        ZK.LogMessage(1, "Pixel Format is: %i, %i red, %i green, %i blue",
                      static_cast<int>(description.Format), info->Shifts[2], info->Shifts[1],
                      info->Shifts[0]);
    return 1;
}

} // namespace Zelkor
