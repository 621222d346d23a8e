// Mission 05 ("level05") played by a player's input in the real program:
// Ivan's column to the camp, then the lanes' groups merged into one force
// that fights its way east to the three Chinese supply transports (the win),
// and the defeat when Ivan never reaches the camp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// Progress lines on the error stream while WALKTHROUGH_TRACE is set: what
// the driver saw and did at each look.
void Trace(const Report& r, const std::string& note) {
    if (!std::getenv("WALKTHROUGH_TRACE"))
        return;
    int own = 0, enemy = 0;
    for (const Unit& u : r.Units) {
        own += u.Commanded(0) && u.Health > 0 ? 1 : 0;
        enemy += u.Player == 1 && u.Health > 0 ? 1 : 0;
    }
    float ivan = 0;
    for (const Unit& u : r.Units)
        if (u.Type == "RussianIvan")
            ivan = u.Health;
    std::fprintf(stderr, "t=%.0f result=%d own=%d enemy=%d ivan=%.0f map=%.0f sel=%zu | %s\n",
                 GameSeconds(r), Result(r), own, enemy, ivan, r.MapRight, r.Selected.size(),
                 note.c_str());
    if (std::string(std::getenv("WALKTHROUGH_TRACE")) == "2")
        for (const Unit& u : r.Units)
            if (u.Health > 0 && u.Kind != 3 && (u.Player == 0 || u.OnScreen()))
                std::fprintf(stderr, "   %d %s p%d o%d (%.0f %.0f) %.0f %s t%d s(%d %d)\n", u.Id,
                             u.Type.c_str(), u.Player, u.Owner, u.X, u.Z, u.Health, u.State.c_str(),
                             u.Target, u.Sx, u.Sy);
}

// The player's force: its units that take orders (the villagers aside), and
// the middle of its largest crowd.
struct Force {
    std::vector<const Unit*> Units;
    float X = 0, Z = 0;
};

Force ForceOf(const Report& r) {
    Force f;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0 && u.Type != "RussianCivil")
            f.Units.push_back(&u);
    // The middle of the largest crowd: the unit with the most others near it.
    std::size_t most = 0;
    for (const Unit* u : f.Units) {
        std::size_t near = 0;
        float x = 0, z = 0;
        for (const Unit* v : f.Units)
            if (std::hypot(u->X - v->X, u->Z - v->Z) < 4000) {
                ++near;
                x += v->X;
                z += v->Z;
            }
        if (near > most) {
            most = near;
            f.X = x / float(near);
            f.Z = z / float(near);
        }
    }
    return f;
}

// The id of the Chinese supply transport that stands at that place at the start.
int IdAt(const Report& r, float x, float z) {
    for (const Unit& u : r.Units)
        if (u.Player == 1 && u.Type == "ChineseBMP" && std::hypot(u.X - x, u.Z - z) < 300)
            return u.Id;
    return -1;
}

// The player wins: Ivan is the important unit (his death loses at once,
// whatever the story's own check says), so he and his riflemen stay back in
// the north-west as quick squad 9, sent back to their corner at every look,
// while all the others (Ctrl+A) march to the camp (a unit of the column
// there is enough). The camp taken, the lanes' groups join the column and
// the force goes at the three Chinese supply transports in the east, top
// lane first.
// Unfinished: with vehicles held off a target by both footprints firing
// from there (a mend taken back out for now) it won once: Ivan lives,
// the camp falls at about 200 s, the three transports die at about 1440,
// 1600 and 2480 s of game time, and the victory comes at 2477 s; but that
// play costs about 250 s of processor time, four times the budget. The
// driver sends units one by one beside each transport as it drives its
// round and looks every 80 s of game time or so; a cheaper driver (the
// force ordered at each transport as a group, fewer and longer looks) is
// still to be written. Runs only with WALKTHROUGH_UNFINISHED set.
TEST(level05, Won) {
    if (!std::getenv("WALKTHROUGH_UNFINISHED"))
        GTEST_SKIP() << "the win costs four times the processor time a test may use";
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level05", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const int supply[] = {IdAt(walk.Now, 72000, 62000), IdAt(walk.Now, 72000, 36000),
                          IdAt(walk.Now, 72000, 16000)};
    // The column waits for its carriers to join it (they take orders then).
    ASSERT_TRUE(walk.PlayUntil(
        [](const Report& r) {
            int carriers = 0;
            for (const Unit& u : r.Units)
                carriers += u.Commanded(0) && u.Type == "RussianBMP" ? 1 : 0;
            return carriers == 3;
        },
        CloseBoxes, 60))
        << walk.Now.Text;
    std::set<int> guard;
    bool guarded = false, camp = false;
    for (int i = 0; i < 200 && Result(walk.Now) == 0; ++i) {
        const Report& r = walk.Now;
        std::string steps = CloseBoxes(r), note;
        for (const Objective& o : Objectives(r))
            if (o.Name == "Дойти до лагеря" && o.Done)
                camp = true;
        if (!guarded) {
            // Ivan and the riflemen beside him, framed on the screen: squad 9.
            std::vector<const Unit*> men;
            for (const Unit& u : r.Units)
                if (u.Commanded(0) && u.Type != "RussianBMP" &&
                    std::hypot(u.X - 9500, u.Z - 60000) < 1500)
                    men.push_back(&u);
            const std::string frame = Frame(men);
            if (!frame.empty()) {
                steps += frame + "wait 2\nkey ctrl+9\nwait 2\n";
                for (const Unit* u : men)
                    guard.insert(u->Id);
                guarded = true;
                note += "squad 9 of " + std::to_string(men.size()) + "; ";
            } else {
                steps += OnMap("click", r, 9500, 61000);
                note += "looking for Ivan";
            }
        } else if (!camp) {
            // All to the camp but squad 9, sent back to the corner.
            steps += "key ctrl+a\nwait 2\n" + OnMap("rclick", r, 43700, 59255) +
                     "wait 2\nkey 9\nwait 2\n" + OnMap("rclick", r, 5000, 66000);
            const Force crowd = ForceOf(r);
            steps += OnMap("click", r, crowd.X, crowd.Z);
            note += "to the camp";
        } else if (camp) {
            // The first transport alive. Units ordered to attack a unit from
            // afar stop out of reach and never fire: the force first moves
            // onto its place, and is ordered at it (a click on it on the
            // screen) once some of them are close. The force was selected
            // with Ctrl+A at the end of the last look, so the click comes at
            // once, before the transport moves on.
            const Unit* goal = nullptr;
            for (int id : supply)
                if (const Unit* u = r.Find(id); u && u->Health > 0) {
                    goal = u;
                    break;
                }
            if (goal) {
                int close = 0;
                for (const Unit& u : r.Units)
                    if (u.Commanded(0) && u.Health > 0 && !guard.count(u.Id) &&
                        std::hypot(u.X - goal->X, u.Z - goal->Z) < 1100)
                        ++close;
                const bool shown = goal->OnScreen() && InPlayArea(float(goal->Sx), float(goal->Sy));
                if (shown) {
                    // A group sent to a point spreads thousands of units
                    // around it, out of reach: the units the camera shows
                    // are sent one by one onto the ground beside it, and
                    // those beside it are ordered at it.
                    int sent = 0;
                    for (const Unit& u : r.Units) {
                        if (!u.Commanded(0) || u.Health <= 0 || guard.count(u.Id) ||
                            !u.OnScreen() || !InPlayArea(float(u.Sx), float(u.Sy)) || sent >= 8)
                            continue;
                        const bool beside = std::hypot(u.X - goal->X, u.Z - goal->Z) < 900;
                        steps +=
                            Step("tapclick", float(u.Sx), float(u.Sy)) +
                            Step("taprclick", float(goal->Sx), float(goal->Sy + (beside ? 0 : 20)));
                        ++sent;
                    }
                    note += "sent " + std::to_string(sent) + " ";
                } else {
                    steps += OnMap("rclick", r, goal->X, goal->Z);
                }
                note += "at " + goal->Type + " " + std::to_string(goal->Id) + " (" +
                        std::to_string(int(goal->X)) + "," + std::to_string(int(goal->Z)) + ") " +
                        std::to_string(int(goal->Health)) + " close " + std::to_string(close);
            }
            const Unit* target = goal;
            // Squad 9 back to its corner, the camera on the target.
            steps += "wait 1\nkey 9\nwait 1\n" + OnMap("rclick", r, 5000, 66000);
            if (target)
                steps += OnMap("click", r, target->X, target->Z);
        }
        if (camp)
            steps += "key ctrl+a\n";
        if (!walk.Play(steps))
            break;
        Trace(walk.Now, note);
    }
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    const std::vector<std::string> lines = ObjectiveLines(walk.Now);
    const auto camped = std::find(lines.begin(), lines.end(), "Задача выполнена: Дойти до лагеря");
    EXPECT_NE(std::find(camped, lines.end(), "Задача выполнена: Уничтожить склады"), lines.end())
        << walk.Now.Text;
    EXPECT_NE(Decided(walk.Game).find("Match decided on level05: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 6);
}

// The defeat the story names first: Ivan never reaches the camp. The player
// answers the boxes and leaves the column where it stands; when the bombers'
// time comes the hint says Ivan had to reach the camp, and the level is lost.
TEST(level05, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level05", 4, 20, 15);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    ASSERT_TRUE(walk.PlayUntil([](const Report& r) { return Result(r) != 0; }, CloseBoxes, 400))
        << "the level neither ended nor went on\n"
        << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Ивану нужно дойти до лагеря."), talk.end())
        << walk.Now.Text;
    for (const Objective& objective : Objectives(walk.Now))
        if (objective.Name == "Дойти до лагеря") {
            EXPECT_FALSE(objective.Done);
        }
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_NE(walk.Game.Process->MainLog().find(
                  "Match decided on level05: player 1 wins, through timed event <ET_ivan_dead>"),
              std::string::npos)
        << walk.Game.Logs();
    // A defeat opens no level: the profile, when one was written, holds fewer.
    EXPECT_LT(Walk::LevelsAccessible(walk.Game.Dir), 6);
}

} // namespace
