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

// Checks zip archives from two sources: the fixture writes test.zip with the engine's own ZKZIP_
// calls, while MakeZip assembles archives byte by byte so that their headers can claim false
// sizes. Tests open an archive with OpenLibrary and fetch members through Load, which turns a
// failed open into the bytes "<->" so that failure compares like data. The open library and its
// folder prefix are state of the global ZK, which is why TearDown closes the one and clears the
// other.
std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // Works bit by bit from the low end. 0 - (crc & 1) is all ones when the low bit is set and
        // zero otherwise, so the polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// One member of a hand-made archive: its stored bytes (deflate data when
// method is 8) and the sizes its headers claim (the real ones when 0).
struct Member {
    std::string name, data;
    int method = 0;
    // Zero selects the real size, so a claim of zero bytes cannot be expressed.
    std::uint32_t claimedCompressed = 0, claimedSize = 0;
    std::string inflated; // for the check sum of a deflated member
};

// One claim fills both size fields, as a stored member's two sizes are equal.
Member Stored(const std::string& name, const std::string& data, std::uint32_t claimed = 0) {
    return {name, data, 0, claimed, claimed, ""};
}

Member Deflated(const std::string& name, const std::string& deflate, const std::string& inflated,
                std::uint32_t claimedCompressed, std::uint32_t claimedSize) {
    return {name, deflate, 8, claimedCompressed, claimedSize, inflated};
}

// Low byte first; bits above the sixteenth are dropped.
void Add16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Add32(std::string& out, std::uint32_t v) {
    Add16(out, v & 0xFFFF);
    Add16(out, v >> 16);
}

// A zip archive with local headers, the central directory and its end record.
std::string MakeZip(const std::vector<Member>& members) {
    // Local headers and data go straight to `out` while the directory grows beside it, to be
    // appended once every member's offset is known.
    std::string out, directory;
    for (const Member& m : members) {
        // The check sum and the plain size describe the uncompressed bytes, so a deflated member
        // takes them from `inflated`.
        const std::string& plain = m.method == 0 ? m.data : m.inflated;
        const std::uint32_t crc = Crc32(plain);
        const std::uint32_t compressed =
            m.claimedCompressed ? m.claimedCompressed : static_cast<std::uint32_t>(m.data.size());
        const std::uint32_t size =
            m.claimedSize ? m.claimedSize : static_cast<std::uint32_t>(plain.size());
        // These 26 bytes are the same in both headers. With its signature a local header is
        // therefore 30 bytes long, which the corruption test relies on.
        auto common = [&](std::string& h) {
            Add16(h, 20);       // version needed
            Add16(h, 0);        // flags
            Add16(h, m.method); // method
            Add16(h, 0);        // time
            Add16(h, 0x21);     // date: 1 January 1980
            Add32(h, crc);
            Add32(h, compressed);
            Add32(h, size);
            // The length field has 16 bits, so 65535 is the longest name an archive can hold.
            Add16(h, static_cast<unsigned>(m.name.size()));
            Add16(h, 0); // extra field
        };
        // Taken before the local header is appended, because the directory entry must point at
        // that header's signature.
        const auto offset = static_cast<std::uint32_t>(out.size());
        Add32(out, 0x04034B50);
        common(out);
        out += m.name + m.data;
        Add32(directory, 0x02014B50);
        Add16(directory, 20); // made by
        common(directory);
        Add16(directory, 0); // comment
        Add16(directory, 0); // disk
        Add16(directory, 0); // internal attributes
        Add32(directory, 0); // external attributes
        Add32(directory, offset);
        directory += m.name;
    }
    // Must be read before the directory is appended; afterwards it would give the directory's end.
    const auto start = static_cast<std::uint32_t>(out.size());
    out += directory;
    Add32(out, 0x06054B50);
    Add16(out, 0);
    Add16(out, 0);
    // The member count is stored twice, for this disk and for the whole archive.
    Add16(out, static_cast<unsigned>(members.size()));
    Add16(out, static_cast<unsigned>(members.size()));
    Add32(out, static_cast<std::uint32_t>(directory.size()));
    Add32(out, start);
    Add16(out, 0);
    return out;
}

// Deflate data made of one stored block: the bytes as they are.
std::string StoredBlock(const std::string& bytes) {
    // The low bit marks the last block and the two type bits are zero for "stored"; the rest of
    // the byte is padding.
    std::string out(1, '\x01');
    Add16(out, static_cast<unsigned>(bytes.size()));
    // The length is followed by its complement. For "hello" that is 05 00 FA FF, which makes the
    // whole block 1 + 4 + 5 = 10 bytes.
    Add16(out, ~static_cast<unsigned>(bytes.size()) & 0xFFFF);
    return out + bytes;
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bytes vary along the buffer (0, 247, 238, ...), so a shifted or shortened read fails
        // the comparison.
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
        TempFolder::Write("a.txt", "alpha");
        TempFolder::Write("Sub/B.TXT", big);
        TempFolder::Write("empty.txt", "");
        ZKFileSystem& fs = ZK.FileSystem;
        ASSERT_EQ(fs.ZKZIP_CreateArchive("test.zip"), 1);
        // The order of these calls fixes the indices 0 to 2 that GetFileName is asked for later.
        fs.ZKZIP_AddFile("a.txt");
        fs.ZKZIP_AddFile("Sub/B.TXT");
        fs.ZKZIP_AddFile("empty.txt");
        fs.ZKZIP_CloseArchive();
        fs.ZKZIP_CloseArchive(); // a second close is harmless
    }
    void TearDown() override {
        // Some tests close the library themselves, so it is closed here only if still open.
        if (ZK.FileSystem.LibraryOpen)
            ZK.FileSystem.CloseLibrary();
        ZK.FileSystem.ChangeLibraryDir("");
    }
    static std::vector<std::uint8_t> Load(const char* name) {
        ZKFile file;
        // No member in these tests holds these three bytes, so they can stand for "could not be
        // opened".
        if (!file.fopen(name))
            return {'<', '-', '>'};
        // Copied out before fclose, since the vector must outlive the file's own buffer.
        std::vector<std::uint8_t> data(file.Data, file.Data + file.Size);
        file.fclose();
        return data;
    }

    TempFolder folder;
    std::vector<std::uint8_t> big = std::vector<std::uint8_t>(40000);
};

TEST_F(ZipTest, WrittenArchiveReadsBack) {
    ZKFileSystem& fs = ZK.FileSystem;
    // The file on disk is "test.zip"; the archive's own name is also matched without case.
    fs.OpenLibrary("TEST.zip");
    EXPECT_EQ(fs.CurrentLoader, 4);
    EXPECT_EQ(fs.GetNumFiles(), 3);
    // Seeded with text that is no member's name, so a call that writes nothing would show.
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

    // The prefix is put before each name: "B.txt" is looked up as "sub/B.txt", while "a.txt"
    // becomes "sub/a.txt", which does not exist and reports size 0.
    fs.ChangeLibraryDir("sub/");
    EXPECT_EQ(Load("B.txt"), big);
    EXPECT_EQ(fs.GetFileSize("a.txt"), 0);
}

TEST_F(ZipTest, MissingZipKeepsThePreviousPath) {
    ZKFileSystem& fs = ZK.FileSystem;
    fs.OpenLibrary("test.zip");
    // The open fails and test.zip stays in use, still with its three members.
    fs.OpenLibrary("other.zip");
    EXPECT_EQ(fs.GetNumFiles(), 3);
    fs.CloseLibrary();
    // With the library closed there is nothing to fall back on. SetUp also left an a.txt on disk,
    // so the failed Load below shows that the folder is not searched in its place.
    fs.OpenLibrary("other.zip");
    EXPECT_EQ(fs.GetNumFiles(), 0);
    EXPECT_EQ(Load("a.txt"), std::vector<std::uint8_t>({'<', '-', '>'}));
}

TEST_F(ZipTest, EntryTimeIsTheFilesDosDate) {
    // The central directory keeps the DOS date and time; a file written just
    // now carries this year.
    std::vector<std::uint8_t> zip = TempFolder::Read("test.zip");
    // The central directory signature 0x02014B50 as it lies in the file, low byte first.
    const std::uint8_t signature[] = {0x50, 0x4B, 0x01, 0x02};
    auto entry = std::search(zip.begin(), zip.end(), std::begin(signature), std::end(signature));
    ASSERT_NE(entry, zip.end());
    std::size_t at = entry - zip.begin();
    // The date follows the signature (4 bytes) and five 16-bit fields: 4 + 5 x 2 = 14. Its top
    // seven bits count years from 1980.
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
    // Past the date come the check sum at 16 and the compressed size at 20, which puts this field
    // at 24. The four bytes below make it 0x7FFFFF00.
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
    // One bad entry must not cost the archive its other members.
    EXPECT_EQ(Load("sub/b.txt"), big);
}

TEST_F(ZipTest, NamesOfAnyLengthAreListedAndRead) {
    std::vector<Member> members;
    // The lengths sit on both sides of 128 and 512 and end at the largest value the 16-bit length
    // field can hold.
    for (std::size_t length : {1, 127, 128, 511, 512, 600, 5000, 65535}) {
        std::string name = "d/" + std::string(length - 1, 'n');
        // "d/" plus length - 1 letters is one character too long, so it is cut back; length 1
        // leaves just "d". Each name is unique by its length alone.
        name.resize(length);
        members.push_back(Stored(name, "member " + std::to_string(length)));
    }
    TempFolder::Write("long.zip", MakeZip(members));
    ZKFileSystem& fs = ZK.FileSystem;
    fs.OpenLibrary("long.zip");
    ASSERT_EQ(fs.GetNumFiles(), static_cast<int>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::string name;
        fs.GetFileName(static_cast<int>(i), name);
        EXPECT_EQ(name, members[i].name) << members[i].name.size();
        const std::string& data = members[i].data;
        EXPECT_EQ(Load(name.c_str()), std::vector<std::uint8_t>(data.begin(), data.end()))
            << name.size();
    }
    // Longer than any stored name can be: not found, nothing overrun.
    EXPECT_EQ(fs.GetFileSize(std::string(70000, 'n')), 0);
    // Prefix and name together come to 201 + 65535 = 65736 characters, again more than any stored
    // name.
    fs.ChangeLibraryDir(std::string(200, 'd') + "/");
    EXPECT_EQ(fs.GetFileSize(std::string(65535, 'n')), 0);
}

TEST_F(ZipTest, ClaimedSizesAreCheckedAgainstTheArchiveAndTheData) {
    struct Case {
        const char* what;
        Member member;
        bool corrupt; // the stored bytes changed under their check sum
    };
    // In the third case the compressed size is the real 10 bytes, but they inflate to 5 where the
    // header promises 1000.
    const Case cases[] = {
        // "hello" and a claim of 2 GB both ways: the archive is a few bytes.
        {"stored, 2 GB claimed", Stored("m", "hello", 0x7FFFFF00), false},
        {"deflated, more compressed bytes than the archive",
         Deflated("m", StoredBlock("hello"), "hello", 5000, 100000), false},
        {"deflated, data ends early", Deflated("m", StoredBlock("hello"), "hello", 0, 1000), false},
        {"stored, wrong check sum", Stored("m", "hello"), true},
    };
    for (const Case& c : cases) {
        // The second member is sound and must load in every case, whatever its neighbour claims.
        std::string zip = MakeZip({c.member, Stored("ok", "fine")});
        // "m" is the first member, so its header starts at 0 and the second data byte is at 30 + 1
        // + 1. The headers keep the check sum of "hello".
        if (c.corrupt)
            zip[30 + 1 + 1] = 'E'; // after the local header and the name: "hEllo"
        TempFolder::Write("lies.zip", zip);
        ZKFileSystem& fs = ZK.FileSystem;
        fs.OpenLibrary("lies.zip");
        EXPECT_EQ(Load("m"), std::vector<std::uint8_t>({'<', '-', '>'})) << c.what;
        EXPECT_EQ(Load("ok"), std::vector<std::uint8_t>({'f', 'i', 'n', 'e'})) << c.what;
        // Closed inside the loop because the next pass writes a new archive to the same path.
        fs.CloseLibrary();
    }
}

TEST_F(ZipTest, EveryMemberOfAManyMemberArchiveReads) {
    std::vector<Member> members;
    // The text holds i * 7, so loading a neighbouring member by mistake fails the comparison.
    for (int i = 0; i < 2000; ++i)
        members.push_back(
            Stored("m" + std::to_string(i) + ".txt", "data " + std::to_string(i * 7)));
    TempFolder::Write("many.zip", MakeZip(members));
    ZKFileSystem& fs = ZK.FileSystem;
    fs.OpenLibrary("many.zip");
    ASSERT_EQ(fs.GetNumFiles(), 2000);
    for (int i = 0; i < 2000; i += 1) {
        std::string name;
        fs.GetFileName(i, name);
        const std::string& data = members[i].data;
        ASSERT_EQ(Load(name.c_str()), std::vector<std::uint8_t>(data.begin(), data.end())) << i;
    }
}

} // namespace
