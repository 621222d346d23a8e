// A time portal cast as a player casts it, in the real program on a GL
// display (xvfb-run): on level07, whose mission grants the player's first
// portals, the HUD's first ability button and a click on the ground open a
// portal, and its units come out into the player's side. Skipped with the
// reason where xvfb-run or OpenGL is missing, except under CI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <set>
#include <string>

#include "Game/App/Shell/PlayedGame.h"
#include "Support/TempFolder.h"

namespace PlayPortalTestFile {

namespace {

using namespace Play;

// The level's opening camera flight and the portal's release run on the
// game's clock, the script on frames: a fast machine plays many frames in
// a second. So the test plays on in stretches, reading a report after each,
// until the camera is at rest (the ground under the resting mouse stays the
// same) and, after the cast, until units came out, each within a bound.
constexpr int MaxStretches = 10;

bool SameGround(const Report& a, const Report& b) {
    return a.Ground && b.Ground && std::fabs(a.GroundX - b.GroundX) < 1.0f &&
           std::fabs(a.GroundZ - b.GroundZ) < 1.0f;
}

TEST(PlayPortalTest, APortalCastFromTheHudOnLevel07ReleasesUnits) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) {
        if (OnCi())
            FAIL() << "xvfb-run is missing under CI";
        GTEST_SKIP() << "xvfb-run is missing: the play tests need a GL display";
    }
    TempFolder temp;
    // The middle of the play area, clear of the interface.
    const auto point = Point(Width / 2, Height * 0.4f);
    PlayedGame game(temp.Path, "level07", "portal-cast.txt", point);
    ASSERT_TRUE(game.Started);

    int n = 0;
    Report last = game.Wait("report0.txt");
    ASSERT_FALSE(last.Text.empty()) << "no report from the level\n" << game.Logs();
    if (!game.DrewWithOpenGL()) {
        if (OnCi())
            FAIL() << "no OpenGL on the display under CI";
        GTEST_SKIP() << "no OpenGL on xvfb-run's display";
    }
    // Play on to the camera's rest.
    auto playOn = [&](int frames) {
        game.Write("portal-more.txt", "steps" + std::to_string(n) + ".txt",
                   {{"FRAMES", std::to_string(frames)}, {"N", std::to_string(n + 1)}});
        ++n;
        return game.Wait("report" + std::to_string(n) + ".txt");
    };
    bool resting = false;
    for (int stretch = 0; stretch < MaxStretches && !resting; ++stretch) {
        const Report next = playOn(30);
        ASSERT_FALSE(next.Text.empty()) << game.Logs();
        resting = SameGround(last, next);
        last = next;
    }
    ASSERT_TRUE(resting) << "the camera never came to rest\n" << last.Text;

    // The cast, then the units the portal lets out.
    auto values = point;
    values["N"] = std::to_string(n + 1);
    game.Write("portal-open.txt", "steps" + std::to_string(n) + ".txt", values);
    ++n;
    const Report before = game.Wait("before.txt");
    ASSERT_TRUE(before.Ground) << "the click must land on the ground\n" << before.Text;
    std::set<int> known;
    for (const Unit& unit : before.Units)
        known.insert(unit.Id);
    auto releasedIn = [&](const Report& report) {
        int released = 0;
        for (const Unit& unit : report.Units)
            released += !known.count(unit.Id);
        return released;
    };
    Report after = game.Wait("report" + std::to_string(n) + ".txt");
    for (int stretch = 0; stretch < MaxStretches && !after.Text.empty() && releasedIn(after) == 0;
         ++stretch)
        after = playOn(60);
    game.Write("frame-quit.txt", "steps" + std::to_string(n) + ".txt", {});
    ASSERT_FALSE(after.Text.empty()) << game.Logs();

    for (const Unit& unit : after.Units)
        if (!known.count(unit.Id)) {
            EXPECT_EQ(unit.Player, 0) << "unit " << unit.Id << "\n" << after.Text;
            EXPECT_GT(unit.Health, 0) << "unit " << unit.Id << "\n" << after.Text;
        }
    EXPECT_GT(releasedIn(after), 0) << "before:\n"
                                    << before.Text << "\nafter:\n"
                                    << after.Text << game.Logs();
    EXPECT_NE(game.Logs().find("BLTimeGhost::BornUnit"), std::string::npos) << game.Logs();
}

} // namespace

} // namespace PlayPortalTestFile
