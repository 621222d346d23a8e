// Mission 02 played in the real program as a player plays it. Lost: the
// player leads everybody away from the base to the bridge in the north-east
// and leaves the base to the Chinese waves that crossing the bridge sets off,
// until the command centre falls and the base with it. Won: the tanks take the
// base back one at a time, the command centre builds a power station,
// riflemen, a barracks and a works, the works a carrier; the army goes round
// the bridges to the village to take its four bunkers, then the column, the
// last attack and the gathering point.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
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

std::vector<const Unit*> Mine(const Report& report, const std::string& type) {
    std::vector<const Unit*> units;
    for (const Unit& unit : report.Units)
        if (unit.Type == type && unit.Commanded(0) && unit.Health > 0)
            units.push_back(&unit);
    return units;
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

TEST(level02, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "stops at the last attack (about 2400 s in, some 280 s of processor "
                        "time): its white tiger halts by the command centre, and the tank "
                        "right-clicked onto it stands still 2500 away, out of its sight";
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level02", 4, 10, 15);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    int wait = 0, look = 0, gathered = 0;
    std::map<std::string, int> tries;
    std::map<int, std::pair<float, float>> ordered;
    const auto answer = [&](const Report& report) -> std::string {
        ++look;
        std::string steps = Screens(report);
        const Unit* cc = Of(report, "RussianCC", 0);
        if (!cc)
            return steps;
        std::vector<const Unit*> tanks = Mine(report, "RussianT34");
        const Unit* enemy = EnemyNear(report, cc->X, cc->Z, 9000);
        // The tanks keep the base: one at a time at the nearest attacker.
        bool placing = false;
        for (const Unit& unit : report.Units)
            placing = placing || (unit.Player == 0 && unit.State == "Placing");
        if (enemy && !placing)
            for (const Unit* tank : tanks)
                if (tank->State == "Idle" && std::hypot(tank->X - cc->X, tank->Z - cc->Z) < 9000) {
                    // A right click on the attacker itself where the screen
                    // shows it (an attack order: the tank walks into reach),
                    // else on its place on the minimap (a walk there, which
                    // may end out of the tank's sight).
                    if (Clickable(*tank))
                        return steps + Step("click", float(tank->Sx), float(tank->Sy)) +
                               "wait 2\n" +
                               (Clickable(*enemy)
                                    ? Step("rclick", float(enemy->Sx), float(enemy->Sy))
                                    : OnMap("rclick", report, enemy->X, enemy->Z));
                    return steps + OnMap("click", report, tank->X, tank->Z) + "wait 2\n";
                }
        if (Open(report, "Отбить базу"))
            return steps;
        // A building of the base: the command centre's button, then the
        // building follows the cursor to its place (nearer than 7000 to a
        // building of the base, clear of their grounds) and a click sets it.
        const auto place = [&](const std::string& type, int bx, int by, float tx,
                               float tz) -> std::string {
            const Unit* building = Of(report, type, 0);
            if (building && building->State != "Placing")
                return {};
            if (!building)
                return OnMap("click", report, tx, tz) + "wait 2\nkey c\nwait 2\n" +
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
        // until the game takes one.
        const auto build = [&](const std::string& type, int bx, int by) -> std::string {
            static const float at[][2] = {{13437, 32812}, {13437, 26562}, {19687, 32812},
                                          {7000, 26562},  {19687, 26562}, {13437, 39062}};
            const Unit* building = Of(report, type, 0);
            if (building && building->State != "Placing")
                return {};
            // Each building starts at its own place.
            const int first = type == "RussianPS" ? 0 : type == "RussianBarrack" ? 1 : 2;
            const int n = tries[type]++;
            const int k = (first + n / 4) % int(std::size(at));
            // A right click gives the place up; the next look starts again
            // over the next one.
            if (building && n % 4 == 3)
                return "rclick 400 230\nwait 2\n";
            return place(type, bx, by, at[k][0], at[k][1]);
        };
        if (const Unit* placing = Of(report, "RussianPS", 0);
            !placing || placing->State == "Placing")
            return steps + build("RussianPS", 653, 508);
        const Unit* ps = Of(report, "RussianPS", 0);
        if (ps->State == "BAppear")
            return steps;
        // Riflemen from the command centre (one order every few looks).
        // Riflemen from the command centre (one order every few looks); the
        // men of the landing come down to the base's north meanwhile, the
        // tanks and the hero with them (everybody: Ctrl+A).
        if (Open(report, "Набрать пехоту")) {
            if (!gathered++)
                return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, 10000, 40000) +
                       "wait 2\n";
            return wait++ % 4 ? steps : steps + "key c\nwait 2\nclick 594 450\nwait 2\n";
        }
        if (const std::string barrack = build("RussianBarrack", 708, 450); !barrack.empty())
            return steps + barrack;
        if (Of(report, "RussianBarrack", 0)->State == "BAppear")
            return steps;
        if (const std::string factory = build("RussianFactory", 594, 508); !factory.empty())
            return steps + factory;
        const Unit* factory = Of(report, "RussianFactory", 0);
        if (factory->State == "BAppear")
            return steps;
        if (Open(report, "Построить БТР")) {
            if (!Clickable(*factory))
                return steps + OnMap("click", report, factory->X, factory->Z) + "wait 2\n";
            if (wait++ % 4)
                return steps;
            return steps + Step("click", float(factory->Sx), float(factory->Sy)) + "wait 2\n" +
                   "click 708 450\nwait 2\n";
        }
        // The village: the carriers and the riflemen go round the bridges
        // (whose triggers would send Chinese waves) to the west of a
        // bunker the Chinese hold, shoot its garrison dead (a bunker passes
        // the hits to the men inside), then a rifleman takes it.
        std::vector<const Unit*> army = Mine(report, "RussianBMP");
        for (const Unit* rifleman : Mine(report, "RussianInfantry"))
            army.push_back(rifleman);
        const Unit* bunker = nullptr;
        for (const Unit& unit : report.Units)
            if (unit.Kind == 4 && unit.Player != 0 && unit.X < 45000 &&
                (!bunker || unit.X + unit.Z < bunker->X + bunker->Z))
                bunker = &unit;
        // The gathering point, once the last attack is beaten: a tank goes.
        if (Open(report, "Дойти до точки сбора") && !tanks.empty()) {
            const Unit* tank = tanks.front();
            if (tank->State != "Idle")
                return steps;
            if (!Clickable(*tank))
                return steps + OnMap("click", report, tank->X, tank->Z) + "wait 2\n";
            return steps + Step("click", float(tank->Sx), float(tank->Sy)) + "wait 2\n" +
                   OnMap("rclick", report, 10917, 1920) + "wait 2\n";
        }
        // The column: the carriers and riflemen of the village chase it.
        if (Open(report, "Остановить колонну")) {
            const Unit* turtle = nullptr;
            for (const Unit& unit : report.Units)
                if (unit.Type == "ChineseTurtle" && unit.Player == 1 && unit.Health > 0 &&
                    unit.Z > 50000)
                    turtle = &unit;
            if (!turtle)
                return steps;
            std::string orders;
            for (const Unit* unit : army) {
                if (unit->State != "Idle" || !Clickable(*unit) || unit->X < 27000)
                    continue;
                if (std::hypot(unit->X - turtle->X, unit->Z - turtle->Z) > 3000)
                    orders += Step("click", float(unit->Sx), float(unit->Sy)) + "wait 2\n" +
                              OnMap("rclick", report, turtle->X - 1500, turtle->Z - 1500) +
                              "wait 2\n";
                else if (Clickable(*turtle))
                    orders += Step("click", float(unit->Sx), float(unit->Sy)) + "wait 2\n" +
                              Step("rclick", float(turtle->Sx), float(turtle->Sy)) + "wait 2\n";
            }
            if (!orders.empty())
                return steps + orders;
            for (const Unit* unit : army)
                if (unit->State == "Idle" && unit->X >= 27000 && look % 2 &&
                    std::hypot(unit->X - turtle->X, unit->Z - turtle->Z) > 3000)
                    return steps + OnMap("click", report, unit->X, unit->Z) + "wait 2\n";
            return steps + OnMap("click", report, turtle->X - 1000, turtle->Z - 1000) + "wait 2\n";
        }
        // The tanks at the base meet the last attack.
        if (!bunker || !Open(report, "Захватить деревню"))
            return steps;
        // The army gathers west of the bunker, which the screen shows on its
        // left, the bunker on its right.
        const float sx = bunker->X - 2000, sz = bunker->Z + 2000;
        int index = 0;
        std::string orders;
        // A unit that did not move since its last order is stuck: it is
        // left where it stands.
        const auto stuck = [&](const Unit* unit) {
            const auto last = ordered.find(unit->Id);
            return last != ordered.end() &&
                   std::hypot(unit->X - last->second.first, unit->Z - last->second.second) < 300;
        };
        for (const Unit* unit : army) {
            ++index;
            if (unit->State != "Idle" || !Clickable(*unit) || stuck(unit))
                continue;
            float tx = sx, tz = sz;
            // Round the bridges: first to the base's north, then east
            // below them.
            if (unit->X < 25000 && unit->Z > 41000 &&
                std::hypot(unit->X - 10000, unit->Z - 40000) > 2500)
                tx = 10000, tz = 40000;
            else if (unit->X < 24000)
                tx = 26000, tz = 40000;
            else if (std::hypot(unit->X - sx, unit->Z - sz) < 2500)
                continue;
            ordered[unit->Id] = {unit->X, unit->Z};
            orders += Step("click", float(unit->Sx), float(unit->Sy)) + "wait 2\n" +
                      OnMap("rclick", report, tx + 250 * (index % 4), tz + 250 * (index / 4)) +
                      "wait 2\n";
        }
        if (!orders.empty())
            return steps + orders;
        for (const Unit* unit : army)
            if (unit->State == "Idle" && std::hypot(unit->X - sx, unit->Z - sz) > 2500 &&
                !stuck(unit) && look % 2)
                return steps + OnMap("click", report, unit->X, unit->Z) + "wait 2\n";
        if (!Clickable(*bunker) || look % 3 == 0)
            return steps + OnMap("click", report, bunker->X - 1800, bunker->Z + 200) + "wait 2\n";
        int inside = 0;
        for (const Unit& unit : report.Units)
            if (unit.Player == 1 && unit.Health > 0 && unit.Kind == 1 &&
                std::hypot(unit.X - bunker->X, unit.Z - bunker->Z) < 1600)
                ++inside;
        for (const Unit* unit : army) {
            if (unit->State != "Idle" || !Clickable(*unit) || (inside == 0 && unit->Kind != 1))
                continue;
            orders += Step("click", float(unit->Sx), float(unit->Sy)) + "wait 2\n" +
                      Step("rclick", float(bunker->Sx), float(bunker->Sy)) + "wait 2\n";
            if (inside == 0)
                break;
        }
        return steps + orders;
    };
    walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, answer, 2400);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    // The column is a secondary task: it may get away, and the story goes
    // on to the last attack either way.
    const bool stopped = !Open(walk.Now, "Остановить колонну");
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
    if (!stopped)
        expected.erase(
            std::find(expected.begin(), expected.end(), "Задача выполнена: Остановить колонну"));
    EXPECT_EQ(ObjectiveLines(walk.Now), expected) << walk.Now.Text;
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 3);
}

} // namespace
