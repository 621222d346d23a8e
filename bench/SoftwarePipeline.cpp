// The software triangle pipeline on a 10,000-triangle lit, textured mesh (a
// grid in front of the camera, partly cut by the near and side planes): the
// transform stage alone beside the whole path (transform, vertex lighting by
// two lights, clipping, conversion and one draw per triangle on the recording
// device), in triangles per second, so the cost of each step shows.
#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Window/Window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Zelkor;

namespace {

constexpr int kGrid = 71; // 70 × 70 quads, 9,800 triangles, plus a fan of 200
// Must equal the number of faces the constructor adds, 70 * 70 * 2 + 200, because both rates are
// computed from it and not from the face list.
constexpr int kTriangles = 10000;

LRESULT CALLBACK BenchWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Sets up the engine, a camera and the mesh. The engine is given pointers to members, vertices
// point into data and faces point into vertices, so a Scene must not be copied or moved once
// built.
struct Scene {
    Scene() {
        Platform::D3D9::ResetConfiguration();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = BenchWindowProc;
        windowClass.lpszClassName = "SoftwarePipelineBench";
        RegisterClassA(&windowClass);
        window = CreateWindowA("SoftwarePipelineBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                               480, nullptr, nullptr, nullptr, nullptr);
        ZK.Config.Windowed = 1;
        ZK.SetWindow(window);
        ZK.Initialize();
        ready = ZK.SetMode(0, 0) == 1 && ZK.Device;
        // Right and Bottom are the last pixel inside, so 639 and 479 describe a view of 640 x 480
        // with its centre at (320, 240).
        viewport.Right = 639, viewport.Bottom = 479;
        viewport.HalfWidth = 320, viewport.HalfHeight = 240;
        viewport.CenterX = 320, viewport.CenterY = 240;
        camera.NearClip = 1.0f, camera.FarClip = 1000.0f;
        ZK.CurrentCamera = &camera;
        ZK.CurrentViewport = &viewport;
        // Turns the hardware pipeline off, so the software path is the one measured.
        ZK.Settings.HardwarePipeline = 0;
        D3DXMatrixIdentity(&ZK.CameraProjectionMatrix);

        material.SetColor(200, 180, 160);
        material.SetSpecular(40, 40, 40, 8);
        material.SetRenderMethod(32); // lit, textured Gouraud
        parallel.Type = 3;
        parallel.LightVector = {0.3f, 0.5f, -0.8f};
        parallel.WorkDirection = {0.3f, 0.5f, 0.8f};
        point.Type = 1;
        point.TransformedPosition = {0, 0, 20};
        point.Falloff = 40, point.FalloffFactor = 0.05f;

        // A tilted grid from depth 0.5 (behind the near plane) to 60, wider than
        // the view at its near end.
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                const float fx = float(x) / (kGrid - 1), fy = float(y) / (kGrid - 1);
                // Depth runs from 0.5 to 60.5. Row 0 alone lies before the near plane at 1, as row
                // 1 is already at about 1.36, so the first strip of quads is the one the near
                // plane cuts. Scaling x and y by z gives each row the same apparent width.
                const float z = 0.5f + 60.0f * fy;
                vertices.push_back({(fx - 0.5f) * 1.4f * z, (0.3f - fy) * 0.8f * z, z, 0, 0.6f,
                                    -0.8f, nullptr, 0, 0.6f, -0.8f});
            }
        // Taken before the centre is added, so it is that vertex's index: 71 * 71 = 5041.
        const int fanCenter = int(vertices.size());
        vertices.push_back({0, 0, 30, 0, 0, -1, nullptr, 0, 0, -1});
        // 201 rim points for 200 triangles: the last repeats the first, so the closing triangle
        // needs no wrap-around index.
        for (int i = 0; i <= 200; ++i) {
            const float a = 6.2831853f * float(i) / 200;
            vertices.push_back({4 * std::cos(a), 4 * std::sin(a), 30, 0, 0, -1, nullptr, 0, 0, -1});
        }
        // Sized once, after the last vertex is added. Growing either vector later could move its
        // storage and leave the stored pointers dangling.
        data.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i)
            vertices[i].Data = &data[i];
        // Takes vertex indices and stores pointers, so it can be used only when the vertex list is
        // complete. Texture coordinates follow x and z, one repeat every 10 units.
        auto addFace = [&](int a, int b, int c) {
            ZK_FACE face{};
            face.Material = &material;
            const int corners[3] = {a, b, c};
            for (int k = 0; k < 3; ++k) {
                face.Vertices[k] = &vertices[std::size_t(corners[k])];
                face.u[k] = vertices[std::size_t(corners[k])].x * 0.1f;
                face.v[k] = vertices[std::size_t(corners[k])].z * 0.1f;
                face.Intensities[k] = 0;
            }
            faces.push_back(face);
        };
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x) {
                const int i = y * kGrid + x;
                // Each quad becomes two triangles along one diagonal: for i = 0 they are (0, 1,
                // 71) and (1, 72, 71).
                addFace(i, i + 1, i + kGrid);
                addFace(i + 1, i + kGrid + 1, i + kGrid);
            }
        for (int i = 0; i < 200; ++i)
            addFace(fanCenter, fanCenter + 2 + i, fanCenter + 1 + i);
    }
    // The camera, viewport and lights are members of this object, so the engine is made to forget
    // them before it shuts down. The window outlives the engine and goes last.
    ~Scene() {
        ZK.CurrentCamera = nullptr;
        ZK.CurrentViewport = nullptr;
        ZK.SceneLights.Clear();
        ZK.Shutdown();
        if (window)
            DestroyWindow(window);
    }
    // Reads the vertices and writes their results to data, using an identity matrix. The source
    // positions stay as they are, so each iteration does the same work.
    void Transform() {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        ZK.Math.TransformVertexList(vertices.data(), data.data(), int(vertices.size()), identity);
    }

    HWND window = nullptr;
    bool ready = false;
    ZKViewport viewport;
    ZKCamera camera;
    ZKMaterial material;
    ZKLight parallel, point;
    std::vector<ZK_VERTEX> vertices;
    std::vector<ZK_VERTEX_DATA> data;
    std::vector<ZK_FACE> faces;
};

void TransformStageOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Transform();
        benchmark::DoNotOptimize(scene.data.data());
    }
    // The stage handles 5,243 vertices, but the rate is given in mesh triangles so that it can be
    // set beside the whole path's.
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
}
BENCHMARK(TransformStageOnly)->Unit(benchmark::kMicrosecond);

void WholeSoftwarePath(benchmark::State& state) {
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no device");
        return;
    }
    int drawn = 0;
    for (auto _ : state) {
        ZK.NewFrame();
        // The light list is filled again for each frame, after NewFrame and before the mesh is
        // added.
        ZK.SceneLights.Lights = {&scene.parallel, &scene.point};
        // The transform fills the vertex data that AddElement is handed next, so it has to come
        // first.
        scene.Transform();
        ZK.AddElement(scene.faces.data(), scene.vertices.data(), scene.data.data(),
                      int(scene.faces.size()));
        ZK.RenderFrame();
        // Read after RenderFrame has issued the draws. The value of the last frame is what the
        // counter below shows.
        drawn = ZK.NumDrawCalls;
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = drawn;
}
BENCHMARK(WholeSoftwarePath)->Unit(benchmark::kMillisecond);

} // namespace
