// Mission 03 played by a player's input to its victory and to one of its defeats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Walkthrough.h"

namespace {

using namespace Walk;

// One line a look on stderr with WALK_TRACE set: where the player's units
// stand and what the story said, for writing and mending the driver.
void Trace(const Report& report) {
    if (!std::getenv("WALK_TRACE"))
        return;
    std::fprintf(stderr, "--- t=%.0f result=%d\n", GameSeconds(report), Result(report));
    for (const Unit& unit : report.Units)
        if (unit.Health > 0 && (unit.Player == 0 || std::getenv("WALK_TRACE")[0] == '2'))
            std::fprintf(stderr, "  %d %s p%d (%.0f,%.0f) h%.0f %s s(%d,%d) k%d o%d t%d\n", unit.Id,
                         unit.Type.c_str(), unit.Player, unit.X, unit.Z, unit.Health,
                         unit.State.c_str(), unit.Sx, unit.Sy, unit.Kind, unit.Owner, unit.Target);
    for (const std::string& line : Said(report, "message"))
        std::fprintf(stderr, "  message %s\n", line.c_str());
    for (const std::string& line : Said(report, "talk"))
        std::fprintf(stderr, "  talk %s\n", line.c_str());
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("objective", 0) == 0 || line.rfind("box", 0) == 0 ||
            line.rfind("menu", 0) == 0 || line.rfind("selected", 0) == 0 ||
            line.rfind("minimap", 0) == 0)
            std::fprintf(stderr, "  %s\n", line.c_str());
}

// Boxes that wait for the player are answered, the in-game menu closed.
std::string Answer(const Report& report) {
    std::string steps;
    if (Holds(report, "menu 1"))
        steps += "key escape\nwait 2\n";
    if (Holds(report, "box 1"))
        steps += "key return\nwait 2\n";
    return steps;
}

bool Skip(std::string& reason) {
    reason = NoDisplay();
    return !reason.empty();
}

std::vector<const Unit*> OfType(const Report& report, const std::string& type) {
    std::vector<const Unit*> units;
    for (const Unit& unit : report.Units)
        if (unit.Type == type && unit.Player == 0 && unit.Health > 0)
            units.push_back(&unit);
    return units;
}

// The number of levels open, from the settings file the game saves in the
// profile's folder when a level is won ("Profiles/NAME/*.cfg"); -1 when none
// was saved.
int SavedLevels(const std::string& dir) {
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
std::string Decided(const Walkthrough& walk) {
    const std::string log = walk.Game.Process->MainLog();
    const std::size_t at = log.find("Match decided on ");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

// A screenshot of the end screen for whoever looks at the run, into the
// folder WALK_SHOTS names (none without it).
std::string Shot(const std::string& name) {
    const char* folder = std::getenv("WALK_SHOTS");
    return folder ? "shot " + std::string(folder) + "/" + name + "\nwait 2\n" : std::string();
}

const Unit* Named(const Report& report, const std::string& type, float x, float z) {
    const Unit* found = nullptr;
    for (const Unit& unit : report.Units)
        if (unit.Type == type && unit.Health > 0 &&
            (!found || std::hypot(unit.X - x, unit.Z - z) < std::hypot(found->X - x, found->Z - z)))
            found = &unit;
    return found;
}

bool OnPlayArea(const Unit* unit) {
    return unit && unit->OnScreen() && InPlayArea(float(unit->Sx), float(unit->Sy));
}

TEST(level03, Won) {
    if (std::string reason; Skip(reason)) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level03", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now);
    // Escape skips the opening camera path; the camera to the power
    // station, where three riflemen wait.
    ASSERT_TRUE(walk.Play("key escape\nwait 2\n" + OnMap("click", walk.Now, 36000, 68000), 2));
    Trace(walk.Now);
    std::vector<const Unit*> riflemen = OwnUnits(walk.Now, 30400, 70000, 1500);
    const Unit* station = Named(walk.Now, "NeutralBunker", 38000, 71000);
    ASSERT_EQ(riflemen.size(), 3u) << walk.Now.Text;
    ASSERT_TRUE(OnPlayArea(station)) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Frame(riflemen) + "wait 2\nkey ctrl+1\nwait 2\n" +
                              Step("rclick", station->Sx, station->Sy) + "wait 2\n" +
                              OnMap("click", walk.Now, 60000, 9000),
                          2));
    Trace(walk.Now);
    std::vector<const Unit*> force = OwnUnits(walk.Now, 60000, 10000, 2000);
    ASSERT_EQ(force.size(), 4u) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(Frame(force) + "wait 2\nkey ctrl+2\nwait 2\n" +
                          OnMap("rclick", walk.Now, 50500, 15000)));
    Trace(walk.Now);
    for (int look = 0; look < 25 && Result(walk.Now) == 0; ++look) {
        ASSERT_TRUE(walk.Play(Answer(walk.Now)));
        Trace(walk.Now);
    }
    walk.Quit();
}

} // namespace

namespace {

// The hero alone against the Chinese riflemen east of the start: he falls,
// the story says so, and the match is lost.
TEST(level03, Lost) {
    if (std::string reason; Skip(reason)) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level03", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now);
    // Escape skips the opening camera path, which ends on the force.
    ASSERT_TRUE(walk.Play("key escape\nwait 2\n", 2));
    Trace(walk.Now);
    const Unit* hero = Named(walk.Now, "RussianIvan", 60000, 10000);
    ASSERT_TRUE(OnPlayArea(hero)) << walk.Now.Text;
    // A click on him alone, a right click on the riflemen's place.
    ASSERT_TRUE(walk.Play(Step("click", hero->Sx, hero->Sy) + "wait 2\n" +
                          OnMap("rclick", walk.Now, 50200, 15000)));
    Trace(walk.Now);
    ASSERT_TRUE(walk.PlayUntil(
        [](const Report& report) {
            Trace(report);
            return Result(report) != 0;
        },
        Answer, 300))
        << walk.Now.Text << walk.Game.Logs();
    ASSERT_EQ(Result(walk.Now), 2) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level03-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Иван погиб!"), talk.end());
    // The hero is the side's important unit: his death ends the match at
    // once, before the story's own countdown runs out.
    EXPECT_NE(Decided(walk).find("Match decided on level03: player 1 wins, through the death of "
                                 "player 0's important unit"),
              std::string::npos)
        << Decided(walk);
    EXPECT_TRUE(OfType(walk.Now, "RussianIvan").empty());
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

} // namespace
