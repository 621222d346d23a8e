// Mission 13 played in the real program as a player plays it. Won: the
// force the player starts with (framed and kept as group 1) destroys the three
// riflemen that guard the factory north-east of the start, so the factory is
// the player's, then walks east to the Chinese base and destroys its two
// riflemen and its command post. Lost: the force sent at the Chinese base,
// the command post left to the Chinese waves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "WalkthroughAssault.h"

namespace {

using namespace Walk;

// 60 ticks (1 s of game time) a drawn frame, 4 a logic step; a look every
// 9 drawn frames and the look's own (some 13 s).
constexpr int Ticks = 4, Steps = 15, Frames = 9;

// What the force destroys, in order: the factory's three riflemen (the
// factory is then taken), the two riflemen before the Chinese base and its
// command post, whose loss wins.
constexpr Target Targets[] = {{"ChineseInfantry", 20000, 53000}, {"ChineseInfantry", 20500, 53000},
                              {"ChineseInfantry", 21000, 53000}, {"ChineseInfantry", 61000, 57000},
                              {"ChineseInfantry", 61500, 57000}, {"ChineseCC", 65000, 61530}};

const std::string TaskFactory = "Взять завод", TaskBase = "Уничтожить базу";

// The force the player starts with: its units by id, kept as control group 1
// (Ctrl+A would also take the rebels and the units the factory brings, who
// stand far off and hold the army's middle back).
struct Force {
    std::vector<int> Ids;

    std::vector<const Unit*> Alive(const Report& report) const {
        std::vector<const Unit*> units;
        for (int id : Ids)
            if (const Unit* unit = report.Find(id); unit && unit->Health > 0 && unit->Player == 0 &&
                                                    unit->Type.rfind("Russian", 0) == 0)
                units.push_back(unit);
        return units;
    }
};

Force Start(const Report& report) {
    Force force;
    for (const Unit& unit : report.Units)
        if (unit.Commanded(0) && unit.Type.rfind("Russian", 0) == 0)
            force.Ids.push_back(unit.Id);
    return force;
}

// The steps of one look against a unit, as Assault does for the whole army,
// with control group 1 in place of Ctrl+A.
std::string Attack(const Report& report, const Force& force, const Unit& target) {
    std::string out = Answer(report);
    const std::vector<const Unit*> units = force.Alive(report);
    if (units.empty())
        return out;
    // The middle of the half nearest the target: the tanks, faster than the
    // riflemen, open the fight while these walk on.
    std::vector<const Unit*> near = units;
    std::sort(near.begin(), near.end(), [&](const Unit* a, const Unit* b) {
        return std::hypot(a->X - target.X, a->Z - target.Z) <
               std::hypot(b->X - target.X, b->Z - target.Z);
    });
    near.resize((near.size() + 1) / 2);
    float x = 0, z = 0;
    for (const Unit* unit : near) {
        x += unit->X / float(near.size());
        z += unit->Z / float(near.size());
    }
    const float away = std::hypot(x - target.X, z - target.Z);
    if (away > 6000) {
        const float part = (away - 2500) / away;
        return out + "key 1\nwait 2\n" +
               OnMap("rclick", report, x + (target.X - x) * part, z + (target.Z - z) * part);
    }
    // Not to be clicked yet (off the screen or still in the fog): the force
    // goes to its place and the camera over it.
    if (!target.OnScreen() || !InPlayArea(float(target.Sx), float(target.Sy)))
        return out + "key 1\nwait 2\n" + OnMap("rclick", report, target.X, target.Z) +
               OnMap("click", report, target.X, target.Z) + "wait 2\n";
    return out + "key 1\nwait 2\n" + Step("rclick", float(target.Sx), float(target.Sy));
}

TEST(level13, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level13", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    std::vector<int> ids;
    for (const Target& target : Targets) {
        ids.push_back(Find(walk.Now, target, ids));
        ASSERT_GE(ids.back(), 0) << target.Type << " at " << target.X << " " << target.Z;
    }
    // The opening camera path ends and the first objective comes before the
    // player takes the force.
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return !Objectives(r).empty(); }, Answer, 60))
        << walk.Now.Text;
    // The force framed on the screen and kept as group 1.
    const Force force = Start(walk.Now);
    ASSERT_EQ(force.Ids.size(), 6u) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(OnMap("click", walk.Now, 10500, 46500) + "wait 2\n", 2));
    const std::string frame = Frame(force.Alive(walk.Now));
    ASSERT_FALSE(frame.empty()) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(frame + "wait 2\nkey ctrl+1\nwait 2\n", 2));
    EXPECT_EQ(walk.Now.Selected, std::set<int>(force.Ids.begin(), force.Ids.end()));
    const auto assault = [&](const Report& report) {
        Trace(report);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (const Unit* target = Standing(report, ids[i], Targets[i]))
                return Attack(report, force, *target);
        return Answer(report);
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, assault, 1200))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level13-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    EXPECT_EQ(ObjectiveLines(walk.Now),
              (std::vector<std::string>{"Новая задача: " + TaskFactory, "Новая задача: " + TaskBase,
                                        "Задача выполнена: " + TaskFactory,
                                        "Задача выполнена: " + TaskBase}));
    EXPECT_EQ(Said(walk.Now, "talk"),
              (std::vector<std::string>{
                  "Завод впереди. Начинаем.", "Повстанцы ждут нас в деревне.",
                  "Сначала займёмся заводом.", "Завод наш! Теперь он работает на нас.",
                  "Китайская база на востоке. Вперёд!", "Китайская база на востоке. Вперёд!"}));
    EXPECT_NE(Decided(walk.Game).find(
                  "Match decided on level13: player 0 wins, through the mission's update"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 14);
}

// The player sends his force at the Chinese base and leaves the command post
// alone. On its way the force passes the factory's riflemen and takes the
// factory; at the base Ivan and the riflemen fall, and the waves of riflemen
// the Chinese computer player trains from its first minutes take the command
// post, the last of the units the player cannot lose (at about 13 minutes).
TEST(level13, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    // Few orders: long looks (some 70 s of game time each).
    Walkthrough walk(folder.Path, "level13", Ticks, 30, 30);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return !Objectives(r).empty(); }, Answer, 60))
        << walk.Now.Text;
    const Force force = Start(walk.Now);
    ASSERT_EQ(force.Ids.size(), 6u) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(OnMap("click", walk.Now, 10500, 46500) + "wait 2\n", 2));
    const std::string frame = Frame(force.Alive(walk.Now));
    ASSERT_FALSE(frame.empty()) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(frame + "wait 2\nkey ctrl+1\nwait 2\n", 2));
    // East of the Chinese command post, where its riflemen come out.
    ASSERT_TRUE(walk.Play("key 1\nwait 2\n" + OnMap("rclick", walk.Now, 70500, 61000), 2));
    const auto waiting = [](const Report& report) {
        Trace(report);
        return Answer(report);
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, waiting, 1500))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level13-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    for (const Unit& unit : walk.Now.Units)
        EXPECT_FALSE((unit.Type == "RussianCC" || unit.Type == "RussianIvan") && unit.Health > 0)
            << unit.Type;
    EXPECT_EQ(ObjectiveLines(walk.Now),
              (std::vector<std::string>{"Новая задача: " + TaskFactory, "Новая задача: " + TaskBase,
                                        "Задача выполнена: " + TaskFactory}));
    // Ivan and the command post are the units whose loss decides a campaign
    // match at once, before the level's own watcher of the force and the
    // base (a tank of the force may still stand).
    EXPECT_NE(Decided(walk.Game).find("Match decided on level13: player 1 wins, through the death "
                                      "of player 0's important unit"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 14);
}

} // namespace
