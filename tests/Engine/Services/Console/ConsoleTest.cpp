// The console's command registry and line interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Support/TempFolder.h"
#include "Window/Window.h"
#include "Window/WindowInject.h"

namespace ConsoleTestFile {
using Zelkor::ZK;

namespace {

// The last logged line, or an empty string when the log has none: without the check, an empty log
// would be asked for line -1.
std::string LastLine() {
    return ZK.Log.NumLines ? ZK.Log.GetString(ZK.Log.NumLines - 1) : "";
}

// The whole list is compared, in order, so a command left registered before this test runs would
// fail it as surely as a missing built-in.
TEST(ConsoleTest, BuiltInCommandsComeFirst) {
    std::vector<std::string> names;
    for (const Zelkor::ZKConsoleFunction* command : ZK.Console.Commands)
        names.push_back(command->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"help", "?", "run", "menu"}));
}

// The typed word is lower-cased before the lookup but a registered name is kept as given. So "GO
// there" finds "go", while "Caps" is looked up as "caps" and misses the command registered with a
// capital. One space is taken off after the word: "go  two" passes " two", and a bare "go" passes
// an empty string.
TEST(ConsoleTest, WordsAreLowerCasedAndTheArgumentFollowsOneSpace) {
    std::vector<std::string> calls;
    ZK.Console.RegisterCommand("go", ": test", [&](const std::string& a) { calls.push_back(a); });
    ZK.Console.RegisterCommand("Caps", ": never reached",
                               [&](const std::string&) { calls.push_back("caps"); });
    ZK.Console.InterpretCommand("GO there");
    ZK.Console.InterpretCommand("go  two");
    ZK.Console.InterpretCommand("go");
    ZK.Console.InterpretCommand("Caps");
    EXPECT_EQ(calls, (std::vector<std::string>{"there", " two", ""}));
    EXPECT_EQ(LastLine(), "Unknown command 'caps'");
}

// A matching command does not end the interpretation: "both 42" calls the handler and also stores
// 42 in the variable of that name.
TEST(ConsoleTest, AWordNamingACommandAndAVariableDoesBoth) {
    int value = 1;
    bool called = false;
    ZK.Vars.Register("both", Zelkor::ZK_VAR_INTEGER, &value, "");
    ZK.Console.RegisterCommand("both", "", [&](const std::string&) { called = true; });
    ZK.Console.InterpretCommand("both 42");
    EXPECT_TRUE(called);
    EXPECT_EQ(value, 42);
    // The registry writes through the address of the local value, so the entry has to go before
    // the test returns.
    ZK.Vars.UnRegister("both");
}

TEST(ConsoleTest, UnknownWordsAreLogged) {
    ZK.Console.InterpretCommand("nothing here");
    EXPECT_EQ(LastLine(), "Unknown command 'nothing'");
}

class ConsoleScriptTest : public ScriptFixture::ScriptTest {
protected:
    TempFolder Folder;
};

// StartPath and the script path together name the folder, and the backslash in the script path is
// accepted as a separator.
TEST_F(ConsoleScriptTest, RunRunsTheFileFromTheScriptFolderBelowTheStartPath) {
    TempFolder::Write("Media/Scripts/autoexec.cfg",
                      "void main() { Record(1); }\nvoid two() { Record(2); }");
    ZK.String.Copy(ZK.FileSystem.StartPath, sizeof ZK.FileSystem.StartPath, Folder.Path.c_str());
    ZK.Script.SetPath("Media\\Scripts");
    // Moving the process to the root shows that run does not look in the current folder.
    // Afterwards the current folder is the script folder, so run changes it and leaves it changed.
    std::filesystem::current_path("/");

    ZK.Console.InterpretCommand("run autoexec.cfg");
    EXPECT_EQ(Take(), std::vector<std::string>{"Running Script: autoexec.cfg"});
    // A single 1 is recorded: run calls main, and two() is compiled but not called.
    EXPECT_EQ(Recorded, std::vector<float>{1});
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::path(Folder.Path) / "Media/Scripts");

    // The "Running Script" line is logged before the file is opened, so a missing file leaves that
    // line followed by the error.
    ZK.Console.InterpretCommand("run missing.cfg");
    EXPECT_EQ(Take(), (std::vector<std::string>{"Running Script: missing.cfg",
                                                "Failed to open the script file"}));
}

// The names climb out with either separator, by a detour through a subfolder, by a bare "..", or
// by an absolute or drive path. For example, "Menus/../../../outside.cfg" goes from Media/Scripts
// down into Menus, back to Media/Scripts, up to Media and then to the start folder, where
// outside.cfg really exists. A refusal therefore can't be mistaken for a file that was not found.
TEST_F(ConsoleScriptTest, RunRefusesFilesOutsideTheScriptFolder) {
    TempFolder::Write("outside.cfg", "void main() { Record(9); }");
    TempFolder::Write("Media/Scripts/Menus/inside.cfg", "void main() { Record(1); }");
    ZK.String.Copy(ZK.FileSystem.StartPath, sizeof ZK.FileSystem.StartPath, Folder.Path.c_str());
    ZK.Script.SetPath("Media\\Scripts");
    const std::vector<std::string> names = {"../../outside.cfg",          "..\\..\\outside.cfg",
                                            "Menus/../../../outside.cfg", "..",
                                            Folder.Path + "/outside.cfg", "C:\\outside.cfg"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Take hands over the gathered lines and empties them, so the comparison below sees just
        // the two lines of this name.
        Take();
        // Set again for each name, because run clears the current menu even when it refuses the
        // path.
        ZK.GUI.CurrentMenu = "menu.cfg";
        ZK.Console.InterpretCommand("run " + name);
        EXPECT_EQ(Take(), (std::vector<std::string>{"Running Script: " + name,
                                                    "run: refused path '" + name + "'"}));
        EXPECT_TRUE(ZK.GUI.CurrentMenu.empty());
    }
    // outside.cfg would have recorded a 9, so an empty list proves that no refused name was run
    // under cover of the message.
    EXPECT_TRUE(Recorded.empty());
    // Names with dots that stay inside run.
    ZK.Console.InterpretCommand("run Menus\\inside.cfg");
    ZK.Console.InterpretCommand("run ./Menus/inside.cfg");
    EXPECT_EQ(Recorded, (std::vector<float>{1, 1}));
}

// What follows the apostrophe is compiled as statements that can call functions of the loaded
// script. That is why s.txt is loaded and compiled first: two() records 2, then the line itself
// records 3.
TEST_F(ConsoleScriptTest, AnApostropheLineRunsAsScriptCode) {
    TempFolder::Write("s.txt", "void two() { Record(2); }");
    ASSERT_EQ(ZK.Script.Load("s.txt"), 0);
    ASSERT_EQ(ZK.Script.Compile(), 0);
    ZK.Console.InterpretCommand("'two(); Record(3);");
    EXPECT_EQ(Recorded, (std::vector<float>{2, 3}));
    // Code that does not compile must leave something in the log; the wording is not pinned here.
    ZK.Console.InterpretCommand("'two(;");
    EXPECT_FALSE(Take().empty());
}

} // namespace

} // namespace ConsoleTestFile
namespace Zelkor {

// Reaches the console's private steps: keys act one at a time here.
class ZKConsoleTestAccess {
public:
    static void Act(ZKConsole& console, int character) { console.Act(character); }
    static void Enter(ZKConsole& console) { console.Enter(); }
    static void AddToHistory(ZKConsole& console, const std::string& line) {
        console.AddToHistory(line);
    }
    // The search leaves its result in Completion, and this returns a copy of it. When nothing
    // starts with the text, the search empties the field, so an earlier match does not linger.
    static std::string Hint(ZKConsole& console, const std::string& text) {
        console.FindPossibleCommand(text);
        return console.Completion;
    }
};

} // namespace Zelkor
namespace ConsoleTestFile {

namespace {

using Zelkor::ZKConsole;
using Access = Zelkor::ZKConsoleTestAccess;

class ConsoleLogTest : public ScriptFixture::ScriptTest {};

TEST_F(ConsoleLogTest, HelpInAnyCaseListsTheVariables) {
    int count = 7;
    float speed = 1.5f;
    ZK.Vars.Register("count", Zelkor::ZK_VAR_INTEGER, &count, "how many");
    ZK.Vars.Register("speed", Zelkor::ZK_VAR_FLOAT, &speed, "how fast");
    ZK.Console.InterpretCommand("HELP");
    // The tail of the log is compared, so what stands before this heading is free to change, apart
    // from the first line checked below. script_time_limit is registered before the test starts
    // and so precedes count and speed. Integers print plainly, floats with six decimals.
    const std::vector<std::string> expected = {"  ",
                                               "Command List:",
                                               "--------------------------------------------",
                                               "  ",
                                               "Variable List:",
                                               "--------------------------------------------",
                                               "    script_time_limit = 5.000000",
                                               "      seconds a script may run before it is "
                                               "stopped (0: no limit)",
                                               " ",
                                               "    count = 7",
                                               "      how many",
                                               " ",
                                               "    speed = 1.500000",
                                               "      how fast",
                                               " "};
    const std::vector<std::string> lines = Take();
    // Must stop the test when there are too few lines: the iterator arithmetic below would
    // otherwise start before the beginning of the vector.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()),
        expected);
    EXPECT_EQ(lines[0], "  ");
    ZK.Vars.UnRegister("count");
    ZK.Vars.UnRegister("speed");
}

// The newline at the end of the menu message stays part of the logged line. Input made up of
// spaces holds no word, so it is dropped without an "Unknown command" line.
TEST_F(ConsoleLogTest, MenuLogsItsLineAndABlankLineDoesNothing) {
    ZK.Console.InterpretCommand("menu title");
    EXPECT_EQ(Take(), std::vector<std::string>{"Loading menu: title\n"});
    ZK.Console.InterpretCommand("   ");
    ZK.Console.InterpretCommand("");
    EXPECT_TRUE(Take().empty());
    ZK.Console.InterpretCommand("xyz 1");
    EXPECT_EQ(Take(), std::vector<std::string>{"Unknown command 'xyz'"});
}

struct KeyCase {
    int key;
    int shift; // an int: no padding for the test's name to print
    int character;
};

class ConsoleKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Three kinds of result are covered. A printing key gives its character, with Shift choosing
// between two where they differ: key 2 gives '1' or '!', while key 41 gives '~' both ways. Editing
// and movement keys give a code, such as 2 for key 14 even with Shift, or their own number, such
// as 200. A key the console has no use for gives 0.
TEST_P(ConsoleKeyTest, TranslatesWithTheUSLayout) {
    EXPECT_EQ(ZKConsole::TranslateKey(GetParam().key, GetParam().shift != 0), GetParam().character);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleKeyTest,
    ::testing::Values(
        KeyCase{30, 0, 'a'}, KeyCase{30, 1, 'A'}, KeyCase{2, 0, '1'}, KeyCase{2, 1, '!'},
        KeyCase{11, 1, ')'}, KeyCase{12, 1, '_'}, KeyCase{13, 0, '='}, KeyCase{26, 1, '{'},
        KeyCase{39, 1, ':'}, KeyCase{40, 1, '"'}, KeyCase{43, 0, '\\'}, KeyCase{51, 1, '<'},
        KeyCase{53, 1, '?'}, KeyCase{57, 1, ' '}, KeyCase{41, 0, '~'}, KeyCase{41, 1, '~'},
        KeyCase{55, 0, '*'}, KeyCase{55, 1, '*'}, KeyCase{74, 1, '-'}, KeyCase{78, 0, '+'},
        KeyCase{1, 0, 1}, KeyCase{14, 1, 2}, KeyCase{28, 0, 3}, KeyCase{15, 0, 15},
        KeyCase{199, 0, 199}, KeyCase{200, 0, 200}, KeyCase{201, 0, 201}, KeyCase{203, 0, 203},
        KeyCase{205, 0, 205}, KeyCase{207, 0, 207}, KeyCase{208, 0, 208}, KeyCase{209, 0, 209},
        KeyCase{42, 0, 0}, KeyCase{59, 0, 0}, KeyCase{156, 0, 0}));

// Adding 33 lines to a history of 32 drops "line1", so "line2" becomes the oldest. Columns is set
// wide enough that no line is cut.
TEST(ConsoleHistoryTest, KeepsTheNewest32AndTheCursorStaysInside) {
    ZKConsole& console = ZK.Console;
    console.Columns = 80;
    console.Open = 1;
    for (int i = 1; i <= 33; ++i)
        Access::AddToHistory(console, "line" + std::to_string(i));
    EXPECT_EQ(console.HistoryCount, 32);
    EXPECT_EQ(console.History.front(), "line2");
    EXPECT_EQ(console.History.back(), "line33");
    // One past the newest entry. From here 32 of the 40 Ups reach index 0 and the other 8 must
    // stay there; 31 Downs then lead to index 31, "line33". One more gives the empty line, and
    // further ones must not push the cursor beyond HistorySize.
    console.HistoryCursor = console.HistoryCount;
    for (int i = 0; i < 40; ++i)
        Access::Act(console, ZKConsole::KeyUp);
    EXPECT_EQ(console.HistoryCursor, 0);
    EXPECT_EQ(console.CommandLine, "line2") << "Up stops at the oldest";
    for (int i = 0; i < 31; ++i)
        Access::Act(console, ZKConsole::KeyDown);
    EXPECT_EQ(console.CommandLine, "line33");
    for (int i = 0; i < 5; ++i) {
        Access::Act(console, ZKConsole::KeyDown);
        EXPECT_EQ(console.CommandLine, "") << "past the newest";
        EXPECT_LE(console.HistoryCursor, ZKConsole::HistorySize);
    }
    console.Open = 0;
}

// With 6 columns a line holds 5 characters, so "menuabc" stops at "menua" and the last two keys
// are ignored. Backspace leaves "menu"; Enter then runs it, stores it, puts the cursor after it
// and empties the line.
TEST(ConsoleHistoryTest, EnteredLinesAreCutToTheColumns) {
    ZKConsole& console = ZK.Console;
    console.Columns = 6;
    console.Open = 1;
    for (const char c : std::string("menuabc"))
        Access::Act(console, c);
    EXPECT_EQ(console.CommandLine, "menua") << "fewer than columns - 1 typed";
    Access::Act(console, ZKConsole::KeyBackspace);
    Access::Act(console, ZKConsole::KeyEnter);
    EXPECT_EQ(console.CommandLine, "");
    EXPECT_EQ(console.History[0], "menu");
    EXPECT_EQ(console.HistoryCursor, 1);
    EXPECT_EQ(LastLine(), "Loading menu: \n");
    console.Open = 0;
}

// Matches come in the order of registration, commands first, so "alp" gives "alpha" although
// "alps" and "alpine" fit too. The null handlers do no harm, as these commands are looked up and
// listed but not run.
TEST_F(ConsoleLogTest, TabListsTheMatchesAndCompletesTheFirst) {
    int alpine = 3;
    ZK.Vars.Register("alpine", Zelkor::ZK_VAR_INTEGER, &alpine, "a variable");
    ZK.Console.RegisterCommand("alpha", " : first", nullptr);
    ZK.Console.RegisterCommand("alps", " : second", nullptr);
    EXPECT_EQ(Access::Hint(ZK.Console, "alp"), "alpha") << "commands before variables";
    EXPECT_EQ(Access::Hint(ZK.Console, "alpi"), "alpine");
    EXPECT_EQ(Access::Hint(ZK.Console, "q"), "");
    ZK.Console.Open = 1;
    // Set directly, not typed, while Completion is still empty from the search for "q". Tab
    // therefore has to search for the text itself. It lists every match, then replaces the line
    // with the first one and a space, ready for an argument.
    ZK.Console.CommandLine = "alp";
    Take();
    Access::Act(ZK.Console, ZKConsole::KeyTab);
    EXPECT_EQ(Take(), (std::vector<std::string>{"  ", "    alpha : first\n", "    alps : second\n",
                                                "    alpine = 3\n", "      a variable\n", " "}));
    EXPECT_EQ(ZK.Console.CommandLine, "alpha ");
    ZK.Console.CommandLine = "alpi";
    Access::Act(ZK.Console, ZKConsole::KeyTab);
    EXPECT_EQ(ZK.Console.CommandLine, "alpine ") << "a variable when no command matches";
    ZK.Console.Open = 0;
    ZK.Vars.UnRegister("alpine");
}

// Update moves the console by 20 times the elapsed ticks: 2.5 ticks take it from -460 to -410, and
// 100 ticks would overshoot by far but stop at 0. Closing slides back at the same rate, whereas
// HideUp goes to -480 at once.
TEST(ConsoleSlideTest, MovesTwentyPerTickAndClosingJumps) {
    ZKConsole& console = ZK.Console;
    console.Slide = -480.0f;
    console.Open = 1;
    console.Update(1.0f);
    EXPECT_FLOAT_EQ(console.Slide, -460.0f);
    console.Update(2.5f);
    EXPECT_FLOAT_EQ(console.Slide, -410.0f);
    console.Update(100.0f);
    EXPECT_FLOAT_EQ(console.Slide, 0.0f) << "stops at the open offset";
    console.Open = 0;
    console.Update(1.0f);
    EXPECT_FLOAT_EQ(console.Slide, -20.0f);
    console.HideUp();
    EXPECT_FLOAT_EQ(console.Slide, -480.0f);
}

// The error handler below captures nothing, so it reaches the test's local list through this
// pointer, which must be set while the handler is registered.
std::vector<std::string>* gFatal = nullptr;

TEST(ConsoleInitializeTest, AMissingImageIsFatalWithItsText) {
    std::vector<std::string> fatal;
    gFatal = &fatal;
    ZK.RegisterErrorHandler([](const char* text, const char* caption) {
        gFatal->push_back(std::string(text) + "|" + caption);
    });
    // A new, empty start folder, so neither image can be found on disk. The single message shows
    // that Initialize gives up at the first missing image.
    TempFolder folder;
    ZK.String.Copy(ZK.FileSystem.StartPath, sizeof ZK.FileSystem.StartPath, folder.Path.c_str());
    ZK.Console.Initialize(20, 1.0f, "Tahoma", "CBack.jpg", "CCommandLine.jpg");
    EXPECT_EQ(fatal, std::vector<std::string>{"Cannot open background console image|"
                                              "Console::Initialize"});
    // Four bytes for each of 2 x 2 pixels. Registered under the file name, the texture stands in
    // for the background image, so the next call gets as far as the command line's image.
    auto* pixels = static_cast<unsigned char*>(ZK.malloc(16));
    ZK.AddTexture32("CBack.jpg", pixels, 2, 2);
    fatal.clear();
    ZK.Console.Initialize(20, 1.0f, "Tahoma", "CBack.jpg", "CCommandLine.jpg");
    EXPECT_EQ(fatal, std::vector<std::string>{"Cannot open command line background console "
                                              "image|Console::Initialize"});
    // The row height is taken over even though Initialize failed on an image.
    EXPECT_EQ(ZK.Console.RowHeight, 20);
    // The handler is removed before the pointer is cleared, since it uses the pointer without a
    // null check.
    ZK.RegisterErrorHandler(nullptr);
    gFatal = nullptr;
}

// Keys from SDL events injected into a hidden window, read by the engine's
// keyboard as the game's loop reads it: devices first, then the console.
class ConsoleKeyboardTest : public ::testing::Test {
protected:
    // SDL scancodes.
    static constexpr int Grave = 53, A = 4, B = 5, C = 6, D = 7, Z = 29, LeftShift = 225,
                         Return = 40, Backspace = 42, One = 30;

    void SetUp() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            return DefWindowProcA(w, m, wp, lp);
        };
        windowClass.lpszClassName = "ConsoleKeyboardTest";
        RegisterClassA(&windowClass);
        Window = CreateWindowExA(0, "ConsoleKeyboardTest", "console", WS_OVERLAPPEDWINDOW, 0, 0,
                                 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Window, nullptr);
        ZK.WindowHandle = Window;
        ZK.Config.Windowed = 1;
        ZK.Active = 1;
        ZK.Input.InitializeDevices(0);
        ASSERT_NE(ZK.Input.FindFirstDevice(0), nullptr);
        // Initialize is not called here, so the width is set by hand; typed characters are
        // accepted up to one less than this.
        ZK.Console.Columns = 80;
    }
    // Also runs when an assertion in SetUp fails, hence the check on Window. The input devices are
    // freed while the window they read from still exists.
    void TearDown() override {
        ZK.Input.FreeDevices();
        ZK.Console.Open = 0;
        if (Window)
            DestroyWindow(Window);
    }
    // Takes SDL scancodes, not the key numbers of TranslateKey: A is 4 here and 30 there. The
    // console sees nothing of the event until the next Frame.
    void Key(int scancode, bool down) {
        Platform::WindowTest::InjectScancode(Window, scancode, down);
    }
    void Frame() {
        ZK.Input.ReadDevices();
        ZK.Console.Update(1.0f);
    }
    HWND Window = nullptr;
};

// Opening happens on the press, closing on the release of a later press made while the console is
// open. The extra frames, with the key held and after it is let go, would expose a toggle that
// repeats.
TEST_F(ConsoleKeyboardTest, TheTildeOpensAndClosesOnceHoweverLongItIsHeld) {
    Key(Grave, true);
    Frame();
    EXPECT_EQ(ZK.Console.Open, 1);
    for (int i = 0; i < 3; ++i)
        Frame();
    Key(Grave, false);
    Frame();
    Frame();
    EXPECT_EQ(ZK.Console.Open, 1) << "the opening press's release does not close it";
    Key(Grave, true);
    Frame();
    EXPECT_EQ(ZK.Console.Open, 1) << "presses do nothing while open";
    Key(Grave, false);
    Frame();
    EXPECT_EQ(ZK.Console.Open, 0);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(ZK.Console.Open, 0);
}

// However short the presses and however long the frame: each key types once,
// in the order the keys went down, with Shift as it was at that moment.
TEST_F(ConsoleKeyboardTest, KeysTypeInOrderWithTheShiftOfTheirPress) {
    // Starts the console's input without a tilde press, so no pending release of that key mixes
    // with the keys below.
    Access::Enter(ZK.Console);
    Key(A, true);
    Frame();
    EXPECT_EQ(ZK.Console.CommandLine, "a") << "a key types as it goes down";
    Key(A, false);
    Frame();
    EXPECT_EQ(ZK.Console.CommandLine, "a");
    // All in one frame: Shift let go before B was, a 1 without it, a 1 with
    // it still held at the frame's end, then C and D rolled over.
    Key(LeftShift, true);
    Key(B, true);
    Key(LeftShift, false);
    Key(B, false);
    Key(One, true);
    Key(One, false);
    Key(LeftShift, true);
    Key(One, true);
    Key(One, false);
    Frame();
    // Shift is still down from the previous frame. Its release has to be applied before C and D,
    // or they would come out as capitals.
    Key(LeftShift, false);
    Key(C, true);
    Key(D, true);
    Key(C, false);
    Key(D, false);
    Frame();
    EXPECT_EQ(ZK.Console.CommandLine, "aB1!cd");
    // Two Backspaces in one frame take two characters.
    for (int i = 0; i < 2; ++i) {
        Key(Backspace, true);
        Key(Backspace, false);
    }
    Frame();
    EXPECT_EQ(ZK.Console.CommandLine, "aB1!");
    ZK.Console.CommandLine = "xyz";
    Key(Return, true);
    Key(Return, false);
    Frame();
    EXPECT_EQ(ZK.Console.CommandLine, "");
    EXPECT_EQ(LastLine(), "Unknown command 'xyz'");
    EXPECT_EQ(ZK.Console.History[0], "xyz");
}

// The tilde and a line typed after it, all before the frame that reads them:
// the console opens and takes the whole line.
TEST_F(ConsoleKeyboardTest, WhatIsTypedRightAfterTheTildeIsKept) {
    Frame(); // the console reads the keyboard from its first update on
    ASSERT_EQ(ZK.Console.Open, 0);
    // The tilde opens the console on its press, its release is ignored, and "zz" with Return is
    // run as a command, all within one Frame.
    for (const int key : {Grave, Z, Z, Return}) {
        Key(key, true);
        Key(key, false);
    }
    Frame();
    EXPECT_EQ(ZK.Console.Open, 1);
    EXPECT_EQ(LastLine(), "Unknown command 'zz'");
    // And the tilde that closes it ends what it reads.
    for (const int key : {Grave, Z}) {
        Key(key, true);
        Key(key, false);
    }
    // The release of the tilde closes the console, so the Z behind it in the same batch must not
    // reach the command line.
    Frame();
    EXPECT_EQ(ZK.Console.Open, 0);
    EXPECT_EQ(ZK.Console.CommandLine, "");
}

} // namespace

} // namespace ConsoleTestFile
