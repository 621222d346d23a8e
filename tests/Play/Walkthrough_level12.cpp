// Mission 12 played in the real program as a player plays it. Lost: the
// player sends Ivan alone against the first anti-aircraft post in the east;
// he falls there, the story says so and the match is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WalkthroughAssault.h"

namespace {

using namespace Walk;

// 40 ticks (2/3 s of game time) a drawn frame, 4 a logic step; a look every
// 9 drawn frames and the look's own.
constexpr int Ticks = 4, Steps = 10, Frames = 9;

// The first anti-aircraft post, east of the column's start.
constexpr float PostX = 31000, PostZ = 66000;

int Hero(const Report& report) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "RussianIvan" && unit.Player == 0)
            return unit.Id;
    return -1;
}

TEST(level12, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level12", Ticks, Steps, Frames);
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
    ASSERT_TRUE(walk.Play(Shot("level12-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    EXPECT_FALSE(Alive(walk.Now, ivan));
    // The hint of the hero's death; the hero is the important unit, whose
    // death decides the match at once.
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end());
    EXPECT_NE(
        Decided(walk.Game).find("Match decided on level12: player 1 wins, through the death of "
                                "player 0's important unit"),
        std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 13);
}

} // namespace
