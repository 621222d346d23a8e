// Engine variables and the settings file: registration rules, the file format,
// the tolerant reader and the "default.cfg" fallback.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"

using namespace Zelkor;
namespace fs = std::filesystem;

namespace VarsTestFile {

namespace {

// Each test registers variables backed by its own storage, moves values through Save, Load or Set,
// and then checks that storage or the bytes of the file. The fixture makes a separate temporary
// folder the current directory, because files are named without a path and "default.cfg" is looked
// for there too. Reading and writing in binary mode keeps the line ends exactly as they are.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Stays empty as long as no fatal error is reported, which is how a test checks that a load
// succeeded quietly.
std::string g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal = std::string(text) + "|" + caption;
}

class VarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("vars-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        oldDir = fs::current_path();
        fs::current_path(dir);
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override {
        ZK.RegisterErrorHandler(nullptr);
        // Leaves the folder before it is removed, so the process is not left with a current
        // directory that no longer exists.
        fs::current_path(oldDir);
        fs::remove_all(dir);
    }
    fs::path dir, oldDir;
    int number = 0;
    float fraction = 0.0f;
    // Text variables are registered without a size, and up to 255 characters and a terminator may
    // be written, so the storage must have at least 256 bytes.
    char word[256] = {};
};

TEST_F(VarsTest, NamesAreStoredInLowerCaseOnce) {
    ZKVars vars;
    vars.Register("Foo", ZK_VAR_INTEGER, &number, "a number");
    // The lower-case name is already taken, so this is ignored even though its type differs; the
    // first registration keeps its integer type.
    vars.Register("foo", ZK_VAR_FLOAT, &fraction, "ignored");
    vars.Register("", ZK_VAR_INTEGER, &number, "ignored");
    EXPECT_EQ(vars.GetNumVars(), 1);
    // Find compares with the stored lower-case name as given, whereas UnRegister below accepts any
    // case.
    EXPECT_EQ(vars.Find("Foo"), nullptr);
    ASSERT_NE(vars.Find("foo"), nullptr);
    EXPECT_EQ(vars.Find("foo")->GetType(), ZK_VAR_INTEGER);
    vars.UnRegister("FOO");
    EXPECT_EQ(vars.GetNumVars(), 0);
}

TEST_F(VarsTest, SaveWritesOneLinePerVariableAndLoadRestoresThem) {
    ZKVars vars;
    vars.Register("r_Count", ZK_VAR_INTEGER, &number, "");
    vars.Register("r_scale", ZK_VAR_FLOAT, &fraction, "");
    vars.Register("r_name", ZK_VAR_STRING, word, "");
    number = 7;
    fraction = 0.5f;
    std::snprintf(word, sizeof word, "%s", "tank");
    vars.Save("game.cfg");
    // Lines end with CR LF, as the settings files of the Windows release do.
    EXPECT_EQ(ReadAll(dir / "game.cfg"), "r_count = 7\r\nr_scale = 0.5\r\nr_name = tank\r\n");

    // Wiped so that the values checked after Load can only have come from the file.
    number = 0;
    fraction = 0;
    word[0] = '\0';
    vars.Load("game.cfg");
    EXPECT_EQ(vars.Loaded, 1);
    EXPECT_EQ(number, 7);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    EXPECT_STREQ(word, "tank");

    // A whole number is written without a decimal point, as "1".
    fraction = 1.0f;
    vars.Save("game.cfg");
    EXPECT_NE(ReadAll(dir / "game.cfg").find("r_scale = 1\r\n"), std::string::npos);
}

TEST_F(VarsTest, ReaderIsTolerantButKeepsDefaultsForBadLines) {
    ZKVars vars;
    vars.Register("x", ZK_VAR_FLOAT, &fraction, "");
    vars.Register("n", ZK_VAR_INTEGER, &number, "");
    vars.Register("w", ZK_VAR_STRING, word, "");
    const struct {
        const char* file;
        float x;
        int n;
        const char* w;
    } cases[] = {
        {"x = 1.5\n", 1.5f, -1, "keep"},
        {"x= 1.5\n", -1.0f, -1, "keep"},                  // no blank before "="
        {"x   =    2.25\r\nn = 3\r\n", 2.25f, 3, "keep"}, // CRLF from Windows
        {"\nunknown = 5\nn = 010\n", -1.0f, 8, "keep"},   // %i reads octal
        {"n = 0x10\nw = two words\n", -1.0f, 16, "two"},
        {"n = abc\nx = \n", -1.0f, -1, "keep"},
        {"X = 4\nN = 9\nW = Mixed\n", 4.0f, 9, "Mixed"}, // names in another case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Values no case writes, so -1 or "keep" in the table means that the line left the
        // variable untouched. In "w = two words" the value ends at the blank.
        fraction = -1.0f;
        number = -1;
        std::snprintf(word, sizeof word, "%s", "keep");
        WriteAll(dir / "s.cfg", c.file);
        vars.Load("s.cfg");
        EXPECT_FLOAT_EQ(fraction, c.x);
        EXPECT_EQ(number, c.n);
        EXPECT_STREQ(word, c.w);
    }
}

TEST_F(VarsTest, TextValuesAreCutTo255Characters) {
    ZKVars vars;
    // The last 8 bytes lie past the 256 a text variable may fill and must keep their 'G'.
    char guarded[256 + 8];
    std::memset(guarded, 'G', sizeof guarded);
    vars.Register("w", ZK_VAR_STRING, guarded, "");
    const std::string longWord(400, 'a');
    WriteAll(dir / "s.cfg", "w = " + longWord + "\n");
    vars.Load("s.cfg");
    // A settings line holds at most 254 characters: "w = " and 250 of the value.
    EXPECT_EQ(std::strlen(guarded), 250u);
    EXPECT_EQ(std::string(guarded + 256, 8), "GGGGGGGG");
    // Set does not go through a settings line, so here the variable's own limit of 255 applies
    // instead of the 250 above.
    vars.Set("w", longWord.c_str());
    EXPECT_EQ(std::strlen(guarded), 255u);
    vars.Find("w")->SetString(longWord.c_str());
    EXPECT_EQ(std::strlen(guarded), 255u);
    EXPECT_EQ(std::string(guarded + 256, 8), "GGGGGGGG");
}

TEST_F(VarsTest, SetParsesByType) {
    ZKVars vars;
    vars.Register("n", ZK_VAR_INTEGER, &number, "");
    vars.Register("x", ZK_VAR_FLOAT, &fraction, "");
    vars.Set("n", "42");
    vars.Set("x", "0.25");
    // Text that is not a number keeps the 42 set before, and an unknown name is ignored.
    vars.Set("n", "not a number");
    vars.Set("missing", "1");
    EXPECT_EQ(number, 42);
    EXPECT_FLOAT_EQ(fraction, 0.25f);
}

TEST_F(VarsTest, MissingFileFallsBackToDefaultCfgThenFails) {
    ZKVars vars;
    vars.Register("n", ZK_VAR_INTEGER, &number, "");
    WriteAll(dir / "default.cfg", "n = 5\n");
    vars.Load("absent.cfg");
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(g_fatal.empty());

    // With the fallback gone as well, the load has to report a fatal error and leave Loaded at 0.
    fs::remove(dir / "default.cfg");
    ZKVars other;
    other.Load("absent.cfg");
    // Compared with current_path() because dir may name the same folder through a symbolic link.
    EXPECT_EQ(g_fatal, "Cannot find default.cfg|" + fs::current_path().string());
    EXPECT_EQ(other.Loaded, 0);
}

TEST_F(VarsTest, SaveWithNoVariablesCreatesNoFile) {
    ZKVars vars;
    // The folder is new for this test, so a file found there could only have come from this call.
    vars.Save("empty.cfg");
    EXPECT_FALSE(fs::exists(dir / "empty.cfg"));
}

} // namespace

} // namespace VarsTestFile
