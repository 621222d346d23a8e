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

// The first unit of the player's of that type (nullptr without one).
const Unit* Own(const Report& r, int player, const std::string& type) {
    for (const Unit& u : r.Units)
        if (u.Player == player && u.Type == type && u.Health > 0)
            return &u;
    return nullptr;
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

// Places on the screen around the command centre where the base's buildings
// go, in order. Above and beside the centre only: below it lie the panel and
// the minimap, where a click moves the camera; and off the line to the muster
// point, where the tanks stand.
constexpr float Places[][2] = {{-160, -60},  {160, -60},  {-160, -190}, {160, -190},  {-280, -100},
                               {280, -100},  {-250, 30},  {250, 30},    {-330, -220}, {330, -220},
                               {-250, -140}, {250, -140}, {-330, -40},  {330, -40}};
constexpr int PlaceCount = int(std::size(Places));

// The pointer carried to a place around the command centre and a click there.
std::string AtPlace(const Unit& centre, int place) {
    const auto& at = Places[place % PlaceCount];
    const float x = float(centre.Sx) + at[0], y = float(centre.Sy) + at[1];
    return Step("move", x, y) + "wait 1\n" + Step("click", x, y) + "wait 1\n";
}

// A building ordered in the command centre and put down at a place: the
// centre selected with a click, the building's hot key once its panel shows,
// the building carried to the place and put down there. On ground already
// taken it stays carried, and the next look puts it down at the next place.
std::string Build(const Unit& centre, char key, int place) {
    const auto& at = Places[place % PlaceCount];
    return Step("click", float(centre.Sx), float(centre.Sy)) + "wait 1\nkey " + key + "\n" +
           Step("tapclick", float(centre.Sx) + at[0], float(centre.Sy) + at[1]);
}

// The hot keys of the command centre's barracks, factory, power station and
// turret, and of the factory's T-34.
constexpr char BarracksKey = 'b', FactoryKey = 'f', PowerKey = 'p', TurretKey = 't', TankKey = 't';

// The base the player puts up, in order: each building with its hot key and
// its price. A factory waits for a finished barracks. Power stations feed
// the tanks; the turrets hold the base while the army is away.
struct Planned {
    const char* Type;
    char Key;
    int Price;
};
constexpr Planned BaseOrder[] = {
    {"RussianBarrack", BarracksKey, 400}, {"RussianPS", PowerKey, 700},
    {"RussianFactory", FactoryKey, 600},  {"RussianPS", PowerKey, 700},
    {"RussianFactory", FactoryKey, 600},  {"RussianPS", PowerKey, 700},
    {"RussianTurret", TurretKey, 250},    {"RussianTurret", TurretKey, 250},
    {"RussianFactory", FactoryKey, 600},  {"RussianPS", PowerKey, 700},
    {"RussianTurret", TurretKey, 250},    {"RussianTurret", TurretKey, 250},
    {"RussianPS", PowerKey, 700},         {"RussianPS", PowerKey, 700},
};

// Where the command centre stands.
constexpr float CentreX = 6000, CentreZ = 6000;

// How near the centre the army meets the computer player's units, and how
// many vehicles it counts before it attacks.
constexpr float DefendRadius = 6000;
constexpr int AttackSize = 30;
// How far short of the goal's middle the army stands: a T-34 reaches 1,100
// past a building's edge.
constexpr float StandOff = 900;

// The command centre's full health, and the repair button of a building's
// panel (the last of the panel's third row; the units the player makes have
// none there).
constexpr float CentreHealth = 1500, RepairX = 765, RepairY = 565;

// A T-34's building time.
constexpr float TankSeconds = 30;

// Logic steps a drawn frame. A drawn frame of the software renderer costs
// the processor far more than the logic steps it runs, so the game runs as
// many as the script allows while the player only waits; fewer while the
// player clicks, so that what a look shows still stands when the clicks come,
// and while the army attacks, so that its orders follow the fighting.
constexpr int QuietSteps = 100, InputSteps = 20, AttackSteps = 50;
// Drawn frames a look waits besides its steps.
constexpr int QuietWait = 2, AttackWait = 1;
constexpr float LookSeconds = 40;
// Tanks a factory is given at a time.
constexpr int TankQueue = 3;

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

// The computer player's own buildings (a neutral bunker it holds is no part
// of its base): its producers first, each time the nearest to the point
// (nullptr when none is left).
const Unit* NextEnemyBuilding(const Report& r, float x, float z) {
    const Unit* best = nullptr;
    float nearest = 1e9f;
    for (const Unit& u : r.Units) {
        if (u.Player != 1 || u.Health <= 0 || u.Movable() || u.Kind == 0 ||
            u.Type.rfind("Chinese", 0) != 0 || u.Type == "ChineseHelipad")
            continue;
        // Its power stations first: without their food its producers stop
        // (its army already eats more than the command centre gives); then
        // the factory, the barracks and the command centre.
        static const std::map<std::string, float> Order = {{"ChinesePS", 0.0f},
                                                           {"ChineseFactory", 100000.0f},
                                                           {"ChineseBarrack", 200000.0f},
                                                           {"ChineseCC", 300000.0f}};
        const auto rank = Order.find(u.Type);
        const float d =
            std::hypot(u.X - x, u.Z - z) + (rank != Order.end() ? rank->second : 400000.0f);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// The computer player's fighting units within the distance of the point.
int EnemiesNear(const Report& r, float x, float z, float within) {
    int n = 0;
    for (const Unit& u : r.Units)
        n += u.Player == 1 && u.Health > 0 && u.Movable() && std::hypot(u.X - x, u.Z - z) < within
                 ? 1
                 : 0;
    return n;
}

// The player plays the humans: a barracks, power stations, three factories
// and four turrets around the command centre, each put down at a place of its
// own, two a look while the minerals last; T-34s from the factories for as
// long as the minerals and the food last, three at a time, each factory
// clicked on the screen; the command centre repaired whenever it is hurt.
// Until the army counts 30 vehicles it meets every unit of the computer
// player's that comes near the base, sent there on the minimap. Then, at a
// look with no intruder, it attacks the computer player's buildings, its
// power stations first (its army already eats more food than its command
// centre gives, so without them its producers stop), then the factory, the
// barracks and the command centre: the whole army sent on the minimap to the
// goal's near side, within its guns' reach, where it fires at what comes and
// then at the building. The camera stays over the base throughout. The
// factories' rally points go with the army's orders, and the tanks made
// meanwhile follow it.
//
// The computer player orders units while its army is below twice the
// player's, within its food of 100, and banks the rest of its minerals. On
// the start fixed from the menu's first frame this driver wins every run:
// the attack from 31 game minutes, the victory screen at 48:48 (2,933 s).
// A run costs some 600 s of processor time (game and Xvfb), most of it in
// the software renderer: every click, key and wait of a look is a drawn
// frame, at few logic steps a frame: the suite's dearest test.
TEST(Skirmish, Won) {
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "mainmenu", "skirmish-start.txt", Skirmish(0), 4, QuietSteps,
                     QuietWait);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(Holds(walk.Now, "level level60")) << walk.Now.Text;
    ASSERT_TRUE(Holds(walk.Now, "side 1")) << walk.Now.Text;
    int steps = QuietSteps; // the logic steps a frame now
    bool attacking = false;
    int place = 0;             // the place the next building goes to
    int placed = 0;            // buildings put down since the last look
    bool mending = false;      // the command centre's repair is on
    bool pressed = false;      // its repair button pressed at the last look
    std::map<int, float> busy; // when each factory's tanks are done
    for (int i = 0; i < 300 && Result(walk.Now) == 0; ++i) {
        const Report& r = walk.Now;
        const float now = GameSeconds(r);
        std::string input = CloseBoxes(r), note;
        const Unit* centre = Own(r, 0, "RussianCC");
        int minerals = Minerals(r);
        // What the base holds; a building still carried is not put up yet.
        std::map<std::string, int> held;
        bool carried = false;
        for (const Unit& u : r.Units)
            if (u.Player == 0 && u.State == "Placing")
                carried = true;
            else if (u.Player == 0 && u.Health > 0)
                ++held[u.Type];
        // The buildings put down since the last look took their places; one
        // still carried goes to the next place.
        place += placed;
        placed = 0;
        const Unit* barracks = Own(r, 0, "RussianBarrack");
        // The computer player's unit nearest the centre within reach of the
        // base: the army meets it before anything else is done.
        const Unit* intruder = nullptr;
        for (const Unit& u : r.Units)
            if (u.Player == 1 && u.Health > 0 && u.Movable() &&
                std::hypot(u.X - CentreX, u.Z - CentreZ) < DefendRadius &&
                (!intruder || std::hypot(u.X - CentreX, u.Z - CentreZ) <
                                  std::hypot(intruder->X - CentreX, intruder->Z - CentreZ)))
                intruder = &u;
        const bool home =
            centre && centre->OnScreen() && InPlayArea(float(centre->Sx), float(centre->Sy));
        // The camera stays over the base: the army's orders go over the
        // minimap, and a frame of the fighting costs four of the base.
        if (centre && !home) {
            input += OnMap("click", r, CentreX, CentreZ);
            note += " home";
        }
        // The next buildings of the base: the first of the order that the
        // base does not hold (any more), then the one after it.
        std::vector<int> next;
        {
            std::map<std::string, int> seen;
            for (int k = 0; k < int(std::size(BaseOrder)) && next.size() < 2; ++k)
                if (++seen[BaseOrder[k].Type] > held[BaseOrder[k].Type])
                    next.push_back(k);
        }
        // Tanks from every factory on the screen while the minerals last, a
        // queue of a few whenever the last is about done (a longer one would
        // hold the minerals back): the factory selected with a click, the
        // tank's hot key once its panel shows.
        const int reserve = next.empty() ? 0 : BaseOrder[next[0]].Price;
        const PlayerStock stock = StockOf(r);
        int room = stock.Food - stock.Used;
        std::string putdown, army, tanks, builds, repair;
        if (home && !carried)
            for (const Unit& f : r.Units) {
                if (f.Player != 0 || f.Type != "RussianFactory" || f.Health <= 0 || !Built(&f) ||
                    !f.OnScreen() || !InPlayArea(float(f.Sx), float(f.Sy)))
                    continue;
                float& until = busy[f.Id];
                until = std::max(until, now);
                if (until > now + LookSeconds || minerals < 250 + reserve || room < 2)
                    continue;
                tanks += Step("click", float(f.Sx), float(f.Sy)) + "wait 1\n";
                for (int n = 0; n < TankQueue && minerals >= 250 + reserve && room >= 2; ++n) {
                    room -= 2;
                    tanks += std::string("key ") + TankKey + "\n";
                    minerals -= 250;
                    until += TankSeconds;
                    note += " tank";
                }
            }
        // The next buildings once the minerals pay for them (a factory waits
        // for a finished barracks); one still carried first, before the
        // army's orders (a right click drops a building carried) and the
        // factories' clicks (it would go down at them).
        if (home && carried) {
            putdown = AtPlace(*centre, place);
            placed = 1;
            note += " put down";
        } else if (home) {
            for (const int k : next) {
                const Planned& plan = BaseOrder[k];
                if (minerals < plan.Price || (plan.Key == FactoryKey && !Built(barracks)))
                    break;
                builds += Build(*centre, plan.Key, place + placed) + "wait 1\n";
                minerals -= plan.Price;
                ++placed;
                note += std::string(" build ") + plan.Type;
            }
        }
        const Force force = ForceOf(r);
        int vehicles = 0;
        for (const Unit* u : force.Units)
            vehicles += u->Kind == 2 ? 1 : 0;
        if (!attacking && vehicles >= AttackSize && !intruder)
            attacking = true;
        if (!attacking && intruder) {
            // The whole army at the nearest intruder, sent there on the
            // minimap (with the factories' rally points).
            army += "tap ctrl+a\n" + OnMap("rclick", r, intruder->X, intruder->Z);
            note += " defend towards " + intruder->Type;
        }
        const Unit* goal = NextEnemyBuilding(r, force.X, force.Z);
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
            // The whole army on the minimap to the goal's near side, within
            // its guns' reach of it: standing there it fires at what comes
            // and, with nothing else in reach, at the building.
            const float away = std::hypot(goal->X - x, goal->Z - z);
            const float part = away > StandOff ? (away - StandOff) / away : 0.0f;
            army += "tap ctrl+a\n" +
                    OnMap("rclick", r, x + (goal->X - x) * part, z + (goal->Z - z) * part);
            note += " towards " + goal->Type + " " + std::to_string(int(away));
        }
        // The command centre repaired whenever it is hurt: its loss loses the
        // match. The repair button turns the repair on and off, and the repair
        // ends by itself at full health; the centre still selected at the
        // next look shows that the click reached it. Last of the clicks, so
        // that no other click changes the selection.
        if (centre &&
            (centre->Health >= CentreHealth || (pressed && !r.Selected.count(centre->Id))))
            mending = false;
        pressed = false;
        if (home && centre && !mending && centre->Health < CentreHealth - 200) {
            repair += Step("click", float(centre->Sx), float(centre->Sy)) + "wait 1\n" +
                      Step("click", RepairX, RepairY) + "wait 1\n";
            mending = pressed = true;
            note += " repair";
        }
        input += putdown + army + tanks + builds + repair;
        // The player's clicks at few logic steps a frame, the wait for the
        // next look at many.
        std::string order;
        if (!input.empty() && steps != InputSteps)
            order += "logicsteps " + std::to_string(InputSteps) + "\n";
        if (!input.empty())
            steps = InputSteps;
        order += input;
        const int wanted = attacking ? AttackSteps : QuietSteps;
        if (steps != wanted)
            order += "logicsteps " + std::to_string(wanted) + "\n";
        steps = wanted;
        if (!walk.Play(order, attacking ? AttackWait : QuietWait))
            break;
        Trace(walk.Now, note);
        if (std::getenv("WALKTHROUGH_TRACE"))
            for (const Unit& u : walk.Now.Units)
                if (u.Health > 0 && u.Player == 0 && !u.Movable())
                    std::fprintf(stderr, "    %s (%.0f,%.0f) h%.0f %s s(%d,%d)\n", u.Type.c_str(),
                                 u.X, u.Z, u.Health, u.State.c_str(), u.Sx, u.Sy);
        if (std::getenv("WALKTHROUGH_TRACE") && i % 5 == 0)
            std::fprintf(stderr, "   own:%s\n   enemy:%s near=%d\n",
                         Composition(walk.Now, 0).c_str(), Composition(walk.Now, 1).c_str(),
                         EnemiesNear(walk.Now, CentreX, CentreZ, 8000));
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
