// Mission 09 ("level09") played by a player's input in the real program.
// Lost: once the columns are on their way, the player unloads Ivan's
// transport and sends Ivan alone at the Chinese border post; the hero falls
// and the level is lost. Won: the army takes the border post from the north
// before the border is crossed, then the railway position, the road column
// and the Chinese base (see its comment).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Play/WalkthroughAssault.h"

namespace {

using namespace Walk;

const Unit* Alive(const Report& r, const std::string& type) {
    for (const Unit& u : r.Units)
        if (u.Type == type && u.Health > 0)
            return &u;
    return nullptr;
}

const Unit* NearestEnemy(const Report& r, float x, float z, float within) {
    const Unit* best = nullptr;
    float nearest = within;
    for (const Unit& u : r.Units) {
        if (u.Player != 1 || u.Health <= 0 || u.Kind == 0)
            continue;
        const float d = std::hypot(u.X - x, u.Z - z);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// On the screen above the HUD's panels, where a click finds the unit (the
// camera centred on a unit at the map's southern edge shows it a little
// lower than the play area the driver keeps to elsewhere).
bool OnPlayArea(const Unit& u) {
    return u.OnScreen() && InPlayArea(float(u.Sx), 0.5f * Height) && u.Sy > 0.12f * Height &&
           u.Sy < 0.64f * Height;
}

// The Chinese border post.
constexpr float PostX = 28400, PostZ = 55500;

bool Finished(const Report& r, const char* task) {
    const std::vector<std::string> lines = ObjectiveLines(r);
    return std::find(lines.begin(), lines.end(), std::string("Задача выполнена: ") + task) !=
           lines.end();
}

// The Chinese unit on the ground nearest (ax, az) among those within reach of
// the point (x, z), of one of the types when they are given: no mines, no
// aircraft.
const Unit* Foe(const Report& r, float x, float z, float within, float ax, float az,
                const std::vector<std::string>& types) {
    const Unit* best = nullptr;
    float nearest = 1e9f;
    for (const Unit& u : r.Units) {
        if (u.Player != 1 || u.Health <= 0 || u.Kind < 1 || u.Kind > 3 || u.Type == "ChineseMine" ||
            u.Type == "ChineseDragon" || std::hypot(u.X - x, u.Z - z) > within ||
            (!types.empty() && std::find(types.begin(), types.end(), u.Type) == types.end()))
            continue;
        const float d = std::hypot(u.X - ax, u.Z - az);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// The victory's compression: 4 ticks a logic step, 30 logic steps a drawn
// frame (120 ticks, 2 s of game time), a look every 7 drawn frames and the
// look's own.
constexpr int Ticks = 4, Steps = 30, Frames = 7;

// The normal pace again after the clicks of a look.
const std::string Resume = "wait 2\nlogicsteps " + std::to_string(Steps) + "\n";

// The steps that select the whole army (Ctrl+A). The attack key is a switch
// on the selected units (their walks become attack walks, in which they
// fight whatever they meet); it sets every selected unit to the opposite of
// the first one's state, so pressed twice it gives the units that joined
// since the state of the first, which the start switched on.
// (The steps run at two logic steps a drawn frame, so that the game does not
// run on meanwhile.)
const std::string Army = "logicsteps 2\nkey ctrl+a\nwait 2\nkey a\nwait 2\nkey a\nwait 2\n";

// One look's steps against a unit: the army right-clicks it once the screen
// shows it (the camera goes over it while it is near), else walks at its
// place over the minimap with attack walks.
std::string Attack(const Report& r, const Unit& foe) {
    std::string steps = CloseBoxes(r);
    float mx = 0, mz = 0;
    if (!ArmyMiddle(r, foe.X, foe.Z, mx, mz))
        return steps;
    if (foe.OnScreen() && InPlayArea(float(foe.Sx), float(foe.Sy)))
        return steps + Army + Step("rclick", float(foe.Sx), float(foe.Sy)) + Resume;
    steps += Army + OnMap("rclick", r, foe.X, foe.Z);
    if (std::hypot(foe.X - mx, foe.Z - mz) < 4000)
        steps += "wait 2\n" + OnMap("click", r, foe.X, foe.Z);
    return steps + Resume;
}

std::string Advance(const Report& r, float x, float z) {
    return CloseBoxes(r) + Army + OnMap("rclick", r, x, z) + Resume;
}

// Takes the lines of a part of the story out of the lines shown: true when
// all of them were shown, in their order; false, leaving the lines as they
// were, when none was (some but not all, or out of order, stay in and fail
// the check that follows).
bool Apart(std::vector<std::string>& lines, const std::vector<std::string>& part) {
    std::vector<std::string> rest;
    std::size_t next = 0;
    for (const std::string& line : lines)
        if (next < part.size() && line == part[next])
            ++next;
        else
            rest.push_back(line);
    if (next != part.size())
        return false;
    lines = rest;
    return true;
}

bool Told(const Report& r, const std::string& line) {
    const std::vector<std::string> talk = Said(r, "talk");
    return std::find(talk.begin(), talk.end(), line) != talk.end();
}

// The phases of the victory: what ends each (a task done, or a line the
// story says), the place of the foes it fights (within that distance) and
// their types (any without).
struct Phase {
    const char* Done;
    bool Line;
    float X, Z, Within;
    std::vector<std::string> Types;
};
const Phase Phases[] = {
    {"Пост уничтожен. Путь на юг открыт.", true, PostX, PostZ, 2500, {}},
    {"Уничтожить железнодорожную позицию", false, 41400, 16500, 3500, {}},
    // The road column (three turtles, two carriers) comes for the railway
    // position from the west, and stops where it meets the army.
    {"Остановить колонну на дороге", false, 41400, 16500, 40000, {"ChineseTurtle", "ChineseBMP"}},
    // The base's two buildings: the command centre and the barracks.
    {"Уничтожить китайскую базу", false, 66500, 42500, 4000, {"ChineseCC", "ChineseBarrack"}},
};

// Where the army gathers north of the border post, away from the border
// trigger in the west.
constexpr float GatherX = 22000, GatherZ = 63000;

// Won: the columns gather north of the Chinese border post (the border's
// trigger in the west, which would bring the Chinese aircraft, is left
// alone) and, as one army (Ctrl+A, the riflemen riding in the carriers, Ivan
// in his), destroy the post's units with attack orders; the reinforcements
// the story then sends (two tanks at once, two waves from the north, the
// Russian base in the south) join the army, which walks south onto the
// railway position, meets the road column the story sends there, then walks
// east onto the Chinese base: the command centre's and the barracks' fall
// wins.
TEST(level09, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level09", Ticks, Steps, Frames);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // The columns join the main force with the story's order to the forest.
    ASSERT_TRUE(
        walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 14; }, CloseBoxes, 60));
    // Every unit's walks become attack walks.
    ASSERT_TRUE(walk.Play("key ctrl+a\nwait 2\nkey a\nwait 2\n"));
    bool gathered = false;
    // A unit right-clicked is left to the army for a while: each new order
    // sends the units back to places of a new formation around it.
    int ordered = -1;
    float orderedAt = -1000;
    const auto answer = [&](const Report& r) {
        Walk::Trace(r);
        float mx = 0, mz = 0;
        if (!gathered) {
            gathered = ArmyMiddle(r, GatherX, GatherZ, mx, mz) &&
                       std::hypot(mx - GatherX, mz - GatherZ) < 2500;
            if (!gathered) {
                Trace(r, "gathers");
                return Advance(r, GatherX, GatherZ);
            }
        }
        for (const Phase& phase : Phases) {
            if (phase.Line ? Told(r, phase.Done) : Finished(r, phase.Done))
                continue;
            mx = phase.X, mz = phase.Z;
            ArmyMiddle(r, phase.X, phase.Z, mx, mz);
            const Unit* foe = Foe(r, phase.X, phase.Z, phase.Within, mx, mz, phase.Types);
            Trace(r, std::string(phase.Done) + (foe ? " at " + foe->Type : " none"));
            if (!foe)
                return &phase == &Phases[2] ? CloseBoxes(r) : Advance(r, phase.X, phase.Z);
            if (foe->Id == ordered && GameSeconds(r) - orderedAt < 60)
                return CloseBoxes(r);
            const bool shown = foe->OnScreen() && InPlayArea(float(foe->Sx), float(foe->Sy));
            if (shown) {
                ordered = foe->Id;
                orderedAt = GameSeconds(r);
            }
            return Attack(r, *foe);
        }
        return CloseBoxes(r);
    };
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, answer, 1800);
    ASSERT_TRUE(ended) << GameSeconds(walk.Now) << " s\n" << walk.Now.Text << walk.Game.Logs();
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level09-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    // The border is never crossed: its task stays open, and the post's task,
    // which the crossing gives, never comes. The minefield's task comes with
    // the post's fall; the reinforcement waves clear it when their way
    // passes over the mines (not in every run: it depends on where the
    // army's orders find them), with the lines of that part of the story.
    std::vector<std::string> tasks = ObjectiveLines(walk.Now), talk = Said(walk.Now, "talk");
    const bool cleared =
        Apart(tasks, {"Задача выполнена: Расчистить минное поле", "Новая задача: Сохранить танки"});
    // The army is not led to the Russian base, whose square completes the
    // base's tasks; one of its fights may still take Ivan or a tank there.
    Apart(tasks, {"Задача выполнена: Дойти до базы"});
    Apart(tasks, {"Задача выполнена: Сохранить танки"});
    EXPECT_EQ(Apart(talk, {"Минное поле расчищено.", "Вижу китайские танки у дороги.",
                           "Командный пункт связался с нами.", "Танки Ивана идут в атаку."}),
              cleared);
    EXPECT_EQ(tasks, (std::vector<std::string>{
                         "Новая задача: Перейти границу", "Новая задача: Дойти до базы",
                         "Новая задача: Расчистить минное поле",
                         "Новая задача: Уничтожить железнодорожную позицию",
                         "Задача выполнена: Уничтожить железнодорожную позицию",
                         "Новая задача: Остановить колонну на дороге",
                         "Новая задача: Уничтожить китайскую базу",
                         "Задача выполнена: Остановить колонну на дороге",
                         "Задача выполнена: Уничтожить китайскую базу"}));
    EXPECT_EQ(
        talk,
        (std::vector<std::string>{
            "Три колонны идут через границу. Берегите транспорты.",
            "Граница рядом. Колонны, вперёд!", "Колонны перешли границу. Собраться у леса.",
            "На границе мины. Пустите вперёд сапёров.", "Пост уничтожен. Путь на юг открыт.",
            "Подкрепление прибыло. База на юге теперь ваша.", "Китайцы поднимают авиацию.",
            "Иван, мы на месте. Ждём приказа.", "Танки готовы к бою.",
            "Штаб: железная дорога перерезана. Ждите колонну на дороге.",
            "Штаб: железнодорожная позиция китайцев прикрывает дорогу. Уничтожить её.",
            "Генерал ждёт доклада о позиции.", "Штаб: позиция взята. Осталась китайская база.",
            "Разбомбите колонны снабжения китайцев."}));
    EXPECT_NE(Decided(walk.Game).find("Match decided on level09: player 0 wins, through dead "
                                      "group <DG_chi_base> (5)"),
              std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 10);
}

TEST(level09, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level09", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // Ivan rides in the first column's transport: the one that stands where
    // he does.
    const Unit* ivan = Alive(walk.Now, "RussianIvan");
    ASSERT_NE(ivan, nullptr) << walk.Now.Text;
    int carrier = -1;
    for (const Unit& u : walk.Now.Units)
        if (u.Type == "RussianBMP" && std::hypot(u.X - ivan->X, u.Z - ivan->Z) < 100)
            carrier = u.Id;
    ASSERT_GE(carrier, 0) << walk.Now.Text;
    // Each look: the camera over Ivan's transport, a click on it and U (the
    // passengers get out); then the camera over Ivan, a click on him alone
    // and a right click on the nearest Chinese unit of the post (on the
    // post's place on the minimap while none is in sight). The clicks on a
    // moving unit run at two logic steps a frame, so that it is still where
    // the look saw it.
    const bool ended = walk.PlayUntil(
        [](const Report& r) { return Result(r) != 0; },
        [&](const Report& r) {
            std::string steps = CloseBoxes(r);
            const Unit* hero = Alive(r, "RussianIvan");
            const Unit* bmp = r.Find(carrier);
            if (!hero)
                return steps;
            const bool aboard = bmp && bmp->Health > 0 &&
                                std::hypot(bmp->X - hero->X, bmp->Z - hero->Z) < 50 &&
                                !hero->OnScreen();
            const Unit& focus = aboard ? *bmp : *hero;
            if (!OnPlayArea(focus)) {
                Trace(r, std::string(aboard ? "transport" : "Ivan") + " off the screen at " +
                             std::to_string(int(focus.X)) + "," + std::to_string(int(focus.Z)));
                return steps + OnMap("click", r, focus.X, focus.Z) + "wait 2\n";
            }
            steps +=
                "logicsteps 2\n" + Step("click", float(focus.Sx), float(focus.Sy)) + "wait 2\n";
            if (aboard) {
                Trace(r, "transport unloads");
                return steps + "key ctrl+a\nwait 2\nkey u\nwait 2\nlogicsteps 10\n";
            }
            const Unit* enemy = NearestEnemy(r, hero->X, hero->Z, 3000);
            if (enemy && OnPlayArea(*enemy))
                steps += Step("rclick", float(enemy->Sx), float(enemy->Sy));
            else
                steps += OnMap("rclick", r, PostX, PostZ);
            Trace(r, "Ivan at " + std::to_string(int(hero->X)) + "," +
                         std::to_string(int(hero->Z)) + " h" + std::to_string(int(hero->Health)));
            return steps + "wait 2\nlogicsteps 10\n" + OnMap("click", r, hero->X, hero->Z);
        },
        900);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end()) << walk.Now.Text;
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find(
                  "Match decided on level09: player 1 wins, through timed event <ET_ivan_dead>"),
              std::string::npos)
        << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 10);
}

} // namespace
