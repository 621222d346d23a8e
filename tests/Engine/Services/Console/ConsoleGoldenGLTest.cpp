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
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace ConsoleGoldenGLTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int Width = 160, Height = 96;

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
    std::vector<std::uint32_t> Pixels() { return GoldenImage::BackBufferPixels(Width, Height); }
    HWND window = nullptr;
    ZKViewport viewport;
    std::filesystem::path previousFolder;
};

TEST_F(ConsoleGoldenGLTest, TheOpenConsoleMatchesTheGoldenImage) {
    GoldenImage::FramedTexture("CBack.jpg", 16, 20, 40, 90);
    GoldenImage::FramedTexture("CCommandLine.jpg", 16, 70, 70, 70);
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
    const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, Width, Height);
    const std::string written =
        (std::filesystem::temp_directory_path() / "ConsoleOpen.actual.bmp").string();
    if (expected.empty()) {
        GoldenImage::WriteBmp(written, actual, Width, Height);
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
        GoldenImage::WriteBmp(written, actual, Width, Height);
        ADD_FAILURE() << misses << " pixel(s) off; this run's picture: " << written;
    }
}

} // namespace

} // namespace ConsoleGoldenGLTestFile
