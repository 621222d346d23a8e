// The test script a running game carries out, step by step in one process:
// waits count frames, two programs meet through touch and waitfile, a press
// waits for its element, a line that cannot be read or run ends the script
// with an error in the main log, and the state report comes a frame after
// its step started.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "App/Shell/BL_TestScript.h"
#include "App/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Game/App/UserFolders.h"
#include "Support/VeltaraProcess.h"
#include "Window/Window.h"

namespace {

using Zelkor::ZK;
namespace fs = std::filesystem;

// The steps run only with a game window: the test gives them one.
class TestScriptTest : public testing::Test {
protected:
    TestScriptTest() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "TestScript";
        RegisterClassA(&wc);
        ZK.WindowHandle = CreateWindowExA(0, "TestScript", "script", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                          64, nullptr, nullptr, nullptr, nullptr);
    }
    ~TestScriptTest() override {
        BLTestScript::Reset();
        DestroyWindow(ZK.WindowHandle);
        ZK.WindowHandle = nullptr;
    }
    std::string In(const std::string& name) const { return Folders.Temp.Path + "/" + name; }
    void Load(const std::string& text) {
        TempFolder::Write(In("script.txt"), text);
        BLTestScript::Load(In("script.txt"));
    }
    static void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            BLTestScript::Run();
    }
    std::string MainLog() const {
        BL_Util::CloseGameLogs();
        return ReadWholeFile(Folders.State() + "main_log.txt");
    }

    UserFolders Folders;
};

TEST_F(TestScriptTest, WaitCountsFramesAndTwoProgramsMeetThroughFiles) {
    Load("# a comment\n\nwait 3\ntouch " + In("one") + "\nwaitfile " + In("two") + "\nlog met\n");
    Run(4);
    EXPECT_FALSE(fs::exists(In("one"))) << "the wait takes three frames and the one it ends in";
    Run(1);
    EXPECT_TRUE(fs::exists(In("one")));
    Run(20);
    EXPECT_TRUE(BLTestScript::Active()) << "waitfile waits";
    TempFolder::Write(In("two"), "");
    Run(2);
    EXPECT_FALSE(BLTestScript::Active());
    EXPECT_NE(MainLog().find("Script: met"), std::string::npos);
}

TEST_F(TestScriptTest, APressWaitsUntilItsElementIsShown) {
    ZK.GUI.WindowCreate("menu");
    Zelkor::ZKGUICheckbox* late = ZK.GUI.CheckboxCreate("Late", "", "", "", 10, 20, 30, 40, 10, 0);
    ASSERT_NE(late, nullptr);
    late->Visible = 0;
    late->Ticked = 1;
    Load("press Late\nuntick Late\n");
    Run(10);
    EXPECT_TRUE(BLTestScript::Active());
    EXPECT_EQ(MainLog().find("pressing"), std::string::npos) << "nothing to press yet";
    late->Visible = 1;
    Run(3);
    EXPECT_EQ(late->Ticked, 1) << "the click takes three frames after the one that found it";
    Run(2);
    EXPECT_EQ(late->Ticked, 0);
    EXPECT_FALSE(BLTestScript::Active());
    EXPECT_NE(MainLog().find("Script: pressing Late at 25, 40"), std::string::npos);
}

TEST_F(TestScriptTest, ALineThatCannotBeRunEndsTheScriptWithAnError) {
    const char* bad[] = {"wait x",  "wait -1", "frobnicate 1", "move 1", "click a b",
                         "key f13", "press",   "untick",       "touch",  "waitfile",
                         "report",  "until",   "key"};
    for (const char* line : bad) {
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

TEST_F(TestScriptTest, TheReportComesAFrameLaterAndUntilWaitsForItsLine) {
    Load("report " + In("report.txt") + "\nuntil state -1\ntouch " + In("after") +
         "\nuntil state 5\n");
    Run(1);
    EXPECT_FALSE(fs::exists(In("report.txt")));
    Run(1);
    const std::string report = ReadWholeFile(In("report.txt"));
    EXPECT_EQ(report.substr(0, report.find("side")), "state -1\nlevel \nnet 0 -1\n") << report;
    Run(3);
    EXPECT_TRUE(fs::exists(In("after")));
    Run(20);
    EXPECT_TRUE(BLTestScript::Active()) << "no interface, so never state 5";
}

} // namespace
