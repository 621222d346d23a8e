// Mission 08 ("level08") played by a player's input in the real program.
// Lost: the player takes Ivan alone and sends him at the Chinese road post
// south of the hidden base before the force has reached it; the hero falls
// ("Иван погиб!") and the level is lost through the death of its important
// unit. Won: the force the player lands with (kept as group 1; Ivan stays
// behind at the landing; the hidden base's tank and riflemen, the player's
// from the start, join it) walks through the trigger east of the landing (the
// power objective comes) and north, well east of the hidden base and of the
// anti-aircraft post above it, destroys the power installation (no shields
// and no more Chinese money from then on), then the laboratories in the
// west, the middle and the east, fighting what it meets on the way. It never
// goes to the hidden base: found, the base starts the Chinese computer
// player, whose repairs (50 a second while a building is below four fifths
// of its health) outlast all this force can do to a laboratory; before that
// nothing mends them, and the mission is won by the three laboratories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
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

// The Chinese road post south of the hidden base.
constexpr float PostX = 12400, PostZ = 17000;

// What the force destroys, in order: the power installation (its shields
// and its Chinese money stop), the laboratory in the west, the one in the
// middle and the one in the east.
constexpr Target Targets[] = {{"ChinesePS", 24000, 68000},
                              {"ChineseLaboratory", 32000, 56000},
                              {"ChineseLaboratory", 48000, 38000},
                              {"ChineseLaboratory", 64000, 58000}};
// Where a click finds the unit: on the play area, or low in the middle of
// the screen, between the interface's panels, where the camera shows a unit
// at the map's southern edge that it is centred on.
bool Clickable(const Unit& u) {
    return OnPlayArea(u) || (u.OnScreen() && std::abs(float(u.Sx) - 0.5f * Width) < 110 &&
                             u.Sy > 0.12f * Height && u.Sy < 575);
}

// The force's way to the first target: through the trigger east of the
// landing (the power objective comes), then north well east of the hidden
// base and of the anti-aircraft post above it, and of the two turrets north
// of the base (15000-15800, 37000), which see a tank at its footprint's edge.
constexpr float Way[][2] = {
    {16000, 10000}, {19500, 22000}, {23000, 30000}, {24000, 40000}, {21000, 56000}};
// The player's units of the force (group 1), by id.
std::vector<const Unit*> Members(const Report& r, const std::vector<int>& ids) {
    std::vector<const Unit*> units;
    for (int id : ids)
        if (const Unit* u = r.Find(id); u && u->Health > 0 && u->Player == 0 && u->Movable())
            units.push_back(u);
    return units;
}

// Group 1 to a point over the minimap, the camera over its middle.
std::string GroupTo(const Report& r, float x, float z, float mx, float mz) {
    return "key 1\nwait 2\n" + OnMap("rclick", r, x, z) + OnMap("click", r, mx, mz) + "wait 2\n";
}

// 120 ticks (2 s of game time) a drawn frame, 4 a logic step; a look every
// 6 drawn frames and the look's own (some 20 s).
constexpr int Steps = 30;

const std::string TaskPower = "Уничтожить энергоустановку";

TEST(level08, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level08", 4, Steps, 6);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    std::vector<int> ids;
    for (const Target& target : Targets) {
        ids.push_back(Find(walk.Now, target, ids));
        ASSERT_GE(ids.back(), 0) << target.Type << " at " << target.X << " " << target.Z;
    }
    // The opening camera path ends and the first objectives come.
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return !Objectives(r).empty(); }, Answer, 60))
        << walk.Now.Text;
    // The force: every unit the player commands but Ivan, who must live
    // until the hidden base is found and stays behind at the landing. The
    // base's own tank and riflemen, the player's from the start, join it.
    std::vector<int> force;
    for (const Unit& u : walk.Now.Units)
        if (u.Commanded(0) && u.Type != "RussianIvan")
            force.push_back(u.Id);
    // Each unit of it clicked and added to group 1 (Shift+1), the
    // camera over it first when it is off the screen; meanwhile the game
    // runs at two logic steps a drawn frame.
    ASSERT_TRUE(walk.Play("logicsteps 2\n", 1));
    // A click that missed (the unit walked on meanwhile) is tried again: up
    // to three rounds over those group 1 lacks.
    std::set<int> grouped;
    for (int round = 0; round < 3 && grouped.size() < force.size(); ++round) {
        for (int id : force) {
            if (grouped.count(id))
                continue;
            for (int tries = 0; tries < 3; ++tries) {
                const Unit* u = walk.Now.Find(id);
                ASSERT_NE(u, nullptr);
                if (Clickable(*u)) {
                    ASSERT_TRUE(walk.Play(Step("click", float(u->Sx), float(u->Sy)) +
                                              "wait 2\nkey shift+1\nwait 2\n",
                                          1));
                    break;
                }
                ASSERT_TRUE(walk.Play(OnMap("click", walk.Now, u->X, u->Z) + "wait 2\n", 1));
            }
        }
        ASSERT_TRUE(walk.Play("key 1\nwait 2\n", 1));
        grouped = walk.Now.Selected;
    }
    ASSERT_TRUE(walk.Play("logicsteps " + std::to_string(Steps) + "\n", 1));
    // Both tanks, which do most of the harm to buildings, are in it (a
    // rifleman at the map's southern edge may stay behind).
    int tanks = 0;
    for (int id : grouped)
        tanks += walk.Now.Find(id) && walk.Now.Find(id)->Type == "RussianT34" ? 1 : 0;
    ASSERT_EQ(tanks, 2) << walk.Now.Text;
    force.assign(grouped.begin(), grouped.end());

    std::size_t way = 0;
    const auto answer = [&](const Report& r) {
        Walk::Trace(r);
        std::string steps = Answer(r);
        const std::vector<const Unit*> units = Members(r, force);
        if (units.empty())
            return steps;
        std::size_t next = 0;
        while (next < std::size(Targets) && !Standing(r, ids[next], Targets[next]))
            ++next;
        const Unit* target =
            next < std::size(Targets) ? Standing(r, ids[next], Targets[next]) : nullptr;
        // The middle of the half nearest where the force goes: stragglers do
        // not hold it back.
        const float gx = way < std::size(Way) ? Way[way][0] : target ? target->X : 0;
        const float gz = way < std::size(Way) ? Way[way][1] : target ? target->Z : 0;
        std::vector<const Unit*> near = units;
        std::sort(near.begin(), near.end(), [&](const Unit* a, const Unit* b) {
            return std::hypot(a->X - gx, a->Z - gz) < std::hypot(b->X - gx, b->Z - gz);
        });
        near.resize((near.size() + 1) / 2);
        float mx = 0, mz = 0;
        for (const Unit* u : near) {
            mx += u->X / float(near.size());
            mz += u->Z / float(near.size());
        }
        const Unit* foe = NearestEnemy(r, mx, mz, 2200);
        if (foe && foe->Kind == 3 && (!target || foe->Id != target->Id))
            foe = nullptr;
        std::string note;
        if (way < std::size(Way) && std::hypot(mx - Way[way][0], mz - Way[way][1]) < 2500)
            ++way;
        if (foe) {
            note = "at " + foe->Type;
            if (!OnPlayArea(*foe))
                steps += OnMap("click", r, foe->X, foe->Z) + "wait 2\n";
            else
                steps += "key 1\nwait 2\n" + Step("rclick", float(foe->Sx), float(foe->Sy));
        } else if (way < std::size(Way)) {
            note = "way " + std::to_string(way);
            steps += GroupTo(r, Way[way][0], Way[way][1], mx, mz);
        } else if (target) {
            note = target->Type + " h" + std::to_string(int(target->Health));
            if (std::hypot(mx - target->X, mz - target->Z) > 6000)
                steps += GroupTo(r, target->X, target->Z, mx, mz);
            else if (!OnPlayArea(*target))
                steps += "key 1\nwait 2\n" + OnMap("rclick", r, target->X, target->Z) +
                         OnMap("click", r, target->X, target->Z) + "wait 2\n";
            else
                steps += "key 1\nwait 2\n" + Step("rclick", float(target->Sx), float(target->Sy));
        }
        Trace(r, note + " force " + std::to_string(units.size()) + " at " +
                     std::to_string(int(mx)) + "," + std::to_string(int(mz)));
        return steps;
    };
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, answer, 2400))
        << GameSeconds(walk.Now) << " s\n"
        << walk.Now.Text << walk.Recent();
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level08-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    // The hidden base is never found: its objectives stay open, and the
    // laboratories' objective, which it brings, never comes.
    EXPECT_EQ(
        ObjectiveLines(walk.Now),
        (std::vector<std::string>{"Новая задача: Найти скрытую базу", "Новая задача: Дойти до базы",
                                  "Новая задача: " + TaskPower, "Задача выполнена: " + TaskPower}));
    // The two Chinese armies set off as the western and the eastern
    // laboratories fall. The portals' warning comes with the first portal,
    // whenever that is: the other lines keep the story's order.
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    const std::string portals = "Осторожно: порталы времени!";
    std::vector<std::string> story = talk;
    std::erase(story, portals);
    EXPECT_EQ(std::count(talk.begin(), talk.end(), portals), 1) << walk.Now.Text;
    EXPECT_EQ(story,
              (std::vector<std::string>{
                  "Высадились. Ищите нашу скрытую базу.", "Дорога под прицелом. Держитесь вместе.",
                  "Энергоустановка держит щиты. Уничтожьте её!",
                  "Энергоустановка уничтожена. Щитов больше нет.", "Подкрепление: 5000 минералов.",
                  "Пополнение прибыло.", "Китайская армия идёт в атаку!",
                  "Китайская армия идёт в атаку!"}));
    EXPECT_NE(Decided(walk.Game).find("Match decided on level08: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 9);
}

TEST(level08, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level08", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // Each look: the camera over Ivan, a click on him alone, and a right
    // click on the nearest Chinese soldier of the post (on its place on the
    // minimap while none is in sight).
    const bool ended = walk.PlayUntil(
        [](const Report& r) { return Result(r) != 0; },
        [&](const Report& r) {
            std::string steps = CloseBoxes(r);
            const Unit* ivan = Alive(r, "RussianIvan");
            if (!ivan)
                return steps;
            if (!OnPlayArea(*ivan)) {
                Trace(r, "ivan off the screen at " + std::to_string(int(ivan->X)) + "," +
                             std::to_string(int(ivan->Z)) + " " + std::to_string(ivan->Sx) + "," +
                             std::to_string(ivan->Sy) + " " + Value(r, "cursor"));
                return steps + OnMap("click", r, ivan->X, ivan->Z) + "wait 2\n";
            }
            steps += Step("click", float(ivan->Sx), float(ivan->Sy)) + "wait 2\n";
            const Unit* enemy = NearestEnemy(r, ivan->X, ivan->Z, 3000);
            if (enemy && OnPlayArea(*enemy))
                steps += Step("rclick", float(enemy->Sx), float(enemy->Sy));
            else
                steps += OnMap("rclick", r, PostX, PostZ);
            Trace(r, "ivan at " + std::to_string(int(ivan->X)) + "," +
                         std::to_string(int(ivan->Z)) + " h" + std::to_string(int(ivan->Health)));
            return steps + "wait 2\n" + OnMap("click", r, ivan->X, ivan->Z);
        },
        600);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end()) << walk.Now.Text;
    EXPECT_EQ(ObjectiveLines(walk.Now),
              (std::vector<std::string>{"Новая задача: Найти скрытую базу",
                                        "Новая задача: Дойти до базы"}));
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find("Match decided on level08: player 1 wins, through "
                                                "the death of player 0's important unit"),
              std::string::npos)
        << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 9);
}

} // namespace
