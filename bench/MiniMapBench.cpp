// The minimap's frame on the OpenGL back end (llvmpipe here): the map, 256
// unit markers, 64 event rings and the view outline through BLMiniMap::Render,
// beside the same quads drawn straight through the device from one vertex
// buffer, in the same run; the time to make a level image (a 512 x 512
// target written as DDS and loaded back) is reported once as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace {

using Zelkor::ZK;

// A single Setup, shared by the three benchmarks, opens the window, makes the level image, loads
// the marker texture and copies one frame's quads into a vertex buffer. The two map benchmarks
// queue their markers anew and call Map.Render each frame, while the third replays that buffer
// with plain draw calls. Setup's steps depend on each other: the window comes before any device
// call, and the map must be placed before its quads are copied. A failed window leaves the members
// null or false, and the benchmarks test these before they draw.
constexpr int Width = 1024, Height = 768;

// A world of 8000 x 8000 seen from above the middle, its image a flat colour.
class BenchMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return false; }
    void WorldSize(float& w, float& h) const override { w = h = 8000; }
    // The return value is the switch for the view outline: RenderMiniMap sets the flag before its
    // loop, so one map serves both variants. The height is written in either case.
    bool ViewHeight(float& height) const override {
        height = 0;
        return outline;
    }
    bool outline = true;
    float FrameTicks() const override { return 0; }
    float FrameSeconds() const override { return 0.016f; }
    float GameTime() const override { return 1; }
    void RenderImageScene() override {
        // A count of 0 with no rectangles clears the whole target. Only the colour is cleared, so
        // the depth and stencil arguments have no effect.
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF408020, 1.0f, 0);
    }
};

struct Setup {
    Setup() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/minimap-bench-XXXXXX";
        Folder = mkdtemp(pattern) ? pattern : "/tmp";
        // The last argument replaces a value already in the environment, so whatever looks up the
        // cache directory in this process from here on gets the temporary folder.
        setenv("XDG_CACHE_HOME", Folder.c_str(), 1);
        g_GameSettings.RootDir =
            ORVANE_BINARY_DIR "/"; // one literal: GCC 12 warns falsely on a sum
        g_GameSettings.LevelName = "bench";
        g_GameSettings.IsMainMenu = 0;
        Window = RecordingEngine::StartOpenGL(Width, Height);
        // Returning here leaves Made false and Marker and Direct null.
        if (!Window)
            return;
        ZK.RegisterErrorHandler([](const char*, const char*) {});
        // The joined string dies at the end of the statement, so strdup makes a copy that outlives
        // it.
        ZK.EffectFolder = strdup((g_GameSettings.RootDir + "Media/ShaderFX/").c_str());
        ZK.TextureFolder = strdup((g_GameSettings.RootDir + "Media/Textures/").c_str());
        Map.Place(Height);
        Map.CreateResources();
        // Only GenerateImage is timed; placing the map and creating its resources are done by now.
        const auto start = std::chrono::steady_clock::now();
        Made = Map.GenerateImage();
        ImageSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ZK.FileSystem.ChangeDir(g_GameSettings.RootDir + "Media/Textures/Interface/HUD/Minimap");
        Marker = ZK.LoadTexture("chrmarker.tga", 0);
        // The eye looks straight down, so up must be z: a y axis parallel to the view direction
        // would give no sideways axis. With a field of view of 1 radian from 3000 up, half the
        // visible width is 3000 * tan(0.5), about 1639, so the view covers roughly 2361 to 5639 in
        // x and z.
        const D3DXVECTOR3 eye(4000, 3000, 4000), at(4000, 0, 4000), up(0, 0, 1);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, 10.0f, 20000.0f);
        ZK.SetViewTransform(&view);
        ZK.SetProjectionTransform(&projection);
        MakeDirectBuffer();
    }
    ~Setup() {
        // The buffer is released before the window is stopped, and both tests cover a constructor
        // that returned early.
        if (Direct)
            Direct->Release();
        if (Window)
            RecordingEngine::Stop(Window);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    // One marker per unit on a 16 x 16 grid, 64 rings half grown.
    void FillMarkers() {
        // The remainder gives the column and the quotient the row: i = 17 lands at (750, 0, 750).
        // Positions run from 250 to 7750, inside the 8000 world.
        for (int i = 0; i < 256; ++i)
            Map.AddSprite(
                D3DXVECTOR3(250.0f + float(i % 16) * 500, 0, 250.0f + float(i / 16) * 500), Marker,
                0.4f, 0xFF20FF20);
        // Only missing rings are added, so a full list is left as it is. The current size picks
        // the place on a diagonal, from (500, 7500) for k = 0 to (6800, 1200) for k = 63. The loop
        // relies on AddEventMarker appending, both to end and to set the size of the right ring.
        while (Map.m_EventMarkers.size() < 64) {
            const float k = float(Map.m_EventMarkers.size());
            Map.AddEventMarker(D3DXVECTOR3(500 + k * 100, 0, 7500 - k * 100), 20, 0, 1, 0xFFFF0000);
            Map.m_EventMarkers.back().size = 10;
        }
    }
    // The map, the units' and the rings' quads, all in one buffer.
    void MakeDirectBuffer() {
        FillMarkers();
        std::vector<BLMiniMap::QuadVertex> quads;
        // Corners go left bottom, left top, right bottom, right top, the order a strip needs to
        // cover the rectangle with two triangles. Both texture coordinate pairs hold the same
        // values.
        auto quad = [&](float x0, float y0, float x1, float y1, D3DCOLOR c) {
            quads.push_back({x0, y1, 0.1f, 1, c, 0, 1, 0, 1});
            quads.push_back({x0, y0, 0.1f, 1, c, 0, 0, 0, 0});
            quads.push_back({x1, y1, 0.1f, 1, c, 1, 1, 1, 1});
            quads.push_back({x1, y0, 0.1f, 1, c, 1, 0, 1, 0});
        };
        // The map goes in first because depth testing is off when the buffer is drawn, so later
        // quads blend over earlier ones.
        quad(Map.m_fLeft, Map.m_fTop, Map.m_fRight, Map.m_fBottom, 0xFFFFFFFF);
        for (int i = 0; i < Map.m_iSpriteCount; ++i) {
            const BLMiniMap::Sprite& s = Map.m_Sprites[std::size_t(i)];
            quad(float(s.x0), float(s.y0), float(s.x1), float(s.y1), s.color);
        }
        // The sprites queued for the copy are dropped, or the first measured frame would start
        // with them and add its own 256 on top. The rings stay in the list.
        Map.m_iSpriteCount = 0;
        // Sprite corners are used as they stand, but ring centres are relative to the map's top
        // left corner. A size of 10 gives a quad 20 wide.
        for (const BLMiniMap::Marker& m : Map.m_EventMarkers)
            quad(Map.m_fLeft + float(m.x) - m.size, Map.m_fTop + float(m.y) - m.size,
                 Map.m_fLeft + float(m.x) + m.size, Map.m_fTop + float(m.y) + m.size, 0x80FF0000);
        // Four vertices make a quad: with all markers kept, 1 + 256 + 64 = 321 quads from 1284
        // vertices.
        Quads = int(quads.size() / 4);
        const UINT bytes = UINT(quads.size() * sizeof quads[0]);
        void* data = nullptr;
        if (FAILED(ZK.Device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, BLMiniMap::QuadFVF,
                                                 D3DPOOL_MANAGED, &Direct, nullptr)) ||
            FAILED(Direct->Lock(0, 0, &data, 0)))
            return;
        std::memcpy(data, quads.data(), bytes);
        Direct->Unlock();
    }

    std::string Folder;
    HWND Window = nullptr;
    BenchMiniMap Map;
    Zelkor::ZKTexture* Marker = nullptr;
    IDirect3DVertexBuffer9* Direct = nullptr;
    int Quads = 0;
    bool Made = false;
    double ImageSeconds = 0;
};

// Built on the first call and kept until exit, so the library can run a benchmark function several
// times without repeating the setup.
Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// With and without the view outline, to show the outline's share.
void RenderMiniMap(benchmark::State& state, bool outline) {
    Setup& s = TheSetup();
    if (!s.Window || !s.Made || !s.Marker) {
        state.SkipWithError("no OpenGL device, or the image was not made");
        return;
    }
    s.Map.outline = outline;
    for (auto _ : state) {
        // Queueing the markers is part of the measured time, whereas the direct benchmark finds
        // its quads ready.
        s.FillMarkers();
        ZK.Device->BeginScene();
        s.Map.Render();
        ZK.Device->EndScene();
        ZK.Device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["image_ms"] = s.ImageSeconds * 1000.0;
    // One item is one frame, so the reported rate is frames per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_MiniMapRender(benchmark::State& state) {
    RenderMiniMap(state, true);
}
void BM_MiniMapRenderWithoutOutline(benchmark::State& state) {
    RenderMiniMap(state, false);
}

void BM_SameQuadsFromOneBuffer(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.Window || !s.Direct) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state) {
        ZK.Device->BeginScene();
        ZK.Device->SetRenderState(D3DRS_ZENABLE, FALSE);
        ZK.Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        ZK.Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        ZK.Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Null shaders select the fixed-function pipeline, which takes the vertex layout from the
        // FVF set below.
        ZK.Device->SetVertexShader(nullptr);
        ZK.Device->SetPixelShader(nullptr);
        // One texture serves all quads, the map's included, so no texture change falls between the
        // draws.
        ZK.Device->SetTexture(0, s.Marker->BaseTexture());
        ZK.Device->SetStreamSource(0, s.Direct, 0, sizeof(BLMiniMap::QuadVertex));
        ZK.Device->SetFVF(BLMiniMap::QuadFVF);
        // Each quad is its own strip of two triangles, quad 3 starting at vertex 12. A single
        // strip over the buffer would join neighbouring quads.
        for (int i = 0; i < s.Quads; ++i)
            ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, UINT(4 * i), 2);
        ZK.Device->EndScene();
        ZK.Device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MiniMapRender)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_MiniMapRenderWithoutOutline)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SameQuadsFromOneBuffer)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
