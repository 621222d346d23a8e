// A time portal cast as a player casts it, in the real program on a GL
// display (xvfb-run): on level07, whose mission grants the player's first
// portals, the HUD's first ability button and a click on the ground open a
// portal, and its units come out into the player's side. Skipped with the
// reason where xvfb-run or OpenGL is missing, except under CI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

#include "Game/App/Shell/PlayedGame.h"
#include "Support/TempFolder.h"

namespace PlayPortalTestFile {

namespace {

using namespace Play;

TEST(PlayPortalTest, APortalCastFromTheHudOnLevel07ReleasesUnits) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) {
        if (OnCi())
            FAIL() << "xvfb-run is missing under CI";
        GTEST_SKIP() << "xvfb-run is missing: the play tests need a GL display";
    }
    TempFolder temp;
    // The middle of the play area, clear of the interface.
    PlayedGame game(temp.Path, "level07", "portal-cast.txt", Point(Width / 2, Height * 0.4f));
    ASSERT_TRUE(game.Started);

    const Report before = game.Wait("before.txt");
    ASSERT_FALSE(before.Text.empty()) << "no report from the level\n" << game.Logs();
    if (!game.DrewWithOpenGL()) {
        if (OnCi())
            FAIL() << "no OpenGL on the display under CI";
        GTEST_SKIP() << "no OpenGL on xvfb-run's display";
    }
    ASSERT_TRUE(before.Ground) << "the click must land on the ground\n" << before.Text;

    const Report after = game.Wait("after.txt");
    ASSERT_FALSE(after.Text.empty()) << game.Logs();
    std::set<int> known;
    for (const Unit& unit : before.Units)
        known.insert(unit.Id);
    int released = 0;
    for (const Unit& unit : after.Units)
        if (!known.count(unit.Id)) {
            EXPECT_EQ(unit.Player, 0) << "unit " << unit.Id << "\n" << after.Text;
            EXPECT_GT(unit.Health, 0) << "unit " << unit.Id << "\n" << after.Text;
            ++released;
        }
    EXPECT_GT(released, 0) << "before:\n"
                           << before.Text << "\nafter:\n"
                           << after.Text << game.Logs();
    EXPECT_NE(game.Logs().find("BLTimeGhost::BornUnit"), std::string::npos) << game.Logs();
}

} // namespace

} // namespace PlayPortalTestFile
