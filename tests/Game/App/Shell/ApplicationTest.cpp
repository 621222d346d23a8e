// The framework: command lines and their switches, the program's arguments,
// the screen-size rules on a fake desktop, the window messages, the editor's
// frame throttle and the relaunch.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "App/Shell/BL_WinMain.h"
#include "App/Shell/ZK_Application.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32Process.h"
#include "Game/Foundation/UserFolders.h"

using Zelkor::ZK;

namespace {

// One command line with its expected split and network mode: 0 for neither switch, 1 for the
// server, 2 for a connection to Address.
struct CommandLineCase {
    const char* Line;
    std::vector<std::string> Arguments;
    int Mode;
    const char* Address;
};

TEST(CommandLineTest, SplitsAndFindsTheNetworkSwitches) {
    // The server switch wins over a connect switch before it, and the address is then left empty.
    // An address ends at the next space, and "/connect=" with nothing after it still selects mode
    // 2.
    const CommandLineCase cases[] = {
        {"\"/opt/game/bin/Veltara\"", {"/opt/game/bin/Veltara"}, 0, ""},
        {"\"/opt/game/bin/Veltara\" /SERVER", {"/opt/game/bin/Veltara", "/SERVER"}, 1, ""},
        {"\"/opt/game/bin/Veltara\" /connect=1.2.3.4 /Server",
         {"/opt/game/bin/Veltara", "/connect=1.2.3.4", "/Server"},
         1,
         ""},
        {"\"/opt/game/bin/Veltara\" /connect=1.2.3.4 level03",
         {"/opt/game/bin/Veltara", "/connect=1.2.3.4", "level03"},
         2,
         "1.2.3.4"},
        {"\"/opt/game/bin/Veltara\" /connect=", {"/opt/game/bin/Veltara", "/connect="}, 2, ""},
        {"\"/opt/my games/bin/Veltara\" -console",
         {"/opt/my games/bin/Veltara", "-console"},
         0,
         ""},
        {"C:\\Games\\Veltara.exe level05", {"C:\\Games\\Veltara.exe", "level05"}, 0, ""},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        const SplitArguments& split = SplitCommandLine(c.Line);
        ASSERT_EQ(split.Argc, static_cast<int>(c.Arguments.size()));
        for (int i = 0; i < split.Argc; ++i)
            EXPECT_EQ(split.Argv[i], c.Arguments[i]);
        // The starting "x" shows that the address is cleared even where no connect switch is
        // found.
        std::string address = "x";
        // The parser is given the line in lower case, which is why "/SERVER" and "/Server" both
        // count.
        EXPECT_EQ(ZKApplication::ParseNetworkSwitches(BL_Util::ToLower(c.Line), &address), c.Mode);
        EXPECT_EQ(address, c.Address);
    }
}

TEST(CommandLineTest, KeepsAtMostThirtyTwoEntriesAndALineOf1022Characters) {
    std::string line = "\"/bin/Veltara\"";
    for (int i = 0; i < 40; ++i)
        line += " a" + std::to_string(i);
    // The line has 41 entries, the program and 40 arguments; those past the 32nd are dropped.
    EXPECT_EQ(SplitCommandLine(line.c_str()).Argc, 32);
    const std::string longLine = "\"/bin/Veltara\" " + std::string(3000, 'x');
    const SplitArguments& split = SplitCommandLine(longLine.c_str());
    ASSERT_EQ(split.Argc, 2);
    // The quoted program and its space take 15 characters, which leaves 1022 - 15 = 1007 of the
    // 3000. The cut argument is kept in its shortened form, not dropped.
    EXPECT_EQ(std::string(split.Argv[1]).size(), 1022u - std::string("\"/bin/Veltara\" ").size());
}

// Entries that contain a space are put in quotes, so that splitting the line again gives the same
// entries; "-console" stays bare.
TEST(CommandLineTest, MakesAQuotedWindowsLine) {
    EXPECT_EQ(MakeCommandLine({"/a b/Veltara", "-console", "x y"}),
              "\"/a b/Veltara\" -console \"x y\"");
}

// Arguments begins with the program's own path, as argv does.
struct ArgumentCase {
    std::vector<std::string> Arguments;
    const char* Level;
    bool MainMenu;
    bool Console;
};

TEST(ProgramArgumentsTest, ChooseTheLevelTheMainMenuFlagAndTheConsole) {
    // Only the first argument after the program counts, so "-console" behind a level name has no
    // effect. The main menu flag needs the exact lower-case "mainmenu": "MainMenu" is taken as a
    // level's name and leaves the flag off.
    const ArgumentCase cases[] = {
        {{"/g/bin/Veltara"}, "mainmenu", true, false},
        {{"/g/bin/Veltara", "-console"}, "mainmenu", true, true},
        {{"/g/bin/Veltara", "MainMenu"}, "MainMenu", false, false},
        {{"/g/bin/Veltara", "level03", "-console"}, "level03", false, false},
        {{"/g/bin/Veltara", "mainmenu"}, "mainmenu", true, false},
    };
    for (const ArgumentCase& c : cases) {
        UserFolders folders;
        // The application must exist before the arguments are applied, because the console switch
        // ends up in its m_bConsoleEnabled.
        BLGameApplication app;
        g_GameSettings.SetRootFromProgramPath("/g/bin/Veltara");
        ApplyProgramArguments(c.Arguments);
        SCOPED_TRACE(c.Level);
        EXPECT_EQ(g_GameSettings.LevelName, c.Level);
        EXPECT_EQ(g_GameSettings.IsMainMenu != 0, c.MainMenu);
        EXPECT_EQ(app.m_bConsoleEnabled, c.Console);
        // The program's path is not kept among the arguments, hence one fewer.
        EXPECT_EQ(g_GameSettings.Arguments.size(), c.Arguments.size() - 1);
        // The folder is built from the name as it was typed, with a closing backslash.
        EXPECT_EQ(g_GameSettings.LevelDir,
                  g_GameSettings.MakeRootPath(std::string("Media\\Levels\\") + c.Level + "\\"));
    }
}

// ---- Screen sizes on a fake desktop ----

std::string g_BoxText;
// Stands in for the message box: it keeps the text and answers at once, so no test waits for a
// click. The texts arrive in code page 1251 and are turned into UTF-8 to match the literals here.
int RecordBox(HWND, const char* text, const char* caption, UINT) {
    g_BoxText = Platform::Cp1251ToUtf8(caption) + ": " + Platform::Cp1251ToUtf8(text);
    return IDOK;
}

// Supplies the answers the framework asks its game for and counts the frames. NetGame decides
// which of the two counters a pass raises, and EditorMode switches the throttle on.
class TestApplication : public ZKApplication {
public:
    bool IsNetGame() const override { return NetGame; }
    bool IsServer() const override { return false; }
    bool IsRemotePlayerConnected() const override { return false; }
    void FrameMove() override { ++Frames; }
    void FrameMoveNet() override { ++NetFrames; }
    int GetEditorMode() const override { return EditorMode; }

    int Frames = 0, NetFrames = 0, EditorMode = 0;
    bool NetGame = false;
};

// The first six numbers are the settings and the desktop, the rest is what must come out. Where
// Result is -1 the expected size is not looked at.
struct ScreenCase {
    int AutoDetect, Windowed, StoredWidth, StoredHeight, DesktopWidth, DesktopHeight;
    int Result, Width, Height;
    bool WindowedAfter, Saved;
};

TEST(ScreenRulesTest, FollowTheDesktopAndSaveACutSize) {
    // Detection takes the desktop's size, held within 1024 to 2048 by 768 to 1024, and goes full
    // screen: 2560 x 1440 becomes 2048 x 1024. Without it a window is cut to the desktop in each
    // direction by itself, so 1600 x 768 on 1280 x 1024 becomes 1280 x 768, and only such a cut is
    // saved. Full screen keeps the stored size even when it exceeds the desktop.
    const ScreenCase cases[] = {
        {1, 1, 1024, 768, 1280, 1024, 0, 1280, 1024, false, false},
        {1, 1, 1024, 768, 800, 600, 0, 1024, 768, false, false},
        // Within the ranges the next start reads the settings back in.
        {1, 1, 1024, 768, 2560, 1440, 0, 2048, 1024, false, false},
        {0, 1, 1600, 1200, 1280, 1024, 0, 1280, 1024, true, true},
        {0, 1, 1600, 768, 1280, 1024, 0, 1280, 768, true, true},
        {0, 1, 1024, 768, 1280, 1024, 0, 1024, 768, true, false},
        {0, 0, 1600, 1200, 1280, 1024, 0, 1600, 1200, false, false},
        {0, 1, 1024, 768, 800, 600, -1, 0, 0, true, false},
    };
    const auto previous = Platform::SetMessageBoxHook(RecordBox);
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.StoredWidth << "x" << c.StoredHeight << " on "
                                        << c.DesktopWidth << "x" << c.DesktopHeight);
        UserFolders folders;
        // The settings file is looked for in the configuration folder below, so the file system
        // has to stand there before the rules run.
        ZK.FileSystem.ChangeDir(g_GameSettings.ConfigDir);
        ZK.Vars.Register("r_screenwidth", Zelkor::ZK_VAR_INTEGER, &g_GameSettings.r_ScreenWidth,
                         "");
        g_BoxText.clear();
        g_GameSettings.r_AutoDetectSettings = c.AutoDetect;
        g_GameSettings.r_UseWindowed = c.Windowed;
        g_GameSettings.r_ScreenWidth = c.StoredWidth;
        g_GameSettings.r_ScreenHeight = c.StoredHeight;
        TestApplication app;
        EXPECT_EQ(app.ApplyScreenRules(c.DesktopWidth, c.DesktopHeight), c.Result);
        // Each case has its own folders, so a file found here was written by this case.
        const bool saved = std::filesystem::exists(folders.Config() + BLGameSettings::FileName);
        EXPECT_EQ(saved, c.Saved);
        // Done before the error case leaves the round, because the next round registers the same
        // name again.
        ZK.Vars.UnRegister("r_screenwidth");
        if (c.Result < 0) {
            // A window on a desktop below 1024 x 768 is the one case that is refused, with a
            // message box and a negative result.
            EXPECT_EQ(g_BoxText, "Ошибка: Разрешение рабочего стола меньше чем 1024x768");
            continue;
        }
        EXPECT_EQ(app.m_iWidth, c.Width);
        EXPECT_EQ(app.m_iHeight, c.Height);
        EXPECT_EQ(app.m_bWindowed, c.WindowedAfter);
        EXPECT_EQ(ZK.Config.Windowed, c.WindowedAfter ? 1 : 0);
        // Detection is a one-time step: it is off afterwards, whether or not it was on.
        EXPECT_EQ(g_GameSettings.r_AutoDetectSettings, 0);
    }
    // The hook is global, so the former one is put back for the tests that follow.
    Platform::SetMessageBoxHook(previous);
}

// ---- Window messages ----

TEST(MessagesTest, SizeMessagesSwitchTheEngineAsTheFrameworkDid) {
    TestApplication app;
    // Starts at 0 so that the change to 1 on minimising can be seen.
    ZK.Active = 0;
    app.MsgProc(nullptr, WM_SIZE, SIZE_MINIMIZED, 0);
    // Minimising makes the engine active (kept as the framework always did).
    EXPECT_EQ(ZK.Active, 1);
    EXPECT_TRUE(app.m_bMinimized);
    // Set to the opposite of what restoring must give, so that the check below cannot pass by
    // itself.
    app.m_bPeekMessages = false;
    app.MsgProc(nullptr, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(ZK.Active, 0);
    EXPECT_TRUE(app.m_bPeekMessages);
    EXPECT_FALSE(app.m_bMinimized);
    app.MsgProc(nullptr, WM_SIZE, SIZE_MAXIMIZED, 0);
    EXPECT_TRUE(app.m_bMaximized);
    app.MsgProc(nullptr, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_FALSE(app.m_bMaximized);
}

// The same message can have different results in a window and in full screen, so Windowed is part
// of the case.
struct MessageCase {
    UINT Message;
    WPARAM WParam;
    bool Windowed;
    LRESULT Result;
};

TEST(MessagesTest, SystemCommandsPowerAndHitTests) {
    // In full screen the move and key-menu commands answer 1, which keeps them from taking effect;
    // the screen saver answers 0 in both modes. In full screen the whole window also counts as
    // client area, so it has no border to drag.
    const MessageCase cases[] = {
        {0x0112, 0xF140, true, 0},  // screen saver: swallowed
        {0x0112, 0xF140, false, 0}, //
        {0x0112, 0xF100, false, 1}, // key menu in full screen
        {0x0112, 0xF010, false, 1}, // move
        {0x0112, 0xF000, true, 0},  // size in a window
        {0x0112, 0xF170, true, 0},  // monitor power
        {0x0218, 0, true, 1},       // query suspend
        {0x0218, 7, true, 1},       // resume suspend
        {WM_NCHITTEST, 0, false, HTCLIENT},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Message << " " << c.WParam);
        TestApplication app;
        app.m_bWindowed = c.Windowed;
        EXPECT_EQ(app.MsgProc(nullptr, c.Message, c.WParam, 0), c.Result);
    }
}

TEST(MessagesTest, CloseAsksForQuitAndPostsTheQuitMessage) {
    TestApplication app;
    MSG drain{};
    // A quit message left in the queue by earlier code would make this test pass without the close
    // having posted one.
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(app.MsgProc(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(app.m_bQuit);
    MSG msg{};
    bool quit = false;
    // The loop runs until the queue is empty and does not stop at the quit message, so none is
    // left for a later test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        quit = quit || msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
}

TEST(MessagesTest, SetEngineActiveAndClose) {
    TestApplication app;
    // The two flags move in opposite directions: an active engine stops the peeking, an inactive
    // one turns it on.
    app.SetEngineActive(true);
    EXPECT_EQ(ZK.Active, 1);
    EXPECT_FALSE(app.m_bPeekMessages);
    app.SetEngineActive(false);
    EXPECT_EQ(ZK.Active, 0);
    EXPECT_TRUE(app.m_bPeekMessages);
    ZK.Active = 1;
    // Close is the exception to that pairing and clears both. Both are set at this point, so both
    // changes can be seen.
    app.Close();
    EXPECT_EQ(ZK.Active, 0);
    EXPECT_FALSE(app.m_bPeekMessages);
}

// ---- The pump's frames ----

TEST(FrameLoopTest, EditorModeWithAnInactiveEngineRunsOneFrameInTen) {
    TestApplication app;
    app.EditorMode = 1;
    app.m_bPeekMessages = true;
    ZK.Active = 0;
    std::vector<bool> ran;
    // 21 passes reach the third frame: passes 0, 10 and 20 run, the 18 others return false and
    // move nothing.
    for (int pass = 0; pass < 21; ++pass)
        ran.push_back(app.RunPass());
    for (int pass = 0; pass < 21; ++pass)
        EXPECT_EQ(ran[pass], pass % 10 == 0) << pass;
    EXPECT_EQ(app.Frames, 3);
    // Active again: every pass runs.
    ZK.Active = 1;
    // Two passes in a row, since a single one could also be the tenth of the throttle.
    EXPECT_TRUE(app.RunPass());
    EXPECT_TRUE(app.RunPass());
}

TEST(FrameLoopTest, NetworkGamesRunTheNetworkUpdateAndWaitingPumpsNothing) {
    TestApplication app;
    // A network game gets FrameMoveNet in place of FrameMove, not in addition to it.
    app.NetGame = true;
    app.m_bPeekMessages = true;
    EXPECT_TRUE(app.RunPass());
    EXPECT_EQ(app.NetFrames, 1);
    EXPECT_EQ(app.Frames, 0);
    app.m_bPeekMessages = false;
    // With peeking off the pass runs no frame and says so by its result.
    EXPECT_FALSE(app.RunPass());
}

TEST(RelaunchTest, StartsTheProgramWithoutWaiting) {
    TempFolder temp;
    const std::string mark = temp.Path + "/started";
    // CreateProcessA takes a buffer it may write to, so the line is a string of its own and not a
    // literal.
    std::string line = "/bin/sh -c \"touch " + mark + "\"";
    STARTUPINFOA startup{};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    EXPECT_NE(process.dwProcessId, 0u);
    // The call returns while the program may still be starting, so the mark is waited for. The
    // loop ends as soon as the file is there and gives up after 3000 * 20 ms, one minute.
    for (int i = 0; i < 3000 && !std::filesystem::exists(mark); ++i) // a hang guard
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(mark));
    std::string missing = "/nonexistent/Veltara";
    // A program that cannot be found is reported by the call itself, not later by the child.
    EXPECT_FALSE(CreateProcessA(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &process));
}

TEST(SingleInstanceTest, ASecondHolderSeesTheMutexExisting) {
    TempFolder temp;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string restore = saved ? saved : "";
    // The named mutex keeps its lock file in this folder. A folder of its own keeps the test apart
    // from other holders of the name on the machine.
    setenv("XDG_RUNTIME_DIR", temp.Path.c_str(), 1);
    HANDLE first = CreateMutexA(nullptr, TRUE, "Veltara_test");
    // The error code is read directly after each call, before another call can change it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The second call still returns a handle; only the error code tells that the name was already
    // taken, and the handle has to be closed like the first.
    HANDLE second = CreateMutexA(nullptr, TRUE, "Veltara_test");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);
    CloseHandle(first);
    // With both handles closed the name is free again, so a program that has ended does not block
    // the next start.
    HANDLE third = CreateMutexA(nullptr, TRUE, "Veltara_test");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(third);
    // The file is still there after the last handle is closed. Its existence therefore does not
    // mean that the mutex is held.
    EXPECT_TRUE(std::filesystem::exists(temp.Path + "/Veltara_test.lock"));
    // A variable that was not set is removed again, since an empty value is not the same as none.
    if (saved)
        setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
