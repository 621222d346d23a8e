// Mission 04 played by a player's input to its victory and to one of its defeats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Walkthrough.h"

namespace {

using namespace Walk;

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

// The world's rectangles of the level's triggers the walkthrough walks into.
struct Area {
    float X0, Z0, X1, Z1;
    float Cx() const { return (X0 + X1) / 2; }
    float Cz() const { return (Z0 + Z1) / 2; }
    bool Holds(const Unit& unit) const {
        return unit.X >= X0 && unit.X <= X1 && unit.Z >= Z0 && unit.Z <= Z1;
    }
};
constexpr Area Village{27248, 67275, 32248, 72275}; // the civilians' trigger

std::vector<const Unit*> OfType(const Report& report, const std::string& type) {
    std::vector<const Unit*> units;
    for (const Unit& unit : report.Units)
        if (unit.Type == type && unit.Player == 0 && unit.Health > 0)
            units.push_back(&unit);
    return units;
}

// The main force (the hero and the two tanks) stands in the village.
bool InVillage(const Report& report) {
    for (const char* type : {"RussianIvan", "RussianT34"})
        for (const Unit* unit : OfType(report, type))
            if (Village.Holds(*unit))
                return true;
    return false;
}

// The mission's first and main objective: hold out until the train arrives.
// The train comes on its own; the civilians in the village to the north-east
// are then to be taken to the base: the force walks into the village (which
// hands the civilians to the player), the player frames the civilians and
// sends them home, and their arrival wins the mission.
TEST(level04, Won) {
    if (std::string reason; Skip(reason)) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level04", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now);

    // Everybody to the village.
    ASSERT_TRUE(
        walk.Play("key ctrl+a\nwait 2\n" + OnMap("rclick", walk.Now, Village.Cx(), Village.Cz())));
    Trace(walk.Now);
    const auto rescue = [](const Report& report) {
        const std::vector<std::string> lines = ObjectiveLines(report);
        return InVillage(report) && !lines.empty() &&
               lines.back() == "Новая задача: Спасти жителей";
    };
    ASSERT_TRUE(walk.PlayUntil(rescue, Answer, 240)) << walk.Now.Text << walk.Game.Logs();
    Trace(walk.Now);
    // The camera to the village (a click on the minimap), the civilians
    // framed and sent to the base.
    ASSERT_TRUE(
        walk.Play(Answer(walk.Now) + OnMap("click", walk.Now, Village.Cx(), Village.Cz()), 2));
    Trace(walk.Now);
    const std::string frame = Frame(OfType(walk.Now, "RussianCivil"));
    ASSERT_FALSE(frame.empty()) << walk.Now.Text;
    // Home is where the task's marker now points.
    const std::string home = OnTaskMarker("rclick", walk.Now, "Спасти жителей");
    ASSERT_FALSE(home.empty()) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(frame + "wait 2\n" + home));
    Trace(walk.Now);
    ASSERT_TRUE(
        walk.PlayUntil([](const Report& report) { return Result(report) != 0; }, Answer, 240))
        << walk.Now.Text << walk.Game.Logs();
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    // The victory screen stays until the player leaves it.
    ASSERT_TRUE(walk.Play(Shot("level04-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);

    // The story's objective lines, in order: the first objective is marked
    // done again when the civilians arrive.
    EXPECT_EQ(ObjectiveLines(walk.Now), (std::vector<std::string>{
                                            "Новая задача: Продержаться до поезда",
                                            "Новая задача: Занять высоты",
                                            "Новая задача: Разрушить казармы",
                                            "Задача выполнена: Продержаться до поезда",
                                            "Новая задача: Спасти жителей",
                                            "Задача выполнена: Спасти жителей",
                                        }));
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Поезд пришёл. Охраняйте его."), talk.end());
    EXPECT_EQ(talk.back(), "Жители спасены.");
    EXPECT_NE(
        Decided(walk.Game).find("Match decided on level04: player 0 wins, through timed event "
                                "<Victory>"),
        std::string::npos)
        << Decided(walk.Game);
    if (std::getenv("WALKTHROUGH_TRACE"))
        std::system(("grep -ri numlevelsacc " + walk.Game.Dir + "/data").c_str());
    // Level 5 opens, saved in the profile.
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 5);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

// The civilians die: the player walks them into the dragons that wait by the
// train, the story says so and the countdown to the defeat runs out.
TEST(level04, Lost) {
    if (std::string reason; Skip(reason)) {
        if (OnCi())
            FAIL() << reason << " (the play tests need it under CI)";
        GTEST_SKIP() << reason;
    }
    TempFolder folder;
    Walkthrough walk(folder.Path, "level04", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now);
    // The camera to the village, the civilians framed, made group 1 and sent
    // south to the train, where the dragons of the first wave stop.
    ASSERT_TRUE(walk.Play(OnMap("click", walk.Now, Village.Cx(), Village.Cz()), 2));
    Trace(walk.Now);
    const std::string frame = Frame(OfType(walk.Now, "RussianCivil"));
    ASSERT_FALSE(frame.empty()) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(frame + "wait 2\nkey ctrl+1\nwait 2\n" +
                          OnMap("rclick", walk.Now, 40000, 40000) +
                          OnMap("click", walk.Now, 38000, 41000)));
    Trace(walk.Now);
    // There they go for the nearest dragon on the screen (a right click on it).
    const auto attack = [](const Report& report) {
        Trace(report);
        std::string steps = Answer(report);
        const std::vector<const Unit*> civilians = OfType(report, "RussianCivil");
        if (civilians.empty())
            return steps;
        float x = 0, z = 0;
        for (const Unit* civilian : civilians) {
            x += civilian->X / float(civilians.size());
            z += civilian->Z / float(civilians.size());
        }
        const auto distance = [&](const Unit& unit) { return std::hypot(unit.X - x, unit.Z - z); };
        const Unit* nearest = nullptr;
        for (const Unit& unit : report.Units)
            if (unit.Type == "ChineseDragon" && unit.Health > 0 &&
                (!nearest || distance(unit) < distance(*nearest)))
                nearest = &unit;
        if (!nearest || distance(*nearest) > 4000)
            return steps;
        // The story took them over on the way and the selection went with
        // it: the group key takes them again. The camera goes to the dragon.
        if (!report.Selected.count(civilians[0]->Id))
            steps += "key 1\nwait 2\n";
        if (!nearest->OnScreen() || !InPlayArea(float(nearest->Sx), float(nearest->Sy)))
            return steps + OnMap("click", report, nearest->X, nearest->Z);
        return steps + Step("rclick", float(nearest->Sx), float(nearest->Sy));
    };
    ASSERT_TRUE(
        walk.PlayUntil([](const Report& report) { return Result(report) != 0; }, attack, 400))
        << walk.Now.Text << walk.Game.Logs();
    Trace(walk.Now);
    ASSERT_EQ(Result(walk.Now), 2) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level04-lost"), 2));
    EXPECT_EQ(Result(walk.Now), 2);
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Жители погибли!"), talk.end());
    EXPECT_NE(
        Decided(walk.Game).find("Match decided on level04: player 1 wins, through timed event "
                                "<Lose>"),
        std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(OfType(walk.Now, "RussianCivil").empty());
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
}

} // namespace
