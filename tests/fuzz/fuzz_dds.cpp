// Fuzz target: DDS files through D3DX onto the recording device, both directly
// (full chains with filtered levels, default pool through system memory) and
// through the engine's loader with a level of detail applied.
#include <cstdlib>

#include "D3DX/Tex/D3DX9Tex.h"
#include "Direct3D/D3D9.h"
#include "FuzzSupport.h"
#include "Window/Window.h"

namespace {

LRESULT CALLBACK FuzzWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// One headless device for the whole run.
IDirect3DDevice9* FuzzDevice() {
    static IDirect3DDevice9* device = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = FuzzWindowProc;
        windowClass.lpszClassName = "FuzzDDS";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowA("FuzzDDS", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                    nullptr, nullptr, nullptr);
        IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS present{};
        present.Windowed = TRUE;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.hDeviceWindow = window;
        IDirect3DDevice9* created = nullptr;
        if (direct3d)
            direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                   D3DCREATE_HARDWARE_VERTEXPROCESSING, &present, &created);
        return created;
    }();
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IDirect3DDevice9* device = FuzzDevice();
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
