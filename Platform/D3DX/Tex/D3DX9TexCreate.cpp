// D3DXCheckTextureRequirements and D3DXCreateTexture: a request is fitted to the
// device (sizes, level count, a format it offers) before the texture is made.
#include "D3DX/Tex/D3DX9TexCreate.h"

#include <algorithm>
#include <vector>

namespace {

// Gives the smallest power of two not below the value: 300 becomes 512, 256 stays, 0 becomes 1.
// The second condition ends the loop at the top bit, where one more shift would give 0 and never
// finish.
UINT NextPowerOfTwo(UINT value) {
    UINT power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}

// Asks about the format against the device's own adapter, device type and current display mode. A
// query that fails counts as not offered.
bool Offered(IDirect3DDevice9* device, DWORD usage, D3DFORMAT format) {
    IDirect3D9* d3d = nullptr;
    if (FAILED(device->GetDirect3D(&d3d)) || !d3d)
        return false;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    D3DDISPLAYMODE mode{};
    bool offered = SUCCEEDED(device->GetCreationParameters(&creation)) &&
                   SUCCEEDED(device->GetDisplayMode(0, &mode)) &&
                   SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType,
                                                    mode.Format, usage, D3DRTYPE_TEXTURE, format));
    // GetDirect3D added a reference, which has to be given back whatever the queries answered.
    d3d->Release();
    return offered;
}

// Formats to try in place of one the device does not offer, nearest first.
std::vector<D3DFORMAT> Substitutes(D3DFORMAT format) {
    // A list may name the requested format itself, which just costs a second query. The caller
    // takes the first entry the device offers, so the order is the preference.
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_X8B8G8R8:
        return {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R3G3B2:
        return {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
        return {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8};
    case D3DFMT_L8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_L16:
        return {D3DFMT_A8L8, D3DFMT_L8, D3DFMT_A8R8G8B8};
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
        return {D3DFMT_V8U8, D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8};
    case D3DFMT_X8L8V8U8:
        return {D3DFMT_Q8W8V8U8, D3DFMT_V16U16};
    case D3DFMT_R16F:
        return {D3DFMT_R32F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F};
    case D3DFMT_R32F:
        return {D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F};
    case D3DFMT_A16B16G16R16F:
        return {D3DFMT_A32B32G32R32F};
    default:
        return {D3DFMT_A8R8G8B8};
    }
}

} // namespace

// Results are written back in steps: sizes and level count are already adjusted when the format
// search fails, so after D3DERR_NOTAVAILABLE the caller's values may have changed.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height,
                                     UINT* mipLevels, DWORD usage, D3DFORMAT* format,
                                     D3DPOOL /*pool*/) {
    if (!device)
        return D3DERR_INVALIDCALL;
    D3DCAPS9 caps{};
    if (FAILED(device->GetDeviceCaps(&caps)))
        return D3DERR_INVALIDCALL;
    UINT w = width ? *width : 0, h = height ? *height : 0;
    if (w == 0 || w == D3DX_DEFAULT || w == D3DX_DEFAULT_NONPOW2)
        w = 256;
    if (h == 0 || h == D3DX_DEFAULT || h == D3DX_DEFAULT_NONPOW2)
        h = 256;
    // Raising to a power of two comes before the cut to the maximum: 300 becomes 512 and, with a
    // maximum of 256, ends at 256. Squaring comes last and takes the longer side, so 512 x 64
    // becomes 512 x 512.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    if (caps.MaxTextureWidth)
        w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight)
        h = std::min<UINT>(h, caps.MaxTextureHeight);
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        w = h = std::max(w, h);
    // The longer side decides the chain length: 256 x 64 is halved eight times until it reaches 1,
    // which makes 9 levels.
    UINT chain = 1;
    for (UINT side = std::max(w, h); side > 1; side >>= 1)
        ++chain;
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (mipLevels) {
        const UINT asked = *mipLevels;
        *mipLevels = asked == 0 || asked == D3DX_DEFAULT ? chain : std::min(asked, chain);
        // Overrides any count asked for: the application holds one level and the driver makes the
        // rest.
        if (usage & D3DUSAGE_AUTOGENMIPMAP)
            *mipLevels = 1;
    }
    if (format) {
        D3DFORMAT wanted = *format;
        if (wanted == D3DFMT_UNKNOWN || wanted == static_cast<D3DFORMAT>(D3DX_DEFAULT))
            wanted = D3DFMT_A8R8G8B8;
        if (!Offered(device, usage, wanted)) {
            D3DFORMAT found = D3DFMT_UNKNOWN;
            for (D3DFORMAT candidate : Substitutes(wanted))
                if (Offered(device, usage, candidate)) {
                    found = candidate;
                    break;
                }
            // Last resort for the lists that do not contain A8R8G8B8, such as those of the signed
            // and float formats.
            if (found == D3DFMT_UNKNOWN && Offered(device, usage, D3DFMT_A8R8G8B8))
                found = D3DFMT_A8R8G8B8;
            if (found == D3DFMT_UNKNOWN)
                return D3DERR_NOTAVAILABLE;
            wanted = found;
        }
        *format = wanted;
    }
    return D3D_OK;
}

// The arguments are copies, so the fitting changes what is created without telling the caller; the
// real size, level count and format have to be read from the texture.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const HRESULT result =
        D3DXCheckTextureRequirements(device, &width, &height, &mipLevels, usage, &format, pool);
    if (FAILED(result))
        return result;
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}
