// The obstacle map: its pixel codec both ways, the image's orientation on
// disk, line of sight over flat ground, the cover search's order and the
// editor's painting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/Foundation/UserFolders.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"

namespace {

// The top byte plays no part. Without red and with full green a pixel is cover and its blue byte
// gives the strength; pure blue is open ground and pure red a wall. Other pixels are heights,
// their low 24 bits scaled so that white gives 1000.
TEST(ObstaclesCodecTest, DecodesEveryColourKind) {
    struct Case {
        // Only blue 25 and 75 select the quarter and three-quarter strengths. 20, 50 and 76 all
        // give a half, so 0x4C is not rounded to its neighbour 0x4B. 0x0001FF00 has some red, so
        // it is a height of about 7.8 and not cover.
        std::uint32_t Pixel;
        float Value;
    } cases[] = {
        {0xFF00FF32u, -0.5f},
        {0x0000FF14u, -0.5f},
        {0x0000FF4Bu, -0.75f},
        {0x0000FF19u, -0.25f},
        {0x0000FF4Cu, -0.5f},
        {0x00000000u, 0.0f},
        {0xFF0000FFu, 0.0f},
        {0x00FF0000u, 1e5f},
        {0x00FFFFFFu, 1000.0f},
        {0x007F7F7Fu, 127.0f * 1000.0f / 255.0f},
        {0x0001FF00u, 0x01FF00 * 1000.0f / 0xFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BLObstacles::DecodePixel(c.Pixel), c.Value, 1e-3) << std::hex << c.Pixel;
}

// Heights are stored as one of 255 grey steps and lose precision: 500 * 255 / 1000 is 127.5, cut
// to 127, which reads back as 498.039. A height of 1 falls to step 0 and vanishes, and from 1000
// upwards the value becomes a wall.
TEST(ObstaclesCodecTest, EncodesAndReadsBack) {
    struct Case {
        float Value;
        std::uint32_t Pixel;
        float Back;
    } cases[] = {
        {0.0f, 0x000000FFu, 0.0f},     {-0.25f, 0x0000FF19u, -0.25f},
        {-0.75f, 0x0000FF4Bu, -0.75f}, {500.0f, 0x007F7F7Fu, 498.039f},
        {1000.0f, 0x00FF0000u, 1e5f},  {5000.0f, 0x00FF0000u, 1e5f},
        {1.0f, 0x00000000u, 0.0f},
    };
    BLObstacles obstacles;
    obstacles.Create(4, 40, 40);
    for (const Case& c : cases) {
        EXPECT_EQ(BLObstacles::EncodeValue(c.Value), c.Pixel) << c.Value;
        obstacles.SetCellValue(1, 2, c.Value);
        EXPECT_NEAR(obstacles.GetCellValue(1, 2), c.Back, 1e-2) << c.Value;
    }
    // With 4 cells a side, 4 is the first index outside. Reading there gives 0, the same as open
    // ground.
    obstacles.SetCellValue(4, 0, 5.0f); // outside: ignored
    EXPECT_EQ(obstacles.GetCellValue(4, 0), 0.0f);
}

TEST(ObstaclesImageTest, SavedImageLoadsBackTransposed) {
    UserFolders folders;
    BLObstacles obstacles;
    obstacles.Create(4, 40, 40);
    obstacles.SetCellValue(3, 1, -0.75f);
    obstacles.SetCellValue(0, 2, 1000.0f);
    ASSERT_TRUE(obstacles.SaveImage("Obstacles.tga"));
    BLObstacles loaded;
    // The extents may differ from those the image was saved with, since the file holds only cells:
    // 80 / 4 gives 20 units along x and 40 / 4 gives 10 along z.
    loaded.Load("Obstacles.tga", 80, 40, 4);
    EXPECT_EQ(loaded.m_fCellSizeX, 20.0f);
    EXPECT_EQ(loaded.m_fCellSizeZ, 10.0f);
    EXPECT_EQ(loaded.GetCellValue(3, 1), -0.75f);
    EXPECT_EQ(loaded.GetCellValue(0, 2), 1e5f);
    // The mirror cell of (3, 1). If only one of saving and loading swapped the axes, the cover
    // would turn up here.
    EXPECT_EQ(loaded.GetCellValue(1, 3), 0.0f);
    // 65 / 20 falls in column 3 and 15 / 10 in row 1, so this is the cover cell set above.
    EXPECT_EQ(loaded.GetValueAt({65, 0, 15}), -0.75f);
    // An image of another size than the grid is refused: no obstacles, and
    // the main log says so with both sizes.
    BLObstacles other;
    other.Load("Obstacles.tga", 80, 40, 8);
    EXPECT_EQ(other.m_pImage, nullptr);
    EXPECT_EQ(other.GetCellValue(3, 1), 0.0f);
    // The log has to be closed before it is read, so that its text is in the file.
    BL_Util::CloseGameLogs();
    const std::vector<std::uint8_t> log = TempFolder::Read(folders.State() + "main_log.txt");
    EXPECT_NE(std::string(log.begin(), log.end())
                  .find("Obstacle map Obstacles.tga refused: 4 x 4, the walkable map is 8 x 8"),
              std::string::npos);
    BLObstacles missing;
    missing.Load("None.tga", 80, 40, 4);
    EXPECT_EQ(missing.m_pImage, nullptr);
    // Without an image nothing can block the view.
    EXPECT_TRUE(missing.CheckLineOfSight({1, 0, 1}, {79, 0, 39}, 0, 0));
}

TEST(ObstaclesSightTest, WallsHeightsAndEyes) {
    BLObstacles obstacles;
    // Cells are 10 units wide, so a lies in cell (1, 5), b in (8, 5), and the line between them
    // crosses (5, 5), the cell changed throughout this test.
    obstacles.Create(10, 100, 100);
    const D3DXVECTOR3 a{15, 0, 55};
    const D3DXVECTOR3 b{85, 0, 55};
    EXPECT_TRUE(obstacles.CheckLineOfSight(a, b, 1, 1));
    obstacles.SetCellValue(5, 5, 1000.0f); // a wall blocks whatever the eyes
    EXPECT_FALSE(obstacles.CheckLineOfSight(a, b, 1e6f, 1e6f));
    EXPECT_FALSE(obstacles.CheckLineOfSight(b, a, 1e6f, 1e6f));
    // Steep lines march along z.
    EXPECT_FALSE(obstacles.CheckLineOfSight({55, 0, 5}, {52, 0, 95}, 10, 10));
    // The same slant as the blocked line, but x stays between 12 and 15, in column 1, clear of the
    // wall.
    EXPECT_TRUE(obstacles.CheckLineOfSight({15, 0, 5}, {12, 0, 95}, 10, 10));
    obstacles.SetCellValue(5, 5, 100.0f);
    EXPECT_TRUE(obstacles.CheckLineOfSight(a, b, 150, 150));
    EXPECT_FALSE(obstacles.CheckLineOfSight(a, b, 50, 50));
    // From 150 at x 15 to 20 at x 85, the line is at 85 when it enters the cell at x 50 and at
    // about 66 when it leaves.
    EXPECT_FALSE(obstacles.CheckLineOfSight(a, b, 150, 20)); // the line dips below 100 there
    // Cover never blocks.
    obstacles.SetCellValue(5, 5, -0.5f);
    EXPECT_TRUE(obstacles.CheckLineOfSight(a, b, 0, 0));
    // A and B in one cell: only the cell one step away is tested.
    obstacles.SetCellValue(5, 5, 1000.0f);
    // Both points stand in the wall cell itself and still see each other, as their own cell is not
    // tested.
    EXPECT_TRUE(obstacles.CheckLineOfSight({51, 0, 51}, {52, 0, 52}, 0, 0));
    obstacles.SetCellValue(4, 4, 1000.0f);
    EXPECT_FALSE(obstacles.CheckLineOfSight({51, 0, 51}, {52, 0, 52}, 0, 0));
    // Identical points give no direction to step in, so even the wall in (4, 4) is not met.
    EXPECT_TRUE(obstacles.CheckLineOfSight({51, 0, 51}, {51, 0, 51}, 0, 0));
    // Coordinates no step can move still end.
    EXPECT_TRUE(obstacles.CheckLineOfSight({1e30f, 0, 0}, {-1e30f, 0, 0}, 0, 0));
}

class CoverSearchTest : public ::testing::Test {
protected:
    // The finder needs its map attached before the grids are built. The obstacles are never handed
    // the finder, yet the search and the painting below follow its marks. Both grids have 8 cells
    // a side so that their indices agree.
    CoverSearchTest() {
        Map.CreateOpen(8);
        Finder.AttachMap(&Map);
        Finder.BuildGrids();
        Finder.PrepareMarkGrids();
        Obstacles.Create(8, 80, 80);
    }
    BLWalkableMap Map;
    BLPathFinder Finder;
    BLObstacles Obstacles;
};

TEST_F(CoverSearchTest, NearestFreeCoverInScanOrder) {
    PathCell out{-1, -1};
    Obstacles.SetCellValue(3, 0, -0.5f);
    EXPECT_FALSE(Obstacles.FindNearestCoverCell(2, out, {0, 0}, {})); // columns 0..2 only
    // A failed search leaves the output cell as it was.
    EXPECT_EQ(out, (PathCell{-1, -1}));
    Obstacles.SetCellValue(1, 0, -0.5f);
    Obstacles.SetCellValue(0, 1, -0.5f);
    ASSERT_TRUE(Obstacles.FindNearestCoverCell(2, out, {0, 0}, {}));
    EXPECT_EQ(out, (PathCell{0, 1})); // ties keep the first met, columns outer
    // The last argument lists cells already taken, so the equally near (1, 0) is next.
    ASSERT_TRUE(Obstacles.FindNearestCoverCell(2, out, {0, 0}, {{0, 1}}));
    EXPECT_EQ(out, (PathCell{1, 0}));
    // Each of the two nearer cells is blocked by a different kind of mark, and either is enough to
    // rule it out. The search then takes (2, 2), whose weaker cover counts as well.
    Finder.MarkSearchRect(1, 0, 1, 0, false);
    Finder.MarkRect(0, 1, 0, 1, false);
    Obstacles.SetCellValue(2, 2, -0.25f);
    ASSERT_TRUE(Obstacles.FindNearestCoverCell(2, out, {0, 0}, {}));
    EXPECT_EQ(out, (PathCell{2, 2}));
}

TEST_F(CoverSearchTest, Painting) {
    Obstacles.AddDebugHeight(1500);
    EXPECT_EQ(Obstacles.m_fPaintHeight, 1000.0f);
    Obstacles.PaintRect(2, 1, 1, 2, 2, false);
    // The paint height of 1000 is stored as a wall, so it reads back as 1e5.
    EXPECT_EQ(Obstacles.GetCellValue(2, 2), 1e5f);
    Obstacles.PaintRect(2, 1, 1, 1, 1, true);
    EXPECT_EQ(Obstacles.GetCellValue(1, 1), 0.0f);
    struct Step {
        float Delta, Alpha;
    } steps[] = {{1, 0.75f}, {1, 0.25f}, {0, 0.25f}, {-1, 0.75f}, {-1, 0.5f}};
    // The strength cycles through 0.25, 0.5 and 0.75, wrapping at the top, and a step of 0 keeps
    // it. The steps end on 0.5, which the cover painted below relies on.
    for (const Step& s : steps) {
        Obstacles.StepDebugAlpha(s.Delta);
        EXPECT_EQ(Obstacles.m_fCoverAlpha, s.Alpha);
    }
    Finder.MarkRect(4, 4, 4, 4, false);
    Obstacles.PaintRect(3, 3, 3, 4, 4, true); // cover only where ground units pass
    EXPECT_EQ(Obstacles.GetCellValue(3, 3), -0.5f);
    EXPECT_EQ(Obstacles.GetCellValue(4, 4), 0.0f);
    // The same call as before, now on a cell that already holds cover, clears it again.
    Obstacles.PaintRect(3, 3, 3, 3, 3, true);
    EXPECT_EQ(Obstacles.GetCellValue(3, 3), 0.0f);
}

} // namespace
