// The file system: library archives packed by the format's own writer (both
// record kinds), lookups without case, the loader registry, hostile records,
// the missing-archive and truncated-member reports, and the folder helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Core/Files/ZK_LibraryFormat.h"
#include "Support/TempFolder.h"

namespace FileSystemTestFile {

using namespace Zelkor;

namespace {

// The error handler is a plain function that cannot capture a fixture, so the reports go to a
// global that SetUp clears for each test.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "|" + caption);
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    // The file system is the engine's global one, so a library left open by a test that stopped
    // early is closed here. The recorder is removed last, so reports made during the closing still
    // reach it.
    void TearDown() override {
        if (ZK.FileSystem.LibraryOpen)
            ZK.FileSystem.CloseLibrary();
        ZK.FileSystem.ChangeLibraryDir("");
        ZK.RegisterErrorHandler(nullptr);
    }
    // ASSERT_TRUE returns from the function on failure, which is why this returns void and writes
    // the archive from inside.
    static void Pack(const std::string& name, const std::vector<ZKLibraryMember>& members,
                     bool longNames) {
        std::vector<std::uint8_t> archive;
        ASSERT_TRUE(ZKLibraryPack(members, longNames, 0x1234567u, "secret", archive));
        TempFolder::Write(name, archive);
    }
    // The text "<missing>" keeps an absent member apart from an empty one, which gives an empty
    // string. The bytes are copied before fclose, after which Data is not used.
    static std::string Load(const char* name) {
        ZKFile file;
        if (!file.fopen(name))
            return "<missing>";
        std::string text(reinterpret_cast<char*>(file.Data), file.Size);
        file.fclose();
        return text;
    }

    TempFolder folder;
    ZKFileSystem& fs = ZK.FileSystem;
};

TEST_F(FileSystemTest, LongNameArchiveFindsMembersWithoutCase) {
    const std::string longName(119, 'n');
    Pack("Fonts.lib",
         {{"font.dat", Bytes("first")},
          {"Textures\\Stone.tga", Bytes("stone")},
          {longName, Bytes("long")},
          {"FONT.DAT", Bytes("second")},
          {"empty.bin", {}}},
         true);
    TempFolder::Write("disk-only.txt", "disk");
    // The archive was written as "Fonts.lib", so the name of the library itself is also found
    // without regard to case.
    fs.OpenLibrary("fonts.LIB");
    EXPECT_EQ(fs.CurrentLoader, 0);
    EXPECT_EQ(fs.Header.Version, 4);
    EXPECT_EQ(fs.GetNumFiles(), 5);
    std::string name;
    fs.GetFileName(0, name);
    EXPECT_EQ(name, "FONT.DAT");
    fs.GetFileName(1, name);
    EXPECT_EQ(name, "TEXTURES\\STONE.TGA");
    // The name still holds the previous result, so the empty string shows that an index past the
    // end clears it.
    fs.GetFileName(9, name);
    EXPECT_EQ(name, "");

    // Duplicates: the first in file order is read and sized.
    EXPECT_EQ(Load("Font.Dat"), "first");
    // The duplicates differ in length, 5 against 6, so the size tells which one was found.
    EXPECT_EQ(fs.GetFileSize("font.dat"), 5);
    EXPECT_EQ(Load("textures\\stone.TGA"), "stone");
    EXPECT_EQ(Load(longName.c_str()), "long");
    EXPECT_EQ(Load("empty.bin"), "");
    // With an archive open the disk is not tried.
    EXPECT_EQ(Load("disk-only.txt"), "<missing>");
    char cwd[512];
    // With a library open there is no working directory to report: the call returns null and
    // empties the buffer. After CloseLibrary the same call returns the buffer again.
    EXPECT_EQ(fs.GetCurrentWorkingDir(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "");

    fs.CloseLibrary();
    EXPECT_EQ(Load("disk-only.txt"), "disk");
    EXPECT_EQ(fs.GetCurrentWorkingDir(cwd, sizeof cwd), cwd);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(FileSystemTest, ASecondLibraryReplacesTheFirstsMembers) {
    Pack("first.lib", {{"one.txt", Bytes("1")}, {"both.txt", Bytes("first")}}, false);
    Pack("second.lib", {{"two.txt", Bytes("22")}, {"both.txt", Bytes("second")}}, true);
    fs.OpenLibrary("first.lib");
    EXPECT_EQ(Load("both.txt"), "first");
    fs.OpenLibrary("second.lib"); // not closed first
    EXPECT_EQ(fs.LibraryFileName, "second.lib");
    EXPECT_EQ(fs.GetNumFiles(), 2);
    // Within one archive the first duplicate wins, so getting "second" here shows that the first
    // library's list was replaced and not extended.
    EXPECT_EQ(Load("both.txt"), "second");
    EXPECT_EQ(Load("two.txt"), "22");
    EXPECT_EQ(Load("one.txt"), "<missing>");
    EXPECT_EQ(fs.GetFileSize("one.txt"), 0);
    fs.CloseLibrary(); // one close ends both
    EXPECT_EQ(fs.LibraryOpen, 0u);
    EXPECT_EQ(fs.FileList, nullptr);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(FileSystemTest, ShortNameArchiveOfEveryLibraryExtension) {
    // These pick loaders 1, 2, 3 and 0 in turn, and all of them must read the same short-name
    // format.
    const char* names[] = {"units.chr", "Levels.LSL", "shapes.pbs", "other.dat"};
    for (const char* archive : names) {
        Pack(archive, {{"font.dat", Bytes("abc")}, {"a.tga", Bytes("tga")}}, false);
        fs.OpenLibrary(archive);
        EXPECT_EQ(fs.Header.Version, ZK_LIBRARY_VERSION_SHORT) << archive;
        EXPECT_EQ(Load("FONT.DAT"), "abc") << archive;
        EXPECT_EQ(Load("A.TGA"), "tga") << archive;
        fs.CloseLibrary();
    }
    std::vector<std::uint8_t> out;
    // This name has 15 characters and the short record's field holds 14, so packing has to refuse
    // it. An empty name is refused even with long names.
    EXPECT_FALSE(ZKLibraryPack({{"fifteen-chars.x", Bytes("a")}}, false, 1, "", out));
    EXPECT_FALSE(ZKLibraryPack({{"", Bytes("a")}}, true, 1, "", out));
}

TEST_F(FileSystemTest, ArchiveBytesArePinned) {
    // Changing the scrambler's constants would make every packed archive
    // unreadable: the bytes of a tiny archive are fixed here.
    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(ZKLibraryPack({{"ab", Bytes("xy")}}, false, 7, "", archive));
    // The sum is a 21-byte header, one 19-byte record and two data bytes. The record is a length
    // byte, 14 name bytes and a 4-byte size.
    ASSERT_EQ(archive.size(), 21u + 19u + 2u);
    // Stepping the generator from the same seed as the archive gives the offsets added to the
    // name's characters. For 'a', 97 - 144 = -47, which is stored as the byte 209; for 'b', 98 -
    // 174 = -76, stored as 180.
    std::int32_t state = 7;
    int first = ZKLibraryRandStep(state);
    int second = ZKLibraryRandStep(state);
    EXPECT_EQ(first, -144);
    EXPECT_EQ(second, -174);
    const std::vector<std::uint8_t> head = {3, 0, 7, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), archive.begin()));
    EXPECT_EQ(archive[21], 2); // name length
    EXPECT_EQ(archive[22], static_cast<std::uint8_t>('a' + first));
    EXPECT_EQ(archive[23], static_cast<std::uint8_t>('b' + second));
    // The size follows the length byte and the 14-byte name field, hence offset 15 within the
    // record, low half first.
    EXPECT_EQ(archive[21 + 15], 2); // size low
    EXPECT_EQ(archive[21 + 17], 0); // size high
    // The data starts right after the record, at 21 + 19 = 40, and is stored as it is; the name is
    // scrambled but the contents are not.
    EXPECT_EQ(archive[40], 'x');
}

TEST_F(FileSystemTest, HostileRecordsEndTheList) {
    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(
        ZKLibraryPack({{"good", Bytes("ok")}, {"bad", Bytes("zz")}}, false, 9, "", archive));
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    // Each record is followed by its own data, so the second one starts after the header, the
    // first record and the two bytes of "ok", at offset 42.
    const std::size_t second = 21 + 19 + 2;
    const Case cases[] = {
        {"name length 0", second, 0},
        {"name length beyond the field", second, 15},
        {"size beyond 2 GB", second + 18, 0x80},
    };
    // Each case damages one byte of the second record. Offset 18 is the top byte of the size,
    // where 0x80 sets the sign bit of a 32-bit value. The list must stop at that record and keep
    // the one before it.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = archive;
        bad[c.offset] = c.value;
        TempFolder::Write("bad.lib", bad);
        fs.OpenLibrary("bad.lib");
        EXPECT_EQ(fs.GetNumFiles(), 1) << c.what;
        EXPECT_EQ(Load("good"), "ok") << c.what;
        EXPECT_EQ(Load("bad"), "<missing>") << c.what;
        fs.CloseLibrary();
    }
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(FileSystemTest, TruncatedMemberIsReportedAndNotHandedOver) {
    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(ZKLibraryPack({{"whole", Bytes("1234")}, {"cut", Bytes("abcdefgh")}}, true, 5, "",
                              archive));
    // The last member loses 3 of its 8 bytes. Its record is intact, so GetFileSize still says 8,
    // and the shortage shows up when the member is read.
    archive.resize(archive.size() - 3);
    TempFolder::Write("cut.lib", archive);
    fs.OpenLibrary("cut.lib");
    EXPECT_EQ(fs.GetFileSize("cut"), 8);
    EXPECT_EQ(Load("cut"), "<missing>");
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "Read Failed (lib2buf)|cut");
    // A failed read must not spoil the library: members that are complete still load afterwards.
    EXPECT_EQ(Load("whole"), "1234");
}

TEST_F(FileSystemTest, MissingArchiveIsFatalAndNothingIsRead) {
    fs.OpenLibrary("nowhere.lib");
    // The library counts as open although its file was not found, so the disk stays hidden and
    // CloseLibrary is still needed.
    EXPECT_EQ(fs.LibraryOpen, 1u);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "Cannot find library file: |nowhere.lib");
    EXPECT_EQ(Load("font.dat"), "<missing>");
    // The report from loading has no space after the colon, unlike the one from opening, so the
    // two texts tell which step failed.
    EXPECT_EQ(g_fatal.back(), "Cannot find library file:|nowhere.lib");
    EXPECT_EQ(fs.GetNumFiles(), 0);
}

TEST_F(FileSystemTest, EmptyArchiveNameHidesTheDiskUntilClosed) {
    TempFolder::Write("disk.txt", "disk");
    fs.OpenLibrary("");
    EXPECT_EQ(Load("disk.txt"), "<missing>");
    fs.CloseLibrary();
    EXPECT_EQ(Load("disk.txt"), "disk");
    EXPECT_TRUE(g_fatal.empty());
}

// Counts calls to DummyOpen, to prove that a registered loader was run and not merely selected.
int g_dummyOpens = 0;
void DummyOpen(const std::string&) {
    ++g_dummyOpens;
}
std::int32_t DummySize(const std::string&) {
    return 0;
}
void* DummyLoad(const std::string&) {
    return nullptr;
}
void DummyClose() {}
std::int32_t DummyCount() {
    return 0;
}
void DummyName(int, std::string&) {}

TEST_F(FileSystemTest, LoaderChosenByExtension) {
    struct Case {
        const char* archive;
        int loader;
    };
    const Case cases[] = {{"a.zip", 4}, {"dir\\B.ZIP", 4}, {"c.Chr", 1}, {"d.lsl", 2},
                          {"e.PBS", 3}, {"f.dat", 0},      {"g", 0},     {"h.zipper", 0}};
    // None of these archives exist, and the fatal reports go to the recorder unchecked; only the
    // choice of loader matters. The whole extension must match, so ".zipper" is not ".zip", and a
    // name with an unknown extension or none falls back to loader 0.
    for (const Case& c : cases) {
        fs.OpenLibrary(c.archive);
        EXPECT_EQ(fs.CurrentLoader, c.loader) << c.archive;
        EXPECT_EQ(fs.OpenLibraryName, c.archive);
        fs.CloseLibrary();
    }
}

TEST_F(FileSystemTest, RegistryTakesSixtyThreeLoadersAndTheLastMatchWins) {
    // A separate instance is filled up here, because the registrations would otherwise stay in the
    // engine's global file system for later tests.
    ZKFileSystem local;
    EXPECT_EQ(local.NumLoaders, 5);
    local.RegisterLoadFunction(".zip", DummyOpen, DummySize, DummyLoad, DummyClose, DummyCount,
                               DummyName);
    EXPECT_STREQ(local.Loaders[5].Extension, ".ZIP");
    g_dummyOpens = 0;
    local.OpenLibrary("x.zip");
    // Loaders 4 and 5 now both match ".ZIP", and the later registration is taken, so a built-in
    // loader can be overridden.
    EXPECT_EQ(local.CurrentLoader, 5);
    EXPECT_EQ(g_dummyOpens, 1);
    local.CloseLibrary();

    local.RegisterLoadFunction(".TOOLONG", DummyOpen, DummySize, DummyLoad, DummyClose, DummyCount,
                               DummyName);
    // The extension ".TOOLONG" is refused without a report, and the count stays at 6.
    EXPECT_EQ(local.NumLoaders, 6);
    // These 56 fillers raise the count from 6 to 62. The ".LST" loader then takes the last slot,
    // index 62, and ".XTR" is turned away, so "z.xtr" goes to loader 0.
    for (int i = 6; i < 62; ++i)
        local.RegisterLoadFunction(".AAA", DummyOpen, DummySize, DummyLoad, DummyClose, DummyCount,
                                   DummyName);
    local.RegisterLoadFunction(".LST", DummyOpen, DummySize, DummyLoad, DummyClose, DummyCount,
                               DummyName);
    EXPECT_EQ(local.NumLoaders, 63);
    local.RegisterLoadFunction(".XTR", DummyOpen, DummySize, DummyLoad, DummyClose, DummyCount,
                               DummyName);
    EXPECT_EQ(local.NumLoaders, 63);
    local.OpenLibrary("y.lst");
    EXPECT_EQ(local.CurrentLoader, 62);
    local.CloseLibrary();
    local.OpenLibrary("z.xtr");
    EXPECT_EQ(local.CurrentLoader, 0);
    local.CloseLibrary();
}

TEST_F(FileSystemTest, InitPathTakesTheProgramFolderAndTrimsItsSeparator) {
    char cwd[512];
    ASSERT_NE(fs.GetCurrentWorkingDir(cwd, sizeof cwd), nullptr);
    fs.InitPath("D:\\Games\\Veltara\\veltara.exe");
    // Drives are numbered from A = 1, so D is 4. The start path drops the drive, the program name
    // and the trailing separator, while the user path is set to the current directory.
    EXPECT_EQ(fs.StartDrive, 4u);
    EXPECT_STREQ(fs.StartPath, "\\Games\\Veltara");
    EXPECT_STREQ(fs.UserPath, cwd);
    // A program name without a folder gives nothing to cut out, so the current directory becomes
    // the start path.
    fs.InitPath("veltara.exe");
    EXPECT_STREQ(fs.StartPath, cwd);
}

TEST_F(FileSystemTest, DirectoryHelpersAndCopy) {
    fs.MakeDir("Saves");
    // The folder was made as "Saves" and is entered as "saves": directory changes ignore case, as
    // the file lookups below do.
    fs.ChangeDir("saves");
    TempFolder::Write("game.sav", "state");
    EXPECT_TRUE(fs.FileExists("GAME.SAV"));
    fs.CopyFileA("game.sav", "copy.sav");
    EXPECT_EQ(TempFolder::Read("copy.sav"), Bytes("state"));
    // Copying a missing source must not leave an empty target behind.
    fs.CopyFileA("missing.sav", "never.sav");
    EXPECT_FALSE(fs.FileExists("never.sav"));
    fs.ChangeDir("..");
    EXPECT_TRUE(fs.FileExists("Saves\\Copy.sav"));
    // A folder opens for reading on this system but is no file.
    EXPECT_FALSE(fs.FileExists("Saves"));
    EXPECT_FALSE(fs.FileExists("saves\\"));
}

TEST_F(FileSystemTest, WorkingDirInABufferTooSmallIsNull) {
    char cwd[512];
    ASSERT_NE(fs.GetCurrentWorkingDir(cwd, sizeof cwd), nullptr);
    const std::size_t length = std::strlen(cwd);
    char small[512];
    // Filling with 'x' and ending with a zero keeps the later string comparison from matching
    // leftover zeros or running off the buffer.
    std::memset(small, 'x', sizeof small);
    small[sizeof small - 1] = 0;
    // Room for the text but not its terminator: null, as the runtime's getcwd.
    EXPECT_EQ(fs.GetCurrentWorkingDir(small, static_cast<int>(length)), nullptr);
    EXPECT_EQ(fs.GetCurrentWorkingDir(small, static_cast<int>(length + 1)), small);
    EXPECT_STREQ(small, cwd);
}

TEST_F(FileSystemTest, StartAndUserPathsAreGoneBackTo) {
    std::vector<std::string> lines;
    // The hook is a lambda without captures, so it reaches the local vector through a static
    // pointer, which is set again on each run.
    static std::vector<std::string>* s_lines;
    s_lines = &lines;
    Platform::SetDebugOutputHook([](const char* text) { s_lines->push_back(text); });
    char start[512];
    ASSERT_NE(fs.GetCurrentWorkingDir(start, sizeof start), nullptr);
    // InitPath cuts off the last part as the program name, so the appended "/veltara" makes the
    // current directory the start path.
    fs.InitPath((std::string(start) + "/veltara").c_str());
    fs.MakeDir("Profile");
    fs.ChangeDir("Profile");
    fs.SetUserPath();
    char user[512];
    ASSERT_NE(fs.GetCurrentWorkingDir(user, sizeof user), nullptr);
    EXPECT_STREQ(fs.UserPath, user);
    // Logging is on just around the two path switches, so the setup steps add no lines to the
    // expected list.
    ZK.Settings.LogEnabled = 1;
    fs.GoStartPath();
    char now[512];
    ASSERT_NE(fs.GetCurrentWorkingDir(now, sizeof now), nullptr);
    EXPECT_STREQ(now, start);
    fs.GoUserPath();
    ASSERT_NE(fs.GetCurrentWorkingDir(now, sizeof now), nullptr);
    EXPECT_STREQ(now, user);
    ZK.Settings.LogEnabled = 0;
    // The hook has to go before the vector it writes to leaves scope.
    Platform::SetDebugOutputHook(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "VX: (WARNING) Start Switched path = " + std::string(start) + "\n",
                         "VX: (WARNING) User Switched path = " + std::string(user) + "\n"}));
}

} // namespace

} // namespace FileSystemTestFile
