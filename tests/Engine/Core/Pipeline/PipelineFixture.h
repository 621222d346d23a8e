// Shared set-up of the software pipeline's tests: the engine on the recording
// device with a back end that keeps a copy of every user-pointer draw (type,
// primitive count, stride and vertex bytes), a 64 x 64 viewport, a camera with
// near clip 1 and far clip 1000, and hand-built faces whose vertices pass
// through the real transform stage (camera space = the positions given).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Backend.h"
#include "Direct3D/D3D9BackendRegistry.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/EngineReset.h"
#include "Support/RecordingEngine.h"

namespace PipelineTesting {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

struct CapturedDraw {
    D3DPRIMITIVETYPE Type;
    UINT Primitives;
    UINT Stride;
    std::vector<std::uint8_t> Bytes;

    int VertexCount() const { return Stride ? int(Bytes.size() / Stride) : 0; }
    // The leading part that every pre-transformed vertex type shares, with
    // texture set `set` in u, v.
    D3DTLVERTEX_1 Vertex(int index, int set = 0) const {
        D3DTLVERTEX_1 v{};
        const std::uint8_t* p = Bytes.data() + std::size_t(index) * Stride;
        std::memcpy(&v, p, 24);
        std::memcpy(&v.u, p + 24 + 8 * set, 8);
        return v;
    }
};
inline std::vector<CapturedDraw> g_draws;

class CapturingBackend final : public D3D9::Backend {
public:
    HRESULT Attach(D3D9::Device& device, const D3DPRESENT_PARAMETERS& params) override {
        return Inner->Attach(device, params);
    }
    HRESULT Reset(const D3DPRESENT_PARAMETERS& params) override { return Inner->Reset(params); }
    void Detach() override { Inner->Detach(); }
    void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil) override {
        Inner->Clear(count, rects, flags, color, z, stencil);
    }
    void Draw(const D3D9::DrawCall& call) override {
        if (call.userVertices) {
            const auto* bytes = static_cast<const std::uint8_t*>(call.userVertices);
            g_draws.push_back({call.type,
                               call.primitiveCount,
                               call.userStride,
                               {bytes, bytes + std::size_t(call.vertexCount) * call.userStride}});
        }
        Inner->Draw(call);
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window) override {
        return Inner->Present(source, dest, window);
    }
    void ResourceChanged(D3D9::ResourceBase& resource) override {
        Inner->ResourceChanged(resource);
    }
    void ResourceReleased(D3D9::ResourceBase& resource) override {
        Inner->ResourceReleased(resource);
    }
    void SynchronizeSurface(D3D9::Surface& surface) override { Inner->SynchronizeSurface(surface); }
    DWORD OcclusionPixels() override { return Inner->OcclusionPixels(); }

    std::unique_ptr<D3D9::Backend> Inner = D3D9::CreateRecordingBackend();
};

inline std::unique_ptr<D3D9::Backend> MakeCapturingBackend() {
    return std::make_unique<CapturingBackend>();
}

// A triangle of a segment: three vertices, their data and one face.
struct Triangle {
    ZK_VERTEX Vertices[3] = {};
    ZK_VERTEX_DATA Data[3] = {};
    ZK_FACE Face{};
};

// Sets up the scene objects every pipeline test uses; the device is optional.
class SceneSetup {
public:
    void Enter() {
        viewport.Left = 0, viewport.Top = 0, viewport.Right = 63, viewport.Bottom = 63;
        viewport.CenterX = 32, viewport.CenterY = 32;
        viewport.HalfWidth = 32, viewport.HalfHeight = 32;
        camera.NearClip = 1.0f;
        camera.FarClip = 1000.0f;
        ZK.CurrentViewport = &viewport;
        ZK.CurrentCamera = &camera;
        // A depth of (z - 1) / z * 1000 / 999 on the screen, as the camera makes it.
        D3DXMatrixIdentity(&ZK.CameraProjectionMatrix);
        ZK.CameraProjectionMatrix._33 = 1000.0f / 999.0f;
        ZK.CameraProjectionMatrix._43 = -1000.0f / 999.0f;
        ZK.Settings.HardwarePipeline = 0;
    }
    void Leave() {
        ZK.CurrentViewport = nullptr;
        ZK.CurrentCamera = nullptr;
        ZK.TexCoordSets = nullptr;
        ZK.TexCoordSetCount = 0;
    }

    // Camera-space corners through the transform stage, the face's material,
    // uv per corner and colours/alpha already on the data.
    static void Build(Triangle& t, const D3DXVECTOR3 (&corners)[3], ZKMaterial* material) {
        for (int k = 0; k < 3; ++k) {
            t.Vertices[k] = {
                corners[k].x, corners[k].y, corners[k].z, 0, 0, -1, &t.Data[k], 0, 0, -1};
            t.Face.Vertices[k] = &t.Vertices[k];
            t.Face.u[k] = 0.25f * float(k);
            t.Face.v[k] = 1.0f - 0.25f * float(k);
            t.Face.Intensities[k] = 0;
        }
        t.Face.Material = material;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        ZK.Math.TransformVertexList(t.Vertices, t.Data, 3, identity);
        for (int k = 0; k < 3; ++k) {
            t.Data[k].u = t.Face.u[k];
            t.Data[k].v = t.Face.v[k];
        }
    }

    ZKViewport viewport;
    ZKCamera camera;
};

class PipelineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_draws.clear();
        D3D9::ResetConfiguration();
        D3D9::InjectBackend(&MakeCapturingBackend);
        window = RecordingEngine::MakeWindow(64, 64);
        ASSERT_NE(window, nullptr);
        EngineReset::Rebuild();
        ZK.Config.Windowed = 1;
        ZK.SetWindow(window);
        ZK.Initialize();
        ASSERT_EQ(ZK.SetMode(0, 0), 1);
        scene.Enter();
        ZK.NewFrame(); // in the scene: draws are accepted
        D3D9::EnableRecorder(true);
        D3D9::ClearRecorder();
        g_draws.clear();
    }
    void TearDown() override {
        scene.Leave();
        RecordingEngine::Stop(window);
    }

    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : D3D9::RecordedCallTexts())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    SceneSetup scene;
    HWND window = nullptr;
};

} // namespace PipelineTesting
