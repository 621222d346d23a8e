// The bitmap font maker: its writers pinned byte for byte ("font.dat" and a page
// image), and the tool run on the DejaVu face, its library read back through the
// engine's file system and TGA reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tools/zk-makefont/ZK_FontFormat.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Support/TempFolder.h"

namespace {

using namespace Zelkor;

std::vector<std::uint8_t> Hex(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> out;
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t at,
                                std::size_t count) {
    return {bytes.begin() + at, bytes.begin() + at + count};
}

TEST(FontFormat, FontFileHasTheFixedLayout) {
    ZKFontFileRecord font;
    font.Name = "Ab";
    font.NumPages = 2;
    font.FirstChar = 65;
    font.LastChar = 0x1FF; // written as given
    font.Letters[65] = {1, 0.5f, 0.25f, 0.75f, 1.0f};
    font.Letters[255] = {-1, -2.0f, 0, 0, 0};
    const std::vector<std::uint8_t> bytes = ZKWriteFontFile(font);
    ASSERT_EQ(bytes.size(), 5260u);
    EXPECT_EQ(Slice(bytes, 0, 4), Hex({'A', 'b', 0, 0}));
    EXPECT_EQ(Slice(bytes, 128, 12), Hex({2, 0, 0, 0, 65, 0, 0, 0, 0xFF, 1, 0, 0}));
    EXPECT_EQ(
        Slice(bytes, 140 + 65 * 20, 20),
        Hex({1, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0x40, 0x3F, 0, 0, 0x80, 0x3F}));
    EXPECT_EQ(Slice(bytes, 5240, 8), Hex({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xC0}));
    // Everything else is zero.
    std::size_t nonZero = 0;
    for (std::uint8_t b : bytes)
        nonZero += b != 0;
    EXPECT_EQ(nonZero, 2u + 4u + 8u + 5u); // name, counts, the two letters

    // A name too long for its field keeps 127 characters and its terminator.
    font.Name = std::string(200, 'n');
    const std::vector<std::uint8_t> cut = ZKWriteFontFile(font);
    EXPECT_EQ(cut[126], 'n');
    EXPECT_EQ(cut[127], 0);
}

TEST(FontFormat, PageImageIsBottomUpWhiteWithCoverageAlpha) {
    const std::vector<std::uint8_t> tga = ZKWriteFontPage({0x10, 0x20, 0x30, 0x40}, 2);
    EXPECT_EQ(tga, Hex({0,    0,    2,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                        2,    0,    2,    0,    32,   8,    0xFF, 0xFF, 0xFF, 0x30, 0xFF, 0xFF,
                        0xFF, 0x40, 0xFF, 0xFF, 0xFF, 0x10, 0xFF, 0xFF, 0xFF, 0x20}));
}

// The glyph size the engine's printer takes from a letter record.
int Measure(float from, float to) {
    return static_cast<int>(std::trunc(256.0f * (to - from))) - 1;
}

TEST(MakeFontTool, MakesALibraryTheEngineReads) {
    TempFolder folder;
    const std::string tool = std::string(ORVANE_BINARY_DIR) + "/bin/zk-makefont";
    const std::string command = tool + " --size 16 --name Test16 fonts.lib > tool.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << TempFolder::Read("tool.log").size();

    ZK.FileSystem.OpenLibrary("fonts.lib");
    ZKFile file;
    ASSERT_TRUE(file.fopen("font.dat"));
    ASSERT_EQ(file.Size, 5260);
    std::vector<std::uint8_t> dat(file.Data, file.Data + file.Size);
    file.fclose();
    auto int32 = [&dat](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, &dat[at], 4);
        return v;
    };
    auto letter = [&dat, &int32](int code) {
        ZKFontLetterRecord r;
        const std::size_t at = 140 + static_cast<std::size_t>(code) * 20;
        r.Page = int32(at);
        std::memcpy(&r.UL, &dat[at + 4], 4);
        std::memcpy(&r.VT, &dat[at + 8], 4);
        std::memcpy(&r.UR, &dat[at + 12], 4);
        std::memcpy(&r.VB, &dat[at + 16], 4);
        return r;
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(dat.data()), "Test16");
    EXPECT_EQ(int32(128), 1); // 224 letters of 16 pixels fit one page
    EXPECT_EQ(int32(132), 32);
    EXPECT_EQ(int32(136), 255);

    const ZKFontLetterRecord h = letter('H');
    const int w = Measure(h.UL, h.UR);
    EXPECT_EQ(Measure(h.VT, h.VB), 16); // every letter is a line high
    EXPECT_GT(w, 6);
    EXPECT_LT(w, 16);
    EXPECT_EQ(Measure(letter(0xC6).VT, letter(0xC6).VB), 16); // "Ж" has its cell
    EXPECT_GT(Measure(letter(0xC6).UL, letter(0xC6).UR), w);
    EXPECT_EQ(Measure(letter(0x98).UL, letter(0x98).UR), 0); // the code page leaves it out
    const ZKFontLetterRecord below = letter(31); // below the first character: left empty
    EXPECT_EQ(below.Page, 0);
    EXPECT_EQ(below.UR, 0.0f);

    int pw = 0, ph = 0;
    unsigned char* page = ZK.Image.LoadTGA("fontp0.tga", &pw, &ph);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(pw, 256);
    ASSERT_EQ(ph, 256);
    const int x0 = static_cast<int>(h.UL * 256), y0 = static_cast<int>(h.VT * 256);
    int solid = 0, outside = 0;
    for (int y = y0; y <= y0 + 16; ++y)
        for (int x = x0; x <= x0 + w; ++x) {
            const unsigned char* p = page + (static_cast<std::size_t>(y) * 256 + x) * 4;
            const bool spare = x == x0 + w || y == y0 + 16; // the column and row never printed
            if (p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255)
                ++solid;
            if (spare && p[3] != 0)
                ++outside;
        }
    EXPECT_GT(solid, 10); // the stems and the bar
    EXPECT_EQ(outside, 0);
    ZK.free(page);
    ZK.FileSystem.CloseLibrary();
}

} // namespace
