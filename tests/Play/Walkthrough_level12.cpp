// Mission 12 played in the real program as a player plays it. Won (driver
// unfinished): the column goes south past the posts to the Chinese camp and
// destroys its tigers, carriers and infantry. Lost: the
// player sends Ivan alone against the first Chinese posts south-east of the
// start (riflemen and grenadiers); he falls there, the story says so and the
// match is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "WalkthroughAssault.h"

namespace {

using namespace Walk;

// 40 ticks (2/3 s of game time) a drawn frame, 4 a logic step; a look every
// 9 drawn frames and the look's own.
constexpr int Ticks = 4, Steps = 10, Frames = 9;

// The first posts, south-east of the column's start.
constexpr float PostX = 26000, PostZ = 58000;

int Hero(const Report& report) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "RussianIvan" && unit.Player == 0)
            return unit.Id;
    return -1;
}

// The camp's units, whose loss wins the mission, and the way there.
constexpr Target Camp[] = {{"ChineseWhitetiger", 30000, 12000}, {"ChineseWhitetiger", 30500, 12000},
                           {"ChineseBMP", 36000, 10000},        {"ChineseBMP", 36500, 10000},
                           {"ChineseInfantry", 33000, 8000},    {"ChineseInfantry", 33500, 8000},
                           {"ChineseInfantry", 34000, 8000},    {"ChineseInfantry", 33000, 8500}};
constexpr float Way[][2] = {{18000, 45000}, {25000, 25000}};

// Unfinished: the army walks to the camp, but the units sent one by one at the
// first whitetiger stand idle beside it and do not fire. With the rule that a
// vehicle held beside a wide footprint fires once it stands, a run (15 game
// minutes, over three minutes of processor time) still froze from about nine
// minutes on: the tank and the Shershen stood some 1900 to 2700 from the
// tiger's centre (the footprints hold them there), two riflemen attacked it
// from some 2000 without lasting harm (it fell to 828 of 1050 and was whole
// again within a minute), the tiger stood idle. That rule counts only for a
// target the unit was ordered at or fights, and a unit held there does not spot
// the tiger: who sees whom is measured centre to centre against the sight
// (1600), so the tiger stays hidden and a right click on its place is a move,
// which ends where the unit already stands. Until units held beside a wide
// footprint spot what stands there, the driver would have to bring a spotter (a
// rifleman) within 1600 first. A lone unit's hits are undone while the tiger
// stands idle (2 % of its health a second); sending the army to a point just
// short of the tiger lost Ivan, whom Ctrl+A sends along. The walk there alone
// already costs more processor time than a walkthrough may. Runs only with
// WALKTHROUGH_UNFINISHED set, for whoever carries the driver on.
TEST(level12, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the units sent at the camp's tiger stand where the footprints hold "
                        "them, do not see it and never fire";
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level12", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 12; }, Answer, 60));
    std::vector<int> ids;
    for (const Target& target : Camp)
        ids.push_back(Find(walk.Now, target, ids));
    std::size_t way = 0;
    const auto play = [&](const Report& report) {
        Trace(report);
        float x = 0, z = 0;
        while (way < std::size(Way) && ArmyMiddle(report, Way[way][0], Way[way][1], x, z) &&
               std::hypot(x - Way[way][0], z - Way[way][1]) < 2500)
            ++way;
        if (way < std::size(Way))
            return Answer(report) + "key ctrl+a\nwait 2\n" +
                   OnMap("rclick", report, Way[way][0], Way[way][1]);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (const Unit* target = Standing(report, ids[i], Camp[i]))
                return Assault(report, *target, Steps);
        return Answer(report);
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, play, 1200))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level12-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    EXPECT_NE(Decided(walk.Game).find("Match decided on level12: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 13);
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
