// The console's command registry and line interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"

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

TEST(ConsoleTest, RunLogsTheScriptAndUnknownWordsAreLogged) {
    ZK.Console.InterpretCommand("run autoexec.cfg");
    EXPECT_EQ(LastLine(), "Running Script: autoexec.cfg");
    ZK.Console.InterpretCommand("nothing here");
    EXPECT_EQ(LastLine(), "Unknown command 'nothing'");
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
