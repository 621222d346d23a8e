// The software pipeline's transform stage (vertices to camera space with
// outcodes and projection), the table square root and the frustum box test.
#include "Core/Scene/ZK_Camera.h"
#include "Core/Engine/ZK_Engine.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Zelkor;

// Times three engine calls through fixed inputs that are built before each timed loop. The vertex
// and frustum benchmarks use cameras local to the function, so they clear ZK.CurrentCamera on the
// way out; otherwise the global could point at a destroyed object. The square root needs no such
// set-up.
static void TransformVertexList(benchmark::State& state) {
    ZKCamera camera;
    ZKViewport viewport;
    viewport.Right = 1023, viewport.Bottom = 767;
    viewport.HalfWidth = 512, viewport.HalfHeight = 384;
    viewport.CenterX = 512, viewport.CenterY = 384;
    ZK.CurrentCamera = &camera;
    ZK.CurrentViewport = &viewport;
    const int count = int(state.range(0));
    std::vector<ZK_VERTEX_DATA> data(static_cast<std::size_t>(count));
    std::vector<ZK_VERTEX> vertices(static_cast<std::size_t>(count));
    // Positions cycle with different periods, x from -48 to 48, y from -15 to 15 and z from 1 to
    // 200. Each vertex points at its own entry in data, so that vector must not be resized
    // afterwards.
    for (int i = 0; i < count; ++i)
        vertices[std::size_t(i)] = {float(i % 97) - 48,
                                    float(i % 31) - 15,
                                    float(i % 200) + 1,
                                    0,
                                    0,
                                    0,
                                    &data[std::size_t(i)],
                                    0,
                                    0,
                                    0};
    D3DXMATRIX m;
    // Moves the z range from 1..200 to 41..240.
    D3DXMatrixTranslation(&m, 0, 0, 40);
    for (auto _ : state) {
        ZK.Math.TransformVertexList(vertices.data(), data.data(), count, m);
        benchmark::DoNotOptimize(data.data());
    }
    // Counting vertices rather than calls makes the rates for 1024 and 16384 comparable.
    state.SetItemsProcessed(state.iterations() * count);
    ZK.CurrentCamera = nullptr;
    ZK.CurrentViewport = nullptr;
}
BENCHMARK(TransformVertexList)->Arg(1024)->Arg(16384);

static void FastSqrt(benchmark::State& state) {
    float x = 1.0f, sum = 0.0f;
    for (auto _ : state) {
        // The changing argument and the running sum keep the compiler from folding or dropping the
        // call.
        sum += ZK.Math.FastSqrt(x);
        x += 0.25f;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(FastSqrt);

static void FrustumContainsBox(benchmark::State& state) {
    ZKCamera camera;
    camera.SetPosition({0, 0, -100});
    camera.SetActive();
    ZKBoundingBox box;
    box.Corners[0] = D3DXVECTOR3(-2000, -1, 499); // straddling: all corners tested
    for (int i = 1; i < 8; ++i)
        box.Corners[i] = D3DXVECTOR3(i % 2 ? 2000.0f : -2000.0f, 1, 501);
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    // The identity matrix leaves the corners where they were set; doing this before the loop keeps
    // it out of the measured time.
    box.Transform(nullptr, 8, id, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(camera.Frustum.ContainsBoundingBox(box));
    ZK.CurrentCamera = nullptr;
}
BENCHMARK(FrustumContainsBox);
