// Selecting, ordering and the menus as a player meets them, in the real
// program on a GL display (xvfb-run): on level60 and level01 a click on a unit
// selects it, a drag box selects several, a click on a HUD button keeps them
// selected, a right click on the ground moves them there, a right click on an
// enemy makes them attack, and a click or key tapped between two frames is
// still seen; Escape asks whether to quit (in a level through the in-game
// menu), and the options menu replaces the main menu's buttons. The scenarios
// are the scripts of tests/Play/Scripts; this driver reads each state report,
// picks the screen points the next scenario needs and writes that scenario's
// steps. Skipped with the reason where xvfb-run or OpenGL is missing, except
// under CI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Shell/PlayedGame.h"
#include "Support/TempFolder.h"

namespace PlaySelectionTestFile {

namespace {

using namespace Play;

class PlaySelectionTest : public testing::TestWithParam<const char*> {};

// The line of the report that starts with that word, without it.
std::string Line(const Report& report, const std::string& head) {
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(head + " ", 0) == 0)
            return line.substr(head.size() + 1);
    return "(none)";
}

// Where a level's right click on the ground goes, as a screen offset from the
// selection's middle (0: 150 pixels to the side clearer of buildings), and how
// near the point each unit must end: a few cells of the level's walkable
// grid, where a squad keeps three cell diagonals from the next one of the
// formation.
struct Ground {
    const char* Level;
    float Dx, Dy, Reach;
};
const Ground& GroundFor(const std::string& level) {
    static const Ground grounds[] = {
        // 625-unit cells: the second ring of squads lies 3,750 out. The point
        // lies beyond the group, away from the bunkers behind it.
        {"level01", 250, -60, 4500},
        {"", 0, 0, 2000},
    };
    for (const Ground& ground : grounds)
        if (level == ground.Level)
            return ground;
    return grounds[std::size(grounds) - 1];
}

bool Painted(const Report& report, const std::string& text) {
    std::istringstream lines(report.Text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("painted ", 0) == 0 && line.size() > 17 && line.substr(17) == text)
            return true;
    return false;
}

// The minimap's screen point of a world point (x to the right, z up).
std::map<std::string, std::string> MapPoint(const Report& report, float x, float z) {
    return Point(report.MapLeft + x / report.WorldWidth * (report.MapRight - report.MapLeft),
                 report.MapTop +
                     (1.0f - z / report.WorldDepth) * (report.MapBottom - report.MapTop));
}

// Where most of the player's commanded units stand together (those beside one
// of the player's bunkers may sit inside it, where no click takes them).
struct Point2 {
    float X = 0, Z = 0;
    int Count = 0;
};
Point2 LargestGroup(const Report& report) {
    std::vector<const Unit*> free;
    for (const Unit& unit : report.Units) {
        if (!unit.Commanded(0) || unit.Health <= 0)
            continue;
        bool garrisoned = false;
        for (const Unit& bunker : report.Units)
            garrisoned |= bunker.Kind == 4 && bunker.Player == 0 &&
                          std::hypot(bunker.X - unit.X, bunker.Z - unit.Z) < 2000.0f;
        if (!garrisoned)
            free.push_back(&unit);
    }
    Point2 best;
    for (const Unit* centre : free) {
        Point2 group;
        for (const Unit* unit : free)
            if (std::hypot(unit->X - centre->X, unit->Z - centre->Z) < 4000.0f) {
                group.X += unit->X;
                group.Z += unit->Z;
                ++group.Count;
            }
        if (group.Count > best.Count)
            best = {group.X / float(group.Count), group.Z / float(group.Count), group.Count};
    }
    return best;
}

// Why the program cannot be played here ("" when it can): without xvfb-run,
// or when the display offers no OpenGL. A skip, but a failure under CI.
std::string NoXvfb() {
    return access("/usr/bin/xvfb-run", X_OK) == 0
               ? ""
               : "xvfb-run is missing: the play tests need a GL display";
}
std::string NoOpenGl(const PlayedGame& game) {
    return game.DrewWithOpenGL() ? "" : "no OpenGL on xvfb-run's display";
}
#define SKIP_UNLESS_PLAYABLE(why)                                                                  \
    if (const std::string reason = (why); !reason.empty()) {                                       \
        if (OnCi())                                                                                \
            FAIL() << reason << " (under CI)";                                                     \
        GTEST_SKIP() << reason;                                                                    \
    }

TEST(PlayMenusTest, EscapeAsksToQuitAndTheOptionsReplaceTheMainMenu) {
    SKIP_UNLESS_PLAYABLE(NoXvfb());
    TempFolder temp;
    PlayedGame game(temp.Path, "mainmenu", "menus-main.txt");
    ASSERT_TRUE(game.Started);
    const Report main = game.Wait("main.txt");
    ASSERT_FALSE(main.Text.empty()) << "no report from the program\n" << game.Logs();
    SKIP_UNLESS_PLAYABLE(NoOpenGl(game));
    EXPECT_EQ(Line(main, "state"), "0");
    EXPECT_TRUE(Painted(main, "Настройки")) << main.Text;

    const Report quit = game.Wait("quitbox.txt");
    EXPECT_EQ(Line(quit, "state"), "2") << quit.Text;
    EXPECT_EQ(Line(quit, "box"), "1 Выйти из игры?") << quit.Text;
    const Report back = game.Wait("nobox.txt");
    EXPECT_EQ(Line(back, "state"), "0") << back.Text;
    EXPECT_EQ(Line(back, "box").substr(0, 1), "0") << back.Text;

    // Only the options menu is drawn: none of the main menu's labels.
    const Report options = game.Wait("options.txt");
    EXPECT_EQ(Line(options, "state"), "10") << options.Text;
    EXPECT_TRUE(Painted(options, "Видео")) << options.Text;
    for (const char* label : {"Начать", "Загрузить", "Схватка", "Сеть", "Авторы", "Выход"})
        EXPECT_FALSE(Painted(options, label)) << label << "\n" << options.Text;
    // The hidden "Начать" takes no click, and the first entry opens the
    // video page (not the screen of the button that was under it).
    const Report startSpot = game.Wait("startspot.txt");
    EXPECT_EQ(Line(startSpot, "state"), "10") << startSpot.Text;
    const Report video = game.Wait("video.txt");
    EXPECT_EQ(Line(video, "state"), "13") << video.Text;
}

TEST(PlayMenusTest, EscapeInALevelOpensTheMenuWhoseQuitAsks) {
    SKIP_UNLESS_PLAYABLE(NoXvfb());
    TempFolder temp;
    PlayedGame game(temp.Path, "level60", "menus-level.txt");
    ASSERT_TRUE(game.Started);
    const Report playing = game.Wait("playing.txt");
    ASSERT_FALSE(playing.Text.empty()) << "no report from the level\n" << game.Logs();
    SKIP_UNLESS_PLAYABLE(NoOpenGl(game));
    EXPECT_EQ(Line(playing, "menu"), "0") << playing.Text;
    const Report menu = game.Wait("menu.txt");
    EXPECT_EQ(Line(menu, "menu"), "1") << menu.Text;
    const Report quit = game.Wait("quitbox.txt");
    ASSERT_FALSE(quit.Text.empty()) << "the menu's quit entry was never shown\n" << game.Logs();
    EXPECT_EQ(Line(quit, "state"), "2") << quit.Text;
    EXPECT_EQ(Line(quit, "box"), "1 Выйти из игры?") << quit.Text;
    const Report back = game.Wait("nobox.txt");
    EXPECT_EQ(Line(back, "state"), "0") << back.Text;
    EXPECT_EQ(Line(back, "box").substr(0, 1), "0") << back.Text;
    EXPECT_EQ(Line(back, "menu"), "1") << back.Text;
    const Report closed = game.Wait("closed.txt");
    EXPECT_EQ(Line(closed, "menu"), "0") << closed.Text;
}

TEST_P(PlaySelectionTest, ClickDragMoveAttackAndTaps) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) {
        if (OnCi())
            FAIL() << "xvfb-run is missing under CI";
        GTEST_SKIP() << "xvfb-run is missing: the play tests need a GL display";
    }
    TempFolder temp;
    PlayedGame game(temp.Path, GetParam(), "select-start.txt");
    ASSERT_TRUE(game.Started);

    const Report start = game.Wait("start.txt");
    ASSERT_FALSE(start.Text.empty()) << "no report from the level\n" << game.Logs();
    if (!game.DrewWithOpenGL()) {
        if (OnCi())
            FAIL() << "no OpenGL on the display under CI";
        GTEST_SKIP() << "no OpenGL on xvfb-run's display";
    }

    // The player's own units (not the mission's) in the middle of the screen.
    auto inView = [](const Report& report) {
        std::vector<Unit> own;
        for (const Unit& unit : report.Units)
            if (unit.Commanded(0) && unit.OnScreen() && unit.Health > 0 &&
                InPlayArea(float(unit.Sx), float(unit.Sy)))
                own.push_back(unit);
        return own;
    };
    std::vector<Unit> own = inView(start);
    std::string clickSteps = "click-steps.txt";
    if (Line(start, "menu") == "1") {
        // The opening (a video, a camera path) had ended before Escape, which
        // then opened the in-game menu: Escape again closes it.
        game.Write("select-menu.txt", clickSteps, {{"NEXT", "unmenu-steps.txt"}});
        clickSteps = "unmenu-steps.txt";
        const Report closed = game.Wait("nomenu.txt");
        ASSERT_EQ(Line(closed, "menu"), "0") << closed.Text << game.Logs();
    }
    if (own.size() < 2) {
        // Off the screen: a click on the minimap over the largest group of
        // them brings the camera there.
        const Point2 group = LargestGroup(start);
        ASSERT_GT(group.Count, 1) << "the player has no units to command\n" << start.Text;
        ASSERT_GT(start.WorldWidth, 0) << start.Text;
        std::map<std::string, std::string> go = MapPoint(start, group.X, group.Z);
        go["NEXT"] = "here-steps.txt";
        game.Write("select-go.txt", clickSteps, go);
        clickSteps = "here-steps.txt";
        const Report there = game.Wait("go.txt");
        ASSERT_FALSE(there.Text.empty()) << game.Logs();
        own = inView(there);
        ASSERT_GE(own.size(), 2u) << "the minimap click brings the player's units into view\n"
                                  << there.Text;
    }

    // A click on one unit selects it.
    const Unit& clicked = own.front();
    game.Write("select-click.txt", clickSteps, Point(clicked.Sx, clicked.Sy));
    const Report click = game.Wait("click.txt");
    ASSERT_FALSE(click.Text.empty()) << game.Logs();
    EXPECT_EQ(click.Selected.count(clicked.Id), 1u) << "clicked " << clicked.Id << "\n"
                                                    << click.Text;

    // A drag box around them all selects them all (a box of at least 61
    // pixels: a smaller one is a click).
    float x0 = Width, y0 = Height, x1 = 0, y1 = 0;
    for (const Unit& unit : own) {
        x0 = std::min(x0, float(unit.Sx) - 30);
        y0 = std::min(y0, float(unit.Sy) - 30);
        x1 = std::max(x1, float(unit.Sx) + 30);
        y1 = std::max(y1, float(unit.Sy) + 30);
    }
    x1 = std::max(x1, x0 + 80);
    game.Write("select-drag.txt", "drag-steps.txt",
               {{"X0", std::to_string(int(x0))},
                {"Y0", std::to_string(int(y0))},
                {"X1", std::to_string(int(x1))},
                {"Y1", std::to_string(int(y1))}});
    const Report drag = game.Wait("drag.txt");
    ASSERT_FALSE(drag.Text.empty()) << game.Logs();
    for (const Unit& unit : own)
        EXPECT_EQ(drag.Selected.count(unit.Id), 1u) << "unit " << unit.Id << "\n" << drag.Text;
    // (A click on a squad member takes the squad: the box may add no more.)
    EXPECT_GE(drag.Selected.size(), click.Selected.size()) << drag.Text;

    // A click on the HUD's Stop button leaves the selection as it was.
    game.Write("select-hud.txt", "hud-steps.txt", {});
    const Report hud = game.Wait("hud.txt");
    ASSERT_FALSE(hud.Text.empty()) << game.Logs();
    EXPECT_EQ(hud.Selected, drag.Selected) << hud.Text;

    // A right click on the ground beside them sends them there.
    float cx = 0, cy = 0;
    for (const Unit& unit : own) {
        cx += float(unit.Sx) / float(own.size());
        cy += float(unit.Sy) / float(own.size());
    }
    // Of the two points beside them, the one clearer of buildings: a bunker's
    // walls take up the ground around it, and a point among them is reached
    // by a detour, if at all. A level may name its own point instead.
    const Ground& plan = GroundFor(GetParam());
    float gx = cx + plan.Dx, clearest = plan.Dx != 0 ? 1e9f : -1;
    for (const float x : {cx - 150, cx + 150}) {
        if (plan.Dx != 0)
            break;
        if (x < 0.1f * Width || x > 0.9f * Width)
            continue;
        float clearance = 1e9f;
        for (const Unit& unit : drag.Units)
            if (unit.OnScreen() && (unit.Kind == 3 || unit.Kind == 4))
                clearance = std::min(clearance, ScreenDistance(unit, x, cy));
        if (clearance > clearest) {
            clearest = clearance;
            gx = x;
        }
    }
    std::map<std::string, std::string> ground = Point(gx, cy + plan.Dy);
    ground["FRAMES"] = "150";
    game.Write("select-move.txt", "move-steps.txt", ground);
    const Report beforeMove = game.Wait("ground.txt");
    ASSERT_TRUE(beforeMove.Ground) << beforeMove.Text;
    const Report move = game.Wait("move.txt");
    ASSERT_FALSE(move.Text.empty()) << game.Logs();
    // Each ends within reach of the point, and together they came nearer (a
    // squad member may take a place of the formation farther out than it
    // stood).
    float meanBefore = 0, meanAfter = 0;
    int moved = 0;
    for (int id : drag.Selected) {
        const Unit* was = start.Find(id);
        const Unit* now = move.Find(id);
        if (!was || !now || !was->Movable())
            continue;
        const float before = std::hypot(was->X - beforeMove.GroundX, was->Z - beforeMove.GroundZ);
        const float after = std::hypot(now->X - beforeMove.GroundX, now->Z - beforeMove.GroundZ);
        EXPECT_LT(after, plan.Reach)
            << "unit " << id << " went from " << before << " to " << after << " of the point\n"
            << move.Text;
        meanBefore += before;
        meanAfter += after;
        ++moved;
    }
    ASSERT_GT(moved, 1) << move.Text;
    EXPECT_LT(meanAfter, 0.75f * meanBefore) << move.Text;

    // Over an enemy on the minimap, then a right click on that enemy: the one
    // nearest the selection, whom it is likeliest to see (the fog of war hides
    // the others from a click), not one beside a bunker that may hold it.
    const Unit* enemy = nullptr;
    float nearest = 1e30f;
    for (const Unit& unit : move.Units) {
        if (unit.Player != 1 || !unit.Movable() || unit.Health <= 0)
            continue;
        bool garrisoned = false;
        for (const Unit& bunker : move.Units)
            garrisoned |= bunker.Kind == 4 && bunker.Player == 1 &&
                          std::hypot(bunker.X - unit.X, bunker.Z - unit.Z) < 2000.0f;
        const float distance = std::hypot(unit.X - beforeMove.GroundX, unit.Z - beforeMove.GroundZ);
        if (!garrisoned && distance < nearest) {
            nearest = distance;
            enemy = &unit;
        }
    }
    ASSERT_NE(enemy, nullptr) << move.Text;
    ASSERT_GT(move.WorldWidth, 0) << move.Text;
    const int enemyId = enemy->Id;
    game.Write("select-view.txt", "view-steps.txt", MapPoint(move, enemy->X, enemy->Z));
    const Report view = game.Wait("view.txt");
    ASSERT_FALSE(view.Text.empty()) << game.Logs();
    const Unit* target = view.Find(enemyId);
    ASSERT_TRUE(target && target->OnScreen()) << "enemy " << enemyId << "\n" << view.Text;
    EXPECT_EQ(view.Selected, drag.Selected) << "the minimap click keeps the selection";
    game.Write("select-attack.txt", "attack-steps.txt", Point(target->Sx, target->Sy));
    const Report attack = game.Wait("attack.txt");
    ASSERT_FALSE(attack.Text.empty()) << game.Logs();
    // Each sets off towards it (a squad keeps the target for its members).
    // Where enemies stand together the click takes the one nearest the
    // camera among those under the cursor, which may be its neighbour.
    std::set<int> underClick = {enemyId};
    for (const Unit& unit : view.Units)
        if (unit.Player == 1 && unit.OnScreen() &&
            ScreenDistance(unit, float(target->Sx), float(target->Sy)) < 32.0f)
            underClick.insert(unit.Id);
    int targeting = 0;
    for (int id : drag.Selected) {
        const Unit* unit = attack.Find(id);
        if (!unit || !unit->Movable())
            continue;
        EXPECT_TRUE(unit->State == "Move" || unit->State == "Attack") << "unit " << id << "\n"
                                                                      << attack.Text;
        targeting += underClick.count(unit->Target) ? 1 : 0;
    }
    EXPECT_GT(targeting, 0) << attack.Text;

    // Taps: a click on open ground, away from every unit on the screen, then
    // Ctrl+A.
    float bestX = Width / 2.0f, bestY = Height / 2.0f, bestDistance = -1;
    for (float x = 0.15f * Width; x < 0.86f * Width; x += 40)
        for (float y = 0.2f * Height; y < 0.6f * Height; y += 40) {
            float nearest = 1e9f;
            for (const Unit& unit : attack.Units)
                if (unit.OnScreen())
                    nearest = std::min(nearest, ScreenDistance(unit, x, y));
            if (nearest > bestDistance) {
                bestDistance = nearest;
                bestX = x;
                bestY = y;
            }
        }
    game.Write("select-tap.txt", "tap-steps.txt", Point(bestX, bestY));
    const Report tapClick = game.Wait("tapclick.txt");
    ASSERT_FALSE(tapClick.Text.empty()) << game.Logs();
    EXPECT_TRUE(tapClick.Selected.empty()) << tapClick.Text;
    const Report tapKey = game.Wait("tapkey.txt");
    ASSERT_FALSE(tapKey.Text.empty()) << game.Logs();
    // Those the player still commands: level01's story takes its squads back
    // into the mission's hands once they were framed.
    for (const Unit& unit : own) {
        const Unit* now = tapKey.Find(unit.Id);
        if (now && now->Commanded(0) && now->Health > 0) {
            EXPECT_EQ(tapKey.Selected.count(unit.Id), 1u) << "unit " << unit.Id << "\n"
                                                          << tapKey.Text;
        }
    }
}

// level60 opens with its intro video, level01 with its mission's camera
// path: Escape ends either. On level01 the player's squads stand beside the
// bunkers of its start, its enemies far off in the south: the minimap takes
// the camera to the nearest, where a right click orders the attack.
// Mission 01 asks the player to frame the squad beside the hero: the frame
// must complete that task and give the next one.
TEST(Level01PlaySelectionTest, FramingTheSquadCompletesTheSecondTask) {
    SKIP_UNLESS_PLAYABLE(NoXvfb());
    TempFolder temp;
    PlayedGame game(temp.Path, "level01", "squad-start.txt");
    ASSERT_TRUE(game.Started);
    const Report squad = game.Wait("squad.txt");
    SKIP_UNLESS_PLAYABLE(NoOpenGl(game));
    ASSERT_FALSE(squad.Text.empty()) << "the second task never came\n" << game.Logs();
    // The squad: the three riflemen the level places in a row (they stand
    // until the mission sends them on).
    std::vector<Unit> riflemen;
    for (const Unit& unit : squad.Units)
        for (float x : {66500.0f, 67100.0f, 67700.0f})
            if (unit.Player == 0 && unit.Type == "RussianInfantry" &&
                std::hypot(unit.X - x, unit.Z - 50300.0f) < 150.0f)
                riflemen.push_back(unit);
    ASSERT_EQ(riflemen.size(), 3u) << squad.Text;
    float x0 = Width, y0 = Height, x1 = 0, y1 = 0;
    for (const Unit& unit : riflemen) {
        ASSERT_TRUE(unit.OnScreen() && InPlayArea(float(unit.Sx), float(unit.Sy))) << squad.Text;
        x0 = std::min(x0, float(unit.Sx) - 15);
        y0 = std::min(y0, float(unit.Sy) - 35);
        x1 = std::max(x1, float(unit.Sx) + 15);
        y1 = std::max(y1, float(unit.Sy) + 15);
    }
    // Empty ground for the click that drops the hero's selection: the
    // quieter of the screen's upper corners.
    std::map<std::string, std::string> frame = {
        {"X0", std::to_string(int(x0))},
        {"Y0", std::to_string(int(y0))},
        {"X1", std::to_string(int(x1))},
        {"Y1", std::to_string(int(y1))},
        {"CX", std::to_string(x0 > Width / 2 ? Width / 5 : Width * 4 / 5)},
        {"CY", std::to_string(Height / 5)}};
    game.Write("squad-frame.txt", "frame-steps.txt", frame);
    const Report framed = game.Wait("framed.txt");
    ASSERT_FALSE(framed.Text.empty()) << game.Logs();
    EXPECT_NE(framed.Text.find("objective 3 1 "), std::string::npos) << framed.Text;
    EXPECT_NE(framed.Text.find("objective 4 0 "), std::string::npos) << "the next task\n"
                                                                     << framed.Text;
}

INSTANTIATE_TEST_SUITE_P(Levels, PlaySelectionTest, testing::Values("level60", "level01"));

} // namespace

} // namespace PlaySelectionTestFile
