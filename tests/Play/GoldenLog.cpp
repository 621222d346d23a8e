// The golden log of a played match: level60 played by both computer players
// (the brains round, VELTARA_DEMO=brains) in the real program on a GL display,
// sound and music on as a first start has them, at a fixed game time a logic
// step and a fixed number of logic steps a drawn frame. Every second of game
// time the state report gives a digest (each player's minerals, food and
// living units; each unit's load id, type, player, place rounded to whole
// units, health rounded and state), and the digest must equal the committed
// log GoldenLog/level60.txt line for line, with no tolerance. A change that
// alters the simulation fails here, naming the first second and line that
// differ; the played log is left in the build folder (golden-log-level60.txt)
// for a diff. When the change is meant, record the new log with
//   cmake --build build --target veltara-golden-log
// (it runs this test with VELTARA_GOLDEN_LOG=write, which writes the played
// log over the committed one) and commit the log with the change.
// What the program shows never decides the match: played again with the
// view swept elsewhere by the cursor at the screen's edges, in a larger
// window and with sound and music off, level60 gives the same log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

constexpr const char* Level = "level60";
constexpr int Ticks = 4; // game ticks (1/60 s) a logic step, as the walkthroughs'
constexpr int Steps = 5; // logic steps a drawn frame: a third of a second a frame
constexpr int Seconds = 180;

std::string CommittedLog() {
    return std::string(ORVANE_TEST_DATA) + "/Play/GoldenLog/" + Level + ".txt";
}

std::string PlayedLog() {
    return std::string(ORVANE_BINARY_DIR) + "/golden-log-" + Level + ".txt";
}

bool Recording() {
    const char* mode = std::getenv("VELTARA_GOLDEN_LOG");
    return mode && std::string(mode) == "write";
}

long Round(float value) {
    return std::lround(value);
}

std::string UnitDigest(const Unit& unit) {
    std::ostringstream out;
    out << "unit " << unit.Id << ' ' << unit.Type << ' ' << unit.Player << ' ' << Round(unit.X)
        << ' ' << Round(unit.Z) << ' ' << Round(unit.Health) << ' ' << unit.State;
    return out.str();
}

// One second's block: the players, then the units that came or changed since
// the second before, then the load ids of those gone from the report.
std::string Block(int second, const Report& report, std::map<int, std::string>& last) {
    std::ostringstream out;
    out << "second " << second << '\n';
    std::map<int, int> living;
    for (const Unit& unit : report.Units)
        living[unit.Player] += unit.Health > 0 ? 1 : 0;
    std::istringstream lines(report.Text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string head;
        int number = -1, side = -1, minerals = 0, food = 0, used = 0;
        if (!(in >> head) || head != "player" ||
            !(in >> number >> side >> minerals >> food >> used))
            continue;
        out << "player " << number << " side " << side << " minerals " << minerals << " food "
            << used << '/' << food << " units " << living[number] << '\n';
    }
    std::map<int, std::string> now;
    for (const Unit& unit : report.Units) {
        const std::string digest = UnitDigest(unit);
        now[unit.Id] = digest;
        const auto before = last.find(unit.Id);
        if (before == last.end() || before->second != digest)
            out << digest << '\n';
    }
    for (const auto& [id, digest] : last)
        if (!now.count(id))
            out << "gone " << id << '\n';
    last = std::move(now);
    return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Where the played log parts from the committed one: the second, the line
// number and both lines ("" when they are the same).
std::string FirstDifference(const std::string& committed, const std::string& played) {
    const std::vector<std::string> a = Lines(committed), b = Lines(played);
    std::string second = "the header";
    for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
        const std::string* left = k < a.size() ? &a[k] : nullptr;
        const std::string* right = k < b.size() ? &b[k] : nullptr;
        if (left && right && *left == *right) {
            if (left->rfind("second ", 0) == 0)
                second = *left;
            continue;
        }
        std::ostringstream out;
        out << "first difference in " << second << ", line " << k + 1
            << ":\n  committed: " << (left ? *left : "(the log ends)")
            << "\n  played:    " << (right ? *right : "(the log ends)");
        return out.str();
    }
    return {};
}

// What a play shows besides the level: settings over the cheap ones, steps
// given before each second's wait, and a look at each second's report.
struct Presentation {
    std::map<std::string, std::string> Settings;
    std::function<std::string(int second)> Steps;
    std::function<void(int second, const Report&)> Seen;
};

// Plays a level from the start scenario for the given seconds of game time,
// the given logic steps a drawn frame, and gives its log: a block a second.
// Fatal failures end the calling test (check HasFatalFailure()).
// A start scenario without logicsteps leaves them to the seconds' script,
// which sets them first: the frames before it then run one step each in
// every run, and the first report falls at the same game time whatever the
// steps (the frame that reads the script runs that frame's steps).
void PlayDigest(const std::string& level, const std::string& how, const char* start, int steps,
                int seconds, std::vector<std::string> variables, std::string& played,
                float* firstSecond = nullptr, bool stepsFirst = false,
                const Presentation& look = {}) {
    // A second's steps take the wait's frames plus one, and the report's two.
    const int framesASecond = 60 / (Ticks * steps);
    ASSERT_EQ(framesASecond * Ticks * steps, 60) << "a second must be whole drawn frames";
    ASSERT_GE(framesASecond, 3);
    TempFolder folder;
    PlayedGame game(
        folder.Path, level, start,
        {{"LEVEL", level}, {"TICKS", std::to_string(Ticks)}, {"STEPS", std::to_string(steps)}},
        PlayedGame::Picture::Cheap, std::move(variables), look.Settings);
    ASSERT_TRUE(game.Started);
    std::string script = stepsFirst ? "logicsteps " + std::to_string(steps) + "\n" : "";
    for (int second = 0; second <= seconds; ++second) {
        // Each step takes a drawn frame of the second's, in place of one of
        // the wait's (a wait of N takes N + 1).
        const std::string extra = look.Steps ? look.Steps(second) : std::string();
        const int left = framesASecond - 2 - int(std::count(extra.begin(), extra.end(), '\n'));
        ASSERT_GE(left, 0) << "too many steps in second " << second;
        script += extra + (left > 0 ? "wait " + std::to_string(left - 1) + "\n" : "") + "report " +
                  game.Dir + "/second" + std::to_string(second) + ".txt\n";
    }
    WriteWhole(game.Dir + "/seconds.txt", script + "quit\n");

    std::ostringstream log;
    log << "# " << level << how << ", " << Ticks << " ticks a logic step, " << steps
        << " logic steps a drawn frame: a block a second\n";
    std::map<int, std::string> last;
    float first = 0.0f;
    for (int second = 0; second <= seconds; ++second) {
        const Report report = game.Wait("second" + std::to_string(second) + ".txt");
        if (second == 0 && report.Text.empty() && !game.DrewWithOpenGL()) {
            if (OnCi())
                FAIL() << "no OpenGL on xvfb-run's display";
            GTEST_SKIP() << "no OpenGL on xvfb-run's display";
        }
        ASSERT_FALSE(report.Text.empty()) << "no report for second " << second << '\n'
                                          << game.Logs();
        if (second == 0) {
            first = GameSeconds(report);
            if (firstSecond)
                *firstSecond = first;
            ASSERT_TRUE(Holds(report, "level " + level)) << report.Text;
            ASSERT_TRUE(Holds(report, "result 0")) << report.Text;
        }
        // The reports fall a second of game time apart, whatever the machine
        // (the clock is a float sum, and the report prints six digits: a
        // logic step, 1/15 s, is what must not be missed).
        ASSERT_NEAR(GameSeconds(report) - first, float(second), 0.02f)
            << report.Text << game.Logs();
        if (look.Seen)
            look.Seen(second, report);
        log << Block(second, report, last);
    }
    ASSERT_TRUE(WaitUntil([&] { return game.Process->Poll() != VeltaraProcess::Running; },
                          std::chrono::seconds(60)))
        << "the game did not end at quit";
    EXPECT_EQ(game.Process->Poll(), 0) << game.Logs();
    if (level == Level) {
        EXPECT_NE(game.Process->MainLog().find("Brains round: 2 computer players switched on"),
                  std::string::npos)
            << game.Logs();
    }
    played = log.str();
}

TEST(GoldenLog, Level60PlayedByBothComputerPlayersMatchesTheCommittedLog) {
    WALK_NEEDS_DISPLAY();
    std::string played;
    PlayDigest(Level, " played by both computer players", "golden-start.txt", Steps, Seconds,
               {"VELTARA_DEMO=brains"}, played);
    if (HasFatalFailure() || IsSkipped())
        return;
    WriteWhole(PlayedLog(), played);
    if (Recording()) {
        WriteWhole(CommittedLog(), played);
        std::printf("recorded %s\n", CommittedLog().c_str());
        return;
    }
    const std::string committed = ReadWholeFile(CommittedLog());
    ASSERT_FALSE(committed.empty()) << "no committed log at " << CommittedLog();
    const std::string difference = FirstDifference(committed, played);
    if (!difference.empty())
        ADD_FAILURE() << "the match played otherwise than the committed log says: " << difference
                      << "\nthe played log is " << PlayedLog()
                      << "; when the change is meant, record it with cmake --build build --target "
                         "veltara-golden-log";
}

// The camera, the window and the sound are the player's, not the match's: a
// unit off screen walks, fights and draws its chances as one on screen does.
// The cursor at the screen's corners sweeps the view over the map (a third
// of the time at each), in a 1024 x 768 window, sound and music off.
TEST(GoldenLog, Level60PlaysTheSameSeenFromElsewhereInAnotherWindowWithoutSound) {
    WALK_NEEDS_DISPLAY();
    constexpr int W = 1024, H = 768;
    Presentation look;
    look.Settings = {{"r_screenwidth", std::to_string(W)},
                     {"r_screenheight", std::to_string(H)},
                     {"s_soundenable", "0"},
                     {"s_musicenable", "0"}};
    look.Steps = [](int second) -> std::string {
        if (second == 0)
            return "move 0 0\n";
        if (second == Seconds / 3)
            return "move " + std::to_string(W - 1) + " " + std::to_string(H - 1) + "\n";
        if (second == 2 * Seconds / 3)
            return "move 0 " + std::to_string(H - 1) + "\n";
        return {};
    };
    // Where the view stood each second, and how many units it showed.
    struct Eye {
        float X, Z;
    };
    std::vector<Eye> eyes;
    int shownAtStart = -1, neverShown = 0;
    look.Seen = [&](int second, const Report& report) {
        std::istringstream eye(Value(report, "eye"));
        float x = 0, y = 0, z = 0;
        if (eye >> x >> y >> z)
            eyes.push_back({x, z});
        int shown = 0;
        for (const Unit& unit : report.Units)
            shown += unit.OnScreen() ? 1 : 0;
        if (second == 0)
            shownAtStart = shown;
        neverShown += shown == 0 ? 1 : 0;
    };
    std::string played;
    PlayDigest(Level, " played by both computer players", "golden-start.txt", Steps, Seconds,
               {"VELTARA_DEMO=brains"}, played, nullptr, false, look);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::string log =
        std::string(ORVANE_BINARY_DIR) + "/golden-log-" + Level + "-elsewhere.txt";
    WriteWhole(log, played);
    // The view went far from where the level opens it.
    ASSERT_EQ(eyes.size(), std::size_t(Seconds + 1)) << "each report says where the view is";
    float furthest = 0;
    for (const Eye& eye : eyes)
        furthest = std::max(furthest, std::hypot(eye.X - eyes[0].X, eye.Z - eyes[0].Z));
    EXPECT_GT(furthest, 10000.0f);
    EXPECT_GT(shownAtStart, 0);
    EXPECT_GT(neverShown, 0) << "some seconds showed none of the units";
    const std::string difference = FirstDifference(ReadWholeFile(CommittedLog()), played);
    EXPECT_TRUE(difference.empty())
        << "seen from elsewhere, the match played otherwise: " << difference
        << "\nthe played log is " << log;
}

// A campaign mission, its story and both sides' units left to themselves,
// plays the same at one logic step a drawn frame as at five (the compression
// the walkthroughs use): every second's digest alike, the first line that
// parts named.
TEST(GoldenLog, ACampaignMissionPlaysAlikeAtOneAndAtFiveLogicStepsAFrame) {
    WALK_NEEDS_DISPLAY();
    constexpr const char* Mission = "level04";
    constexpr int MissionSeconds = 90;
    std::string one, five;
    float startOne = 0.0f, startFive = 0.0f;
    PlayDigest(Mission, " left to itself", "alike-start.txt", 1, MissionSeconds, {}, one, &startOne,
               true);
    if (HasFatalFailure() || IsSkipped())
        return;
    PlayDigest(Mission, " left to itself", "alike-start.txt", 5, MissionSeconds, {}, five,
               &startFive, true);
    if (HasFatalFailure())
        return;
    // The digests compare the same moments: a logic step is 1/15 s.
    ASSERT_NEAR(startOne, startFive, 0.02f) << "the first reports fall at different game times";
    const std::string logs = std::string(ORVANE_BINARY_DIR) + "/golden-log-" + Mission;
    WriteWhole(logs + "-1.txt", one);
    WriteWhole(logs + "-5.txt", five);
    // The headers name the steps; the blocks must agree.
    const auto body = [](const std::string& log) { return log.substr(log.find('\n') + 1); };
    const std::string difference = FirstDifference(body(one), body(five));
    EXPECT_TRUE(difference.empty()) << "at one step a frame against five: " << difference
                                    << "\nthe played logs are " << logs << "-1.txt and -5.txt";
    // The story and the fight moved meanwhile: the two logs are more than
    // the start's units standing still.
    EXPECT_GT(std::count(one.begin(), one.end(), '\n'), 2 * MissionSeconds) << one;
}

} // namespace
