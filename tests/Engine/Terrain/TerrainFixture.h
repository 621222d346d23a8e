// Terrains made by the tests: the "height.dat" writer (also the fuzzer's seed
// maker), grids filled in memory for the height queries, and a recording
// device with a camera for the patch and decal tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Terrain/ZK_Terrain.h"

namespace TerrainTesting {

using namespace Zelkor;

// "height.dat": int32 width, int32 height, then the uint16 heights row after
// row, little-endian.
inline std::vector<std::uint8_t> HeightDat(int width, int height,
                                           const std::vector<std::uint16_t>& heights) {
    std::vector<std::uint8_t> bytes;
    auto put = [&bytes](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    };
    put(std::uint32_t(width), 4);
    put(std::uint32_t(height), 4);
    for (std::uint16_t h : heights)
        put(h, 2);
    return bytes;
}

// A size x size grid whose sample (r, c) holds height(r, c).
inline std::vector<std::uint16_t> Grid(int size,
                                       const std::function<std::uint16_t(int, int)>& height) {
    std::vector<std::uint16_t> heights;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            heights.push_back(height(r, c));
    return heights;
}

// The grid put straight into a terrain's members (no device, no patches).
inline void FillInMemory(ZKTerrain& terrain, int size, const std::vector<std::uint16_t>& heights,
                         int worldScale, float heightScale) {
    terrain.Width = terrain.Height = size;
    terrain.WorldScale = worldScale;
    terrain.HeightScale = heightScale;
    terrain.ExtentX = terrain.ExtentZ = float(size * worldScale);
    terrain.HeightMap =
        static_cast<std::uint16_t*>(ZK.malloc(heights.size() * sizeof(std::uint16_t)));
    std::memcpy(terrain.HeightMap, heights.data(), heights.size() * sizeof(std::uint16_t));
}

inline std::vector<std::string> g_fatal;
inline void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text ? text : "") + "|" + (caption ? caption : ""));
}

// The recording device, a temporary current folder and a camera.
class TerrainDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
        ZK.CurrentCamera = &camera;
    }
    void TearDown() override {
        ZK.CurrentCamera = nullptr;
        Platform::D3D9::EnableRecorder(false);
        RecordingEngine::Stop(window);
    }
    // A terrain from a "height.dat" of these heights (and its colour map, when
    // given) with patches of `patchSize`.
    ZKTerrain* Load(int size, const std::vector<std::uint16_t>& heights, int patchSize,
                    const std::vector<std::uint16_t>& colours = {}, int worldScale = 128) {
        TempFolder::Write("height.dat", HeightDat(size, size, heights));
        std::string colourMap;
        if (!colours.empty()) {
            std::vector<std::uint8_t> bytes = {0x0F,
                                               0x23,
                                               std::uint8_t(size),
                                               std::uint8_t(size >> 8),
                                               std::uint8_t(size),
                                               std::uint8_t(size >> 8)};
            for (std::uint16_t c : colours)
                bytes.push_back(std::uint8_t(c)), bytes.push_back(std::uint8_t(c >> 8));
            TempFolder::Write("colours.map", bytes);
            colourMap = "colours.map";
        }
        ZK.Settings.TerrainPatchSize = patchSize;
        auto* terrain = static_cast<ZKTerrain*>(ZK.CreateResource("ground", ZK_RESOURCE_TERRAIN));
        terrain->Initialize(256, 3, worldScale, 12);
        terrain->LoadTerrain("height.tga", colourMap.c_str());
        return terrain;
    }
    // The camera at `eye` looking at `at` (up +z when looking straight down).
    void Look(D3DXVECTOR3 eye, D3DXVECTOR3 at, float farClip = 100000.0f) {
        camera.SetPosition(eye);
        camera.SetTarget(at);
        camera.SetUpVector(eye.x == at.x && eye.z == at.z ? D3DXVECTOR3(0, 0, 1)
                                                          : D3DXVECTOR3(0, 1, 0));
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 10;
        camera.FarClip = farClip;
        camera.SetActive();
    }
    // Primitive counts of the indexed strips drawn while `draw` ran, one a
    // patch: a call of joined 32-bit strips is cut back into its patches by
    // their vertex ranges (patchVertices each), without the joining corners.
    static std::vector<int> StripDraws(const std::function<void()>& draw, int patchVertices = 0) {
        Platform::D3D9::EnableRecorder(true);
        Platform::D3D9::ClearRecorder();
        ZK.Device->BeginScene();
        draw();
        ZK.Device->EndScene();
        std::vector<int> counts;
        IDirect3DIndexBuffer9* indices = nullptr;
        ZK.Device->GetIndices(&indices);
        D3DINDEXBUFFER_DESC desc{};
        if (indices)
            indices->GetDesc(&desc);
        for (const auto& call : Platform::D3D9::RecordedCalls()) {
            if (call.name != "DrawIndexedPrimitive")
                continue;
            const int primitives = std::stoi(call.arguments.substr(call.arguments.rfind(',') + 1));
            if (desc.Format != D3DFMT_INDEX32 || patchVertices <= 0) {
                counts.push_back(primitives);
                continue;
            }
            unsigned values[6] = {};
            std::sscanf(call.arguments.c_str(), "%u,%u,%u,%u,%u,%u", &values[0], &values[1],
                        &values[2], &values[3], &values[4], &values[5]);
            void* data = nullptr;
            if (FAILED(indices->Lock(0, 0, &data, D3DLOCK_READONLY)))
                continue;
            const auto* all = static_cast<const std::uint32_t*>(data) + values[4];
            const std::vector<std::uint32_t> strip(all, all + primitives + 2);
            indices->Unlock();
            for (std::size_t i = 0; i < strip.size();) {
                std::size_t end = i;
                while (end < strip.size() &&
                       strip[end] / unsigned(patchVertices) == strip[i] / unsigned(patchVertices))
                    ++end;
                // Before a patch's strip (whose first two corners differ) its
                // first corner repeated; after it, but for the last, its last.
                std::size_t first = i, last = end;
                while (last - first > 1 && strip[first] == strip[first + 1])
                    ++first;
                if (end < strip.size())
                    --last;
                counts.push_back(int(last - first) - 2);
                i = end;
            }
        }
        if (indices)
            indices->Release();
        Platform::D3D9::EnableRecorder(false);
        return counts;
    }

    TempFolder folder;
    ZKCamera camera;
    HWND window = nullptr;
};

} // namespace TerrainTesting
