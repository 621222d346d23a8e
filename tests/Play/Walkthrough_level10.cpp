// Mission 10 ("level10") played by a player's input in the real program.
// Lost: the player idles; the Chinese computer player takes bunkers, attacks
// and destroys the Russian command centre, and the level is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// Progress lines on the error stream while WALKTHROUGH_TRACE is set.
void Trace(const Report& r, const std::string& note) {
    if (!std::getenv("WALKTHROUGH_TRACE"))
        return;
    int own = 0, enemy = 0;
    for (const Unit& u : r.Units) {
        own += u.Commanded(0) && u.Health > 0 ? 1 : 0;
        enemy += u.Player == 1 && u.Health > 0 ? 1 : 0;
    }
    std::fprintf(stderr, "t=%.0f result=%d own=%d enemy=%d selected=%zu | %s\n", GameSeconds(r),
                 Result(r), own, enemy, r.Selected.size(), note.c_str());
}

// Unfinished: no driver wins this mission yet. The player's eight units
// (six riflemen, two tanks) already use the ten places of food the command
// centre gives, so more units need new buildings first; the riflemen sent at
// the Chinese fell near the western point (25000, 50000), and the two tanks
// alone neither die nor take the base. Sent together (Ctrl+A, a right click
// on the bunker) at the middle point (30000, 30000), the force takes it at
// about seven minutes; the Chinese hold the other four by the ninth and keep
// them, so a win also needs their garrisons driven out, on top of the base.
TEST(level10, Won) {
    GTEST_SKIP() << "no driver wins this mission yet";
}

TEST(level10, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    // Nothing to order: long looks (160 ticks a drawn frame, some 90 s of
    // game time a look).
    Walkthrough walk(folder.Path, "level10", 4, 40, 30);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // The player leaves everything where it stands. The Chinese computer
    // player takes the bunkers with the infantry it trains; holding two of
    // the five it attacks, and its army takes the command centre (at about
    // eighteen minutes), the last of the units the player cannot lose.
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                                      [](const Report& r) {
                                          Trace(r, "waiting");
                                          return CloseBoxes(r);
                                      },
                                      1500);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << GameSeconds(walk.Now) << " s\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    bool centre = false;
    for (const Unit& u : walk.Now.Units)
        centre |= u.Type == "RussianCC" && u.Health > 0;
    EXPECT_FALSE(centre) << walk.Now.Text;
    EXPECT_EQ(ObjectiveLines(walk.Now),
              (std::vector<std::string>{"Новая задача: Удержать все контрольные точки",
                                        "Новая задача: Уничтожить китайскую базу",
                                        "Новая задача: Уничтожить китайский завод",
                                        "Новая задача: Уничтожить вертолётную площадку"}));
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find("BLBrain::Update_CheckAttackBase: begin attack!"),
              std::string::npos)
        << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find("Match decided on level10: player 1 wins, through "
                                                "the death of player 0's important unit"),
              std::string::npos)
        << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 11);
}

} // namespace
