// Mission 13 played in the real program as a player plays it. Won: the
// force the player starts with (framed and kept as group 1) destroys the three
// riflemen that guard the factory north-east of the start, so the factory is
// the player's, then walks east to the Chinese base and destroys its two
// riflemen and its command post. Lost: not written (see the test).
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

// Not written: the level is lost only once the force and the base are both
// gone, and nothing Chinese ever comes for the base. The computer player,
// switched on at thirty seconds with 3,500 minerals, trains nothing: its
// units already eat 27 food against its command post's 10, and the level has
// no place to build a power station on (in a 53-minute game the force stood
// beside the factory's turtle and nothing Chinese moved at all); the story
// sends no Chinese group west. Nor can the player throw the force away: sent
// at the Chinese base's turtle, its riflemen and Ivan fell within four
// minutes, but its two tanks were still whole 35 game minutes later. And the
// player cannot pull down his own command post. (Tried with a Chinese power
// station added to the level: the computer player then trains some forty
// riflemen and its waves take the command post at about 1,150 to 1,250 s of
// game time; one idle game was lost at 1,249 s, but in the others the force
// standing apart lived on, and once the rebels and the units the story gives
// the player had beaten the waves nothing was left to lead it into. With
// that place for a power station the driver of level13.Won above lost, once:
// its force fell at the Chinese base and the waves took the command post,
// the defeat at 1,201 s; so the place would make the defeat reachable only
// at the cost of the victory as it is driven now.) Nor can the player's own
// Chinese riflemen (the recapture group) blow the command post up: the eight
// blasts of 120 are short of its 1,500.
TEST(level13, Lost) {
    GTEST_SKIP() << "nothing Chinese ever comes for the base, which must fall with the force";
}

} // namespace
