// TGA: both readers' byte orders and row/column orders, run-length decoding,
// 8-bit grey, the writer's packet choices, round trips, and headers and
// packets that lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Support/TempFolder.h"

namespace ImageTGATestFile {

using namespace Zelkor;

namespace {

// Builds the 18-byte TGA header. Width and height are stored low byte first, so 65535 becomes
// 0xFF, 0xFF. The identifier length is the last parameter but the first byte, and the colour map's
// description and the image origin stay zero.
std::vector<std::uint8_t> Header(int type, int w, int h, int bits, int descriptor, int colorMap = 0,
                                 int idLength = 0) {
    return {static_cast<std::uint8_t>(idLength),
            static_cast<std::uint8_t>(colorMap),
            static_cast<std::uint8_t>(type),
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(w),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(bits),
            static_cast<std::uint8_t>(descriptor)};
}

// Takes over the loader's buffer: it copies count pixels of 4 bytes and frees the memory through
// the engine. The pointer must not be null, and it is dead after the call, so each load is passed
// here once.
std::vector<std::uint8_t> Pixels(unsigned char* data, int count) {
    std::vector<std::uint8_t> result(data, data + count * 4);
    ZK.free(data);
    return result;
}

// These tests start no window or device and call ZK.Image directly.
class TGATest : public ::testing::Test {
protected:
    TempFolder folder;
    int w = -1, h = -1;
};

TEST_F(TGATest, BottomUpTrueColourGoesTopRowFirst) {
    // Descriptor 0 puts the first stored row at the bottom. The last argument announces 3
    // identifier bytes, which the reader has to skip before the pixels.
    std::vector<std::uint8_t> file = Header(2, 2, 2, 24, 0, 0, 3);
    file.insert(file.end(), {'i', 'd', '!'});
    file.insert(file.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    TempFolder::Write("a.tga", file);
    unsigned char* data = ZK.Image.LoadTGA("A.TGA", &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // The third stored pixel, 7, 8, 9 in blue, green, red order, begins the top row and comes out
    // as 9, 8, 7. A 24-bit pixel has no alpha, so 255 is filled in.
    EXPECT_EQ(Pixels(data, 4), std::vector<std::uint8_t>({9, 8, 7, 255, 12, 11, 10, 255, //
                                                          3, 2, 1, 255, 6, 5, 4, 255}));
    data = ZK.Image.LoadTGA_ABGR("a.tga", &w, &h);
    ASSERT_NE(data, nullptr);
    // This reader turns the rows the same way but keeps the file's blue, green, red order.
    EXPECT_EQ(Pixels(data, 4), std::vector<std::uint8_t>({7, 8, 9, 255, 10, 11, 12, 255, //
                                                          1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST_F(TGATest, RightToLeftTopDown32Bit) {
    // In 0x30, bit 5 says that rows run from the top and bit 4 that pixels run from right to left.
    // The first stored pixel therefore ends up on the right, with its own alpha of 4.
    std::vector<std::uint8_t> file = Header(2, 2, 1, 32, 0x30);
    file.insert(file.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    TempFolder::Write("b.tga", file);
    unsigned char* data = ZK.Image.LoadTGA("b.tga", &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Pixels(data, 2), std::vector<std::uint8_t>({7, 6, 5, 8, 3, 2, 1, 4}));
}

TEST_F(TGATest, RunLength24BitKeepsAlphaZeroAndRunsMayCrossRows) {
    // 3x2 top-down: one run of 4 crossing into row 2, then a raw packet of 2.
    std::vector<std::uint8_t> file = Header(10, 3, 2, 24, 0x20);
    // The top bit of a packet's head marks a run, and the low seven bits hold the count less one:
    // 0x83 repeats one pixel 4 times, 0x01 is followed by 2 stored pixels.
    file.insert(file.end(), {0x83, 10, 20, 30, 0x01, 1, 2, 3, 4, 5, 6});
    TempFolder::Write("c.tga", file);
    unsigned char* data = ZK.Image.LoadTGA("c.tga", &w, &h);
    ASSERT_NE(data, nullptr);
    // Alpha is 0 here, while an uncompressed 24-bit file gives 255. The two paths differ, and this
    // pins it.
    EXPECT_EQ(Pixels(data, 6),
              std::vector<std::uint8_t>({30, 20, 10, 0, 30, 20, 10, 0, 30, 20, 10, 0, //
                                         30, 20, 10, 0, 3,  2,  1,  0, 6,  5,  4,  0}));
}

TEST_F(TGATest, ColourMappedFileGivesNullButItsSize) {
    std::vector<std::uint8_t> file = Header(1, 7, 5, 8, 0, 1);
    TempFolder::Write("d.tga", file);
    EXPECT_EQ(ZK.Image.LoadTGA("d.tga", &w, &h), nullptr);
    // The size is written before the type is refused, so a filled-in w and h do not mean that an
    // image was loaded.
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(ZK.Image.LoadTGA("missing.tga", &w, &h), nullptr);
}

TEST_F(TGATest, ShortFilesLyingSizesAndUnsupportedDepthsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    // The header arrives by value, so the bytes are appended to a copy.
    auto with = [](std::vector<std::uint8_t> file, std::vector<std::uint8_t> data) {
        file.insert(file.end(), data.begin(), data.end());
        return file;
    };
    // The depth cases carry all the bytes their size needs, so they are refused for the depth
    // alone. Among the packets, the raw head 0x01 claims 2 pixels in a 1 x 1 image. The grey runs
    // 0x81 and 0x82 add up to 2 + 3 = 5 pixels where 2 x 2 holds 4.
    const Case cases[] = {
        // One pixel of two: the file cannot hold the image it claims.
        {"short uncompressed", with(Header(2, 2, 1, 24, 0x20), {1, 2, 3})},
        // A run of 2 where 4 pixels are claimed, then nothing.
        {"short run-length", with(Header(10, 2, 2, 24, 0x20), {0x81, 1, 2, 3})},
        {"cut pixel", with(Header(2, 2, 1, 32, 0x20), {1, 2, 3, 4, 5, 6, 7})},
        // 65535 x 65535 from a few bytes would be 17 GB.
        {"huge", Header(10, 65535, 65535, 32, 0)},
        {"8-bit colour", with(Header(2, 2, 1, 8, 0x20), {10, 20})},
        {"16-bit grey", with(Header(3, 2, 1, 16, 0x20), {10, 20, 30, 40})},
        // Packets claiming pixels past the image's last one.
        {"a run past the image", with(Header(10, 2, 1, 24, 0x20), {0x82, 1, 2, 3})},
        {"a raw packet past the image",
         with(Header(10, 1, 1, 32, 0x20), {0x01, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"a grey run past the image", with(Header(11, 2, 2, 8, 0x20), {0x81, 10, 0x82, 20})},
        {"16-bit run-length", with(Header(10, 2, 1, 16, 0x20), {0x81, 0x00, 0x7C})},
        {"no depth", with(Header(2, 1, 1, 0, 0x20), {0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        TempFolder::Write("bad.tga", c.file);
        EXPECT_EQ(ZK.Image.LoadTGA("bad.tga", &w, &h), nullptr) << c.what;
        // Both readers see the same file, so a check made in only one of them would show here.
        EXPECT_EQ(ZK.Image.LoadTGA_ABGR("bad.tga", &w, &h), nullptr) << c.what;
    }
}

TEST_F(TGATest, EightBitGreyUncompressedAndRunLength) {
    auto with = [](std::vector<std::uint8_t> file, std::vector<std::uint8_t> data) {
        file.insert(file.end(), data.begin(), data.end());
        return file;
    };
    const std::vector<std::uint8_t> expected = {10, 10, 10, 255, 20, 20, 20, 255,
                                                30, 30, 30, 255, 30, 30, 30, 255};
    // The same picture in two packings. In the second, 0x01 stores 10 and 20 singly and 0x81
    // repeats 30 twice. Unlike run-length 24-bit colour, run-length grey comes out with alpha 255.
    for (const auto& file : {with(Header(3, 2, 2, 8, 0x20), {10, 20, 30, 30}),
                             with(Header(11, 2, 2, 8, 0x20), {0x01, 10, 20, 0x81, 30})}) {
        TempFolder::Write("grey.tga", file);
        unsigned char* data = ZK.Image.LoadTGA("grey.tga", &w, &h);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Pixels(data, 4), expected);
    }
}

TEST_F(TGATest, SixteenBitPixelsFollowTheStandard) {
    std::vector<std::uint8_t> file = Header(2, 2, 1, 16, 0x20);
    // Each pixel is a 16-bit word, low byte first, with 5 bits a channel. 0x7C00 has the red bits
    // 10 to 14 set and 0x001F the blue bits 0 to 4, and a full 31 widens to 255.
    file.insert(file.end(), {0x00, 0x7C, 0x1F, 0x00}); // pure red, pure blue
    TempFolder::Write("g.tga", file);
    unsigned char* data = ZK.Image.LoadTGA("g.tga", &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Pixels(data, 2), std::vector<std::uint8_t>({255, 0, 0, 255, 0, 0, 255, 255}));
}

// Pixels named by one letter each; the value is the letter in all four bytes.
std::vector<std::uint8_t> Row(const std::string& letters) {
    std::vector<std::uint8_t> row;
    for (char c : letters)
        row.insert(row.end(), 4, static_cast<std::uint8_t>(c));
    return row;
}

// A head of 0x80 or more is a run and stores a single pixel. A smaller head stores each of its
// pixels, so pixels holds head + 1 letters.
struct Packet {
    std::uint8_t head;
    std::string pixels; // the stored pixels, one letter each
};

struct EncodeCase {
    std::string row;
    std::vector<Packet> packets;
};

TEST_F(TGATest, RunLengthEncoderPackets) {
    // In the first row 0x81 covers both Cs. AB alone becomes two packets of one pixel, though the
    // same pair shares a packet when more pixels follow. A packet holds at most 128 pixels, so 200
    // split into 0xFF for 128 and 0xC7 for 72.
    const EncodeCase cases[] = {
        {"ABCCD", {{0x01, "AB"}, {0x81, "C"}, {0x00, "D"}}},
        {"AB", {{0x00, "A"}, {0x00, "B"}}},
        {"A", {{0x00, "A"}}},
        {std::string(200, 'E'), {{0xFF, "E"}, {0xC7, "E"}}},
    };
    for (const EncodeCase& c : cases) {
        std::vector<std::uint8_t> row = Row(c.row);
        const int width = static_cast<int>(c.row.size());
        // SaveTGA returns 1 for success, the opposite of the BMP and PCX writers, which return 0.
        ASSERT_EQ(ZK.Image.SaveTGA("rle.tga", true, row.data(), width, 1), 1);
        std::vector<std::uint8_t> expected = Header(10, width, 1, 32, 0x20);
        for (const Packet& packet : c.packets) {
            expected.push_back(packet.head);
            std::vector<std::uint8_t> stored = Row(packet.pixels);
            expected.insert(expected.end(), stored.begin(), stored.end());
        }
        // The whole file is compared, so anything written after the last packet would fail too.
        // The label is cut to 8 letters to keep the long row readable.
        EXPECT_EQ(TempFolder::Read("rle.tga"), expected) << c.row.substr(0, 8);
    }
}

TEST_F(TGATest, WrittenFilesReadBack) {
    const int width = 70, height = 3;
    std::vector<std::uint8_t> bgra(width * height * 4);
    // Of every five pixels the first three are all 7 and make a run, and the other two get
    // differing bytes: pixel 3 holds 156, 169, 182 and 195. Both kinds of packet therefore occur,
    // and a swapped channel shows.
    for (std::size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = static_cast<std::uint8_t>((i / 4 % 5 < 3) ? 7 : i * 13);
    for (bool runLength : {false, true}) {
        ASSERT_EQ(ZK.Image.SaveTGA("out.tga", runLength, bgra.data(), width, height), 1);
        // The input is in blue, green, red order, so it is read back with the reader that keeps
        // that order. LoadTGA would swap red and blue.
        unsigned char* data = ZK.Image.LoadTGA_ABGR("out.tga", &w, &h);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(Pixels(data, width * height), bgra) << runLength;
    }
    EXPECT_EQ(ZK.Image.SaveTGA("no-such-folder/out.tga", false, bgra.data(), 1, 1), 0);
}

} // namespace

} // namespace ImageTGATestFile
