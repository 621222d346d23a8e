// The console's command registry and line interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Support/TempFolder.h"

using Zelkor::ZK;

namespace {

std::string LastLine() {
    return ZK.Log.NumLines ? ZK.Log.GetString(ZK.Log.NumLines - 1) : "";
}

TEST(ConsoleTest, BuiltInCommandsComeFirst) {
    std::vector<std::string> names;
    for (const Zelkor::ZKConsoleFunction* command : ZK.Console.Commands)
        names.push_back(command->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"help", "?", "run", "menu"}));
}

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

TEST(ConsoleTest, AWordNamingACommandAndAVariableDoesBoth) {
    int value = 1;
    bool called = false;
    ZK.Vars.Register("both", Zelkor::ZK_VAR_INTEGER, &value, "");
    ZK.Console.RegisterCommand("both", "", [&](const std::string&) { called = true; });
    ZK.Console.InterpretCommand("both 42");
    EXPECT_TRUE(called);
    EXPECT_EQ(value, 42);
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

TEST_F(ConsoleScriptTest, RunRunsTheFileFromTheScriptFolderBelowTheStartPath) {
    TempFolder::Write("Media/Scripts/autoexec.cfg",
                      "void main() { Record(1); }\nvoid two() { Record(2); }");
    ZK.String.Copy(ZK.FileSystem.StartPath, sizeof ZK.FileSystem.StartPath, Folder.Path.c_str());
    ZK.Script.SetPath("Media\\Scripts");
    std::filesystem::current_path("/");

    ZK.Console.InterpretCommand("run autoexec.cfg");
    EXPECT_EQ(Take(), std::vector<std::string>{"Running Script: autoexec.cfg"});
    EXPECT_EQ(Recorded, std::vector<float>{1});
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::path(Folder.Path) / "Media/Scripts");

    ZK.Console.InterpretCommand("run missing.cfg");
    EXPECT_EQ(Take(), (std::vector<std::string>{"Running Script: missing.cfg",
                                                "Failed to open the script file"}));
}

TEST_F(ConsoleScriptTest, AnApostropheLineRunsAsScriptCode) {
    TempFolder::Write("s.txt", "void two() { Record(2); }");
    ASSERT_EQ(ZK.Script.Load("s.txt"), 0);
    ASSERT_EQ(ZK.Script.Compile(), 0);
    ZK.Console.InterpretCommand("'two(); Record(3);");
    EXPECT_EQ(Recorded, (std::vector<float>{2, 3}));
    ZK.Console.InterpretCommand("'two(;");
    EXPECT_FALSE(Take().empty());
}

TEST(ConsoleTest, InitializeKeepsItsValuesAndHideUpCloses) {
    ZK.Console.Initialize(20, 1.0f, "Tahoma", "CBack.jpg", "CCommandLine.jpg");
    EXPECT_EQ(ZK.Console.RowHeight, 20);
    EXPECT_EQ(ZK.Console.FontFace, "Tahoma");
    ZK.Console.Open = 1;
    ZK.Console.HideUp();
    EXPECT_EQ(ZK.Console.Open, 0);
}

} // namespace
