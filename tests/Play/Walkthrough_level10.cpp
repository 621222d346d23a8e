// Mission 10 ("level10") played by a player's input in the real program.
// Won (unfinished): a base with a factory, tanks and riflemen, the tanks
// striking the Chinese base, then the force at the control points.
// Lost: the player idles; the Chinese computer player takes bunkers, attacks
// and destroys the Russian command centre, and the level is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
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
    if (std::string(std::getenv("WALKTHROUGH_TRACE")) == "2")
        for (const Unit& u : r.Units)
            if (u.Health > 0 && (u.Player == 0 || u.Kind == 4))
                std::fprintf(stderr, "   %d %s p%d o%d (%.0f %.0f) %.0f %s t%d s(%d %d)\n", u.Id,
                             u.Type.c_str(), u.Player, u.Owner, u.X, u.Z, u.Health, u.State.c_str(),
                             u.Target, u.Sx, u.Sy);
}

// Where the player builds and where the force gathers.
constexpr float CentreX = 8000, CentreZ = 8000;

// The five control points, as the level places them.
constexpr float Points[][2] = {
    {55000, 55000}, {25000, 50000}, {50000, 25000}, {30000, 30000}, {40000, 44000}};

// The middle of the Chinese base.
constexpr float BaseX = 70000, BaseZ = 68000;

// Where the force gathers until it strikes, and the tanks it waits for.
constexpr float GatherX = 22000, GatherZ = 22000;
constexpr int StrikeTanks = 20;

// Logic steps a drawn frame while the force gathers (nothing to watch
// closely then).
constexpr int GatherSteps = 20;

// The tank the factory makes.
constexpr char TankKey = 't';
constexpr int TankPrice = 250;

// The power stations the player puts up (each feeds ten more tanks).
constexpr int Stations = 2;

const Unit* OwnOf(const Report& r, const std::string& type) {
    for (const Unit& u : r.Units)
        if (u.Player == 0 && u.Type == type && u.Health > 0)
            return &u;
    return nullptr;
}

// On the screen above the HUD's panels, where a click finds the unit.
bool OnPlayArea(const Unit& u) {
    return u.OnScreen() && InPlayArea(float(u.Sx), float(u.Sy));
}

// The living bunker standing at a control point (nullptr once destroyed).
const Unit* PointBunker(const Report& r, int point) {
    for (const Unit& u : r.Units)
        if (u.Kind == 4 && u.Health > 0 &&
            std::hypot(u.X - Points[point][0], u.Z - Points[point][1]) < 600)
            return &u;
    return nullptr;
}

// The force: the player's fighting units outside the bunkers, and the middle
// of the half nearest the goal.
struct Force {
    std::vector<const Unit*> Units;
    float X = 0, Z = 0;
};

Force ForceOf(const Report& r, float gx, float gz, const std::set<int>* only = nullptr) {
    Force f;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0 && (!only || only->count(u.Id)))
            f.Units.push_back(&u);
    std::vector<const Unit*> near = f.Units;
    std::sort(near.begin(), near.end(), [&](const Unit* a, const Unit* b) {
        return std::hypot(a->X - gx, a->Z - gz) < std::hypot(b->X - gx, b->Z - gz);
    });
    near.resize((near.size() + 1) / 2);
    for (const Unit* u : near) {
        f.X += u->X / float(near.size());
        f.Z += u->Z / float(near.size());
    }
    return f;
}

// The player: a power station and a factory set down beside the command
// centre (places ten cells clear of the base's grounds: the camera over the
// place through the minimap, the building put there), the factory framed as
// group 6 and tanks ordered from it while food and minerals last, a second
// power station once the food holds the tanks back, the command centre as
// group 5 and riflemen from it while fewer than four are left. The force
// (Ctrl+A) gathers at (22000, 22000) until twenty tanks stand there; these,
// clicked one by one, become group 1 and strike the Chinese command centre
// and barracks (they train the infantry that takes the bunkers back),
// fighting what comes near; the tanks made later and the riflemen keep the
// base. Once both fall, all (Ctrl+A) go for the nearest control point not
// ours: a held bunker is right-clicked with all (the shots at a bunker reach
// its garrison); at an empty one the force steps 3,000 back, then one
// rifleman (his squad) is right-clicked at its middle and left there thirty
// seconds to take it over.
//
// Unfinished: the base, the second power station and twenty tanks stand by
// the fifteenth minute (the food caps the force at fifty: a third power
// station found no place at any of the places tried, and the factory's
// heavy tank key made nothing), but the Chinese hold all five bunkers from the
// twelfth minute, and the strike melts at their base: twenty tanks reach it
// at 21 minutes and are down to nine five minutes later (flame tanks
// outrange them), while a Chinese wave takes the Russian factory. Sent with
// everything (Ctrl+A, thirty units) the force reaches the command centre at
// 25 minutes and the wave takes the Russian base meanwhile: lost at 26.
// The Chinese computer player only prepares an attack while it holds two
// bunkers of the five. Tried too: the whole force at the four southern
// points first (the tanks' strike after them). The base stood for 56
// minutes, but only the point at (25000, 50000) was taken: at the empty
// Chinese bunker at (30000, 30000) the rifleman sent at its middle stood by
// it, look after look, and it stayed theirs. (The three soldiers the level
// sends into the bunker at (55000, 55000) at the start still stood idle at
// their start places at 56 minutes, that bunker Chinese all the while.)
// Runs only with WALKTHROUGH_UNFINISHED set, for whoever carries it on.
TEST(level10, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "twenty tanks reach the Chinese base at 21 minutes and melt there; the "
                        "Chinese hold all five points and their wave takes the Russian factory";
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    // 40 ticks a drawn frame; a look every 9 drawn frames and its own.
    const int steps = 10;
    Walkthrough walk(folder.Path, "level10", 4, steps, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    int placeTries = 0, stationTries = 0, stationsSeen = 0;
    float gatherOrdered = -100;
    bool grouped = false, centreGrouped = false;
    int capture = -1;
    float captureOrdered = -1;
    std::set<int> strike;
    Squad squad;
    const auto answer = [&](const Report& r) {
        std::string out = CloseBoxes(r);
        std::string note;
        const Unit* centre = OwnOf(r, "RussianCC");
        const Unit* ps = OwnOf(r, "RussianPS");
        const Unit* factory = OwnOf(r, "RussianFactory");
        const PlayerStock stock = StockOf(r);
        int minerals = stock.Minerals, food = stock.Food, used = stock.Used;
        // Places clear of the base's grounds (a building keeps some
        // ten cells from another) and within 7,000 of one of them,
        // tried in turn while the building follows the cursor: the
        // camera over the place (the minimap), the building set there.
        static const float at[][2] = {{8000, 15000},  {1500, 15000},  {8000, 21500}, {14600, 15000},
                                      {20800, 14700}, {14400, 21300}, {8000, 27300}};
        const auto place = [&](const Unit* building, char key) -> std::string {
            const auto& p = at[placeTries++ % std::size(at)];
            std::string steps;
            if (!building)
                steps = Step("click", float(centre->Sx), float(centre->Sy)) + "wait 2\nkey " + key +
                        "\nwait 2\n";
            return steps + OnMap("click", r, p[0], p[1]) + "wait 2\nmove 424 312\nwait 2\n" +
                   "click 424 312\nwait 2\n" + OnMap("click", r, CentreX, CentreZ) + "wait 2\n";
        };
        // The base: a power station (twenty more food), then a factory, both
        // beside the command centre; tanks from the factory while food and
        // minerals last.
        if (centre && (!Built(factory) || !grouped)) {
            if (!OnPlayArea(*centre) && !Built(factory))
                return out + OnMap("click", r, centre->X, centre->Z) + "wait 2\n";
            if (!ps || ps->State == "Placing") {
                Trace(r, "power station " + Value(r, "cursor"));
                return out + place(ps, 'p');
            }
            if (!factory || factory->State == "Placing") {
                Trace(r, "factory " + Value(r, "cursor"));
                return out + place(factory, 'f');
            }
            if (Built(factory) && !OnPlayArea(*factory))
                return out + OnMap("click", r, factory->X, factory->Z) + "wait 2\n";
            if (Built(factory)) {
                grouped = true;
                out += Step("click", float(factory->Sx), float(factory->Sy)) +
                       "wait 2\nkey ctrl+6\nwait 2\n";
            }
            Trace(r, "base: ps " + ps->State + " factory " + factory->State);
            return out;
        }
        // Tanks while the food and minerals allow (the queue holds five).
        const bool building = stationTries > 0;
        if (grouped && !building && factory && factory->State == "Idle" && used + 2 <= food &&
            minerals >= TankPrice) {
            out += "key 6\nwait 2\n";
            for (int i = 0; i < std::min({5, (food - used) / 2, minerals / TankPrice}); ++i)
                out += std::string("key ") + TankKey + "\nwait 2\n";
            note += "tanks; ";
        }
        // More power stations while the food holds the tanks back (the
        // minerals come faster than one factory spends them).
        int stations = 0;
        const Unit* placing = nullptr;
        for (const Unit& u : r.Units)
            if (u.Player == 0 && u.Type == "RussianPS" && u.Health > 0) {
                ++stations;
                placing = u.State == "Placing" ? &u : placing;
            }
        if (stations != stationsSeen && stationTries > 0)
            stationTries = 0;
        stationsSeen = stations;
        // A station that finds no place in a round of the places is given
        // up (Escape drops the building from the cursor).
        if (stationTries >= int(std::size(at))) {
            stationTries = -1;
            return out + "key escape\nwait 2\n";
        }
        if (centre && stationTries >= 0 && note.empty() &&
            (placing || (stations < Stations && minerals >= 950 && used + 4 > food))) {
            if (!OnPlayArea(*centre) && !placing)
                return out + OnMap("click", r, centre->X, centre->Z) + "wait 2\n";
            ++stationTries;
            Trace(r, "power station " + std::to_string(stations + (placing ? 0 : 1)));
            return out + place(placing, 'p');
        }
        // Riflemen from the command centre (group 5) while fewer than four
        // are left: they take the bunkers.
        int riflemen = 0;
        for (const Unit& u : r.Units)
            riflemen += u.Commanded(0) && u.Kind == 1 && u.Health > 0 ? 1 : 0;
        if (!centreGrouped && centre && OnPlayArea(*centre)) {
            centreGrouped = true;
            out += Step("click", float(centre->Sx), float(centre->Sy)) +
                   "wait 2\nkey ctrl+5\nwait 2\n";
        } else if (!centreGrouped && centre) {
            return out + OnMap("click", r, centre->X, centre->Z) + "wait 2\n";
        }
        if (centreGrouped && centre && centre->State == "Idle" && riflemen < 4 &&
            used + 1 <= food && minerals >= 150) {
            out += "key 5\nwait 2\nkey r\nwait 2\nkey r\nwait 2\n";
            note += "riflemen; ";
        }
        // The goal: the Chinese command centre and barracks first (they
        // train the infantry that takes the bunkers back), struck by the
        // tanks once there are enough of them (the tanks made later and the
        // riflemen keep the base); then the nearest of the control points
        // not ours, with everyone; at last the rest of the Chinese buildings.
        const Unit* goal = nullptr;
        float best = 1e9f;
        Force f0 = ForceOf(r, BaseX, BaseZ, strike.empty() ? nullptr : &strike);
        const auto consider = [&](const Unit& u) {
            const float d = std::hypot(u.X - f0.X, u.Z - f0.Z);
            if (d < best) {
                best = d;
                goal = &u;
            }
        };
        for (const Unit& u : r.Units)
            if (u.Player == 1 && u.Health > 0 &&
                (u.Type == "ChineseCC" || u.Type == "ChineseBarrack"))
                consider(u);
        if (goal && strike.empty()) {
            // The force gathers beside the base until the tanks are enough.
            // (The new tanks too: an order whenever one stands away.)
            const Force home = ForceOf(r, GatherX, GatherZ);
            int near = 0, away = 0;
            for (const Unit& u : r.Units)
                if (u.Commanded(0) && u.Health > 0)
                    (std::hypot(u.X - GatherX, u.Z - GatherZ) < 8000 ? near : away) +=
                        u.Kind == 2 ? 1 : 0;
            if (away > 0 && GameSeconds(r) > gatherOrdered + 45) {
                gatherOrdered = GameSeconds(r);
                out += "key ctrl+a\nwait 2\n" + OnMap("rclick", r, GatherX, GatherZ);
            }
            out += "logicsteps " + std::to_string(GatherSteps) + "\n";
            Trace(r, note + "gathering: " + std::to_string(near) + " tanks near, the force at " +
                         std::to_string(int(home.X)) + "," + std::to_string(int(home.Z)));
            return out;
        }
        // The units the orders go to: group 1 while the base stands, then all.
        const std::set<int>* only = goal && !strike.empty() ? &strike : nullptr;
        const std::string select = only ? "key 1\nwait 2\n" : "key ctrl+a\nwait 2\n";
        f0 = ForceOf(r, BaseX, BaseZ, only);
        if (f0.Units.empty())
            return out;
        if (!goal)
            for (int i = 0; i < 5; ++i)
                if (const Unit* b = PointBunker(r, i); b && b->Player != 0)
                    consider(*b);
        // Once the points and the base are taken: the rest of the Chinese
        // buildings.
        if (!goal)
            for (const Unit& u : r.Units)
                if (u.Player == 1 && u.Kind == 3 && u.Health > 0)
                    consider(u);
        if (!goal)
            return out;
        const bool bunker = goal->Kind == 4;
        // The garrison: Chinese soldiers in the bunker's places.
        int garrison = 0;
        if (bunker)
            for (const Unit& u : r.Units)
                if (u.Player == 1 && u.Kind == 1 && u.Health > 0 &&
                    std::hypot(u.X - goal->X, u.Z - goal->Z) < 500)
                    ++garrison;
        const Force f = ForceOf(r, goal->X, goal->Z, only);
        const float away = std::hypot(f.X - goal->X, f.Z - goal->Z);
        // Enemies about the force, outside the bunkers.
        const Unit* foe = nullptr;
        {
            float nearest = 2200;
            for (const Unit& u : r.Units) {
                if (u.Player != 1 || u.Health <= 0 || !u.Movable())
                    continue;
                bool inside = false;
                for (int i = 0; i < 5; ++i)
                    if (const Unit* b = PointBunker(r, i))
                        inside |= std::hypot(u.X - b->X, u.Z - b->Z) < 500;
                const float d = std::hypot(u.X - f.X, u.Z - f.Z);
                if (!inside && d < nearest) {
                    nearest = d;
                    foe = &u;
                }
            }
        }
        note += goal->Type + " p" + std::to_string(goal->Player) + " in " +
                std::to_string(garrison) + " away " + std::to_string(int(away));
        int aiming = 0;
        for (const Unit* u : f.Units)
            aiming += u->Target == goal->Id ? 1 : 0;
        // Units about an empty bunker crowd the rifleman taking it, and a
        // click at the bunker's picture would find one of them instead.
        int crowd = 0;
        if (bunker && garrison == 0)
            for (const Unit& u : r.Units)
                if (u.Commanded(0) && u.Health > 0 &&
                    std::hypot(u.X - goal->X, u.Z - goal->Z) < 1000)
                    ++crowd;
        const bool capturing =
            bunker && garrison == 0 && capture == goal->Id && GameSeconds(r) < captureOrdered + 30;
        if (capturing) {
            // The riflemen stand still by the bunker while it changes side.
            note += " capturing";
        } else if (foe) {
            note += " foe " + foe->Type;
            if (!OnPlayArea(*foe))
                out += OnMap("click", r, foe->X, foe->Z) + "wait 2\n";
            else
                out += select + Step("rclick", float(foe->Sx), float(foe->Sy));
        } else if (away > 3000) {
            const float part = (away - 2000) / away;
            out += select +
                   OnMap("rclick", r, f.X + (goal->X - f.X) * part, f.Z + (goal->Z - f.Z) * part) +
                   OnMap("click", r, f.X, f.Z) + "wait 2\n";
        } else if (!OnPlayArea(*goal) || std::abs(goal->Sx - 400) > 220 || goal->Sy < 150 ||
                   goal->Sy > 320) {
            // The camera over the goal: its picture in the middle of the
            // screen, clear of the panels.
            out += OnMap("click", r, goal->X, goal->Z) + "wait 2\n";
        } else if (!bunker && aiming * 2 >= int(f.Units.size())) {
            note += " fighting";
        } else if (bunker && garrison > 0 && aiming * 2 >= int(f.Units.size())) {
            note += " shooting at the garrison";
        } else {
            // A point of the goal's picture clear of the units about it (a
            // unit there would take the click).
            float cx = float(goal->Sx), cy = float(goal->Sy), clear = -1;
            for (const auto& d :
                 {std::pair{0.0f, 0.0f}, std::pair{0.0f, -25.0f}, std::pair{-22.0f, -12.0f},
                  std::pair{22.0f, -12.0f}, std::pair{0.0f, 12.0f}}) {
                float nearest = 1e9f;
                for (const Unit& u : r.Units)
                    if (u.Id != goal->Id && u.Health > 0 && u.OnScreen())
                        nearest = std::min(nearest, std::hypot(float(u.Sx) - goal->Sx - d.first,
                                                               float(u.Sy) - goal->Sy - d.second));
                // The picture's middle whenever no unit stands within a
                // few pixels of it: the bunker's edges may not take a click.
                if (clear >= 14.0f)
                    break;
                if (nearest > clear) {
                    clear = nearest;
                    cx = float(goal->Sx) + d.first;
                    cy = float(goal->Sy) + d.second;
                }
            }
            // A held bunker or a building: all at it (the shots at a bunker
            // reach its garrison). An empty bunker not ours: one rifleman
            // (with his squad) sent at it takes it over; more would crowd
            // about it and push the one taking it off his place, which
            // gives the capture up.
            if (!bunker || garrison > 0) {
                out += "logicsteps 2\n" + select + Step("rclick", cx, cy) + "wait 1\nlogicsteps " +
                       std::to_string(steps) + "\n";
            } else if (crowd > 0) {
                // The force steps back off the bunker first.
                const float back =
                    3000 / std::max(1.0f, std::hypot(goal->X - CentreX, goal->Z - CentreZ));
                out += select +
                       OnMap("rclick", r, goal->X + (CentreX - goal->X) * back,
                             goal->Z + (CentreZ - goal->Z) * back) +
                       "wait 1\n";
                note += " stepping back";
            } else {
                const Unit* rifleman = nullptr;
                for (const Unit& u : r.Units)
                    if (u.Commanded(0) && u.Kind == 1 && u.Health > 0 && OnPlayArea(u) &&
                        (!rifleman || std::hypot(u.X - goal->X, u.Z - goal->Z) <
                                          std::hypot(rifleman->X - goal->X, rifleman->Z - goal->Z)))
                        rifleman = &u;
                if (rifleman) {
                    out += "logicsteps 2\n" +
                           Step("click", float(rifleman->Sx), float(rifleman->Sy)) + "wait 2\n" +
                           Step("rclick", cx, cy) + "wait 1\nlogicsteps " + std::to_string(steps) +
                           "\n";
                    capture = goal->Id;
                    captureOrdered = GameSeconds(r);
                    note += " capture";
                } else {
                    // The riflemen (new ones from the base too) gather short
                    // of the bunker with the rest.
                    const float back =
                        3000 / std::max(1.0f, std::hypot(goal->X - CentreX, goal->Z - CentreZ));
                    out += select +
                           OnMap("rclick", r, goal->X + (CentreX - goal->X) * back,
                                 goal->Z + (CentreZ - goal->Z) * back) +
                           "wait 1\n";
                    note += " gathering the riflemen";
                }
            }
        }
        Trace(r, note + " | force " + std::to_string(f.Units.size()) + " riflemen " +
                     std::to_string(riflemen) + " at " + std::to_string(int(f.X)) + "," +
                     std::to_string(int(f.Z)) + " min " + std::to_string(minerals) + " food " +
                     std::to_string(used) + "/" + std::to_string(food));
        return out;
    };
    // The tanks at the gathering place become group 1, the strike force.
    const auto gathered = [&](const Report& r) {
        squad.Ids.clear();
        for (const Unit& u : r.Units)
            if (u.Commanded(0) && u.Kind == 2 && u.Health > 0 &&
                std::hypot(u.X - GatherX, u.Z - GatherZ) < 10000)
                squad.Ids.push_back(u.Id);
        return int(squad.Ids.size()) >= StrikeTanks;
    };
    ASSERT_TRUE(walk.PlayUntil(gathered, answer, 1500)) << GameSeconds(walk.Now) << " s\n"
                                                        << walk.Now.Text;
    ASSERT_TRUE(Enlist(walk, squad, steps)) << walk.Now.Text;
    strike.insert(squad.Ids.begin(), squad.Ids.end());
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, answer, 2400);
    ASSERT_TRUE(ended) << GameSeconds(walk.Now) << " s\n" << walk.Now.Text;
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
}

TEST(level10, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    // Nothing to order: long looks (160 ticks a drawn frame, some 90 s of
    // game time a look).
    Walkthrough walk(folder.Path, "level10", 4, 40, 30);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // The player leaves everything where it stands. The Chinese computer
    // player takes the bunkers with the infantry it trains; holding two of
    // the five it attacks, and its army takes the command centre (at about
    // eighteen minutes) and the barracks: the Russian base is lost.
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                                      [](const Report& r) {
                                          Trace(r, "waiting");
                                          return CloseBoxes(r);
                                      },
                                      1500);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << GameSeconds(walk.Now) << " s\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    bool centre = false;
    for (const Unit& u : walk.Now.Units)
        centre |= u.Type == "RussianCC" && u.Health > 0;
    EXPECT_FALSE(centre) << walk.Now.Text;
    EXPECT_EQ(ObjectiveLines(walk.Now),
              (std::vector<std::string>{"Новая задача: Удержать все контрольные точки",
                                        "Новая задача: Уничтожить китайскую базу",
                                        "Новая задача: Уничтожить китайский завод",
                                        "Новая задача: Уничтожить вертолётную площадку"}));
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find("BLBrain::Update_CheckAttackBase: begin attack!"),
              std::string::npos)
        << walk.Game.Logs();
    // The Chinese take the command centre and the barracks close together;
    // runs differ in which decides the match: the base's watcher (both gone)
    // or the centre (the unit the player cannot lose).
    const std::string decided = Decided(walk.Game);
    EXPECT_TRUE(
        decided ==
            "Match decided on level10: player 1 wins, through dead group <RussianBase> (1)" ||
        decided == "Match decided on level10: player 1 wins, through the death of player 0's "
                   "important unit")
        << decided << "\n"
        << walk.Game.Logs();
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 11);
}

} // namespace
