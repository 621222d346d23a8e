// Mission 08 ("level08") played by a player's input in the real program.
// Lost: the player takes Ivan alone and sends him at the Chinese road post
// south of the hidden base before the force has reached it; the hero falls
// ("Иван погиб!") and the level is lost through the death of its important
// unit. Won is unfinished (see its comment).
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

// The player's force: its units that take orders, and the middle of its
// largest crowd.
struct Force {
    std::vector<const Unit*> Units;
    float X = 0, Z = 0;
};

Force ForceOf(const Report& r) {
    Force f;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0)
            f.Units.push_back(&u);
    std::size_t most = 0;
    for (const Unit* u : f.Units) {
        std::size_t near = 0;
        float x = 0, z = 0;
        for (const Unit* v : f.Units)
            if (std::hypot(u->X - v->X, u->Z - v->Z) < 4000) {
                ++near;
                x += v->X;
                z += v->Z;
            }
        if (near > most) {
            most = near;
            f.X = x / float(near);
            f.Z = z / float(near);
        }
    }
    return f;
}

// The enemy unit (not a turret: the force walks around those) that fights
// one of the player's units, the nearest to it first.
const Unit* Attacker(const Report& r) {
    const Unit* attacker = nullptr;
    float nearest = 1e9f;
    for (const Unit& enemy : r.Units) {
        if (enemy.Player != 1 || enemy.Health <= 0 || enemy.Target < 0)
            continue;
        const Unit* victim = r.Find(enemy.Target);
        if (!victim || victim->Player != 0 || !victim->Movable() || !enemy.Movable())
            continue;
        const float d = std::hypot(enemy.X - victim->X, enemy.Z - victim->Z);
        if (d < nearest) {
            nearest = d;
            attacker = &enemy;
        }
    }
    return attacker;
}

bool Done(const Report& r, const std::string& name) {
    for (const Objective& o : Objectives(r))
        if (o.Name == name)
            return o.Done;
    return false;
}

// A right click on the unit: on the screen when it is there, else on its
// place on the minimap.
std::string RightClickOn(const Report& r, const Unit& u) {
    if (OnPlayArea(u))
        return Step("rclick", float(u.Sx), float(u.Sy));
    return OnMap("rclick", r, u.X, u.Z);
}

// Unfinished: an ordinary-orders driver (everything selected, attacking
// units answered, the hidden base, then the power installation and the three
// laboratories in turn). It finds the hidden base and gets the power,
// laboratories and column objectives. Its way to the power installation
// passes the anti-aircraft turrets and their infantry north of the base
// (15000, 37000): in two runs of four the force was lost there (a defeat
// through DG_loose); in the others it stood at the power installation from
// some 610 s on, and the installation lost no health to right clicks on it
// nor to assaults (key A, then a click on it). The trace names each unit's state and how many aim
// at the target. Runs only with WALKTHROUGH_UNFINISHED set.
TEST(level08, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the driver does not win this mission yet";
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level08", 4, 20, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // The power installation, then the laboratories, nearest first.
    struct Goal {
        const char* Type;
        float X, Z;
    };
    const Goal goals[] = {{"ChinesePS", 24000, 68000},
                          {"ChineseLaboratory", 32000, 56000},
                          {"ChineseLaboratory", 48000, 38000},
                          {"ChineseLaboratory", 64000, 58000}};
    walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                   [&](const Report& r) {
                       std::string steps = CloseBoxes(r) + "key ctrl+a\nwait 2\n", note;
                       const Force f = ForceOf(r);
                       if (const Unit* attacker = Attacker(r)) {
                           steps += RightClickOn(r, *attacker);
                           note = "at " + attacker->Type;
                       } else if (!Done(r, "Дойти до базы")) {
                           steps += OnMap("rclick", r, 10000, 29500);
                           note = "to the hidden base";
                       } else {
                           for (const Goal& goal : goals) {
                               const Unit* target = nullptr;
                               for (const Unit& u : r.Units)
                                   if (u.Type == goal.Type && u.Health > 0 &&
                                       std::hypot(u.X - goal.X, u.Z - goal.Z) < 500)
                                       target = &u;
                               if (!target)
                                   continue;
                               const bool seen = OnPlayArea(*target);
                               steps += RightClickOn(r, *target);
                               int at = 0;
                               std::string states;
                               for (const Unit* u : f.Units) {
                                   at += u->Target == target->Id ? 1 : 0;
                                   states += u->State + " ";
                               }
                               note = "at " + target->Type + " " + std::to_string(int(target->X)) +
                                      "," + std::to_string(int(target->Z)) + " h" +
                                      std::to_string(int(target->Health)) +
                                      (seen ? " on screen " + std::to_string(target->Sx) + "," +
                                                  std::to_string(target->Sy)
                                            : std::string()) +
                                      " aimed by " + std::to_string(at) + " " + states;
                               break;
                           }
                       }
                       Trace(r, note + " force at " + std::to_string(int(f.X)) + "," +
                                    std::to_string(int(f.Z)));
                       if (!f.Units.empty())
                           steps += "wait 2\n" + OnMap("click", r, f.X, f.Z);
                       return steps;
                   },
                   1500);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 1) << GameSeconds(walk.Now) << " s\n" << walk.Now.Text;
    EXPECT_TRUE(walk.Quit());
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 9);
}

TEST(level08, Lost) {
    WALK_NEEDS_DISPLAY();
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
