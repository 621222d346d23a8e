// Zip archives: written by the file system's writer, read back through the zip
// loader (names without case, backslashes, the library folder prefix), and a
// hostile central directory whose sizes lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Support/TempFolder.h"

using namespace Zelkor;

namespace {

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
        TempFolder::Write("a.txt", "alpha");
        TempFolder::Write("Sub/B.TXT", big);
        TempFolder::Write("empty.txt", "");
        ZKFileSystem& fs = ZK.FileSystem;
        ASSERT_EQ(fs.ZKZIP_CreateArchive("test.zip"), 1);
        fs.ZKZIP_AddFile("a.txt");
        fs.ZKZIP_AddFile("Sub/B.TXT");
        fs.ZKZIP_AddFile("empty.txt");
        fs.ZKZIP_CloseArchive();
        fs.ZKZIP_CloseArchive(); // a second close is harmless
    }
    void TearDown() override {
        if (ZK.FileSystem.LibraryOpen)
            ZK.FileSystem.CloseLibrary();
        ZK.FileSystem.ChangeLibraryDir("");
    }
    static std::vector<std::uint8_t> Load(const char* name) {
        ZKFile file;
        if (!file.fopen(name))
            return {'<', '-', '>'};
        std::vector<std::uint8_t> data(file.Data, file.Data + file.Size);
        file.fclose();
        return data;
    }

    TempFolder folder;
    std::vector<std::uint8_t> big = std::vector<std::uint8_t>(40000);
};

TEST_F(ZipTest, WrittenArchiveReadsBack) {
    ZKFileSystem& fs = ZK.FileSystem;
    fs.OpenLibrary("TEST.zip");
    EXPECT_EQ(fs.CurrentLoader, 4);
    EXPECT_EQ(fs.GetNumFiles(), 3);
    std::string name = "unchanged";
    fs.GetFileName(2, name);
    EXPECT_EQ(name, "empty.txt");
    fs.GetFileName(0, name);
    EXPECT_EQ(name, "a.txt");
    fs.GetFileName(3, name);
    EXPECT_EQ(name, "a.txt"); // past the end: left alone

    EXPECT_EQ(Load("A.TXT"), std::vector<std::uint8_t>({'a', 'l', 'p', 'h', 'a'}));
    EXPECT_EQ(fs.GetFileSize("sub\\b.txt"), 40000);
    EXPECT_EQ(Load("sub\\b.txt"), big);
    // Empty members cannot be loaded.
    EXPECT_EQ(Load("empty.txt"), std::vector<std::uint8_t>({'<', '-', '>'}));
    EXPECT_EQ(Load("nothing.txt"), std::vector<std::uint8_t>({'<', '-', '>'}));

    fs.ChangeLibraryDir("sub/");
    EXPECT_EQ(Load("B.txt"), big);
    EXPECT_EQ(fs.GetFileSize("a.txt"), 0);
}

TEST_F(ZipTest, MissingZipKeepsThePreviousPath) {
    ZKFileSystem& fs = ZK.FileSystem;
    fs.OpenLibrary("test.zip");
    fs.OpenLibrary("other.zip");
    EXPECT_EQ(fs.GetNumFiles(), 3);
    fs.CloseLibrary();
    fs.OpenLibrary("other.zip");
    EXPECT_EQ(fs.GetNumFiles(), 0);
    EXPECT_EQ(Load("a.txt"), std::vector<std::uint8_t>({'<', '-', '>'}));
}

TEST_F(ZipTest, EntryTimeIsTheFilesDosDate) {
    // The central directory keeps the DOS date and time; a file written just
    // now carries this year.
    std::vector<std::uint8_t> zip = TempFolder::Read("test.zip");
    const std::uint8_t signature[] = {0x50, 0x4B, 0x01, 0x02};
    auto entry = std::search(zip.begin(), zip.end(), std::begin(signature), std::end(signature));
    ASSERT_NE(entry, zip.end());
    std::size_t at = entry - zip.begin();
    unsigned date = zip[at + 14] | (zip[at + 15] << 8);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(static_cast<int>(date >> 9) + 1980, local.tm_year + 1900);
}

TEST_F(ZipTest, LyingSizesAreNotBelieved) {
    std::vector<std::uint8_t> zip = TempFolder::Read("test.zip");
    const std::uint8_t signature[] = {0x50, 0x4B, 0x01, 0x02};
    auto entry = std::search(zip.begin(), zip.end(), std::begin(signature), std::end(signature));
    ASSERT_NE(entry, zip.end());
    std::size_t at = entry - zip.begin() + 24; // uncompressed size of "a.txt"
    zip[at] = 0x00;
    zip[at + 1] = 0xFF;
    zip[at + 2] = 0xFF;
    zip[at + 3] = 0x7F;
    TempFolder::Write("lying.zip", zip);
    ZKFileSystem& fs = ZK.FileSystem;
    fs.OpenLibrary("lying.zip");
    EXPECT_EQ(fs.GetFileSize("a.txt"), 0);
    EXPECT_EQ(Load("a.txt"), std::vector<std::uint8_t>({'<', '-', '>'}));
    EXPECT_EQ(Load("sub/b.txt"), big);
}

} // namespace
