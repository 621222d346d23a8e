// Mission 14, the campaign's last, played in the real program as a player
// plays it. Won: once the column has joined, the tanks and the Shershens
// (control group 1) walk west to the factory's trigger, where the general's
// two riflemen stand (the force there starts the final phase, which also ends
// the Chinese riflemen's training), then destroy the general's last
// positions: the turtle that keeps the shields, his command post (no more
// clones), the other three turtles and the power station; the riflemen, the
// carrier and Ivan guard the base and are sent at whatever Chinese comes near
// it. The victory screen's button starts the final scroll, whose end brings
// back the main menu. Lost: the player sends the whole army at the command
// post under the shields, where it stands hidden and still, and the Chinese
// computer player's army takes the Russian base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// What the army destroys, in order: the general's two riflemen in the
// factory's trigger (the army standing there starts the final phase), then
// the turtle whose loss ends the shields, the general's command post (no
// more clones), and the four positions the victory needs: the other three
// turtles and the power station.
constexpr Target Targets[] = {{"ChineseInfantry", 20000, 45000}, {"ChineseInfantry", 20500, 45000},
                              {"ChineseTurtle", 16000, 35000},   {"ChineseCC", 12767, 31219},
                              {"ChineseTurtle", 16000, 28000},   {"ChineseTurtle", 10000, 26000},
                              {"ChinesePS", 7000, 31000},        {"ChineseTurtle", 10000, 36000}};

// The command post of the middle base, under the general's shields.
constexpr float ShieldedX = 27000, ShieldedZ = 27000;

// The middle of the factory's trigger.
constexpr float TriggerX = 20000, TriggerZ = 45000;

const std::string TaskBases = "Разрушить базы", TaskGeneral = "Уничтожить генерала";

bool Given(const Report& report, const std::string& task) {
    for (const Objective& objective : Objectives(report))
        if (objective.Name == task)
            return true;
    return false;
}

// Where the riflemen, the carrier and Ivan guard the base, before its command
// post, on the way the Chinese come.
constexpr float GuardX = 67500, GuardZ = 42000;

// The Russian base's command post.
constexpr float BaseX = 70000, BaseZ = 42000;

// The strike force: the tanks and the Shershens, kept as control group 1
// (the rest guards the base).
bool Strikes(const Unit& unit) {
    return unit.Commanded(0) && (unit.Type == "RussianT34" || unit.Type == "RussianShershen");
}

// The steps of one look that defend the base while Chinese units come near
// it ("" while none does): the camera over the nearest, the guard (the
// player's units on the screen that are not of the force, Ivan aside: his
// death loses the mission) framed and sent at it.
std::string Defend(const Report& report, const Squad& squad) {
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
            std::find(squad.Ids.begin(), squad.Ids.end(), unit.Id) == squad.Ids.end() &&
            unit.OnScreen() && InPlayArea(float(unit.Sx), float(unit.Sy)))
            guard.push_back(&unit);
    const std::string frame = Frame(guard);
    if (frame.empty())
        return {};
    return frame + "wait 2\n" + Step("rclick", float(enemy->Sx), float(enemy->Sy));
}

// Unfinished. With spotting now measured to the edge of a wide footprint the
// force does fight the turtles, but it is too weak for the general's
// positions: in a run the tanks and the Shershens took the trigger (the final
// phase, the general's objective and his three lines at four to five minutes),
// killed the shields' turtle by about ten minutes and were all dead at the
// command post by twelve, with the other three turtles and the power station
// standing; the Chinese then took the base and the match was lost at seventeen
// minutes (Ivan, sent with the guard then, fell: the guard now leaves him
// out). A win needs a stronger force or another way at the positions. Runs only
// with WALKTHROUGH_UNFINISHED set.
TEST(level14, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the force of four tanks and two Shershens falls at the general's "
                        "command post with three turtles and the power station standing";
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
    // The tanks and the Shershens made control group 1; then everybody to
    // the base's guard, and group 1 on to the factory's trigger.
    Squad squad;
    for (const Unit& unit : walk.Now.Units)
        if (Strikes(unit))
            squad.Ids.push_back(unit.Id);
    ASSERT_EQ(squad.Ids.size(), 6u) << walk.Now.Text;
    ASSERT_TRUE(Enlist(walk, squad, Steps)) << walk.Now.Text;
    ASSERT_TRUE(walk.Play("key ctrl+a\nwait 2\n" + OnMap("rclick", walk.Now, GuardX, GuardZ) +
                          "wait 2\n" + squad.GoTo(walk.Now, TriggerX, TriggerZ)));

    const auto assault = [&](const Report& report) {
        Trace(report);
        if (const std::string defend = Defend(report, squad); !defend.empty())
            return Answer(report) + defend;
        const bool general = Given(report, TaskGeneral);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The final phase first: the force into the trigger.
            if (i == 2 && !general) {
                float x = 0, z = 0;
                if (squad.Middle(report, TriggerX, TriggerZ, x, z) &&
                    std::hypot(x - TriggerX, z - TriggerZ) < 2000)
                    return Answer(report);
                return Answer(report) + squad.GoTo(report, TriggerX, TriggerZ);
            }
            if (const Unit* target = Standing(report, ids[i], Targets[i])) {
                if (std::getenv("WALK_TRACE"))
                    std::fprintf(stderr, "  target %zu: %d\n", i, target->Id);
                return Strike(report, squad, *target, Steps);
            }
        }
        return Answer(report);
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, assault, 1200))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text << walk.Game.Logs();
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level14-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);

    EXPECT_EQ(ObjectiveLines(walk.Now), (std::vector<std::string>{"Новая задача: " + TaskBases,
                                                                  "Новая задача: " + TaskGeneral}));
    EXPECT_EQ(Said(walk.Now, "talk"),
              (std::vector<std::string>{
                  "Последний бой. Генерал где-то рядом.", "Колонна на месте. Уничтожить три базы!",
                  "Вам меня не остановить!", "Генерал бежит. Не дайте ему уйти!",
                  "Клоны! Генерал создаёт копии себя."}));
    EXPECT_NE(Decided(walk.Game).find("Match decided on level14: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    // Every level stays open, saved in the profile (fourteen is the last).
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 14);

    // The victory screen's button: the final scroll, then the main menu.
    ASSERT_TRUE(walk.Play("press StatBtnOk\nwait 2\n", 2));
    Trace(walk.Now);
    EXPECT_EQ(Value(walk.Now, "state"), "29") << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level14-scroll"), 2));
    for (int look = 0; look < 20 && Value(walk.Now, "level") != "mainmenu"; ++look)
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
