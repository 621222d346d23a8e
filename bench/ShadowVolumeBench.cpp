// Shadow volume builds on a closed mesh: a torus of 100 x 100 quads (20,000
// triangles on 10,000 shared vertices, one vertex buffer with 32-bit indices)
// lit by a slanted direction, built into system memory and into the volume's
// vertex buffer. Beside them, in the same run, a loop that reads the same
// positions through the same buffers and writes only the front cap of every
// triangle: the floor a build cannot go below. All report triangles per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Entity.h"
#include "Support/RecordingEngine.h"
#include "Terrain/Shadows/ZK_Shadow.h"

namespace {

using namespace Zelkor;

constexpr int kRing = 100, kTube = 100; // quads around the ring and the tube
constexpr int kTriangles = 2 * kRing * kTube;
const D3DXVECTOR3 kLight(0.3f, 1.0f, 0.2f); // direction towards the light

struct Vertex {
    float x, y, z, nx, ny, nz;
};

struct Scene {
    HWND window = nullptr;
    ZKEntity* entity = nullptr;
    ZKVertexBuffer* buffer = nullptr;
};

Scene& TheScene() {
    static Scene scene = [] {
        Scene s;
        s.window = RecordingEngine::Start(64, 64);
        if (!s.window)
            return s;
        // The vertex-buffer build needs room for 8 positions per index, past
        // what 16-bit indices can address.
        ZK.Settings.Index32 = 1;
        ZK.Settings.UseMeshObjects = 0;
        auto* object = static_cast<ZKObject*>(ZK.CreateResource("torus", ZK_RESOURCE_OBJECT));
        object->AddSegment("Body");
        object->SegmentBuffers =
            static_cast<ZK_SEGMENTBUFFER*>(ZK.malloc(sizeof(ZK_SEGMENTBUFFER)));
        ZK_SEGMENTBUFFER& segment = object->SegmentBuffers[0];
        segment = ZK_SEGMENTBUFFER{};
        segment.NumMaterialBuffers = 1;
        segment.MaterialBuffers =
            static_cast<ZK_MATERIALBUFFER*>(ZK.malloc(sizeof(ZK_MATERIALBUFFER)));
        auto* buffer = new ZKVertexBuffer;
        segment.MaterialBuffers[0] = {nullptr, buffer};
        const int vertices = kRing * kTube, indices = kTriangles * 3;
        if (!buffer->CreateBuffer(D3DFVF_XYZ | D3DFVF_NORMAL, sizeof(Vertex), vertices, indices, 0,
                                  nullptr))
            return s;
        buffer->NumVertices = vertices;
        buffer->NumIndices = indices;
        buffer->Stride = sizeof(Vertex);
        auto* v = static_cast<Vertex*>(ZK.LockVertexBuffer(buffer->GetVertexBuffer()));
        auto* i = static_cast<std::uint32_t*>(
            ZK.LockIndexBuffer(buffer->GetIndexBuffer(), long(indices) * 4));
        if (!v || !i)
            return s;
        for (int a = 0; a < kRing; ++a)
            for (int b = 0; b < kTube; ++b) {
                const float u = 2 * D3DX_PI * float(a) / kRing, w = 2 * D3DX_PI * float(b) / kTube;
                const float radius = 10.0f + 3.0f * std::cos(w);
                v[a * kTube + b] = {
                    radius * std::cos(u), 3.0f * std::sin(w), radius * std::sin(u), 0, 0, 0};
            }
        int n = 0;
        for (int a = 0; a < kRing; ++a)
            for (int b = 0; b < kTube; ++b) {
                const std::uint32_t p = a * kTube + b, q = a * kTube + (b + 1) % kTube,
                                    r = ((a + 1) % kRing) * kTube + (b + 1) % kTube,
                                    t = ((a + 1) % kRing) * kTube + b;
                for (std::uint32_t k : {p, q, r, p, r, t})
                    i[n++] = k;
            }
        ZK.UnlockVertexBuffer(buffer->GetVertexBuffer());
        ZK.UnlockIndexBuffer(buffer->GetIndexBuffer());
        s.entity = ZK.CreateEntity(object, "torus");
        s.buffer = buffer;
        ZK.Shadows.SetLightMode(1);
        return s;
    }();
    return scene;
}

void BuildInto(benchmark::State& state, long flags) {
    Scene& scene = TheScene();
    if (!scene.entity) {
        state.SkipWithError("no device or mesh");
        return;
    }
    ZKShadowVolume volume;
    volume.InitializeEntityVolume(scene.entity, flags, 50.0f);
    volume.BuildVolume(kLight);
    if (!volume.Records || volume.Records[0].NumTriangles == 0) {
        state.SkipWithError("the volume was not built");
        return;
    }
    for (auto _ : state) {
        volume.BuildVolume(kLight);
        benchmark::DoNotOptimize(volume.Records[0].NumVertices);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
    state.counters["volume triangles"] = volume.Records[0].NumTriangles;
}

void BM_BuildVolumeSystemMemory(benchmark::State& state) {
    BuildInto(state, 0);
}

void BM_BuildVolumeVertexBuffer(benchmark::State& state) {
    BuildInto(state, ZKShadowVolume::VERTEXBUFFER);
}

// The same reads (locked indices and positions at the stride), writing the
// three corners of every triangle and nothing else.
void BM_FrontCapOnly(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.buffer) {
        state.SkipWithError("no device or mesh");
        return;
    }
    ZKVertexBuffer& buffer = *scene.buffer;
    std::vector<D3DXVECTOR3> out(std::size_t(kTriangles) * 3);
    for (auto _ : state) {
        const auto* indices = static_cast<const std::uint32_t*>(
            ZK.LockIndexBuffer(buffer.GetIndexBuffer(), long(buffer.NumIndices) * 4));
        const auto* bytes = static_cast<const BYTE*>(ZK.LockVertexBuffer(buffer.GetVertexBuffer()));
        std::size_t w = 0;
        for (int t = 0; t < kTriangles; ++t)
            for (int k = 2; k >= 0; --k)
                std::memcpy(&out[w++], bytes + std::size_t(indices[t * 3 + k]) * buffer.Stride,
                            sizeof(D3DXVECTOR3));
        ZK.UnlockVertexBuffer(buffer.GetVertexBuffer());
        ZK.UnlockIndexBuffer(buffer.GetIndexBuffer());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

BENCHMARK(BM_BuildVolumeSystemMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildVolumeVertexBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontCapOnly)->Unit(benchmark::kMicrosecond);

} // namespace
