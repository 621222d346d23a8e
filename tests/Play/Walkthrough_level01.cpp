// Mission 01, the tutorial, played in the real program as a player plays it:
// Ivan clicked, the squad framed and sent into the bunker the story marks,
// the hero's squad into the other marked bunker, everybody to the base, the
// gate's two bunkers garrisoned (the one the Chinese hold cleared of them
// first, and the Chinese about the other), the hero back in the base for the
// assault, the assault held off and the
// escape to the gathering point (Won); the same mission played only from
// what the screen shows, the base first as the talk asks (FollowsTheStory);
// and the hero's squad sent alone against the Chinese who hold the other
// bunker at the gate, until it falls (Lost).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Walkthrough.h"

namespace {

using namespace Walk;

// The objective with that title, or null.
const Objective* Task(const std::vector<Objective>& objectives, const std::string& name) {
    for (const Objective& objective : objectives)
        if (objective.Name == name)
            return &objective;
    return nullptr;
}

bool Pending(const Report& report, const std::string& name) {
    const std::vector<Objective> objectives = Objectives(report);
    const Objective* task = Task(objectives, name);
    return task && !task->Done;
}

bool Done(const Report& report, const std::string& name) {
    const std::vector<Objective> objectives = Objectives(report);
    const Objective* task = Task(objectives, name);
    return task && task->Done;
}

// The unit of that type nearest a point, or null.
const Unit* Nearest(const Report& report, const std::string& type, float x, float z,
                    float within = 400) {
    const Unit* best = nullptr;
    float nearest = within;
    for (const Unit& unit : report.Units) {
        const float d = std::hypot(unit.X - x, unit.Z - z);
        if (unit.Type == type && d < nearest) {
            nearest = d;
            best = &unit;
        }
    }
    return best;
}

// The screens that wait for the player: the in-game menu and a message box.
std::string Screens(const Report& report) {
    std::string steps;
    if (Holds(report, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(report, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

// A click on empty ground away from the units: drops the selection.
const char* const ClearSelection = "click 160 120\nwait 2\n";

// The ids of the squads the level puts down at the start.
struct Squads {
    std::vector<int> Framed; // the squad the story asks to frame
    std::vector<int> Hero;   // the hero's squad
};

Squads FindSquads(const Report& start) {
    Squads squads;
    for (const float x : {66500.0f, 67100.0f, 67700.0f})
        if (const Unit* unit = Nearest(start, "RussianInfantry", x, 50300.0f, 150))
            squads.Framed.push_back(unit->Id);
    for (const float x : {65300.0f, 65900.0f})
        if (const Unit* unit = Nearest(start, "RussianInfantry", x, 50900.0f, 150))
            squads.Hero.push_back(unit->Id);
    return squads;
}

std::vector<const Unit*> Living(const Report& report, const std::vector<int>& ids) {
    std::vector<const Unit*> units;
    for (int id : ids)
        if (const Unit* unit = report.Find(id); unit && unit->Health > 0)
            units.push_back(unit);
    return units;
}

// Selects the units with a drag box when all are on the screen, else
// brings the camera over them with a click on the minimap.
std::string SelectOrLook(const Report& report, const std::vector<const Unit*>& units) {
    if (units.empty())
        return {};
    const std::string frame = Frame(units);
    if (!frame.empty())
        return ClearSelection + frame + "wait 2\n";
    return OnMap("click", report, units.front()->X, units.front()->Z) + "wait 2\n";
}

// A point of the ground on the screen a little beside a unit, for a move.
std::string Beside(const Unit& unit) {
    const float x = float(unit.Sx) + (unit.Sx > Width / 2 ? -120.0f : 120.0f);
    return Step("rclick", x, float(unit.Sy) + 40.0f);
}

// The bunker nearest a world point (within a few cells), or null.
const Unit* BunkerNear(const Report& report, float x, float z, float within = 1500.0f) {
    const Unit* best = nullptr;
    for (const Unit& unit : report.Units)
        if (unit.Kind == 4 && std::hypot(unit.X - x, unit.Z - z) < within &&
            (!best || std::hypot(unit.X - x, unit.Z - z) < std::hypot(best->X - x, best->Z - z)))
            best = &unit;
    return best;
}

// Sends the units into the bunker as a player does: with the bunker and the
// units on the screen, a right click on the bunker (the order walks them
// there); else from afar the units framed and sent towards it with a right
// click on the minimap (under the fog of war a click finds no bunker), near
// it the camera brought over the bunker. Empty while they walk; the stopped
// (a walk that no longer gets anywhere) count as standing. Those on the
// screen go first: two men far apart never fit on it together. Reach: how
// far from the bunker's middle its places lie.
std::string IntoBunker(const Report& report, const Unit& bunker,
                       const std::vector<const Unit*>& units, const std::vector<int>& stopped = {},
                       float reach = 700.0f) {
    // Those already inside stand on its places, off the screen.
    std::vector<const Unit*> outside;
    for (const Unit* unit : units)
        if (unit->OnScreen() || std::hypot(unit->X - bunker.X, unit->Z - bunker.Z) > reach)
            outside.push_back(unit);
    if (outside.empty())
        return {};
    std::vector<const Unit*> seen;
    for (const Unit* unit : outside) {
        if (unit->State != "Idle" &&
            std::find(stopped.begin(), stopped.end(), unit->Id) == stopped.end())
            return {};
        if (unit->OnScreen() && InPlayArea(float(unit->Sx), float(unit->Sy)))
            seen.push_back(unit);
    }
    const Unit& lead = seen.empty() ? *outside.front() : *seen.front();
    const std::string frame = Frame(seen);
    if (!frame.empty() && bunker.OnScreen() && InPlayArea(float(bunker.Sx), float(bunker.Sy))) {
        // The first arrival takes the neutral bunker over; once it is the
        // player's, a second order sends them in (here with a move between
        // the two, as a player who looks around may give).
        const std::string enter = Step("rclick", float(bunker.Sx), float(bunker.Sy));
        if (bunker.Player != 0)
            return ClearSelection + frame + "wait 2\n" + enter;
        return ClearSelection + frame + "wait 2\n" + Beside(lead) + "wait 1\n" + enter;
    }
    const float d = std::hypot(lead.X - bunker.X, lead.Z - bunker.Z);
    if (d <= 1300.0f)
        return OnMap("click", report, bunker.X, bunker.Z) + "wait 2\n";
    if (frame.empty())
        return OnMap("click", report, lead.X, lead.Z) + "wait 2\n";
    // Short of the bunker on their side: standing on it, they would take the
    // click meant for it.
    return ClearSelection + frame + "wait 2\n" +
           OnMap("rclick", report, bunker.X + (lead.X - bunker.X) * 900.0f / d,
                 bunker.Z + (lead.Z - bunker.Z) * 900.0f / d);
}

// The gate's bunkers, as the task's markers show them.
std::vector<const Unit*> GateBunkers(const Report& report) {
    std::vector<const Unit*> bunkers;
    const std::vector<Objective> objectives = Objectives(report);
    const Objective* task = Task(objectives, "Занять бункеры у ворот");
    if (!task)
        return bunkers;
    for (const auto& [sx, sy] : Markers(report, task->Index)) {
        const auto [x, z] = FromMap(report, float(sx), float(sy));
        if (const Unit* bunker = BunkerNear(report, x, z))
            bunkers.push_back(bunker);
    }
    return bunkers;
}

// How far from a bunker's middle the places of its garrison lie (the gate's
// Bunker_02 puts its men some 1,600 away on either side).
constexpr float InsideReach = 2000.0f;

// What the player keeps in mind at the gate: the men who were sent somewhere
// and stand still without arriving (a walk that stays on the same spot for a
// few looks: blocked, or its path lost), and which bunker he last saw held by
// two of his (its men hidden inside; off the screen that cannot be told).
struct GateWatch {
    std::map<int, bool> Held; // by bunker
    // Where the hero stood in the base when the gate was asked for: the
    // fights at the gate take him along (everyone is sent), and the assault
    // that follows would find him out there.
    bool HomeKnown = false;
    float HomeX = 0, HomeZ = 0;
    std::map<int, std::pair<float, float>> Where;
    std::map<int, int> Looks; // looks in a row at the same spot, walking

    std::vector<int> Update(const Report& report) {
        std::vector<int> stopped;
        for (const Unit& unit : report.Units) {
            if (!unit.Commanded(0) || unit.Health <= 0)
                continue;
            const auto was = Where.find(unit.Id);
            const bool still =
                was != Where.end() &&
                std::hypot(unit.X - was->second.first, unit.Z - was->second.second) < 50.0f;
            int& looks = Looks[unit.Id];
            looks = still && unit.State != "Idle" ? looks + 1 : 0;
            Where[unit.Id] = {unit.X, unit.Z};
            if (looks >= 3)
                stopped.push_back(unit.Id);
        }
        return stopped;
    }
};

// How far from a gate bunker the Chinese who stand about it are fought
// before men are sent in: passing them, the garrison is shot on its way.
constexpr float GateGuard = 4000.0f;

// A click on the unit's body (the report's point is at its feet).
std::string ClickOn(const Unit& unit) {
    return Step("click", float(unit.Sx), float(unit.Sy) - 10.0f) + "wait 2\n";
}

const Unit* Hero(const Report& report) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "RussianIvan" && unit.Health > 0)
            return &unit;
    return nullptr;
}

// Clicks the hero where he stands, or looks at him first.
std::string SelectHero(const Report& report) {
    const Unit* hero = Hero(report);
    if (!hero)
        return {};
    if (!hero->OnScreen() || !InPlayArea(float(hero->Sx), float(hero->Sy)))
        return OnMap("click", report, hero->X, hero->Z) + "wait 2\n";
    return ClearSelection + ClickOn(*hero);
}

// The enemy nearest the straight way between two points, within 2,500 of
// it, or null.
const Unit* EnemyOnTheWay(const Report& report, float x0, float z0, float x1, float z1) {
    const Unit* found = nullptr;
    float nearest = 2500.0f;
    const float dx = x1 - x0, dz = z1 - z0;
    const float length2 = std::max(dx * dx + dz * dz, 1.0f);
    for (const Unit& unit : report.Units) {
        if (unit.Player != 1 || unit.Health <= 0 || !unit.Movable())
            continue;
        const float t = std::clamp(((unit.X - x0) * dx + (unit.Z - z0) * dz) / length2, 0.0f, 1.0f);
        const float d = std::hypot(unit.X - (x0 + t * dx), unit.Z - (z0 + t * dz));
        if (d < nearest) {
            nearest = d;
            found = &unit;
        }
    }
    return found;
}

// The hero back to where he stood when the gate was asked for, once he
// stands somewhere else (selected alone, then a right click on the minimap).
// An enemy by his way home is fought first by everyone, as at the gate: the
// hero alone would walk into its fire.
std::string HeroHome(const Report& report, const GateWatch& watch) {
    const Unit* hero = Hero(report);
    if (!watch.HomeKnown || !hero || hero->State != "Idle" ||
        std::hypot(hero->X - watch.HomeX, hero->Z - watch.HomeZ) < 1500.0f)
        return {};
    if (const Unit* enemy = EnemyOnTheWay(report, hero->X, hero->Z, watch.HomeX, watch.HomeZ)) {
        if (!enemy->OnScreen() || !InPlayArea(float(enemy->Sx), float(enemy->Sy)))
            return OnMap("click", report, enemy->X, enemy->Z) + "wait 2\n";
        return "key ctrl+a\nwait 2\n" + Step("rclick", float(enemy->Sx), float(enemy->Sy) - 10.0f);
    }
    if (report.Selected.size() == 1 && report.Selected.count(hero->Id))
        return OnMap("rclick", report, watch.HomeX, watch.HomeZ);
    return SelectHero(report);
}

// How far from a gate bunker its garrison is looked for: men farther off sit
// in the bunkers of the road (hidden, out of reach of a frame).
constexpr float GarrisonReach = 12000.0f;

// "Займите оба бункера у ворот базы" done as a player does it: a gate bunker
// the Chinese hold is cleared first by everyone he commands (a right click on
// it while most of them stand: the hits go to the men inside), the Chinese
// seen about a bunker not yet his are fought the same way (a right click on
// one of them), then two of his soldiers near each bunker that does not hold
// two of his yet are sent into it, standing ones first. Garrisons, by
// bunker, keep who was sent where; the watch finds the men whose walk
// stalled, sent again, and keeps what the bunkers last showed. (Everyone
// sent to a fight takes the men out of a bunker too: they are sent back.)
std::string TakeTheGate(const Report& report, std::map<int, std::vector<int>>& garrisons,
                        GateWatch& watch) {
    const std::vector<int> stopped = watch.Update(report);
    if (const Unit* hero = Hero(report); hero && !watch.HomeKnown) {
        watch.HomeKnown = true;
        watch.HomeX = hero->X;
        watch.HomeZ = hero->Z;
    }
    if (std::string home = HeroHome(report, watch); !home.empty())
        return home;
    const std::vector<const Unit*> bunkers = GateBunkers(report);
    for (const Unit* bunker : bunkers) {
        bool held = false;
        for (const Unit& unit : report.Units)
            held |= unit.Player == 1 && unit.Health > 0 && unit.Kind == 1 &&
                    std::hypot(unit.X - bunker->X, unit.Z - bunker->Z) < InsideReach;
        if (bunker->Player != 1 || !held)
            continue;
        if (!bunker->OnScreen() || !InPlayArea(float(bunker->Sx), float(bunker->Sy)))
            return OnMap("click", report, bunker->X, bunker->Z) + "wait 2\n";
        std::size_t idle = 0, all = 0;
        for (const Unit* unit : OwnUnits(report, bunker->X, bunker->Z)) {
            ++all;
            idle += unit->State == "Idle";
        }
        if (2 * idle < all)
            return {};
        return "key ctrl+a\nwait 2\n" + Step("rclick", float(bunker->Sx), float(bunker->Sy));
    }
    // His men inside a bunker stand on its places, hidden from the screen.
    const auto inside = [&report](const Unit& bunker) {
        std::vector<int> ids;
        for (const Unit* unit : OwnUnits(report, bunker.X, bunker.Z, InsideReach))
            if (unit->Kind == 1 && !unit->OnScreen())
                ids.push_back(unit->Id);
        return ids;
    };
    const auto held = [&](const Unit& bunker) {
        if (bunker.OnScreen() && InPlayArea(float(bunker.Sx), float(bunker.Sy)))
            watch.Held[bunker.Id] = bunker.Player == 0 && inside(bunker).size() >= 2;
        return watch.Held[bunker.Id];
    };
    for (const Unit* bunker : bunkers) {
        if (held(*bunker))
            continue;
        const Unit* enemy = nullptr;
        for (const Unit& unit : report.Units)
            if (unit.Player == 1 && unit.Health > 0 && unit.Movable() &&
                std::hypot(unit.X - bunker->X, unit.Z - bunker->Z) < GateGuard &&
                (!enemy || std::hypot(unit.X - bunker->X, unit.Z - bunker->Z) <
                               std::hypot(enemy->X - bunker->X, enemy->Z - bunker->Z)))
                enemy = &unit;
        if (!enemy)
            continue;
        if (!enemy->OnScreen() || !InPlayArea(float(enemy->Sx), float(enemy->Sy)))
            return OnMap("click", report, enemy->X, enemy->Z) + "wait 2\n";
        std::size_t idle = 0, all = 0;
        for (const Unit* unit : OwnUnits(report, enemy->X, enemy->Z)) {
            ++all;
            idle += unit->State == "Idle" ||
                    std::find(stopped.begin(), stopped.end(), unit->Id) != stopped.end();
        }
        if (2 * idle < all)
            return {};
        return "key ctrl+a\nwait 2\n" + Step("rclick", float(enemy->Sx), float(enemy->Sy) - 10.0f);
    }
    std::vector<int> taken;
    for (const auto& [id, garrison] : garrisons)
        taken.insert(taken.end(), garrison.begin(), garrison.end());
    for (const Unit* bunker : bunkers) {
        const std::vector<int> in = inside(*bunker);
        taken.insert(taken.end(), in.begin(), in.end());
    }
    for (const Unit* bunker : bunkers) {
        if (held(*bunker))
            continue;
        std::vector<int>& garrison = garrisons[bunker->Id];
        if (Living(report, garrison).empty()) {
            garrison.clear();
            for (const bool standing : {true, false})
                for (const Unit* unit : OwnUnits(report, bunker->X, bunker->Z, GarrisonReach))
                    if (unit->Type == "RussianInfantry" && garrison.size() < 2 &&
                        (unit->State == "Idle") == standing &&
                        std::find(taken.begin(), taken.end(), unit->Id) == taken.end() &&
                        std::find(garrison.begin(), garrison.end(), unit->Id) == garrison.end())
                        garrison.push_back(unit->Id);
            taken.insert(taken.end(), garrison.begin(), garrison.end());
        }
        const std::string steps =
            IntoBunker(report, *bunker, Living(report, garrison), stopped, InsideReach);
        if (!steps.empty() || bunker->OnScreen())
            return steps;
    }
    // Both seem held and the task is still given: a look at a bunker not on
    // the screen, to see which one is not.
    for (const Unit* bunker : bunkers)
        if (!bunker->OnScreen() || !InPlayArea(float(bunker->Sx), float(bunker->Sy)))
            return OnMap("click", report, bunker->X, bunker->Z) + "wait 2\n";
    return {};
}

// Everyone to the gathering point, the men in the bunkers first let out (the
// escape is the whole column's: a man left in a bunker never gets there).
// Everything he commands selected, the bunkers among it told to unload, then
// everyone selected again and sent to the marker.
std::string Escape(const Report& report) {
    const std::string to = OnTaskMarker("rclick", report, "Уйти к точке сбора");
    if (to.empty())
        return {};
    return "key ctrl+a\nwait 2\nkey u\nwait 2\nkey ctrl+a\nwait 2\n" + to;
}

struct Player01 {
    Squads Start;
    std::map<int, std::vector<int>> Garrisons; // who garrisons each gate bunker
    GateWatch Gate;

    // The bunker at the marker of that task.
    static const Unit* MarkedBunker(const Report& report, const std::string& name) {
        const std::vector<Objective> objectives = Objectives(report);
        const Objective* task = Task(objectives, name);
        if (!task || task->Sx < 0)
            return nullptr;
        const auto [x, z] = FromMap(report, float(task->Sx), float(task->Sy));
        return BunkerNear(report, x, z);
    }

    std::string Answer(const Report& report) {
        std::string steps = Screens(report);
        if (Pending(report, "Выбрать Ивана"))
            return steps + SelectHero(report);
        if (Pending(report, "Выбрать отряд"))
            return steps + SelectOrLook(report, Living(report, Start.Framed));
        // The order asked for is the one into the bunker the next task marks.
        if (Pending(report, "Занять бункер")) {
            const Unit* bunker = MarkedBunker(report, "Занять бункер");
            return steps +
                   (bunker ? IntoBunker(report, *bunker, Living(report, Start.Framed)) : "");
        }
        if (Pending(report, "Отдать приказ"))
            return steps;
        if (Pending(report, "Посадить солдат в бункер")) {
            const Unit* bunker = MarkedBunker(report, "Посадить солдат в бункер");
            return steps + (bunker ? IntoBunker(report, *bunker, Living(report, Start.Hero)) : "");
        }
        if (!Done(report, "Дойти до базы")) {
            if (!Done(report, "Посадить солдат в бункер"))
                return steps;
            return steps + "key ctrl+a\nwait 2\n" +
                   OnTaskMarker("rclick", report, "Добраться до базы");
        }
        if (Pending(report, "Занять бункеры у ворот"))
            return steps + TakeTheGate(report, Garrisons, Gate);
        if (Pending(report, "Уйти к точке сбора"))
            return steps + Escape(report);
        return steps + HeroHome(report, Gate);
    }
};

// For the trace: each gate bunker, its owner, his men hidden near it (inside
// it while it is on the screen), the garrison sent there (id, state,
// distance) and the enemy's men within 3,000 of it.
std::string GateNote(const Report& report, const std::map<int, std::vector<int>>& garrisons) {
    std::string note;
    for (const Unit* bunker : GateBunkers(report)) {
        char line[160];
        std::snprintf(line, sizeof line, "[bunker %d p%d (%.0f,%.0f) s(%d,%d)", bunker->Id,
                      bunker->Player, bunker->X, bunker->Z, bunker->Sx, bunker->Sy);
        note += line;
        for (const Unit* unit : OwnUnits(report, bunker->X, bunker->Z, InsideReach))
            if (unit->Kind == 1 && !unit->OnScreen())
                note += " in:" + std::to_string(unit->Id);
        if (const auto it = garrisons.find(bunker->Id); it != garrisons.end())
            for (const Unit* unit : Living(report, it->second)) {
                std::snprintf(
                    line, sizeof line, " g:%d %s %.0f s(%d,%d)", unit->Id, unit->State.c_str(),
                    std::hypot(unit->X - bunker->X, unit->Z - bunker->Z), unit->Sx, unit->Sy);
                note += line;
            }
        for (const Unit& unit : report.Units)
            if (unit.Player == 1 && unit.Health > 0 && unit.Kind != 4 &&
                std::hypot(unit.X - bunker->X, unit.Z - bunker->Z) < 3000.0f) {
                std::snprintf(line, sizeof line, " e:%d %s k%d %s (%.0f,%.0f)", unit.Id,
                              unit.Type.c_str(), unit.Kind, unit.State.c_str(), unit.X, unit.Z);
                note += line;
            }
        note += "] ";
    }
    return note + "\n";
}

TEST(level01, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level01", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Player01 player;
    player.Start = FindSquads(walk.Now);
    ASSERT_EQ(player.Start.Framed.size(), 3u) << walk.Now.Text;
    ASSERT_EQ(player.Start.Hero.size(), 2u) << walk.Now.Text;
    const bool ended =
        walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                       [&](const Report& r) {
                           const std::string steps = player.Answer(r);
                           if (Pending(r, "Занять бункеры у ворот"))
                               Trace(r, GateNote(r, player.Garrisons) + steps);
                           else if (const Unit* hero = Hero(r); hero && player.Gate.HomeKnown)
                               Trace(r, "home (" + std::to_string(int(player.Gate.HomeX)) + "," +
                                            std::to_string(int(player.Gate.HomeZ)) + ") hero " +
                                            hero->State + " (" + std::to_string(int(hero->X)) +
                                            "," + std::to_string(int(hero->Z)) + ")\n" + steps);
                           return steps;
                       },
                       1100);
    ASSERT_TRUE(ended) << walk.Now.Text << walk.Game.Logs() << walk.Recent();
    EXPECT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    walk.Play(Shot("level01-won"), 2);
    const std::vector<std::string> expected = {
        "Новая задача: Дойти до базы",
        "Новая задача: Выполнить задание",
        "Новая задача: Выбрать Ивана",
        "Задача выполнена: Выбрать Ивана",
        "Новая задача: Выбрать отряд",
        "Задача выполнена: Выбрать отряд",
        "Новая задача: Отдать приказ",
        "Новая задача: Занять бункер",
        "Задача выполнена: Отдать приказ",
        "Новая задача: Посадить солдат в бункер",
        "Задача выполнена: Занять бункер",
        "Новая задача: Добраться до базы",
        "Задача выполнена: Посадить солдат в бункер",
        "Задача выполнена: Дойти до базы",
        "Новая задача: Занять бункеры у ворот",
        "Задача выполнена: Добраться до базы",
        "Новая задача: Удержать оборону",
        "Задача выполнена: Занять бункеры у ворот",
        "Новая задача: Разбить штурмовой отряд",
        "Новая задача: Отбить атаку",
        "Новая задача: Найти шпиона",
        "Задача выполнена: Удержать оборону",
        "Задача выполнена: Отбить атаку",
        "Новая задача: Уйти к точке сбора",
        "Задача выполнена: Выполнить задание",
    };
    EXPECT_EQ(ObjectiveLines(walk.Now), expected) << walk.Now.Text;
    const std::string log = walk.Game.Process->MainLog();
    EXPECT_NE(log.find("Match decided on level01: player 0 wins, through event <E_escape> (12)"),
              std::string::npos)
        << log;
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 2) << "the next level is open";
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

// The player who knows only what the screen shows him: the tasks' names and
// their markers on the minimap, the units he sees (the hero by his model, the
// squad the story makes blink), the bunkers there. He does the tasks in the
// order they were given; the base first once it is marked, as the talk asks,
// and back for what the base left undone.
struct Follower {
    std::vector<int> Framed;                   // the squad he framed when asked
    std::map<int, std::vector<int>> Garrisons; // by bunker
    GateWatch Gate;
    bool BaseTried = false;

    static bool Given(const Report& report, const std::string& name) {
        const std::vector<Objective> objectives = Objectives(report);
        return Task(objectives, name) != nullptr;
    }

    // The infantry he commands that stands outside the bunkers, nearest a
    // point first, at most count of them.
    static std::vector<const Unit*> Soldiers(const Report& report, float x, float z,
                                             std::size_t count, const std::vector<int>& besides) {
        std::vector<const Unit*> soldiers;
        for (const Unit* unit : OwnUnits(report, x, z))
            if (unit->Type == "RussianInfantry" &&
                std::find(besides.begin(), besides.end(), unit->Id) == besides.end() &&
                soldiers.size() < count)
                soldiers.push_back(unit);
        return soldiers;
    }

    // Everyone he commands to a task's marker.
    static std::string AllTo(const Report& report, const std::string& name) {
        const std::string to = OnTaskMarker("rclick", report, name);
        return to.empty() ? std::string() : "key ctrl+a\nwait 2\n" + to;
    }

    // Everyone to the base's marker, until they stand still there or short
    // of it and nothing happens: the base then waits for what was left.
    std::string ToBase(const Report& report) {
        bool still = true;
        for (const Unit* unit : OwnUnits(report, 0, 0))
            still &= unit->State == "Idle";
        Still = still ? Still + 1 : 0;
        if (Still >= 2)
            BaseTried = true;
        return AllTo(report, "Добраться до базы");
    }
    int Still = 0; // looks in a row with everyone standing

    std::string Answer(const Report& report) {
        std::string steps = Screens(report);
        if (Pending(report, "Выбрать Ивана"))
            return steps + SelectHero(report);
        if (Pending(report, "Выбрать отряд")) {
            std::vector<const Unit*> blinking;
            for (const Unit& unit : report.Units)
                if (report.Blinking.count(unit.Id) && unit.Health > 0)
                    blinking.push_back(&unit);
            Framed.clear();
            for (const Unit* unit : blinking)
                Framed.push_back(unit->Id);
            return steps + SelectOrLook(report, blinking);
        }
        if (Pending(report, "Занять бункер")) {
            const Unit* bunker = Player01::MarkedBunker(report, "Занять бункер");
            return steps + (bunker ? IntoBunker(report, *bunker, Living(report, Framed)) : "");
        }
        if (Pending(report, "Отдать приказ")) {
            const std::vector<const Unit*> squad = Living(report, Framed);
            if (squad.empty() || !squad.front()->OnScreen() || squad.front()->State != "Idle")
                return steps;
            return steps + Beside(*squad.front());
        }
        const bool toBase = Pending(report, "Добраться до базы") ||
                            (Given(report, "Добраться до базы") && !Done(report, "Дойти до базы"));
        if (toBase && !BaseTried)
            return steps + ToBase(report);
        if (Pending(report, "Посадить солдат в бункер")) {
            const Unit* bunker = Player01::MarkedBunker(report, "Посадить солдат в бункер");
            if (!bunker)
                return steps;
            std::vector<int>& garrison = Garrisons[bunker->Id];
            if (Living(report, garrison).empty()) {
                garrison.clear();
                for (const Unit* unit : Soldiers(report, bunker->X, bunker->Z, 2, Framed))
                    garrison.push_back(unit->Id);
            }
            return steps + IntoBunker(report, *bunker, Living(report, garrison));
        }
        if (toBase)
            return steps + AllTo(report, "Добраться до базы");
        if (Pending(report, "Занять бункеры у ворот"))
            return steps + TakeTheGate(report, Garrisons, Gate);
        if (Pending(report, "Уйти к точке сбора"))
            return steps + Escape(report);
        return steps + HeroHome(report, Gate);
    }
};

// The story followed from the screen alone wins: the tasks are done as their
// words ask (a click on Ivan, a frame, an order, the marked bunkers), and an
// order into a marked bunker after the trip to the base is carried out.
TEST(level01, FollowsTheStory) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level01", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Follower player;
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                                      [&](const Report& r) {
                                          const std::string steps = player.Answer(r);
                                          Trace(r, steps);
                                          return steps;
                                      },
                                      1500);
    ASSERT_TRUE(ended) << walk.Now.Text << walk.Recent() << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    walk.Play(Shot("level01-story"), 2);
    // Every task of the tutorial was done, each by what its text asks.
    for (const char* task : {"Выбрать Ивана", "Выбрать отряд", "Отдать приказ", "Занять бункер",
                             "Посадить солдат в бункер", "Дойти до базы", "Занять бункеры у ворот"})
        EXPECT_TRUE(Done(walk.Now, task)) << task << "\n" << walk.Now.Text;
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

// Defeat: the hero's squad, sent alone against the Chinese garrison at the
// base's gate before the base is reached, falls, and with it the match.
TEST(level01, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level01", 4, 10, 15);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const Squads start = FindSquads(walk.Now);
    ASSERT_EQ(start.Hero.size(), 2u) << walk.Now.Text;
    const auto answer = [&](const Report& report) {
        std::string steps = Screens(report);
        if (Pending(report, "Выбрать Ивана"))
            return steps + SelectHero(report);
        const std::vector<const Unit*> hero = Living(report, start.Hero);
        bool resting = false, near = false;
        for (const Unit* unit : hero) {
            resting |= unit->State == "Idle";
            near |= std::hypot(unit->X - 65711, unit->Z - 22700) < 2500;
        }
        if (!resting)
            return steps;
        const std::string frame = Frame(hero);
        if (frame.empty())
            return steps + SelectOrLook(report, hero);
        if (!near)
            return steps + ClearSelection + frame + "wait 2\n" +
                   OnMap("rclick", report, 65711, 22700);
        // Beside the bunker: on into the garrison's fire, the bunker's place
        // right-clicked on the minimap (its place on the screen may lie under
        // the HUD's panel, where a click is the interface's).
        return steps + ClearSelection + frame + "wait 2\n" + OnMap("rclick", report, 65711, 21145);
    };
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, answer, 600);
    ASSERT_TRUE(ended) << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::string log = walk.Game.Process->MainLog();
    EXPECT_NE(
        log.find("Match decided on level01: player 1 wins, through dead group <Ivan_main> (1)"),
        std::string::npos)
        << log;
    EXPECT_TRUE(Living(walk.Now, start.Hero).empty()) << walk.Now.Text;
    EXPECT_LE(LevelsAccessible(walk.Game.Dir), 1) << "nothing more opens";
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

} // namespace
