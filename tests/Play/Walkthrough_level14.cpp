// Mission 14, the campaign's last, played in the real program as a player
// plays it. Won: once the column has joined, the tanks, the Shershens and the
// carrier are control group 1; the key T lets every unit walk at its own
// speed, Ivan waits east of the base and the whole army waits at the base
// for the first Chinese wave. Meanwhile the command post puts up a barracks,
// two power stations (the level's army already eats more than the post's
// food) and a factory, which becomes group 2 and makes T-34s while minerals
// and food last; the force leaves once it counts eighteen vehicles, each
// clicked into group 1 again. Then group 1 walks west and destroys the
// general's last positions, which stand quiet until his final phase: two
// turtles, his command post (with it gone he makes neither clones nor
// himself again; while it stands it trains riflemen for the computer
// player), the south-west turtle and the power station; then it goes where
// the task "Разрушить базы" marks the factory base and attacks the factory,
// where his two riflemen stand (the final phase: his objective and his three
// lines), and destroys the last turtle. The tanks made later and the
// riflemen guard the base and are sent at whatever Chinese comes near it.
// The victory screen's button starts the final scroll, whose end brings back
// the main menu. Lost: the player sends the whole army at the command post
// under the shields, where it stands hidden and still, and the Chinese
// computer player's army takes the Russian base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "WalkthroughAssault.h"

namespace {

using namespace Walk;

// 60 ticks (1 s of game time) a drawn frame, 4 a logic step; a look every
// 9 drawn frames and the look's own (some 13 s).
constexpr int Ticks = 4, Steps = 15, Frames = 9;

// What the force destroys, in order. The general's last positions stand
// from the start, quiet while his final phase has not begun: the turtle that
// keeps the shields, the one south of it, his command post, the south-west
// turtle and the power station; then the force attacks the factory base the
// bases' task marks, which starts the final phase; the last turtle, in the
// north-west, ends it (the power station and three turtles are the victory).
constexpr Target Targets[] = {{"ChineseTurtle", 16000, 35000}, {"ChineseTurtle", 16000, 28000},
                              {"ChineseCC", 12767, 31219},     {"ChineseTurtle", 10000, 26000},
                              {"ChinesePS", 7000, 31000},      {"ChineseTurtle", 10000, 36000}};

// The target before which the force attacks the factory base.
constexpr std::size_t AfterFactory = 5;

// The middle of the victory screen's button (its place on a screen of 800 by
// 600, as the statistics window puts it: its top at the screen's top edge).
constexpr float OkX = Width / 2.0f + (0.3798828125f + 0.05615234375f - 0.4404296875f) * Height,
                OkY = std::max(Height / 2.0f - 0.5205078125f * Height, 0.0f) +
                      (0.73828125f + 0.01220703125f) * Height;

// The command post of the middle base, under the general's shields.
constexpr float ShieldedX = 27000, ShieldedZ = 27000;

const std::string TaskBases = "Разрушить базы", TaskGeneral = "Уничтожить генерала";

bool Given(const Report& report, const std::string& task) {
    for (const Objective& objective : Objectives(report))
        if (objective.Name == task)
            return true;
    return false;
}

// The factory of the base the bases' task marks with one of its markers: the
// Chinese factory that stands under a marker (none while no marker shows one).
const Unit* MarkedFactory(const Report& report) {
    for (const Objective& objective : Objectives(report)) {
        if (objective.Name != TaskBases)
            continue;
        for (const auto& [sx, sy] : Markers(report, objective.Index)) {
            const auto [x, z] = FromMap(report, float(sx), float(sy));
            for (const Unit& unit : report.Units)
                if (unit.Type == "ChineseFactory" && unit.Player == 1 && unit.Health > 0 &&
                    std::hypot(unit.X - x, unit.Z - z) < 1500)
                    return &unit;
        }
    }
    return nullptr;
}

// Where the army waits for the first wave and the riflemen then guard the
// base, before its command post, on the way the Chinese come.
constexpr float GuardX = 67500, GuardZ = 42000;

// Until when the force stays at the base with the guard (the first Chinese
// wave comes at some five minutes), and then until the factory has made it
// this many vehicles, or at the latest until LeaveBy.
constexpr float HoldUntil = 420, LeaveBy = 840;
constexpr int ForceSize = 18;

// Where Ivan waits, east of the base, out of the Chinese waves' way.
constexpr float IvanX = 77000, IvanZ = 44000;

// The Russian base's command post.
constexpr float BaseX = 70000, BaseZ = 42000;

// A building the command post puts up: the camera over the post and a click
// on it (a minimap click puts the point it names at the middle of the
// screen), the camera over a free place, south of the post first (a building's
// footprint is wide, and a new building must stand within 7,000 of one of
// the player's), the building's hot key, the building carried to the middle
// of the screen and put down there; a right click drops it when the ground
// refused it. The clicks run at two logic steps a drawn frame.
constexpr float Spots[][2] = {{70000, 35200}, {64000, 36000}, {76000, 36000}, {67000, 29500},
                              {73000, 29500}, {61000, 30500}, {64000, 48000}, {70000, 48800}};
constexpr float MiddleX = 412, MiddleY = 301;

std::string Build(const Report& report, char key, int attempt) {
    const auto& spot = Spots[std::size_t(attempt) % std::size(Spots)];
    return "logicsteps 2\n" + OnMap("click", report, BaseX, BaseZ) + "wait 2\n" +
           Step("click", MiddleX, MiddleY) + "wait 2\n" + OnMap("click", report, spot[0], spot[1]) +
           "wait 2\nkey " + std::string(1, key) + "\nwait 1\n" + Step("move", MiddleX, MiddleY) +
           "wait 1\n" + Step("click", MiddleX, MiddleY) + "wait 2\n" +
           Step("rclick", MiddleX, MiddleY) + "wait 1\n";
}

// The base the command post puts up while the army waits, in order, each
// with its hot key and price: the barracks opens the factory, and each power
// station feeds ten more tanks (the army the level gives already eats more
// than the post's food).
struct Planned {
    const char* Type;
    char Key;
    int Price;
};
constexpr Planned BaseOrder[] = {{"RussianBarrack", 'b', 400},
                                 {"RussianPS", 'p', 700},
                                 {"RussianFactory", 'f', 600},
                                 {"RussianPS", 'p', 700}};

// The factory's control group, and a T-34's time less a little.
constexpr char FactoryKey = '2';
constexpr float TankSeconds = 27;

// The strike force: the tanks, the Shershens and the carrier, kept as
// control group 1 (the rest guards the base).
bool Strikes(const Unit& unit) {
    return unit.Commanded(0) && (unit.Type == "RussianT34" || unit.Type == "RussianShershen" ||
                                 unit.Type == "RussianBMP");
}

// The steps of one look that defend the base while Chinese units come near
// it ("" while none does): the camera over the nearest, the guard (the
// player's units on the screen that are not of the force, Ivan aside: his
// death loses the mission) framed and sent at it.
std::string Defend(const Report& report, const Squad& squad, bool all = false) {
    const Unit* enemy = nullptr;
    for (const Unit& unit : report.Units)
        if (unit.Player == 1 && unit.Health > 0 && unit.Movable() &&
            std::hypot(unit.X - BaseX, unit.Z - BaseZ) < 5000 &&
            (!enemy || std::hypot(unit.X - BaseX, unit.Z - BaseZ) <
                           std::hypot(enemy->X - BaseX, enemy->Z - BaseZ)))
            enemy = &unit;
    if (!enemy)
        return {};
    if (!enemy->OnScreen() || !InPlayArea(float(enemy->Sx), float(enemy->Sy)))
        return OnMap("click", report, enemy->X, enemy->Z) + "wait 2\n";
    std::vector<const Unit*> guard;
    for (const Unit& unit : report.Units)
        if (unit.Commanded(0) && unit.Health > 0 && unit.Type != "RussianIvan" &&
            (all || std::find(squad.Ids.begin(), squad.Ids.end(), unit.Id) == squad.Ids.end()) &&
            unit.OnScreen() && InPlayArea(float(unit.Sx), float(unit.Sy)))
            guard.push_back(&unit);
    const std::string frame = Frame(guard);
    if (frame.empty())
        return {};
    return frame + "wait 2\n" + Step("rclick", float(enemy->Sx), float(enemy->Sy));
}

TEST(level14, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level14", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now);

    // The column unloads and joins the army with the first objective.
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Given(r, TaskBases); }, Answer, 60))
        << walk.Now.Text;
    std::vector<int> ids;
    for (const Target& target : Targets) {
        ids.push_back(Find(walk.Now, target, ids));
        ASSERT_GE(ids.back(), 0) << target.Type << " at " << target.X << " " << target.Z;
    }
    // The tanks, the Shershens and the carrier made control group 1; then
    // everybody to the base's guard.
    Squad squad;
    for (const Unit& unit : walk.Now.Units)
        if (Strikes(unit))
            squad.Ids.push_back(unit.Id);
    ASSERT_EQ(squad.Ids.size(), 7u) << walk.Now.Text;
    ASSERT_TRUE(Enlist(walk, squad, Steps)) << walk.Now.Text;
    ASSERT_TRUE(
        walk.Play("key ctrl+a\nwait 2\n" + OnMap("rclick", walk.Now, GuardX, GuardZ) + "wait 2\n"));
    // The level starts with the player's units walking together, each order
    // at the speed of its slowest unit, and a unit keeps that speed after
    // (the tanks walk at the riflemen's pace once sent with them): the key T
    // with the force selected switches it off and gives every unit its own
    // speed back.
    ASSERT_TRUE(
        walk.Play("key 1\nwait 2\nkey t\nwait 2\nlogicsteps " + std::to_string(Steps) + "\n", 2));
    // Ivan, whose death loses the match, away east of the base: the general's
    // clones walk to where he stands at the start.
    for (int look = 0; look < 8; ++look) {
        const Unit* ivan = nullptr;
        for (const Unit& unit : walk.Now.Units)
            if (unit.Player == 0 && unit.Type == "RussianIvan" && unit.Health > 0)
                ivan = &unit;
        ASSERT_TRUE(ivan) << walk.Now.Text;
        if (walk.Now.Selected == std::set<int>{ivan->Id}) {
            ASSERT_TRUE(walk.Play(OnMap("rclick", walk.Now, IvanX, IvanZ) + "wait 2\n", 2));
            break;
        }
        if (!ivan->OnScreen() || !InPlayArea(float(ivan->Sx), float(ivan->Sy)))
            ASSERT_TRUE(walk.Play(OnMap("click", walk.Now, ivan->X, ivan->Z) + "wait 2\n", 2));
        else
            ASSERT_TRUE(walk.Play(Step("click", float(ivan->Sx), float(ivan->Sy)) + "wait 2\n", 2));
    }

    // While the army waits at the base, the command post puts up the base
    // (one building a look, the camera over the post), the factory becomes
    // control group 2 with its tanks sent to the guard, and it makes T-34s
    // while minerals and food last. A look that defends the base does
    // nothing else; the next one goes on building.
    bool defended = false, grouped = false;
    int attempts = 0;
    float ordered = -1e9f;
    // A tank from the factory when one is about done (a queue would hold
    // the minerals back), by its group's key from wherever the camera is.
    const auto tank = [&](const Report& report, int reserve) -> std::string {
        const PlayerStock stock = StockOf(report);
        if (!grouped || stock.Minerals < 250 + reserve || stock.Food < stock.Used + 2 ||
            GameSeconds(report) < ordered + TankSeconds)
            return {};
        ordered = GameSeconds(report);
        return std::string("key ") + FactoryKey + "\nwait 1\nkey t\nwait 1\n";
    };
    const auto base = [&](const Report& report) {
        Trace(report);
        std::string steps = Answer(report);
        if (const std::string defend = Defend(report, squad, true); !defend.empty() && !defended) {
            defended = true;
            return steps + defend;
        }
        defended = false;
        const Unit* post = nullptr;
        std::map<std::string, int> held;
        const Unit *barracks = nullptr, *factory = nullptr;
        for (const Unit& unit : report.Units) {
            if (unit.Player != 0 || unit.Health <= 0)
                continue;
            ++held[unit.Type];
            if (unit.Type == "RussianCC")
                post = &unit;
            else if (unit.Type == "RussianBarrack" && Built(&unit))
                barracks = &unit;
            else if (unit.Type == "RussianFactory" && Built(&unit))
                factory = &unit;
        }
        if (!post)
            return steps;
        int next = -1;
        std::map<std::string, int> seen;
        for (int k = 0; k < int(std::size(BaseOrder)) && next < 0; ++k)
            if (++seen[BaseOrder[k].Type] > held[BaseOrder[k].Type])
                next = k;
        const bool build = next >= 0 && Minerals(report) >= BaseOrder[next].Price &&
                           (BaseOrder[next].Key != 'f' || barracks);
        steps += tank(report, next >= 0 ? BaseOrder[next].Price : 0);
        if (build)
            return steps + Build(report, BaseOrder[next].Key, attempts++) + "logicsteps " +
                   std::to_string(Steps) + "\n";
        if (grouped || !factory)
            return steps;
        if (!factory->OnScreen() || !InPlayArea(float(factory->Sx), float(factory->Sy)))
            return steps + OnMap("click", report, factory->X, factory->Z) + "wait 2\n";
        grouped = true;
        return steps + Step("click", float(factory->Sx), float(factory->Sy)) + "wait 2\nkey ctrl+" +
               FactoryKey + "\nwait 2\n" + OnMap("rclick", report, GuardX, GuardZ) + "wait 2\n";
    };
    const auto strong = [&](const Report& report) {
        int vehicles = 0;
        for (const Unit& unit : report.Units)
            vehicles += Strikes(unit) && unit.Health > 0 ? 1 : 0;
        return Result(report) != 0 || GameSeconds(report) >= LeaveBy ||
               (GameSeconds(report) >= HoldUntil && vehicles >= ForceSize);
    };
    ASSERT_TRUE(walk.PlayUntil(strong, base, LeaveBy)) << walk.Now.Text << walk.Game.Logs();
    ASSERT_EQ(Result(walk.Now), 0) << walk.Now.Text;

    // Every vehicle is group 1 now, the new tanks with the force.
    squad.Ids.clear();
    for (const Unit& unit : walk.Now.Units)
        if (Strikes(unit) && unit.Health > 0)
            squad.Ids.push_back(unit.Id);
    ASSERT_TRUE(Enlist(walk, squad, Steps)) << walk.Now.Text;

    // A look that defends the base leaves the force alone: the next one
    // gives the force its orders.
    const auto assault = [&](const Report& report) {
        Trace(report);
        // A vehicle the force lost leaves it for good: the number of a
        // destroyed unit comes back on a new one (a tank the factory makes
        // at the base), which is not of the force, and would hold the force's
        // middle back at the base for ever.
        std::erase_if(squad.Ids, [&](int id) {
            const Unit* unit = report.Find(id);
            return !unit || unit->Health <= 0;
        });
        const std::string more = tank(report, 0);
        if (const std::string defend = Defend(report, squad); !defend.empty() && !defended) {
            defended = true;
            return Answer(report) + more + defend;
        }
        defended = false;
        const bool general = Given(report, TaskGeneral);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The final phase first: the force at the factory base, as the
            // bases' task marks it.
            if (i == AfterFactory && !general) {
                if (const Unit* factory = MarkedFactory(report))
                    return more + Strike(report, squad, *factory, Steps);
                return Answer(report) + more;
            }
            if (const Unit* target = Standing(report, ids[i], Targets[i])) {
                if (std::getenv("WALKTHROUGH_TRACE"))
                    std::fprintf(stderr, "  target %zu: %d\n", i, target->Id);
                return more + Strike(report, squad, *target, Steps);
            }
        }
        return Answer(report) + more;
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, assault, 1800))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text << walk.Game.Logs();
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level14-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);

    // The general's task is done once his last positions fall; the bases'
    // stays open (the force went past them). When every position the victory
    // needs had fallen before the force reached the factory base (the last
    // turtle beaten on the way), the final phase and the victory come in one
    // step: the general neither speaks nor gets his task.
    const std::vector<std::string> opening = {"Последний бой. Генерал где-то рядом.",
                                              "Колонна на месте. Уничтожить три базы!"};
    if (ObjectiveLines(walk.Now).size() == 1) {
        EXPECT_EQ(ObjectiveLines(walk.Now), std::vector<std::string>{"Новая задача: " + TaskBases});
        EXPECT_EQ(Said(walk.Now, "talk"), opening);
    } else {
        EXPECT_EQ(
            ObjectiveLines(walk.Now),
            (std::vector<std::string>{"Новая задача: " + TaskBases, "Новая задача: " + TaskGeneral,
                                      "Задача выполнена: " + TaskGeneral}));
        std::vector<std::string> talk = opening;
        talk.insert(talk.end(), {"Вам меня не остановить!", "Генерал бежит. Не дайте ему уйти!",
                                 "Клоны! Генерал создаёт копии себя."});
        EXPECT_EQ(Said(walk.Now, "talk"), talk);
    }
    EXPECT_NE(Decided(walk.Game).find("Match decided on level14: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    // Every level stays open, saved in the profile (fourteen is the last).
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 14);

    // The victory screen's button: the final scroll, then the main menu.
    ASSERT_TRUE(walk.Play(Step("click", OkX, OkY) + "wait 2\n", 2));
    Trace(walk.Now);
    // No level after the fourteenth is asked for: the scroll plays over it.
    EXPECT_EQ(Value(walk.Now, "state"), "29") << walk.Now.Text;
    EXPECT_EQ(Value(walk.Now, "level"), "level14");
    ASSERT_TRUE(walk.Play(Shot("level14-scroll"), 2));
    EXPECT_EQ(Value(walk.Now, "state"), "29");
    // Its text takes 40 s of real time (600 drawn frames of 4 ticks).
    for (int look = 0; look < 40 && Value(walk.Now, "level") != "mainmenu"; ++look)
        ASSERT_TRUE(walk.Play("", 30)) << walk.Game.Logs();
    Trace(walk.Now);
    EXPECT_EQ(Value(walk.Now, "level"), "mainmenu");
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

TEST(level14, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    // Few orders: long looks (some 70 s of game time each).
    Walkthrough walk(folder.Path, "level14", Ticks, 30, 30);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Given(r, TaskBases); }, Answer, 120))
        << walk.Now.Text;
    // The player sends the whole army at the command post under the shields
    // and leaves the base alone: the army stands hidden and still inside the
    // shields, which the general keeps raised, and the Chinese computer
    // player's army takes the base.
    ASSERT_TRUE(walk.Play(Answer(walk.Now) + "key ctrl+a\nwait 2\n" +
                          OnMap("rclick", walk.Now, ShieldedX, ShieldedZ)));
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, Answer, 900))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level14-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    EXPECT_EQ(ObjectiveLines(walk.Now), (std::vector<std::string>{"Новая задача: " + TaskBases}));
    EXPECT_NE(Decided(walk.Game).find("Match decided on level14: player 1 wins, through dead "
                                      "group <RussianBase> (1)"),
              std::string::npos)
        << Decided(walk.Game);
    bool base = false;
    for (const Unit& unit : walk.Now.Units)
        base |= unit.Type == "RussianCC" && unit.Health > 0;
    EXPECT_FALSE(base);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    // The profile keeps what it had: level14 is not won.
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 14);
}

} // namespace
