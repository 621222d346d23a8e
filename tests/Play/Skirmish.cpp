// Skirmishes started from the main menu (the skirmish screen, the first map,
// the humans' side) and played by a player's input in the real program: one
// where the player builds a base, produces an army and destroys the
// computer player's base (the victory screen and its statistics), and one
// where the player stays idle until the computer player's waves destroy the
// base (the defeat screen).
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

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
        enemy += u.Player == 1 && u.Health > 0 && u.Movable() ? 1 : 0;
    }
    // "player NUMBER SIDE MINERALS FOOD FOODUSED" for both players.
    std::string players;
    std::istringstream lines(r.Text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("player ", 0) == 0)
            players += " [" + line.substr(7) + "]";
    std::fprintf(stderr, "t=%.0f result=%d own=%d enemy=%d%s sel[%s] | %s\n", GameSeconds(r),
                 Result(r), own, enemy, players.c_str(), Value(r, "selected").c_str(),
                 note.c_str());
}

// The first unit of the player's of that type (nullptr without one).
const Unit* Own(const Report& r, int player, const std::string& type) {
    for (const Unit& u : r.Units)
        if (u.Player == player && u.Type == type && u.Health > 0)
            return &u;
    return nullptr;
}

int Count(const Report& r, int player, const std::string& type) {
    int n = 0;
    for (const Unit& u : r.Units)
        n += u.Player == player && u.Type == type && u.Health > 0 ? 1 : 0;
    return n;
}

// A building that stands finished (not being placed or put up).
bool Finished(const Unit* u) {
    return u && u->State != "Placing" && u->State != "BAppear";
}

// A screenshot of the end screen for whoever looks at the run, into the
// folder WALK_SHOTS names (none without it).
std::string Shot(const std::string& name) {
    const char* folder = std::getenv("WALK_SHOTS");
    return folder ? "shot " + std::string(folder) + "/" + name + "\n" : std::string();
}

// The statistics screen in the report: the result line and the six
// counters' labels, each with the two sides' numbers, and the play time.
void ExpectStatistics(const Report& r, const std::string& result) {
    EXPECT_TRUE(Holds(r, "painted FFFFFFFF " + result)) << r.Text;
    for (const char* label : {"Создано бойцов", "Потеряно бойцов", "Уничтожено врагов",
                              "Построено зданий", "Потеряно зданий", "Разрушено вражеских зданий"})
        EXPECT_TRUE(Holds(r, std::string("painted FFFFFFFF ") + label)) << r.Text;
    EXPECT_TRUE(Holds(r, "painted FFFFFFFF Время: ")) << r.Text;
}

// The skirmish screen's first map with a side: 0 humans, 1 demons.
std::map<std::string, std::string> Skirmish(int side) {
    return {{"LEVEL", "level60"}, {"SIDE", std::to_string(side)}};
}

// The player's force: its units that take orders and their middle.
struct Force {
    std::vector<const Unit*> Units;
    float X = 0, Z = 0;
};

Force ForceOf(const Report& r) {
    Force f;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0) {
            f.Units.push_back(&u);
            f.X += u.X;
            f.Z += u.Z;
        }
    if (!f.Units.empty()) {
        f.X /= float(f.Units.size());
        f.Z /= float(f.Units.size());
    }
    return f;
}

// The enemy on the screen nearest to the point, buildings after units.
const Unit* EnemyOnScreen(const Report& r, float x, float z) {
    const Unit* best = nullptr;
    float nearest = 1e9f;
    for (const Unit& u : r.Units) {
        if (u.Player != 1 || u.Health <= 0 || u.Kind == 0 || !u.OnScreen() ||
            !InPlayArea(float(u.Sx), float(u.Sy)))
            continue;
        const float d = std::hypot(u.X - x, u.Z - z) + (u.Movable() ? 0.0f : 3000.0f);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// A building ordered in the command centre and put down on the first free
// ground of a row of places on the screen around it: the centre selected with
// a click, the building's hot key, the building carried from place to place
// and put down on each (ground already taken refuses it; once it stands, the
// further clicks only select). A building still carried at the end is
// dropped with a right click.
std::string Build(const Unit& centre, char key) {
    // Above and beside the centre only: below it lie the panel and the
    // minimap, where a click moves the camera.
    static constexpr float Places[][2] = {{-160, -60}, {160, -60},   {0, -150},   {-160, -190},
                                          {160, -190}, {-280, -100}, {280, -100}, {-250, 30}};
    const float cx = float(centre.Sx), cy = float(centre.Sy);
    std::string steps = Step("click", cx, cy) + "wait 2\nkey " + key + "\nwait 1\n";
    for (const auto& place : Places)
        steps += Step("move", cx + place[0], cy + place[1]) + "wait 1\n" +
                 Step("click", cx + place[0], cy + place[1]) + "wait 1\n";
    return steps + Step("click", cx, cy) + "wait 1\n" + Step("rclick", cx, cy) + "wait 1\n";
}

// The hot keys of the command centre's barracks, factory and power station,
// and of the factory's T-34.
constexpr char BarracksKey = 'b', FactoryKey = 'f', PowerKey = 'p', TankKey = 't';

// The base the player puts up, in order: each building with its hot key and
// its price. A factory waits for a finished barracks.
struct Planned {
    const char* Type;
    char Key;
    int Price;
};
constexpr Planned BaseOrder[] = {
    {"RussianBarrack", BarracksKey, 400}, {"RussianPS", PowerKey, 700},
    {"RussianFactory", FactoryKey, 600},  {"RussianFactory", FactoryKey, 600},
    {"RussianPS", PowerKey, 700},
};

// Where the command centre stands and where the army gathers between its
// attacks: in front of the base, on the way to the computer player's.
constexpr float CentreX = 6000, CentreZ = 6000, MusterX = 7800, MusterZ = 7800;

// The factories' control groups: 2 and 3.
constexpr char FactoryGroups[] = {'2', '3'};

// Enemy units and buildings by type, for the trace.
std::string Composition(const Report& r, int player) {
    std::map<std::string, int> count;
    for (const Unit& u : r.Units)
        if (u.Player == player && u.Health > 0)
            ++count[u.Type];
    std::string out;
    for (const auto& [type, n] : count)
        out += " " + type + "=" + std::to_string(n);
    return out;
}

int Minerals(const Report& r) {
    std::istringstream lines(r.Text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("player 0 ", 0) == 0) {
            std::istringstream in(line.substr(9));
            int side = 0, minerals = 0;
            in >> side >> minerals;
            return minerals;
        }
    return 0;
}

// The computer player's building nearest to the point (nullptr when none is
// left).
const Unit* NearestEnemyBuilding(const Report& r, float x, float z) {
    const Unit* best = nullptr;
    float nearest = 1e9f;
    for (const Unit& u : r.Units) {
        // The computer player's own buildings: a neutral bunker it holds is
        // no part of its base.
        if (u.Player != 1 || u.Health <= 0 || u.Movable() || u.Kind == 0 ||
            u.Type.rfind("Chinese", 0) != 0)
            continue;
        const float d = std::hypot(u.X - x, u.Z - z);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// The player plays the humans: a barracks, a power station and two
// factories beside the command centre, a second power station, then T-34s
// from both factories for as long as the minerals last, each factory in a
// control group of its own and both rallying in front of the base. Once the
// army is big enough it attacks the computer player's buildings one by one,
// the nearest first, fighting what stands in its way, the camera following
// the army; the tanks made meanwhile follow it.
//
// Unfinished: the two factories turn every mineral into tanks (one every
// nine or ten seconds, some 27 tanks by 790 s, food to spare), but the
// computer player, given 1,500 minerals a minute, grows from some 70 units
// at 300 s to 110 at 790 s and 140 at 900 s. With the army gathered farther
// out, the waves took the command centre, and the army sent at 700 s (24
// tanks, 34 units by 900 s) stood at a bunker the computer player held (now
// left out of the targets). Kept by the base, the army held it, and sent
// with 30 tanks at 884 s it was still fighting its way out of the base's
// side at 1,089 s (37 units against 130). A run costs well over five
// minutes of processor time.
// Runs only with WALKTHROUGH_UNFINISHED set, for whoever carries it on.
TEST(Skirmish, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the driver does not win the skirmish yet";
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "mainmenu", "skirmish-start.txt", Skirmish(0), 4, 10, 6);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(Holds(walk.Now, "level level60")) << walk.Now.Text;
    ASSERT_TRUE(Holds(walk.Now, "side 1")) << walk.Now.Text;
    bool attacking = false;
    int grouped = 0; // factories given their control group
    for (int i = 0; i < 400 && Result(walk.Now) == 0; ++i) {
        const Report& r = walk.Now;
        std::string steps = CloseBoxes(r), note;
        const Unit* centre = Own(r, 0, "RussianCC");
        int minerals = Minerals(r);
        // The next building of the base: the first of the order that the
        // base does not hold yet.
        std::map<std::string, int> held;
        for (const Unit& u : r.Units)
            if (u.Player == 0 && u.Health > 0)
                ++held[u.Type];
        int next = -1;
        {
            std::map<std::string, int> seen;
            for (int k = 0; k < int(std::size(BaseOrder)) && next < 0; ++k)
                if (++seen[BaseOrder[k].Type] > held[BaseOrder[k].Type])
                    next = k;
        }
        const Unit* barracks = Own(r, 0, "RussianBarrack");
        std::vector<const Unit*> factories;
        for (const Unit& u : r.Units)
            if (u.Player == 0 && u.Type == "RussianFactory" && u.Health > 0 && Finished(&u))
                factories.push_back(&u);
        if (centre)
            note += " CC@" + std::to_string(centre->Sx) + "," + std::to_string(centre->Sy);
        for (const Unit* f : factories)
            note += " F" + std::to_string(f->Id) + ":" + f->State + "@" + std::to_string(f->Sx) +
                    "," + std::to_string(f->Sy);
        // The camera goes home for building and for a new factory's group.
        const bool building = next >= 0 && minerals >= BaseOrder[next].Price &&
                              (BaseOrder[next].Key != FactoryKey || Finished(barracks));
        const bool newFactory = grouped < int(factories.size()) && grouped < 2;
        if ((building || newFactory) && centre) {
            // The camera over the centre, unless it is there already (the
            // screen places of the look are then still good).
            const bool home =
                centre->OnScreen() && InPlayArea(float(centre->Sx), float(centre->Sy));
            if (!home) {
                steps += OnMap("click", r, CentreX, CentreZ) + "wait 2\n";
                note += " home";
            }
            if (home && building) {
                const Planned& plan = BaseOrder[next];
                steps += Build(*centre, plan.Key);
                minerals -= plan.Price;
                note += std::string(" build ") + plan.Type;
            }
            if (home && newFactory) {
                const Unit* factory = factories[std::size_t(grouped)];
                steps += Step("click", float(factory->Sx), float(factory->Sy)) +
                         "wait 2\nkey ctrl+" + FactoryGroups[grouped] + "\nwait 2\n" +
                         OnMap("rclick", r, MusterX, MusterZ) + "wait 2\n";
                ++grouped;
                note += " factory grouped";
            }
        }
        // Tanks from every grouped factory while the minerals last.
        for (int k = 0; k < grouped; ++k) {
            if (minerals < 250 + (next >= 0 ? BaseOrder[next].Price : 0))
                break;
            steps +=
                std::string("key ") + FactoryGroups[k] + "\nwait 1\nkey " + TankKey + "\nwait 1\n";
            minerals -= 250;
            note += " tank";
        }
        const Force force = ForceOf(r);
        const int tanks = Count(r, 0, "RussianT34");
        if (!attacking && (tanks >= 30 || GameSeconds(r) > 1000)) {
            attacking = true;
        }
        const Unit* goal = NearestEnemyBuilding(r, force.X, force.Z);
        if (attacking && goal && !force.Units.empty()) {
            // The middle of the half of the army nearest the goal.
            std::vector<const Unit*> near = force.Units;
            std::sort(near.begin(), near.end(), [&](const Unit* a, const Unit* b) {
                return std::hypot(a->X - goal->X, a->Z - goal->Z) <
                       std::hypot(b->X - goal->X, b->Z - goal->Z);
            });
            near.resize((near.size() + 1) / 2);
            float x = 0, z = 0;
            for (const Unit* u : near) {
                x += u->X / float(near.size());
                z += u->Z / float(near.size());
            }
            steps += OnMap("click", r, x, z) + "wait 2\n";
            const Unit* target = EnemyOnScreen(r, x, z);
            steps += "key ctrl+a\nwait 2\n";
            if (target && std::hypot(target->X - x, target->Z - z) < 3000) {
                steps += Step("rclick", float(target->Sx), float(target->Sy));
                note += " at " + target->Type;
            } else {
                // Some way towards the goal, short of it.
                const float away = std::hypot(goal->X - x, goal->Z - z);
                const float part = away > 3000 ? 2500 / away : 1.0f;
                steps += OnMap("rclick", r, x + (goal->X - x) * part, z + (goal->Z - z) * part);
                note += " towards " + goal->Type;
            }
            steps += "wait 2\n";
        }
        if (!walk.Play(steps))
            break;
        Trace(walk.Now, note);
        if (std::getenv("WALKTHROUGH_TRACE") && i % 5 == 0)
            std::fprintf(stderr, "   own:%s\n   enemy:%s\n", Composition(walk.Now, 0).c_str(),
                         Composition(walk.Now, 1).c_str());
    }
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    // The statistics screen: its result line and its counters are painted.
    walk.Play(Shot("skirmish-victory"), 2);
    ExpectStatistics(walk.Now, "Победа!");
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find("Match decided on level60: player 0 wins"),
              std::string::npos)
        << walk.Game.Logs();
}

// The player leaves the base alone: the computer player's waves reach it and
// destroy the command centre, and the match ends on the defeat screen.
TEST(Skirmish, Lost) {
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "mainmenu", "skirmish-start.txt", Skirmish(0), 4, 60, 10);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(Holds(walk.Now, "level level60")) << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, CloseBoxes, 1800))
        << "the match neither ended nor went on\n"
        << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    EXPECT_EQ(Own(walk.Now, 0, "RussianCC"), nullptr) << walk.Now.Text;
    walk.Play(Shot("skirmish-defeat"), 2);
    ExpectStatistics(walk.Now, "Поражение!");
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find("Match decided on level60: player 1 wins"),
              std::string::npos)
        << walk.Game.Logs();
}

} // namespace
