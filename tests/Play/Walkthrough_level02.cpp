// Mission 02 played in the real program as a player plays it. Lost: the
// player leads everybody away from the base to the bridge in the north-east
// and leaves the base to the Chinese waves that crossing the bridge sets off,
// until the command centre falls and the base with it. Won: everybody takes
// the base back, the command centre builds a power station, riflemen, a
// barracks and a works, the works a carrier; the army goes south of the
// bridges' triggers to the village to take its four bunkers, then waits for
// the last attack on its way and walks to the gathering point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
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

// The first living unit of that type and player.
const Unit* Of(const Report& report, const std::string& type, int player) {
    for (const Unit& unit : report.Units)
        if (unit.Type == type && unit.Player == player && unit.Health > 0)
            return &unit;
    return nullptr;
}

bool Open(const Report& report, const std::string& name) {
    for (const Objective& objective : Objectives(report))
        if (objective.Name == name)
            return !objective.Done;
    return false;
}

// The living enemy nearest to a point, within a reach.
const Unit* EnemyNear(const Report& report, float x, float z, float reach) {
    const Unit* enemy = nullptr;
    for (const Unit& unit : report.Units)
        if (unit.Player == 1 && unit.Health > 0 && unit.Movable() &&
            std::hypot(unit.X - x, unit.Z - z) < reach) {
            reach = std::hypot(unit.X - x, unit.Z - z);
            enemy = &unit;
        }
    return enemy;
}

bool Clickable(const Unit& unit) {
    return unit.OnScreen() && InPlayArea(float(unit.Sx), float(unit.Sy));
}

TEST(level02, Lost) {
    WALK_NEEDS_DISPLAY();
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

// The won walk's compression: 4 ticks a logic step and 30 steps a drawn frame
// (2 s of game time a frame). A look every 12 drawn frames while the army
// walks or waits; every 2 while the base is built, where each order needs
// the look before it.
constexpr int Ticks = 4, Steps = 30, Walking = 12, Building = 2;

// The village's middle, the waypoint that takes the army round the bridges
// (whose triggers would send the Chinese garrisons and waves), where the
// army waits for the last attack (on its way, clear of the air strike on the
// base), the gathering point, and where it stands while the base is built.
constexpr float VillageX = 36000, VillageZ = 47000, RoundX = 25000, RoundZ = 35000;
constexpr float WaitX = 21000, WaitZ = 21500, GatherX = 10917, GatherZ = 1920;
constexpr float ParkX = 9000, ParkZ = 40000;

// The middle of the player's units that take orders, and how many there are.
std::size_t Middle(const Report& r, float& x, float& z) {
    std::vector<const Unit*> units;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0)
            units.push_back(&u);
    x = z = 0;
    for (const Unit* u : units) {
        x += u->X / float(units.size());
        z += u->Z / float(units.size());
    }
    return units.size();
}

// One look's steps against an enemy near the army: the camera over it, then
// each of the player's fighting units on the screen clicked and sent at it
// on its own, the game nearly standing meanwhile.
std::string Fight(const Report& r, const Unit& enemy) {
    if (!Clickable(enemy))
        return OnMap("click", r, enemy.X, enemy.Z) + "wait 2\n";
    std::string out = "logicsteps 2\n";
    int sent = 0;
    for (const Unit& u : r.Units) {
        if (!u.Commanded(0) || u.Health <= 0 || u.Type == "RussianIvan" || !Clickable(u) ||
            (u.State != "Idle" && u.Target == enemy.Id))
            continue;
        out += Step("click", float(u.Sx), float(u.Sy)) + "wait 1\n" +
               Step("rclick", float(enemy.Sx), float(enemy.Sy));
        if (++sent == 10)
            break;
    }
    return out + "logicsteps " + std::to_string(Steps) + "\n";
}

// The player wins: the army (everybody, Ctrl+A) takes the base back and
// stands off to its north while the command centre builds a power station
// and riflemen, then a barracks and a works, the works a carrier; the units
// on the screen meet whoever attacks the base meanwhile. The army goes south
// of the bridges' triggers to the village, shoots the Chinese there and sends
// a rifleman into each of its four bunkers (one takes even a bunker a Chinese
// garrison holds). The column is left to go; the army waits for the last
// attack on its way to the base, destroys it and walks to the gathering
// point. Victory at about 30 minutes of game time.
TEST(level02, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level02", Ticks, Steps, Walking);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    int frames = Walking, wait = 0;
    bool parked = false;
    std::map<std::string, int> tries;
    std::map<int, int> sentInto; // bunker -> rifleman
    const auto answer = [&](const Report& report) -> std::string {
        frames = Walking;
        std::string steps = Screens(report);
        const Unit* cc = Of(report, "RussianCC", 0);
        if (!cc || !Given(report, "Отбить базу")) {
            Trace(report, "story");
            return steps;
        }
        float mx = 0, mz = 0;
        if (!Middle(report, mx, mz))
            return steps;
        // The base: everybody at the Chinese by the command centre.
        if (Open(report, "Отбить базу")) {
            const Unit* enemy = EnemyNear(report, cc->X, cc->Z, 12000);
            if (!enemy)
                return steps;
            Trace(report, "base");
            if (std::hypot(mx - enemy->X, mz - enemy->Z) > 3000)
                return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, enemy->X, enemy->Z);
            return steps + Fight(report, *enemy);
        }
        // The army off the base's building places, out to its north.
        if (!parked) {
            parked = true;
            return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, ParkX, ParkZ);
        }
        bool placing = false;
        for (const Unit& unit : report.Units)
            placing = placing || (unit.Player == 0 && unit.State == "Placing");
        const bool built = !Open(report, "Построить БТР") && Given(report, "Построить БТР");
        // While the base is built the army stays by it and meets whoever comes.
        if (!built && !placing)
            if (const Unit* enemy = EnemyNear(report, cc->X, cc->Z, 9000)) {
                Trace(report, "defend");
                return steps + Fight(report, *enemy);
            }
        if (!built) {
            frames = Building;
            Trace(report, "build");
        }
        // The command centre selected: a click on it where the screen shows
        // it, else its key (a second press of which, with it selected, would
        // be the key that orders a civilian).
        const std::string centre = report.Selected == std::set<int>{cc->Id} ? std::string()
                                   : Clickable(*cc)
                                       ? Step("click", float(cc->Sx), float(cc->Sy)) + "wait 2\n"
                                       : std::string("key c\nwait 2\n");
        // A building of the base: the command centre's button, then the
        // building follows the cursor to its place (nearer than 7000 to a
        // building of the base, clear of their grounds) and a click sets it.
        const auto place = [&](const std::string& type, int bx, int by, float tx,
                               float tz) -> std::string {
            const Unit* building = Of(report, type, 0);
            if (!building)
                return centre + OnMap("click", report, tx, tz) + "wait 2\n" +
                       Step("click", float(bx), float(by)) + "wait 2\nmove 400 230\nwait 2\n";
            if (!Clickable(*building))
                return "move 400 230\nwait 2\n";
            // The screen's pixels a world unit east and north (the camera
            // looks north-east from above).
            const float ex = tx - building->X, ez = tz - building->Z;
            if (std::fabs(ex) < 320 && std::fabs(ez) < 320)
                return Step("click", float(building->Sx), float(building->Sy)) + "wait 2\n";
            const float sx = std::clamp(building->Sx + 0.063f * ex - 0.066f * ez, 80.0f, 720.0f);
            const float sy = std::clamp(building->Sy - 0.035f * ex - 0.036f * ez, 80.0f, 360.0f);
            return Step("move", sx, sy) + "wait 2\n";
        };
        // Places for the base's buildings, tried in turn (four looks each)
        // until the game takes one; a right click gives a place up.
        const auto build = [&](const std::string& type, int bx, int by) -> std::string {
            static const float at[][2] = {{7000, 26562},  {13437, 26562}, {19687, 32812},
                                          {13437, 32812}, {19687, 26562}, {13437, 39062}};
            const Unit* building = Of(report, type, 0);
            if (building && building->State != "Placing")
                return {};
            const int first = type == "RussianPS" ? 0 : type == "RussianBarrack" ? 1 : 2;
            const int n = tries[type]++;
            const int k = (first + n / 4) % int(std::size(at));
            if (building && n % 4 == 3)
                return "rclick 400 230\nwait 2\n";
            return place(type, bx, by, at[k][0], at[k][1]);
        };
        if (const std::string ps = build("RussianPS", 653, 508); !ps.empty())
            return steps + ps;
        if (Of(report, "RussianPS", 0)->State == "BAppear")
            return steps;
        // Riflemen from the command centre (a squad an order).
        if (Open(report, "Набрать пехоту"))
            return steps + centre + "click 594 450\nwait 2\n";
        if (const std::string barrack = build("RussianBarrack", 708, 450); !barrack.empty())
            return steps + barrack;
        if (Of(report, "RussianBarrack", 0)->State == "BAppear")
            return steps;
        if (const std::string works = build("RussianFactory", 594, 508); !works.empty())
            return steps + works;
        const Unit* works = Of(report, "RussianFactory", 0);
        if (works->State == "BAppear")
            return steps;
        // The carrier from the works: a click on it, its button.
        if (Open(report, "Построить БТР") || !Given(report, "Построить БТР")) {
            if (report.Selected == std::set<int>{works->Id})
                return steps + (wait++ % 3 ? "" : "click 708 450\nwait 2\n");
            if (!Clickable(*works))
                return steps + OnMap("click", report, works->X, works->Z) + "wait 2\n";
            return steps + Step("click", float(works->Sx), float(works->Sy)) +
                   "wait 2\nclick 708 450\nwait 2\n";
        }
        // The gathering point, once the last attack is beaten: everybody.
        if (Open(report, "Дойти до точки сбора")) {
            Trace(report, "gather");
            return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, GatherX, GatherZ);
        }
        // The village: round the bridges to its Chinese, then a rifleman
        // into each bunker the player does not hold.
        if (!Given(report, "Захватить деревню") || Open(report, "Захватить деревню")) {
            if (mx < RoundX - 2000) {
                Trace(report, "round");
                return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, RoundX, RoundZ);
            }
            if (const Unit* enemy = EnemyNear(report, mx, mz, 6000)) {
                Trace(report, "village fight");
                if (std::hypot(mx - enemy->X, mz - enemy->Z) > 3000)
                    return steps + "key ctrl+a\nwait 2\n" +
                           OnMap("rclick", report, enemy->X, enemy->Z);
                return steps + Fight(report, *enemy);
            }
            // One bunker at a time, the camera over it: a rifleman sent into
            // it takes it, free or held by a Chinese garrison.
            const Unit* bunker = nullptr;
            for (const Unit& unit : report.Units)
                if (unit.Kind == 4 && unit.Player != 0 && unit.Health > 0 &&
                    std::hypot(unit.X - VillageX, unit.Z - VillageZ) < 4000 &&
                    (!bunker || unit.Id < bunker->Id))
                    bunker = &unit;
            if (!bunker)
                return steps;
            Trace(report, "bunker " + std::to_string(bunker->Id));
            if (std::hypot(mx - bunker->X, mz - bunker->Z) > 5000)
                return steps + "key ctrl+a\nwait 2\n" +
                       OnMap("rclick", report, bunker->X - 1500, bunker->Z - 1000);
            if (!Clickable(*bunker))
                return steps + OnMap("click", report, bunker->X, bunker->Z) + "wait 2\n";
            const Unit* sent = nullptr;
            if (const auto it = sentInto.find(bunker->Id); it != sentInto.end())
                sent = report.Find(it->second);
            if (sent && sent->Health > 0 && sent->State != "Idle")
                return steps;
            const Unit* rifleman = nullptr;
            for (const Unit& u : report.Units)
                if (u.Commanded(0) && u.Health > 0 && u.Type == "RussianInfantry" &&
                    u.State == "Idle" && Clickable(u) && &u != sent)
                    rifleman = &u;
            if (!rifleman)
                return steps + "key ctrl+a\nwait 2\n" +
                       OnMap("rclick", report, bunker->X - 1000, bunker->Z - 1000);
            sentInto[bunker->Id] = rifleman->Id;
            return steps + "logicsteps 2\n" +
                   Step("click", float(rifleman->Sx), float(rifleman->Sy)) + "wait 1\n" +
                   Step("rclick", float(bunker->Sx), float(bunker->Sy)) + "wait 1\nlogicsteps " +
                   std::to_string(Steps) + "\n";
        }
        // The column goes its way; the army waits for the last attack on
        // its way to the base and meets it there.
        if (const Unit* enemy = EnemyNear(report, mx, mz, 5000)) {
            Trace(report, "last attack");
            return steps + Fight(report, *enemy);
        }
        if (std::hypot(mx - WaitX, mz - WaitZ) > 2500) {
            Trace(report, "to wait");
            return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, WaitX, WaitZ);
        }
        Trace(report, "waiting");
        return steps;
    };
    while (Result(walk.Now) == 0 && GameSeconds(walk.Now) < 2400) {
        const std::string steps = answer(walk.Now);
        if (!walk.Play(steps, frames))
            break;
    }
    Trace(walk.Now, "end");
    ASSERT_EQ(Result(walk.Now), 1) << GameSeconds(walk.Now) << " s\n"
                                   << walk.Now.Text << walk.Game.Logs();
    walk.Play(Shot("level02-won"), 2);
    // The column is a secondary task: it may get away, and the story goes
    // on to the last attack either way.
    std::vector<std::string> expected = {"Новая задача: Отбить базу",
                                         "Задача выполнена: Отбить базу",
                                         "Новая задача: Построить электростанцию",
                                         "Задача выполнена: Построить электростанцию",
                                         "Новая задача: Набрать пехоту",
                                         "Задача выполнена: Набрать пехоту",
                                         "Новая задача: Построить БТР",
                                         "Задача выполнена: Построить БТР",
                                         "Новая задача: Захватить завод",
                                         "Новая задача: Захватить деревню",
                                         "Задача выполнена: Захватить деревню",
                                         "Новая задача: Остановить колонну",
                                         "Задача выполнена: Остановить колонну",
                                         "Новая задача: Отбить последнюю атаку",
                                         "Задача выполнена: Отбить последнюю атаку",
                                         "Новая задача: Дойти до точки сбора",
                                         "Задача выполнена: Дойти до точки сбора"};
    if (Open(walk.Now, "Остановить колонну"))
        expected.erase(
            std::find(expected.begin(), expected.end(), "Задача выполнена: Остановить колонну"));
    EXPECT_EQ(ObjectiveLines(walk.Now), expected) << walk.Now.Text;
    EXPECT_NE(Decided(walk.Game).find("Match decided on level02: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    // The next level opened and the profile saved with it.
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 3);
}

} // namespace
