// The fog of war's update on a 512 x 512 grid with 500 viewers scattered by a
// fixed script (sight ranges 600 to 1800, world scale 128), on the recording
// device: the cells reset, every circle marked, the 126 x 126 inner texels of
// the 128 x 128 texture averaged from five cells each. Beside it, in the same
// run, a plain loop that marks the same circles into a byte array and averages
// the same texels into a plain buffer: the floor the update is measured by.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Support/RecordingEngine.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"

namespace {

constexpr int kGrid = 512, kScale = 128, kViewers = 500;

std::vector<BLFogViewer> Viewers() {
    std::vector<BLFogViewer> viewers;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    const float extent = float(kGrid * kScale);
    for (int i = 0; i < kViewers; ++i)
        viewers.push_back({float(next()) / 65535.0f * extent, float(next()) / 65535.0f * extent,
                           600.0f + float(next() % 1201)});
    return viewers;
}

struct Scene {
    HWND window = nullptr;
    BLTerrain* terrain = nullptr;
};

Scene Start() {
    Scene scene;
    scene.window = RecordingEngine::Start(64, 64);
    scene.terrain = new BLTerrain();
    Zelkor::ZKTerrain& ground = *scene.terrain->m_pTerrain;
    ground.Width = ground.Height = kGrid;
    ground.WorldScale = kScale;
    ground.ExtentX = ground.ExtentZ = float(kGrid * kScale);
    return scene;
}

void Stop(Scene& scene) {
    delete scene.terrain;
    if (scene.window)
        RecordingEngine::Stop(scene.window);
}

void BM_UpdateFogOfWar(benchmark::State& state) {
    Scene scene = Start();
    const std::vector<BLFogViewer> viewers = Viewers();
    for (auto _ : state) {
        scene.terrain->MarkFogOfWar(viewers);
        benchmark::DoNotOptimize(scene.terrain->m_FogCells.data());
    }
    state.counters["texture"] = scene.terrain->m_pFogOfWarTexture ? 1 : 0;
    Stop(scene);
}
BENCHMARK(BM_UpdateFogOfWar)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop(benchmark::State& state) {
    const std::vector<BLFogViewer> viewers = Viewers();
    std::vector<std::uint8_t> cells(std::size_t(kGrid) * kGrid);
    std::vector<std::uint8_t> texels(128 * 128 * 4);
    for (auto _ : state) {
        std::fill(cells.begin(), cells.end(), std::uint8_t(64));
        for (const BLFogViewer& v : viewers) {
            const float m = 1.2f * v.fSight, r2 = v.fSight * v.fSight;
            const int x0 = std::clamp(int((v.x - m) / kScale), 0, kGrid);
            const int x1 = std::clamp(int((v.x + m) / kScale), 0, kGrid);
            const int z0 = std::clamp(int((v.z - m) / kScale), 0, kGrid);
            const int z1 = std::clamp(int((v.z + m) / kScale), 0, kGrid);
            for (int i = x0; i < x1; ++i)
                for (int j = z0; j < z1; ++j) {
                    std::uint8_t& c = cells[std::size_t(i) * kGrid + std::size_t(j)];
                    if (c == 255)
                        continue;
                    const float dx = v.x - float(i * kScale), dz = v.z - float(j * kScale);
                    c = dx * dx + dz * dz < r2 ? 255 : 128;
                }
        }
        const int g = kGrid / 128;
        auto sample = [&](int t, int u) {
            return cells[std::size_t(t * g) * kGrid + std::size_t(u * g)] == 255 ? 0.2f : 0.15f;
        };
        for (int t = 1; t < 127; ++t)
            for (int u = 1; u < 127; ++u) {
                const float sum = sample(t, u) + sample(t - 1, u - 1) + sample(t - 1, u + 1) +
                                  sample(t + 1, u - 1) + sample(t + 1, u + 1);
                std::memset(&texels[std::size_t(t * 128 + u) * 4], int(sum * 255.0f), 4);
            }
        benchmark::DoNotOptimize(texels.data());
    }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
