// Mission 09 ("level09") played by a player's input in the real program.
// Lost: once the columns are on their way, the player unloads Ivan's
// transport and sends Ivan alone at the Chinese border post; the hero falls
// and the level is lost. Won: its driver is unfinished (see its comment).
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

// Progress lines on the error stream while WALKTHROUGH_TRACE is set.
void Trace(const Report& r, const std::string& note) {
    if (!std::getenv("WALKTHROUGH_TRACE"))
        return;
    int own = 0, enemy = 0;
    for (const Unit& u : r.Units) {
        own += u.Commanded(0) && u.Health > 0 ? 1 : 0;
        enemy += u.Player == 1 && u.Health > 0 ? 1 : 0;
    }
    std::fprintf(stderr, "t=%.0f result=%d own=%d enemy=%d selected=%zu | %s\n", GameSeconds(r),
                 Result(r), own, enemy, r.Selected.size(), note.c_str());
}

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

// The phases of the victory: the objective that ends each, and where the
// army fights meanwhile (the border crossing is a walk to the trigger area).
struct Phase {
    const char* Done;
    float X, Z;
};
constexpr Phase Phases[] = {
    {"Перейти границу", 10061, 54255},
    {"Уничтожить пограничный пост", PostX, PostZ},
    {"Уничтожить железнодорожную позицию", 41400, 16500},
    {"Остановить колонну на дороге", 41400, 16500},
    {"Уничтожить китайскую базу", 66000, 42000},
};

bool Finished(const Report& r, const char* task) {
    const std::vector<std::string> lines = ObjectiveLines(r);
    return std::find(lines.begin(), lines.end(), std::string("Задача выполнена: ") + task) !=
           lines.end();
}

// The Chinese unit nearest the point within reach that fights or is to be
// destroyed (no mines, no bunkers).
const Unit* Foe(const Report& r, float x, float z, float within) {
    const Unit* best = nullptr;
    float nearest = within;
    for (const Unit& u : r.Units) {
        if (u.Player != 1 || u.Health <= 0 || u.Kind < 1 || u.Kind > 3 || u.Type == "ChineseMine")
            continue;
        const float d = std::hypot(u.X - x, u.Z - z);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// Unfinished: the columns cross the border and the riflemen of two carriers
// get out, but the army melts away at the border post: sent together, its
// units stand over a formation far wider than their reach (three cell
// diagonals, some 2,650 units, between two places), out of reach of the
// post's turtles, which outreach the tanks; moved one by one near the foe,
// the few left still stand idle some 2,000 units off once the army's middle
// counts as far again. The riders of Ivan's carrier, Ivan too, were seen
// with their health below 0 while the carrier was whole, and in another run
// the Chinese aircraft destroyed the carrier and the hero fell with it.
// Seen since (four runs): the columns no longer drift off; they cross the
// border by 150 s and unload. On the way to the post the tanks fall one after
// another (a heavy tank from full health within 14 s) while the two Chinese
// dragons the story sends at the main force attack them, the army walking on
// under its move order without answering; the post's turtles never come
// within reach, and Ivan fell near 420 s. A driver that wins must deal with
// the dragons first, with the units that can hit aircraft.
// Runs only with WALKTHROUGH_UNFINISHED set, for whoever carries it on.
TEST(level09, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the army melts away at the border post and Ivan's carrier is shot down";
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level09", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // The columns join the main force with the story's order to the forest.
    ASSERT_TRUE(
        walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 20; }, CloseBoxes, 60));
    // Ivan rides on in his carrier; the riflemen of the other two get out
    // once the border is crossed, to fight beside the vehicles.
    const Unit* ivan = Alive(walk.Now, "RussianIvan");
    ASSERT_NE(ivan, nullptr) << walk.Now.Text;
    std::vector<int> carriers;
    for (const Unit& u : walk.Now.Units)
        if (u.Type == "RussianBMP" && std::hypot(u.X - ivan->X, u.Z - ivan->Z) >= 100)
            carriers.push_back(u.Id);
    std::vector<int> unloaded;
    const auto answer = [&](const Report& r) {
        for (const Phase& phase : Phases) {
            if (Finished(r, phase.Done))
                continue;
            if (&phase == &Phases[0]) {
                Trace(r, "to the border");
                return CloseBoxes(r) + "key ctrl+a\nwait 2\n" +
                       OnMap("rclick", r, phase.X, phase.Z);
            }
            for (int id : carriers) {
                const Unit* bmp = r.Find(id);
                if (!bmp || bmp->Health <= 0 ||
                    std::find(unloaded.begin(), unloaded.end(), id) != unloaded.end())
                    continue;
                if (!OnPlayArea(*bmp))
                    return CloseBoxes(r) + OnMap("click", r, bmp->X, bmp->Z) + "wait 2\n";
                unloaded.push_back(id);
                Trace(r, "unloads " + std::to_string(id));
                return CloseBoxes(r) + "logicsteps 2\n" +
                       Step("click", float(bmp->Sx), float(bmp->Sy)) +
                       "wait 2\nkey u\nwait 2\nlogicsteps 10\n";
            }
            float x = phase.X, z = phase.Z;
            float mx = 0, mz = 0;
            const bool army = ArmyMiddle(r, phase.X, phase.Z, mx, mz);
            // The road column comes for the army: met where the army stands.
            if (&phase == &Phases[3] && army)
                x = mx, z = mz;
            const Unit* foe = Foe(r, x, z, 6000);
            Trace(r, std::string(phase.Done) + (foe ? " at " + foe->Type : " none"));
            std::string steps = CloseBoxes(r) + "key ctrl+a\nwait 2\n";
            if (!foe || !army)
                return steps + OnMap("rclick", r, phase.X, phase.Z);
            // Far off, the army walks over the minimap to a point short of
            // the foe. Near, each unit on the screen is moved on its own (an
            // order to many spreads them over a formation wider than their
            // reach) to a point of the ground 700 short of the foe, from
            // where it fires at whatever comes within its reach.
            const float away = std::hypot(mx - foe->X, mz - foe->Z);
            if (away > 2500) {
                const float part = (away - 1800) / away;
                return steps +
                       OnMap("rclick", r, mx + (foe->X - mx) * part, mz + (foe->Z - mz) * part);
            }
            if (!foe->OnScreen() || !InPlayArea(float(foe->Sx), float(foe->Sy)))
                return CloseBoxes(r) + OnMap("click", r, foe->X, foe->Z) + "wait 2\n";
            steps = CloseBoxes(r) + "logicsteps 2\n";
            int sent = 0;
            for (const Unit* unit : OwnUnits(r, foe->X, foe->Z, 3500)) {
                if (!Fights(*unit) || unit->Kind == 3 || !unit->OnScreen() ||
                    !InPlayArea(float(unit->Sx), float(unit->Sy)))
                    continue;
                const float d = std::hypot(unit->X - foe->X, unit->Z - foe->Z);
                if (d < 900)
                    continue;
                const float k = 700 / d;
                steps += Step("click", float(unit->Sx), float(unit->Sy)) + "wait 1\n" +
                         Step("rclick", float(foe->Sx) + (float(unit->Sx) - float(foe->Sx)) * k,
                              float(foe->Sy) + (float(unit->Sy) - float(foe->Sy)) * k);
                if (++sent == 8)
                    break;
            }
            return steps + "logicsteps 10\n";
        }
        return CloseBoxes(r);
    };
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, answer, 1500);
    ASSERT_TRUE(ended) << GameSeconds(walk.Now) << " s\n" << walk.Now.Text << walk.Game.Logs();
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level09-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    for (const std::string& line : ObjectiveLines(walk.Now))
        std::fprintf(stderr, "objective line: %s\n", line.c_str());
    for (const std::string& line : Said(walk.Now, "talk"))
        std::fprintf(stderr, "talk line: %s\n", line.c_str());
    EXPECT_NE(walk.Game.Process->MainLog().find("Match decided on level09: player 0 wins"),
              std::string::npos)
        << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 10);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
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
