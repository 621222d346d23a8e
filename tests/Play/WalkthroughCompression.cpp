// Compressed game time plays alike: a campaign level played with one logic
// step a drawn frame and with ten, the same game ticks each step, holds the
// same units, as healthy, and the same story at the same game times.
// The walkthroughs rely on it to play a mission of many game minutes in a
// minute or so of processor time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// The units of a look as one comparable text, a unit a line.
std::string UnitsOf(const Report& report) {
    std::ostringstream out;
    for (const Unit& unit : report.Units)
        out << unit.Id << ' ' << unit.Type << ' ' << unit.Player << ' ' << unit.X << ' ' << unit.Z
            << ' ' << unit.Health << ' ' << unit.State << '\n';
    return out.str();
}

// Where two looks at one game time differ: the same units, as healthy, and
// the same story so far (objectives, messages). Places are not compared: two
// runs of the same level at the same compression already part on a unit's
// route now and then, so the claim is the story's and the fighting's.
std::string Differences(const Report& a, const Report& b) {
    std::ostringstream out;
    if (a.Units.size() != b.Units.size())
        out << a.Units.size() << " units against " << b.Units.size() << '\n';
    for (const Unit& unit : a.Units) {
        const Unit* other = b.Find(unit.Id);
        if (!other) {
            out << "unit " << unit.Id << ' ' << unit.Type << " only in the first\n";
            continue;
        }
        if (other->Type != unit.Type || other->Player != unit.Player ||
            std::fabs(other->Health - unit.Health) > 0.05f * std::max(unit.Health, 1.0f))
            out << "unit " << unit.Id << ' ' << unit.Type << " health " << unit.Health
                << " against " << other->Health << '\n';
    }
    if (Said(a, "message") != Said(b, "message"))
        out << "other messages\n";
    if (Said(a, "talk") != Said(b, "talk"))
        out << "other talk\n";
    const std::vector<Objective> first = Objectives(a), second = Objectives(b);
    if (first.size() != second.size())
        out << first.size() << " objectives against " << second.size() << '\n';
    for (std::size_t k = 0; k < std::min(first.size(), second.size()); ++k)
        if (first[k].Name != second[k].Name || first[k].Done != second[k].Done)
            out << "objective " << k << " differs\n";
    return out.str();
}

// The looks of a level played without orders for that many game seconds,
// one look every six.
std::vector<Report> Looks(const std::string& folder, const std::string& level, int steps,
                          int seconds) {
    constexpr int Ticks = 4;
    // A look's drawn frames are the wait's and the four of its end.
    const int framesPerLook = 6 * 60 / (Ticks * steps) - Walkthrough::FramesALook;
    Walkthrough walk(folder, level, Ticks, steps, framesPerLook);
    std::vector<Report> looks;
    if (walk.Now.Text.empty())
        return looks;
    looks.push_back(walk.Now);
    for (int look = 0; look < seconds / 6; ++look) {
        // No input: a key's press and release fall a drawn frame apart,
        // which is more game time the more steps a frame runs.
        if (!walk.Play(""))
            break;
        looks.push_back(walk.Now);
    }
    walk.Quit();
    return looks;
}

TEST(Compression, OneOrTenLogicStepsADrawnFramePlayAlike) {
    if (const std::string reason = NoDisplay(); !reason.empty()) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    constexpr int Seconds = 36;
    TempFolder one, ten;
    const std::vector<Report> single = Looks(one.Path, "level05", 1, Seconds);
    const std::vector<Report> compressed = Looks(ten.Path, "level05", 10, Seconds);
    ASSERT_EQ(single.size(), std::size_t(Seconds / 6 + 1));
    ASSERT_EQ(compressed.size(), single.size());
    // The level's own story moves its units meanwhile.
    EXPECT_NE(UnitsOf(single.front()), UnitsOf(single.back()));
    for (std::size_t k = 0; k < single.size(); ++k) {
        // The clock's first frames, before the script fixed the ticks, ran
        // on the machine's time: the looks are as far apart in both runs.
        ASSERT_NEAR(GameSeconds(compressed[k]) - GameSeconds(compressed[0]),
                    GameSeconds(single[k]) - GameSeconds(single[0]), 1e-3)
            << "look " << k;
        EXPECT_EQ(Differences(compressed[k], single[k]), "")
            << "look " << k << " at " << GameSeconds(single[k]) << " s";
    }
}

} // namespace
