// User profiles: the first start, names refused everywhere, selection without
// regard to case, broken profiles, renaming and deleting, the first-load flag,
// the difficulty table and a Cyrillic name's folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "System/Win32.h"

namespace ProfileTestFile {

using Zelkor::ZK;

namespace {

// Texts of fatal errors, in order of arrival. The handler that fills it captures nothing, so it
// needs a variable outside the fixture.
std::vector<std::string> g_Fatal;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an error here.
std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An output stream does not make folders, so they are created first. The temporary stream closes
// at the end of the statement, which puts the text on disk before the next line runs.
void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a root folder of its own, with copies of default.cfg and the profile template,
// so a test may overwrite the template without touching the original. The manager reads the
// template and the profiles while it is constructed, which is why tests prepare their files first
// and create it themselves.
class ProfileTest : public testing::Test {
protected:
    ProfileTest() {
        Root = Folders.Temp.Path + "/root/";
        const std::string source = std::string(ORVANE_TEST_DATA) + "/../Media/";
        Write(Root + "default.cfg", Read(source + "default.cfg"));
        Write(Root + "Media/ProfileTemplate/profile_template.xml",
              Read(source + "ProfileTemplate/profile_template.xml"));
        g_GameSettings.RootDir = Root;
        g_GameSettings.RegisterAndLoad();
        // The list outlives the fixture, so texts of an earlier test are dropped here.
        g_Fatal.clear();
        ZK.RegisterErrorHandler([](const char* text, const char*) { g_Fatal.push_back(text); });
    }
    std::string Profiles() const { return Folders.Data() + "Profiles/"; }
    // Copies the names into a vector so that they compare with a literal list, order included.
    std::vector<std::string> List(const SEUserProfileManager& manager) const {
        return {manager.m_Profiles.begin(), manager.m_Profiles.end()};
    }
    // The logs are closed first so that everything written so far is in the file when it is read.
    std::string MainLog() {
        BL_Util::CloseGameLogs();
        return Read(Folders.State() + "main_log.txt");
    }

    UserFolders Folders;
    std::string Root;
};

TEST_F(ProfileTest, FirstStartMakesPlayer) {
    {
        // The block ends the manager before last_profile.txt and profile.xml are read, so they are
        // seen as a finished run leaves them.
        SEUserProfileManager manager;
        EXPECT_EQ(List(manager), std::vector<std::string>{"Player"});
        ASSERT_NE(manager.GetCurrentProfile(), nullptr);
        EXPECT_EQ(manager.GetCurrentProfile()->m_sName, "Player");
        EXPECT_TRUE(std::filesystem::exists(Profiles() + "Player/profile.xml"));
        EXPECT_TRUE(std::filesystem::exists(Profiles() + "Player/Dornhelm_Game.cfg"));
        // The index is the difficulty: 0 is easy, 1 normal and 2 hard.
        EXPECT_EQ(manager.m_fHealthFactor[0], 1.5f);
        EXPECT_EQ(manager.m_fHealthFactor[2], 0.75f);
    }
    EXPECT_EQ(Read(Profiles() + "last_profile.txt"), "Player");
    const std::string xml = Read(Profiles() + "Player/profile.xml");
    // A new profile starts on difficulty 1, normal, and its first-load flag is already used up.
    EXPECT_NE(xml.find("<m_data.dif_level x=\"1\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<m_data.on_first_load.bActive x=\"0\" />"), std::string::npos) << xml;
    // The order of the variables in the file is fixed too, with the difficulty ahead of the flag.
    EXPECT_LT(xml.find("m_data.dif_level"), xml.find("m_data.on_first_load"));
    // The next start selects it again.
    SEUserProfileManager again;
    EXPECT_EQ(again.GetCurrentProfile()->m_sName, "Player");
}

TEST_F(ProfileTest, BadNamesAreRefusedEverywhere) {
    SEUserProfileManager manager;
    ASSERT_TRUE(manager.CreateProfile("Other"));
    // The name with a control character is split into two literals because the compiler would
    // otherwise take the following b as part of the hex escape and read 0x1B.
    for (const char* bad : {"a:b", "a/b", "x|y", "q?", "a\\b", "a&b", "a*b", "<a>", "", ".", "..",
                            "a\x01"
                            "b",
                            "tab\t"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(manager.IsValidProfileName(bad, false));
        EXPECT_FALSE(manager.CreateProfile(bad));
        EXPECT_FALSE(manager.SelectProfile(bad, true));
        // "Other" exists, so only the new name can be the reason for refusing.
        EXPECT_FALSE(manager.RenameProfile("Other", bad));
        EXPECT_FALSE(manager.DeleteProfile(bad));
    }
    // Just Player and Other remain: no refused name left an entry behind.
    EXPECT_EQ(manager.m_Profiles.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(Profiles() + "Other"));
    EXPECT_FALSE(manager.IsValidProfileName("player", true)); // exists, in any case
}

TEST_F(ProfileTest, SelectionIgnoresCase) {
    SEUserProfileManager manager;
    // With true a missing profile is created, so "player" has to be matched to the listed "Player"
    // before that happens.
    EXPECT_TRUE(manager.SelectProfile("player", true));
    EXPECT_EQ(List(manager), std::vector<std::string>{"Player"});
    EXPECT_EQ(manager.GetCurrentProfile()->m_sName, "Player");
    // Where the file system tells case apart, a second folder would show up here.
    EXPECT_FALSE(std::filesystem::exists(Profiles() + "player"));
}

TEST_F(ProfileTest, BrokenProfileKeepsThePreviousOne) {
    SEUserProfileManager manager;
    // Well-formed and with the right root, but without the Vars tag.
    Write(Profiles() + "Broken/profile.xml", "<Profile><Nothing/></Profile>");
    Write(Profiles() + "Broken/Dornhelm_Game.cfg", "g_numlevelsaccessible = 9\r\n");
    // The folder was made behind the manager's back, so the list has to be read again before the
    // name can be selected.
    manager.RefreshProfileList();
    EXPECT_FALSE(manager.SelectProfile("Broken", false));
    EXPECT_EQ(manager.GetCurrentProfile()->m_sName, "Player");
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 9); // its settings were read first
    EXPECT_NE(MainLog().find("SEUserProfile::Load impossible to load user profile, no tag Vars in "
                             "file <data>\\Profiles\\Broken\\profile.xml"),
              std::string::npos);
    // The three failures each come one step earlier in loading: no Vars tag, then a wrong root,
    // then no file at all.
    Write(Profiles() + "Broken/profile.xml", "<Other/>");
    EXPECT_FALSE(manager.SelectProfile("Broken", false));
    EXPECT_NE(MainLog().find("no root tag Profile in file"), std::string::npos);
    std::filesystem::remove(Profiles() + "Broken/profile.xml");
    EXPECT_FALSE(manager.SelectProfile("Broken", false));
    EXPECT_NE(MainLog().find("SEUserProfile::Load impossible to load file"), std::string::npos);
}

TEST_F(ProfileTest, RenameOntoAnExistingFolderChangesNothing) {
    SEUserProfileManager manager;
    // Made after the manager listed the profiles, so the clash exists only on disk and not in the
    // list.
    std::filesystem::create_directories(Profiles() + "Taken");
    EXPECT_FALSE(manager.RenameProfile("Player", "Taken"));
    EXPECT_EQ(manager.GetCurrentProfile()->m_sName, "Player");
    EXPECT_EQ(List(manager), std::vector<std::string>{"Player"});
    // The old name is found without regard to case; the current profile
    // follows its folder.
    EXPECT_TRUE(manager.RenameProfile("PLAYER", "Hero"));
    EXPECT_EQ(manager.GetCurrentProfile()->m_sName, "Hero");
    EXPECT_EQ(List(manager), std::vector<std::string>{"Hero"});
    EXPECT_TRUE(std::filesystem::exists(Profiles() + "Hero/profile.xml"));
    EXPECT_FALSE(manager.RenameProfile("Nobody", "Someone"));
}

TEST_F(ProfileTest, DeleteTakesOnlyAListedProfileFolder) {
    SEUserProfileManager manager;
    ASSERT_TRUE(manager.CreateProfile("Second"));
    Write(Folders.Data() + "keep.txt", "x");
    // Appended to the profiles folder, this name leads to the data folder, where keep.txt lies.
    // That file must still be there at the end.
    EXPECT_FALSE(manager.DeleteProfile("../"));
    EXPECT_FALSE(manager.DeleteProfile("Unlisted"));
    // The listed "Second" is found in spite of the different case.
    EXPECT_TRUE(manager.DeleteProfile("SECOND"));
    EXPECT_FALSE(std::filesystem::exists(Profiles() + "Second"));
    EXPECT_TRUE(std::filesystem::exists(Folders.Data() + "keep.txt"));
    // The last profile goes: "Player" is made again.
    EXPECT_TRUE(manager.DeleteProfile("Player"));
    EXPECT_EQ(List(manager), std::vector<std::string>{"Player"});
    EXPECT_NE(manager.GetCurrentProfile(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Profiles() + "Player/profile.xml"));
}

TEST_F(ProfileTest, FirstLoadResetsTheLevelsOnce) {
    SEUserProfileManager manager;
    ASSERT_TRUE(manager.SelectProfile("Fresh", true));
    // A profile just created opens one level.
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 1);
    g_GameSettings.g_NumLevelsAccessible = 5;
    ASSERT_TRUE(manager.SelectProfile("Player", false)); // saves Fresh with 5
    // Three outcomes can be told apart at the end: 2 would mean Fresh's settings were not read, 1
    // that the first-load reset ran again, and 5 that the saved progress came back.
    g_GameSettings.g_NumLevelsAccessible = 2;
    ASSERT_TRUE(manager.SelectProfile("Fresh", false));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 5);
}

TEST_F(ProfileTest, DifficultyLevelsFromTheTemplate) {
    // Ids match in any case, so "hard" sets 1.5 and "HARD" replaces it with 2. Easy names no
    // factor and keeps 1.
    Write(Root + "Media/ProfileTemplate/profile_template.xml",
          "<ProfileTemplate><DiffLevels><Level id=\"hard\" HealthFactor=\"1.5\"/>"
          "<Level id=\"HARD\" HealthFactor=\"2\"/><Level HealthFactor=\"0.5\"/>"
          "<Level id=\"Easy\"/></DiffLevels></ProfileTemplate>");
    SEUserProfileManager manager;
    EXPECT_EQ(manager.m_fHealthFactor[0], 1.0f);
    EXPECT_EQ(manager.m_fHealthFactor[1], 0.5f); // no id means Normal
    EXPECT_EQ(manager.m_fHealthFactor[2], 2.0f); // the later element wins
    // The current profile plays on normal, so index 1 is the factor in force.
    EXPECT_EQ(manager.GetHealthFactor(), 0.5f);
}

TEST_F(ProfileTest, TemplateFailuresAreFatal) {
    struct Case {
        const char* Text;
        const char* Fatal;
    };
    // A text that does not parse, a wrong root and a root without levels each end in a fatal text
    // of their own.
    for (const Case& c :
         {Case{"<ProfileTemplate>", "SEUserProfileManager::Load Impossible to load from "
                                    "Media\\ProfileTemplate\\profile_template.xml"},
          Case{"<Template/>", "SEUserProfileManager::Load incorrect root node in "
                              "profile_template.xml - must be 'ProfileTemplate'"},
          Case{"<ProfileTemplate/>", "SEUserProfileManager::Load_DifLevels No DiffLevels tag in "
                                     "profile_template.xml"}}) {
        Write(Root + "Media/ProfileTemplate/profile_template.xml", c.Text);
        g_Fatal.clear();
        SEUserProfileManager manager;
        // Stops the test on an empty list, because the next line reads its first element.
        ASSERT_FALSE(g_Fatal.empty()) << c.Text;
        EXPECT_EQ(g_Fatal[0], c.Fatal);
        // After a failed load the factor is still 1, which leaves health unscaled.
        EXPECT_EQ(manager.m_fHealthFactor[1], 1.0f);
    }
}

TEST_F(ProfileTest, CyrillicNamesGetUtf8Folders) {
    SEUserProfileManager manager;
    // The game holds names in Windows-1251, while the folder on disk is named in UTF-8, as the
    // literal path below shows.
    const std::string name = Platform::Utf8ToCp1251("Игрок");
    ASSERT_TRUE(manager.SelectProfile(name, true));
    EXPECT_TRUE(std::filesystem::exists(Profiles() + "Игрок/profile.xml"));
    // Reading the list from disk turns the folder name back into Windows-1251. Without that the
    // lookup of the original name would fail.
    manager.RefreshProfileList();
    EXPECT_TRUE(manager.ProfileExists(name));
}

} // namespace

} // namespace ProfileTestFile
