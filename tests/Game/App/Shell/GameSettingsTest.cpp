/*
 * Runs the settings through their whole life on real files: load, clamp, save, lock for a network
 * game and unlock, then checks root paths, file names and the CRC table. The fixture gives each of
 * its tests a user folder and a game root, points the global g_GameSettings at that root and
 * records fatal errors in FatalText. A test writes its configuration files first and then calls
 * RegisterAndLoad, because loading works from what is on disk at that moment. It then compares the
 * fields, the engine's variable table or the lines Save wrote. The settings and ZK are globals, so
 * a change made through one test object is seen everywhere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Dialogs/Dialogs.h"
#include "Game/Foundation/UserFolders.h"

namespace GameSettingsTestFile {

namespace {

namespace fs = std::filesystem;
using Zelkor::ZK;

// Kept outside the fixture because the handler is a plain function without access to a test
// object. It holds only the latest message.
std::string FatalText;
// Returns to its caller, so loading carries on after a fatal error and the test can still look at
// the settings.
void RecordFatal(const char* text, const char*) {
    FatalText = text;
}

// The file's lines; each must end in CR LF, as the settings format has it.
std::vector<std::string> Lines(const std::string& path) {
    const auto bytes = TempFolder::Read(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    // getline cuts at LF and leaves the CR on the line, which is what the check below looks for.
    // The LF that ends the file adds no empty line, so the size of the result is the number of
    // lines saved.
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line without CR fails the test but is still kept, so the counts and indexes of the
        // callers stay right.
        lines.push_back(line);
    }
    return lines;
}

// A game root below the temporary folder, under a name Windows-1251 cannot
// hold, reached through the "<root>" alias as the program entry does.
class GameSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        Root = Folders.Temp.Path + "/\xE6\x95\xB0\xE6\x8D\xAE/";
        fs::create_directories(Root + "bin");
        Platform::SetPathAlias("<root>", Root);
        // Cutting the program name and then "bin" leaves "<root>\" as the root. The alias has to
        // be set before a file is opened through that path.
        g_GameSettings.SetRootFromProgramPath("<root>\\bin\\Veltara");
        FatalText.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void WriteConfig(const std::string& path, const std::string& text) {
        TempFolder::Write(path, text);
    }
    UserFolders Folders;
    std::string Root;
};

// A value outside its range moves to the nearest bound: width 5000 becomes 2048, height 100
// becomes 600, volume 1.5 becomes 1. The unknown variable is passed over without a fatal error.
TEST_F(GameSettingsTest, LoadingClampsOutOfRangeValues) {
    WriteConfig(Folders.Config() + "Dornhelm_Game.cfg",
                "r_screenwidth = 5000\nr_screenheight = 100\ng_numlevelsaccessible = 0\n"
                "e_pathfindingoneframetime = 10\ns_soundvolume = 1.5\nunknown_var = 3\n"
                "g_scrollspeed = nan\n");
    g_GameSettings.RegisterAndLoad();
    EXPECT_EQ(FatalText, "");
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 2048);
    EXPECT_EQ(g_GameSettings.r_ScreenHeight, 600);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 1);
    EXPECT_FLOAT_EQ(g_GameSettings.e_PathFindingOneFrameTime, 3.0f);
    EXPECT_FLOAT_EQ(g_GameSettings.s_SoundVolume, 1.0f);
    // NaN is neither below nor above a bound, so comparing with the limits alone would not catch
    // it; the load has to turn it into 0.
    EXPECT_FLOAT_EQ(g_GameSettings.g_ScrollSpeed, 0.0f);
    EXPECT_EQ(g_GameSettings.r_ShadowQuality, 2); // untouched default
    // The console is not clamped.
    ZK.Vars.Set("r_screenwidth", "5000");
    ZK.Vars.Set("e_pathfindingoneframetime", "0");
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 5000);
    EXPECT_EQ(g_GameSettings.e_PathFindingOneFrameTime, 0.0f);
    // Writing a field directly checks nothing, so 20 stays in place until ClampValues runs. The
    // same call enforces lower bounds (width 20 to 800) and upper ones (levels 20 to 14, worker 7
    // to 1).
    g_GameSettings.r_ScreenWidth = 20;
    g_GameSettings.g_NumLevelsAccessible = 20;
    g_GameSettings.PathWorkerEnabled = 7;
    g_GameSettings.ClampValues();
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 800);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 14);
    EXPECT_EQ(g_GameSettings.PathWorkerEnabled, 1);
}

// The engine's own variable (the script time limit) is registered first and
// comes first; the game's 62 follow.
TEST_F(GameSettingsTest, SavesTheEngineLineThenSixtyTwoLowerCasedLinesInTableOrder) {
    WriteConfig(Root + "default.cfg", "r_screenwidth = 1280\n");
    g_GameSettings.RegisterAndLoad();
    // First start: the user's folder got the root's defaults.
    EXPECT_TRUE(fs::exists(Folders.Config() + "default.cfg"));
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 1280);
    g_GameSettings.Save();
    const auto lines = Lines(Folders.Config() + "Dornhelm_Game.cfg");
    // One engine line and 62 game lines. This must be an ASSERT, since the checks below index up
    // to 62. With the engine at index 0, index n is the game's nth variable.
    ASSERT_EQ(lines.size(), 63u);
    EXPECT_EQ(lines[0], "script_time_limit = 5");
    EXPECT_EQ(lines[1], "r_showhud = 1");
    EXPECT_EQ(lines[2], "r_screenwidth = 1280");
    EXPECT_EQ(lines[10], "r_autodetectsettings = 1");
    EXPECT_EQ(lines[18], "r_dofnearblur = 1000");
    // Floats are saved in short form, "0.2" and not "0.200000".
    EXPECT_EQ(lines[55], "e_pathfindingoneframetime = 0.2");
    EXPECT_EQ(lines[62], "e_enablemanytaskinstances = 0");
}

// last_profile.txt selects the Player profile, whose folder exists but holds no settings, so the
// height comes from the root's default.cfg. Save without a name then writes into that profile's
// folder.
TEST_F(GameSettingsTest, AProfileWithoutSettingsTakesTheRootDefaults) {
    fs::create_directories(Folders.Data() + "Profiles/Player");
    TempFolder::Write(Folders.Data() + "Profiles/last_profile.txt", "Player");
    WriteConfig(Root + "default.cfg", "r_screenheight = 900\n");
    g_GameSettings.RegisterAndLoad();
    EXPECT_EQ(FatalText, "");
    EXPECT_EQ(g_GameSettings.r_ScreenHeight, 900);
    g_GameSettings.Save();
    EXPECT_EQ(Lines(Folders.Data() + "Profiles/Player/Dornhelm_Game.cfg").size(), 63u);
    g_GameSettings.Save("Other");
    EXPECT_FALSE(fs::exists(Folders.Data() + "Profiles/Other")); // saving makes no folder
}

// With neither a user file nor a default.cfg the error is reported, and the width keeps its
// built-in 1024.
TEST_F(GameSettingsTest, NoSettingsAnywhereIsFatal) {
    g_GameSettings.RegisterAndLoad();
    EXPECT_EQ(FatalText, "Cannot find default.cfg");
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, 1024);
}

TEST_F(GameSettingsTest, EveryVariableReturnsAfterANetworkGame) {
    // An empty default.cfg is enough to avoid the fatal error and leaves the defaults in force.
    WriteConfig(Root + "default.cfg", "");
    g_GameSettings.RegisterAndLoad();
    // A value unlike the default, so that the last check can tell a kept value from one that was
    // reset.
    g_GameSettings.g_ClickFilterRadius = 222.0f;
    g_GameSettings.DebugKeysEnabled = 1;
    g_GameSettings.FogOfWarEnabled = 0;
    const char* locked[] = {"g_friendlyfire",    "g_usesquads",
                            "g_compdifficulty",  "g_clickfilterradius",
                            "g_clickfiltertime", "g_unitsdirectionenable",
                            "g_damageicon",      "g_unitssenddecalenable",
                            "e_showdebuginfo"};
    // Locking takes the nine listed variables out of the engine's table, 63 - 9 = 54, and forces
    // debug keys off and fog of war on, whatever they were set to above.
    g_GameSettings.LockForNetworkGame();
    for (const char* name : locked)
        EXPECT_EQ(ZK.Vars.Find(name), nullptr) << name;
    EXPECT_EQ(ZK.Vars.GetNumVars(), 54); // with the engine's script time limit
    EXPECT_EQ(g_GameSettings.DebugKeysEnabled, 0);
    EXPECT_EQ(g_GameSettings.FogOfWarEnabled, 1);
    g_GameSettings.Save();
    // A save during the network game leaves out the locked variables, so the file lacks the click
    // radius until the next save after unlocking.
    EXPECT_EQ(Lines(Folders.Config() + "Dornhelm_Game.cfg").size(), 54u);
    g_GameSettings.UnlockAfterNetworkGame();
    for (const char* name : locked)
        EXPECT_NE(ZK.Vars.Find(name), nullptr) << name;
    g_GameSettings.Save();
    const auto lines = Lines(Folders.Config() + "Dornhelm_Game.cfg");
    EXPECT_EQ(lines.size(), 63u);
    // Searched for by text, so the check does not depend on where the variable lands after it is
    // registered again. The 222 shows that the value outlived the lock.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "g_clickfilterradius = 222"), lines.end());
}

TEST_F(GameSettingsTest, RootPathsAndFileNames) {
    const struct {
        const char* Program;
        const char* Root;
        const char* Logged; // the folder as the terminal shows it
    } cases[] = {
        {"/opt/g/bin/Veltara", "/opt/g\\", "Game root dir: /opt/g/"},
        {"C:\\Game\\bin\\veltara.exe", "C:\\Game\\", "Game root dir: C:/Game/"},
        {"C:\\Game/bin\\x", "C:\\", "Game root dir: C:/"}, // both cuts take the last backslash
    };
    // The program name and its folder are cut off and a backslash is appended, so
    // "/opt/g/bin/Veltara" gives "/opt/g\". In the mixed case the first cut leaves "C:\Game/bin"
    // and the second "C:". The log shows slashes only.
    for (const auto& c : cases) {
        g_GameSettings.SetRootFromProgramPath(c.Program);
        EXPECT_EQ(g_GameSettings.RootDir, c.Root);
        EXPECT_STREQ(ZK.Log.GetString(ZK.Log.NumLines - 1), c.Logged);
    }

    // A real root, and the aliased one whose name Windows-1251 cannot hold.
    TempFolder::Write(Folders.Temp.Path + "/g/Media/a.txt", "A");
    TempFolder::Write(Root + "Media/b.txt", "B");
    g_GameSettings.SetRootFromProgramPath(Folders.Temp.Path + "/g/bin/Veltara");
    const std::string first = g_GameSettings.MakeRootPath("Media\\a.txt");
    g_GameSettings.SetRootFromProgramPath("<root>\\bin\\Veltara");
    // The file was written as "Media/b.txt". MakeRootPath keeps the caller's case and backslashes,
    // so it is left to Platform::OpenFile to find the file despite both.
    const std::string second = g_GameSettings.MakeRootPath("MEDIA\\B.TXT");
    EXPECT_EQ(second, "<root>\\MEDIA\\B.TXT");
    for (const std::string& path : {first, second}) {
        FILE* file = Platform::OpenFile(path.c_str(), "rb");
        EXPECT_NE(file, nullptr) << path;
        if (file)
            std::fclose(file);
    }
    // The title loses folder and extension, while GetFileName keeps everything after the last
    // separator of either kind, here both extensions.
    EXPECT_EQ(g_GameSettings.GetFileTitle("<root>\\Media\\Levels\\level01.xml"), "level01");
    EXPECT_EQ(g_GameSettings.GetFileName("a/b\\c.tar.gz"), "c.tar.gz");
    // A cancelled dialog answers no file (queued: under a display it would wait
    // for someone to answer).
    PushDialogAnswer({DialogAnswer::Kind::File, IDOK, ""});
    EXPECT_EQ(BL_Util::OpenFileDialog("x.xml", "*.xml", "Open", ""), "");
    ClearDialogAnswers();
}

// The table holds neither the start value nor the final inversion, so the test supplies both: all
// ones at the start and ~crc at the end.
TEST(Crc32TableTest, IsTheStandardReflectedCrc) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = "abc"; *p; ++p)
        crc = g_Crc32Table[(crc ^ static_cast<unsigned char>(*p)) & 0xFF] ^ (crc >> 8);
    EXPECT_EQ(~crc, 0x352441C2u);
}

} // namespace

} // namespace GameSettingsTestFile
