// Mission 08 ("level08") played by a player's input in the real program.
// Lost: the player takes Ivan alone and sends him at the Chinese road post
// south of the hidden base before the force has reached it; the hero falls
// ("Иван погиб!") and the level is lost through the death of its important
// unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The boxes that wait for the player answered, the in-game menu kept shut.
std::string CloseBoxes(const Report& r) {
    std::string steps;
    if (Holds(r, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(r, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

const Unit* Alive(const Report& r, const std::string& type) {
    for (const Unit& u : r.Units)
        if (u.Type == type && u.Health > 0)
            return &u;
    return nullptr;
}

const Unit* NearestEnemy(const Report& r, float x, float z, float within) {
    const Unit* best = nullptr;
    float nearest = within;
    for (const Unit& u : r.Units) {
        if (u.Player != 1 || u.Health <= 0 || u.Kind == 0)
            continue;
        const float d = std::hypot(u.X - x, u.Z - z);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// On the screen above the HUD's panels, where a click finds the unit (the
// camera centred on a unit at the map's southern edge shows it a little
// lower than the play area the driver keeps to elsewhere).
bool OnPlayArea(const Unit& u) {
    return u.OnScreen() && InPlayArea(float(u.Sx), 0.5f * Height) && u.Sy > 0.12f * Height &&
           u.Sy < 0.64f * Height;
}

// The Chinese road post south of the hidden base.
constexpr float PostX = 12400, PostZ = 17000;

TEST(level08, Lost) {
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level08", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // Each look: the camera over Ivan, a click on him alone, and a right
    // click on the nearest Chinese soldier of the post (on its place on the
    // minimap while none is in sight).
    const bool ended = walk.PlayUntil(
        [](const Report& r) { return Result(r) != 0; },
        [&](const Report& r) {
            std::string steps = CloseBoxes(r);
            const Unit* ivan = Alive(r, "RussianIvan");
            if (!ivan)
                return steps;
            if (!OnPlayArea(*ivan)) {
                Trace(r, "ivan off the screen at " + std::to_string(int(ivan->X)) + "," +
                             std::to_string(int(ivan->Z)) + " " + std::to_string(ivan->Sx) + "," +
                             std::to_string(ivan->Sy) + " " + Value(r, "cursor"));
                return steps + OnMap("click", r, ivan->X, ivan->Z) + "wait 2\n";
            }
            steps += Step("click", float(ivan->Sx), float(ivan->Sy)) + "wait 2\n";
            const Unit* enemy = NearestEnemy(r, ivan->X, ivan->Z, 3000);
            if (enemy && OnPlayArea(*enemy))
                steps += Step("rclick", float(enemy->Sx), float(enemy->Sy));
            else
                steps += OnMap("rclick", r, PostX, PostZ);
            Trace(r, "ivan at " + std::to_string(int(ivan->X)) + "," +
                         std::to_string(int(ivan->Z)) + " h" + std::to_string(int(ivan->Health)));
            return steps + "wait 2\n" + OnMap("click", r, ivan->X, ivan->Z);
        },
        600);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end()) << walk.Now.Text;
    EXPECT_EQ(ObjectiveLines(walk.Now),
              (std::vector<std::string>{"Новая задача: Найти скрытую базу",
                                        "Новая задача: Дойти до базы"}));
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find("Match decided on level08: player 1 wins, through "
                                                "the death of player 0's important unit"),
              std::string::npos)
        << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 9);
}

} // namespace
