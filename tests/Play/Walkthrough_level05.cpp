// Mission 05 ("level05") played by a player's input in the real program:
// Ivan's column to the camp, then the lanes' groups merged into one force
// that fights its way east to the three Chinese supply transports (the win),
// and the defeat when Ivan never reaches the camp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// The player's force: its units that take orders (the villagers aside), and
// the middle of its largest crowd.
struct Force {
    std::vector<const Unit*> Units;
    float X = 0, Z = 0;
};

Force ForceOf(const Report& r, const std::set<int>& guard = {}) {
    Force f;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0 && u.Type != "RussianCivil" && !guard.count(u.Id))
            f.Units.push_back(&u);
    // The middle of the largest crowd: the unit with the most others near it.
    std::size_t most = 0;
    for (const Unit* u : f.Units) {
        std::size_t near = 0;
        float x = 0, z = 0;
        for (const Unit* v : f.Units)
            if (std::hypot(u->X - v->X, u->Z - v->Z) < 4000) {
                ++near;
                x += v->X;
                z += v->Z;
            }
        if (near > most) {
            most = near;
            f.X = x / float(near);
            f.Z = z / float(near);
        }
    }
    return f;
}

bool Alive(const Report& r, int id) {
    const Unit* u = r.Find(id);
    return u && u->Health > 0;
}

// The id of the Chinese supply transport that stands at that place at the start.
int IdAt(const Report& r, float x, float z) {
    for (const Unit& u : r.Units)
        if (u.Player == 1 && u.Type == "ChineseBMP" && std::hypot(u.X - x, u.Z - z) < 300)
            return u.Id;
    return -1;
}

// 120 ticks (2 s of game time) a drawn frame, 4 a logic step; a look every
// 12 drawn frames and the look's own (some 40 to 75 s of game time).
constexpr int Ticks = 4, Steps = 30, Frames = 12;

// Where Ivan and his riflemen wait, out of the fighting, and the camp.
constexpr float CornerX = 5000, CornerZ = 66000, CampX = 43700, CampZ = 59255;

// The squad-9 steps: Ivan's men back to their corner after an order to all.
std::string Guard(const Report& r) {
    return "wait 1\nkey 9\nwait 1\n" + OnMap("rclick", r, CornerX, CornerZ);
}

// The player wins: Ivan is the important unit (his death loses at once,
// whatever the story's own check says), so he and the riflemen beside him
// are framed at the start as quick squad 9 and sent back to their corner
// after every order to all. All the others (Ctrl+A) march to the camp. The
// camp taken, the lanes' groups join the column and the whole force goes at
// the three Chinese supply transports in the east, top lane first: while
// the force is far, over the minimap onto the transport; once near, the
// camera over it and a right click on it for all at once.
// A vehicle held off a transport by both footprints fires from there once it
// stands; before, the force stood in a ring about 2,000 out, beyond every
// unit's reach, and the transport lived.
TEST(level05, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level05", Ticks, Steps, Frames);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const int supply[] = {IdAt(walk.Now, 72000, 62000), IdAt(walk.Now, 72000, 36000),
                          IdAt(walk.Now, 72000, 16000)};
    for (int id : supply)
        ASSERT_GE(id, 0) << walk.Now.Text;
    // The column waits for its carriers to join it (they take orders then).
    ASSERT_TRUE(walk.PlayUntil(
        [](const Report& r) {
            int carriers = 0;
            for (const Unit& u : r.Units)
                carriers += u.Commanded(0) && u.Type == "RussianBMP" ? 1 : 0;
            return carriers == 3;
        },
        CloseBoxes, 60))
        << walk.Now.Text;
    // Ivan and the riflemen beside him, framed on the screen: squad 9.
    ASSERT_TRUE(walk.Play(CloseBoxes(walk.Now) + OnMap("click", walk.Now, 9500, 61000), 2));
    std::vector<const Unit*> men;
    for (const Unit& u : walk.Now.Units)
        if (u.Commanded(0) && u.Type != "RussianBMP" && std::hypot(u.X - 9500, u.Z - 60000) < 1500)
            men.push_back(&u);
    const std::string frame = Frame(men);
    ASSERT_FALSE(frame.empty()) << walk.Now.Text;
    ASSERT_TRUE(std::any_of(men.begin(), men.end(),
                            [](const Unit* u) { return u->Type == "RussianIvan"; }));
    std::set<int> guard;
    for (const Unit* u : men)
        guard.insert(u->Id);
    ASSERT_TRUE(walk.Play(frame + "wait 2\nkey ctrl+9\nwait 2\n", 2));
    // All to the camp, squad 9 back to its corner, until the camp is taken.
    const auto campDone = [](const Report& r) {
        for (const Objective& o : Objectives(r))
            if (o.Name == "Дойти до лагеря" && o.Done)
                return true;
        return false;
    };
    ASSERT_TRUE(walk.PlayUntil(
        campDone,
        [](const Report& r) {
            Trace(r, "to the camp");
            return CloseBoxes(r) + "key ctrl+a\nwait 2\n" + OnMap("rclick", r, CampX, CampZ) +
                   Guard(r);
        },
        400))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text;
    // The transports one after the other: the whole force, far or near, so
    // that a look costs a few steps whatever the force's size.
    const auto fight = [&](const Report& r) {
        std::string steps = CloseBoxes(r);
        int lane = 0;
        while (lane < 3 && !Alive(r, supply[lane]))
            ++lane;
        if (lane == 3)
            return steps;
        const Unit* goal = r.Find(supply[lane]);
        const Force force = ForceOf(r, guard);
        const float away = std::hypot(force.X - goal->X, force.Z - goal->Z);
        const bool shown = goal->OnScreen() && InPlayArea(float(goal->Sx), float(goal->Sy));
        steps += "key ctrl+a\nwait 2\n";
        if (away > 4000 || !shown)
            steps += OnMap("rclick", r, goal->X, goal->Z);
        else
            steps += Step("rclick", float(goal->Sx), float(goal->Sy));
        Trace(r, "lane " + std::to_string(lane) + " away " + std::to_string(int(away)) +
                     " health " + std::to_string(int(goal->Health)));
        // Squad 9 back, and the camera over the transport for the next look.
        return steps + Guard(r) + OnMap("click", r, goal->X, goal->Z) + "wait 1\n";
    };
    walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, fight, 3000);
    Trace(walk.Now, "end");
    ASSERT_EQ(Result(walk.Now), 1) << GameSeconds(walk.Now) << " s\n" << walk.Now.Text;
    walk.Play(Shot("level05-won"), 2);
    // Every objective line, in the story's order where the story fixes it.
    // What comes at its own time (the fights on the way, the farmstead, the
    // roads held, the helicopters, the base the hero is not led to but may
    // pass) may fall anywhere among the story's steps, or in the frames after
    // the victory.
    const std::set<std::string> anytime = {"Новая задача: Удержать позиции",
                                           "Задача выполнена: Удержать позиции",
                                           "Новая задача: Спасти хутор",
                                           "Задача выполнена: Спасти хутор",
                                           "Новая задача: Занять бункеры",
                                           "Задача выполнена: Занять бункеры",
                                           "Новая задача: Сбить бомбардировщики",
                                           "Задача выполнена: Сбить бомбардировщики",
                                           "Задача выполнена: Уничтожить артиллерию",
                                           "Задача выполнена: Уничтожить зенитки",
                                           "Новая задача: Уничтожить вертолёты",
                                           "Задача выполнена: Уничтожить вертолёты",
                                           "Задача выполнена: Дойти до базы"};
    std::vector<std::string> lines = ObjectiveLines(walk.Now);
    std::erase_if(lines, [&](const std::string& l) { return anytime.count(l) != 0; });
    // The supply objective is marked done again at every update after the
    // victory, so its line repeats to the end and nothing else follows it.
    const std::string supplies = "Задача выполнена: Уничтожить склады";
    const auto won = std::find(lines.begin(), lines.end(), supplies);
    ASSERT_NE(won, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_TRUE(std::all_of(won, lines.end(), [&](const std::string& l) { return l == supplies; }))
        << ::testing::PrintToString(lines);
    lines.erase(won + 1, lines.end());
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "Новая задача: Дойти до базы", "Новая задача: Дойти до лагеря",
            "Новая задача: Уничтожить склады", "Задача выполнена: Дойти до лагеря",
            "Новая задача: Соединиться с группами", "Задача выполнена: Соединиться с группами",
            "Новая задача: Уничтожить артиллерию", "Новая задача: Уничтожить зенитки", supplies}))
        << ::testing::PrintToString(lines);
    EXPECT_NE(Decided(walk.Game).find("Match decided on level05: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    // The next level opened and the profile saved with it.
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 6);
}

// The defeat the story names first: Ivan never reaches the camp. The player
// answers the boxes and leaves the column where it stands; when the bombers'
// time comes the hint says Ivan had to reach the camp, and the level is lost.
TEST(level05, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level05", 4, 20, 15);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, CloseBoxes, 400))
        << "the level neither ended nor went on\n"
        << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Ивану нужно дойти до лагеря."), talk.end())
        << walk.Now.Text;
    for (const Objective& objective : Objectives(walk.Now))
        if (objective.Name == "Дойти до лагеря") {
            EXPECT_FALSE(objective.Done);
        }
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find(
                  "Match decided on level05: player 1 wins, through timed event <ET_ivan_dead>"),
              std::string::npos)
        << walk.Game.Logs();
    // A defeat opens no level: the profile, when one was written, holds fewer.
    EXPECT_LT(Walk::LevelsAccessible(walk.Game.Dir), 6);
}

} // namespace
