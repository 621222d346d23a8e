// Selecting and ordering as a player does it, in the real program on a GL
// display (xvfb-run): on level60 and level01 a click on a unit selects it, a
// drag box selects several, a right click on the ground moves them there, a
// right click on an enemy makes them attack, and a click or key tapped
// between two frames is still seen. The scenarios are the scripts of
// tests/Play/Scripts; this driver reads each state report, picks the screen
// points the next scenario needs and writes that scenario's steps. Skipped
// with the reason where xvfb-run or OpenGL is missing, except under CI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Game/App/Shell/PlayedGame.h"
#include "Support/TempFolder.h"

namespace {

using namespace Play;

class PlaySelectionTest : public testing::TestWithParam<const char*> {};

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

    // The player's movable units in the middle of the screen.
    std::vector<Unit> own;
    for (const Unit& unit : start.Units)
        if (unit.Player == 0 && unit.Movable() && unit.OnScreen() && unit.Health > 0 &&
            InPlayArea(float(unit.Sx), float(unit.Sy)))
            own.push_back(unit);
    ASSERT_GE(own.size(), 2u) << "the level starts with its units in view\n" << start.Text;

    // A click on one unit selects it.
    const Unit& clicked = own.front();
    game.Write("select-click.txt", "click-steps.txt", Point(clicked.Sx, clicked.Sy));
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
    EXPECT_GT(drag.Selected.size(), click.Selected.size()) << drag.Text;

    // A right click on the ground beside them sends them there.
    float cx = 0, cy = 0;
    for (const Unit& unit : own) {
        cx += float(unit.Sx) / float(own.size());
        cy += float(unit.Sy) / float(own.size());
    }
    const float gx = cx - 150 > 0.1f * Width ? cx - 150 : cx + 150;
    std::map<std::string, std::string> ground = Point(gx, cy);
    ground["FRAMES"] = "150";
    game.Write("select-move.txt", "move-steps.txt", ground);
    const Report beforeMove = game.Wait("ground.txt");
    ASSERT_TRUE(beforeMove.Ground) << beforeMove.Text;
    const Report move = game.Wait("move.txt");
    ASSERT_FALSE(move.Text.empty()) << game.Logs();
    for (int id : drag.Selected) {
        const Unit* was = start.Find(id);
        const Unit* now = move.Find(id);
        if (!was || !now || !was->Movable())
            continue;
        const float before = std::hypot(was->X - beforeMove.GroundX, was->Z - beforeMove.GroundZ);
        const float after = std::hypot(now->X - beforeMove.GroundX, now->Z - beforeMove.GroundZ);
        EXPECT_LT(after, std::min(before, 2000.0f))
            << "unit " << id << " went from " << before << " to " << after << " of the point\n"
            << move.Text;
    }

    // Over an enemy on the minimap, then a right click on that enemy.
    const Unit* enemy = nullptr;
    for (const Unit& unit : move.Units)
        if (unit.Player == 1 && unit.Movable() && unit.Health > 0) {
            enemy = &unit;
            break;
        }
    ASSERT_NE(enemy, nullptr) << move.Text;
    ASSERT_GT(move.WorldWidth, 0) << move.Text;
    const int enemyId = enemy->Id;
    const float mx = move.MapLeft + enemy->X / move.WorldWidth * (move.MapRight - move.MapLeft);
    const float my =
        move.MapTop + (1.0f - enemy->Z / move.WorldDepth) * (move.MapBottom - move.MapTop);
    game.Write("select-view.txt", "view-steps.txt", Point(mx, my));
    const Report view = game.Wait("view.txt");
    ASSERT_FALSE(view.Text.empty()) << game.Logs();
    const Unit* target = view.Find(enemyId);
    ASSERT_TRUE(target && target->OnScreen()) << "enemy " << enemyId << "\n" << view.Text;
    EXPECT_EQ(view.Selected, drag.Selected) << "the minimap click keeps the selection";
    game.Write("select-attack.txt", "attack-steps.txt", Point(target->Sx, target->Sy));
    const Report attack = game.Wait("attack.txt");
    ASSERT_FALSE(attack.Text.empty()) << game.Logs();
    // Each sets off towards it (a squad keeps the target for its members).
    int targeting = 0;
    for (int id : drag.Selected) {
        const Unit* unit = attack.Find(id);
        if (!unit || !unit->Movable())
            continue;
        EXPECT_TRUE(unit->State == "Move" || unit->State == "Attack") << "unit " << id << "\n"
                                                                      << attack.Text;
        targeting += unit->Target == enemyId ? 1 : 0;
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
    for (const Unit& unit : own)
        EXPECT_EQ(tapKey.Selected.count(unit.Id), 1u) << "unit " << unit.Id << "\n" << tapKey.Text;
}

INSTANTIATE_TEST_SUITE_P(Levels, PlaySelectionTest, testing::Values("level60"));
// level01 stops at its start behind a message box (its objectives' button
// image "Objectives/button_objective_sel.tga" is missing from the data tree):
// on again once the data tree has it.
INSTANTIATE_TEST_SUITE_P(DISABLED_Levels, PlaySelectionTest, testing::Values("level01"));

} // namespace
