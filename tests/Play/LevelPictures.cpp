// What a player sees of each level: the real program started as a first start
// starts it (detected settings, sound on), then again on the level with the
// HUD off (no icons, rings or bars drawn over the units), at its opening and
// after ten minutes of game time. Every own unit on screen must stand out
// from the ground around it, and the 3D view must stay lit. One CTest entry a
// level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Shell/PlayedGame.h"
#include "Support/TempFolder.h"

namespace {

using namespace Play;

constexpr const char* Display = "-screen 0 1024x768x24";

struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb; // top row first

    const std::uint8_t* At(int x, int y) const {
        return &Rgb[(std::size_t(y) * std::size_t(Width) + std::size_t(x)) * 3];
    }
};

// The engine's screenshots: uncompressed BMP, 24 or 32 bits, either row order.
Picture ReadBMP(const std::string& path) {
    Picture picture;
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return picture;
    const std::uint32_t offset = u32(10);
    const auto width = std::int32_t(u32(18)), height = std::int32_t(u32(22));
    const int bits = bytes[28] | bytes[29] << 8;
    if (width <= 0 || height == 0 || (bits != 24 && bits != 32) || u32(30) != 0)
        return picture;
    const int rows = std::abs(height);
    const std::size_t stride = (std::size_t(width) * std::size_t(bits / 8) + 3) / 4 * 4;
    if (offset + stride * std::size_t(rows) > bytes.size())
        return picture;
    picture.Width = width;
    picture.Height = rows;
    picture.Rgb.resize(std::size_t(width) * std::size_t(rows) * 3);
    for (int y = 0; y < rows; ++y) {
        const std::size_t row = offset + stride * std::size_t(height > 0 ? rows - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bgr = &bytes[row + std::size_t(x) * std::size_t(bits / 8)];
            std::uint8_t* rgb = &picture.Rgb[(std::size_t(y) * std::size_t(width) + x) * 3];
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    return picture;
}

// The 3D view's band, clear of the interface's top bar and bottom panels.
bool InView(const Picture& picture, int y) {
    return y > picture.Height * 0.08 && y < picture.Height * 0.70;
}

double MeanLuminance(const Picture& picture) {
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < picture.Height; y += 2) {
        if (!InView(picture, y))
            continue;
        for (int x = 0; x < picture.Width; x += 2) {
            const std::uint8_t* p = picture.At(x, y);
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            ++count;
        }
    }
    return count ? sum / double(count) : 0.0;
}

double Distance(const std::uint8_t* a, const std::array<int, 3>& b) {
    return std::sqrt(double((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                            (a[2] - b[2]) * (a[2] - b[2])));
}

// A unit stands out when a few pixels at its screen point differ clearly from
// the ground around it (the middle colour of a ring 14 to 20 pixels out).
bool StandsOut(const Picture& picture, int x, int y) {
    std::vector<std::array<int, 3>> ring;
    for (int dy = -20; dy <= 20; dy += 2)
        for (int dx = -20; dx <= 20; dx += 2) {
            const double r = std::hypot(dx, dy);
            if (r < 14 || r > 20 || x + dx < 0 || y + dy < 0 || x + dx >= picture.Width ||
                y + dy >= picture.Height)
                continue;
            const std::uint8_t* p = picture.At(x + dx, y + dy);
            ring.push_back({p[0], p[1], p[2]});
        }
    if (ring.empty())
        return false;
    std::array<int, 3> ground{};
    for (int c = 0; c < 3; ++c) {
        std::vector<int> channel;
        for (const auto& p : ring)
            channel.push_back(p[std::size_t(c)]);
        std::nth_element(channel.begin(), channel.begin() + channel.size() / 2, channel.end());
        ground[std::size_t(c)] = channel[channel.size() / 2];
    }
    int differing = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < picture.Width && y + dy < picture.Height &&
                Distance(picture.At(x + dx, y + dy), ground) > 60.0)
                ++differing;
    return differing >= 6;
}

struct Look {
    int OnScreen = 0;
    std::vector<std::string> Unseen;
};

// The player's own units whose point lies in the view, and those of them
// that cannot be told from the ground.
Look LookAt(const Picture& picture, const Report& report) {
    Look look;
    for (const Unit& unit : report.Units) {
        if (unit.Player != 0 || unit.Health <= 0 || !unit.OnScreen() || unit.Sx >= picture.Width ||
            !InView(picture, unit.Sy))
            continue;
        ++look.OnScreen;
        if (!StandsOut(picture, unit.Sx, unit.Sy))
            look.Unseen.push_back(unit.Type + " " + std::to_string(unit.Id) + " at " +
                                  std::to_string(unit.Sx) + "," + std::to_string(unit.Sy));
    }
    return look;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string ShotOf(const std::string& dir, const std::string& prefix) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".bmp")
            return entry.path().string();
    }
    return {};
}

// The program under xvfb-run with the folder's XDG folders and a script.
bool RunGame(const std::string& dir, const std::string& script, const std::string& level,
             std::chrono::seconds limit) {
    std::vector<std::string> arguments;
    if (!level.empty())
        arguments.push_back(level);
    VeltaraProcess game(dir, VeltaraLaunch{{"VELTARA_SCRIPT=" + script},
                                           arguments,
                                           {"/usr/bin/xvfb-run", "-a", "-s", Display},
                                           true});
    if (!game.Started)
        return false;
    return WaitUntil([&] { return game.Poll() != VeltaraProcess::Running; }, limit) &&
           game.Poll() == 0;
}

// A level at the settings the game detected, or at the options' highest
// (a window of the screen's size, so that nothing is detected again).
struct Case {
    const char* Level;
    bool Highest;
};

// The settings a case changes after the first start: the HUD off, and for the
// highest quality the shaders, shadows and depth image on, deferred ground off.
std::vector<std::pair<std::string, std::string>> Changes(const Case& c) {
    std::vector<std::pair<std::string, std::string>> changes = {{"r_showhud", "0"}};
    if (c.Highest)
        changes.insert(changes.end(), {{"r_shadersquality", "1"},
                                       {"r_shadowquality", "2"},
                                       {"r_deferredshading", "0"},
                                       {"r_depthrendering", "1"},
                                       {"r_usewindowed", "1"},
                                       {"r_screenwidth", "1024"},
                                       {"r_screenheight", "768"}});
    return changes;
}

class LevelPictures : public testing::TestWithParam<Case> {};

TEST_P(LevelPictures, OwnUnitsStandOutAndTheFieldStaysLit) {
    const std::string level = GetParam().Level;
    if (access("/usr/bin/xvfb-run", X_OK) != 0) {
        if (OnCi())
            FAIL() << "xvfb-run is missing (the play tests need it under CI)";
        GTEST_SKIP() << "xvfb-run is missing";
    }
    TempFolder folder;
    const std::string dir = folder.Path;
    // A first start: the game detects its settings and writes them.
    WriteWhole(dir + "/first.txt", "wait 20\nquit\n");
    ASSERT_TRUE(RunGame(dir, dir + "/first.txt", "", std::chrono::seconds(120)));
    // The case's changes in every settings file it wrote.
    int changed = 0;
    for (const char* sub : {"/config", "/data"})
        for (const auto& entry : fs::recursive_directory_iterator(dir + sub)) {
            if (entry.path().extension() != ".cfg")
                continue;
            // A line of its own, the first one too.
            std::string text = "\n" + ReadWholeFile(entry.path().string());
            for (const auto& [name, value] : Changes(GetParam())) {
                const std::size_t at = text.find("\n" + name + " = ");
                ASSERT_NE(at, std::string::npos) << name << " in " << entry.path();
                text.replace(at + 1, text.find('\n', at + 1) - at - 1, name + " = " + value);
            }
            WriteWhole(entry.path().string(), text.substr(1));
            ++changed;
        }
    ASSERT_GT(changed, 0) << "the first start wrote no settings";

    std::string script =
        ReadWholeFile(std::string(ORVANE_TEST_DATA) + "/Play/Scripts/pictures.txt");
    ASSERT_FALSE(script.empty());
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"$LEVEL", level},
                                      std::pair<std::string, std::string>{"$DIR", dir}})
        for (std::size_t at; (at = script.find(name)) != std::string::npos;)
            script.replace(at, name.size(), value);
    WriteWhole(dir + "/pictures.txt", script);
    const bool ended = RunGame(dir, dir + "/pictures.txt", level, std::chrono::seconds(600));
    const std::string logs = "main log:\n" + ReadWholeFile(dir + "/state/veltara/main_log.txt");
    if (ReadWholeFile(dir + "/state/veltara/engine_log.log").find("No OpenGL device") !=
        std::string::npos) {
        if (OnCi())
            FAIL() << "no OpenGL on xvfb-run's display";
        GTEST_SKIP() << "no OpenGL on xvfb-run's display";
    }
    ASSERT_TRUE(ended) << level << " did not end at quit\n" << logs;

    // The opening, then a look each minute while the match is played (state
    // 0): an idle player loses some levels within the ten minutes, and the
    // statistics then cover the field.
    int playedLooks = 0;
    for (int minute = 0; minute <= 10; ++minute) {
        const std::string moment = minute == 0 ? "open" : "late" + std::to_string(minute);
        SCOPED_TRACE(moment);
        const Report report = Parse(ReadWholeFile(dir + "/" + moment + ".txt"));
        ASSERT_FALSE(report.Text.empty()) << logs;
        if (report.Text.rfind("state 0\n", 0) != 0) {
            ASSERT_GT(minute, 0) << "the opening is not in play:\n" << report.Text;
            break;
        }
        // The match runs: no menu stands over it.
        ASSERT_NE(report.Text.find("\nmenu 0\n"), std::string::npos) << report.Text;
        ++playedLooks;
        const Picture picture = ReadBMP(ShotOf(dir, moment + (minute == 0 ? "" : "_")));
        ASSERT_GT(picture.Width, 0) << "no screenshot";
        // Near black was 19 of 255; a lit field is over 40.
        EXPECT_GT(MeanLuminance(picture), 30.0);
        const Look look = LookAt(picture, report);
        if (minute == 0)
            EXPECT_GT(look.OnScreen, 0) << "the opening shows none of the player's units";
        EXPECT_TRUE(look.Unseen.empty()) << look.Unseen.size() << " of " << look.OnScreen
                                         << " own units on screen cannot be told from the ground:\n"
                                         << Joined(look.Unseen);
    }
    // The field was seen lit for minutes, not only at the start.
    EXPECT_GE(playedLooks, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Campaign, LevelPictures,
    testing::Values(Case{"level01", false}, Case{"level02", false}, Case{"level03", false},
                    Case{"level04", false}, Case{"level05", false}, Case{"level06", false},
                    Case{"level07", false}, Case{"level08", false}, Case{"level09", false},
                    Case{"level10", false}, Case{"level11", false}, Case{"level12", false},
                    Case{"level13", false}, Case{"level14", false}, Case{"level60", false},
                    Case{"level01", true}, Case{"level60", true}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(info.param.Level) + (info.param.Highest ? "_highest" : "");
    });

} // namespace
