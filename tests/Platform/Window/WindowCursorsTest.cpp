// Cursor files: .cur images of each bit depth with their mask and hot spot, an
// .ani file's first frame, its header and step tables checked, every
// truncation refused, and handles from files.
#include "Window/WindowCursors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds cursor files in memory, byte by byte, and checks what the decoder makes of them. The
// little-endian writers feed MakeCur, which lays out a complete .cur image, and the chunk helpers
// wrap such images in the RIFF structure of an .ani file. The tests then decode the results whole,
// cut short or with one header or table altered, and finally load them from disk as handles. Sizes
// are taken from the finished bodies, so inner parts have to be built before the parts that
// enclose them.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first: 0xFF0000FF becomes FF 00 00 FF, and 40 becomes 28 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 2x2 cursor, hot spot (1, 0): top-left red, top-right transparent (mask
// bit), bottom row blue. Palette index 1 is red, 0 blue at 1 bit.
std::vector<std::uint8_t> MakeCur(int bitCount) {
    // The bitmap is built apart from the file header because the directory entry below has to
    // state its length.
    std::vector<std::uint8_t> image;
    Put32(image, 40);
    Put32(image, 2);
    // Twice the real height of 2: a cursor's bitmap header counts the colour rows and the mask
    // rows together.
    Put32(image, 4);
    Put16(image, 1);
    Put16(image, bitCount);
    // The rest of the 40-byte header. Zero for the number of colours used means the full palette
    // of the depth, which is two entries at 1 bit.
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
            // The leftmost pixel is the highest bit, so 0xC0 (binary 11000000) sets both pixels to
            // index 1. Writing it as 32 bits puts C0 first and supplies the three padding bytes.
            Put32(image, row[0] == red ? 0xC0 : 0x00);
        } else if (bitCount == 24) {
            for (std::uint32_t p : row) {
                image.push_back(static_cast<std::uint8_t>(p));
                image.push_back(static_cast<std::uint8_t>(p >> 8));
                image.push_back(static_cast<std::uint8_t>(p >> 16));
            }
            // Two pixels take six bytes, so two more bring the row to eight.
            image.push_back(0);
            image.push_back(0);
        } else {
            for (std::uint32_t p : row)
                Put32(image, p & 0x00FFFFFF); // no alpha: the mask decides
        }
    }
    // The mask follows the colour rows, also bottom row first, with one bit per pixel and each row
    // padded to 4 bytes.
    Put32(image, 0x00); // bottom row opaque
    Put32(image, 0x40); // top row: right pixel transparent
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    // Type 2 marks a cursor; the next word is the number of images.
    Put16(file, 2);
    Put16(file, 1);
    file.insert(file.end(), {2, 2, 0, 0});
    // In a cursor's directory entry these two words hold the hot spot, x then y.
    Put16(file, 1);
    Put16(file, 0);
    Put32(file, static_cast<std::uint32_t>(image.size()));
    // Offset of the bitmap: the 6-byte file header plus one 16-byte directory entry.
    Put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Id(const char* id) {
    // Reads exactly four characters, so a shorter id has to be filled with a space, as in "seq ".
    return Bytes(id, id + 4);
}

// A RIFF chunk: id, size, body and the pad byte to an even length.
Bytes Chunk(const char* id, const Bytes& body, bool pad = true) {
    Bytes out = Id(id);
    // The size leaves the pad byte out: a body of three bytes is stored with size 3 but takes 8 +
    // 3 + 1 = 12 bytes.
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2)
        out.push_back(0);
    return out;
}

Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes out;
    for (std::uint32_t w : words)
        Put32(out, w);
    return out;
}

// The "anih" body: size, frames, steps, 32x32 at 0 bits and 1 plane, rate 10, flags.
Bytes Anih(std::uint32_t frames, std::uint32_t steps, std::uint32_t flags = 1,
           std::uint32_t headerSize = 36) {
    // Nine words make 36 bytes, matching the default headerSize. Another headerSize changes only
    // the stated size, not the length of the body. In flags, 1 says the frames are icons and 2
    // says a sequence table is present.
    return Words({headerSize, frames, steps, 32, 32, 0, 1, 10, flags});
}

Bytes Riff(std::initializer_list<Bytes> chunks) {
    const Bytes body = Cat(chunks);
    Bytes file = Id("RIFF");
    // Counts the four bytes of "ACON" and the chunks, but not the "RIFF" id or this size field.
    Put32(file, static_cast<std::uint32_t>(4 + body.size()));
    return Cat({file, Id("ACON"), body});
}

Bytes Frames(std::initializer_list<Bytes> chunks) {
    return Chunk("LIST", Cat({Id("fram"), Cat(chunks)}));
}

Bytes MakeAni(const Bytes& frame) {
    return Riff({Chunk("anih", Anih(1, 1)), Frames({Chunk("icon", frame)})});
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
    // Pixels come out top row first, although the file stores them bottom first. Opaque pixels get
    // alpha 0xFF from the mask, and the masked one becomes 0 whatever its colour was.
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
        // Runs from an empty file to one byte short of the full length, so even the last mask or
        // frame byte has to be required.
        for (std::size_t cut = 0; cut < file.size(); ++cut)
            EXPECT_FALSE(Platform::DecodeCursorFile(file.data(), cut, &image)) << "cut " << cut;
    }
}

TEST(CursorFileTest, AnimatedHeadersAndTablesAreChecked) {
    const Bytes icon = Chunk("icon", MakeCur(1));
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
    };
    // Refused cases mostly change one thing in a file that would load. With two frames, for
    // example, valid steps are 0 and 1, so the sequence {0, 2} fails. One step needs a 4-byte
    // rate, so a 2-byte table fails as well.
    const Case cases[] = {
        {"two frames in sequence with rates",
         Riff({Chunk("anih", Anih(2, 3, 3)), Chunk("rate", Words({5, 6, 7})),
               Chunk("seq ", Words({0, 1, 0})), Frames({icon, icon})}),
         true},
        {"header after the frames", Riff({Frames({icon}), Chunk("anih", Anih(1, 1))}), true},
        {"no header", Riff({Frames({icon})}), false},
        {"short header", Riff({Chunk("anih", Words({36, 1, 1, 32, 32})), Frames({icon})}), false},
        {"header size not 36", Riff({Chunk("anih", Anih(1, 1, 1, 40)), Frames({icon})}), false},
        {"two headers",
         Riff({Chunk("anih", Anih(1, 1)), Chunk("anih", Anih(1, 1)), Frames({icon})}), false},
        {"no frames declared", Riff({Chunk("anih", Anih(0, 1)), Frames({icon})}), false},
        {"no steps", Riff({Chunk("anih", Anih(1, 0)), Frames({icon})}), false},
        {"more frames declared than held", Riff({Chunk("anih", Anih(2, 2)), Frames({icon})}),
         false},
        {"frames that are not icons", Riff({Chunk("anih", Anih(1, 1, 0)), Frames({icon})}), false},
        {"more steps than frames without a sequence",
         Riff({Chunk("anih", Anih(1, 2)), Frames({icon})}), false},
        {"a step naming a missing frame",
         Riff({Chunk("anih", Anih(2, 2, 3)), Chunk("seq ", Words({0, 2})), Frames({icon, icon})}),
         false},
        {"a sequence shorter than the steps",
         Riff({Chunk("anih", Anih(2, 3, 3)), Chunk("seq ", Words({0, 1})), Frames({icon, icon})}),
         false},
        {"rates shorter than the steps",
         Riff({Chunk("anih", Anih(1, 1)), Chunk("rate", Bytes{1, 0}), Frames({icon})}), false},
        // A nested list of odd length closing the frame list without its pad
        // byte: the icon chunk that follows at the top level is no frame.
        {"an icon outside the frame list",
         Riff({Chunk("anih", Anih(1, 1)),
               Chunk("LIST", Cat({Id("fram"), Chunk("LIST", Bytes{'x', 'x', 'x'}, false)})), icon}),
         false},
        {"a nested list beside the frames",
         Riff({Chunk("anih", Anih(1, 1)), Frames({Chunk("LIST", Bytes{'x', 'x', 'x'}), icon})}),
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh image for each case, so the width checked below cannot be left over from an
        // earlier one.
        Platform::CursorImage image;
        EXPECT_EQ(Platform::DecodeCursorFile(test.file.data(), test.file.size(), &image),
                  test.loads);
        if (test.loads) {
            EXPECT_EQ(image.Width, 2);
        }
    }
}

TEST(CursorFileTest, HandlesComeFromReadableFilesOnly) {
    // The process id keeps test runs at the same time from sharing a file.
    const std::string path = "/tmp/orvane-cursor-" + std::to_string(getpid()) + ".cur";
    std::vector<std::uint8_t> file = MakeCur(32);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    HCURSOR cursor = LoadCursorFromFileA(path.c_str());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(DestroyCursor(cursor), TRUE);
    // The bitmap header starts at offset 22 with the bytes 28 00 00 00. Setting its third byte
    // makes the size 0x00FF0028, far beyond the 64 bytes of the image.
    file[24] = 0xFF; // the bitmap header's size past the image
    out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    EXPECT_EQ(LoadCursorFromFileA(path.c_str()), nullptr);
    std::remove(path.c_str());
    EXPECT_EQ(LoadCursorFromFileA("/nonexistent/arrow.cur"), nullptr);
}

} // namespace
