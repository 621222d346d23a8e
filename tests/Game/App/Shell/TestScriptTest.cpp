// The test script a running game carries out, step by step in one process:
// waits count frames, two programs meet through touch and waitfile, a press
// waits for its element, a line that cannot be read or run ends the script
// with an error in the main log, and the state report comes a frame after
// its step started.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Shell/BL_TestScript.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Game/Foundation/UserFolders.h"
#include "Support/VeltaraProcess.h"
#include "Window/Window.h"

namespace {

using Zelkor::ZK;
namespace fs = std::filesystem;

// The steps run only with a game window: the test gives them one.
class TestScriptTest : public testing::Test {
protected:
    // RegisterClassA fails when an earlier test in the same process has already registered the
    // class. The result is ignored because CreateWindowExA then finds the class from that first
    // call. Without WS_VISIBLE the window stays off the screen.
    TestScriptTest() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "TestScript";
        RegisterClassA(&wc);
        ZK.WindowHandle = CreateWindowExA(0, "TestScript", "script", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                          64, nullptr, nullptr, nullptr, nullptr);
    }
    // The script's state is static and would carry over into the next test, so it is reset first,
    // while the window still exists. Clearing the handle keeps ZK from holding a destroyed window.
    ~TestScriptTest() override {
        BLTestScript::Reset();
        DestroyWindow(ZK.WindowHandle);
        ZK.WindowHandle = nullptr;
    }
    std::string In(const std::string& name) const { return Folders.Temp.Path + "/" + name; }
    // BLTestScript::Load takes a path, so the text goes through a real file; a second Load in one
    // test writes to the same name.
    void Load(const std::string& text) {
        TempFolder::Write(In("script.txt"), text);
        BLTestScript::Load(In("script.txt"));
    }
    // One call of BLTestScript::Run stands for one game frame, so the tests can count frames
    // exactly.
    static void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            BLTestScript::Run();
    }
    // The logs are closed first so that buffered text reaches the file. Tests call this repeatedly
    // and expect later messages too, so logging must be able to go on after a close.
    std::string MainLog() const {
        BL_Util::CloseGameLogs();
        return ReadWholeFile(Folders.State() + "main_log.txt");
    }

    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so paths from In hold for the whole test.
    UserFolders Folders;
};

TEST_F(TestScriptTest, WaitCountsFramesAndTwoProgramsMeetThroughFiles) {
    // The comment and the blank line cost no frame: wait 3 uses frames 1 to 4 and touch runs in
    // frame 5.
    Load("# a comment\n\nwait 3\ntouch " + In("one") + "\nwaitfile " + In("two") + "\nlog met\n");
    Run(4);
    EXPECT_FALSE(fs::exists(In("one"))) << "the wait takes three frames and the one it ends in";
    Run(1);
    EXPECT_TRUE(fs::exists(In("one")));
    Run(20);
    EXPECT_TRUE(BLTestScript::Active()) << "waitfile waits";
    TempFolder::Write(In("two"), "");
    // One frame lets waitfile find the file and one runs log, the last step, which leaves the
    // script inactive.
    Run(2);
    EXPECT_FALSE(BLTestScript::Active());
    EXPECT_NE(MainLog().find("Script: met"), std::string::npos);
}

TEST_F(TestScriptTest, APressWaitsUntilItsElementIsShown) {
    ZK.GUI.WindowCreate("menu");
    Zelkor::ZKGUICheckbox* late = ZK.GUI.CheckboxCreate("Late", "", "", "", 10, 20, 30, 40, 10, 0);
    ASSERT_NE(late, nullptr);
    late->Visible = 0;
    // Ticked starts at 1 so that the untick after the press has something to change.
    late->Ticked = 1;
    Load("press Late\nuntick Late\n");
    Run(10);
    EXPECT_TRUE(BLTestScript::Active());
    EXPECT_EQ(MainLog().find("pressing"), std::string::npos) << "nothing to press yet";
    late->Visible = 1;
    // Frame 1 finds the element and frames 2 to 4 click it, so untick runs in frame 5, the second
    // of the two frames below.
    Run(3);
    EXPECT_EQ(late->Ticked, 1) << "the click takes three frames after the one that found it";
    Run(2);
    EXPECT_EQ(late->Ticked, 0);
    EXPECT_FALSE(BLTestScript::Active());
    // The press aims at the middle of the element: 10 + 30 / 2 = 25 across and 20 + 40 / 2 = 40
    // down.
    EXPECT_NE(MainLog().find("Script: pressing Late at 25, 40"), std::string::npos);
}

TEST_F(TestScriptTest, ALineThatCannotBeRunEndsTheScriptWithAnError) {
    // Unknown steps and keys, absent arguments, words in place of numbers, a modifier without a
    // key, and values out of range such as pace 1001.
    const char* bad[] = {"wait x",  "wait -1",  "frobnicate 1",  "move 1",     "click a b",
                         "key f13", "press",    "untick",        "touch",      "waitfile",
                         "report",  "until",    "key",           "key ctrl+",  "tap ctrl+zz",
                         "tap",     "rclick 1", "taprclick 1 x", "drag 1 2 3", "steps",
                         "pace",    "pace -1",  "pace 1001"};
    for (const char* line : bad) {
        // The touch behind the bad line shows that the script stops there instead of skipping to
        // the next line; five frames would be enough to reach it.
        Load(std::string(line) + "\ntouch " + In("after") + "\n");
        Run(5);
        EXPECT_FALSE(BLTestScript::Active()) << line;
        EXPECT_FALSE(fs::exists(In("after"))) << line;
        EXPECT_NE(MainLog().find("Script line 1: \"" + std::string(line)), std::string::npos)
            << line;
    }
    BLTestScript::Load(In("missing.txt"));
    EXPECT_FALSE(BLTestScript::Active());
    EXPECT_NE(MainLog().find("missing.txt\" could not be read"), std::string::npos);
}

TEST_F(TestScriptTest, StepsWaitForTheirFileAndRunInItsPlace) {
    Load("steps " + In("more.txt") + "\ntouch " + In("last") + "\n");
    Run(10);
    EXPECT_TRUE(BLTestScript::Active()) << "the file is not there yet";
    // One frame reads the file, the next touches "first", wait 1 takes two more and "last" comes
    // in the fifth, hence the runs of 1, 1 and 3.
    TempFolder::Write(In("more.txt"), "touch " + In("first") + "\n# a comment\nwait 1\n");
    Run(1);
    EXPECT_FALSE(fs::exists(In("first")));
    Run(1);
    EXPECT_TRUE(fs::exists(In("first")));
    EXPECT_FALSE(fs::exists(In("last"))) << "the file's steps come first";
    Run(3);
    EXPECT_TRUE(fs::exists(In("last")));
    EXPECT_FALSE(BLTestScript::Active());
}

// A scenario plays alike however fast the machine draws: while the test
// writes the next steps the game stands still (the report it read still
// holds), and "frameticks" gives every frame the same game time.
TEST_F(TestScriptTest, TheGameWaitsForTheTestsStepsAndFramesCanHaveAFixedTime) {
    // The script is not handed this timer, yet its frameticks step changes it, so the timer must
    // exist before the first Run.
    BLTimer timer;
    timer.m_fSpeed = timer.m_fTargetSpeed = 0.5f;
    Load("frameticks 6\nsteps " + In("more.txt") + "\ntouch " + In("last") + "\n");
    Run(1);
    EXPECT_EQ(timer.m_fForcedFrameTicks, 6.0f);
    Run(3);
    timer.Update();
    EXPECT_EQ(timer.m_fScaledFrameTicks, 0.0f) << "the clock stands while the test thinks";
    EXPECT_EQ(timer.m_fFrameTicks, 6.0f) << "the cameras keep their time";
    TempFolder::Write(In("more.txt"), "frameticks 0\n");
    // This frame only reads the new file. Its frameticks 0 has not run yet, so the update still
    // takes 6 ticks and scales them by the unchanged speed: 6 * 0.5 = 3.
    Run(1);
    timer.Update();
    EXPECT_EQ(timer.m_fSpeed, 0.5f);
    EXPECT_EQ(timer.m_fScaledFrameTicks, 3.0f);
    Run(2);
    EXPECT_EQ(timer.m_fForcedFrameTicks, 0.0f);
    EXPECT_TRUE(fs::exists(In("last")));
    // Ticks beyond a second a frame are no step.
    Load("frameticks 61\ntouch " + In("never") + "\n");
    Run(2);
    EXPECT_FALSE(fs::exists(In("never")));
}

// What a player's hands do, frame by frame: the window messages each run of
// the script leaves for the game to read before its next frame.
struct HandsCase {
    const char* step;
    std::vector<std::string> frames; // the messages of each frame, in order
};

class ScriptHandsTest : public TestScriptTest, public testing::WithParamInterface<HandsCase> {
protected:
    // The messages one frame of the script posted, as "down A", "lup 30,25".
    std::string Messages() {
        std::string text;
        MSG msg;
        // A null window means every window of this thread, and PM_REMOVE empties the queue, so the
        // next call sees only what came after this one.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const int x = LOWORD(msg.lParam), y = HIWORD(msg.lParam);
            char one[64] = "";
            switch (msg.message) {
            case WM_KEYDOWN:
            case WM_KEYUP:
                // Key codes of letters and digits equal their capital ASCII characters, and
                // VK_RETURN is 13, which reads as "\r". Control and shift have no printable
                // character, so they become ^ and +.
                std::snprintf(one, sizeof one, "%s %c", msg.message == WM_KEYDOWN ? "down" : "up",
                              msg.wParam == VK_CONTROL ? '^'
                              : msg.wParam == VK_SHIFT ? '+'
                                                       : static_cast<char>(msg.wParam));
                break;
            case WM_MOUSEMOVE:
                std::snprintf(one, sizeof one, "move %d,%d", x, y);
                break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP: {
                const bool left = msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP;
                const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN;
                std::snprintf(one, sizeof one, "%c%s %d,%d", left ? 'l' : 'r', down ? "down" : "up",
                              x, y);
                break;
            }
            default:
                // This goes on to the next message, so kinds not listed above leave no text and no
                // separator.
                continue;
            }
            text += (text.empty() ? "" : "; ") + std::string(one);
        }
        return text;
    }
};

TEST_P(ScriptHandsTest, EachFrameBringsItsEvents) {
    Load(std::string(GetParam().step) + "\ntouch " + In("after") + "\n");
    // Drops what was queued before the first frame, so that frame 0 is compared with its own
    // messages alone.
    Messages();
    for (std::size_t frame = 0; frame < GetParam().frames.size(); ++frame) {
        BLTestScript::Run();
        EXPECT_EQ(Messages(), GetParam().frames[frame]) << "frame " << frame;
    }
    // A step that took a frame more than its list would still be busy here, and the file would be
    // absent.
    BLTestScript::Run();
    EXPECT_TRUE(fs::exists(In("after"))) << "the step ends with its last frame";
}

// A key step spreads press and release over two frames, while tap does both in one; modifiers go
// down as written and come up in reverse. A drag passes through its midpoint: (10 + 50) / 2 = 30
// and (10 + 40) / 2 = 25.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScriptHandsTest,
    testing::Values(HandsCase{"key return", {"down \r", "up \r"}},
                    HandsCase{"key ctrl+a", {"down ^; down A", "up A; up ^"}},
                    HandsCase{"key Shift+Ctrl+1", {"down +; down ^; down 1", "up 1; up ^; up +"}},
                    HandsCase{"tap ctrl+1", {"down ^; down 1; up 1; up ^"}},
                    HandsCase{"tap s", {"down S; up S"}},
                    HandsCase{"click 10 20", {"move 10,20", "ldown 10,20", "lup 10,20"}},
                    HandsCase{"rclick 30 40", {"move 30,40", "rdown 30,40", "rup 30,40"}},
                    HandsCase{"tapclick 5 6", {"move 5,6", "ldown 5,6; lup 5,6"}},
                    HandsCase{"taprclick 7 8", {"move 7,8", "rdown 7,8; rup 7,8"}},
                    HandsCase{
                        "drag 10 10 50 40",
                        {"move 10,10", "ldown 10,10", "move 30,25", "move 50,40", "lup 50,40"}}));

TEST_F(TestScriptTest, TheReportComesAFrameLaterAndUntilWaitsForItsLine) {
    Load("report " + In("report.txt") + "\nuntil state -1\ntouch " + In("after") +
         "\nuntil state 5\n");
    Run(1);
    EXPECT_FALSE(fs::exists(In("report.txt")));
    Run(1);
    const std::string report = ReadWholeFile(In("report.txt"));
    // Only the lines before "side" are compared; without that word find gives npos and the whole
    // report is compared, which then fails.
    EXPECT_EQ(report.substr(0, report.find("side")), "state -1\nlevel \ntime 0\nnet 0 -1\n")
        << report;
    // The report has just shown state -1, so the first until holds without waiting and three
    // frames are enough to get through the touch.
    Run(3);
    EXPECT_TRUE(fs::exists(In("after")));
    Run(20);
    EXPECT_TRUE(BLTestScript::Active()) << "no interface, so never state 5";
}

} // namespace
