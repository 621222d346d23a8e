// Mission 10 ("level10") played by a player's input in the real program.
// Won: a base with factories, battle tanks and riflemen, the tanks striking
// the Chinese base, then the force at the control points.
// Lost: the player idles; the Chinese computer player takes bunkers, attacks
// and destroys the Russian command centre, and the level is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Play/WalkthroughAssault.h"

namespace {

using namespace Walk;

// Where the player builds and where the force gathers.
constexpr float CentreX = 8000, CentreZ = 8000;

// The five control points, as the level places them.
constexpr float Points[][2] = {
    {55000, 55000}, {25000, 50000}, {50000, 25000}, {30000, 30000}, {40000, 44000}};

// The middle of the Chinese base.
constexpr float BaseX = 70000, BaseZ = 68000;

// The steps that select the whole army (Ctrl+A: the units in the bunkers
// stay there) with its walks attack walks, in which the units fight whatever
// they meet. The attack key is a switch: it sets every selected unit to the
// opposite of the first one's state. The units switched on so far are kept
// in on; the first of the selection is the first on the report's selected
// line after an earlier Ctrl+A (else the first of the player's units in the
// report's order, which is the selection's): pressed once when that one is
// off, twice when it is on.
std::string Army(const Report& r, std::set<int>& on) {
    std::vector<int> order;
    std::istringstream in(Value(r, "selected"));
    for (int id = 0; in >> id;)
        order.push_back(id);
    int own = 0, first = -1;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0) {
            ++own;
            if (first < 0)
                first = u.Id;
        }
    if (order.size() >= 3 && int(order.size()) * 2 >= own)
        first = order.front();
    std::string steps = "key ctrl+a\nwait 2\nkey a\nwait 2\n";
    if (on.count(first))
        steps += "key a\nwait 2\n";
    for (const Unit& u : r.Units)
        if (u.Player == 0 && u.Owner == 1 && u.Health > 0)
            on.insert(u.Id);
    return steps;
}

// Where the force gathers until it strikes, and the tanks it waits for.
constexpr float GatherX = 23000, GatherZ = 23000;

// How near the gathering place the Chinese are met while the force grows.
constexpr float HomeReach = 12000;
constexpr int StrikeTanks = 30;

// How near a Chinese building the force comes on attack walks before all
// are sent at the building itself (the walks stop at whatever they meet).
constexpr float StrikeReach = 9000;

// Logic steps a drawn frame while the force gathers (nothing to watch
// closely then).
constexpr int GatherSteps = 20;

// While the army walks at a building far off, the walk is ordered again only
// every third look: the same order to the same units is dropped as a
// repeated click anyway, and each costs some 13 drawn frames (new tanks join
// at the next).
constexpr int WalkEvery = 3;

// A look's wait, report and steps take four drawn frames, and run as many
// logic steps as the thirteen frames of a look at the rate the answer left
// (so the driver looks at the game as often as before) in a third of the
// drawn frames.
constexpr int LookFrames = 13, LookDrawn = 4;

// An answer's steps as the program is given them: the orders at their own
// rate (the given one unless they set another first), the look's wait at
// the rate they leave, scaled to its four frames. A key's release needs no
// two frames' wait before the next step: one does. rate: the rate the
// program runs at; left: the rate the answers last left (both kept from
// one answer to the next).
std::string Paced(std::string orders, int given, int& rate, int& left, long& drawn) {
    for (std::size_t at = 0; (at = orders.find("\nwait 2\n", at)) != std::string::npos; ++at) {
        const std::size_t begin = orders.rfind('\n', at - 1);
        if (orders.compare(begin == std::string::npos ? 0 : begin + 1, 4, "key ") == 0)
            orders.replace(at, 8, "\nwait 0\n");
    }
    for (std::size_t at = 0; (at = orders.find("logicsteps ", at)) != std::string::npos; ++at)
        if (at == 0 || orders[at - 1] == '\n')
            left = std::atoi(orders.c_str() + at + 11);
    // The answer's last rate is the look's, scaled.
    if (orders.size() > 1) {
        const std::size_t last = orders.rfind('\n', orders.size() - 2);
        const std::size_t from = last == std::string::npos ? 0 : last + 1;
        if (orders.compare(from, 11, "logicsteps ") == 0)
            orders.erase(from);
    }
    std::string out;
    if (!orders.empty() && orders.rfind("logicsteps ", 0) != 0 && rate != given)
        out = "logicsteps " + std::to_string(given) + "\n";
    out +=
        orders + "logicsteps " + std::to_string(std::max(1, left * LookFrames / LookDrawn)) + "\n";
    // The drawn frames, for the trace: a click three, a key and a report
    // two, a wait its count and one, anything else one (the steps' too,
    // besides the one drawn while the program waits for them).
    std::istringstream lines(out + "wait 0\nreport\nsteps\n");
    for (std::string line, name; std::getline(lines, line);) {
        std::istringstream in(line);
        int n = 0;
        in >> name >> n;
        drawn += name == "wait"                        ? n + 1
                 : name == "click" || name == "rclick" ? 3
                 : name == "drag"                      ? 5
                 : name == "key" || name == "report"   ? 2
                                                       : 1;
        if (name == "logicsteps")
            rate = n;
    }
    return out;
}

// The tank the factories make: the battle tank, whose shells do nearly all
// their 45 to a building. (The carrier's bullets do a tenth to a building's
// armour class, less its armour: some 4 a hit on the barracks, which the
// Chinese repair at 50 a second below 80%. Thirty-six carriers left it at
// 1,650 of 2,000 for half an hour.)
constexpr char TankKey = 't';
constexpr int TankPrice = 250;

// The power stations the player puts up (each feeds ten more tanks): the
// ground beside the base holds five besides the factories.
constexpr int Stations = 5;

// The factories the player puts up.
constexpr int Factories = 3;

// The minerals the player holds before a second factory (while a building
// follows the cursor the first makes nothing).
constexpr int SecondFactoryMinerals = 3000;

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

// Standing in one of the bunker's places: the men inside stand on a ring
// some 1,560 to 1,600 from its middle (the places' 2.5 cells, or 1.8 both
// ways), not on the bunker itself.
bool InPlaceOf(const Unit& u, const Unit& bunker) {
    const float d = std::hypot(u.X - bunker.X, u.Z - bunker.Z);
    return u.Kind == 1 && u.Health > 0 && u.Player == bunker.Player && d > 1500 && d < 1650;
}

// The player's units inside a bunker.
int GarrisonOf(const Report& r, const Unit& bunker) {
    int inside = 0;
    for (const Unit& u : r.Units)
        inside += InPlaceOf(u, bunker) ? 1 : 0;
    return inside;
}

// Standing in a bunker (the garrisons keep their points).
bool InGarrison(const Report& r, const Unit& unit) {
    for (int i = 0; i < 5; ++i)
        if (const Unit* b = PointBunker(r, i); b && InPlaceOf(unit, *b))
            return true;
    return false;
}

// The field force: the player's fighting units outside the bunkers.
Force FieldOf(const Report& r, float gx, float gz) {
    std::set<int> field;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0 && !InGarrison(r, u))
            field.insert(u.Id);
    return ForceOf(r, gx, gz, &field);
}

// The player: a power station, then a factory, set down beside the command
// centre (the camera over a place through the minimap, the building put
// there; four places no unit stands on tried a look), each factory framed as
// a group of its own (6 to 9) and battle tanks ordered from them while food
// and minerals last, more power stations (up to five) and factories (up to
// three) while the food holds the tanks back and the minerals pile up, the
// command centre as group 5 and riflemen from it while fewer than six are
// free. The army (Ctrl+A, its walks attack walks) meets the Chinese that come
// within 12,000 of the gathering place by the base until 30 tanks stand, then
// walks at the Chinese power station (their food: without it what they lose
// is not made again), then at the nearer of their command centre and
// barracks (the walk ordered again every third look), and, within 9,000, is
// sent at it (while it strikes, a building at home is put up only in a look
// after the army's orders: it takes the camera home). Once both fall, the
// control points not ours, the nearest to the force first (the Chinese take
// all five, and leave them empty, by the eighth minute; a point of ours
// counts without a garrison): the force waits 3,000
// short of an empty one, its tanks step back while any stands within 1,200
// and no rifleman is by the point (a rifleman kept from the bunker's side
// does not take it), one rifleman (his squad) is sent up alone over the
// minimap, then right-clicked at its middle and stands there while it
// changes side (a minute given to it before he is sent again).
//
// Taking the points while the force gathers does not hold: a captured bunker
// stays empty, and the Chinese took back the middle point within two
// minutes, even with a squad of three inside (the men inside stand on the
// places' ring, some 1,560 from the bunker's middle). Runs play alike: two
// runs of one build gave the same trace line for line.
//
// The strike leaves at 15 minutes with 30 tanks; their power station falls
// at 24, the factory at 32, the command centre at 33 and the barracks at 38
// (the base's task done); the points are ours at 46, 53, 57, 63 and 71
// minutes, when the level is won. Runs play alike also on two processors
// (taskset) and whatever the renderer's threads: every run gave the same
// trace line for line and the same end screen. (With 24 tanks and the walk
// ordered every look, the Chinese White Tiger destroyed the command centre
// at home, at 33 and at 38 minutes, in two runs; with a look's wait drawn in
// four frames but every input at the tick it had before, the game still
// parted from the one drawn in thirteen by the tenth minute: the logic is
// not the same at every count of logic steps a drawn frame.)
// (The fixed order before, 0, 4, 2, 3, 1, with the army stepping back onto
// the point again, held three points at the limit of 120 minutes; the
// nearest first with the step back taking the rifleman along won at 119.)
// The strike's shots (WALK_STRIKE_SHOTS beside WALK_SHOTS: they take the
// camera away every fifth look, while WALK_SHOTS alone keeps only the end's)
// change the game: runs with them parted from those without by the 27th
// minute.
// The game draws some 4,100 frames (the driver that won at 86 minutes drew
// some three times as many), some 230 to 270 s of processor time, nearly all
// of it in the software renderer (4 minutes of wall time pinned to two
// processors). While the flame tanks' scorch marks stayed for good, the
// fight at the Chinese base (some nine game minutes) cost up to a second of
// processor time a drawn frame, and the game some 900.
TEST(level10, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    // 40 ticks a drawn frame for the orders; a look's wait drawn in one
    // frame (Paced scales its logic steps).
    const int steps = 10;
    Walkthrough walk(folder.Path, "level10", 4, steps, 0);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    int placeTries = 0, stationTries = 0;
    float stationPause = 0, factoryPause = 0;
    int factoryTries = 0;
    bool armyOrdered = false;
    bool centreGrouped = false, strike = false;
    std::map<int, char> factoryKeys;
    int capture = -1;
    float captureOrdered = -1;
    int sentLooks = 0; // looks in a row that sent a rifleman up to a point
    int sweep = -1;
    std::set<int> attackOn;
    int shots = 0, backTurn = 0;
    std::size_t messagesSeen = 0;
    // The building the army last walked at, and the looks since.
    int walkGoal = -1, walkLooks = 0;
    const auto answer = [&](const Report& r) {
        std::string out = CloseBoxes(r);
        // The level's new screen messages, as they come.
        const std::vector<std::string> messages = Said(r, "message");
        for (; messagesSeen < messages.size(); ++messagesSeen)
            if (std::getenv("WALKTHROUGH_TRACE"))
                std::fprintf(stderr, "t=%.0f message: %s\n", GameSeconds(r),
                             messages[messagesSeen].c_str());
        std::string note;
        const Unit* centre = OwnOf(r, "RussianCC");
        const Unit* ps = OwnOf(r, "RussianPS");
        const PlayerStock stock = StockOf(r);
        int minerals = stock.Minerals, food = stock.Food, used = stock.Used;
        // The places that hold a building beside the base (a building
        // keeps ten cells, 6,250, from another; the rest of the ground
        // within 7,000 of the base's buildings is too steep or too near
        // one: runs that tried 24 places set buildings down on these eight
        // only, and each look of tries that all fail costs some 80 drawn
        // frames), tried in turn while the building follows the cursor:
        // the camera over the place (the minimap), the building set there.
        static const float at[][2] = {{8000, 15000},  {8000, 21500},  {14600, 15000},
                                      {20800, 14700}, {14400, 21300}, {8000, 27300},
                                      {21000, 9000},  {20000, 24000}};
        const auto place = [&](const Unit* building, char key) -> std::string {
            std::string clicks = "logicsteps 2\n";
            if (!building)
                clicks += Step("click", float(centre->Sx), float(centre->Sy)) + "wait 2\nkey " +
                          key + "\nwait 2\n";
            // Four of the places that no unit stands on (one in the way
            // keeps the building on the cursor), one after another: once
            // the building is down, the clicks that follow are plain clicks
            // on the ground.
            for (int tries = 0, i = 0; tries < 4 && i < int(std::size(at)); ++i) {
                const auto& q = at[placeTries++ % std::size(at)];
                bool clear = true;
                for (const Unit& u : r.Units)
                    clear &= u.Health <= 0 || (building && u.Id == building->Id) ||
                             std::hypot(u.X - q[0], u.Z - q[1]) > 1600;
                if (!clear)
                    continue;
                ++tries;
                clicks += OnMap("click", r, q[0], q[1]) + "wait 2\nmove 424 312\nwait 2\n" +
                          "click 424 312\nwait 2\n";
            }
            return clicks + OnMap("click", r, CentreX, CentreZ) + "wait 2\nlogicsteps " +
                   std::to_string(steps) + "\n";
        };
        const auto trace = [&](const std::string& what) {
            std::string points;
            for (int i = 0; i < 5; ++i)
                if (const Unit* b = PointBunker(r, i))
                    points +=
                        " p" + std::to_string(b->Player) + "/" + std::to_string(GarrisonOf(r, *b));
            // The Chinese base's buildings and their health.
            std::string base;
            for (const Unit& u : r.Units)
                if (u.Player == 1 && u.Health > 0 &&
                    (u.Type == "ChineseCC" || u.Type == "ChineseBarrack" || u.Type == "ChinesePS"))
                    base += " " + u.Type.substr(7) + "/" + std::to_string(int(u.Health));
            Trace(r, what + " |" + points + " |" + base + " min " + std::to_string(minerals) +
                         " food " + std::to_string(used) + "/" + std::to_string(food));
        };
        // The base: a power station (twenty more food), then the factories,
        // all beside the command centre; each factory finished becomes a
        // group of its own (6, 7, 8).
        if (!centre) {
            trace("no command centre");
            return out;
        }
        if (!ps || ps->State == "Placing") {
            if (!OnPlayArea(*centre) && !ps)
                return out + OnMap("click", r, centre->X, centre->Z) + "wait 2\n";
            trace("power station " + Value(r, "cursor"));
            return out + place(ps, 'p');
        }
        int tanks = 0;
        for (const Unit& u : r.Units)
            tanks += u.Commanded(0) && u.Kind == 2 && u.Health > 0 ? 1 : 0;
        std::vector<const Unit*> factories;
        const Unit* placingFactory = nullptr;
        for (const Unit& u : r.Units)
            if (u.Player == 0 && u.Type == "RussianFactory" && u.Health > 0) {
                factories.push_back(&u);
                placingFactory = u.State == "Placing" ? &u : placingFactory;
            }
        for (auto it = factoryKeys.begin(); it != factoryKeys.end();) {
            const Unit* f = r.Find(it->first);
            it = f && f->Health > 0 && f->Type == "RussianFactory" ? std::next(it)
                                                                   : factoryKeys.erase(it);
        }
        // A factory that finds no place in a round of the places is given
        // up for a while, as a power station is.
        if (!placingFactory)
            factoryTries = 0;
        if (factoryTries >= int(std::size(at)) / 4) {
            factoryTries = 0;
            factoryPause = GameSeconds(r) + 150;
            return out + "key escape\nwait 2\n";
        }
        // While the army strikes, a building is put up only in a look after
        // the army was given its orders (putting one up takes the camera
        // home, and the army's orders near its goal need the camera there).
        const bool armyLook = strike && !armyOrdered;
        armyOrdered = false;
        if (placingFactory ||
            (int(factories.size()) < Factories && GameSeconds(r) > factoryPause && !armyLook &&
             (factories.empty() ? minerals >= 600
                                : minerals >= SecondFactoryMinerals && tanks >= 10) &&
             stationTries <= 0)) {
            if (!OnPlayArea(*centre) && !placingFactory)
                return out + OnMap("click", r, centre->X, centre->Z) + "wait 2\n";
            ++factoryTries;
            trace("factory " + std::to_string(factories.size()) + " " + Value(r, "cursor"));
            return out + place(placingFactory, 'f');
        }
        for (const Unit* f : factories) {
            if (!Built(f) || factoryKeys.count(f->Id))
                continue;
            // The first of the groups 6 to 9 that no standing factory holds
            // (a factory lost frees its group for the next one).
            char key = 0;
            for (char free = '6'; free <= '9' && !key; ++free)
                if (std::none_of(factoryKeys.begin(), factoryKeys.end(),
                                 [free](const auto& held) { return held.second == free; }))
                    key = free;
            if (!key)
                continue;
            if (!OnPlayArea(*f))
                return out + OnMap("click", r, f->X, f->Z) + "wait 2\n";
            factoryKeys[f->Id] = key;
            return out + Step("click", float(f->Sx), float(f->Sy)) + "wait 2\nkey ctrl+" + key +
                   "\nwait 2\n";
        }
        // Tanks while the food and minerals allow (the queue holds five).
        // (Not while a building follows the cursor: the keys would go to it.)
        bool building = false;
        for (const Unit& u : r.Units)
            building |= u.Player == 0 && u.State == "Placing";
        for (const auto& [id, key] : factoryKeys) {
            const Unit* f = r.Find(id);
            if (building || !f || f->State != "Idle" || used + 2 > food || minerals < TankPrice)
                continue;
            out += std::string("key ") + key + "\nwait 2\n";
            const int n = std::min({5, (food - used) / 2, minerals / TankPrice});
            for (int i = 0; i < n; ++i)
                out += std::string("key ") + TankKey + "\nwait 2\n";
            used += 2 * n;
            minerals -= TankPrice * n;
            note += "tanks; ";
        }
        // More power stations while the food holds the tanks back.
        int stations = 0;
        const Unit* placing = nullptr;
        for (const Unit& u : r.Units)
            if (u.Player == 0 && u.Type == "RussianPS" && u.Health > 0) {
                ++stations;
                placing = u.State == "Placing" ? &u : placing;
            }
        // Set down (or given up): the tries begin again.
        if (!placing)
            stationTries = 0;
        // A station that finds no place in a round of the places is given
        // up for a while (Escape drops the building from the cursor).
        if (stationTries >= int(std::size(at)) / 4) {
            stationTries = 0;
            stationPause = GameSeconds(r) + 120;
            return out + "key escape\nwait 2\n";
        }
        if (!factoryKeys.empty() && GameSeconds(r) > stationPause && note.empty() &&
            (placing || !armyLook) &&
            (placing || (stations < Stations && minerals >= 950 && used + 4 > food))) {
            if (!OnPlayArea(*centre) && !placing)
                return out + OnMap("click", r, centre->X, centre->Z) + "wait 2\n";
            ++stationTries;
            trace("power station " + std::to_string(stations + (placing ? 0 : 1)) + " at " +
                  std::to_string(placeTries % std::size(at)));
            return out + place(placing, 'p');
        }
        // Riflemen from the command centre (group 5) while few are free.
        int riflemen = 0;
        for (const Unit& u : r.Units)
            riflemen += u.Commanded(0) && u.Kind == 1 && u.Health > 0 && !InGarrison(r, u) ? 1 : 0;
        if (!centreGrouped && centre && OnPlayArea(*centre)) {
            centreGrouped = true;
            out += Step("click", float(centre->Sx), float(centre->Sy)) +
                   "wait 2\nkey ctrl+5\nwait 2\n";
        } else if (!centreGrouped && centre) {
            return out + OnMap("click", r, centre->X, centre->Z) + "wait 2\n";
        }
        if (centreGrouped && centre && centre->State == "Idle" && riflemen < 6 &&
            used + 1 <= food && minerals >= 150) {
            out += "key 5\nwait 2\nkey r\nwait 2\nkey r\nwait 2\n";
            note += "riflemen; ";
        }
        // The goal: while the force grows, the Chinese that come near the
        // base; then the Chinese command centre and barracks; then the
        // control points, the nearest to the force first.
        const Unit* goal = nullptr;
        if (!strike && tanks >= StrikeTanks)
            strike = true;
        bool based = false;
        for (const Unit& u : r.Units)
            based |= u.Player == 1 && u.Health > 0 &&
                     (u.Type == "ChineseCC" || u.Type == "ChineseBarrack");
        if (!strike) {
            float best = HomeReach;
            for (const Unit& u : r.Units)
                if (u.Player == 1 && u.Health > 0 && u.Movable()) {
                    const float d = std::hypot(u.X - GatherX, u.Z - GatherZ);
                    if (d < best) {
                        best = d;
                        goal = &u;
                    }
                }
        } else if (based) {
            float best = 1e9f;
            const Force f0 = FieldOf(r, BaseX, BaseZ);
            // Their power station first: without it their food is the
            // command centre's, and the army they lose is not made again
            // (the army standing on its place keeps it from being put up
            // again).
            for (const Unit& u : r.Units)
                if (u.Player == 1 && u.Health > 0 &&
                    (u.Type == "ChineseCC" || u.Type == "ChineseBarrack" ||
                     u.Type == "ChinesePS")) {
                    const float d =
                        std::hypot(u.X - f0.X, u.Z - f0.Z) - (u.Type == "ChinesePS" ? 1e5f : 0);
                    if (d < best) {
                        best = d;
                        goal = &u;
                    }
                }
        } else {
            // The points not ours, the nearest to the force first (kept
            // until ours: the force's middle moves as it walks).
            const Force f0 = FieldOf(r, BaseX, BaseZ);
            float best = 1e9f;
            const Unit* next = nullptr;
            for (int i = 0; i < 5; ++i)
                if (const Unit* b = PointBunker(r, i); b && b->Player != 0) {
                    if (b->Id == sweep) {
                        goal = b;
                        break;
                    }
                    const float d = std::hypot(b->X - f0.X, b->Z - f0.Z);
                    if (d < best) {
                        best = d;
                        next = b;
                    }
                }
            goal = goal ? goal : next;
            sweep = goal ? goal->Id : -1;
        }
        const Force f = goal ? FieldOf(r, goal->X, goal->Z) : FieldOf(r, GatherX, GatherZ);
        if (f.Units.empty()) {
            trace(note + "no force");
            return out;
        }
        if (!goal) {
            // The force waits by the base.
            if (std::hypot(f.X - GatherX, f.Z - GatherZ) > 3000)
                out += Army(r, attackOn) + OnMap("rclick", r, GatherX, GatherZ);
            out += "logicsteps " + std::to_string(GatherSteps) + "\n";
            trace(note + "gathering: " + std::to_string(tanks) + " tanks");
            return out;
        }
        const auto select = [&] { return Army(r, attackOn); };
        const bool bunker = goal->Kind == 4;
        const bool structure = goal->Kind == 3;
        const int garrison = bunker ? GarrisonOf(r, *goal) : 0;
        const bool ours = bunker && goal->Player == 0;
        const float away = std::hypot(f.X - goal->X, f.Z - goal->Z);
        // Enemies about the force, outside the bunkers.
        const Unit* foe = nullptr;
        {
            float nearest = 2200;
            for (const Unit& u : r.Units) {
                if (u.Player != 1 || u.Health <= 0 || !u.Movable() || InGarrison(r, u))
                    continue;
                const float d = std::hypot(u.X - f.X, u.Z - f.Z);
                if (d < nearest) {
                    nearest = d;
                    foe = &u;
                }
            }
        }
        note += goal->Type + " h" + std::to_string(int(goal->Health)) + " p" +
                std::to_string(goal->Player) + " in " + std::to_string(garrison) + " away " +
                std::to_string(int(away));
        int aiming = 0;
        for (const Unit* u : f.Units)
            aiming += u->Target == goal->Id ? 1 : 0;
        const bool capturing = bunker && (garrison == 0 || ours) && capture == goal->Id &&
                               GameSeconds(r) < captureOrdered + 60;
        // The place 3,000 back toward home, a little aside by turns: the
        // same order again to the same units at the same place is dropped
        // as a repeated click, and what stood in the way stays where it is.
        const float back = 3000 / std::max(1.0f, std::hypot(goal->X - CentreX, goal->Z - CentreZ));
        const float aside = ++backTurn % 2 ? 400.0f : -400.0f;
        const float backX =
            goal->X + (CentreX - goal->X) * back + (CentreZ - goal->Z) * back * aside / 3000;
        const float backZ =
            goal->Z + (CentreZ - goal->Z) * back - (CentreX - goal->X) * back * aside / 3000;
        // A point of the goal's picture clear of the units about it.
        float cx = float(goal->Sx), cy = float(goal->Sy), clear = -1;
        for (const auto& d :
             {std::pair{0.0f, 0.0f}, std::pair{0.0f, -25.0f}, std::pair{-22.0f, -12.0f},
              std::pair{22.0f, -12.0f}, std::pair{0.0f, 12.0f}}) {
            float nearest = 1e9f;
            for (const Unit& u : r.Units)
                if (u.Id != goal->Id && u.Health > 0 && u.OnScreen())
                    nearest = std::min(nearest, std::hypot(float(u.Sx) - goal->Sx - d.first,
                                                           float(u.Sy) - goal->Sy - d.second));
            if (clear >= 14.0f)
                break;
            if (nearest > clear) {
                clear = nearest;
                cx = float(goal->Sx) + d.first;
                cy = float(goal->Sy) + d.second;
            }
        }
        if (capturing) {
            note += " capturing";
            armyOrdered = true;
        } else if (foe && !structure) {
            // (The Chinese buildings are walked at: the attack walks fight
            // whatever they meet.)
            note += " foe " + foe->Type;
            if (!OnPlayArea(*foe))
                out += OnMap("click", r, foe->X, foe->Z) + "wait 2\n";
            else
                out += select() + Step("rclick", float(foe->Sx), float(foe->Sy));
        } else if (bunker && garrison == 0 && !ours) {
            // An empty point: a rifleman takes it, standing by it while it
            // changes side. He must reach its side, which the tanks about
            // it keep him from: the force waits 3,000 short (and steps back
            // when its tanks stand within 1,200, unless a rifleman stands
            // within 1,500: the army's order would take him off the point
            // he is taking), the rifleman is sent up alone over the minimap,
            // then, beside it, clicked on it.
            const Unit* rifleman = nullptr;
            float rd = 1e9f;
            int crowd = 0;
            for (const Unit& u : r.Units) {
                if (!u.Commanded(0) || u.Health <= 0)
                    continue;
                const float d = std::hypot(u.X - goal->X, u.Z - goal->Z);
                crowd += u.Kind == 2 && d < 1200 ? 1 : 0;
                if (u.Kind == 1 && !InGarrison(r, u) && d < rd) {
                    rd = d;
                    rifleman = &u;
                }
            }
            if (away > 5000) {
                const float part = (away - 3000) / away;
                armyOrdered = true;
                out +=
                    select() +
                    OnMap("rclick", r, f.X + (goal->X - f.X) * part, f.Z + (goal->Z - f.Z) * part) +
                    "logicsteps " + std::to_string(steps) + "\n";
            } else if ((crowd > 0 || clear < 10 || sentLooks >= 3) && rd > 1500) {
                // (Also when the rifleman sent up stays short of it: the
                // force waiting on his way keeps him off.)
                out += select() + OnMap("rclick", r, backX, backZ) + "wait 1\n";
                note += " stepping back";
                armyOrdered = true;
                sentLooks = 0;
            } else if (!rifleman) {
                // Every rifleman sits in a point taken before (the one who
                // takes a point goes in with his squad once it is ours) and
                // the food holds no more: the men of the point of ours
                // nearest the goal are let out (it counts without a
                // garrison), the bunker clicked and told to unload.
                const Unit* held = nullptr;
                for (int i = 0; i < 5; ++i)
                    if (const Unit* b = PointBunker(r, i);
                        b && b->Player == 0 && GarrisonOf(r, *b) > 0 &&
                        (!held || std::hypot(b->X - goal->X, b->Z - goal->Z) <
                                      std::hypot(held->X - goal->X, held->Z - goal->Z)))
                        held = b;
                if (held && !OnPlayArea(*held))
                    out += OnMap("click", r, held->X, held->Z) + "wait 2\n";
                else if (held)
                    out +=
                        Step("click", float(held->Sx), float(held->Sy)) + "wait 2\nkey u\nwait 2\n";
                note += held ? " letting a garrison out" : " no rifleman";
                armyOrdered = true;
            } else if (rd > 1500 && !OnPlayArea(*rifleman)) {
                out += OnMap("click", r, rifleman->X, rifleman->Z) + "wait 2\n";
            } else if (rd > 1500) {
                out += "logicsteps 2\n" + Step("click", float(rifleman->Sx), float(rifleman->Sy)) +
                       "wait 2\n" + OnMap("rclick", r, goal->X, goal->Z) + "wait 1\nlogicsteps " +
                       std::to_string(steps) + "\n";
                note += " rifleman sent";
                ++sentLooks;
                armyOrdered = true;
            } else if (!OnPlayArea(*goal)) {
                out += OnMap("click", r, goal->X, goal->Z) + "wait 2\n";
            } else if (!OnPlayArea(*rifleman)) {
                out += OnMap("click", r, rifleman->X, rifleman->Z) + "wait 2\n";
            } else {
                // A step aside first: the same order again to the same
                // units at the same place is taken for a repeated click and
                // dropped.
                out += "logicsteps 2\n" + Step("click", float(rifleman->Sx), float(rifleman->Sy)) +
                       "wait 2\n" + Step("rclick", float(rifleman->Sx), float(rifleman->Sy) + 30) +
                       "wait 1\n" + Step("rclick", cx, cy) + "wait 1\nlogicsteps " +
                       std::to_string(steps) + "\n";
                capture = goal->Id;
                captureOrdered = GameSeconds(r);
                armyOrdered = true;
                note += " capture";
            }
        } else if (away > (structure ? StrikeReach : 3500)) {
            // Buildings: the attack walk goes to the building itself.
            const float part = bunker ? (away - 2500) / away : 1.0f;
            armyOrdered = true;
            if (structure && walkGoal == goal->Id && ++walkLooks % WalkEvery != 0) {
                note += " walking";
            } else {
                walkGoal = structure ? goal->Id : -1;
                walkLooks = 0;
                out += select() + OnMap("rclick", r, f.X + (goal->X - f.X) * part,
                                        f.Z + (goal->Z - f.Z) * part);
            }
        } else if (!OnPlayArea(*goal) || std::abs(goal->Sx - 400) > 220 || goal->Sy < 150 ||
                   goal->Sy > 320) {
            out += OnMap("click", r, goal->X, goal->Z) + "wait 2\n";
        } else if (!bunker && aiming * 2 >= int(f.Units.size())) {
            note += " fighting " + std::to_string(aiming);
            armyOrdered = true;
        } else if (bunker && !ours && garrison > 0 && aiming * 2 >= int(f.Units.size())) {
            note += " shooting at the garrison";
        } else {
            if (!bunker || (!ours && garrison > 0)) {
                armyOrdered = true;
                out += "logicsteps 2\n" + select() + Step("rclick", cx, cy) +
                       "wait 1\nlogicsteps " + std::to_string(steps) + "\n";
            }
        }
        if (std::getenv("WALK_STRIKE_SHOTS") && strike && ++shots % 5 == 0)
            out += OnMap("click", r, f.X, f.Z) + "wait 2\n" +
                   Shot("strike-" + std::to_string(int(GameSeconds(r))) + ".bmp");
        trace(note + " | force " + std::to_string(f.Units.size()) + " tanks " +
              std::to_string(tanks) + " riflemen " + std::to_string(riflemen) + " at " +
              std::to_string(int(f.X)) + "," + std::to_string(int(f.Z)));
        return out;
    };
    int rate = steps, left = steps;
    long drawn = 0;
    const auto paced = [&](const Report& r) {
        const std::string out = Paced(answer(r), steps, rate, left, drawn);
        if (std::getenv("WALKTHROUGH_TRACE"))
            std::fprintf(stderr, "t=%.0f drawn frames %ld\n", GameSeconds(r), drawn);
        return out;
    };
    // Three hours of game time: the win has come between 100 and over 120
    // minutes as small changes of the game moved the strike's and the
    // captures' course (each control point several capture tries).
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, paced, 10800);
    ASSERT_TRUE(ended) << GameSeconds(walk.Now) << " s\n" << walk.Now.Text;
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Shot("level10-won.bmp"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    // The four tasks of the start, the points' done as the last, and between
    // them the base's done and, when the army's walks happen to destroy them
    // (before the base or after it), the factory's or the helipad's.
    const std::vector<std::string> tasks = ObjectiveLines(walk.Now);
    const std::vector<std::string> start = {"Новая задача: Удержать все контрольные точки",
                                            "Новая задача: Уничтожить китайскую базу",
                                            "Новая задача: Уничтожить китайский завод",
                                            "Новая задача: Уничтожить вертолётную площадку"};
    ASSERT_GE(tasks.size(), 6u) << walk.Now.Text;
    EXPECT_EQ(std::vector<std::string>(tasks.begin(), tasks.begin() + 4), start);
    EXPECT_EQ(tasks.back(), "Задача выполнена: Удержать все контрольные точки");
    const std::vector<std::string> between(tasks.begin() + 4, tasks.end() - 1);
    EXPECT_EQ(
        std::count(between.begin(), between.end(), "Задача выполнена: Уничтожить китайскую базу"),
        1);
    for (const std::string& task : between)
        EXPECT_TRUE(task == "Задача выполнена: Уничтожить китайскую базу" ||
                    task == "Задача выполнена: Уничтожить китайский завод" ||
                    task == "Задача выполнена: Уничтожить вертолётную площадку")
            << task;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    ASSERT_GE(talk.size(), 2u);
    EXPECT_EQ(talk[talk.size() - 2], "База китайцев разрушена, точки удержаны. Победа!");
    EXPECT_EQ(talk.back(), "Задание выполнено.");
    EXPECT_EQ(Decided(walk.Game),
              "Match decided on level10: player 0 wins, through timed event <Victory> (1)");
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 11);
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
