// Mission 12 played in the real program as a player plays it. Won: Ivan is
// sent alone, by his task's marker on the minimap, to the Russian base on the
// northern edge, out of every fight, and reaches it (his task done); every
// other unit the player commands (group 1) destroys the first
// post's riflemen, which sets the story going, and walks east into the wall's
// trigger, which calls the air strikes on the camp. From there the group
// walks to the camp in legs, each begun once the whole group stands at the
// end of the last, moving together (T) once past the turtle south of the
// wall; it reaches the camp (its first task done), comes round the camp to
// its south-east and destroys the camp's riflemen, which takes the camp and
// wins the mission.
// Lost: the player sends Ivan alone against the first Chinese posts south-east of the
// start (riflemen and grenadiers); he falls there, the story says so and the
// match is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WalkthroughAssault.h"

namespace {

using namespace Walk;

// 40 ticks (2/3 s of game time) a drawn frame, 4 a logic step; a look every
// 9 drawn frames and the look's own.
constexpr int Ticks = 4, Steps = 10, Frames = 9;

// The first posts, south-east of the column's start.
constexpr float PostX = 26000, PostZ = 58000;

int Hero(const Report& report) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "RussianIvan" && unit.Player == 0)
            return unit.Id;
    return -1;
}

// The camp, in the south: its riflemen, whose loss wins the mission once the
// base's trigger has set the level watching them, then its tigers and
// carriers (the load may shift a unit off its place), in the order they are
// destroyed. The riflemen stand behind the tanks, reached from the
// south-east.
constexpr const char* CampTypes[] = {"ChineseInfantry", "ChineseWhitetiger", "ChineseBMP"};
constexpr float CampNorth = 20000;
// The first post's riflemen, east of the start: their loss sets the story
// going (the snipers, the prisoners, then the wall to reach).
constexpr float PostWest = 24000, PostEast = 28000, PostSouth = 58000;
// The wall's trigger: reached, it calls the air strikes on the camp.
constexpr float WallX = 47700, WallZ = 57000;
const std::string TaskWall = "Дойти до стены";
const std::string TaskBase = "Дойти до базы";
// The way from the wall to the camp, in legs: past the anti-aircraft turtle
// south of the wall, east of the Chinese technicians held at (38000, 48000)
// and out of their reach, through the base's trigger (the camp's groups come
// into play) and the camp's (its tanks move out), then round the camp's east
// side to its south-east, out of sight of its tanks and carriers.
constexpr float ToCamp[][2] = {{47000, 44000}, {34000, 22500}, {40500, 16000}, {39500, 8500}};
// A leg ends once every unit of the group stands near its end (the order
// spreads the group wide around the point), or once none walks any more: the
// tanks outrun the riflemen by half again, and the camp's tanks, met by a
// few at a time, destroyed the group one unit after another.
constexpr float Near = 4500;
// Looks after which a leg ends anyway (a unit held behind others' footprints
// does not keep the rest waiting).
constexpr int LegLooks = 10;

// Logic steps a drawn frame while the squad walks and nothing is near.
constexpr int MarchSteps = 30;

// The group's walk along legs, one at a time, the next once the group
// stands at the end of this one.
struct March {
    const float (*Legs)[2];
    std::size_t Count, Leg = 0;
    int Looks = 0;

    bool Done() const { return Leg >= Count; }

    // The steps of one look: the group sent to the leg's end on the leg's
    // first look and every third after (a unit stopped on the way is sent
    // again), the next leg once it stands there.
    std::string Step(const Report& report, const Squad& squad) {
        while (!Done()) {
            const std::vector<const Unit*> units = squad.Alive(report);
            const float x = Legs[Leg][0], z = Legs[Leg][1];
            const bool there = std::all_of(units.begin(), units.end(), [&](const Unit* unit) {
                return std::hypot(unit->X - x, unit->Z - z) < Near;
            });
            const bool stopped =
                Looks >= 2 && std::none_of(units.begin(), units.end(),
                                           [](const Unit* unit) { return unit->State == "Move"; });
            if (!there && !stopped && Looks < LegLooks)
                break;
            ++Leg;
            Looks = 0;
        }
        if (Done())
            return Answer(report);
        std::string steps = Answer(report);
        if (Looks++ % 3 == 0)
            steps += squad.GoTo(report, Legs[Leg][0], Legs[Leg][1]);
        return steps + "logicsteps " + std::to_string(MarchSteps) + "\n";
    }
};

TEST(level12, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level12", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const int ivan = Hero(walk.Now);
    ASSERT_GE(ivan, 0) << walk.Now.Text;
    // Every fighting unit the player commands made group 1: the column's
    // tanks, Shershen and riflemen, and the snipers and the prisoners who
    // wait on the way; Ivan goes his own way.
    Squad squad;
    for (const Unit& unit : walk.Now.Units)
        if (unit.Commanded(0) && Fights(unit))
            squad.Ids.push_back(unit.Id);
    ASSERT_GE(squad.Ids.size(), 6u) << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 12; }, Answer, 60));
    // Ivan alone sent to the base that his task marks, on the minimap.
    bool sent = false;
    const auto home = [&](const Report& report) {
        Trace(report);
        std::string steps = Answer(report);
        const Unit* hero = report.Find(ivan);
        if (!hero)
            return steps;
        if (report.Selected != std::set<int>{ivan}) {
            if (!hero->OnScreen() || !InPlayArea(float(hero->Sx), float(hero->Sy)))
                return steps + OnMap("click", report, hero->X, hero->Z) + "wait 2\n";
            return steps + Step("click", float(hero->Sx), float(hero->Sy)) + "wait 2\n";
        }
        const std::string order = OnTaskMarker("rclick", report, TaskBase);
        sent = !order.empty();
        return steps + order;
    };
    ASSERT_TRUE(walk.PlayUntil([&](const Report&) { return sent; }, home, 60)) << walk.Now.Text;
    std::vector<int> ids;
    std::vector<Target> camp;
    for (const char* type : CampTypes)
        for (const Unit& unit : walk.Now.Units)
            if (unit.Player == 1 && unit.Type == type && unit.Z < CampNorth) {
                ids.push_back(unit.Id);
                camp.push_back({type, unit.X, unit.Z});
            }
    ASSERT_EQ(ids.size(), 8u) << walk.Now.Text;
    ASSERT_TRUE(Enlist(walk, squad, MarchSteps)) << walk.Now.Text;
    std::vector<int> post;
    std::vector<Target> posts;
    for (const Unit& unit : walk.Now.Units)
        if (unit.Player == 1 && unit.Type == "ChineseInfantry" && unit.X > PostWest &&
            unit.X < PostEast && unit.Z > PostSouth) {
            post.push_back(unit.Id);
            posts.push_back({"ChineseInfantry", unit.X, unit.Z});
        }
    ASSERT_EQ(post.size(), 5u) << walk.Now.Text;
    // The ids the group was made of, with their types: a dead unit's id
    // goes to a unit the level makes later (a Shershen sent in the north
    // took a fallen tank's), which is not the group's.
    std::map<int, std::string> types;
    for (int id : squad.Ids)
        types[id] = walk.Now.Find(id)->Type;
    March toCamp{ToCamp, std::size(ToCamp)};
    bool together = false, shershenFell = false;
    const auto play = [&](const Report& report) {
        Trace(report);
        std::erase_if(squad.Ids, [&](int id) {
            const Unit* unit = report.Find(id);
            const bool gone = !unit || unit->Health <= 0 || unit->Type != types[id];
            shershenFell = shershenFell || (gone && types[id] == "RussianShershen");
            return gone;
        });
        const std::vector<std::string> lines = ObjectiveLines(report);
        const auto shown = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        for (std::size_t i = 0; i < post.size(); ++i)
            if (const Unit* target = Standing(report, post[i], posts[i]))
                return Strike(report, squad, *target, Steps);
        if (!shown("Новая задача: " + TaskWall))
            return Answer(report);
        if (!shown("Задача выполнена: " + TaskWall))
            return Answer(report) + squad.GoTo(report, WallX, WallZ) + "logicsteps " +
                   std::to_string(MarchSteps) + "\n";
        if (!toCamp.Done()) {
            std::string steps = toCamp.Step(report, squad);
            // Past the turtle, move together (T): a group order then walks
            // every unit at the riflemen's pace. (Sooner, the riflemen
            // walked beside the tanks into the turtles' fire.)
            if (toCamp.Leg >= 1 && !together) {
                together = true;
                steps = "key t\nwait 2\n" + steps;
            }
            return steps;
        }
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (const Unit* target = Standing(report, ids[i], camp[i]))
                return Strike(report, squad, *target, Steps);
        return Answer(report);
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, play, 1800))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level12-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    EXPECT_TRUE(Alive(walk.Now, ivan));
    // The tasks of the start, the wall's (given once the prisoners talk),
    // the anti-aircraft and camp tasks the wall brings, the camp reached on
    // the way round it, and the camp taken as its riflemen fall.
    std::vector<std::string> lines = ObjectiveLines(walk.Now);
    // Ivan reaches the base on his own, at a time of his walk's.
    EXPECT_EQ(std::erase(lines, "Задача выполнена: " + TaskBase), 1u)
        << testing::PrintToString(lines);
    const std::vector<std::string> story = {
        "Новая задача: Дойти до лагеря",     "Новая задача: Дойти до базы",
        "Новая задача: " + TaskWall,         "Новая задача: Уничтожить зенитки",
        "Задача выполнена: " + TaskWall,     "Новая задача: Взять лагерь",
        "Задача выполнена: Дойти до лагеря", "Задача выполнена: Взять лагерь"};
    EXPECT_EQ(lines, story);
    // The story's talk in order. The hint of a Shershen sent in comes once
    // the column's own falls, whenever that is.
    const std::string joined = "К нам присоединилась БМП.";
    std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_EQ(std::count(talk.begin(), talk.end(), joined), shershenFell ? 1 : 0);
    std::erase(talk, joined);
    EXPECT_EQ(talk, (std::vector<std::string>{
                        "Впереди посты. Колонна, за мной!", "Драконы возвращаются на базу.",
                        "Снайперы с нами. Идём дальше.", "Танкисты на связи: дорога свободна.",
                        "Пленные освобождены и идут к нам.", "Пленные говорят о стене на востоке.",
                        "Пленные укажут дорогу.", "Стена пройдена. Ищите зенитки.",
                        "Авиация готова. Цели в лагере.", "Вот он, лагерь. Там наши люди.",
                        "Китайцы выводят танки из лагеря!", "Держитесь, помощь близко."}));
    EXPECT_NE(Decided(walk.Game).find("Match decided on level12: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 13);
}

TEST(level12, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level12", Ticks, Steps, Frames);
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
    ASSERT_TRUE(walk.Play(Shot("level12-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    EXPECT_FALSE(Alive(walk.Now, ivan));
    // The hint of the hero's death, then the defeat its timer brings (the
    // base's command centre keeps the player in the match until then).
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end());
    EXPECT_NE(Decided(walk.Game).find("Match decided on level12: player 1 wins, through timed "
                                      "event <ET_ivan_dead> (20)"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 13);
}

} // namespace
