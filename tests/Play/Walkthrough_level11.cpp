// Mission 11 played in the real program as a player plays it. Won: no
// driver yet. Lost: the
// player sends Ivan alone against the two turtles that hold the road east of
// the general's command post; the hero falls there, the story says so and
// the match is lost.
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

// The turtles east of the command post.
constexpr float PostX = 36400, PostZ = 46000;

int Hero(const Report& report) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "RussianIvan" && unit.Player == 0)
            return unit.Id;
    return -1;
}

// Not written: the army sent together (Ctrl+A) to the general's camp takes Ivan
// into the fight, where he falls (a defeat), and the general's transport runs
// off south-east once the camp is reached; a driver that keeps Ivan back and
// catches the transport (or the general's plane) is still to come.
TEST(level11, Won) {
    GTEST_SKIP() << "no driver for this mission's victory yet";
}

TEST(level11, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level11", Ticks, Steps, Frames);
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
    ASSERT_TRUE(walk.Play(Shot("level11-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    EXPECT_FALSE(Alive(walk.Now, ivan));
    // The hint of the hero's death, then the defeat its timer brings.
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end());
    EXPECT_NE(Decided(walk.Game).find("Match decided on level11: player 1 wins, through timed "
                                      "event <ET_ivan_dead> (10)"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 12);
}

} // namespace
