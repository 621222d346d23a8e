// Mission 11 played in the real program as a player plays it. Won: Ivan is
// sent apart, out of every fight; the rest of the force (group 1) and the
// column from the north (group 2) go where the tasks' markers point: the
// barrier on the road (the story then names the Chinese command post), the
// command post (the column first by the base its task marks, and past the
// general's camp, where he runs), then the general's plane, which his task's
// marker follows on its patrol; they shoot it down as it passes. Where the
// force breaks the road block on its way, the story also names the depots to
// take; the force leaves them, since the plane's fall wins either way. Lost:
// the player sends Ivan alone against the two turtles that hold the road east
// of the general's command post; the hero falls there, the story says so and
// the match is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "WalkthroughAssault.h"

namespace {

using namespace Walk;

// 40 ticks (2/3 s of game time) a drawn frame, 4 a logic step; a look every
// 9 drawn frames and the look's own.
constexpr int Ticks = 4, Steps = 10, Frames = 9;

// The turtles east of the command post.
constexpr float PostX = 36400, PostZ = 46000;

struct Spot {
    float X, Z;
};

int Hero(const Report& report) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "RussianIvan" && unit.Player == 0)
            return unit.Id;
    return -1;
}

// Where the force starts, where Ivan waits apart and where the column from
// the north stops.
constexpr Spot Start = {14850, 57500}, Park = {10500, 61500}, Column = {15700, 69200};

// The tasks whose markers the force follows.
const std::string TaskBarrier = "Прорвать заслон", TaskBase = "Дойти до базы",
                  TaskPost = "Захватить командный пункт", TaskGeneral = "Перехватить генерала";

// The world point of the first marker of a task that is given (false while
// it has none).
bool Marked(const Report& report, const std::string& name, Spot& at) {
    for (const Objective& objective : Objectives(report))
        if (objective.Name == name && objective.Sx >= 0) {
            const auto [x, z] = FromMap(report, float(objective.Sx), float(objective.Sy));
            at = {x, z};
            return true;
        }
    return false;
}

// The player's units that fight, by id, kept as a control group (Ctrl+A
// would take Ivan along, whose death loses the mission).
struct Force {
    std::vector<int> Ids;

    std::vector<const Unit*> Alive(const Report& report) const {
        std::vector<const Unit*> units;
        for (int id : Ids)
            if (const Unit* unit = report.Find(id);
                unit && unit->Health > 0 && unit->Commanded(0) && Fights(*unit))
                units.push_back(unit);
        return units;
    }
};

// The fighting units within a distance of a point.
Force Near(const Report& report, float x, float z, float within) {
    Force force;
    for (const Unit* unit : OwnUnits(report, x, z, within))
        if (Fights(*unit))
            force.Ids.push_back(unit->Id);
    return force;
}

// The middle of a force's units (false when none lives).
bool Middle(const Report& report, const Force& force, float& x, float& z) {
    const std::vector<const Unit*> units = force.Alive(report);
    if (units.empty())
        return false;
    x = z = 0;
    for (const Unit* unit : units) {
        x += unit->X / float(units.size());
        z += unit->Z / float(units.size());
    }
    return true;
}

// The steps that make the units of a force group KEY: the camera over them,
// a drag box around them and Ctrl with the key; only the camera when one of
// them is off the screen (the next look tries again).
std::string Keep(const Report& report, const Force& force, char key) {
    float x = 0, z = 0;
    if (!Middle(report, force, x, z))
        return {};
    const std::string frame = Frame(force.Alive(report));
    if (frame.empty())
        return OnMap("click", report, x, z) + "wait 2\n";
    return frame + "wait 2\nkey ctrl+" + std::string(1, key) + "\nwait 2\n";
}

// The steps that send group KEY to a place over the minimap.
std::string GoTo(const Report& report, const Force& force, char key, Spot to) {
    if (force.Alive(report).empty())
        return {};
    return "key " + std::string(1, key) + "\nwait 2\n" + OnMap("rclick", report, to.X, to.Z);
}

// Said when the force has broken the road block south of the start.
const std::string DepotsLine = "Блокпост пал. Дорога на юг открыта.";

// The lines of a story that are among the wanted ones, in the story's order.
std::vector<std::string> Only(const std::vector<std::string>& lines,
                              const std::vector<std::string>& wanted) {
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) {
                     return std::find(wanted.begin(), wanted.end(), line) != wanted.end();
                 });
    return found;
}

TEST(level11, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level11", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const int ivan = Hero(walk.Now);
    ASSERT_GE(ivan, 0) << walk.Now.Text;
    // The opening camera path ends before the player takes the units.
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 12; }, Answer, 60));
    // Ivan alone to a place apart, where no one comes.
    const auto park = [&](const Report& report) {
        Trace(report);
        std::string steps = Answer(report);
        const Unit* hero = report.Find(ivan);
        if (report.Selected != std::set<int>{ivan}) {
            if (!hero->OnScreen() || !InPlayArea(float(hero->Sx), float(hero->Sy)))
                return steps + OnMap("click", report, hero->X, hero->Z) + "wait 2\n";
            return steps + Step("click", float(hero->Sx), float(hero->Sy)) + "wait 2\n";
        }
        return steps + OnMap("rclick", report, Park.X, Park.Z);
    };
    ASSERT_TRUE(walk.PlayUntil(
        [&](const Report& r) {
            const Unit* hero = r.Find(ivan);
            return hero && std::hypot(hero->X - Start.X, hero->Z - Start.Z) > 2500;
        },
        park, 120))
        << walk.Now.Text;
    // The rest of the starting force framed and kept as group 1.
    const Force first = Near(walk.Now, Start.X, Start.Z, 3000);
    ASSERT_EQ(first.Ids.size(), 6u) << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil(
        [&](const Report& r) {
            return r.Selected == std::set<int>(first.Ids.begin(), first.Ids.end());
        },
        [&](const Report& r) { return Answer(r) + Keep(r, first, '1'); }, 60))
        << walk.Now.Text;
    // The column from the north (a carrier and a tank) takes orders once it
    // joins the main force; it is kept as group 2. The force follows the
    // markers: the barrier on the road (the story then names the command
    // post), the command post; the column first goes to the base its task
    // marks, on its way from the north, then to the command post, which it
    // reaches past the general's camp (he runs, and his task marks his
    // plane). Then both go where the general's marker has shown the plane,
    // to the place nearest them: the plane flies up and down one line, and
    // they shoot it down as it passes or turns there.
    Force column;
    bool kept = false, based = false;
    std::vector<Spot> track;
    const auto play = [&](const Report& report) {
        Trace(report);
        std::string steps = Answer(report);
        if (column.Ids.empty()) {
            for (const Unit& unit : report.Units)
                if (unit.Commanded(0) &&
                    (unit.Type == "RussianBMP" || unit.Type == "RussianT690") &&
                    std::hypot(unit.X - Column.X, unit.Z - Column.Z) < 3000)
                    column.Ids.push_back(unit.Id);
        } else if (!kept) {
            if (report.Selected == std::set<int>(column.Ids.begin(), column.Ids.end()))
                kept = true;
            else
                return steps + Keep(report, column, '2');
        }
        Spot to{}, base{}, plane{};
        if (Marked(report, TaskGeneral, plane) &&
            (track.empty() || std::hypot(plane.X - track.back().X, plane.Z - track.back().Z) > 300))
            track.push_back(plane);
        float x = 0, z = 0;
        if (kept && !based && Marked(report, TaskBase, base) && Middle(report, column, x, z) &&
            std::hypot(x - base.X, z - base.Z) < 2500)
            based = true;
        const bool seen = !track.empty();
        if (seen) {
            if (!Middle(report, first, x, z) && !Middle(report, column, x, z))
                return steps;
            to = *std::min_element(track.begin(), track.end(), [&](Spot a, Spot b) {
                return std::hypot(a.X - x, a.Z - z) < std::hypot(b.X - x, b.Z - z);
            });
        } else if (!Marked(report, TaskPost, to) && !Marked(report, TaskBarrier, to)) {
            return steps;
        }
        steps += GoTo(report, first, '1', to);
        if (kept)
            steps += GoTo(report, column, '2',
                          seen || based || !Marked(report, TaskBase, base) ? to : base);
        return steps;
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, play, 900))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level11-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    EXPECT_TRUE(Alive(walk.Now, ivan));
    // The tasks of the start, the command post the story names on the road
    // and the general to catch once his men are seen to run; the plane's
    // fall intercepts him, which is marked done as it wins. Where the force
    // breaks the road block on its way, the story also names the depots to
    // take, on its own timers beside the general's chase; the force leaves
    // them untaken. The breach is done by beating the
    // barrier by the road (its grenadiers and the white tiger), which the
    // force may or may not finish on its way: its task line and its talk
    // come together or not at all.
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    const bool depots = std::find(talk.begin(), talk.end(), DepotsLine) != talk.end();
    const std::vector<std::string> chaseTasks = {"Новая задача: Уничтожить транспорт генерала",
                                                 "Новая задача: Прорвать заслон",
                                                 "Новая задача: Дойти до базы",
                                                 "Новая задача: " + TaskPost,
                                                 "Новая задача: Перехватить генерала",
                                                 "Задача выполнена: Перехватить генерала"};
    const std::vector<std::string> depotTasks = {"Новая задача: Захватить склады"};
    const std::vector<std::string> breachTasks = {"Задача выполнена: Прорвать заслон"};
    const std::vector<std::string> breachTalk = {"Заслон у дороги разбит."};
    // The command post, whose marker the force goes to, falls to it or not:
    // its task line and its talk come together or not at all, as the
    // breach's.
    const std::vector<std::string> postTasks = {"Задача выполнена: " + TaskPost};
    const std::vector<std::string> postTalk = {"Командный пункт наш."};
    const std::vector<std::string> tasks = ObjectiveLines(walk.Now);
    const bool breached = !Only(tasks, breachTasks).empty();
    const bool taken = !Only(tasks, postTasks).empty();
    EXPECT_EQ(Only(tasks, chaseTasks), chaseTasks);
    EXPECT_EQ(Only(tasks, depotTasks), depots ? depotTasks : std::vector<std::string>{});
    EXPECT_EQ(Only(tasks, breachTasks), breached ? breachTasks : std::vector<std::string>{});
    EXPECT_EQ(Only(talk, breachTalk), breached ? breachTalk : std::vector<std::string>{});
    EXPECT_EQ(Only(talk, postTalk), taken ? postTalk : std::vector<std::string>{});
    EXPECT_EQ(tasks.size(), chaseTasks.size() + (depots ? depotTasks.size() : 0u) +
                                (breached ? breachTasks.size() : 0u) +
                                (taken ? postTasks.size() : 0u))
        << testing::PrintToString(tasks);
    // What is said, each branch in its order; the carrier the mission sends
    // once the force has lost its riflemen may join at any time.
    const std::vector<std::string> chaseTalk = {
        "Генерал Веск где-то рядом. Найдите его.", "Командный пункт китайцев рядом.",
        "Веск уходит! За ним!", "Бурин: танки Веска на дороге."};
    const std::vector<std::string> depotTalk = {
        DepotsLine, "Разведка отметила китайские склады на западе. Захватите их.",
        "Трофейная техника ждёт на складах."};
    const std::vector<std::string> reinforcement = {"К нам присоединилась БМП."};
    EXPECT_EQ(Only(talk, chaseTalk), chaseTalk);
    EXPECT_EQ(Only(talk, depotTalk), depots ? depotTalk : std::vector<std::string>{});
    EXPECT_EQ(talk.size(), chaseTalk.size() + (depots ? depotTalk.size() : 0u) +
                               (breached ? breachTalk.size() : 0u) +
                               (taken ? postTalk.size() : 0u) + Only(talk, reinforcement).size())
        << testing::PrintToString(talk);
    EXPECT_NE(Decided(walk.Game).find(
                  "Match decided on level11: player 0 wins, through dead group <DG_plane> (6)"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 12);
}

TEST(level11, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level11", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const int ivan = Hero(walk.Now);
    ASSERT_GE(ivan, 0) << walk.Now.Text;
    // The opening camera path ends before the player takes the hero.
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 12; }, Answer, 60));
    const auto alone = [&](const Report& report) {
        Trace(report);
        return Alone(report, ivan, PostX, PostZ);
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, alone, 600))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level11-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    EXPECT_FALSE(Alive(walk.Now, ivan));
    // The hint of the hero's death, then the defeat its timer brings.
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end());
    EXPECT_NE(Decided(walk.Game).find("Match decided on level11: player 1 wins, through timed "
                                      "event <ET_ivan_dead> (10)"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 12);
}

} // namespace
