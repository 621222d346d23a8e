// The real program played under xvfb-run for the play tests: its own XDG
// folders, a small window with sound on (or the test's settings), a script of tests/Play/Scripts
// whose $NAMEs are filled in, and the state reports it writes, parsed.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Support/VeltaraProcess.h"

namespace Play {

namespace fs = std::filesystem;

constexpr int Width = 800, Height = 600; // the smallest window the settings allow

inline bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Written whole under another name first: the game polls for the file.
inline void WriteWhole(const std::string& path, const std::string& text) {
    {
        std::ofstream file(path + ".part", std::ios::binary | std::ios::trunc);
        file << text;
    }
    fs::rename(path + ".part", path);
}

struct Unit {
    int Id = 0, Player = -1, Sx = -1, Sy = -1, Target = -1, Kind = 0;
    int Owner = 1; // 2: the mission's, not the player's to command
    std::string Type, State;
    float X = 0, Y = 0, Z = 0, Health = 0;
    bool OnScreen() const { return Sx >= 0 && Sy >= 0; }
    bool Movable() const { return Kind == 1 || Kind == 2; }
    // The player's own unit that takes orders.
    bool Commanded(int player) const { return Player == player && Owner == 1 && Movable(); }
};

struct Report {
    std::string Text;
    std::vector<Unit> Units;
    std::set<int> Selected;
    std::set<int> Blinking; // the units the story makes blink
    bool Ground = false;
    float GroundX = 0, GroundY = 0, GroundZ = 0;
    float MapLeft = 0, MapTop = 0, MapRight = 0, MapBottom = 0, WorldWidth = 0, WorldDepth = 0;

    const Unit* Find(int id) const {
        for (const Unit& unit : Units)
            if (unit.Id == id)
                return &unit;
        return nullptr;
    }
};

inline Report Parse(const std::string& text) {
    Report report;
    report.Text = text;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head == "unit") {
            Unit u;
            in >> u.Id >> u.Type >> u.Player >> u.X >> u.Y >> u.Z >> u.Health >> u.State >> u.Sx >>
                u.Sy >> u.Target >> u.Kind >> u.Owner;
            report.Units.push_back(u);
        } else if (head == "selected") {
            int id = 0;
            while (in >> id)
                report.Selected.insert(id);
        } else if (head == "blinking") {
            int id = 0;
            while (in >> id)
                report.Blinking.insert(id);
        } else if (head == "cursor") {
            float x = 0, y = 0;
            in >> x >> y;
            report.Ground =
                static_cast<bool>(in >> report.GroundX >> report.GroundY >> report.GroundZ);
        } else if (head == "minimap") {
            in >> report.MapLeft >> report.MapTop >> report.MapRight >> report.MapBottom >>
                report.WorldWidth >> report.WorldDepth;
        }
    }
    return report;
}

// Clear of the screen edges (which scroll the camera) and of the interface
// at the bottom.
inline bool InPlayArea(float x, float y) {
    return x > 0.08f * Width && x < 0.92f * Width && y > 0.12f * Height && y < 0.62f * Height;
}

inline float ScreenDistance(const Unit& unit, float x, float y) {
    return std::hypot(float(unit.Sx) - x, float(unit.Sy) - y);
}

// The program under xvfb-run (a VeltaraProcess in its own process group), with
// the test's XDG folders, settings and start script (a scenario of
// tests/Play/Scripts).
class PlayedGame {
public:
    // What the game draws: the whole frame at the build's settings, or the
    // cheapest picture, for scenarios whose claim is not the picture.
    enum class Picture { Full, Cheap };
    PlayedGame(const std::string& folder, const std::string& level, const std::string& start,
               std::map<std::string, std::string> values = {}, Picture picture = Picture::Cheap,
               std::vector<std::string> variables = {},
               std::map<std::string, std::string> settings = {})
        : Dir(folder) {
        fs::create_directories(Dir + "/config/veltara");
        fs::create_directories(Dir + "/runtime");
        // The build's settings in a small window, sound and music on.
        std::map<std::string, std::string> changed = {{"r_screenwidth", std::to_string(Width)},
                                                      {"r_screenheight", std::to_string(Height)},
                                                      {"r_usewindowed", "1"},
                                                      {"r_autodetectsettings", "0"},
                                                      {"s_soundenable", "1"},
                                                      {"s_musicenable", "1"},
                                                      {"e_logosenable", "0"}};
        if (picture == Picture::Cheap) {
            changed = CheapSettings();
            // And the software renderer's cheapest texture filter (the nearest
            // texel, no blend between mipmap levels): about a fifth less of the
            // game's processor time. What a frame draws, and the state report,
            // stay.
            variables.push_back(CheapFiltering());
        }
        // The test's own settings over those (another window, sound off).
        for (auto& [name, value] : settings)
            changed[name] = value;
        WriteWhole(Dir + "/config/veltara/default.cfg", SettingsWith(changed));
        Write(start, "start-script.txt", std::move(values));

        // xvfb-run gives the program a display with GLX, as a player's desktop;
        // a shell on the way tells the test which display (XDisplay), so
        // that it can give the program input as the X server's own.
        variables.insert(variables.begin(), "VELTARA_SCRIPT=" + Dir + "/start-script.txt");
        Process = std::make_unique<VeltaraProcess>(
            Dir, VeltaraLaunch{std::move(variables),
                               {level},
                               {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "/bin/sh",
                                "-c",
                                "echo \"DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY\" > \"$0\"; "
                                "exec \"$@\"",
                                Dir + "/display.txt"},
                               true});
        Started = Process->Started;
    }
    ~PlayedGame() {
        // The script ends with "quit"; the exit status is not judged here.
        if (Started)
            WaitUntil([this] { return Process->Poll() != VeltaraProcess::Running; },
                      std::chrono::seconds(120));
    }
    PlayedGame(const PlayedGame&) = delete;
    PlayedGame& operator=(const PlayedGame&) = delete;

    // A scenario's script with its $NAMEs filled in, as the file the game
    // waits for.
    void Write(const std::string& scenario, const std::string& file,
               std::map<std::string, std::string> values) {
        std::string text =
            ReadWholeFile(std::string(ORVANE_TEST_DATA) + "/Play/Scripts/" + scenario);
        ASSERT_FALSE(text.empty()) << scenario;
        values["DIR"] = Dir;
        for (const auto& [name, value] : values)
            for (std::size_t at; (at = text.find("$" + name)) != std::string::npos;)
                text.replace(at, name.size() + 1, value);
        WriteWhole(Dir + "/" + file, text);
    }

    // The report the script writes under that name; an empty one when the
    // program ended or took too long.
    Report Wait(const std::string& name) {
        const std::string path = Dir + "/" + name;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(600); // a hang guard
        while (!fs::exists(path)) {
            if (std::chrono::steady_clock::now() > until ||
                Process->Poll() != VeltaraProcess::Running)
                return {};
            // The game stands still until the answer comes: look often.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Parse(ReadWholeFile(path));
    }

    // "DISPLAY=:N XAUTHORITY=PATH" of the program's X server, once it started
    // ("" until then).
    std::string XDisplay() const {
        std::string line = ReadWholeFile(Dir + "/display.txt");
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }

    std::string Logs() const {
        return "main log:\n" + ReadWholeFile(Dir + "/state/veltara/main_log.txt") + "\nstderr:\n" +
               ReadWholeFile(Dir + "/stderr.txt");
    }
    bool DrewWithOpenGL() const {
        return ReadWholeFile(Dir + "/state/veltara/engine_log.log").find("No OpenGL device") ==
               std::string::npos;
    }

    std::string Dir;
    std::unique_ptr<VeltaraProcess> Process; // killed with its X server at the end
    bool Started = false;
};

inline std::map<std::string, std::string> Point(float x, float y) {
    return {{"X", std::to_string(int(x))}, {"Y", std::to_string(int(y))}};
}

} // namespace Play
