// Loading .x mesh hierarchies: a 50,000-triangle grid skinned to eight bones
// with one animation set, generated here and loaded from memory onto the
// recording device in the text form, the binary form and both compressed
// forms. Reported as MB/s of file bytes (parsing plus building the meshes and
// skin), and the skin's conversion to an indexed blended mesh beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "D3DX/Mesh/D3DX9Anim.h"
#include "Direct3D/D3D9.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/D3DX/Mesh/XFileWriter.h"
#include "Window/Window.h"

namespace {

// Five benchmarks share one device and one set of generated files, both made on first use and then
// kept. Load fetches the file for the form it is given and times a whole load and teardown in each
// iteration, so the four functions that call it only choose the form. The conversion benchmark
// loads the binary form once, outside its timed loop, and repeats just the skin conversion. The
// window has no behaviour of its own and is there to give the device a target.
LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The lambda runs on the first call only, so later calls return the same device. Both users call
// this before their timed loops, which keeps the set-up out of the results.
IDirect3DDevice9* Device() {
    static IDirect3DDevice9* device = [] {
        // The final 0 leaves a value already in the environment alone, so another driver can be
        // chosen from outside. It comes before the window and device calls so that it is in place
        // for both.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = BenchWindowProc;
        windowClass.lpszClassName = "XFileBench";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowA("XFileBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                    nullptr, nullptr, nullptr, nullptr);
        IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS present{};
        present.Windowed = TRUE;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.hDeviceWindow = window;
        IDirect3DDevice9* created = nullptr;
        direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &present, &created);
        return created;
    }();
    return device;
}

// An empty string marks a form that has not been written yet, so each file is generated once and
// the returned reference stays valid afterwards. The form's value is the array index and must lie
// between 0 and 3.
const std::string& Model(XWriter::Form form) {
    static std::string files[4];
    std::string& file = files[int(form)];
    if (file.empty())
        file = XWriter::Write(XWriter::GridModel(250, 100, 8), form); // 50,000 triangles
    return file;
}

void Load(benchmark::State& state, XWriter::Form form) {
    const std::string& file = Model(form);
    IDirect3DDevice9* device = Device();
    for (auto _ : state) {
        // Declared inside the loop but ahead of the load, because the allocator has to outlive the
        // hierarchy that D3DXFrameDestroy frees through it below.
        XTest::Allocator alloc;
        D3DXFRAME* root = nullptr;
        ID3DXAnimationController* controller = nullptr;
        if (FAILED(D3DXLoadMeshHierarchyFromXInMemory(file.data(), DWORD(file.size()),
                                                      D3DXMESH_MANAGED, device, &alloc, nullptr,
                                                      &root, &controller))) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(root);
        controller->Release();
        D3DXFrameDestroy(root, &alloc);
    }
    // The size is that of the file as stored, so the compressed forms count compressed bytes.
    // Compare forms by time, or use file_MB to relate their rates.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["file_MB"] = double(file.size()) / 1e6;
}

void BM_LoadText(benchmark::State& state) {
    Load(state, XWriter::Form::Text);
}
void BM_LoadBinary(benchmark::State& state) {
    Load(state, XWriter::Form::Binary);
}
void BM_LoadTextCompressed(benchmark::State& state) {
    Load(state, XWriter::Form::TextZip);
}
void BM_LoadBinaryCompressed(benchmark::State& state) {
    Load(state, XWriter::Form::BinaryZip);
}

void BM_IndexedBlendedConversion(benchmark::State& state) {
    const std::string& file = Model(XWriter::Form::Binary);
    XTest::Allocator alloc;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    D3DXLoadMeshHierarchyFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_MANAGED, Device(),
                                       &alloc, nullptr, &root, &controller);
    // The mesh is taken from the root frame itself, without a search through child frames.
    D3DXMESHCONTAINER* c = root->pMeshContainer;
    for (auto _ : state) {
        DWORD influences = 0, count = 0;
        ID3DXBuffer* table = nullptr;
        ID3DXMesh* blended = nullptr;
        // The palette size of 45 exceeds the model's eight bones. The three nulls decline the new
        // adjacency, the face remap and the vertex remap.
        c->pSkinInfo->ConvertToIndexedBlendedMesh(
            c->MeshData.pMesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, 45, c->pAdjacency,
            nullptr, nullptr, nullptr, &influences, &count, &table, &blended);
        // Each conversion hands back a new table and mesh, released here so that they do not pile
        // up over the iterations.
        table->Release();
        blended->Release();
    }
    state.counters["triangles"] = double(c->MeshData.pMesh->GetNumFaces());
    controller->Release();
    D3DXFrameDestroy(root, &alloc);
}

BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedBlendedConversion)->Unit(benchmark::kMillisecond);

} // namespace
