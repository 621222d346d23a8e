// The selection frame drawn on the OpenGL back end: its outline in the
// frame's colour, the translucent fill inside, nothing outside, and nothing
// while no frame is being dragged.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace SelectionGLTestFile {

using Zelkor::ZK;

namespace {

class SelectionGLTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        g_GameSettings.IsMainMenu = 0;
        Window = RecordingEngine::StartOpenGL(Size, Size);
        ASSERT_NE(Window, nullptr);
        ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    }
    void TearDown() override {
        if (Window)
            RecordingEngine::Stop(Window);
    }
    std::uint32_t Pixel(int x, int y) {
        const std::vector<std::uint32_t> pixels = GoldenImage::BackBufferPixels(Size, Size);
        return pixels.size() >= std::size_t(Size * Size) ? pixels[std::size_t(y * Size + x)]
                                                         : 0xDEADu;
    }
    static constexpr int Size = 64;
    HWND Window = nullptr;
};

TEST_F(SelectionGLTest, TheFrameIsOutlinedInItsColour) {
    BLSelection selection;
    selection.BeginFrame({40, 30, 0}); // dragged up and to the left
    selection.m_vFrameEnd = D3DXVECTOR3(10, 12, 0);
    selection.Render();
    EXPECT_EQ(Pixel(10, 12), 0u); // not dragging: nothing
    selection.m_bFrameActive = true;
    ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK); // the frame draws inside the scene
    selection.Render();
    ASSERT_EQ(ZK.Device->EndScene(), D3D_OK);
    const std::uint32_t frame = 0x7D7DFF;
    struct Probe {
        int x, y;
        std::uint32_t expected;
    };
    const Probe probes[] = {{10, 20, frame}, {40, 20, frame}, {25, 12, frame}, {25, 30, frame},
                            {10, 12, frame}, {40, 30, frame}, {5, 5, 0},       {41, 31, 0},
                            {9, 20, 0},      {25, 31, 0}};
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
    // Inside, the frame's colour at alpha 50 of 255 over black.
    const std::uint32_t inside = Pixel(25, 20);
    EXPECT_NEAR(int(inside >> 16 & 0xFF), 125 * 50 / 255, 2);
    EXPECT_NEAR(int(inside >> 8 & 0xFF), 125 * 50 / 255, 2);
    EXPECT_NEAR(int(inside & 0xFF), 255 * 50 / 255, 2);
    // A selection that is off draws nothing.
    ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    selection.m_bEnabled = false;
    selection.Render();
    EXPECT_EQ(Pixel(10, 20), 0u);
}

} // namespace

} // namespace SelectionGLTestFile
