// The brain's debug block on the OpenGL back end, headless: its text lines
// land in the rows the layout gives them, in the block's yellow, and the rows
// between them stay empty; an attack under way adds its three lines and moves
// the guard line down.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "AI/BL_Brain.h"
#include "Core/Engine/ZK_Engine.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace {

using Zelkor::ZK;

constexpr int Width = 320, Height = 112;
constexpr std::uint32_t Yellow = 0xFAFA32; // the block's text colour (250, 250, 50)

class BrainDebugDrawGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
        ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    }
    void TearDown() override {
        if (Window)
            RecordingEngine::Stop(Window);
    }
    // The rows that hold a pixel of the text colour.
    static std::set<int> YellowRows() {
        const std::vector<std::uint32_t> pixels = GoldenImage::BackBufferPixels(Width, Height);
        std::set<int> rows;
        for (int y = 0; y < Height && static_cast<std::size_t>(y * Width) < pixels.size(); ++y)
            for (int x = 0; x < Width; ++x)
                if ((pixels[static_cast<std::size_t>(y * Width + x)] & 0xFFFFFF) == Yellow) {
                    rows.insert(y);
                    break;
                }
        return rows;
    }
    // Row bands of 8 pixels starting at each line's y (a glyph is 8 high).
    static bool OnlyInBands(const std::set<int>& rows, const std::vector<int>& lines) {
        for (int row : rows) {
            bool inside = false;
            for (int line : lines)
                inside = inside || (row >= line && row < line + 8);
            if (!inside)
                return false;
        }
        return true;
    }
    static bool EveryBandUsed(const std::set<int>& rows, const std::vector<int>& lines) {
        for (int line : lines) {
            bool used = false;
            for (int row = line; row < line + 8; ++row)
                used = used || rows.count(row) != 0;
            if (!used)
                return false;
        }
        return true;
    }

    HWND Window = nullptr;
};

TEST_F(BrainDebugDrawGLTest, TheBlocksLinesLandInTheirRows) {
    BLBrain brain;
    brain.DebugDraw(4, 2);
    // The wanted unit, the idle and attack counts, the guard line; no
    // unit-order group, so nothing at +30.
    const std::vector<int> lines = {2, 42, 52, 62};
    std::set<int> rows = YellowRows();
    EXPECT_TRUE(OnlyInBands(rows, lines));
    EXPECT_TRUE(EveryBandUsed(rows, lines));

    // Preparing an attack: three more lines, the guard line at +90.
    ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    brain.m_attack.state = 1;
    brain.m_attack.zone_center = {1000.0f, 0.0f, 1000.0f};
    brain.m_attack.zone_radius = 6400.0f;
    brain.m_attack.gather_points = {{500.0f, 0.0f, 500.0f}};
    brain.DebugDraw(4, 2);
    const std::vector<int> attacking = {2, 42, 52, 62, 72, 82, 92};
    rows = YellowRows();
    EXPECT_TRUE(OnlyInBands(rows, attacking));
    EXPECT_TRUE(EveryBandUsed(rows, attacking));
}

} // namespace
