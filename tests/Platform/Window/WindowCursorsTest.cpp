// Cursor files: .cur images of each bit depth with their mask and hot spot, an
// .ani file's first frame, every truncation refused, and handles from files.
#include "Window/WindowCursors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 2x2 cursor, hot spot (1, 0): top-left red, top-right transparent (mask
// bit), bottom row blue. Palette index 1 is red, 0 blue at 1 bit.
std::vector<std::uint8_t> MakeCur(int bitCount) {
    std::vector<std::uint8_t> image;
    Put32(image, 40);
    Put32(image, 2);
    Put32(image, 4);
    Put16(image, 1);
    Put16(image, bitCount);
    for (int i = 0; i < 6; ++i)
        Put32(image, 0);
    if (bitCount == 1) {
        Put32(image, 0x000000FF); // 0: blue (B, G, R, 0)
        Put32(image, 0x00FF0000); // 1: red
    }
    const std::uint32_t blue = 0xFF0000FF, red = 0xFFFF0000;
    // Rows bottom first, each padded to 4 bytes.
    const std::uint32_t rows[2][2] = {{blue, blue}, {red, red}};
    for (const auto& row : rows) {
        if (bitCount == 1) {
            Put32(image, row[0] == red ? 0xC0 : 0x00);
        } else if (bitCount == 24) {
            for (std::uint32_t p : row) {
                image.push_back(static_cast<std::uint8_t>(p));
                image.push_back(static_cast<std::uint8_t>(p >> 8));
                image.push_back(static_cast<std::uint8_t>(p >> 16));
            }
            image.push_back(0);
            image.push_back(0);
        } else {
            for (std::uint32_t p : row)
                Put32(image, p & 0x00FFFFFF); // no alpha: the mask decides
        }
    }
    Put32(image, 0x00); // bottom row opaque
    Put32(image, 0x40); // top row: right pixel transparent
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 2);
    Put16(file, 1);
    file.insert(file.end(), {2, 2, 0, 0});
    Put16(file, 1);
    Put16(file, 0);
    Put32(file, static_cast<std::uint32_t>(image.size()));
    Put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

std::vector<std::uint8_t> MakeAni(const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint8_t> list{'L', 'I', 'S', 'T'};
    Put32(list, static_cast<std::uint32_t>(4 + 8 + frame.size()));
    list.insert(list.end(), {'f', 'r', 'a', 'm', 'i', 'c', 'o', 'n'});
    Put32(list, static_cast<std::uint32_t>(frame.size()));
    list.insert(list.end(), frame.begin(), frame.end());
    std::vector<std::uint8_t> file{'R', 'I', 'F', 'F'};
    std::vector<std::uint8_t> header{'a', 'n', 'i', 'h'};
    Put32(header, 36);
    header.resize(header.size() + 36, 0);
    Put32(file, static_cast<std::uint32_t>(4 + header.size() + list.size()));
    file.insert(file.end(), {'A', 'C', 'O', 'N'});
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), list.begin(), list.end());
    return file;
}

class CursorDepthTest : public ::testing::TestWithParam<int> {};

TEST_P(CursorDepthTest, PixelsMaskAndHotSpot) {
    const std::vector<std::uint8_t> file = MakeCur(GetParam());
    Platform::CursorImage image;
    ASSERT_TRUE(Platform::DecodeCursorFile(file.data(), file.size(), &image));
    EXPECT_EQ(image.Width, 2);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.HotX, 1);
    EXPECT_EQ(image.HotY, 0);
    EXPECT_EQ(image.Pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0, 0xFF0000FF, 0xFF0000FF}));
    Platform::CursorImage framed;
    const std::vector<std::uint8_t> ani = MakeAni(file);
    ASSERT_TRUE(Platform::DecodeCursorFile(ani.data(), ani.size(), &framed));
    EXPECT_EQ(framed.Pixels, image.Pixels);
}

INSTANTIATE_TEST_SUITE_P(Depths, CursorDepthTest, ::testing::Values(1, 24, 32));

TEST(CursorFileTest, EveryTruncationIsRefused) {
    for (const std::vector<std::uint8_t>& file : {MakeCur(1), MakeCur(32), MakeAni(MakeCur(24))}) {
        Platform::CursorImage image;
        for (std::size_t cut = 0; cut < file.size(); ++cut)
            EXPECT_FALSE(Platform::DecodeCursorFile(file.data(), cut, &image)) << "cut " << cut;
    }
}

TEST(CursorFileTest, HandlesComeFromReadableFilesOnly) {
    const std::string path = "/tmp/orvane-cursor-" + std::to_string(getpid()) + ".cur";
    std::vector<std::uint8_t> file = MakeCur(32);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    HCURSOR cursor = LoadCursorFromFileA(path.c_str());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(DestroyCursor(cursor), TRUE);
    file[24] = 0xFF; // the bitmap header's size past the image
    out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    EXPECT_EQ(LoadCursorFromFileA(path.c_str()), nullptr);
    std::remove(path.c_str());
    EXPECT_EQ(LoadCursorFromFileA("/nonexistent/arrow.cur"), nullptr);
}

} // namespace
