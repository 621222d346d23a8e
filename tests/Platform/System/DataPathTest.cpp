// Data-path resolution on a temporary tree of mixed-case names: backslashes,
// case-blind components, relative paths, missing paths, and files opened for
// reading and writing through OpenFile; the program folder.
#include "System/Win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test starts in a fresh temporary tree holding Data/Textures/Grass.TGA and an empty
// Data/Sounds. SetUp makes that tree the current folder, so relative inputs such as data\sounds
// are looked up inside it, and the tests then ask for its names in other cases. TearDown goes back
// to the saved folder and deletes the tree.
class DataPath : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's tree.
        root_ = fs::path(testing::TempDir()) / ("datapath_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Data" / "Textures");
        fs::create_directories(root_ / "Data" / "Sounds");
        // The temporary stream is closed at the end of this statement, so the five bytes are in
        // the file before a test reads them.
        std::ofstream(root_ / "Data" / "Textures" / "Grass.TGA") << "grass";
        original_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        // The process must step out of the tree before it is deleted; with a deleted current
        // folder, the next SetUp could not read its current path.
        fs::current_path(original_);
        fs::remove_all(root_);
    }
    std::string Root() const { return root_.string(); }

    fs::path root_, original_;
};

TEST_F(DataPath, ResolvesEachComponentWithoutCase) {
    const struct {
        std::string input, expected;
    } cases[] = {
        {Root() + "\\DATA\\textures\\grass.tga", Root() + "/Data/Textures/Grass.TGA"},
        {Root() + "/Data/Textures/Grass.TGA", Root() + "/Data/Textures/Grass.TGA"},
        {"data\\TEXTURES\\GRASS.tga", "Data/Textures/Grass.TGA"},
        {".\\data\\sounds", "./Data/Sounds"},
        {"data\\textures\\", "Data/Textures/"},
        {"Data\\Sounds\\..\\textures\\grass.tga", "Data/Sounds/../Textures/Grass.TGA"},
        // Nothing matches: the path with slashes, case unchanged.
        {"data\\Missing\\X.tga", "data/Missing/X.tga"},
        {"DATA\\TEXTURES\\none.tga", "DATA/TEXTURES/none.tga"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::ResolvePath(c.input), c.expected) << c.input;
}

TEST_F(DataPath, PicksOneMatchDeterministically) {
    std::ofstream(root_ / "Data" / "b.txt") << "lower";
    std::ofstream(root_ / "Data" / "B.TXT") << "upper";
    // Exact names win; otherwise the first in byte order.
    EXPECT_EQ(Platform::ResolvePath("data\\b.txt"), "Data/b.txt");
    // Neither name equals b.TXT exactly, so byte order decides: 'B' (0x42) comes before 'b'
    // (0x62). Both files can exist only on a case-sensitive file system.
    EXPECT_EQ(Platform::ResolvePath("data\\b.TXT"), "Data/B.TXT");
}

TEST_F(DataPath, OpenFileReadsThroughResolution) {
    FILE* f = Platform::OpenFile("DATA\\TEXTURES\\GRASS.TGA", "rb");
    ASSERT_NE(f, nullptr);
    char text[16] = {};
    // Reading at most 15 bytes into the zeroed buffer leaves a terminator for the string compare
    // below.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 5u);
    std::fclose(f);
    EXPECT_STREQ(text, "grass");
    EXPECT_EQ(Platform::OpenFile("data\\nothing.bin", "rb"), nullptr);
    EXPECT_EQ(Platform::OpenFile(nullptr, "rb"), nullptr);
}

TEST_F(DataPath, OpenFileCreatesInTheResolvedFolderWithTheGivenName) {
    // No such file exists yet, so only the folder part can match: SOUNDS becomes Sounds, while
    // New.Wav keeps the case given here.
    FILE* f = Platform::OpenFile("data\\SOUNDS\\New.Wav", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(root_ / "Data" / "Sounds" / "New.Wav"));

    // Writing an existing file in another case replaces it, not a twin.
    f = Platform::OpenFile("DATA\\textures\\grass.tga", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("mown", f);
    std::fclose(f);
    int count = 0;
    for (const auto& entry : fs::directory_iterator(root_ / "Data" / "Textures")) {
        ++count;
        EXPECT_EQ(entry.path().filename(), "Grass.TGA");
    }
    EXPECT_EQ(count, 1);
    std::ifstream in(root_ / "Data" / "Textures" / "Grass.TGA");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "mown");

    EXPECT_EQ(Platform::OpenFile("nofolder\\x.txt", "w"), nullptr);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    const std::string folder = Platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "test_Platform_System"));
}

} // namespace
