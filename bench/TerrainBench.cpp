// The terrain drawn as the game draws it, on the OpenGL back end headless at
// 800x600: a 512 x 512 field of rolling hills with patches of 64 and of 16
// samples, levels of detail at 20000 and 30000, a camera pitched down over
// the field with a far clip of 32768; each iteration is one finished frame of
// Update (cull) and Transform (0). Beside it, in the same run, the brute-force
// frame: every patch drawn at full detail. Counters give the patches drawn.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Terrain/ZK_Terrain.h"

namespace {

using namespace Zelkor;

constexpr int kSamples = 512;
constexpr int kWidth = 800, kHeight = 600;

// One engine, camera and terrain for a patch size, kept across benchmarks.
struct Scene {
    HWND window = nullptr;
    ZKTerrain* terrain = nullptr;
    ZKCamera camera;
    int patchSize = 0;
};

Scene g_scene;

// Headless however it is started, as the tests run.
const bool g_headless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    return true;
}();

void WriteField(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    auto put = [&bytes](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    };
    put(kSamples, 4);
    put(kSamples, 4);
    for (int r = 0; r < kSamples; ++r)
        for (int c = 0; c < kSamples; ++c)
            put(std::uint32_t(30000 + 12000 * std::sin(r * 0.05) * std::cos(c * 0.037)), 2);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

ZKMaterial* GroundMaterial() {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("grass", ZK_RESOURCE_TEXTURE));
    ZK.Device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture->D3DTexture,
                             nullptr);
    texture->Width = texture->Height = 64;
    D3DLOCKED_RECT locked{};
    if (texture->D3DTexture && SUCCEEDED(texture->D3DTexture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                    0xFF206010u + std::uint32_t(((x ^ y) & 7) << 12);
        texture->D3DTexture->UnlockRect(0);
    }
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource("grass", ZK_RESOURCE_MATERIAL));
    material->SetColor(255, 255, 255);
    material->SetTexture(0, texture);
    material->SetRenderMethod(8);
    return material;
}

// Brings the engine up once per patch size; false when OpenGL is not there.
bool Prepare(int patchSize) {
    if (g_scene.terrain && g_scene.patchSize == patchSize)
        return true;
    if (g_scene.window)
        RecordingEngine::Stop(g_scene.window);
    ZK.CurrentCamera = nullptr;
    g_scene.window = nullptr;
    g_scene.terrain = nullptr;
    Platform::D3D9::ResetConfiguration();
    Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::OpenGL);
    g_scene.window = RecordingEngine::MakeWindow(kWidth, kHeight);
    if (!g_scene.window)
        return false;
    EngineReset::Rebuild();
    ZK.Config.Windowed = 1;
    ZK.SetWindow(g_scene.window);
    ZK.Initialize();
    if (ZK.SetMode(0, 0) != 1)
        return false;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orvane-terrain-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    WriteField("height.dat");
    ZK.Settings.TerrainPatchSize = patchSize;
    ZKTerrain* terrain = static_cast<ZKTerrain*>(ZK.CreateResource("field", ZK_RESOURCE_TERRAIN));
    terrain->Initialize(256, 3, 128, 12);
    terrain->LoadTerrain("height.tga", "");
    std::filesystem::remove_all(folder);
    if (!terrain->IsLoaded())
        return false;
    terrain->AddLOD(20000.0f);
    terrain->AddLOD(30000.0f);
    terrain->SetMaterial(0, GroundMaterial());
    g_scene.terrain = terrain;
    g_scene.patchSize = patchSize;
    // Over the middle of the field, 3000 up, pitched down about 53 degrees as an
    // overhead strategy camera is.
    ZKCamera& camera = g_scene.camera;
    camera.SetPosition({32768, 3000, 20000});
    camera.SetTarget({32768, 0, 22250});
    camera.SetFieldOfView(D3DX_PI / 3);
    camera.SetAspectRatio(float(kWidth) / float(kHeight));
    camera.NearClip = 10;
    camera.FarClip = 32768;
    return true;
}

// Draws every patch at full detail with the engine's own state set-up.
void DrawEveryPatch(ZKTerrain* terrain) {
    const ZKTerrain::LOD_Info_t& full = terrain->LODs.at(0.0f);
    IDirect3DDevice9* device = ZK.Device;
    ZK.CallRenderMethod(terrain->Materials[0]);
    const int count = terrain->GetPatchWidth() * terrain->GetPatchWidth();
    device->SetIndices(full.IndexBuffer);
    for (int i = 0; i < count; ++i) {
        const ZK_TERRAIN_VBUFFER& patch = terrain->Patches[i];
        ZK.SetStreamSource(0, patch.VertexBuffer, int(patch.Stride));
        device->SetFVF(patch.FVF);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, UINT(patch.VertexCount), 0,
                                     UINT(full.IndexCount - 2));
    }
}

template <bool Culled> void Frame(benchmark::State& state) {
    if (!Prepare(int(state.range(0)))) {
        state.SkipWithError("no OpenGL here");
        return;
    }
    ZKTerrain* terrain = g_scene.terrain;
    long drawn = 0, frames = 0;
    for (auto _ : state) {
        ZK.NewFrame();
        g_scene.camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404060, 1.0f, 0);
        if (Culled) {
            terrain->Update();
            terrain->Transform(0);
            drawn += terrain->PatchesDrawn;
        } else {
            DrawEveryPatch(terrain);
            drawn += terrain->GetPatchWidth() * terrain->GetPatchWidth();
        }
        ZK.RenderFrame();
        ZK.Flip();
        ++frames;
    }
    state.counters["patches"] = double(terrain->GetPatchWidth() * terrain->GetPatchWidth());
    state.counters["drawn"] = frames ? double(drawn) / double(frames) : 0.0;
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_TerrainCulled(benchmark::State& state) {
    Frame<true>(state);
}
void BM_TerrainEveryPatch(benchmark::State& state) {
    Frame<false>(state);
}

BENCHMARK(BM_TerrainCulled)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TerrainEveryPatch)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TerrainCulled)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TerrainEveryPatch)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
