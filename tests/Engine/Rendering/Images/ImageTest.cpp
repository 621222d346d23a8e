// BMP, PCX and Radiance HDR decoded by the engine, and JPEG, PNG and OpenEXR
// through their libraries: fixtures decode to the expected pixels, writers read
// back, and malformed headers give null (and the fatal report where one exists).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <Imath/half.h>

#include "Core/Engine/ZK_Engine.h"
#include "Support/TempFolder.h"

namespace ImageTestFile {

using namespace Zelkor;

namespace {

// Filled by the error handler. SetUp clears it for each test, so an empty vector means that
// nothing fatal was reported in that test.
std::vector<std::string> g_fatal;
// Text and caption are joined with a bar, so one string comparison checks both.
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "|" + caption);
}

// Gives a path in the test data rather than in the temporary folder. The string is a temporary in
// the calls below, so its c_str() is good only within that one call.
std::string Fixture(const char* name) {
    return std::string(ORVANE_TEST_DATA) + "/Engine/Rendering/Images/fixtures/" + name;
}

// Takes over a loader's buffer, copies it and frees it through the engine. The count is in
// elements, not bytes: an HDR or EXR pixel is 4 halves, a BMP index a single byte. The pointer
// must not be null.
template <typename T> std::vector<T> Take(T* data, std::size_t count) {
    std::vector<T> result(data, data + count);
    ZK.free(data);
    return result;
}

// Overwrites four bytes, lowest first. The vector must already reach at + 4, since nothing is
// grown here.
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// Builds the 14-byte file header and the 40-byte information header. The offset is written as
// given, without a check, so tests can make it lie. A negative height keeps its two's complement
// bits: -1 is stored as 0xFFFFFFFF.
std::vector<std::uint8_t> BMPHeader(int w, int h, int bits, std::uint32_t offset) {
    std::vector<std::uint8_t> v(54, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 10, offset);
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<std::uint32_t>(w));
    Put32(v, 22, static_cast<std::uint32_t>(h));
    v[26] = 1;
    v[28] = static_cast<std::uint8_t>(bits);
    return v;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        // With the handler in place a fatal report ends up in g_fatal, where a test can compare it
        // or check that there was none.
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }

    TempFolder folder;
    int w = -1, h = -1;
    color palette[256] = {};
};

TEST_F(ImageTest, Bmp24BitWithRowPaddingReadsBottomUp) {
    // Three pixels of 3 bytes make 9, padded to 12 a row, and the pixel data starts right after
    // the 54 header bytes.
    std::vector<std::uint8_t> file = BMPHeader(3, 2, 24, 54);
    // File row 0 (the bottom row), then row 1; 9 bytes of pixels, 3 of padding.
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 3; ++x)
            file.insert(file.end(), {static_cast<std::uint8_t>(row * 10 + x), 100, 200});
        // The padding is not zero, so a reader that takes it for pixels gives visibly wrong
        // values.
        file.insert(file.end(), {0xEE, 0xEE, 0xEE});
    }
    TempFolder::Write("a.bmp", file);
    EXPECT_EQ(ZK.Image.GetBMPBitDepth("a.bmp"), 24);
    unsigned char* data = ZK.Image.LoadBMP32bit("A.BMP", &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // File row 1 comes first, with its blue values 10, 11 and 12 moved to third place and alpha
    // set to 255.
    EXPECT_EQ(Take(data, 24),
              std::vector<std::uint8_t>({200, 100, 10, 255, 200, 100, 11, 255, 200, 100, 12, 255,
                                         200, 100, 0,  255, 200, 100, 1,  255, 200, 100, 2,  255}));
}

TEST_F(ImageTest, Bmp1BitGivesIndicesAndBlackAndWhite) {
    // The data offset of 62 is the 54 header bytes and two palette entries of 4 bytes.
    std::vector<std::uint8_t> file = BMPHeader(10, 1, 1, 62);
    file.insert(file.end(), {1, 2, 3, 0, 4, 5, 6, 0}); // a palette that is not read
    // Bits are read from the highest down: 0xA5 gives 1 0 1 0 0 1 0 1 and the first two bits of
    // 0x80 give 1 0. Ten bits fill 2 bytes, and the row is padded to 4.
    file.insert(file.end(), {0xA5, 0x80, 0, 0});
    TempFolder::Write("b.bmp", file);
    unsigned char* data = ZK.Image.LoadBMPPixels("b.bmp", palette, &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Take(data, 10), std::vector<std::uint8_t>({1, 0, 1, 0, 0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(palette[0].red, 0);
    // The black and white palette uses the full 255, not the 6-bit range that the other palette
    // depths below give.
    EXPECT_EQ(palette[1].red, 255);
    EXPECT_EQ(palette[1].blue, 255);
}

TEST_F(ImageTest, Bmp8BitWrittenAndReadBack) {
    // The pitch is larger than the width, so the writer must step by 8 but take only 5 bytes from
    // each row.
    const int width = 5, height = 3, pitch = 8;
    std::vector<std::uint8_t> pixels(pitch * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 37);
    // Values stay below 64 because palettes are 6-bit on the engine's side. Larger ones would not
    // survive the exact comparison at the end.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<unsigned char>(i & 63), static_cast<unsigned char>((i >> 1) & 63),
                      static_cast<unsigned char>(63 - (i & 63))};
    ASSERT_EQ(ZK.Image.SaveBMPPixels("out.bmp", pixels.data(), width, height, pitch, palette), 0);
    std::vector<std::uint8_t> file = TempFolder::Read("out.bmp");
    // 14 + 40 header bytes and 256 palette entries of 4 bytes make 1078. Each row of 5 is padded
    // to 8.
    ASSERT_EQ(file.size(), 1078u + 8u * 3u);
    EXPECT_EQ(file[2] | (file[3] << 8), 1078 + 24);
    EXPECT_EQ(file[34], 15); // image size without padding

    color back[256] = {};
    unsigned char* data = ZK.Image.LoadBMPPixels("out.bmp", back, &w, &h);
    ASSERT_NE(data, nullptr);
    std::vector<std::uint8_t> got = Take(data, width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(got[y * width + x], pixels[y * pitch + x]);
    EXPECT_EQ(std::memcmp(back, palette, sizeof palette), 0);
    EXPECT_EQ(ZK.Image.SaveBMPPixels("no-such/out.bmp", pixels.data(), 1, 1, 1, palette), 1);
}

// A BMP of the given information-header size (40, 108 for V4, 124 for V5),
// its extra bytes (masks or palette) right after the 40-byte part, then rows.
std::vector<std::uint8_t> BMPFile(int w, int h, int bits, std::uint32_t compression,
                                  std::uint32_t infoSize, std::vector<std::uint8_t> extra,
                                  const std::vector<std::uint8_t>& rows) {
    // Grows the extra bytes to fill a larger header: for 108 they become at least 68. The size
    // must not be below 40, as the unsigned subtraction would wrap round.
    extra.resize(std::max<std::size_t>(extra.size(), infoSize - 40), 0);
    std::vector<std::uint8_t> v = BMPHeader(w, h, bits, 0);
    Put32(v, 14, infoSize);
    Put32(v, 30, compression);
    v.insert(v.end(), extra.begin(), extra.end());
    // The offset can only be set now, when headers and extra bytes are in place and the rows are
    // not yet appended.
    Put32(v, 10, static_cast<std::uint32_t>(v.size()));
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

// Lays out the red, green, blue and alpha masks in that order. Passed to BMPFile as extra bytes,
// they land at file offset 54.
std::vector<std::uint8_t> Masks(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                std::uint32_t a) {
    std::vector<std::uint8_t> v(16);
    Put32(v, 0, r);
    Put32(v, 4, g);
    Put32(v, 8, b);
    Put32(v, 12, a);
    return v;
}

TEST_F(ImageTest, BmpDepthsAndHeadersDecode) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        // Chooses the reader: true goes to LoadBMPPixels, with one byte a pixel, false to
        // LoadBMP32bit.
        bool palettised;
        std::vector<std::uint8_t> expected; // rows from the top; 4 bytes a pixel when 32-bit
    };
    // Two pixels in one row each; rows padded to 4 bytes.
    std::vector<std::uint8_t> palette16(16 * 4, 0);
    // An entry is stored as blue, green, red and an unused byte, so red is at offset 2 of entry 3.
    palette16[4 * 3 + 2] = 200; // entry 3: red 200
    palette16[4 * 12 + 0] = 8;  // entry 12: blue 8
    // Grey adds three products, each cut to a whole number: 9 + 11 + 1 = 21, and white gives 76 +
    // 150 + 28 = 254, not 255. Compression 3 means bit fields, and without an alpha mask alpha
    // becomes 255. The 10-bit pixel is the word 0xFFF003FF: red and blue are 1023 and green is 0,
    // and the two alpha bits are both set, so the full channels widen to 255.
    const Case cases[] = {
        {"4-bit, high nibble first",
         BMPFile(3, 1, 4, 0, 40, palette16, {0x3C, 0x30, 0, 0}),
         true,
         {3, 12, 3}},
        {"24-bit to grey",
         BMPFile(2, 1, 24, 0, 40, {}, {10, 20, 30, 255, 255, 255, 0, 0}),
         true,
         {30 * 30 / 100 + 59 * 20 / 100 + 11 * 10 / 100,
          30 * 255 / 100 + 59 * 255 / 100 + 11 * 255 / 100}},
        {"32-bit with alpha",
         BMPFile(2, 1, 32, 0, 40, {}, {1, 2, 3, 4, 5, 6, 7, 128}),
         false,
         {3, 2, 1, 4, 7, 6, 5, 128}},
        {"32-bit bit fields, no alpha mask",
         BMPFile(2, 1, 32, 3, 40, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0},
                 {1, 2, 3, 4, 5, 6, 7, 128}),
         false,
         {3, 2, 1, 255, 7, 6, 5, 255}},
        {"32-bit bit fields, V4 alpha mask, other order",
         BMPFile(2, 1, 32, 3, 108, Masks(0xFF, 0xFF00, 0xFF0000, 0xFF000000),
                 {1, 2, 3, 4, 5, 6, 7, 128}),
         false,
         {1, 2, 3, 4, 5, 6, 7, 128}},
        {"32-bit bit fields, V5, 10-bit channels",
         BMPFile(1, 1, 32, 3, 124, Masks(0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000),
                 {0xFF, 0x03, 0xF0, 0xFF}),
         false,
         {255, 0, 255, 255}},
        {"V5 header, plain 24-bit",
         BMPFile(1, 1, 24, 0, 124, {}, {9, 8, 7, 0}),
         false,
         {7, 8, 9, 255}},
    };
    for (const Case& c : cases) {
        TempFolder::Write("d.bmp", c.file);
        unsigned char* data = c.palettised ? ZK.Image.LoadBMPPixels("d.bmp", palette, &w, &h)
                                           : ZK.Image.LoadBMP32bit("d.bmp", &w, &h);
        ASSERT_NE(data, nullptr) << c.what;
        EXPECT_EQ(Take(data, c.expected.size()), c.expected) << c.what;
    }
    // The 4-bit file's palette, shifted to 6 bits.
    TempFolder::Write("p.bmp", cases[0].file);
    // Only the palette matters here, so the pixels are freed at once.
    ZK.free(ZK.Image.LoadBMPPixels("p.bmp", palette, &w, &h));
    // Dropping the two low bits turns 200 into 50, and 8 into 2 below.
    EXPECT_EQ(palette[3].red, 50);
    EXPECT_EQ(palette[12].blue, 2);
}

TEST_F(ImageTest, BmpHeadersThatLieGiveNull) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    std::vector<std::uint8_t> compressed = BMPHeader(1, 1, 24, 54);
    // Byte 30 begins the compression field, and 1 stands for run-length coding.
    compressed[30] = 1;
    // The huge size needs about 30 GB, more than 32 bits can count, so a wrapped product must not
    // pass as small. The masks 0xFF and 0x1FF share eight bits, and 0x101 has its two set bits
    // apart.
    const Case cases[] = {
        {"huge", BMPHeader(100000, 100000, 24, 54)},
        {"rows past the end", BMPHeader(4, 4, 24, 54)},
        {"offset past the end", BMPHeader(1, 1, 24, 0x7FFFFFF0)},
        {"top-down", BMPHeader(1, -1, 24, 54)},
        {"compressed", compressed},
        // Rows right after the header: the palette would be the pixels.
        {"8-bit without its palette", BMPFile(4, 1, 8, 0, 40, {}, {1, 2, 3, 4})},
        {"8-bit with too few colours used for its data offset",
         [] {
             std::vector<std::uint8_t> f =
                 BMPFile(4, 1, 8, 0, 40, std::vector<std::uint8_t>(8), {1, 2, 3, 4});
             // Offset 46 is the number of colours used. Three entries need 12 bytes, but only 8
             // lie between the header and the pixels.
             Put32(f, 46, 3);
             return f;
         }()},
        {"16-bit", BMPFile(2, 1, 16, 0, 40, {}, {1, 2, 3, 4})},
        {"bit fields that overlap",
         BMPFile(1, 1, 32, 3, 108, Masks(0xFF, 0x1FF, 0, 0), {1, 2, 3, 4})},
        {"bit fields with a gap", BMPFile(1, 1, 32, 3, 108, Masks(0x101, 0, 0, 0), {1, 2, 3, 4})},
        {"bit fields past the end",
         [] {
             // With bit fields the masks would take 12 bytes from offset 54, and this file ends at
             // 58.
             std::vector<std::uint8_t> f = BMPHeader(1, 1, 32, 54);
             Put32(f, 30, 3);
             f.insert(f.end(), {1, 2, 3, 4});
             return f;
         }()},
        {"short", std::vector<std::uint8_t>(20, 'B')},
    };
    for (const Case& c : cases) {
        TempFolder::Write("bad.bmp", c.file);
        EXPECT_EQ(ZK.Image.LoadBMP32bit("bad.bmp", &w, &h), nullptr) << c.what;
        // Both readers get each file, so neither can skip a check that the other makes. No handler
        // call is expected from a malformed BMP, only null.
        EXPECT_EQ(ZK.Image.LoadBMPPixels("bad.bmp", palette, &w, &h), nullptr) << c.what;
    }
    // The file left over is the last case, 20 bytes without a BMP signature, so an unreadable
    // header gives depth 0. Keep that case last.
    EXPECT_EQ(ZK.Image.GetBMPBitDepth("bad.bmp"), 0);
}

TEST_F(ImageTest, PcxWrittenAndReadBackKeepsTheLastHeader) {
    const int width = 70, height = 2;
    std::vector<std::uint8_t> pixels(width * height);
    for (int x = 0; x < width; ++x) {
        // A PCX run holds at most 63 pixels, so these 66 need more than one. The value has its two
        // top bits set like a run's head, so it cannot be stored as a plain byte.
        pixels[x] = x < 66 ? 0xC5 : static_cast<std::uint8_t>(x); // a long run of a high byte
        // 190 to 196 crosses 192, the first value that needs a count byte in front even when it
        // stands alone.
        pixels[width + x] = static_cast<std::uint8_t>(190 + (x % 7));
    }
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<unsigned char>(i & 63), 1, 2};
    ASSERT_EQ(ZK.Image.SavePCXPixels("out.pcx", pixels.data(), width, height, width, palette), 0);
    std::vector<std::uint8_t> file = TempFolder::Read("out.pcx");
    EXPECT_EQ(file[12], 75); // the template's resolution
    // A file of 150 dpi read before the next write lends it its resolution.
    file[12] = 150;
    file[14] = 150;
    TempFolder::Write("dpi.pcx", file);
    color back[256] = {};
    unsigned char* data = ZK.Image.LoadPCXPixels("dpi.pcx", back, &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(Take(data, width * height), pixels);
    EXPECT_EQ(std::memcmp(back, palette, sizeof palette), 0);
    ASSERT_EQ(ZK.Image.SavePCXPixels("again.pcx", pixels.data(), width, height, width, palette), 0);
    // ZK.Image keeps the header of the last PCX file it accepted and writes the next file from it.
    // The output therefore depends on what was read before, which matters to any test that
    // compares header bytes.
    EXPECT_EQ(TempFolder::Read("again.pcx")[12], 150);
}

// What an 8-bit file gives is all there or refused: pixels that end before
// the last line, or a palette asked for that the file does not hold (it
// would read as zeros, a black picture), refuse the file; without a palette
// asked for, the pixels alone are enough.
TEST_F(ImageTest, PcxPixelsAndPaletteAreWholeOrRefused) {
    const unsigned char pixels[4] = {1, 2, 3, 4};
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<unsigned char>(i & 63), 1, 2};
    ASSERT_EQ(ZK.Image.SavePCXPixels("whole.pcx", pixels, 2, 2, 2, palette), 0);
    const std::vector<std::uint8_t> whole = TempFolder::Read("whole.pcx");
    // The 128-byte header, four pixels below 192 that take one byte each, the palette's marker
    // byte and 256 entries of 3 bytes.
    ASSERT_EQ(whole.size(), 128u + 4u + 1u + 768u);
    // The cut sizes follow from that layout: 132 ends right after the pixels, 133 keeps only the
    // marker, and 131 and 130 lose one pixel and a whole line.
    const struct {
        const char* What;
        std::size_t Size; // the file cut to this many bytes
        bool AskPalette;
        bool Read;
    } cases[] = {
        {"whole, with its palette", whole.size(), true, true},
        {"whole, pixels only", whole.size(), false, true},
        {"no palette, pixels only", 132, false, true},
        {"no palette, palette asked for", 132, true, false},
        {"palette cut short", whole.size() - 1, true, false},
        {"only the marker", 133, true, false},
        {"pixels end in the last line", 131, false, false},
        {"pixels end after the first line", 130, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder::Write("cut.pcx",
                          std::vector<std::uint8_t>(whole.begin(), whole.begin() + c.Size));
        color back[256] = {};
        // A null palette tells the reader that none is wanted, and then a missing one is no reason
        // to refuse the file.
        unsigned char* data =
            ZK.Image.LoadPCXPixels("cut.pcx", c.AskPalette ? back : nullptr, &w, &h);
        ASSERT_EQ(data != nullptr, c.Read);
        if (!data)
            continue;
        EXPECT_EQ(Take(data, 4), std::vector<std::uint8_t>(pixels, pixels + 4));
        if (c.AskPalette) {
            EXPECT_EQ(std::memcmp(back, palette, sizeof back), 0);
        }
    }
}

TEST_F(ImageTest, PcxHeadersAndRunsThatDoNotFit) {
    std::vector<std::uint8_t> header(128, 0);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    // Four bits a pixel is what makes this header unacceptable. It is set to 8 further down, where
    // the same header is reused.
    header[3] = 4;
    // The size is stored as the last column and row, counted from 0, so 1 means a width of 2 and
    // the untouched row bytes mean a height of 1.
    header[8] = 1; // 2 x 1
    header[65] = 1;
    header[66] = 2;
    TempFolder::Write("four.pcx", header);
    EXPECT_EQ(ZK.Image.LoadPCXPixels("four.pcx", nullptr, &w, &h), nullptr);
    // The refused header does not reach the next file written, nor does a cut one.
    TempFolder::Write("cut.pcx", std::vector<std::uint8_t>(header.begin(), header.begin() + 100));
    EXPECT_EQ(ZK.Image.LoadPCXPixels("cut.pcx", nullptr, &w, &h), nullptr);
    const unsigned char pixel = 1;
    ASSERT_EQ(ZK.Image.SavePCXPixels("next.pcx", &pixel, 1, 1, 1, palette), 0);
    // A 4 here would mean that the refused header had been kept for the writer.
    EXPECT_EQ(TempFolder::Read("next.pcx")[3], 8);

    // A run of 3 in a line of 2 bytes is cut at the line's end; the next
    // line starts afresh.
    header[3] = 8;
    header[10] = 1; // 2 x 2
    std::vector<std::uint8_t> file = header;
    // 0xC3 repeats 7 three times, but the line has room for two and the third is dropped. 0xC2
    // then fills the second line with 9.
    file.insert(file.end(), {0xC3, 7, 0xC2, 9});
    TempFolder::Write("run.pcx", file);
    unsigned char* data = ZK.Image.LoadPCXPixels("run.pcx", nullptr, &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Take(data, 4), std::vector<std::uint8_t>({7, 7, 9, 9}));
    // A run past the end of the last line claims pixels the image lacks.
    for (const std::vector<std::uint8_t>& rows : {std::vector<std::uint8_t>{0xC2, 7, 0xFF, 9},
                                                  std::vector<std::uint8_t>{0xC2, 7, 9, 0xC2, 9}}) {
        // Both cases fill the first line properly and overrun only the last. 0xFF claims 63 pixels
        // where 2 fit; in the other, a single 9 leaves room for one and 0xC2 brings two. An
        // overrun in an earlier line is cut, in the last line it refuses the file.
        file = header;
        file.insert(file.end(), rows.begin(), rows.end());
        TempFolder::Write("past.pcx", file);
        EXPECT_EQ(ZK.Image.LoadPCXPixels("past.pcx", nullptr, &w, &h), nullptr);
    }
    header[10] = 0;

    // Last column and row become 0x7FFF, that is 32768 x 32768 pixels, or 1 GB, with no pixel data
    // at all.
    header[8] = 0xFF;
    header[9] = 0x7F;
    header[10] = 0xFF;
    header[11] = 0x7F;
    TempFolder::Write("huge.pcx", header);
    EXPECT_EQ(ZK.Image.LoadPCXPixels("huge.pcx", nullptr, &w, &h), nullptr);
}

// The blank line ends the header, and the size line names the height before the width, the reverse
// of the parameters.
std::string HDRHead(int width, int height) {
    return "#?RADIANCE\n# made by a test\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) +
           " +X " + std::to_string(width) + "\n";
}

TEST_F(ImageTest, HdrFlatPixelsBecomeHalves) {
    std::string file = HDRHead(2, 1);
    // The explicit lengths keep the zero bytes in the strings. A channel is its byte / 256 times 2
    // to the power of exponent - 128, so with exponent 0x80 red is 128 / 256 = 0.5 and green 64 /
    // 256 = 0.25. An exponent of 0 means black.
    file += std::string("\x80\x40\x00\x80", 4) + std::string("\x00\x00\x00\x00", 4);
    TempFolder::Write("a.hdr", file);
    std::uint16_t* data = ZK.Image.LoadHDR("a.hdr", &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    std::vector<std::uint16_t> got = Take(data, 8);
    EXPECT_EQ(got[0], Imath::half(0.5f).bits());
    EXPECT_EQ(got[1], Imath::half(0.25f).bits());
    EXPECT_EQ(got[2], 0);
    // The fourth half is 0, not 1: an HDR file has no alpha, and none is made up for it.
    EXPECT_EQ(got[3], 0);
    EXPECT_EQ(got[4] | got[5] | got[6] | got[7], 0);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ImageTest, HdrRunLengthLine) {
    std::string file = HDRHead(3, 1);
    // Two bytes of 2 mark a run-length line, and the next two hold its width, high byte first.
    // Each channel then follows as a plane of its own. A head above 128 is a run of head - 128, a
    // smaller one counts literal bytes.
    file += std::string("\x02\x02\x00\x03", 4);
    file += std::string("\x83\x80", 2);         // red: a run of 3
    file += std::string("\x03\x40\x40\x40", 4); // green: 3 literal bytes
    file += std::string("\x83\x00", 2);         // blue
    // One step above 128 doubles the values, so red 128 becomes 1.0 and green 64 becomes 0.5.
    file += std::string("\x83\x81", 2);         // exponent 129
    TempFolder::Write("b.hdr", file);
    std::uint16_t* data = ZK.Image.LoadHDR("b.hdr", &w, &h);
    ASSERT_NE(data, nullptr);
    std::vector<std::uint16_t> got = Take(data, 12);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(got[4 * x], Imath::half(1.0f).bits());
        EXPECT_EQ(got[4 * x + 1], Imath::half(0.5f).bits());
    }
}

TEST_F(ImageTest, MalformedHdrIsFatalAndGivesNull) {
    struct Case {
        const char* what;
        std::string file;
        const char* fatal;
    };
    // Each file breaks one rule, and the report has to name that rule. 30000 x 30000 is refused as
    // an unknown size before any pixel is read. The run head 0xC0 claims 64 values and the literal
    // head 0x7F claims 127, both for a plane of 3. The flat line needs 16 bytes for 4 pixels and
    // has 8.
    const Case cases[] = {
        {"empty", "", "RGBE: no format specifier found|LoadHDR"},
        {"no format", "#?RADIANCE\n\n-Y 1 +X 1\n", "RGBE: no format specifier found|LoadHDR"},
        {"no size", "FORMAT=32-bit_rle_rgbe\n\n-Y 1\n", "RGBE: unknown image size|LoadHDR"},
        {"huge", HDRHead(30000, 30000) + "abcd", "RGBE: unknown image size|LoadHDR"},
        {"width mismatch", HDRHead(3, 1) + std::string("\x02\x02\x00\x04", 4) + "xxxxxxxx",
         "RGBE: widths of scanline and image are different.|LoadHDR"},
        {"run past the plane",
         HDRHead(3, 1) + std::string("\x02\x02\x00\x03\xC0\x01", 6) + "xxxxxx",
         "RGBE: difference in size while reading RLE scanline|LoadHDR"},
        {"literal past the plane",
         HDRHead(3, 1) + std::string("\x02\x02\x00\x03\x7F\x01", 6) + std::string(200, 'x'),
         "RGBE: difference in size while reading RLE scanline|LoadHDR"},
        {"short flat", HDRHead(4, 1) + "abcdefgh",
         "RGBE: not enough data to read in the simple format.|LoadHDR"},
    };
    for (const Case& c : cases) {
        // The handler appends, so without this the count of one report per file would fail from
        // the second case on.
        g_fatal.clear();
        TempFolder::Write("bad.hdr", c.file);
        EXPECT_EQ(ZK.Image.LoadHDR("bad.hdr", &w, &h), nullptr) << c.what;
        ASSERT_EQ(g_fatal.size(), 1u) << c.what;
        EXPECT_EQ(g_fatal[0], c.fatal) << c.what;
    }
}

TEST_F(ImageTest, JpegWrittenAndReadBack) {
    std::vector<std::uint8_t> rgba(3 * 2 * 4, 0);
    // Alpha is set to 9 because JPEG cannot store it: reading back must give 255, not 9.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 9 : 120);
    ASSERT_EQ(ZK.Image.SaveJPG("out.jpg", 90, rgba.data(), 3, 2), 1);
    unsigned char* data = ZK.Image.LoadJPG("out.jpg", &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    std::vector<std::uint8_t> got = Take(data, 24);
    for (int i = 0; i < 24; ++i) {
        if (i % 4 == 3)
            EXPECT_EQ(got[i], 255);
        else
            EXPECT_NEAR(got[i], 120, 3);
    }
    // SaveJPG returns 1 for success and 0 for failure. A file that cannot be opened is not a fatal
    // report, as the next check shows.
    EXPECT_EQ(ZK.Image.SaveJPG("no-such/out.jpg", 90, rgba.data(), 3, 2), 0);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ImageTest, JpegFixturesIncludingGreyAndProgressive) {
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"jpg-rgb.jpg", 16, 8}, Case{"jpg-grey.jpg", 8, 8},
                          Case{"jpg-progressive.jpg", 24, 16}}) {
        unsigned char* data = ZK.Image.LoadJPG(Fixture(c.name).c_str(), &w, &h);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        std::vector<std::uint8_t> got = Take(data, w * h * 4);
        // The pattern's first pixel is (0, 70, 140); grey files keep channel 0.
        EXPECT_NEAR(got[0], 0, 8) << c.name;
        EXPECT_EQ(got[3], 255);
    }
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ImageTest, CmykAndYcckJpegsDecodeToRgb) {
    // Adobe's inverted inks: the left half red, the right (C 128, M 64, Y 0,
    // K 32), that is (127 x 223, 191 x 223, 255 x 223) / 255.
    for (const char* name : {"jpg-cmyk.jpg", "jpg-ycck.jpg"}) {
        unsigned char* data = ZK.Image.LoadJPG(Fixture(name).c_str(), &w, &h);
        ASSERT_NE(data, nullptr) << name;
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 8);
        std::vector<std::uint8_t> got = Take(data, 16 * 8 * 4);
        // Columns 7 and 8 lie on either side of the colour edge. It falls on the border of two
        // 8-pixel JPEG blocks, so a small margin is enough.
        for (int y : {0, 7})
            for (int x : {0, 7, 8, 15}) {
                const std::uint8_t* p = got.data() + (y * 16 + x) * 4;
                // The products divided by 255 and rounded: 127 x 223 gives 111, 191 x 223 gives
                // 167, and 255 x 223 gives 223.
                const int want[3] = {x < 8 ? 255 : 111, x < 8 ? 0 : 167, x < 8 ? 0 : 223};
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[c], want[c], 6) << name << " x " << x << " channel " << c;
                EXPECT_EQ(p[3], 255);
            }
    }
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ImageTest, CorruptJpegIsFatalAndGivesNull) {
    // The data contains a zero byte, so the length is given. It opens like a JPEG, but its frame
    // header claims only 4 bytes, too few for a frame.
    TempFolder::Write("bad.jpg", std::string("\xFF\xD8\xFF\xC0\x00\x04garbage", 13));
    EXPECT_EQ(ZK.Image.LoadJPG("bad.jpg", &w, &h), nullptr);
    ASSERT_EQ(g_fatal.size(), 1u);
    // The caption is a single space, which is what follows the bar.
    EXPECT_EQ(g_fatal[0], "Error reading jpeg file| ");
    EXPECT_EQ(ZK.Image.LoadJPG("missing.jpg", &w, &h), nullptr);
}

TEST_F(ImageTest, PngFixturesDecodeToRgba) {
    unsigned char* data = ZK.Image.LoadPNG(Fixture("png-palette-trns.png").c_str(), &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // The palette's own transparency becomes alpha, here 0, 128 or 255, so colours are already
    // looked up and no indices come back.
    EXPECT_EQ(Take(data, 32),
              std::vector<std::uint8_t>({255, 0,   0,  0,   0,   255, 0,   128, 0,   0, 255,
                                         255, 10,  20, 30,  255, 10,  20,  30,  255, 0, 0,
                                         255, 255, 0,  255, 0,   128, 255, 0,   0,   0}));
    data = ZK.Image.LoadPNG(Fixture("png-rgb.png").c_str(), &w, &h);
    ASSERT_NE(data, nullptr);
    std::vector<std::uint8_t> rgb = Take(data, 24);
    // The pattern adds 40 a column and 70 a channel, so the second pixel is 40, 110, 180. Alpha is
    // 255 because the file has none.
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 8),
              std::vector<std::uint8_t>({0, 70, 140, 255, 40, 110, 180, 255}));
    data = ZK.Image.LoadPNG(Fixture("png-grey16.png").c_str(), &w, &h);
    ASSERT_NE(data, nullptr);
    // A 16-bit grey value is reduced to 8 bits and repeated in red, green and blue.
    EXPECT_EQ(Take(data, 16),
              std::vector<std::uint8_t>({0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255, 0x00, 0x00,
                                         0x00, 255, 0xFF, 0xFF, 0xFF, 255}));
    data = ZK.Image.LoadPNG(Fixture("png-rgba-interlaced.png").c_str(), &w, &h);
    ASSERT_NE(data, nullptr);
    std::vector<std::uint8_t> rgba = Take(data, 100);
    // Pixel (4, 4) of the pattern: (x*40 + y*90 + c*70) & 255.
    EXPECT_EQ(rgba[(4 * 5 + 4) * 4 + 1], (4 * 40 + 4 * 90 + 70) & 255);
    TempFolder::Write("not.png", "GIF89a....");
    EXPECT_EQ(ZK.Image.LoadPNG("not.png", &w, &h), nullptr);
    std::vector<std::uint8_t> cut = TempFolder::Read(Fixture("png-rgb.png"));
    // The signature and the start stay intact, so this fails later than not.png does, and the
    // partly read picture must not be returned.
    cut.resize(cut.size() / 2);
    TempFolder::Write("cut.png", cut);
    EXPECT_EQ(ZK.Image.LoadPNG("cut.png", &w, &h), nullptr);
}

TEST_F(ImageTest, ExrFixturesDecodeToHalves) {
    struct Case {
        const char* name;
        bool alpha;
    };
    for (const Case& c :
         {Case{"exr-rgb.exr", false}, Case{"exr-rgba.exr", true}, Case{"exr-window.exr", true}}) {
        std::uint16_t* data = ZK.Image.LoadEXR(Fixture(c.name).c_str(), &w, &h);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        std::vector<std::uint16_t> got = Take(data, 3 * 2 * 4);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    // Without an alpha channel the fourth half is 0, unlike the 255 that PNG and
                    // JPEG files get. Pixel (2, 1) has 0.75 + 1 + 4 = 5.75 in channel 1. All the
                    // values are small multiples of 0.25, which a half holds exactly, so the bits
                    // can be compared.
                    float expected = (ch == 3 && !c.alpha) ? 0.0f : 0.25f * (x + 1) + ch + 4.0f * y;
                    EXPECT_EQ(got[(y * 3 + x) * 4 + ch], Imath::half(expected).bits())
                        << c.name << " " << x << "," << y << "," << ch;
                }
    }
    EXPECT_EQ(ZK.Image.LoadEXR("missing.exr", &w, &h), nullptr);
    std::vector<std::uint8_t> cut = TempFolder::Read(Fixture("exr-rgb.exr"));
    // Only the tail is lost, so the header still reads well and the failure comes from the pixel
    // data.
    cut.resize(cut.size() - 20);
    TempFolder::Write("cut.exr", cut);
    EXPECT_EQ(ZK.Image.LoadEXR("cut.exr", &w, &h), nullptr);
}

} // namespace

} // namespace ImageTestFile
