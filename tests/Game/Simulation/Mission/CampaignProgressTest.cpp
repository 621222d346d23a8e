// The whole campaign with a test profile: each campaign level that the data
// tree holds is loaded in turn with its own script and won; every victory
// opens the next level, the last keeps the highest open level at 14, and the
// profile written at the end of each match carries it.
#include "Game/Simulation/Mission/CampaignRun.h"

#include <cstdio>
#include <filesystem>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"

namespace {

class CampaignProgressTest : public CampaignRun::Fixture {
protected:
    // Loading the settings moves the working folder into the temporary one.
    ~CampaignProgressTest() override { std::filesystem::current_path(StartFolder); }

    // The next level in the same game: the last one goes first.
    bool Next(const std::string& level) {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_pWorker = Threaded;
        App.UnloadLevel();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch(level, false);
        if (!g_pBLGameProcess || !g_pBLAI || !App.m_bLevelLoaded)
            return false;
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &Worker;
        App.OnGameResumed();
        return true;
    }

    std::filesystem::path StartFolder = std::filesystem::current_path();
};

TEST_F(CampaignProgressTest, WinningEveryLevelInTurnLeavesTheLastOneOpen) {
    int played = 0;
    for (int n = 1; n <= 14; ++n) {
        char level[16];
        std::snprintf(level, sizeof level, "level%02d", n);
        // Levels still to come in the data tree are passed over.
        if (!std::filesystem::exists(Level(level) + "mission.xml"))
            continue;
        const bool loaded = played == 0 ? Start(level, 1) : Next(level);
        ASSERT_TRUE(loaded) << level;
        if (played == 0) {
            // The settings are registered as at the program's start (on the
            // engine the device started), so that the profile written after a
            // match carries the open level; then the player picks the test
            // profile, which starts at level 1.
            std::filesystem::copy_file(Root + "/Media/default.cfg", Root + "/default.cfg");
            g_GameSettings.RegisterAndLoad();
            g_GameSettings.g_UseSquads = 0;
            ASSERT_NE(SEUserProfileManager::Get(), nullptr);
            ASSERT_NE(SEUserProfileManager::Get()->GetCurrentProfile(), nullptr);
            ASSERT_TRUE(SEUserProfileManager::Get()->GetCurrentProfile()->Load());
            ASSERT_EQ(g_GameSettings.g_NumLevelsAccessible, 1);
        }
        ASSERT_NE(g_pBLMission, nullptr) << level;
        EXPECT_EQ(g_pBLMission->GetName(), level);
        RunUntil([] { return false; }, 4);
        ASSERT_FALSE(Over()) << level;
        g_pBLMission->Win();
        ASSERT_TRUE(Over()) << level;
        EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, std::min(n + 1, 14)) << level;
        ++played;
    }
    EXPECT_GE(played, 7);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 14);
    // The profile on disk opens level 14 when it is read back.
    g_GameSettings.g_NumLevelsAccessible = 1;
    EXPECT_TRUE(SEUserProfileManager::Get()->GetCurrentProfile()->Load());
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 14);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
