// The generator run on small made-up source folders: UTF-8 text reaches the
// tree as Windows-1251, ASCII unchanged, "default.cfg" in the root, stale files
// of an earlier tree gone and the root's other contents kept; text that is not
// UTF-8 or that Windows-1251 cannot hold fails the run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Game/Content/ContentTree.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Keeps the bytes as they are, with no decoding, so the comparisons below are byte for byte.
std::string ReadText(const std::string& path) {
    const auto bytes = TempFolder::Read(path);
    return {bytes.begin(), bytes.end()};
}

// GoogleTest builds a new fixture for each test, so no test sees another's folders.
class ContentGeneratorTest : public ::testing::Test {
protected:
    // The generator's exit code.
    int Generate() {
        // The generator's output is discarded; only its exit code reaches the test.
        const std::string command = ContentTree::Root() + "bin/veltara-content --source '" +
                                    Source + "' --out '" + Out + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code. A shell that did not exit normally
        // gives -1, which matches neither 0 nor 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Must stay declared before Source and Out, whose initializers read its Path.
    TempFolder Folder;
    std::string Source = Folder.Path + "/Media", Out = Folder.Path + "/root";
};

TEST_F(ContentGeneratorTest, TextReachesTheTreeAsWindows1251) {
    TempFolder::Write(Source + "/default.cfg", "r_showhud = 1\n");
    // "Привет" in UTF-8.
    TempFolder::Write(Source + "/Scripts/hello.cfg",
                      "// \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82?\n");
    TempFolder::Write(Source + "/Levels/x/Scene.xml", "<Scene Name=\"a\"/>\r\n");
    TempFolder::Write(Out + "/Media/stale.xml", "<old/>");
    TempFolder::Write(Out + "/bin/keep.txt", "kept");
    ASSERT_EQ(Generate(), 0);
    EXPECT_EQ(ReadText(Out + "/default.cfg"), "r_showhud = 1\n");
    EXPECT_FALSE(fs::exists(Out + "/Media/default.cfg"));
    // Each two-byte letter becomes one byte: D0 9F is U+041F, which Windows-1251 stores as CF.
    EXPECT_EQ(ReadText(Out + "/Media/Scripts/hello.cfg"), "// \xCF\xF0\xE8\xE2\xE5\xF2?\n");
    EXPECT_EQ(ReadText(Out + "/Media/Levels/x/Scene.xml"), "<Scene Name=\"a\"/>\r\n");
    EXPECT_FALSE(fs::exists(Out + "/Media/stale.xml"));
    EXPECT_EQ(ReadText(Out + "/bin/keep.txt"), "kept");
    // The source folder holds no such picture; the generator adds it itself.
    EXPECT_TRUE(fs::exists(Out + "/Media/Console/CBack.jpg"));
}

TEST_F(ContentGeneratorTest, RefusesTextItCannotCarryOver) {
    // In order: a byte UTF-8 never uses, a lead byte followed by a space, a two-byte form of "/",
    // and valid UTF-8 for U+4E2D, which has no Windows-1251 code.
    const char* const bad[] = {
        "\xFF\xFE not UTF-8",
        "\xD0 cut short",
        "\xC0\xAF overlong",
        "\xE4\xB8\xAD not in Windows-1251",
    };
    for (const char* text : bad) {
        fs::remove_all(Source);
        TempFolder::Write(Source + "/Scripts/bad.cfg", text);
        // Exactly 1, so a generator the shell cannot find (127) does not pass as a refusal.
        EXPECT_EQ(Generate(), 1) << text;
    }
    fs::remove_all(Source);
    EXPECT_NE(Generate(), 0) << "no source folder";
}

TEST_F(ContentGeneratorTest, TwoRunsGiveTheSameBytes) {
    TempFolder::Write(Source + "/Scripts/autoexec.cfg", "void main() {}\n");
    ASSERT_EQ(Generate(), 0);
    const std::string first = ReadText(Out + "/Media/Console/CBack.jpg") +
                              ReadText(Out + "/Media/Console/CCommandLine.jpg");
    // Runs over the tree the first run left, without clearing it.
    ASSERT_EQ(Generate(), 0);
    EXPECT_EQ(ReadText(Out + "/Media/Console/CBack.jpg") +
                  ReadText(Out + "/Media/Console/CCommandLine.jpg"),
              first);
    // Two empty strings would also compare equal.
    EXPECT_FALSE(first.empty());
}

} // namespace
