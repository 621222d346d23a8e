// Mission 13 played in the real program as a player plays it. Both drivers
// are unfinished. Won: not written. Lost: the player sends Ivan alone against
// the defenders of the rebels' factory in the north-west, where he falls; but
// this level is lost only once the whole force and the base are gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "WalkthroughAssault.h"

namespace {

using namespace Walk;

// 40 ticks (2/3 s of game time) a drawn frame, 4 a logic step; a look every
// 9 drawn frames and the look's own.
constexpr int Ticks = 4, Steps = 10, Frames = 9;

// The factory's tank, north-east of the force's start.
constexpr float PostX = 22000, PostZ = 56000;

int Hero(const Report& report) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "RussianIvan" && unit.Player == 0)
            return unit.Id;
    return -1;
}

// Not written: the factory, the village and the Chinese base in the north-east
// were not reached before the other missions' drivers were done; the units
// sent at Chinese vehicles elsewhere stop out of reach (see level12).
TEST(level13, Won) {
    GTEST_SKIP() << "no driver for this mission's victory yet";
}

// Unfinished: Ivan falls at the factory, but the match goes on (here the hero
// is not the unit whose death decides it); the level is lost only when the
// force and the base are both destroyed, and the player cannot pull down his
// own command post. Runs only with WALKTHROUGH_UNFINISHED set.
TEST(level13, Lost) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "Ivan's death does not decide this level; the force and the base must fall";
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level13", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const int ivan = Hero(walk.Now);
    ASSERT_GE(ivan, 0) << walk.Now.Text;
    // The opening camera path ends before the player takes the hero.
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 12; }, Answer, 60));
    const auto alone = [&](const Report& report) {
        Trace(report);
        return Alone(report, ivan, PostX, PostZ);
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, alone, 600))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level13-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    EXPECT_FALSE(Alive(walk.Now, ivan));
    EXPECT_NE(Decided(walk.Game).find("Match decided on level13: player 1 wins, through dead group "
                                      "<DG_rus> (4)"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 14);
}

} // namespace
