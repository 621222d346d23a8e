// level07 walked through in the real program. Won: the player sends a team to each of the five
// control points at once (the riflemen spread over the map to the nearest points, the landed force
// to the last one, by the north-eastern leaders; the fourth point's team walks around a white
// tiger's patrol), takes the first point only once the second and third are held (each capture
// restarts the countdown for the next, and points held already count at once), then hunts the two
// great Qorrs with the landed force. Lost: the player does nothing and the countdown to the first
// point runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// 80 ticks (4/3 s of game time) a drawn frame, 4 a logic step; a look every
// 11 frames (some 15 s) while the player waits.
constexpr int Ticks = 4, Steps = 20, Frames = 7;

struct Spot {
    float X, Z;
};

// The control points in the order the story asks for them.
constexpr Spot Points[5] = {
    {15697, 15886}, {31966, 27344}, {46145, 6853}, {68713, 24570}, {61467, 46195}};
// Where the first point's team waits: north of it, out of sight of its
// Chinese guard.
constexpr Spot FirstWaiting = {15697, 17000};
// The line that starts the countdown to the first point.
const std::string CountdownLine = "Время пошло. Берите точку, пока не поздно.";
// The fourth point's team walks east along the middle of the map, where a
// white tiger patrols 40000-44000 by 22000-26000 (others 52000-56000 by
// 30000-34000 and 60000-64000 by 16000-20000): it passes north of that
// patrol, out of the tigers' sight.
constexpr Spot FourthWay = {42000, 29000};
// The two great Qorrs.
constexpr Spot Leaders = {64300, 52000};

const Unit* Bunker(const Report& report, int point) {
    for (const Unit& unit : report.Units)
        if (unit.Type == "NeutralBunker" &&
            std::hypot(unit.X - Points[point].X, unit.Z - Points[point].Z) < 200)
            return &unit;
    return nullptr;
}

bool Held(const Report& report, int point) {
    const Unit* bunker = Bunker(report, point);
    return bunker && bunker->Player == 0;
}

// The player's units that walk to one point and take it.
struct Team {
    const char* Name;
    Spot From; // where its units stand at the start
    float Within;
    int Point;
    std::vector<int> Ids;
    bool Sent = false;
    float Ordered = -1;  // game time of its order into the bunker
    Spot Via = {0, 0};   // a place on the way, around a danger (none at 0, 0)
    bool Passed = false; // through its place on the way
};

// Where the team waits short of its bunker: a click on it must find the
// bunker, not one of the team standing on it. (The first team waits out of
// sight of the point's Chinese guard.)
Spot Goal(const Team& team) {
    if (team.Point == 0)
        return FirstWaiting;
    const Spot point = Points[team.Point];
    const float away = std::hypot(team.From.X - point.X, team.From.Z - point.Z);
    return {point.X + (team.From.X - point.X) * 1000 / away,
            point.Z + (team.From.Z - point.Z) * 1000 / away};
}

std::vector<const Unit*> Members(const Report& report, const Team& team) {
    std::vector<const Unit*> members;
    for (int id : team.Ids)
        if (const Unit* unit = report.Find(id); unit && unit->Health > 0)
            members.push_back(unit);
    return members;
}

Spot Middle(const std::vector<const Unit*>& units) {
    Spot middle{0, 0};
    for (const Unit* unit : units) {
        middle.X += unit->X / float(units.size());
        middle.Z += unit->Z / float(units.size());
    }
    return middle;
}

std::vector<const Unit*> Visible(const std::vector<const Unit*>& units) {
    std::vector<const Unit*> visible;
    for (const Unit* unit : units)
        if (unit->OnScreen() && InPlayArea(float(unit->Sx), float(unit->Sy)))
            visible.push_back(unit);
    return visible;
}

// The steps that close what waits for the player: a message box, the menu.
std::string Answer(const Report& report) {
    std::string steps;
    if (Holds(report, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(report, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

class Player {
public:
    explicit Player(Walkthrough& walk) : Walk(walk) {}

    // The camera over the point (a click on the minimap), and a short look.
    bool Look(Spot at) {
        return Walk.Play(Answer(Walk.Now) + OnMap("click", Walk.Now, at.X, at.Z), 1);
    }

    // The units framed, then the order: a right click on the minimap point,
    // or on a unit on the screen (the nearest to the point of that type).
    // With kept, the units the frame took are kept there: those it missed,
    // off the screen far from the rest, are left behind, as a player leaves
    // stragglers.
    bool Order(const std::vector<const Unit*>& units, Spot to, const char* onType = nullptr,
               std::vector<int>* kept = nullptr) {
        const std::vector<int> ids = IdsOf(units);
        // The camera over the units, or between them and their target.
        const Spot middle = Middle(units);
        if (!Look(onType ? Spot{(middle.X + to.X) / 2, (middle.Z + to.Z) / 2} : middle))
            return false;
        std::vector<const Unit*> now;
        for (int id : ids)
            if (const Unit* unit = Walk.Now.Find(id); unit && unit->Health > 0)
                now.push_back(unit);
        const std::string frame = Frame(Visible(now));
        if (frame.empty())
            return false;
        // The frame and the click take a few drawn frames: they run at two
        // logic steps a frame, so that the game does not run on meanwhile.
        const std::string back = "logicsteps " + std::to_string(Steps) + "\n";
        if (!Walk.Play("logicsteps 2\n" + frame, 0))
            return false;
        std::vector<int> selected;
        for (int id : ids)
            if (Walk.Now.Selected.count(id) > 0)
                selected.push_back(id);
        const bool framed = !selected.empty();
        if (framed && kept)
            *kept = selected;
        std::string steps;
        if (onType) {
            const Unit* target = nullptr;
            for (const Unit& unit : Walk.Now.Units)
                if (unit.Type == onType && unit.Health > 0 && unit.OnScreen() &&
                    InPlayArea(float(unit.Sx), float(unit.Sy)) &&
                    (!target || std::hypot(unit.X - to.X, unit.Z - to.Z) <
                                    std::hypot(target->X - to.X, target->Z - to.Z)))
                    target = &unit;
            if (target)
                steps = Step("rclick", float(target->Sx), float(target->Sy));
        } else {
            steps = OnMap("rclick", Walk.Now, to.X, to.Z);
        }
        if (std::getenv("WALKTHROUGH_TRACE"))
            std::fprintf(stderr, "  order %zu of %zu to %.0f,%.0f %s: %s\n", selected.size(),
                         ids.size(), to.X, to.Z, onType ? onType : "",
                         framed && !steps.empty() ? "given" : "missed");
        if (!framed || steps.empty()) {
            Walk.Play(back, 0);
            return false;
        }
        return Walk.Play(steps + back, 0);
    }

    static std::vector<int> IdsOf(const std::vector<const Unit*>& units) {
        std::vector<int> ids;
        for (const Unit* unit : units)
            ids.push_back(unit->Id);
        return ids;
    }

    Walkthrough& Walk;
};

TEST(level07, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level07", Ticks, Steps, Frames);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Player player(walk);

    // The opening camera path takes the screen until the force has landed.
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return GameSeconds(r) > 24; }, Answer, 60))
        << walk.Game.Logs();
    // The longest walks first.
    std::vector<Team> teams = {{"fourth", {11400, 24000}, 1000, 3, {}},
                               {"force", {19000, 62000}, 6000, 4, {}},
                               {"third", {24600, 8000}, 1500, 2, {}},
                               {"second", {11400, 22000}, 1000, 1, {}},
                               {"first", {8400, 14000}, 1500, 0, {}}};
    for (Team& team : teams) {
        for (const Unit& unit : walk.Now.Units)
            if (unit.Commanded(0) &&
                std::hypot(unit.X - team.From.X, unit.Z - team.From.Z) < team.Within)
                team.Ids.push_back(unit.Id);
        ASSERT_FALSE(team.Ids.empty()) << team.Name;
    }
    teams[0].Via = FourthWay;
    Team& force = teams[1];

    float countdown = -1;
    bool hunting = false;
    auto tick = [&]() -> bool {
        const Report& now = walk.Now;
        if (std::getenv("WALKTHROUGH_TRACE")) {
            std::fprintf(stderr, "t=%.0f countdown=%.0f held=%d%d%d%d%d", GameSeconds(now),
                         countdown, Held(now, 0), Held(now, 1), Held(now, 2), Held(now, 3),
                         Held(now, 4));
            for (const Team& team : teams) {
                const auto members = Members(now, team);
                float health = 0;
                for (const Unit* unit : members)
                    health += unit->Health;
                const Spot at = members.empty() ? Spot{0, 0} : Middle(members);
                std::fprintf(stderr, " | %s %zu h%.0f at %.0f,%.0f", team.Name, members.size(),
                             health, at.X, at.Z);
            }
            std::fprintf(stderr, "\n");
        }
        const std::vector<std::string> talk = Said(now, "talk");
        if (countdown < 0 && std::find(talk.begin(), talk.end(), CountdownLine) != talk.end())
            countdown = GameSeconds(now);
        // A team at its place on the way goes on once no other team waits
        // for an order: the first point's countdown leaves no time to lose.
        Team* onward = nullptr;
        for (Team& team : teams) {
            const auto members = Members(now, team);
            if (members.empty() || Held(now, team.Point))
                continue;
            const Spot point = Points[team.Point];
            const Spot goal = Goal(team);
            const bool around = team.Via.X > 0 && !team.Passed;
            if (!team.Sent) {
                if (team.Passed) {
                    onward = onward ? onward : &team;
                    continue;
                }
                team.Sent = player.Order(members, around ? team.Via : goal, nullptr, &team.Ids);
                return true;
            }
            if (around) {
                const Spot at = Middle(members);
                if (std::hypot(at.X - team.Via.X, at.Z - team.Via.Z) < 1500) {
                    team.Passed = true;
                    team.Sent = false;
                }
                continue;
            }
            const float seconds = GameSeconds(now);
            if (team.Ordered >= 0) {
                // Not taken: back to the waiting place, and again.
                if (seconds > team.Ordered + 30) {
                    team.Sent = false;
                    team.Ordered = -1;
                }
                continue;
            }
            // Arrived: each unit there or standing, or the team's middle near
            // (some of a large team may fight on at the bunker's guard).
            const Spot at = Middle(members);
            bool arrived = true, idle = true;
            for (const Unit* unit : members) {
                arrived &=
                    unit->State == "Idle" || std::hypot(unit->X - goal.X, unit->Z - goal.Z) < 1000;
                idle &= unit->State == "Idle";
            }
            arrived |= std::hypot(at.X - goal.X, at.Z - goal.Z) < 2000;
            // Stopped far short (a fight on the way ends the walk): on again.
            if (idle && std::hypot(at.X - goal.X, at.Z - goal.Z) > 3000) {
                team.Sent = player.Order(members, goal, nullptr, &team.Ids);
                return true;
            }
            const bool time = team.Point != 0 || (Held(now, 1) && Held(now, 2)) ||
                              (countdown > 0 && seconds > countdown + 180);
            if (arrived && time) {
                if (player.Order(members, point, "NeutralBunker"))
                    team.Ordered = GameSeconds(walk.Now);
                return true;
            }
        }
        if (onward) {
            onward->Sent =
                player.Order(Members(now, *onward), Goal(*onward), nullptr, &onward->Ids);
            return true;
        }
        if (Held(now, 4))
            hunting = true;
        if (hunting) {
            const Unit* leader = nullptr;
            for (const Unit& unit : now.Units)
                if (unit.Type == "ChineseGreatQorr" && unit.Health > 0)
                    leader = &unit;
            const auto members = Members(now, force);
            if (leader && !members.empty()) {
                const Spot at = Middle(members);
                const Spot qorr{leader->X, leader->Z};
                if (std::hypot(at.X - qorr.X, at.Z - qorr.Z) > 3000)
                    player.Order(members, qorr);
                else
                    player.Order(members, qorr, "ChineseGreatQorr");
                return walk.Play(Answer(walk.Now), 3);
            }
        }
        return walk.Play(Answer(now));
    };
    while (Result(walk.Now) == 0 && GameSeconds(walk.Now) < 900)
        if (!tick() && walk.Now.Text.empty())
            break;
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_EQ(Result(walk.Now), 1) << GameSeconds(walk.Now) << " s\n" << walk.Now.Text;
    // Each capture gives the next point; the leaders' objective comes on the
    // way to the last one, and the main objective is done last. The leaders
    // fall whenever the force finds them once their objective is given:
    // before the fourth point is taken as well as after the fifth.
    std::vector<std::string> lines = ObjectiveLines(walk.Now);
    const auto given = std::find(lines.begin(), lines.end(), "Новая задача: Уничтожить Корров");
    const auto killed =
        std::find(lines.begin(), lines.end(), "Задача выполнена: Уничтожить Корров");
    ASSERT_NE(killed, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_LT(given, killed) << ::testing::PrintToString(lines);
    lines.erase(killed);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Новая задача: Удержать контрольные точки", "Новая задача: Захватить точку 1",
                  "Задача выполнена: Захватить точку 1", "Новая задача: Захватить точку 2",
                  "Задача выполнена: Захватить точку 2", "Новая задача: Захватить точку 3",
                  "Задача выполнена: Захватить точку 3", "Новая задача: Захватить точку 4",
                  "Новая задача: Уничтожить Корров", "Задача выполнена: Захватить точку 4",
                  "Новая задача: Захватить точку 5", "Задача выполнена: Захватить точку 5",
                  "Задача выполнена: Удержать контрольные точки"}));
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Все точки наши, Корры мертвы!"), talk.end());
    walk.Play(Shot("level07-won"), 2);
    EXPECT_TRUE(walk.Quit());
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 8);
}

TEST(level07, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    // Nothing to order: long looks.
    Walkthrough walk(folder.Path, "level07", Ticks, Steps, 26);
    ASSERT_TRUE(walk.Game.Started);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    // The force lands and the countdown starts; the player takes no point.
    walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, Answer, 420);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2);
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), CountdownLine), talk.end());
    EXPECT_EQ(ObjectiveLines(walk.Now),
              (std::vector<std::string>{"Новая задача: Удержать контрольные точки",
                                        "Новая задача: Захватить точку 1"}));
    // Five minutes of countdown from its start, and the five seconds of Lose.
    EXPECT_GT(GameSeconds(walk.Now), 300);
    EXPECT_TRUE(walk.Quit());
    const std::string log = walk.Game.Process->MainLog();
    EXPECT_NE(log.find("Match decided on level07: player 1 wins, through timed event <Lose> (5)"),
              std::string::npos)
        << log;
    // The profile keeps level08 closed.
    EXPECT_LT(LevelsAccessible(walk.Game.Dir), 8);
}

} // namespace
