// The 2D drawing object without pixels on screen: packed colours and their
// conversion through the shift table, the built-in font's byte layout, and
// text cut at the format buffer, written into an off-screen surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Support/RecordingEngine.h"

namespace {

using namespace Zelkor;

// Checks ZKGraphics at two levels. The first tests call its colour and font functions with no
// window or engine. The fixture tests start the recording engine, make a surface the target of
// ZK.Graphics, draw, then lock the surface and look at its bytes. Those tests detach the target
// before they release and delete the surface, so that ZK.Graphics is not left pointing at it.
// Read16 joins two bytes, low byte first, so it can read the font's numbers at odd offsets such as
// 15.
std::int16_t Read16(const std::uint8_t* at) {
    return static_cast<std::int16_t>(at[0] | (at[1] << 8));
}

TEST(GraphicsTest, MakeColorPacksRedGreenBlueOverFullAlpha) {
    EXPECT_EQ(ZKGraphics::MakeColor(255, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(ZKGraphics::MakeColor(0, 255, 0), 0x00FF00FFu);
    EXPECT_EQ(ZKGraphics::MakeColor(0, 0, 255), 0x0000FFFFu);
    EXPECT_EQ(ZKGraphics::MakeColor(0x12, 0x34, 0x56), 0x123456FFu);
}

TEST(GraphicsTest, ColorConversionsFollowTheShiftTable) {
    struct Case {
        const char* name;
        // Three pairs for red, green and blue: how far the 8-bit channel is shifted right, then
        // how far the result is shifted left. Red 255 with {3, 11} gives 255 >> 3 = 31, and 31 <<
        // 11 = 0xF800. With a right shift of 3 a channel value of 7 vanishes, which the "dropped
        // bits" row shows.
        std::uint8_t shifts[6];
        std::uint32_t color, expected;
    };
    const Case cases[] = {
        {"8888 red", {0, 16, 0, 8, 0, 0}, 0xFF0000FF, 0x00FF0000},
        {"8888 mixed", {0, 16, 0, 8, 0, 0}, 0x123456FF, 0x00123456},
        {"565 red", {3, 11, 2, 5, 3, 0}, 0xFF0000FF, 0xF800},
        {"565 green", {3, 11, 2, 5, 3, 0}, 0x00FF00FF, 0x07E0},
        {"565 blue", {3, 11, 2, 5, 3, 0}, 0x0000FFFF, 0x001F},
        {"565 white", {3, 11, 2, 5, 3, 0}, 0xFFFFFFFF, 0xFFFF},
        {"555 red", {3, 10, 3, 5, 3, 0}, 0xFF0000FF, 0x7C00},
        {"555 green", {3, 10, 3, 5, 3, 0}, 0x00FF00FF, 0x03E0},
        {"555 dropped bits", {3, 10, 3, 5, 3, 0}, 0x07070700, 0x0000},
    };
    ZKGraphics graphics;
    for (const Case& c : cases) {
        // The table is written straight into the object, so the conversions can be checked without
        // a target surface.
        std::memcpy(graphics.PixelShifts, c.shifts, 6);
        EXPECT_EQ(graphics.Color24to32(c.color), c.expected) << c.name;
        // The 16-bit result is the low half of the 32-bit one, also for the 8888 rows: 0x00123456
        // becomes 0x3456.
        EXPECT_EQ(graphics.Color24to16(c.color), c.expected & 0xFFFF) << c.name;
    }
}

TEST(GraphicsTest, BuiltInFontHasTheFontFileLayout) {
    const std::uint8_t* font = ZKGraphics::Font();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(font), 15), "HVN Font File  ");
    // The two bytes after the 15-character header hold the offset of the letter table. It follows
    // the records: 17 + 128 * 12 = 1553, and 128 two-byte entries end at 1809.
    ASSERT_EQ(Read16(font + 15), 1553);
    for (int letter = 0; letter < 128; ++letter) {
        const int record = Read16(font + 1553 + letter * 2);
        // Records follow one another, twelve bytes each, inside the 1809 bytes.
        EXPECT_EQ(record, 17 + letter * 12) << letter;
        // Fatal, because the reads below use this offset. The last record starts at 17 + 127 * 12
        // = 1541 and ends at 1553, just where the table begins.
        ASSERT_LE(record + 12, 1553) << letter;
        EXPECT_EQ(Read16(font + record), 8) << letter;
        EXPECT_EQ(Read16(font + record + 2), 8) << letter;
        // Counts the rows with at least one set pixel. A record is two 16-bit sizes, then eight
        // row bytes from offset 4.
        int set = 0;
        for (int row = 0; row < 8; ++row)
            set += font[record + 4 + row] != 0;
        if (letter == 0 || letter == ' ')
            EXPECT_EQ(set, 0) << letter;
        else
            EXPECT_GT(set, 0) << letter;
    }
    // Capitals and digits stay in the upper seven rows.
    for (const char letter : std::string("ABCXYZ0189"))
        EXPECT_EQ(font[17 + letter * 12 + 4 + 7], 0) << letter;
}

class GraphicsTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
    }
    // Detaches the target here as well, since a fatal assertion in a test body returns before the
    // test's own clean-up.
    void TearDown() override {
        ZK.Graphics.SetTargetSurface(nullptr);
        RecordingEngine::Stop(window);
    }
    HWND window = nullptr;
};

TEST_F(GraphicsTextTest, PrintfPastTheBufferIsCutAt251Characters) {
    // 2100 / 8 leaves space beyond the 251 letters expected, so a longer text would show up in
    // columns 2008 to 2099 and not be hidden by the surface's edge.
    constexpr int Width = 2100; // room for 262 letters
    ZKSurface* surface = ZK.CreateSurface(Width, 8, D3DFMT_X8R8G8B8);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->Surface, nullptr);
    ZK.Graphics.SetTargetSurface(surface);
    ZK.Graphics.SetTextForeground(ZKGraphics::MakeColor(255, 255, 255));
    // Blue converts to 0x000000FF, which is not zero, so background pixels count as written too.
    // The last column of a cell can then be found even if the letter has no pixel there.
    ZK.Graphics.SetTextBackground(ZKGraphics::MakeColor(0, 0, 255));
    ZK.Graphics.SetTextTransparent(2);
    const std::string text(300, 'H');
    ZK.Graphics.printf(0, 0, "%s", text.c_str());

    int pitch = 0;
    const auto* bits = static_cast<const std::uint8_t*>(surface->Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    // Tells whether column x holds a non-zero pixel in any of the eight rows. It relies on
    // untouched pixels being zero.
    auto written = [&](int x) {
        for (int y = 0; y < 8; ++y) {
            std::uint32_t pixel;
            std::memcpy(&pixel, bits + y * pitch + x * 4, 4);
            if (pixel != 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(written(0));
    EXPECT_TRUE(written(251 * 8 - 1)); // the last cell of letter 251
    // 251 * 8 = 2008 is the first column after the last letter kept. The fatal check stops at the
    // first wrong column instead of reporting each one.
    for (int x = 251 * 8; x < Width; ++x)
        ASSERT_FALSE(written(x)) << "column " << x;
    surface->Unlock();
    ZK.Graphics.SetTargetSurface(nullptr);
    surface->Release();
    ZK.DeleteSurface(surface);
}

TEST_F(GraphicsTextTest, TargetFormatsSetPixelSizeAndShifts) {
    struct Case {
        D3DFORMAT format;
        int bytes;
        std::uint8_t shifts[6];
    };
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, 4, {0, 16, 0, 8, 0, 0}}, {D3DFMT_A8R8G8B8, 4, {0, 16, 0, 8, 0, 0}},
        {D3DFMT_R5G6B5, 2, {3, 11, 2, 5, 3, 0}},   {D3DFMT_X1R5G5B5, 2, {3, 10, 3, 5, 3, 0}},
        {D3DFMT_A1R5G5B5, 2, {3, 10, 3, 5, 3, 0}}, {D3DFMT_P8, 0, {0, 16, 0, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starts each round from a default object, so that shifts left by the previous format
        // cannot decide the result. P8 comes after a 555 format but expects the 8888 shifts.
        ZK.Graphics = ZKGraphics{};
        ZKSurface* surface = ZK.CreateSurface(8, 8, c.format);
        ASSERT_NE(surface->Surface, nullptr) << c.format;
        ZK.Graphics.SetTargetSurface(surface);
        EXPECT_EQ(ZK.Graphics.TargetPixelBytes, c.bytes) << c.format;
        EXPECT_EQ(std::memcmp(ZK.Graphics.PixelShifts, c.shifts, 6), 0) << c.format;
        // The clip limit is the last valid column, not the width: 8 - 1 = 7.
        EXPECT_EQ(ZK.Graphics.ClipMaxX, 7.0f);
        // A format lines cannot write is left alone.
        ZK.Graphics.SetColor(ZKGraphics::MakeColor(255, 255, 255));
        ZK.Graphics.Line(0, 0, 7, 7);
        // Only P8 has zero pixel bytes. The white line starts at (0, 0), so a write would show in
        // the first byte.
        if (c.bytes == 0) {
            int pitch = 0;
            const auto* bits = static_cast<const std::uint8_t*>(surface->Lock(&pitch));
            EXPECT_EQ(bits[0], 0);
            surface->Unlock();
        }
        ZK.Graphics.SetTargetSurface(nullptr);
        surface->Release();
        ZK.DeleteSurface(surface);
    }
}

TEST_F(GraphicsTextTest, ClipBeyondTheTargetNeverWritesOutsideIt) {
    ZKSurface* surface = ZK.CreateSurface(8, 8, D3DFMT_X8R8G8B8);
    ZK.Graphics.SetTargetSurface(surface);
    // The clip rectangle is far larger than the 8 x 8 target, so it cannot by itself keep the
    // drawing inside the surface.
    ZK.Graphics.SetClip(-100, -100, 100, 100);
    ZK.Graphics.SetColor(ZKGraphics::MakeColor(255, 255, 255));
    ZK.Graphics.Line(-50, -50, 60, 60); // would run off both ends of the rows
    ZK.Graphics.SetTextTransparent(2);
    // Four 8-pixel letters from (-4, -4) cross the left, top and right edges but reach down only
    // to row 3. The pixel checked in row 7 therefore comes from the line.
    ZK.Graphics.printf(-4, -4, "WWWW");
    int pitch = 0;
    const auto* bits = static_cast<const std::uint8_t*>(surface->Lock(&pitch));
    std::uint32_t last;
    std::memcpy(&last, bits + 7 * pitch + 7 * 4, 4);
    // The line has slope 1 and passes through (7, 7). White converts to 0x00FFFFFF because the
    // packed alpha is not carried over.
    EXPECT_EQ(last, 0x00FFFFFFu); // the diagonal's last pixel inside
    surface->Unlock();
    ZK.Graphics.SetTargetSurface(nullptr);
    surface->Release();
    ZK.DeleteSurface(surface);
}

} // namespace
