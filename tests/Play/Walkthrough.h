// The walkthroughs' driver: a campaign level played in the real program as a
// player plays it, a look (the state report) at a time. The test reads each
// look and answers with the steps a player would take before the next one:
// clicks, drag boxes, right clicks, keys, the minimap. Game time may be
// compressed (more ticks a frame, more logic steps a drawn frame); the
// simulation plays alike either way.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Game/App/Shell/PlayedGame.h"
#include "Support/TempFolder.h"

namespace Walk {

using namespace Play;

// A line of the report that starts with that text.
inline bool Holds(const Report& report, const std::string& start) {
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// The text after "HEAD " of the first line with that head ("" without one).
inline std::string Value(const Report& report, const std::string& head) {
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(head + " ", 0) == 0)
            return line.substr(head.size() + 1);
    return {};
}

// The texts of the numbered lines "HEAD K TEXT" ("message", "talk"), in order.
inline std::vector<std::string> Said(const Report& report, const std::string& head) {
    std::vector<std::string> said;
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(head + " ", 0) != 0)
            continue;
        const std::size_t index = line.find(' ');
        const std::size_t text = line.find(' ', index + 1);
        said.push_back(text == std::string::npos ? std::string() : line.substr(text + 1));
    }
    return said;
}

// The objective lines of the screen messages: "Новая задача: ..." and
// "Задача выполнена: ...", in the order the level showed them.
inline std::vector<std::string> ObjectiveLines(const Report& report) {
    std::vector<std::string> lines;
    for (const std::string& message : Said(report, "message"))
        if (message.rfind("Новая задача: ", 0) == 0 || message.rfind("Задача выполнена: ", 0) == 0)
            lines.push_back(message);
    return lines;
}

struct Objective {
    int Index = 0;
    bool Done = false;
    int Sx = -1, Sy = -1;
    std::string Name;
};

inline std::vector<Objective> Objectives(const Report& report) {
    std::vector<Objective> found;
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head != "objective")
            continue;
        Objective objective;
        int done = 0;
        in >> objective.Index >> done >> objective.Sx >> objective.Sy;
        objective.Done = done != 0;
        std::getline(in >> std::ws, objective.Name);
        found.push_back(objective);
    }
    return found;
}

// The minimap points of every marker of the objective with that index.
inline std::vector<std::pair<int, int>> Markers(const Report& report, int index) {
    std::vector<std::pair<int, int>> points;
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string head;
        int k = -1, x = -1, y = -1;
        if (in >> head >> k >> x >> y && head == "marker" && k == index)
            points.push_back({x, y});
    }
    return points;
}

// The world point under a point of the minimap (x, z; the ground's height
// is not shown there).
inline std::pair<float, float> FromMap(const Report& report, float sx, float sy) {
    return {(sx - report.MapLeft) / (report.MapRight - report.MapLeft) * report.WorldWidth,
            (1.0f - (sy - report.MapTop) / (report.MapBottom - report.MapTop)) * report.WorldDepth};
}

// 0 while the match runs, 1 on the victory screen, 2 on the defeat screen.
inline int Result(const Report& report) {
    return std::atoi(Value(report, "result").c_str());
}

inline float GameSeconds(const Report& report) {
    return float(std::atof(Value(report, "time").c_str()));
}

inline std::string Step(const char* step, float x, float y) {
    return std::string(step) + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) + "\n";
}

// A step at the minimap's point for a world point.
inline std::string OnMap(const char* step, const Report& report, float x, float z) {
    return Step(step, report.MapLeft + x / report.WorldWidth * (report.MapRight - report.MapLeft),
                report.MapTop +
                    (1.0f - z / report.WorldDepth) * (report.MapBottom - report.MapTop));
}

// A step at the minimap point of the first marker of the objective with that
// title ("" while it has none).
inline std::string OnTaskMarker(const char* step, const Report& report, const std::string& name) {
    for (const Objective& objective : Objectives(report))
        if (objective.Name == name && objective.Sx >= 0)
            return Step(step, float(objective.Sx), float(objective.Sy));
    return {};
}

// A drag box around units on the screen (empty when one of them is off it).
inline std::string Frame(const std::vector<const Unit*>& units) {
    if (units.empty())
        return {};
    float x0 = Width, y0 = Height, x1 = 0, y1 = 0;
    for (const Unit* unit : units) {
        if (!unit->OnScreen() || !InPlayArea(float(unit->Sx), float(unit->Sy)))
            return {};
        x0 = std::min(x0, float(unit->Sx) - 15);
        y0 = std::min(y0, float(unit->Sy) - 35);
        x1 = std::max(x1, float(unit->Sx) + 15);
        y1 = std::max(y1, float(unit->Sy) + 15);
    }
    return "drag " + std::to_string(int(x0)) + " " + std::to_string(int(y0)) + " " +
           std::to_string(int(x1)) + " " + std::to_string(int(y1)) + "\n";
}

// The player's units that take orders, the nearest to a point first.
inline std::vector<const Unit*> OwnUnits(const Report& report, float x, float z,
                                         float within = 1e9f) {
    std::vector<const Unit*> units;
    for (const Unit& unit : report.Units)
        if (unit.Commanded(0) && unit.Health > 0 && std::hypot(unit.X - x, unit.Z - z) <= within)
            units.push_back(&unit);
    std::sort(units.begin(), units.end(), [&](const Unit* a, const Unit* b) {
        return std::hypot(a->X - x, a->Z - z) < std::hypot(b->X - x, b->Z - z);
    });
    return units;
}

inline std::string NoDisplay() {
    return access("/usr/bin/xvfb-run", X_OK) == 0 ? "" : "xvfb-run is missing";
}

// The number of levels the profile saved as open, from the profile's settings
// the game wrote (Profiles/NAME/*.cfg; -1 when none was saved).
inline int LevelsAccessible(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() != ".cfg" ||
            it->path().parent_path().parent_path().filename() != "Profiles")
            continue;
        const std::string text = ReadWholeFile(it->path().string());
        const std::size_t at = text.find("g_numlevelsaccessible");
        const std::size_t equals = at == std::string::npos ? at : text.find('=', at);
        if (equals != std::string::npos)
            return std::atoi(text.c_str() + equals + 1);
    }
    return -1;
}

// The main log's line that names what decided the match ("" without one).
inline std::string Decided(const PlayedGame& game) {
    const std::string log = game.Process->MainLog();
    const std::size_t at = log.find("Match decided on ");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

// A level played a look at a time. The start passes the loading screen and
// the briefing with Return, sets the compression and takes the first look.
class Walkthrough {
public:
    // ticks: game ticks (1/60 s) a logic step; steps: logic steps a drawn
    // frame; frames: drawn frames between two looks.
    Walkthrough(const std::string& folder, const std::string& level, int ticks = 4, int steps = 5,
                int frames = 15)
        : Frames(frames), Game(folder, level, "walk-start.txt",
                               {{"LEVEL", level},
                                {"TICKS", std::to_string(ticks)},
                                {"STEPS", std::to_string(steps)}}) {
        if (Game.Started)
            Now = Game.Wait("look0.txt");
    }

    // A level reached through the menus (the skirmish screen): the program
    // starts with argument, and the start scenario of tests/Play/Scripts,
    // given TICKS, STEPS and values, ends with the first look and the steps
    // of orders0.txt, as walk-start.txt does.
    // variables: NAME=VALUE texts for the program's environment.
    Walkthrough(const std::string& folder, const std::string& argument, const std::string& start,
                std::map<std::string, std::string> values, int ticks, int steps, int frames,
                std::vector<std::string> variables = {})
        : Frames(frames), Game(folder, argument, start, WithCompression(values, ticks, steps),
                               PlayedGame::Picture::Cheap, std::move(variables)) {
        if (Game.Started)
            Now = Game.Wait("look0.txt");
    }

    // Plays the steps, then waits Frames drawn frames and looks again. False
    // when the program ended or stopped answering (Now is then empty).
    bool Play(const std::string& steps, int frames = -1) {
        Order(steps, frames);
        return Look();
    }

    // Play in two halves, for a test that drives two programs at once: the
    // steps given to the program, then the look they end with.
    void Order(const std::string& steps, int frames = -1) {
        const std::string next = "look" + std::to_string(++m_iLooks) + ".txt";
        const std::string text = steps + "wait " + std::to_string(frames < 0 ? Frames : frames) +
                                 "\nreport " + Game.Dir + "/" + next + "\nsteps " + Game.Dir +
                                 "/orders" + std::to_string(m_iLooks) + ".txt\n";
        WriteWhole(Game.Dir + "/orders" + std::to_string(m_iLooks - 1) + ".txt", text);
    }
    bool Look() {
        Now = Game.Wait("look" + std::to_string(m_iLooks) + ".txt");
        return !Now.Text.empty();
    }

    // Plays the steps the answer gives for each look until the condition
    // holds (true) or the game time passes the limit, the match ends or the
    // program stops (false).
    bool PlayUntil(const std::function<bool(const Report&)>& done,
                   const std::function<std::string(const Report&)>& answer, float seconds) {
        const float until = GameSeconds(Now) + seconds;
        while (!done(Now)) {
            if (Now.Text.empty() || Result(Now) != 0 || GameSeconds(Now) > until)
                return false;
            const std::string steps = answer(Now);
            m_Recent.push_back("t=" + std::to_string(int(GameSeconds(Now))) + ":\n" + steps);
            if (m_Recent.size() > 8)
                m_Recent.erase(m_Recent.begin());
            if (!Play(steps))
                return false;
        }
        return true;
    }

    // What the last looks of PlayUntil answered, and the tail of the game's
    // path log: where a failed walk stood still, what it was told to do.
    std::string Recent() const {
        std::string text = "last answers:\n";
        for (const std::string& answered : m_Recent)
            text += answered;
        const std::string path = ReadWholeFile(Game.Dir + "/state/veltara/path_log.txt");
        text += "path log (end):\n" + path.substr(path.size() > 3000 ? path.size() - 3000 : 0);
        return text;
    }

    // Ends the program with the console's quit; true when it ended with 0.
    bool Quit() {
        const std::string next = "orders" + std::to_string(m_iLooks) + ".txt";
        WriteWhole(Game.Dir + "/" + next, "quit\n");
        if (!WaitUntil([&] { return Game.Process->Poll() != VeltaraProcess::Running; },
                       std::chrono::seconds(60)))
            return false;
        return Game.Process->Poll() == 0;
    }

    // The drawn frames of a look besides its steps' and its wait's N: the
    // wait's last, two for the report, one for the steps that follow. (The
    // first look also holds the frame that set the logic steps, and one
    // logic step before.)
    static constexpr int FramesALook = 4;

    int Frames;
    PlayedGame Game;
    Report Now;

private:
    static std::map<std::string, std::string>
    WithCompression(std::map<std::string, std::string> values, int ticks, int steps) {
        values["TICKS"] = std::to_string(ticks);
        values["STEPS"] = std::to_string(steps);
        return values;
    }

    int m_iLooks = 0;
    std::vector<std::string> m_Recent;
};

// The player's minerals, its food and the food its units eat, from the
// report's line of player 0.
struct PlayerStock {
    int Minerals = 0, Food = 0, Used = 0;
};
inline PlayerStock StockOf(const Report& report) {
    PlayerStock stock;
    std::istringstream in(Value(report, "player 0"));
    int side = 0;
    in >> side >> stock.Minerals >> stock.Food >> stock.Used;
    return stock;
}
inline int Minerals(const Report& report) {
    return StockOf(report).Minerals;
}

// A building that stands finished (not being placed or put up).
inline bool Built(const Unit* unit) {
    return unit && unit->State != "Placing" && unit->State != "BAppear";
}

// A screenshot for whoever looks at the run, into the folder WALK_SHOTS
// names (none without it).
inline std::string Shot(const std::string& name) {
    const char* folder = std::getenv("WALK_SHOTS");
    return folder ? "shot " + std::string(folder) + "/" + name + "\nwait 2\n" : std::string();
}

// What a walk saw at a look, on stderr while WALKTHROUGH_TRACE is set: one
// line (game time, result, the player's units that take orders, the enemy's
// that move, the selection, the last objective line, the note); with
// WALKTHROUGH_TRACE=2 also every living unit, the messages, the talk and the
// report's player, objective, box, menu and minimap lines.
inline void Trace(const Report& r, const std::string& note = {}) {
    const char* trace = std::getenv("WALKTHROUGH_TRACE");
    if (!trace)
        return;
    int own = 0, enemy = 0;
    for (const Unit& u : r.Units) {
        own += u.Commanded(0) && u.Health > 0 ? 1 : 0;
        enemy += u.Player == 1 && u.Health > 0 && u.Movable() ? 1 : 0;
    }
    const std::vector<std::string> objectives = ObjectiveLines(r);
    std::fprintf(stderr, "t=%.0f result=%d own=%d enemy=%d sel[%s] %s | %s | %s\n", GameSeconds(r),
                 Result(r), own, enemy, Value(r, "selected").c_str(), Value(r, "state").c_str(),
                 objectives.empty() ? "" : objectives.back().c_str(), note.c_str());
    if (trace[0] != '2')
        return;
    for (const Unit& u : r.Units)
        if (u.Health > 0)
            std::fprintf(stderr, "  %d %s p%d (%.0f,%.0f) h%.0f %s s(%d,%d) k%d o%d t%d%s\n", u.Id,
                         u.Type.c_str(), u.Player, u.X, u.Z, u.Health, u.State.c_str(), u.Sx, u.Sy,
                         u.Kind, u.Owner, u.Target, r.Selected.count(u.Id) ? " sel" : "");
    for (const std::string& line : Said(r, "message"))
        std::fprintf(stderr, "  message %s\n", line.c_str());
    for (const std::string& line : Said(r, "talk"))
        std::fprintf(stderr, "  talk %s\n", line.c_str());
    std::istringstream lines(r.Text);
    for (std::string line; std::getline(lines, line);)
        for (const char* head : {"player ", "objective", "box", "menu", "minimap"})
            if (line.rfind(head, 0) == 0)
                std::fprintf(stderr, "  %s\n", line.c_str());
}

// The boxes that wait for the player answered, the in-game menu kept shut.
inline std::string CloseBoxes(const Report& r) {
    std::string steps;
    if (Holds(r, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(r, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

} // namespace Walk

// The play tests need a display: without one they fail under CI, else skip.
#define WALK_NEEDS_DISPLAY()                                                                       \
    if (const std::string reason = ::Walk::NoDisplay(); !reason.empty()) {                         \
        if (::Play::OnCi())                                                                        \
            FAIL() << reason << " (the play tests need it under CI)";                              \
        GTEST_SKIP() << reason;                                                                    \
    }
