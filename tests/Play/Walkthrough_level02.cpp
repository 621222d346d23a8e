// Mission 02 played in the real program as a player plays it. Lost: the
// player leads everybody away from the base to the bridge in the north-east
// and leaves the base to the Chinese waves that crossing the bridge sets off,
// until the command centre falls and the base with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Walkthrough.h"

namespace {

using namespace Walk;

// The screens that wait for the player: the in-game menu and a message box.
std::string Screens(const Report& report) {
    std::string steps;
    if (Holds(report, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(report, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

bool Given(const Report& report, const std::string& name) {
    for (const Objective& objective : Objectives(report))
        if (objective.Name == name)
            return true;
    return false;
}

#define SKIP_WITHOUT_DISPLAY()                                                                     \
    if (const std::string reason = NoDisplay(); !reason.empty()) {                                 \
        if (OnCi())                                                                                \
            FAIL() << reason << " (the play tests need it under CI)";                              \
        GTEST_SKIP() << reason;                                                                    \
    }

TEST(level02, Lost) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level02", 4, 10, 30);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const auto answer = [](const Report& report) {
        const std::string steps = Screens(report);
        // Once the base is to be taken back: everybody to the bridge (the
        // same order again is a double click the game drops).
        if (!Given(report, "Отбить базу"))
            return steps;
        return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, 20000, 52000);
    };
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, answer, 700);
    ASSERT_TRUE(ended) << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "База потеряна!"), talk.end()) << walk.Now.Text;
    const std::vector<std::string> expected = {"Новая задача: Отбить базу"};
    EXPECT_EQ(ObjectiveLines(walk.Now), expected) << walk.Now.Text;
    const std::string log = walk.Game.Process->MainLog();
    EXPECT_NE(log.find("Match decided on level02: player 1 wins, through timed event <Lose> (7)"),
              std::string::npos)
        << log;
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

} // namespace
