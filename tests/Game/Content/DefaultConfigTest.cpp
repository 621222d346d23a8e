// The root's "default.cfg" as the game's settings read it: every line is a
// "name = value" line of a registered variable, all 62 of the game and the
// engine's script time limit are there in the order the settings file is written, and the values
// are the table's defaults except a windowed 1024x768 start without auto-detection.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/Script/ZK_ScriptWatch.h"
#include "Game/Foundation/UserFolders.h"
#include "Game/Content/ContentTree.h"

namespace DefaultConfigTestFile {

namespace {

using Zelkor::ZK;

std::string ReadText(const std::string& path) {
    const auto bytes = TempFolder::Read(path);
    return {bytes.begin(), bytes.end()};
}

std::string FatalText;
void RecordFatal(const char* text, const char*) {
    FatalText = text;
}

class DefaultConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        FatalText.clear();
        ZK.RegisterErrorHandler(RecordFatal);
        // The program would lie in the build root's "bin".
        g_GameSettings.SetRootFromProgramPath(ContentTree::Root() + "bin/Veltara");
        g_GameSettings.RegisterAndLoad();
    }
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    UserFolders Folders;
};

TEST_F(DefaultConfigTest, EveryLineSetsARegisteredVariable) {
    std::ifstream in(ContentTree::Root() + "default.cfg");
    ASSERT_TRUE(in);
    // The settings format ends each line with CR LF.
    const std::regex line_form("([a-z_]+) = (-?[0-9]+(\\.[0-9]+)?)\r");
    std::set<std::string> names;
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, line_form)) << line;
        EXPECT_NE(ZK.Vars.Find(match[1].str().c_str()), nullptr) << line;
        EXPECT_TRUE(names.insert(match[1]).second) << line;
    }
    // The game's variables and the engine's own script time limit.
    EXPECT_EQ(lines, BLGameSettings::NumVariables + 1);
    EXPECT_EQ(FatalText, "");
}

TEST_F(DefaultConfigTest, SavingWhatItLoadedGivesTheSameFile) {
    // Same names, order, values and number forms as the game writes.
    ZK.Vars.Save((Folders.Temp.Path + "/saved.cfg").c_str());
    EXPECT_EQ(ReadText(Folders.Temp.Path + "/saved.cfg"),
              ReadText(ContentTree::Root() + "default.cfg"));
}

// A first start detects the screen and the renderer; the window's size and
// mode are what a later start without detection opens.
TEST_F(DefaultConfigTest, ValuesAreTheDefaultsButAWindowedStart) {
    EXPECT_EQ(g_GameSettings.r_AutoDetectSettings, 1);
    EXPECT_EQ(g_GameSettings.r_UseWindowed, 1);
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 1024);
    EXPECT_EQ(g_GameSettings.r_ScreenHeight, 768);
    // Every other variable holds the value a fresh record starts with: the
    // variables point into g_GameSettings, so the same offset in a fresh
    // record holds its default.
    const BLGameSettings defaults;
    const auto* base = reinterpret_cast<const char*>(&g_GameSettings);
    for (const Zelkor::ZKEngineVariable* variable : ZK.Vars.Variables) {
        if (variable->Name == "r_usewindowed")
            continue;
        if (variable->Name == "script_time_limit") { // the engine's, not the game's
            EXPECT_EQ(Zelkor::ScriptWatch::TimeLimit(), Zelkor::ScriptWatch::DefaultTimeLimit);
            continue;
        }
        const std::ptrdiff_t offset = static_cast<const char*>(variable->Storage) - base;
        ASSERT_GE(offset, 0) << variable->Name;
        ASSERT_LT(offset, static_cast<std::ptrdiff_t>(sizeof defaults)) << variable->Name;
        const char* fresh = reinterpret_cast<const char*>(&defaults) + offset;
        EXPECT_EQ(std::memcmp(fresh, variable->Storage, 4), 0) << variable->Name;
    }
}

} // namespace

} // namespace DefaultConfigTestFile
