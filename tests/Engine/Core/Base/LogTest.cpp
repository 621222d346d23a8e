// Engine log ring, log line formats, fatal errors and the string utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"

using namespace Zelkor;

namespace LogTestFile {

namespace {

// The log tests replace the platform's debug output, message box and process exit with functions
// that record the call, then check what was recorded. Those functions take no context argument, so
// the records are globals, which SetUp empties before each test. This lets a fatal error be
// followed from its log lines to the box and the exit without ending the test process. The string
// tests at the end need none of this and use no fixture.
std::vector<std::string> g_debugLines;
std::vector<std::string> g_callbackLines;
std::vector<std::string> g_boxes;
// The button AnswerBox reports as pressed. SetUp does not reset it, so a test that changes it puts
// IDIGNORE back.
int g_boxAnswer = IDIGNORE;

void CaptureDebug(const char* text) {
    g_debugLines.emplace_back(text);
}
void CaptureCallback(const std::string& line) {
    g_callbackLines.push_back(line);
}
// Joins caption, text and the decimal style flags with bars, so one string comparison checks all
// three arguments.
int AnswerBox(HWND, const char* text, const char* caption, UINT type) {
    g_boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
    return g_boxAnswer;
}

struct ExitCalled {
    UINT code;
};
// Throwing leaves the engine at the point where the process would have ended, so nothing after the
// exit call runs and the test can catch the code.
void ThrowOnExit(UINT code) {
    throw ExitCalled{code};
}

class LogTest : public ::testing::Test {
protected:
    // Each setter returns the hook it replaces, which TearDown needs to put it back.
    void SetUp() override {
        g_debugLines.clear();
        g_callbackLines.clear();
        g_boxes.clear();
        previousDebug = Platform::SetDebugOutputHook(CaptureDebug);
        previousBox = Platform::SetMessageBoxHook(AnswerBox);
        previousExit = Platform::SetExitHook(ThrowOnExit);
    }
    void TearDown() override {
        Platform::SetDebugOutputHook(previousDebug);
        Platform::SetMessageBoxHook(previousBox);
        Platform::SetExitHook(previousExit);
        // The handler and the log switch belong to the global engine object, so a value left by
        // one test would carry over into the next.
        ZK.RegisterErrorHandler(nullptr);
        ZK.Settings.LogEnabled = 0;
    }
    Platform::DebugOutputHook previousDebug = nullptr;
    Platform::MessageBoxHook previousBox = nullptr;
    Platform::ExitHook previousExit = nullptr;
};

TEST_F(LogTest, KeepsTheLast1000LinesOldestFirstCutTo79) {
    ZKLog log;
    log.DebugOutput = 0;
    log.SetCallback(CaptureCallback);
    for (int i = 0; i < 1001; ++i)
        log.AddString(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(log.NumLines, 1000);
    EXPECT_STREQ(log.GetString(0), "line 1");
    EXPECT_STREQ(log.GetString(999), "line 1000");
    EXPECT_EQ(log.GetString(1000), nullptr);
    EXPECT_EQ(log.GetString(-1), nullptr);
    EXPECT_EQ(g_callbackLines.size(), 1001u);
    // Callers read the public table too: it is oldest first like GetString.
    EXPECT_STREQ(log.Lines[0], "line 1");
    EXPECT_STREQ(log.Lines[999], "line 1000");

    // Only the stored copy is cut: of 100 characters the table keeps 79, while the callback and
    // the debug output get them all. The table is full, so the new line is again at index 999.
    const std::string longLine(100, 'x');
    log.DebugOutput = 1;
    log.AddString(longLine.c_str());
    EXPECT_EQ(std::strlen(log.GetString(999)), 79u);
    EXPECT_EQ(g_callbackLines.back(), longLine);
    ASSERT_FALSE(g_debugLines.empty());
    EXPECT_EQ(g_debugLines.back(), longLine + "\n"); // the debug output keeps it whole

    // The table had wrapped by now, so clearing must also make the next line land at index 0, both
    // in GetString and in the public table.
    log.Clear();
    EXPECT_EQ(log.NumLines, 0);
    log.AddString("after clear");
    EXPECT_STREQ(log.GetString(0), "after clear");
    EXPECT_STREQ(log.Lines[0], "after clear");
    EXPECT_EQ(g_callbackLines.back(), "after clear"); // the callback stays set
}

// A newline is added only when the text does not already end with one: "ends with one\n" is not
// doubled, and the empty text becomes a bare newline. The stored line never gains one.
TEST_F(LogTest, EveryLineReachesTheDebugOutputOnALineOfItsOwn) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"Game root dir: /opt/g/", "Game root dir: /opt/g/\n"},
        {"Running Script: autoexec.cfg", "Running Script: autoexec.cfg\n"},
        {"ends with one\n", "ends with one\n"},
        {"", "\n"},
    };
    ZKLog log;
    for (const auto& c : cases) {
        g_debugLines.clear();
        log.AddString(c.text);
        ASSERT_EQ(g_debugLines.size(), 1u) << c.text;
        EXPECT_EQ(g_debugLines[0], c.written);
        EXPECT_STREQ(log.GetString(log.NumLines - 1), c.text) << "the table keeps the text";
    }
}

TEST_F(LogTest, LogMessageWritesTheLevelPrefixes) {
    const struct {
        int level;
        const char* expected;
    } cases[] = {
        {0, "VX: (INFO) 2 suitable device(s) found\n"},
        {1, "VX: (WARNING) 2 suitable device(s) found\n"},
        {2, "VX: (ERROR) 2 suitable device(s) found\n"},
    };
    for (const auto& c : cases) {
        g_debugLines.clear();
        ZK.LogMessage(c.level, "%i suitable device(s) found", 2);
        ASSERT_EQ(g_debugLines.size(), 1u);
        EXPECT_EQ(g_debugLines[0], c.expected);
    }
    g_debugLines.clear();
    ZK.LogMessage(3, "File: %s\nLine: %d\nError: %s\n", "..\\..\\Core\\ZK_Engine", 1235, "E");
    ASSERT_EQ(g_debugLines.size(), 1u);
    // A search rather than a full comparison, so this level's test does not fix what may stand
    // before or after the message.
    EXPECT_NE(g_debugLines[0].find("File: ..\\..\\Core\\ZK_Engine\nLine: 1235\nError: E\n"),
              std::string::npos);
    // The log table is not written by LogMessage.
    EXPECT_EQ(ZK.Log.NumLines, 0);
}

// The bound of 1100 leaves room for a prefix and a newline around the cut text, without fixing the
// exact length.
TEST_F(LogTest, LongMessagesAreCutNotOverrun) {
    const std::string huge(5000, 'y');
    ZK.LogMessage(0, "%s", huge.c_str());
    ASSERT_EQ(g_debugLines.size(), 1u);
    EXPECT_LT(g_debugLines[0].size(), 1100u);
}

// SetUp does not empty this one; the test that uses it does so itself.
std::vector<std::string> g_handled;
void Handler(const char* text, const char* caption) {
    g_handled.push_back(std::string(text) + "/" + caption);
}

TEST_F(LogTest, FatalErrorWithAHandlerShowsNoBox) {
    g_handled.clear();
    ZK.Settings.LogEnabled = 1;
    ZK.RegisterErrorHandler(Handler);
    ZK.FatalError("Cannot find default.cfg", "/tmp");
    // Handler puts a slash between text and caption, and the caption "/tmp" begins with another,
    // hence the two slashes.
    EXPECT_EQ(g_handled, std::vector<std::string>{"Cannot find default.cfg//tmp"});
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_EQ(g_debugLines.size(), 1u);
    EXPECT_NE(g_debugLines[0].find("Cannot find default.cfg /tmp"), std::string::npos);
}

// How many debug lines existed when the box opened, which is what proves the order of logging and
// box.
std::size_t g_linesAtBox = 0;
int CountLinesAtBox(HWND, const char*, const char*, UINT) {
    g_linesAtBox = g_debugLines.size();
    return IDIGNORE;
}

TEST_F(LogTest, FatalErrorWithoutAHandlerLogsBeforeTheBox) {
    ZK.Settings.LogEnabled = 1;
    // Replaces the fixture's box hook for this test. TearDown still restores the right one,
    // because the original was saved in SetUp.
    Platform::SetMessageBoxHook(CountLinesAtBox);
    g_linesAtBox = 0;
    ZK.FatalError("Clear failed", "ZK_SetMode");
    ASSERT_EQ(g_debugLines.size(), 2u);
    // Both lines, including the shutdown warning, were out before the box opened.
    EXPECT_EQ(g_linesAtBox, 2u);
    EXPECT_NE(g_debugLines[0].find("Clear failed ZK_SetMode"), std::string::npos);
    EXPECT_EQ(g_debugLines[1], "VX: (WARNING) Shutting down Vexlon Engine\n");
}

TEST_F(LogTest, FatalErrorRetryReturnsAndAbortShutsDownAndExits) {
    // With Retry the call simply returns; the second half of the test shows that Abort does not.
    g_boxAnswer = IDRETRY;
    ZK.FatalError("text", "caption");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "caption|text|" + std::to_string(MB_ABORTRETRYIGNORE | MB_ICONERROR |
                                                           MB_SYSTEMMODAL | MB_SETFOREGROUND));

    // Something for Shutdown to remove, so that an empty texture list afterwards shows it ran
    // before the exit.
    ZK.CreateResource("doomed", ZK_RESOURCE_TEXTURE);
    g_boxAnswer = IDABORT;
    UINT exitCode = 0;
    try {
        ZK.FatalError("text", "caption");
        FAIL() << "Abort must end the process";
    } catch (const ExitCalled& exit) {
        exitCode = exit.code;
    }
    EXPECT_EQ(exitCode, 1u);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0); // Shutdown ran first
    g_boxAnswer = IDIGNORE;
}

TEST(StringTest, BoundedCopiesNeverOverrun) {
    ZKString s;
    // The calls are told the size is 8; the four extra bytes keep their 'G' only if nothing is
    // written past that size.
    char buffer[8 + 4];
    std::memset(buffer, 'G', sizeof buffer);
    s.Copy(buffer, 8, "a text longer than eight");
    EXPECT_EQ(std::strlen(buffer), 7u);
    EXPECT_EQ(std::string(buffer + 8, 4), "GGGG");
    s.Copy(buffer, 8, "abc");
    // "abc" and "defghij" would make 10 characters; 7 fit beside the terminator.
    s.Cat(buffer, 8, "defghij");
    EXPECT_EQ(std::strlen(buffer), 7u);
    EXPECT_EQ(std::string(buffer + 8, 4), "GGGG");
    s.Format(buffer, 8, "%d-%s", 12345, "xyz");
    EXPECT_EQ(std::strlen(buffer), 7u);
    EXPECT_EQ(std::string(buffer + 8, 4), "GGGG");
    s.NCopy(buffer, 8, "abcdef", 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST(StringTest, SplitPathAndCase) {
    ZKString s;
    char drive[4], dir[64], name[32], ext[16];
    s.SplitPath("C:\\dir\\name.ext", drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext,
                sizeof ext);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(dir, "\\dir\\");
    EXPECT_STREQ(name, "name");
    EXPECT_STREQ(ext, ".ext");
    // The buffers still hold the parts of the first path, so this also shows that a missing part
    // is overwritten with an empty string.
    s.SplitPath("name", drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "name");
    EXPECT_STREQ(ext, "");
    char text[] = "MiXeD";
    s.ToUpper(text, sizeof text);
    EXPECT_STREQ(text, "MIXED");
    s.ToLower(text, sizeof text);
    EXPECT_STREQ(text, "mixed");
}

TEST(StringTest, CyrillicRoundTripThroughTheAnsiCodePage) {
    ZKString s;
    // The literal is converted to code page 1251 first, since ToUnicode is tested on ANSI text.
    const std::string ansi = Platform::Utf8ToCp1251("Игра уже запущена");
    wchar_t wide[64];
    ASSERT_GT(s.ToUnicode(ansi.c_str(), wide, 64), 0);
    EXPECT_EQ(std::wstring(wide), L"Игра уже запущена");
    char back[64];
    ASSERT_GT(s.ToASCII(wide, back, sizeof back), 0);
    EXPECT_EQ(std::string(back), ansi);

    std::wstring converted;
    s.string2wstring(converted, ansi);
    EXPECT_EQ(converted, L"Игра уже запущена");
    const std::string longText(5000, 'z'); // beyond the 2048-character buffer
    // The string still holds the previous result, so a size of exactly 5000 also shows that the
    // text is replaced, not appended.
    s.string2wstring(converted, longText);
    EXPECT_EQ(converted.size(), 5000u);
}

} // namespace

} // namespace LogTestFile
