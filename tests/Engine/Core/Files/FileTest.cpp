// The file object's reads from memory (bounds, lines, scalars, strings, chunk
// headers) and the chunk writers' exact bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Support/TempFolder.h"

using namespace Zelkor;

namespace {

// Each test puts real bytes on disk in a temporary folder, opens them as a ZKFile and checks the
// cursor (Position, Current) along with the values read. Later expectations in a test depend on
// where earlier calls left the cursor, so the calls cannot be reordered freely. The chunk writer
// test runs the other way: it writes through the FileHandle of the global ZK.FileSystem, compares
// the bytes, then reads them back with a new ZKFile.
class FileTest : public ::testing::Test {
protected:
    // Opens a file on disk holding exactly these bytes.
    void Open(const std::vector<std::uint8_t>& bytes) {
        TempFolder::Write("data.bin", bytes);
        // A failed ASSERT leaves only this helper, so the test body still goes on after the
        // failure is recorded.
        ASSERT_TRUE(file.fopen("data.bin"));
    }
    void Open(const std::string& text) {
        Open(std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // Also runs for tests that never opened `file`, so fclose has to accept an unopened object.
    void TearDown() override { file.fclose(); }

    // Declared before `file`, so the folder is created first and destroyed last.
    TempFolder folder;
    ZKFile file;
};

TEST_F(FileTest, OpensWholeFileAndFailsOnMissingOne) {
    Open("hello");
    EXPECT_EQ(file.Size, 5);
    EXPECT_EQ(file.Position, 0);
    EXPECT_EQ(file.Current, file.Data);
    EXPECT_EQ(std::memcmp(file.Data, "hello", 5), 0);
    ZKFile missing;
    EXPECT_FALSE(missing.fopen("no-such-file.bin"));
    EXPECT_EQ(missing.Data, nullptr);
}

TEST_F(FileTest, EmptyFileOpensWithSizeZero) {
    Open(std::vector<std::uint8_t>{});
    EXPECT_EQ(file.Size, 0);
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.fgetc(), 0);
}

TEST_F(FileTest, DiskNamesResolveWithoutCaseAndWithBackslashes) {
    TempFolder::Write("Media/Textures/Stone.TGA", "xyz");
    ZKFile other;
    ASSERT_TRUE(other.fopen("media\\textures\\stone.tga"));
    EXPECT_EQ(other.Size, 3);
    other.fclose();
}

TEST_F(FileTest, FreadCopiesWhatIsLeftAndReturnsBytes) {
    Open(std::string(10, 'x'));
    // Five of the ten bytes remain, so the request for 4 x 3 = 12 below is cut to 5. The result
    // counts bytes, not whole items as the C library's fread does.
    file.fseek(5, 0);
    char buffer[16] = {};
    EXPECT_EQ(file.fread(buffer, 4, 3), 5);
    EXPECT_EQ(file.Position, 10);
    EXPECT_EQ(file.fread(buffer, 4, 3), 0);
    file.fseek(0, 0);
    // A negative size reads nothing and leaves the position at 0, so the next call still finds all
    // ten bytes.
    EXPECT_EQ(file.fread(buffer, -4, 3), 0);
    // A product beyond 32 bits is not taken as a small or negative count.
    EXPECT_EQ(file.fread(buffer, 0x10000, 0x10001), 10);
}

struct SeekCase {
    std::int32_t offset, origin, expected;
};

TEST_F(FileTest, SeekClampsIntoTheData) {
    Open(std::string(100, 'x'));
    // The cases run in order on one open file, which matters for origin 1: {20, 0} leaves 20, -30
    // from there clamps to 0, and 7 more gives 7. Origin 2 counts from the end, 100 - 4 = 96. With
    // origin 7 the position must still be the 100 of the case before.
    const SeekCase cases[] = {
        {-4, 2, 96}, {500, 0, 100}, {10, 7, 100}, {-50, 0, 0}, {20, 0, 20}, {-30, 1, 0}, {7, 1, 7},
    };
    for (const SeekCase& c : cases) {
        file.fseek(c.offset, c.origin);
        EXPECT_EQ(file.Position, c.expected) << c.offset << "," << c.origin;
        EXPECT_EQ(file.Current, file.Data + file.Position);
    }
    file.fseek(500, 0);
    EXPECT_TRUE(file.eof());
}

TEST_F(FileTest, FgetsDropsCarriageReturnsAndEndsAtLineFeed) {
    Open("ab\r\ncd");
    char line[16];
    file.fgets(line, 16);
    EXPECT_STREQ(line, "ab");
    file.fgets(line, 16);
    EXPECT_STREQ(line, "cd");
    // At the end of the data the buffer still becomes an empty string, so the old "cd" cannot be
    // taken for another line.
    file.fgets(line, 16);
    EXPECT_STREQ(line, "");
}

TEST_F(FileTest, FgetsStopsAtCapacity) {
    Open("abcdef\n");
    char line[3];
    // A capacity of 3 holds two characters and the terminator; "cdef" stays unread.
    file.fgets(line, 3);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(file.Position, 2);
    char one[1] = {'x'};
    file.fgets(one, 1);
    EXPECT_EQ(one[0], 0);
}

TEST_F(FileTest, ScalarsAreLittleEndianAndShortReadsTakeWhatIsLeft) {
    // Laid out as word 34 12, dword 78 56 34 12, float 00 00 80 3F (0x3F800000 is 1.0), then one
    // lone byte.
    Open(std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F,
                                   0xAB});
    EXPECT_EQ(file.Read_word(), 0x1234);
    EXPECT_EQ(file.Read_dword(), 0x12345678);
    EXPECT_FLOAT_EQ(file.Read_float(), 1.0f);
    // Only AB is left; the three missing high bytes count as zero.
    EXPECT_EQ(file.Read_dword(), 0xAB);
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.Read_word(), 0);
}

TEST_F(FileTest, ReadStringStaysTerminatedAndInBounds) {
    std::string longText(300, 'q');
    std::vector<std::uint8_t> bytes;
    for (char c : std::string("Default"))
        bytes.push_back(c);
    bytes.push_back(0);
    // The first zero ends "Default"; this one is an empty string of its own.
    bytes.push_back(0);
    bytes.insert(bytes.end(), longText.begin(), longText.end());
    bytes.push_back(0);
    for (char c : std::string("tail"))
        bytes.push_back(c);
    Open(bytes);
    EXPECT_STREQ(file.Read_string(), "Default");
    EXPECT_STREQ(file.Read_string(), "");
    EXPECT_EQ(std::strlen(file.Read_string()), 255u);
    // The rest of the over-long string was skipped; the unterminated last
    // string ends with the data.
    EXPECT_STREQ(file.Read_string(), "tail");
    EXPECT_TRUE(file.eof());
    EXPECT_STREQ(file.Read_string(), "");
}

TEST_F(FileTest, ChunkHeadersAndTheirEnds) {
    // An empty chunk 0x5000, then a chunk 0x5100 claiming more than the data.
    Open(std::vector<std::uint8_t>{0x00, 0x50, 0x06, 0, 0, 0, 0x00, 0x51, 0x40, 0, 0, 0, 1, 2});
    ZK_CHUNKHEADER chunk;
    // A header is six bytes, a 16-bit ID and a 32-bit length, and the length includes the header.
    // Hence 6 describes an empty chunk that ends at 0 + 6.
    file.BeginChunk(chunk);
    EXPECT_EQ(chunk.ID, 0x5000);
    EXPECT_EQ(chunk.Start, 0);
    EXPECT_EQ(chunk.Length, 6);
    EXPECT_EQ(chunk.End, 6);
    file.EndChunk(chunk);
    EXPECT_EQ(file.Position, 6);
    file.BeginChunk(chunk);
    EXPECT_EQ(chunk.ID, 0x5100);
    EXPECT_EQ(chunk.End, 6 + 0x40);
    // End is 70 but the data has 14 bytes, so the seek stops at Size.
    file.EndChunk(chunk);
    EXPECT_EQ(file.Position, file.Size);
}

TEST_F(FileTest, ChunkWritersWriteTheGoldenBytes) {
    ZKFileSystem& fs = ZK.FileSystem;
    // The writers all use this one shared handle. It must be set before the first write and
    // cleared after closing, because the global outlives the test.
    fs.FileHandle = std::fopen("out.bin", "wb");
    ASSERT_NE(fs.FileHandle, nullptr);
    // StringLength counts the terminator, 7 + 1 = 8, and WriteChunk adds the six header bytes: the
    // stored length is 14, 0x0E.
    fs.WriteChunk(0x5000, fs.StringLength("Default"));
    fs.Write_string("Default");
    // A null string is written like an empty one, as a single zero byte.
    fs.Write_string(nullptr);
    fs.Write_string("");
    fs.Write_byte(0xFE);
    fs.Write_word(-2);
    fs.Write_dword(0x01020304);
    fs.Write_float(1.0f);
    std::fclose(fs.FileHandle);
    fs.FileHandle = nullptr;
    EXPECT_EQ(fs.StringLength(nullptr), 1);
    EXPECT_EQ(fs.StringLength(""), 1);
    const std::vector<std::uint8_t> expected = {
        0x00, 0x50, 0x0E, 0x00, 0x00, 0x00, 'D',  'e',  'f',  'a',  'u',  'l',  't', 0,
        0,    0,    0xFE, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(TempFolder::Read("out.bin"), expected);

    // Read back through the file object: the chunk spans its payload exactly.
    ZKFile back;
    ASSERT_TRUE(back.fopen("out.bin"));
    ZK_CHUNKHEADER chunk;
    back.BeginChunk(chunk);
    EXPECT_STREQ(back.Read_string(), "Default");
    EXPECT_EQ(back.Position, chunk.End);
    back.fclose();
}

} // namespace
