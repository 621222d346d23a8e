// Mission 01, the tutorial, played in the real program as a player plays it:
// the hero selected, the squad framed, the hero's squad walked to the bunker
// the story marks, everybody to the base, the bunker at the gate taken and
// garrisoned, the assault held off and the escape to the gathering point
// (Won); and the hero's squad sent alone against the Chinese who hold the
// other bunker at the gate, until it falls (Lost).
#include <gtest/gtest.h>

#include <cmath>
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

// The screen point of an objective's minimap marker.
std::string OnMarker(const char* step, const Report& report, const std::string& name) {
    const std::vector<Objective> objectives = Objectives(report);
    const Objective* task = Task(objectives, name);
    if (!task || task->Sx < 0)
        return {};
    return Step(step, float(task->Sx), float(task->Sy));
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

struct Player01 {
    Squads Start;
    std::vector<int> Garrison; // the two who garrison the bunker at the gate

    // The bunker at the gate that the base's squads garrison (the other
    // one the Chinese hold from the start).
    static const Unit* GateBunker(const Report& report) {
        for (const Unit& unit : report.Units)
            if (unit.Kind == 4 && std::hypot(unit.X - 56461.0f, unit.Z - 16698.0f) < 100.0f)
                return &unit;
        return nullptr;
    }

    std::string Garrisoning(const Report& report) {
        const Unit* bunker = GateBunker(report);
        if (!bunker)
            return {};
        if (Garrison.empty()) {
            const std::vector<const Unit*> near = OwnUnits(report, bunker->X, bunker->Z, 6000);
            for (const Unit* unit : near)
                if (unit->Kind == 1 && Garrison.size() < 2)
                    Garrison.push_back(unit->Id);
        }
        if (!bunker->OnScreen())
            return OnMap("click", report, bunker->X, bunker->Z) + "wait 2\n";
        std::vector<const Unit*> outside;
        for (const Unit* unit : Living(report, Garrison))
            if (unit->OnScreen())
                outside.push_back(unit);
        const std::string frame = Frame(outside);
        if (outside.empty() || frame.empty())
            return {};
        // Under the fog of war a click finds no bunker: first near enough to
        // see it, a little more than half the way there.
        const Unit& lead = *outside.front();
        if (std::hypot(lead.X - bunker->X, lead.Z - bunker->Z) > 1300.0f) {
            if (lead.State != "Idle")
                return {};
            return ClearSelection + frame + "wait 2\n" +
                   Step("rclick", float(lead.Sx) + 0.6f * float(bunker->Sx - lead.Sx),
                        float(lead.Sy) + 0.6f * float(bunker->Sy - lead.Sy));
        }
        for (const Unit* unit : outside)
            if (unit->State != "Idle")
                return {};
        // The first arrival takes the neutral bunker over; once it is the
        // player's, a second order sends them in (a move between the two:
        // the same order again would be taken for a double click).
        const std::string enter = Step("rclick", float(bunker->Sx), float(bunker->Sy));
        if (bunker->Player != 0)
            return ClearSelection + frame + "wait 2\n" + enter;
        return ClearSelection + frame + "wait 2\n" + Beside(lead) + "wait 1\n" + enter;
    }

    std::string Answer(const Report& report) {
        std::string steps = Screens(report);
        if (Pending(report, "Выбрать Ивана"))
            return steps + "key ctrl+a\nwait 2\n";
        if (Pending(report, "Выбрать отряд"))
            return steps + SelectOrLook(report, Living(report, Start.Framed));
        if (Pending(report, "Отдать приказ"))
            return steps + "key ctrl+a\nwait 2\n";
        if (Pending(report, "Посадить солдат в бункер")) {
            const std::vector<const Unit*> hero = Living(report, Start.Hero);
            const std::string frame = Frame(hero);
            if (frame.empty())
                return steps + SelectOrLook(report, hero);
            return steps + ClearSelection + frame + "wait 2\n" +
                   OnMarker("rclick", report, "Посадить солдат в бункер");
        }
        if (!Done(report, "Дойти до базы")) {
            if (!Done(report, "Посадить солдат в бункер"))
                return steps;
            return steps + "key ctrl+a\nwait 2\n" + OnMap("rclick", report, 50700, 36000);
        }
        if (Pending(report, "Занять бункеры у ворот"))
            return steps + Garrisoning(report);
        if (Pending(report, "Уйти к точке сбора"))
            return steps + "key ctrl+a\nwait 2\n" +
                   OnMarker("rclick", report, "Уйти к точке сбора");
        return steps;
    }
};

TEST(level01, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level01", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Player01 player;
    player.Start = FindSquads(walk.Now);
    ASSERT_EQ(player.Start.Framed.size(), 3u) << walk.Now.Text;
    ASSERT_EQ(player.Start.Hero.size(), 2u) << walk.Now.Text;
    const bool ended = walk.PlayUntil([](const Report& r) { return Result(r) != 0; },
                                      [&](const Report& r) { return player.Answer(r); }, 800);
    ASSERT_TRUE(ended) << walk.Now.Text << walk.Game.Logs();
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
        "Задача выполнена: Занять бункер",
        "Задача выполнена: Отдать приказ",
        "Новая задача: Посадить солдат в бункер",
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
            return steps + "key ctrl+a\nwait 2\n";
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
