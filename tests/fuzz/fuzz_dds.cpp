// Fuzz target: DDS files through D3DX onto the recording device, both directly
// (full chains with filtered levels, default pool through system memory) and
// through the engine's loader with a level of detail applied.
#include <cstdlib>

#include "D3DX/Tex/D3DX9Tex.h"
#include "Direct3D/D3D9.h"
#include "FuzzSupport.h"
#include "FuzzDevice.h"
#include "Window/Window.h"

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IDirect3DDevice9* device = FuzzSupport::FuzzDevice();
    if (!device)
        std::abort(); // nothing would be tested
    D3DXIMAGE_INFO info{};
    D3DXGetImageInfoFromFileInMemory(data, static_cast<UINT>(size), &info);
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, data, static_cast<UINT>(size),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
        texture->Release();

    FuzzSupport::OfferInput(data, size);
    Zelkor::ZK.Device = device;
    Zelkor::ZK.Settings.TextureLOD = 1;
    int w, h;
    D3DFORMAT format;
    if (IDirect3DTexture9* loaded = Zelkor::ZK.Image.LoadDDSTexture("input", &w, &h, &format))
        loaded->Release();
    Zelkor::ZK.Device = nullptr;
    return 0;
}
