// Mission 06 ("level06") played by a player's input in the real program: the
// three villages reached and their people led to the transports, then the
// Chinese main group (the win), and the defeat when the Russian force is
// lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// Progress lines on the error stream while WALKTHROUGH_TRACE is set: what
// the driver saw and did at each look.
void Trace(const Report& r, const std::string& note) {
    if (!std::getenv("WALKTHROUGH_TRACE"))
        return;
    int own = 0, enemy = 0;
    for (const Unit& u : r.Units) {
        own += u.Commanded(0) && u.Health > 0 ? 1 : 0;
        enemy += u.Player == 1 && u.Health > 0 ? 1 : 0;
    }
    bool ivan = false;
    for (const Unit& u : r.Units)
        ivan = ivan || (u.Type == "RussianIvan" && u.Health > 0);
    std::fprintf(stderr, "t=%.0f result=%d own=%d enemy=%d selected=%zu ivan=%d | %s\n",
                 GameSeconds(r), Result(r), own, enemy, r.Selected.size(), int(ivan), note.c_str());
}

// The player's force: its units that take orders (the villagers aside), and
// the middle of its largest crowd.
struct Force {
    std::vector<const Unit*> Units;
    float X = 0, Z = 0;
};

Force ForceOf(const Report& r) {
    Force f;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0 && u.Type != "RussianCivil")
            f.Units.push_back(&u);
    // The middle of the largest crowd: the unit with the most others near it.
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

// A right click on the unit: on the screen when it is there, else on its
// place on the minimap.
std::string RightClickOn(const Report& r, const Unit& u) {
    if (u.OnScreen() && InPlayArea(float(u.Sx), float(u.Sy)))
        return Step("rclick", float(u.Sx), float(u.Sy));
    return OnMap("rclick", r, u.X, u.Z);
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

// The ids of the units of that type that stand near a point at the start.
std::vector<int> IdsNear(const Report& r, const std::string& type, float x, float z, float within) {
    std::vector<int> ids;
    for (const Unit& u : r.Units)
        if (u.Type == type && std::hypot(u.X - x, u.Z - z) < within)
            ids.push_back(u.Id);
    return ids;
}

// Unfinished. Riflemen cannot hurt the turtle of the Chinese main group, so
// the tanks and transports (the player's only until the first village is
// reached) strike first; then everything goes home to the transports and the
// villages are visited with the men of the start (quick squad 1), each
// village's people sent to the transports. The village part alone saves all
// three groups (objective 1); the strike kills two riflemen, and from then
// on Ctrl+A selects nothing (all twelve units still the player's, Ivan alive)
// and the force stands idle beside the enemy. Runs only with
// WALKTHROUGH_UNFINISHED set.
TEST(level06, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the driver does not win this mission yet";
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level06", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now, "start");
    // The villages in the order the force visits them from the transports,
    // and their people.
    const float villages[][2] = {{30300, 58000}, {26300, 44000}, {44300, 70000}};
    std::vector<int> people[3];
    for (int k = 0; k < 3; ++k)
        people[k] = IdsNear(walk.Now, "RussianCivil", villages[k][0], villages[k][1], 1200);
    // The Chinese main group beside their base, and the transports.
    std::vector<int> chinese, transports = IdsNear(walk.Now, "RussianBMP", 17500, 63000, 3000);
    for (const Unit& u : walk.Now.Units)
        if (u.Player == 1 && std::hypot(u.X - 66300, u.Z - 62500) < 1500)
            chinese.push_back(u.Id);
    ASSERT_EQ(chinese.size(), 4u);
    ASSERT_EQ(transports.size(), 3u);
    std::vector<const Unit*> force;
    for (const Unit& u : walk.Now.Units)
        if (u.Commanded(0) && std::hypot(u.X - 11000, u.Z - 21000) < 3000)
            force.push_back(&u);
    ASSERT_TRUE(walk.Play(CloseBoxes(walk.Now) + Frame(force) + "wait 2\nkey ctrl+1\nwait 2\n"));
    bool sent[3] = {false, false, false}, home = false;
    for (int i = 0; i < 150 && Result(walk.Now) == 0; ++i) {
        const Report& r = walk.Now;
        std::string steps = CloseBoxes(r), note;
        const Unit* enemy = nullptr;
        for (int id : chinese)
            if (const Unit* u = r.Find(id); u && u->Health > 0)
                enemy = u;
        int homeward = 0;
        for (int id : transports)
            if (const Unit* u = r.Find(id); u && std::hypot(u->X - 17500, u->Z - 62500) > 3000)
                ++homeward;
        home = home || (!enemy && homeward == 0);
        const Force f = ForceOf(r);
        if (enemy) {
            // First, while the tanks and the transports still take orders,
            // everything against the Chinese main group.
            // An assault (key A, then a click) on the enemy once he is on the
            // screen: the riflemen cannot hurt a turtle, so a plain right
            // click on one would only move them.
            steps += "key ctrl+a\nwait 2\n";
            const Unit* near = NearestEnemy(r, f.X, f.Z, 3000);
            const Unit* target = near ? near : enemy;
            note = "strike at " + target->Type;
            if (target->OnScreen() && InPlayArea(float(target->Sx), float(target->Sy))) {
                steps += "key a\nwait 2\n" + Step("click", float(target->Sx), float(target->Sy));
                if (!walk.Play(steps))
                    break;
                Trace(walk.Now, note + " (assault)");
                continue;
            }
            steps += OnMap("rclick", r, target->X, target->Z);
        } else if (!home) {
            steps += "key ctrl+a\nwait 2\n" + OnMap("rclick", r, 17500, 62500);
            note = "home";
        } else {
            int next = 3;
            for (int k = 2; k >= 0; --k) {
                const Unit* one = nullptr;
                bool reached = false;
                for (int id : people[k])
                    if (const Unit* u = r.Find(id); u && u->Owner != 2) {
                        // Given to the player once reached; the mission's again once aboard.
                        reached = true;
                        if (u->Owner == 1 && u->OnScreen() &&
                            InPlayArea(float(u->Sx), float(u->Sy)))
                            one = u;
                    }
                if (!reached)
                    next = k;
                if (reached && !sent[k] && one) {
                    steps += Step("click", float(one->Sx), float(one->Sy)) + "wait 2\n" +
                             OnMap("rclick", r, 17500, 63000) + "wait 2\n";
                    sent[k] = true;
                    note += "village " + std::to_string(k) + " sent; ";
                }
            }
            steps += "key 1\nwait 2\n";
            const Unit* near = NearestEnemy(r, f.X, f.Z, 3000);
            if (near) {
                steps += RightClickOn(r, *near);
                note += "at " + near->Type;
            } else if (next < 3) {
                steps += OnMap("rclick", r, villages[next][0], villages[next][1]);
                note += "to village " + std::to_string(next);
            }
        }
        if (!f.Units.empty())
            steps += OnMap("click", r, f.X, f.Z);
        if (!walk.Play(steps))
            break;
        Trace(walk.Now, note);
    }
    EXPECT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    EXPECT_TRUE(walk.Quit());
}

// The defeat the story names: the Russian force lost. The player frames
// Ivan and his riflemen at the start and sends them at the Chinese main group
// in the north-east.
// Unfinished: the framed men reach the Chinese group, but whether they come
// to blows differs from run to run (they may stand idle out of sight of the
// enemy with their orders given), so the defeat does not come reliably. Runs
// only with WALKTHROUGH_UNFINISHED set.
TEST(level06, Lost) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the driver does not lose this mission reliably yet";
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level06", 4, 20, 15);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    std::vector<const Unit*> force;
    for (const Unit& u : walk.Now.Units)
        if (u.Commanded(0) && (u.Type == "RussianIvan" || u.Type == "RussianInfantry") &&
            std::hypot(u.X - 11000, u.Z - 21000) < 3000)
            force.push_back(&u);
    ASSERT_EQ(force.size(), 5u) << walk.Now.Text;
    const std::string frame = Frame(force);
    ASSERT_FALSE(frame.empty()) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(CloseBoxes(walk.Now) + frame + "wait 2\nkey ctrl+1\nwait 2\n" +
                          OnMap("rclick", walk.Now, 66300, 62500)));
    // Each look takes the men again (key 1) and sends them at the nearest man
    // of the Chinese group: a right click on him once he is on the screen,
    // where the camera is kept.
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                                      [](const Report& r) {
                                          std::string steps = CloseBoxes(r) + "key 1\nwait 2\n";
                                          const Unit* target = NearestEnemy(r, 66300, 62500, 2500);
                                          if (!target)
                                              return steps;
                                          return steps + RightClickOn(r, *target) +
                                                 OnMap("click", r, target->X, target->Z);
                                      },
                                      1200);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find(
                  "Match decided on level06: player 1 wins, through dead group <Main_Russian>"),
              std::string::npos)
        << walk.Game.Logs();
}

} // namespace
