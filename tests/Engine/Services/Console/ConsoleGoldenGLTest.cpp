// The open console drawn for real on the OpenGL back end, headless: its two
// images, the newest log lines, the typed line over the red completion hint
// and the caret, compared with a committed golden image. Tolerance: 8 steps
// per channel, and at most 1% of the pixels beyond it (the X font's
// anti-aliased edges may round differently with another FreeType or driver).
// The images are made here as texture resources under their file names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Support/EngineReset.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int Width = 160, Height = 96;

// A texture of flat colour with a 1-pixel darker frame.
void MakeTexture(const char* name, int size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* pixels =
        static_cast<unsigned char*>(ZK.malloc(static_cast<std::size_t>(size) * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char* p = pixels + (y * size + x) * 4;
            const bool frame = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            p[0] = frame ? r / 2 : r;
            p[1] = frame ? g / 2 : g;
            p[2] = frame ? b / 2 : b;
            p[3] = 255;
        }
    ZK.AddTexture32(name, pixels, size, size);
}

std::vector<std::uint32_t> ReadBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::size_t row = static_cast<std::size_t>(Width) * 3;
    if (bytes.size() != 54 + row * Height || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const unsigned char* p = &bytes[54 + (Height - 1 - y) * row + x * 3];
            pixels[y * Width + x] = p[2] << 16 | p[1] << 8 | p[0];
        }
    return pixels;
}

void WriteBmp(const std::string& path, const std::vector<std::uint32_t>& pixels) {
    const std::uint32_t row = Width * 3, size = 54 + row * Height;
    std::vector<unsigned char> bytes(54, 0);
    auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, Width);
    put32(22, Height);
    bytes[26] = 1, bytes[28] = 24;
    put32(34, row * Height);
    for (int y = Height - 1; y >= 0; --y)
        for (int x = 0; x < Width; ++x) {
            const std::uint32_t p = pixels[y * Width + x];
            bytes.insert(bytes.end(),
                         {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                          static_cast<unsigned char>(p >> 16)});
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class ConsoleGoldenGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        previousFolder = std::filesystem::current_path();
        window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, Width - 1, Height - 1);
        ZK.CurrentViewport = &viewport;
    }
    void TearDown() override {
        ZK.CurrentViewport = nullptr;
        if (window)
            RecordingEngine::Stop(window);
        if (!previousFolder.empty())
            std::filesystem::current_path(previousFolder);
    }
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Width) * Height);
        int pitch = 0;
        const auto* bits =
            static_cast<const std::uint8_t*>(ZK.BackBufferRenderTarget.Surface.Lock(&pitch));
        if (!bits)
            return {};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                std::memcpy(&pixels[y * Width + x], bits + y * pitch + x * 4, 4);
                pixels[y * Width + x] &= 0xFFFFFF;
            }
        ZK.BackBufferRenderTarget.Surface.Unlock();
        return pixels;
    }
    HWND window = nullptr;
    ZKViewport viewport;
    std::filesystem::path previousFolder;
};

TEST_F(ConsoleGoldenGLTest, TheOpenConsoleMatchesTheGoldenImage) {
    MakeTexture("CBack.jpg", 16, 20, 40, 90);
    MakeTexture("CCommandLine.jpg", 16, 70, 70, 70);
    ZK.Console.Initialize(20, 1.0f, "DejaVu Sans", "CBack.jpg", "CCommandLine.jpg");
    ASSERT_NE(ZK.Console.Font, nullptr);
    ZK.Log.Clear();
    ZK.Log.AddString("Orvane console");
    ZK.Log.AddString("second line");
    ZK.Console.RegisterCommand("status", " : test", nullptr);
    ZK.Console.Open = 1;
    ZK.Console.Slide = -20.0f; // one tick from fully open
    ZK.Console.CommandLine = "sta";

    ZK.NewFrame();
    ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000, 1.0f, 0),
              D3D_OK);
    ZK.Console.Update(1.0f);
    ZK.RenderFrame();
    EXPECT_EQ(D3D9::ProgramFailures(), 0u);
    EXPECT_EQ(ZK.Console.Slide, 0.0f);

    const std::vector<std::uint32_t> actual = Pixels();
    ASSERT_EQ(actual.size(), static_cast<std::size_t>(Width) * Height);
    const std::string golden =
        std::string(ORVANE_TEST_DATA) + "/Engine/Services/Console/ConsoleOpen.bmp";
    const std::vector<std::uint32_t> expected = ReadBmp(golden);
    const std::string written =
        (std::filesystem::temp_directory_path() / "ConsoleOpen.actual.bmp").string();
    if (expected.empty()) {
        WriteBmp(written, actual);
        FAIL() << "golden image " << golden << " missing; this run's picture: " << written;
    }
    int misses = 0;
    for (int i = 0; i < Width * Height; ++i) {
        bool off = false;
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = (actual[i] >> shift) & 255, e = (expected[i] >> shift) & 255;
            off = off || std::abs(a - e) > 8;
        }
        misses += off;
    }
    if (misses > Width * Height / 100) {
        WriteBmp(written, actual);
        ADD_FAILURE() << misses << " pixel(s) off; this run's picture: " << written;
    }
}

} // namespace
