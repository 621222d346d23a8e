// Mission 10 ("level10") played by a player's input in the real program.
// Lost (unfinished): the player sends the whole force at the Chinese base in
// the north-east, answering whoever meets it on the way, until it is gone;
// the story says the force is beaten and the level is lost. The riflemen
// fall on the way, but the two tanks stand at the Chinese command centre for
// more than 1,500 s of game time, and the Chinese never come for an idle
// player's base either (watched for 1,700 s), so the defeat does not come in
// a test's time. Runs only with WALKTHROUGH_UNFINISHED set.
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

// The player's units that take orders.
std::vector<const Unit*> Force(const Report& r) {
    std::vector<const Unit*> force;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0)
            force.push_back(&u);
    return force;
}

// The Chinese command centre.
constexpr float BaseX = 70000, BaseZ = 70000;

// Unfinished: no driver wins this mission yet. The player's eight units
// (six riflemen, two tanks) already use the ten places of food the command
// centre gives, so more units need new buildings first; the riflemen sent at
// the Chinese fell near the western point (25000, 50000), and the two tanks
// alone neither die nor take the base.
TEST(level10, Won) {
    GTEST_SKIP() << "no driver wins this mission yet";
}

TEST(level10, Lost) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the force's two tanks outlast 1,500 s of game time at the Chinese base";
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level10", 4, 20, 30);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // Each look: every unit framed with Ctrl+A (the base's buildings take
    // the right click as their gathering point) and sent at the nearest
    // Chinese unit in sight, else at the Chinese base on the minimap.
    const bool ended =
        walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                       [&](const Report& r) {
                           std::string steps = CloseBoxes(r) + "key ctrl+a\nwait 2\n";
                           const std::vector<const Unit*> force = Force(r);
                           if (force.empty())
                               return steps;
                           float x = 0, z = 0;
                           for (const Unit* u : force) {
                               x += u->X / float(force.size());
                               z += u->Z / float(force.size());
                           }
                           const Unit* enemy = NearestEnemy(r, x, z, 2500);
                           if (enemy && OnPlayArea(*enemy))
                               steps += Step("rclick", float(enemy->Sx), float(enemy->Sy));
                           else
                               steps += OnMap("rclick", r, BaseX, BaseZ);
                           Trace(r, "force " + std::to_string(force.size()) + " at " +
                                        std::to_string(int(x)) + "," + std::to_string(int(z)));
                           return steps + "wait 2\n" + OnMap("click", r, x, z);
                       },
                       1500);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Наши силы разбиты. Отступаем."), talk.end())
        << walk.Now.Text;
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find(
                  "Match decided on level10: player 1 wins, through timed event <Lose>"),
              std::string::npos)
        << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 11);
}

} // namespace
