// An army's walk from one target to the next, for the walkthroughs of the
// missions that are won by destroying things (levels 11 to 14): the player
// selects the army (Ctrl+A), sends it over the minimap while the target is
// far, brings the camera over it when near and right-clicks the target on the
// screen. Also the trace of a look, the answers to what waits for the player
// and the end screen's screenshot.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Walkthrough.h"

namespace Walk {

// Boxes that wait for the player are answered, the in-game menu closed.
inline std::string Answer(const Report& report) {
    std::string steps;
    if (Holds(report, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(report, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

// A unit to destroy, found at the start by its type and place.
struct Target {
    const char* Type;
    float X, Z;
};

// The id of the unit of that type nearest the point within 600 (-1 for
// none), one not taken yet.
inline int Find(const Report& report, const Target& target, const std::vector<int>& taken = {}) {
    int id = -1;
    float nearest = 600;
    for (const Unit& unit : report.Units) {
        const float d = std::hypot(unit.X - target.X, unit.Z - target.Z);
        if (unit.Type == target.Type && unit.Health > 0 && d < nearest &&
            std::find(taken.begin(), taken.end(), unit.Id) == taken.end()) {
            nearest = d;
            id = unit.Id;
        }
    }
    return id;
}

inline bool Alive(const Report& report, int id) {
    const Unit* unit = report.Find(id);
    return unit && unit->Health > 0;
}

// A load id is used again once its unit is gone (units the game makes later
// take the ids of the dead): the target stands while its id names a living
// unit of its type and of the Chinese side.
inline const Unit* Standing(const Report& report, int id, const Target& target) {
    const Unit* unit = report.Find(id);
    return unit && unit->Health > 0 && unit->Player == 1 && unit->Type == target.Type ? unit
                                                                                      : nullptr;
}

// The units that fight: the player's that take orders but the hero (who must
// live), the civilians and the sappers.
inline bool Fights(const Unit& unit) {
    return unit.Type != "RussianIvan" && unit.Type != "RussianCivil" && unit.Type != "RussianTech";
}

// The middle of the player's fighting units (the half nearest the target, so
// that stragglers do not hold the army back).
inline bool ArmyMiddle(const Report& report, float x, float z, float& mx, float& mz) {
    std::vector<const Unit*> units;
    for (const Unit* unit : OwnUnits(report, x, z))
        if (Fights(*unit))
            units.push_back(unit);
    if (units.empty())
        return false;
    units.resize((units.size() + 1) / 2);
    mx = mz = 0;
    for (const Unit* unit : units) {
        mx += unit->X / float(units.size());
        mz += unit->Z / float(units.size());
    }
    return true;
}

// The steps of one look against a unit: while it is far, the whole army
// (Ctrl+A) to a point short of it over the minimap; when near, the camera
// over it and each fighting unit on the screen clicked and sent at it on its
// own (an order to many spreads them over a wide formation around the
// target, most of them out of reach). The clicks run at two logic steps a
// drawn frame, so that the game does not run on meanwhile.
inline std::string Assault(const Report& report, const Unit& target, int steps = 10) {
    std::string out = Answer(report);
    float x = 0, z = 0;
    if (!ArmyMiddle(report, target.X, target.Z, x, z))
        return out;
    const float away = std::hypot(x - target.X, z - target.Z);
    if (away > 3200) {
        const float part = (away - 2500) / away;
        return out + "key ctrl+a\nwait 2\n" +
               OnMap("rclick", report, x + (target.X - x) * part, z + (target.Z - z) * part);
    }
    if (!target.OnScreen() || !InPlayArea(float(target.Sx), float(target.Sy)))
        return out + OnMap("click", report, target.X, target.Z) + "wait 2\n";
    out += "logicsteps 2\n";
    int sent = 0;
    for (const Unit* unit : OwnUnits(report, target.X, target.Z)) {
        if (!Fights(*unit) || !unit->OnScreen() || !InPlayArea(float(unit->Sx), float(unit->Sy)))
            continue;
        out += Step("click", float(unit->Sx), float(unit->Sy)) + "wait 1\n" +
               Step("rclick", float(target.Sx), float(target.Sy));
        if (++sent == 8)
            break;
    }
    return out + "logicsteps " + std::to_string(steps) + "\n";
}

// A strike force kept as a control group: its units by id (Ctrl+A would take
// along the hero, whose death loses the mission, and units meant to stay).
struct Squad {
    std::vector<int> Ids;
    char Key = '1';

    // Its living units that still take the player's orders.
    std::vector<const Unit*> Alive(const Report& report) const {
        std::vector<const Unit*> units;
        for (int id : Ids)
            if (const Unit* unit = report.Find(id);
                unit && unit->Health > 0 && unit->Commanded(0) && Fights(*unit))
                units.push_back(unit);
        return units;
    }

    // The middle of the half of its units nearest the point (stragglers do
    // not hold it back); false when none lives.
    bool Middle(const Report& report, float x, float z, float& mx, float& mz) const {
        std::vector<const Unit*> near = Alive(report);
        if (near.empty())
            return false;
        std::sort(near.begin(), near.end(), [&](const Unit* a, const Unit* b) {
            return std::hypot(a->X - x, a->Z - z) < std::hypot(b->X - x, b->Z - z);
        });
        near.resize((near.size() + 1) / 2);
        mx = mz = 0;
        for (const Unit* unit : near) {
            mx += unit->X / float(near.size());
            mz += unit->Z / float(near.size());
        }
        return true;
    }

    // The steps that send the group to a place over the minimap.
    std::string GoTo(const Report& report, float x, float z) const {
        return "key " + std::string(1, Key) + "\nwait 2\n" + OnMap("rclick", report, x, z);
    }
};

// Makes the squad's units its control group: each clicked on the screen
// while the game nearly stands (the camera brought over it first), Ctrl with
// the key for the first and Shift for the others. A click that selects more
// (a second click on a unit of the same type soon after selects all of that
// type in view) is taken whole while it holds only the squad's units. False
// when a unit could not be taken in six tries or the program stopped.
inline bool Enlist(Walkthrough& walk, const Squad& squad, int steps) {
    const std::string key(1, squad.Key);
    const std::set<int> all(squad.Ids.begin(), squad.Ids.end());
    std::set<int> taken;
    if (!walk.Play(Answer(walk.Now) + "logicsteps 1\n", 2))
        return false;
    for (int id : squad.Ids) {
        for (int tries = 0; tries < 6 && !taken.count(id); ++tries) {
            const Unit* unit = walk.Now.Find(id);
            if (!unit)
                return false;
            if (!unit->OnScreen() || !InPlayArea(float(unit->Sx), float(unit->Sy))) {
                if (!walk.Play(OnMap("click", walk.Now, unit->X, unit->Z) + "wait 2\n", 2))
                    return false;
                continue;
            }
            if (!walk.Play(Step("click", float(unit->Sx), float(unit->Sy)) + "wait 2\n", 2))
                return false;
            const std::set<int> chosen = walk.Now.Selected;
            if (!chosen.count(id) ||
                !std::includes(all.begin(), all.end(), chosen.begin(), chosen.end()))
                continue;
            if (!walk.Play("key " + std::string(taken.empty() ? "ctrl+" : "shift+") + key +
                               "\nwait 2\n",
                           2))
                return false;
            taken.insert(chosen.begin(), chosen.end());
        }
        if (!taken.count(id))
            return false;
    }
    return walk.Play("key " + key + "\nwait 2\nlogicsteps " + std::to_string(steps) + "\n", 2) &&
           walk.Now.Selected == all;
}

// The steps of one look against a unit, as Assault does for the whole army,
// with the squad's group in place of Ctrl+A: the group over the minimap
// while far, then each of its units on the screen sent at the target on its
// own.
inline std::string Strike(const Report& report, const Squad& squad, const Unit& target, int steps) {
    std::string out = Answer(report);
    float x = 0, z = 0;
    if (!squad.Middle(report, target.X, target.Z, x, z))
        return out;
    const float away = std::hypot(x - target.X, z - target.Z);
    if (away > 3200) {
        const float part = (away - 1500) / away;
        return out + squad.GoTo(report, x + (target.X - x) * part, z + (target.Z - z) * part);
    }
    if (!target.OnScreen() || !InPlayArea(float(target.Sx), float(target.Sy)))
        return out + OnMap("click", report, target.X, target.Z) + "wait 2\n";
    out += "logicsteps 2\n";
    int sent = 0;
    for (const Unit* unit : squad.Alive(report)) {
        if (!unit->OnScreen() || !InPlayArea(float(unit->Sx), float(unit->Sy)))
            continue;
        out += Step("click", float(unit->Sx), float(unit->Sy)) + "wait 1\n" +
               Step("rclick", float(target.Sx), float(target.Sy));
        ++sent;
    }
    // None in view: the whole group at it.
    if (sent == 0)
        out += "key " + std::string(1, squad.Key) + "\nwait 1\n" +
               Step("rclick", float(target.Sx), float(target.Sy));
    return out + "logicsteps " + std::to_string(steps) + "\n";
}

// The steps of one look that send one unit alone (the hero) at the enemies
// about a point: the camera over it and a click on it until it alone is
// selected, then a right click on the minimap while the nearest enemy is far,
// on the enemy itself when near.
inline std::string Alone(const Report& report, int id, float x, float z) {
    std::string steps = Answer(report);
    const Unit* unit = report.Find(id);
    if (!unit || unit->Health <= 0)
        return steps;
    if (report.Selected != std::set<int>{id}) {
        if (!unit->OnScreen() || !InPlayArea(float(unit->Sx), float(unit->Sy)))
            return steps + OnMap("click", report, unit->X, unit->Z) + "wait 2\n";
        return steps + Step("click", float(unit->Sx), float(unit->Sy)) + "wait 2\n";
    }
    const Unit* enemy = nullptr;
    for (const Unit& other : report.Units)
        if (other.Player == 1 && other.Health > 0 && (other.Kind == 1 || other.Kind == 2) &&
            (!enemy ||
             std::hypot(other.X - x, other.Z - z) < std::hypot(enemy->X - x, enemy->Z - z)))
            enemy = &other;
    if (!enemy)
        return steps;
    if (std::hypot(unit->X - enemy->X, unit->Z - enemy->Z) > 2500)
        return steps + OnMap("rclick", report, enemy->X, enemy->Z);
    if (!enemy->OnScreen() || !InPlayArea(float(enemy->Sx), float(enemy->Sy)))
        return steps + OnMap("click", report, enemy->X, enemy->Z) + "wait 2\n";
    return steps + Step("rclick", float(enemy->Sx), float(enemy->Sy));
}

} // namespace Walk
