// The game reset the test main runs around every game test: the settings go
// back to their defaults, the singletons and the lobby's list are forgotten,
// and a singleton still alive after a test is named.
#include <gtest/gtest.h>

#include "Support/GameReset.h"

namespace GameResetTestFile {

namespace {

TEST(GameResetTest, RebuildPutsTheSettingsBackAndForgetsTheLeftovers) {
    const BLGameSettings defaults;
    g_GameSettings.r_ScreenWidth = defaults.r_ScreenWidth + 64;
    g_GameSettings.g_UseSquads = !defaults.g_UseSquads;
    g_GameSettings.PathWorkerEnabled = !defaults.PathWorkerEnabled;
    g_GameSettings.RootDir = "/elsewhere/";
    g_GameSettings.LevelName = "level60";
    g_GameSettings.Arguments = {"-editor"};
    g_LobbyServerList.emplace_back();
    BLPathFinder finder;
    ASSERT_EQ(BLPathFinder::Instance, &finder);
    GameReset::Rebuild();
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, defaults.r_ScreenWidth);
    EXPECT_EQ(g_GameSettings.g_UseSquads, defaults.g_UseSquads);
    EXPECT_EQ(g_GameSettings.PathWorkerEnabled, defaults.PathWorkerEnabled);
    EXPECT_EQ(g_GameSettings.RootDir, defaults.RootDir);
    EXPECT_EQ(g_GameSettings.LevelName, defaults.LevelName);
    EXPECT_TRUE(g_GameSettings.Arguments.empty());
    EXPECT_TRUE(g_LobbyServerList.empty());
    EXPECT_EQ(BLPathFinder::Instance, nullptr);
}

TEST(GameResetTest, LeftAliveNamesTheLiveSingletonsUntilRebuildForgetsThem) {
    EXPECT_EQ(GameReset::LeftAlive(), "");
    {
        BLObstacles obstacles;
        BLUpgradeManager upgrades;
        EXPECT_EQ(GameReset::LeftAlive(), "g_pBLObstacles g_pBLUpgradeManager");
        GameReset::Rebuild();
        EXPECT_EQ(g_pBLObstacles, nullptr);
        EXPECT_EQ(GameReset::LeftAlive(), "");
    }
    // Their own destructors leave the forgotten pointers alone.
    EXPECT_EQ(GameReset::LeftAlive(), "");
}

} // namespace

} // namespace GameResetTestFile
