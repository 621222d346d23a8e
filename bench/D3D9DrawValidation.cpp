// Cost of checking an indexed draw against its buffers on the recording back
// end: a repeated draw (index ranges answered from the cache) and a draw after
// each rewrite of the index buffer (every index read).
#include "Direct3D/D3D9.h"
#include "Direct3D/D3D9Control.h"
#include "Window/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The index values run from 0 to 65535, one for each vertex, and 32768 triangles make 98304
// indices, so a full check of one draw reads 98304 values.
constexpr UINT kVertices = 65536;
constexpr UINT kTriangles = 32768;

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

struct Scene {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;

    Scene() {
        // The last argument 0 keeps a driver the caller has already set in the environment; it has
        // to be in place before the window is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "D3D9Bench";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "D3D9Bench", "bench", 0, 0, 0, 64, 64, nullptr, nullptr,
                                 nullptr, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.Windowed = TRUE;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device);
        device->CreateVertexBuffer(kVertices * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr);
        device->CreateIndexBuffer(kTriangles * 3 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib,
                                  nullptr);
        Fill();
        device->SetFVF(D3DFVF_XYZ);
        device->SetStreamSource(0, vb, 0, 12);
        device->SetIndices(ib);
        // The scene stays open until the destructor's EndScene, so the timed loops hold just the
        // draw and not a begin and end for each one.
        device->BeginScene();
    }
    // Rewrites every index. 7919 is odd, so 65536 consecutive values of i reach each vertex once
    // in scattered order, and the remainder keeps every index below kVertices, as the draws
    // declare. The largest product, 98303 * 7919 = 778461457, still fits 32 bits.
    void Fill() {
        void* data = nullptr;
        ib->Lock(0, 0, &data, 0);
        auto* indices = static_cast<DWORD*>(data);
        for (UINT i = 0; i < kTriangles * 3; ++i)
            indices[i] = (i * 7919u) % kVertices;
        ib->Unlock();
    }
    ~Scene() {
        device->EndScene();
        vb->Release();
        ib->Release();
        device->Release();
        d3d->Release();
        DestroyWindow(window);
    }
};

void RepeatedIndexedDraw(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            scene.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertices, 0, kTriangles));
    state.SetItemsProcessed(state.iterations() * kTriangles * 3);
}
BENCHMARK(RepeatedIndexedDraw);

void IndexedDrawAfterRewrite(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        // The 98304 writes of the refill stay out of the measured time; what remains is the first
        // draw after the buffer changed.
        state.PauseTiming();
        scene.Fill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            scene.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertices, 0, kTriangles));
    }
    state.SetItemsProcessed(state.iterations() * kTriangles * 3);
}
BENCHMARK(IndexedDrawAfterRewrite);

} // namespace
