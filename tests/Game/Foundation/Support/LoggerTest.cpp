#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Game/Foundation/UserFolders.h"
#include "System/Win32.h"

namespace LoggerTestFile {

namespace {

// Single digits are deliberate: 5 and 9 must come out padded, as 14:05:09.
void FixedClock(unsigned& h, unsigned& m, unsigned& s) {
    h = 14;
    m = 5;
    s = 9;
}

// Counted by the hook, which is a plain function and cannot reach the fixture. SetUp resets it for
// each test.
int Boxes = 0;
int CountBox(HWND, const char*, const char*, UINT) {
    ++Boxes;
    return IDOK;
}

std::string Text(const std::string& path) {
    const auto bytes = TempFolder::Read(path);
    return std::string(bytes.begin(), bytes.end());
}

class LoggerTest : public testing::Test {
protected:
    void SetUp() override {
        // Earlier tests may have written to the game's logs, which live until
        // closed: the shared window's count starts from no logger at all.
        BL_Util::CloseGameLogs();
        // Both setters return the hook they replace. TearDown puts these back, since the hooks
        // would otherwise stay in force for later tests in the same process.
        PreviousClock = Logger_t::SetClock(FixedClock);
        PreviousBox = Platform::SetMessageBoxHook(CountBox);
        Boxes = 0;
    }
    void TearDown() override {
        Logger_t::SetClock(PreviousClock);
        Platform::SetMessageBoxHook(PreviousBox);
    }
    TempFolder Folder;
    Logger_t::ClockFunction PreviousClock = nullptr;
    Platform::MessageBoxHook PreviousBox = nullptr;
};

TEST_F(LoggerTest, LinesCarryTheLevelNameAndTheTime) {
    const struct {
        unsigned Level;
        const char* Line;
    } cases[] = {
        {Logger_t::LevelMessage, "Message [14:05:09]: X 3\n"},
        {Logger_t::LevelSysMessage, "SysMessage [14:05:09]: X 3\n"},
        {Logger_t::LevelWarning, "Warning [14:05:09]: X 3\n"},
        {Logger_t::LevelError, "Erorr [14:05:09]: X 3\n"},
    };
    for (const auto& c : cases) {
        {
            // Each round reuses log.txt. Creating a logger empties the file, so it holds exactly
            // one line when compared.
            Logger_t log("log.txt");
            log.Write(c.Level, "X %d", 3);
        }
        EXPECT_EQ(Text("log.txt"), c.Line);
    }
}

TEST_F(LoggerTest, MaskedLevelsWriteNothingAnywhere) {
    {
        Logger_t log("log.txt");
        // The mask is tested before any output is chosen: the warning reaches neither the file nor
        // the message box, and only the later error is written.
        log.m_nLevelMask = Logger_t::LevelError;
        log.WriteTo(Logger_t::OutFile | Logger_t::OutMessageBox, Logger_t::LevelWarning, "hidden");
        log.WriteTo(0, Logger_t::LevelError, "no outputs");
        log.Error("shown %s", "here");
    }
    EXPECT_EQ(Text("log.txt"), "Erorr [14:05:09]: shown here\n");
    EXPECT_EQ(Boxes, 0);
}

TEST_F(LoggerTest, CriticalErrorWritesThenThrowsTheLine) {
    Logger_t log("log.txt");
    // A critical error goes to its outputs first and throws afterwards, with the complete
    // formatted line, line feed included, as the exception text. The file is read while the logger
    // still lives, so the line must already be on disk by then.
    try {
        log.WriteTo(Logger_t::OutFile | Logger_t::OutMessageBox, Logger_t::LevelCriticalError,
                    "Wav %s not found", "boom.wav");
        FAIL() << "no exception";
    } catch (const Exception_e& e) {
        EXPECT_STREQ(e.What(), "CriticalError [14:05:09]: Wav boom.wav not found\n");
    }
    EXPECT_EQ(Text("log.txt"), "CriticalError [14:05:09]: Wav boom.wav not found\n");
    EXPECT_EQ(Boxes, 1);
    // Asking for the stream output when no stream was given throws, even for an ordinary message.
    try {
        log.WriteTo(Logger_t::OutStream, Logger_t::LevelMessage, "x");
        FAIL() << "no exception";
    } catch (const Exception_e& e) {
        EXPECT_STREQ(e.What(), "Logger_t: Object std::ostream isn't specified, but used!");
    }
}

TEST_F(LoggerTest, FilesAreEmptiedOnCreationAndLongLinesCut) {
    TempFolder::Write("log.txt", "old text\n");
    {
        Logger_t log("log.txt");
        log.Message("%s", std::string(5000, 'a').c_str());
    }
    const std::string text = Text("log.txt");
    // The limit covers the whole line: 20 characters of prefix, 1002 of the 5000 letters and the
    // closing line feed make 1023. The line feed survives the cut, so the next line would still
    // start on its own.
    ASSERT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.rfind("Message [14:05:09]: aaa", 0), 0u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("old"), std::string::npos);
}

TEST_F(LoggerTest, TwoThreadsNeverInterleaveALine) {
    {
        Logger_t log("log.txt");
        auto writer = [&log](char c) {
            const std::string body(200, c);
            for (int i = 0; i < 300; ++i)
                log.Message("%s", body.c_str());
        };
        std::thread a(writer, 'a'), b(writer, 'b');
        // The threads hold the logger by reference, so both must finish before the scope destroys
        // it.
        a.join();
        b.join();
    }
    const std::string text = Text("log.txt");
    std::size_t start = 0, lines = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        // The colons in the time have no space after them, so the first ": " ends the prefix. The
        // rest must be 200 copies of one letter; a mixed line would fail here.
        const std::string body = line.substr(line.find(": ") + 2);
        EXPECT_EQ(body, std::string(200, body[0]));
        start = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 600u);
}

TEST_F(LoggerTest, WindowTextTurnsBareLineFeedsIntoPairs) {
    EXPECT_EQ(WindowLogger_t::ToWindowText("a\nb"), "a\r\nb");
    EXPECT_EQ(WindowLogger_t::ToWindowText("a\r\nb"), "a\r\nb");
    EXPECT_EQ(WindowLogger_t::ToWindowText("\n"), "\r\n");
    Logger_t log("log.txt");
    log.WriteTo(Logger_t::OutWindow | Logger_t::OutSharedWindow, Logger_t::LevelWarning,
                "one\ntwo");
    EXPECT_EQ(log.GetWindow()->GetText(), "Warning [14:05:09]: one\r\ntwo\r\n");
    EXPECT_EQ(g_SharedWindowLogger->GetText(), "Warning [14:05:09]: one\r\ntwo\r\n");
    // Writing creates the window but leaves it hidden. Text logged while it is hidden is kept and
    // appears once it is shown again.
    EXPECT_TRUE(log.GetWindow()->HasWindow());
    EXPECT_FALSE(log.GetWindow()->IsVisible());
    log.GetWindow()->Show(true);
    EXPECT_TRUE(log.GetWindow()->IsVisible());
    log.GetWindow()->Show(false);
    log.WriteTo(Logger_t::OutWindow, Logger_t::LevelMessage, "later");
    log.GetWindow()->Show(true);
    EXPECT_NE(log.GetWindow()->GetText().find("Message [14:05:09]: later\r\n"), std::string::npos);
}

TEST_F(LoggerTest, OneSharedWindowOutputWhileAnyLoggerLives) {
    // Holds only because SetUp closed the game's logs, which count as loggers too.
    EXPECT_EQ(g_LoggerCount, 0);
    auto* a = new Logger_t("a.txt");
    WindowLogger_t* shared = g_SharedWindowLogger;
    ASSERT_NE(shared, nullptr);
    auto* b = new Logger_t("b.txt");
    EXPECT_EQ(g_SharedWindowLogger, shared);
    a->WriteTo(Logger_t::OutSharedWindow | Logger_t::OutWindow, Logger_t::LevelMessage, "x");
    b->WriteTo(Logger_t::OutWindow, Logger_t::LevelMessage, "y");
    // One window for each logger plus the shared one. The shared window belongs to no single
    // logger: it outlives the first and goes with the last, after which the saved pointer must not
    // be used.
    EXPECT_EQ(WindowLogger_t::LiveWindows(), 3);
    delete a;
    EXPECT_EQ(g_SharedWindowLogger, shared);
    delete b;
    EXPECT_EQ(g_SharedWindowLogger, nullptr);
    EXPECT_EQ(g_LoggerCount, 0);
    EXPECT_EQ(WindowLogger_t::LiveWindows(), 0);
}

TEST(GameLogsTest, LiveInTheUserStateFolder) {
    UserFolders folders;
    folders.UseSourceRoot();
    BL_Util::GetMainLog().Warning("w %d", 1);
    BL_Util::GetPathLog().Message("p");
    BL_Util::GetSoundLog().Error("s");
    {
        // The network log belongs to the services object, so the scope ends its life before the
        // files are read. CloseGameLogs does the same for the other three.
        BLAppServices services;
        services.GetNetworkLog().Message("n");
    }
    BL_Util::CloseGameLogs();
    EXPECT_NE(Text(folders.State() + "main_log.txt").find("]: w 1\n"), std::string::npos);
    EXPECT_NE(Text(folders.State() + "path_log.txt").find("]: p\n"), std::string::npos);
    EXPECT_NE(Text(folders.State() + "sound_log.txt").find("]: s\n"), std::string::npos);
    EXPECT_NE(Text(folders.State() + "network_log.txt").find("]: n\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folders.State() + "network_stats.txt"));
    // The state folder must be open to its owner alone, mode 0700. The mask leaves out the special
    // bits, which are not part of the check.
    EXPECT_EQ(std::filesystem::status(folders.State()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

} // namespace

} // namespace LoggerTestFile
