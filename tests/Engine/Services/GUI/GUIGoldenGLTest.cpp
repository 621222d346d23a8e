// The GUI painted for real on the OpenGL back end, headless: a titled window
// (background, title bar, its end and the three buttons) holding a rotated
// bitmap, a checkbox, a shadowed text, an edit box and a line, compared with a
// committed golden image within 8 steps per channel at every pixel. The
// window's images are made here as texture resources under their file names.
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
#include "Core/Fonts/ZK_Font.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Support/EngineReset.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace GUIGoldenGLTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int Width = 128, Height = 96;

class GUIGoldenGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        previousFolder = std::filesystem::current_path();
        window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, Width - 1, Height - 1);
        ZK.CurrentViewport = &viewport;
        // The title font "prototype.pft" is made by the build into its Media tree.
        ZK.GUI.SetPath(std::string(ORVANE_BINARY_DIR) + "/Media/GUI");
        // Element quads (pre-transformed) and printed letters (overlays queued
        // until the frame ends) both sit at the camera's near clip + 1: a near
        // clip of -0.5 and a projection taking camera depth 0.5 to screen depth
        // 0.5 keep both inside the depth range.
        camera.NearClip = -0.5f;
        camera.FarClip = 1000.0f;
        ZK.CurrentCamera = &camera;
        D3DXMatrixIdentity(&ZK.CameraProjectionMatrix);
        ZK.CameraProjectionMatrix._33 = 1.0f;
        ZK.CameraProjectionMatrix._43 = -0.25f;
    }
    void TearDown() override {
        ZK.GUI.Desktop.Close();
        ZK.CurrentViewport = nullptr;
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
        ZK.Font.SetFont(nullptr);
        ZK.Font.SetSpacing(0);
        if (!previousFolder.empty())
            std::filesystem::current_path(previousFolder);
    }
    void PaintDesktop(D3DCOLOR background) {
        ZK.NewFrame();
        ASSERT_EQ(
            ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0),
            D3D_OK);
        ZK.GUI.Desktop.Paint(1.0f);
        ZK.RenderFrame();
        EXPECT_EQ(D3D9::ProgramFailures(), 0u);
    }
    std::vector<std::uint32_t> Pixels() { return GoldenImage::BackBufferPixels(Width, Height); }
    HWND window = nullptr;
    ZKViewport viewport;
    ZKCamera camera;
    std::filesystem::path previousFolder;
};

// Counts the pixels of a rectangle whose channels all lie within 40 steps of rgb.
int CountNear(const std::vector<std::uint32_t>& pixels, int left, int top, int right, int bottom,
              std::uint32_t rgb) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8)
                near = near && std::abs(int((pixels[y * Width + x] >> shift) & 255) -
                                        int((rgb >> shift) & 255)) <= 40;
            count += near;
        }
    return count;
}

TEST_F(GUIGoldenGLTest, TheShadowIsPrintedBeforeTheText) {
    auto* gui = new ZKGUIWindow();
    gui->Initialize("plain");
    ZK.GUI.Desktop.AddWindow(gui);
    ZK.GUI.CurrentWindow = gui;
    auto* text = new ZKGUIText("caption", "HH", "prototype.pft", 10, 10, 2.0f);
    ZK.GUI.CurrentWindow = nullptr;
    ASSERT_EQ(text->Window, gui);
    ASSERT_NE(text->Font, nullptr);
    ASSERT_GT(text->Font->NumPages, 0);
    ASSERT_NE(text->Font->Pages[0].Overlay, nullptr);
    EXPECT_GT(text->Width, 20);
    text->ScalableX = text->ScalableY = 0;
    // Printed on the same spot: what shows is whatever was printed last.
    text->SetDropShadowColor(255, 0, 0);
    text->SetDropShadowDistance(0);
    text->SetUnselectedColor(255, 255, 255);
    PaintDesktop(0);
    const std::vector<std::uint32_t> pixels = Pixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(Width) * Height);
    EXPECT_GT(CountNear(pixels, 0, 0, Width, Height, 0xFFFFFF), 20);
    EXPECT_EQ(CountNear(pixels, 0, 0, Width, Height, 0xFF0000), 0);
    // Moved apart, the shadow shows up and to the left of the text.
    text->SetDropShadowDistance(-2);
    PaintDesktop(0);
    EXPECT_GT(CountNear(Pixels(), 0, 0, Width, Height, 0xFF0000), 5);
}

// Many small half-transparent images of three pictures in two tints, some
// overlapping others: a window that joins images apart into one call a state
// paints exactly the pixels of the same window painted image by image.
TEST_F(GUIGoldenGLTest, ImagesJoinedApartPaintTheSamePixelsInFewerCalls) {
    GoldenImage::FramedTexture("red.tga", 8, 220, 40, 40);
    GoldenImage::FramedTexture("green.tga", 8, 40, 220, 40);
    GoldenImage::FramedTexture("blue.tga", 8, 40, 40, 220);
    const char* pictures[] = {"red.tga", "green.tga", "blue.tga"};
    const std::uint32_t tints[] = {0x99FFFFFFu, 0x80FFFF00u};
    auto* gui = new ZKGUIWindow();
    gui->Initialize("marks");
    ZK.GUI.Desktop.AddWindow(gui);
    // A fixed scatter: a step of 37 along the rows crowds some images onto
    // others of another state, as the marks of units standing close.
    unsigned seed = 7;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % (Width - 12));
        const int y = static_cast<int>((seed >> 20) % (Height - 8));
        const std::string name = "mark" + std::to_string(i);
        auto* image = new ZKGUIBitmap(name, pictures[i % 3], x, y, 12, 8, 10, 0, 0, false);
        gui->AddElement(image);
        ASSERT_NE(image->Material, nullptr);
        image->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(tints[i / 3 % 2]);
    }
    // Two images of another state on one spot: their order shows.
    auto* under = new ZKGUIBitmap("under", "red.tga", 50, 40, 16, 16, 10, 0, 0, false);
    auto* over = new ZKGUIBitmap("over", "blue.tga", 54, 44, 16, 16, 10, 0, 0, false);
    auto* again = new ZKGUIBitmap("again", "red.tga", 58, 48, 16, 16, 10, 0, 0, false);
    for (ZKGUIBitmap* image : {under, over, again}) {
        gui->AddElement(image);
        image->Material->RenderStyle.TextureFactor = static_cast<std::int32_t>(tints[0]);
    }
    auto paint = [&](bool join, std::uint64_t& calls) {
        gui->JoinApartImages = join;
        const std::uint64_t before = D3D9::DrawCount(ZK.Device).draws;
        PaintDesktop(0x202020);
        calls = D3D9::DrawCount(ZK.Device).draws - before;
        return Pixels();
    };
    std::uint64_t inOrderCalls = 0, joinedCalls = 0;
    const std::vector<std::uint32_t> inOrder = paint(false, inOrderCalls);
    const std::vector<std::uint32_t> joined = paint(true, joinedCalls);
    ASSERT_EQ(inOrder.size(), static_cast<std::size_t>(Width) * Height);
    int differing = 0;
    for (std::size_t i = 0; i < inOrder.size(); ++i)
        differing += inOrder[i] != joined[i];
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inOrderCalls, 50u);
    // Six states; the crowding keeps a few more apart.
    EXPECT_LT(joinedCalls, inOrderCalls / 2);
    // The blue one's middle is tinted over the red under it and under the red after it.
    const std::uint32_t middle = joined[static_cast<std::size_t>(52 * Width + 62)];
    EXPECT_GT(int(middle >> 16 & 255), int(middle & 255));
}

TEST_F(GUIGoldenGLTest, ATitledWindowWithItsControlsMatchesTheGoldenImage) {
    GoldenImage::FramedTexture("Common\\WindowBackground.jpg", 16, 40, 44, 60);
    GoldenImage::FramedTexture("Common\\WindowTitleBar.jpg", 16, 30, 70, 160);
    GoldenImage::FramedTexture("Common\\WindowMinimize.jpg", 8, 80, 160, 80);
    GoldenImage::FramedTexture("Common\\WindowMaximize.jpg", 8, 200, 200, 60);
    GoldenImage::FramedTexture("Common\\WindowClose.jpg", 8, 200, 50, 50);
    GoldenImage::FramedTexture("logo.tga", 8, 240, 240, 240);
    GoldenImage::FramedTexture("check.tga", 8, 60, 220, 60);
    GoldenImage::FramedTexture("uncheck.tga", 8, 120, 120, 120);

    auto* gui = new ZKGUIWindow();
    gui->Initialize("dialog");
    ZK.GUI.Desktop.AddWindow(gui);
    gui->SetPosition(8, 4);
    gui->SetSize(112, 56);
    gui->SetTitleBar("Dialog", 1, 1, 1);
    auto* logo = new ZKGUIBitmap("logo", "logo.tga", 12, 44, 24, 12, 10, 0, 0, false);
    gui->AddElement(logo);
    logo->SetRotation(30.0f);
    auto* check = new ZKGUICheckbox("check", "check.tga", "uncheck.tga", "", 48, 42, 12, 12, 10, 0);
    check->Ticked = 1;
    auto* text = new ZKGUIText("caption", "Orvane", "prototype.pft", 66, 40, 0.5f);
    text->ScalableX = text->ScalableY = 0;
    text->SetDropShadowColor(0, 0, 0);
    text->SetUnselectedColor(255, 255, 255);
    auto* edit = new ZKGUIEditBox("name", 12, 66, 70, 14, nullptr, 20);
    edit->SetUnselectedColor(220, 220, 220);
    gui->AddElement(edit);
    edit->Text = "abc";
    auto* line = new ZKGUILine("rule", 88, 64, 20, 18, 0, 0);
    line->SetUnselectedColor(255, 200, 0);
    gui->AddElement(line);

    PaintDesktop(0x102030);

    const std::vector<std::uint32_t> actual = Pixels();
    ASSERT_EQ(actual.size(), static_cast<std::size_t>(Width) * Height);
    // The title "Dialog" is printed in black over the blue bar (window at 8, 4).
    ASSERT_NE(gui->TitleText, nullptr);
    EXPECT_GT(gui->TitleText->Width, 10);
    EXPECT_GT(CountNear(actual, 8, 4, 8 + gui->TitleText->Width, 4 + 16, 0), 10);
    const std::string golden = std::string(ORVANE_TEST_DATA) + "/Engine/Services/GUI/GUIWindow.bmp";
    const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, Width, Height);
    const std::string written =
        (std::filesystem::temp_directory_path() / "GUIWindow.actual.bmp").string();
    if (expected.empty()) {
        GoldenImage::WriteBmp(written, actual, Width, Height);
        FAIL() << "golden image " << golden << " missing; this run's picture: " << written;
    }
    // Tolerance: 8 steps per channel at every pixel (filtered texture edges and
    // the rotated quad's edge may round differently on another OpenGL driver).
    int misses = 0;
    for (int i = 0; i < Width * Height; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = (actual[i] >> shift) & 255, e = (expected[i] >> shift) & 255;
            if (std::abs(a - e) > 8 && ++misses <= 5)
                ADD_FAILURE() << "pixel (" << i % Width << ", " << i / Width << "): " << std::hex
                              << actual[i] << " against " << expected[i];
        }
    if (misses) {
        GoldenImage::WriteBmp(written, actual, Width, Height);
        ADD_FAILURE() << misses << " channel(s) off; this run's picture: " << written;
    }
}

} // namespace

} // namespace GUIGoldenGLTestFile
