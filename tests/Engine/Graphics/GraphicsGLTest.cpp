// The 2D drawing object on the OpenGL back end, headless: bars, outlines,
// lines and text read back from a 32 x 32 back buffer (every pixel checked, so
// both sides of each edge), 16-bit targets, textured rectangles with the
// vertices the device was handed, 3D lines, render-target copies, and a golden
// test card compared within 8 steps per channel at every pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9BackendRegistry.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/EngineReset.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace GraphicsGLTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr std::uint32_t Red = 0xFF0000FF, Green = 0x00FF00FF, Blue = 0x0000FFFF, White = 0xFFFFFFFF;

// What the back end was handed by each draw from memory.
struct CapturedDraw {
    D3DPRIMITIVETYPE type;
    UINT primitives;
    UINT stride;
    std::vector<std::uint8_t> vertices;
};
std::vector<CapturedDraw> g_draws;

// The OpenGL back end underneath, keeping a copy of every draw's vertices.
class CapturingBackend final : public D3D9::Backend {
public:
    HRESULT Attach(D3D9::Device& device, const D3DPRESENT_PARAMETERS& params) override {
        return Inner ? Inner->Attach(device, params) : D3DERR_NOTAVAILABLE;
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
                               {bytes, bytes + call.vertexCount * call.userStride}});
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
    void OcclusionBegin() override { Inner->OcclusionBegin(); }
    DWORD OcclusionPixels() override { return Inner->OcclusionPixels(); }
    UINT ProgramFailures() const override { return Inner->ProgramFailures(); }

    std::unique_ptr<D3D9::Backend> Inner = D3D9::CreateBackend(D3D9::BackendKind::OpenGL);
};

std::unique_ptr<D3D9::Backend> MakeCapturingBackend() {
    return std::make_unique<CapturingBackend>();
}

struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

// A glyph's pixel read straight from the font bytes.
bool GlyphBit(int letter, int row, int column) {
    const std::uint8_t* font = ZKGraphics::Font();
    const int table = font[15] | font[16] << 8;
    const int record = font[table + letter * 2] | font[table + letter * 2 + 1] << 8;
    return font[record + 4 + row] & (0x80 >> column);
}

class GraphicsGLTest : public ::testing::Test {
protected:
    virtual int Width() const { return 32; }
    virtual int Height() const { return 32; }

    void SetUp() override {
        REQUIRE_OPENGL();
        g_draws.clear();
        D3D9::ResetConfiguration();
        D3D9::InjectBackend(&MakeCapturingBackend);
        window = RecordingEngine::MakeWindow(Width(), Height());
        ASSERT_NE(window, nullptr);
        EngineReset::Rebuild();
        ZK.Config.Windowed = 1;
        ZK.SetWindow(window);
        ZK.Initialize();
        ASSERT_EQ(ZK.SetMode(0, 0), 1);
        ASSERT_EQ(ZK.Graphics.GetTargetSurface(), &ZK.BackBufferRenderTarget.Surface);
        Fill(0x000000);
    }
    void TearDown() override {
        if (window)
            RecordingEngine::Stop(window);
        g_draws.clear();
    }

    void Fill(std::uint32_t rgb) {
        ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, rgb, 1.0f, 0), D3D_OK);
    }
    // The target's pixels, alpha dropped, row by row.
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> pixels = GoldenImage::BackBufferPixels(Width(), Height());
        EXPECT_FALSE(pixels.empty());
        pixels.resize(static_cast<std::size_t>(Width()) * Height());
        return pixels;
    }
    // Every pixel against `expected(x, y)`; the first few misses are reported.
    template <class F> void ExpectPixels(F expected, const std::string& what) {
        const std::vector<std::uint32_t> pixels = Pixels();
        int misses = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                const std::uint32_t want = expected(x, y);
                if (pixels[y * Width() + x] != want && ++misses <= 5)
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex
                                  << pixels[y * Width() + x] << ", expected " << want;
            }
    }
    static std::vector<ScreenVertex> Vertices(const CapturedDraw& draw) {
        std::vector<ScreenVertex> vertices(draw.vertices.size() / sizeof(ScreenVertex));
        std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(ScreenVertex));
        return vertices;
    }
    // 8 x 8 texels: the left four columns red, the right four green.
    static ZKTexture* HalvesTexture() {
        auto* pixels = static_cast<unsigned char*>(ZK.malloc(8 * 8 * 4));
        for (int i = 0; i < 64; ++i) {
            const bool right = i % 8 >= 4;
            pixels[i * 4 + 0] = right ? 0 : 255;
            pixels[i * 4 + 1] = right ? 255 : 0;
            pixels[i * 4 + 2] = 0;
            pixels[i * 4 + 3] = 255;
        }
        return ZK.AddTexture32("halves", pixels, 8, 8);
    }

    HWND window = nullptr;
};

TEST_F(GraphicsGLTest, BarClearsWithTheColourShiftedDown) {
    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    ZK.Graphics.SetColor(ZKGraphics::MakeColor(255, 0, 0));
    ZK.Graphics.Bar(5, 5, 10, 10);
    const auto calls = D3D9::RecordedCallTexts();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "Clear(1,{{5,5,11,11}},1,0x00FF0000,0,0)");
    D3D9::EnableRecorder(false);
    ExpectPixels([](int x, int y) { return x >= 5 && x <= 10 && y >= 5 && y <= 10 ? 0xFF0000 : 0; },
                 "bar");
}

TEST_F(GraphicsGLTest, BarsAreOrderedAndClipped) {
    struct Case {
        const char* name;
        long clip[4];
        long bar[4];
        bool drawn;
        long filled[4]; // inclusive
    };
    const Case cases[] = {
        {"plain", {0, 0, 31, 31}, {5, 5, 10, 10}, true, {5, 5, 10, 10}},
        {"swapped", {0, 0, 31, 31}, {10, 10, 5, 5}, true, {5, 5, 10, 10}},
        {"one pixel", {0, 0, 31, 31}, {7, 7, 7, 7}, true, {7, 7, 7, 7}},
        {"clipped", {8, 8, 20, 20}, {2, 3, 12, 30}, true, {8, 8, 12, 20}},
        {"swapped and clipped", {8, 8, 20, 20}, {25, 12, 15, 2}, true, {15, 8, 20, 12}},
        {"left of the clip", {8, 8, 20, 20}, {0, 0, 5, 30}, false, {}},
        {"below the clip", {0, 0, 31, 15}, {3, 16, 9, 20}, false, {}},
    };
    for (const Case& c : cases) {
        Fill(0x0000FF);
        ZK.Graphics.SetClip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        ZK.Graphics.SetColor(Red);
        ZK.Graphics.Bar(c.bar[0], c.bar[1], c.bar[2], c.bar[3]);
        ExpectPixels(
            [&](int x, int y) {
                const bool in = c.drawn && x >= c.filled[0] && x <= c.filled[2] &&
                                y >= c.filled[1] && y <= c.filled[3];
                return in ? 0xFF0000u : 0x0000FFu;
            },
            c.name);
    }
}

TEST_F(GraphicsGLTest, RectangleIsAnOutlineAndLinesOfBarsAreOnePixelWide) {
    ZK.Graphics.SetColor(White);
    ZK.Graphics.Rectangle(4, 4, 12, 10);
    ZK.Graphics.HLine(2, 9, 20);
    ZK.Graphics.VLine(25, 3, 8);
    ExpectPixels(
        [](int x, int y) {
            const bool border =
                x >= 4 && x <= 12 && y >= 4 && y <= 10 && (x == 4 || x == 12 || y == 4 || y == 10);
            const bool hline = y == 20 && x >= 2 && x <= 9;
            const bool vline = x == 25 && y >= 3 && y <= 8;
            return border || hline || vline ? 0xFFFFFFu : 0u;
        },
        "outline");
}

TEST_F(GraphicsGLTest, LinesOnA32By32Target) {
    using Points = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        long clip[4];
        long line[4];
        Points pixels;
    };
    Points flat, vertical, diagonal, clipped;
    for (int x = 2; x <= 20; ++x)
        flat.push_back({x, 5});
    for (int y = 1; y <= 30; ++y)
        vertical.push_back({17, y});
    for (int i = 0; i <= 9; ++i)
        diagonal.push_back({3 + i, 20 - i});
    for (int i = 4; i <= 27; ++i)
        clipped.push_back({i, i});
    const Case cases[] = {
        {"flat", {0, 0, 31, 31}, {2, 5, 20, 5}, flat},
        {"flat reversed", {0, 0, 31, 31}, {20, 5, 2, 5}, flat},
        {"vertical", {0, 0, 31, 31}, {17, 30, 17, 1}, vertical},
        {"45 degrees up", {0, 0, 31, 31}, {3, 20, 12, 11}, diagonal},
        {"45 degrees reversed", {0, 0, 31, 31}, {12, 11, 3, 20}, diagonal},
        // y advances every pixel; x once 8 of the minor difference 2 gathered.
        {"steep",
         {0, 0, 31, 31},
         {3, 2, 5, 10},
         {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9}, {5, 10}}},
        {"shallow reversed",
         {0, 0, 31, 31},
         {9, 20, 0, 17},
         {{9, 20},
          {8, 20},
          {7, 20},
          {6, 19},
          {5, 19},
          {4, 19},
          {3, 18},
          {2, 18},
          {1, 18},
          {0, 17}}},
        {"clipped at both ends", {4, 4, 27, 27}, {0, 0, 31, 31}, clipped},
        {"outside the clip", {0, 0, 15, 31}, {20, 0, 31, 31}, {}},
        {"one point", {0, 0, 31, 31}, {6, 6, 6, 6}, {{6, 6}}},
    };
    for (const Case& c : cases) {
        Fill(0);
        ZK.Graphics.SetClip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        ZK.Graphics.SetColor(Green);
        ZK.Graphics.Line(c.line[0], c.line[1], c.line[2], c.line[3]);
        const std::set<std::pair<int, int>> lit(c.pixels.begin(), c.pixels.end());
        ExpectPixels([&](int x, int y) { return lit.count({x, y}) ? 0x00FF00u : 0u; }, c.name);
    }
}

TEST_F(GraphicsGLTest, TwoLettersLandAtXZeroAndEight) {
    Fill(0x00FF00);
    ZK.Graphics.SetTextForeground(White);
    ZK.Graphics.SetTextBackground(Blue);
    ZK.Graphics.SetTextTransparent(2);
    ZK.Graphics.printf(0, 0, "%s", "AB");
    ExpectPixels(
        [](int x, int y) -> std::uint32_t {
            if (x >= 16 || y >= 8)
                return 0x00FF00;
            return GlyphBit(x < 8 ? 'A' : 'B', y, x % 8) ? 0xFFFFFF : 0x0000FF;
        },
        "AB");
}

TEST_F(GraphicsGLTest, TextModesDrawLettersBackgroundOrBoth) {
    for (const int mode : {0, 1, 2, 7}) {
        Fill(0x00FF00);
        ZK.Graphics.SetTextForeground(White);
        ZK.Graphics.SetTextBackground(Red);
        ZK.Graphics.SetTextTransparent(mode);
        ZK.Graphics.printf(4, 3, "W");
        ExpectPixels(
            [&](int x, int y) -> std::uint32_t {
                if (x < 4 || x >= 12 || y < 3 || y >= 11)
                    return 0x00FF00;
                if (GlyphBit('W', y - 3, x - 4))
                    return mode == 1 ? 0x00FF00 : 0xFFFFFF;
                return mode == 0 ? 0x00FF00 : 0xFF0000;
            },
            "mode " + std::to_string(mode));
    }
}

TEST_F(GraphicsGLTest, GlyphStartingAboveTheClipTopDrawsItsLastRowsFromTheTop) {
    ZK.Graphics.SetClip(0, 10, 31, 31);
    ZK.Graphics.SetTextForeground(White);
    ZK.Graphics.SetTextBackground(Blue);
    ZK.Graphics.SetTextTransparent(2);
    ZK.Graphics.printf(4, 7, "g"); // 3 rows above the clip: rows 3-7 remain
    ExpectPixels(
        [](int x, int y) -> std::uint32_t {
            if (x < 4 || x >= 12 || y < 10 || y >= 15)
                return 0;
            return GlyphBit('g', y - 7, x - 4) ? 0xFFFFFF : 0x0000FF;
        },
        "cut glyph");
}

TEST_F(GraphicsGLTest, TextIsCutAtTheClipRightAndLeft) {
    ZK.Graphics.SetClip(6, 0, 29, 31);
    ZK.Graphics.SetTextForeground(White);
    ZK.Graphics.SetTextBackground(Blue);
    ZK.Graphics.SetTextTransparent(2);
    ZK.Graphics.printf(0, 0, "MMMM");
    ExpectPixels(
        [](int x, int y) -> std::uint32_t {
            if (x < 6 || x > 29 || y >= 8)
                return 0;
            return GlyphBit('M', y, x % 8) ? 0xFFFFFF : 0x0000FF;
        },
        "cut text");
}

TEST_F(GraphicsGLTest, ByteTwoHundredDrawsNothingAndKeepsItsCell) {
    ZK.Graphics.SetTextForeground(White);
    ZK.Graphics.SetTextBackground(Blue);
    ZK.Graphics.SetTextTransparent(2);
    ZK.Graphics.printf(0, 0, "%c", 200);
    ExpectPixels([](int, int) { return 0u; }, "byte 200");
    ZK.Graphics.printf(0, 8, "A%cB", 200);
    ExpectPixels(
        [](int x, int y) -> std::uint32_t {
            if (y < 8 || y >= 16 || (x >= 8 && x < 16) || x >= 24)
                return 0;
            return GlyphBit(x < 8 ? 'A' : 'B', y - 8, x % 8) ? 0xFFFFFF : 0x0000FF;
        },
        "A, byte 200, B");
}

TEST_F(GraphicsGLTest, SixteenBitTargetsGetTheirOwnPixelValues) {
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(ZK.Device->CreateRenderTarget(32, 32, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, TRUE,
                                            &target, nullptr),
              D3D_OK);
    ZKSurface surface;
    surface.Surface = target;
    ZK.SetRenderTarget(&surface);
    ASSERT_EQ(ZK.Graphics.GetTargetSurface(), &surface);
    const std::uint8_t shifts565[6] = {3, 11, 2, 5, 3, 0};
    EXPECT_EQ(std::memcmp(ZK.Graphics.PixelShifts, shifts565, 6), 0);
    EXPECT_EQ(ZK.Graphics.TargetPixelBytes, 2);

    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ZK.Graphics.SetColor(Red);
    ZK.Graphics.Bar(0, 0, 3, 3);
    ZK.Graphics.SetColor(Green);
    ZK.Graphics.Line(0, 10, 31, 10);
    ZK.Graphics.SetTextForeground(Blue);
    ZK.Graphics.SetTextBackground(White);
    ZK.Graphics.SetTextTransparent(2);
    ZK.Graphics.printf(0, 16, "I");

    int pitch = 0;
    const auto* bits = static_cast<const std::uint8_t*>(surface.Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    auto pixel = [&](int x, int y) {
        return static_cast<std::uint16_t>(bits[y * pitch + x * 2] | bits[y * pitch + x * 2 + 1]
                                                                        << 8);
    };
    EXPECT_EQ(pixel(0, 0), 0xF800);
    EXPECT_EQ(pixel(3, 3), 0xF800);
    EXPECT_EQ(pixel(4, 4), 0x0000);
    EXPECT_EQ(pixel(0, 10), 0x07E0);
    EXPECT_EQ(pixel(31, 10), 0x07E0);
    EXPECT_EQ(pixel(0, 11), 0x0000);
    EXPECT_EQ(pixel(32 - 1, 11), 0x0000);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(x, 16 + y), GlyphBit('I', y, x) ? 0x001F : 0xFFFF) << x << "," << y;
    EXPECT_EQ(pixel(8, 16), 0x0000);
    surface.Unlock();

    ZK.SetRenderTarget(&ZK.BackBufferRenderTarget.Surface);
    surface.Release();
}

TEST_F(GraphicsGLTest, ResizeTextureHalfOffTheLeftEdgeShowsTheRightHalf) {
    ZKTexture* texture = HalvesTexture();
    ZK.Device->BeginScene();
    ZK.Graphics.ResizeTexture(-16, 0, 16, 15, texture);
    ZK.Device->EndScene();
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(g_draws[0].primitives, 2u);
    EXPECT_EQ(g_draws[0].stride, 32u);
    const std::vector<ScreenVertex> v = Vertices(g_draws[0]);
    ASSERT_EQ(v.size(), 4u);
    const float corners[4][4] = {{0, 0, 0.5f, 0}, {17, 0, 1, 0}, {0, 16, 0.5f, 1}, {17, 16, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, corners[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, corners[i][3]) << i;
        EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(v[i].specular, 0u);
    }
    EXPECT_EQ(ZK.NumDrawCalls, 1);
    EXPECT_EQ(ZK.LastRenderMethod, -1);
    EXPECT_EQ(ZK.SamplerStates[0][D3DSAMP_MINFILTER], DWORD(D3DTEXF_LINEAR));
    // Pixels: the first column samples the texel edge at u 0.5 (half red, half
    // green under the linear filter), then green until the filter reaches
    // across the wrapped right edge (x 15 and 16); nothing right of x 16.
    const std::vector<std::uint32_t> pixels = Pixels();
    for (int y = 0; y < 16; ++y) {
        EXPECT_NEAR(int(pixels[y * 32] >> 16), 0x80, 8) << y;
        EXPECT_NEAR(int(pixels[y * 32] >> 8 & 255), 0x80, 8) << y;
        for (int x = 3; x <= 14; ++x)
            EXPECT_EQ(pixels[y * 32 + x], 0x00FF00u) << x << "," << y;
        EXPECT_NE(pixels[y * 32 + 16], 0u) << y;
        EXPECT_EQ(pixels[y * 32 + 17], 0u) << y;
    }
    EXPECT_EQ(pixels[16 * 32 + 8], 0u);
}

TEST_F(GraphicsGLTest, TexturedRectanglesWhollyOutsideDrawNothing) {
    ZKTexture* texture = HalvesTexture();
    ZK.Graphics.SetClip(8, 8, 23, 23);
    ZK.Device->BeginScene();
    ZK.Graphics.ResizeTexture(0, 0, 7, 31, texture);   // left of the clip
    ZK.Graphics.ResizeTexture(24, 0, 31, 31, texture); // right of it
    ZK.Graphics.OutTexture({0, 24}, {31, 4}, texture, {0, 0}, {1, 1});
    ZK.Device->EndScene();
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(ZK.NumDrawCalls, 0);
}

TEST_F(GraphicsGLTest, OutTextureIsNotClipped) {
    ZKTexture* texture = HalvesTexture();
    ZK.Graphics.SetClip(0, 0, 31, 31);
    ZK.Device->BeginScene();
    ZK.Graphics.OutTexture({-4, 2}, {8, 6}, texture, {0.25f, 0}, {0.75f, 1});
    ZK.Device->EndScene();
    ASSERT_EQ(g_draws.size(), 1u);
    const std::vector<ScreenVertex> v = Vertices(g_draws[0]);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, -4);
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[3].x, 5);
    EXPECT_FLOAT_EQ(v[3].y, 9);
    EXPECT_FLOAT_EQ(v[3].u, 0.75f);
    EXPECT_FLOAT_EQ(v[3].v, 1);
}

TEST_F(GraphicsGLTest, ConstantDepthSetsZAndReciprocalW) {
    ZKTexture* texture = HalvesTexture();
    ZK.Graphics.SetConstantZ(4.0f);
    EXPECT_FLOAT_EQ(ZK.Graphics.ConstantZ, 0.25f);
    ZK.Device->BeginScene();
    ZK.Graphics.ResizeTexture(0, 0, 7, 7, texture);
    ZK.Device->EndScene();
    ASSERT_EQ(g_draws.size(), 1u);
    const std::vector<ScreenVertex> v = Vertices(g_draws[0]);
    EXPECT_FLOAT_EQ(v[0].z, 0.25f);
    EXPECT_FLOAT_EQ(v[0].rhw, 4.0f); // no camera: 1 / depth
}

TEST_F(GraphicsGLTest, Line3DDrawsAStripInTheDrawingColour) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ZK.SetViewTransform(&identity);
    ZK.SetProjectionTransform(&identity);
    ZK.Graphics.SetColor(ZKGraphics::MakeColor(255, 128, 0));
    ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ZK.Device->BeginScene();
    ZK.Graphics.Line3D({-1, 0.01f, 0.5f}, {1, 0.01f, 0.5f});
    const D3DXVECTOR3 path[3] = {{-1, -0.5f, 0.5f}, {0, -0.5f, 0.5f}, {0, -1, 0.5f}};
    ZK.Graphics.LineList3D(path, 3);
    ZK.Graphics.LineList3D(path, 1); // not a line
    ZK.Device->EndScene();
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_EQ(g_draws[0].type, D3DPT_LINESTRIP);
    EXPECT_EQ(g_draws[0].primitives, 1u);
    EXPECT_EQ(g_draws[1].primitives, 2u);
    ASSERT_EQ(g_draws[0].stride, 16u);
    float first[3];
    std::uint32_t color;
    std::memcpy(first, g_draws[0].vertices.data(), 12);
    std::memcpy(&color, g_draws[0].vertices.data() + 12, 4);
    EXPECT_FLOAT_EQ(first[0], -1);
    EXPECT_EQ(color, 0xFFFF8000u);
    const std::vector<std::uint32_t> pixels = Pixels();
    int orange = 0;
    for (int x = 0; x < 32; ++x)
        orange += pixels[15 * 32 + x] == 0xFF8000 || pixels[16 * 32 + x] == 0xFF8000;
    EXPECT_GE(orange, 28);
}

TEST_F(GraphicsGLTest, NewSurfaceCopiesTheRectangleOfTheTarget) {
    ZK.Graphics.SetColor(Red);
    ZK.Graphics.Bar(6, 5, 9, 7);
    ZKSurface* copy = ZK.Graphics.NewSurface(4, 4, 11, 9);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 8);
    EXPECT_EQ(copy->GetHeight(), 6);
    int pitch = 0;
    const auto* bits = static_cast<const std::uint8_t*>(copy->Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, bits + y * pitch + x * 4, 4);
            const bool red = x + 4 >= 6 && x + 4 <= 9 && y + 4 >= 5 && y + 4 <= 7;
            EXPECT_EQ(pixel & 0xFFFFFF, red ? 0xFF0000u : 0u) << x << "," << y;
        }
    copy->Unlock();
    copy->Release();
    ZK.DeleteSurface(copy);
    EXPECT_EQ(ZK.Graphics.NewSurface(5, 5, 4, 4), nullptr);
}

// ---- The golden test card ----

class GraphicsCardTest : public GraphicsGLTest {
protected:
    int Width() const override { return 64; }
    int Height() const override { return 48; }
};

TEST_F(GraphicsCardTest, TestCardMatchesTheGoldenImage) {
    ZKGraphics& g = ZK.Graphics;
    g.SetColor(ZKGraphics::MakeColor(24, 32, 80));
    g.Bar(0, 0, 63, 47);
    g.SetColor(Red);
    g.Bar(2, 2, 13, 9);
    g.SetColor(ZKGraphics::MakeColor(255, 220, 0));
    g.Rectangle(16, 2, 29, 9);
    g.SetColor(White);
    g.HLine(16, 29, 11);
    g.VLine(31, 2, 11);
    g.SetColor(Green);
    g.Line(34, 2, 61, 11);
    g.Line(61, 2, 34, 11);
    g.Line(62, 2, 56, 20);
    g.SetTextForeground(White);
    g.SetTextTransparent(0);
    g.printf(2, 13, "Orvane");
    g.SetTextForeground(ZKGraphics::MakeColor(0, 0, 0));
    g.SetTextBackground(ZKGraphics::MakeColor(0, 200, 255));
    g.SetTextTransparent(2);
    g.printf(2, 22, "2D %d!", 7);
    g.SetTextForeground(ZKGraphics::MakeColor(255, 80, 160));
    g.SetTextTransparent(0);
    g.printf(40, 22, "%c%c%c", 3, 4, 11);

    auto* pixels = static_cast<unsigned char*>(ZK.malloc(8 * 8 * 4));
    const unsigned char quadrants[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 64; ++i) {
        const int q = (i / 8 >= 4) * 2 + (i % 8 >= 4);
        std::memcpy(pixels + i * 4, quadrants[q], 3);
        pixels[i * 4 + 3] = 255;
    }
    ZKTexture* texture = ZK.AddTexture32("quadrants", pixels, 8, 8);
    ZK.Device->BeginScene();
    g.ResizeTexture(2, 32, 25, 45, texture);
    g.SetClip(34, 34, 55, 44);
    g.ResizeTexture(28, 30, 59, 47, texture);
    ZK.Device->EndScene();
    g.SetClip(0, 0, 63, 47);

    const std::vector<std::uint32_t> actual = Pixels();
    const std::string golden =
        std::string(ORVANE_TEST_DATA) + "/Engine/Graphics/GraphicsTestCard.bmp";
    const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, Width(), Height());
    const std::string written =
        (std::filesystem::temp_directory_path() / "GraphicsTestCard.actual.bmp").string();
    if (expected.empty()) {
        GoldenImage::WriteBmp(written, actual, Width(), Height());
        FAIL() << "golden image " << golden
               << " missing or of the wrong size; this run's card: " << written;
    }
    // Tolerance: 8 steps per channel at every pixel (the filtered texture
    // edges may round differently on another OpenGL driver).
    int misses = 0;
    for (int i = 0; i < Width() * Height(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = (actual[i] >> shift) & 255, e = (expected[i] >> shift) & 255;
            if (std::abs(a - e) > 8 && ++misses <= 5)
                ADD_FAILURE() << "pixel (" << i % Width() << ", " << i / Width()
                              << "): " << std::hex << actual[i] << " against " << expected[i];
        }
    if (misses) {
        GoldenImage::WriteBmp(written, actual, Width(), Height());
        ADD_FAILURE() << misses << " channel(s) off; this run's card: " << written;
    }
}

} // namespace

} // namespace GraphicsGLTestFile
