// Mission 03 played by a player's input to its victory and to one of its defeats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Walkthrough.h"

namespace {

using namespace Walk;

// Boxes that wait for the player are answered, the in-game menu closed.
std::string Answer(const Report& report) {
    std::string steps;
    if (Holds(report, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(report, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

bool Skip(std::string& reason) {
    reason = NoDisplay();
    return !reason.empty();
}

std::vector<const Unit*> OfType(const Report& report, const std::string& type) {
    std::vector<const Unit*> units;
    for (const Unit& unit : report.Units)
        if (unit.Type == type && unit.Player == 0 && unit.Health > 0)
            units.push_back(&unit);
    return units;
}

const Unit* Named(const Report& report, const std::string& type, float x, float z) {
    const Unit* found = nullptr;
    for (const Unit& unit : report.Units)
        if (unit.Type == type && unit.Health > 0 &&
            (!found || std::hypot(unit.X - x, unit.Z - z) < std::hypot(found->X - x, found->Z - z)))
            found = &unit;
    return found;
}

bool OnPlayArea(const Unit* unit) {
    return unit && unit->OnScreen() && InPlayArea(float(unit->Sx), float(unit->Sy));
}

bool Shown(const Report& report, const std::string& line) {
    const std::vector<std::string> lines = ObjectiveLines(report);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The player's orders while his force marches: each of its groups (number
// keys) goes for the enemy nearest to its leader within sight, else for
// the target (a unit's place, or a point of the minimap); the camera then
// follows that enemy, or the leader (a click on the minimap).
struct March {
    std::vector<int> Groups;
    float X = 0, Z = 0; // where to go
    std::string Target; // or the enemy of that type nearest to (X, Z)
    std::string Lead = "RussianT34";
    float Sight = 2000;
    bool Stay = false; // without an enemy in sight the force waits where it is

    std::string operator()(const Report& report) const {
        std::string steps = Answer(report);
        const Unit* hero = Named(report, Lead, X, Z);
        if (!hero) {
            Trace(report, steps);
            return steps;
        }
        const Unit* enemy = nullptr;
        const auto near = [&](const Unit& unit) {
            return std::hypot(unit.X - hero->X, unit.Z - hero->Z);
        };
        for (const Unit& unit : report.Units)
            if (unit.Player == 1 && unit.Health > 0 && unit.Movable() &&
                unit.Type != "ChineseMine" && near(unit) < Sight &&
                (!enemy || near(unit) < near(*enemy)))
                enemy = &unit;
        if (!enemy && !Target.empty())
            for (const Unit& unit : report.Units)
                if (unit.Type == Target && unit.Health > 0 &&
                    (!enemy ||
                     std::hypot(unit.X - X, unit.Z - Z) < std::hypot(enemy->X - X, enemy->Z - Z)))
                    enemy = &unit;
        // Fighting: left alone (a new order would break the fight off).
        if (hero->State == "Attack") {
            Trace(report, steps);
            return steps;
        }
        // A click that took nothing empties the selection, and the number
        // key does not always bring the group back: the force framed again
        // and made the group anew.
        if (report.Text.find("\nselected\n") != std::string::npos && Groups.size() == 1) {
            std::vector<const Unit*> force;
            for (const Unit& unit : report.Units)
                if (unit.Type == Lead && unit.Commanded(0) && unit.Health > 0)
                    force.push_back(&unit);
            if (const std::string frame = Frame(force); !frame.empty())
                steps += frame + "wait 2\nkey ctrl+" + std::to_string(Groups[0]) + "\nwait 2\n";
        }
        for (int group : Groups) {
            steps += "key " + std::to_string(group) + "\nwait 2\n";
            // An attack order on an enemy out of sight is dropped on the
            // way: a walk to its place first, close by an attack move onto
            // its place (a moving enemy's picture has gone on when the
            // click comes: a right click there would be a plain move; a
            // click that took nothing empties the selection, framed again
            // above at the next look).
            // A building stays where it is drawn: a right click on it is
            // the attack order itself, for every tank of the group.
            if (enemy && OnPlayArea(enemy) && near(*enemy) < 3000 && !enemy->Movable())
                steps += Step("rclick", enemy->Sx, enemy->Sy);
            else if (enemy && OnPlayArea(enemy) && near(*enemy) < 3000)
                steps += "key a\nwait 2\n" + Step("click", enemy->Sx, enemy->Sy);
            else if (enemy)
                steps += OnMap("rclick", report, enemy->X, enemy->Z);
            else if (!Stay)
                steps += OnMap("rclick", report, X, Z);
            steps += "wait 2\n";
        }
        // (The camera shows its point low on the screen: aimed south of it.)
        const Unit* focus = enemy ? enemy : hero;
        steps += OnMap("click", report, focus->X, focus->Z - 1500);
        Trace(report, steps);
        return steps;
    }
};

// The leader of the marching force is near the point.
std::function<bool(const Report&)> Near(float x, float z, float within = 2000,
                                        const char* lead = "RussianT34") {
    return [=](const Report& report) {
        const Unit* unit = Named(report, lead, x, z);
        return unit && std::hypot(unit->X - x, unit->Z - z) < within;
    };
}

// The riflemen west of the power station take it before the Chinese sent
// there arrive; the two tanks in the west come round the Chinese base and
// wait in the white tiger's patrol square until they have shot it (the
// story's own condition for the station), which starts the station's
// defence; once the shields are down, the tanks destroy the Chinese houses
// in the middle of the base. The hero stays where he starts, out of harm's
// way.
TEST(level03, Won) {
    if (std::string reason; Skip(reason)) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level03", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now);
    // The station is a race: the Chinese set off for it at 50 s, and an
    // empty station is anybody's who stands by it for 5 s. So the first
    // orders go out at one logic step a drawn frame, as fast as a player's
    // hands, the camera given the frames to get there. Escape skips the
    // opening camera path; the camera to the riflemen.
    ASSERT_TRUE(walk.Play(
        "logicsteps 1\nkey escape\nwait 2\n" + OnMap("click", walk.Now, 30400, 69000), 60));
    Trace(walk.Now);
    const std::vector<const Unit*> riflemen = OwnUnits(walk.Now, 30400, 70000, 1500);
    ASSERT_EQ(riflemen.size(), 3u) << walk.Now.Text;
    ASSERT_FALSE(Frame(riflemen).empty()) << walk.Now.Text;
    // Framed, made group 1, and the camera to the station.
    ASSERT_TRUE(walk.Play(Frame(riflemen) + "wait 2\nkey ctrl+1\nwait 2\n" +
                              OnMap("click", walk.Now, 36000, 68000),
                          60));
    Trace(walk.Now);
    const Unit* station = Named(walk.Now, "NeutralBunker", 38000, 71000);
    ASSERT_TRUE(OnPlayArea(station)) << walk.Now.Text;
    // A right click on it sends them there (the game compressed again), and
    // a second one once it is theirs, as a player would to man it (they stay
    // beside it; the Chinese who come may hold it a while, but it is the
    // riflemen's again when the white tiger falls).
    ASSERT_TRUE(walk.Play(Step("rclick", station->Sx, station->Sy) + "logicsteps 10\n", 2));
    const auto taken = [](const Report& report) {
        const Unit* station = Named(report, "NeutralBunker", 38000, 71000);
        return station && station->Player == 0;
    };
    ASSERT_TRUE(walk.PlayUntil(
        taken,
        [](const Report& report) {
            Trace(report);
            return Answer(report);
        },
        120))
        << walk.Now.Text;
    station = Named(walk.Now, "NeutralBunker", 38000, 71000);
    ASSERT_TRUE(OnPlayArea(station)) << walk.Now.Text;
    ASSERT_TRUE(
        walk.Play("key 1\nwait 2\n" + Step("rclick", station->Sx, station->Sy) + "wait 2\n", 2));
    Trace(walk.Now);
    // The camera to the tanks.
    ASSERT_TRUE(walk.Play(OnMap("click", walk.Now, 4500, 39500), 2));
    Trace(walk.Now);
    std::vector<const Unit*> tanks = OfType(walk.Now, "RussianT34");
    ASSERT_EQ(tanks.size(), 2u) << walk.Now.Text;
    ASSERT_FALSE(Frame(tanks).empty()) << walk.Now.Text;
    // From here to the end (the long march, the wait for the tiger, the
    // houses): more logic steps a drawn frame and fewer frames a look, which
    // halves the processor time for a look of a little more game time.
    walk.Frames = 5;
    ASSERT_TRUE(walk.Play(Frame(tanks) + "wait 2\nkey ctrl+4\nwait 2\n" +
                          OnMap("rclick", walk.Now, 22000, 43000) + "logicsteps 16\n"));
    Trace(walk.Now);
    // East, north of the Chinese riflemen by the fourth bunker, then north-
    // east to the tiger, between the riflemen and the tank patrols.
    ASSERT_TRUE(walk.PlayUntil(Near(22000, 43000), March{{4}, 22000, 43000, ""}, 200))
        << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil(Near(27000, 55000), March{{4}, 27000, 55000, ""}, 200))
        << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil(Near(33000, 54000), March{{4}, 33000, 54000, ""}, 200))
        << walk.Now.Text;
    // The tiger drives round its square south of the station as fast as
    // the tanks: they wait for it inside the square, in reach of its
    // southern side and of its way back, and fire as it passes. Its death
    // arms the station: with the riflemen inside, its defence begins.
    ASSERT_TRUE(
        walk.PlayUntil(Near(36400, 55600, 800), March{{4}, 36400, 55600, "", "RussianT34", 0}, 200))
        << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil(
        [](const Report& report) { return Shown(report, "Новая задача: Удержать электростанцию"); },
        March{{4}, 36400, 55600, "", "RussianT34", 1400, true}, 400))
        << "the tanks did not kill the white tiger by the station\n"
        << walk.Now.Text;
    // The station is held: east, away from the Chinese wave, while the
    // defence countdown runs; then south to the houses, round the mines.
    ASSERT_TRUE(walk.PlayUntil(Near(45000, 55000), March{{4}, 45000, 55000, ""}, 200))
        << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil(Near(47000, 42000), March{{4}, 47000, 42000, ""}, 200))
        << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil(
        [](const Report& report) { return Shown(report, "Новая задача: Уничтожить дома"); },
        March{{4}, 47000, 42000, ""}, 200))
        << walk.Now.Text;
    ASSERT_TRUE(walk.PlayUntil([](const Report& report) { return Result(report) != 0; },
                               March{{4}, 41000, 37000, "ChineseLaboratory"}, 400))
        << walk.Now.Text;
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level03-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    // The story's objective lines, in order (the bunkers and the patrols
    // are left alone).
    EXPECT_EQ(ObjectiveLines(walk.Now), (std::vector<std::string>{
                                            "Новая задача: Захватить электростанцию",
                                            "Новая задача: Занять бункеры",
                                            "Новая задача: Уничтожить танки",
                                            "Новая задача: Дойти до базы",
                                            "Задача выполнена: Захватить электростанцию",
                                            "Новая задача: Удержать электростанцию",
                                            "Задача выполнена: Удержать электростанцию",
                                            "Новая задача: Уничтожить дома",
                                            "Задача выполнена: Уничтожить дома",
                                        }));
    EXPECT_NE(Decided(walk.Game).find("Match decided on level03: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    // The next level is open, saved in the profile.
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 4);
}

} // namespace

namespace {

// The hero alone against the Chinese riflemen east of the start: he falls,
// the story says so, and the match is lost.
TEST(level03, Lost) {
    if (std::string reason; Skip(reason)) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level03", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now);
    // Escape skips the opening camera path, which ends on the force.
    ASSERT_TRUE(walk.Play("key escape\nwait 2\n", 2));
    Trace(walk.Now);
    const Unit* hero = Named(walk.Now, "RussianIvan", 60000, 10000);
    ASSERT_TRUE(OnPlayArea(hero)) << walk.Now.Text;
    // A click on him alone, a right click on the riflemen's place.
    ASSERT_TRUE(walk.Play(Step("click", hero->Sx, hero->Sy) + "wait 2\n" +
                          OnMap("rclick", walk.Now, 50200, 15000)));
    Trace(walk.Now);
    ASSERT_TRUE(walk.PlayUntil(
        [](const Report& report) {
            Trace(report);
            return Result(report) != 0;
        },
        Answer, 300))
        << walk.Now.Text << walk.Game.Logs();
    ASSERT_EQ(Result(walk.Now), 2) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level03-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end());
    // The hero is the side's important unit: his death ends the match at
    // once, before the story's own countdown runs out.
    EXPECT_NE(
        Decided(walk.Game).find("Match decided on level03: player 1 wins, through the death of "
                                "player 0's important unit"),
        std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(OfType(walk.Now, "RussianIvan").empty());
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

} // namespace
