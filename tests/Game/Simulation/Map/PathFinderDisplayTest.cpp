// The walkable map in the editor: the debug window's corners, closing, opening
// and flipping its cells in the ground layer and grid 0 (or painting the
// obstacle map), and the grid display's coloured lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"

using Zelkor::ZKGraphics;

namespace {

// A 6 x 6 open map of 10-unit cells with its grids.
class PathFinderDisplayTest : public ::testing::Test {
protected:
    PathFinderDisplayTest() {
        Map.CreateOpen(6);
        Map.SetTerrainExtent(60.0f, 60.0f);
        Finder.AttachMap(&Map);
        Finder.BuildGrids();
        Finder.PrepareMarkGrids();
    }
    void Window(int c1, int r1, int c2, int r2, int mode) {
        Finder.SetDebugCorner1(c1, r1);
        Finder.SetDebugCorner2(c2, r2);
        Finder.m_iPaintMode = mode;
    }
    bool Closed(int i, int j) {
        const bool pixel = Map.GroundPixel(i, j) == BLWalkableMap::PixelClosed;
        const bool grid = Finder.Grid(0, i, j) == BLPathFinder::Blocked;
        EXPECT_EQ(pixel, grid) << i << "," << j; // layer and grid agree
        return pixel;
    }
    const std::vector<D3DXVECTOR3>* Lines(const std::vector<BLPathFinder::DisplayLines>& lists,
                                          std::uint32_t color) {
        for (const auto& list : lists)
            if (list.Color == color)
                return &list.Points;
        return nullptr;
    }
    BLWalkableMap Map;
    BLPathFinder Finder;
};

TEST_F(PathFinderDisplayTest, CornersAreNormalised) {
    Finder.SetDebugCorner1(4, 1);
    Finder.SetDebugCorner2(2, 3);
    EXPECT_EQ(Finder.m_iDebugMinColumn, 2);
    EXPECT_EQ(Finder.m_iDebugMaxColumn, 4);
    EXPECT_EQ(Finder.m_iDebugMinRow, 1);
    EXPECT_EQ(Finder.m_iDebugMaxRow, 3);
    Finder.SetDebugCorner1(0, 5);
    EXPECT_EQ(Finder.m_iDebugMinColumn, 0);
    EXPECT_EQ(Finder.m_iDebugMaxColumn, 2);
    EXPECT_EQ(Finder.m_iDebugMinRow, 3);
    EXPECT_EQ(Finder.m_iDebugMaxRow, 5);
}

TEST_F(PathFinderDisplayTest, WindowClosesOpensAndFlipsCellsInsideTheGrid) {
    // Close a window reaching past the grid's edge: only cells inside change.
    Window(4, 4, 7, 9, 0);
    Finder.DrawDebugWindow(true);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(Closed(i, j), i >= 4 && j >= 4) << i << "," << j;
    EXPECT_FALSE(Finder.IsCellPassable(4, 5, 0)); // row 4, column 5
    // Without apply nothing happens.
    Window(0, 0, 1, 1, 0);
    Finder.DrawDebugWindow(false);
    EXPECT_FALSE(Closed(0, 0));
    // Open part of it again.
    Window(4, 4, 4, 5, 1);
    Finder.DrawDebugWindow(true);
    EXPECT_FALSE(Closed(4, 4));
    EXPECT_FALSE(Closed(4, 5));
    EXPECT_TRUE(Closed(5, 5));
    // Flip a window over open and closed cells; an entities-closed cell is
    // not passable, so it flips to open.
    Map.SetEntitiesValue(2, 5, 0xFF000000u);
    Finder.BuildGrids();
    Window(2, 4, 5, 5, 0);
    Finder.DrawWalkableMapToImage(true);
    struct Case {
        int I, J;
        bool Closed;
    } cases[] = {{2, 4, true},  {3, 4, true},  {4, 4, true},  {4, 5, true},
                 {5, 4, false}, {5, 5, false}, {2, 5, false}, {1, 4, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Closed(c.I, c.J), c.Closed) << c.I << "," << c.J;
    // Grid 1 and the wide layer are not touched.
    EXPECT_EQ(Map.WidePixel(3, 4), BLWalkableMap::PixelOpen);
}

TEST_F(PathFinderDisplayTest, ObstacleModesPaintTheObstacleMap) {
    BLObstacles obstacles;
    obstacles.Create(6, 60.0f, 60.0f);
    obstacles.m_fPaintHeight = 300.0f;
    Window(1, 1, 2, 1, 2);
    Finder.DrawDebugWindow(true);
    EXPECT_NEAR(obstacles.GetCellValue(1, 1), 300.0f, 4.0f);
    EXPECT_NEAR(obstacles.GetCellValue(2, 1), 300.0f, 4.0f);
    EXPECT_EQ(obstacles.GetCellValue(3, 1), 0.0f);
    EXPECT_FALSE(Closed(1, 1)); // the walkable map stays
    // Flipping heights: a raised cell becomes 0, an open one the height.
    Window(2, 1, 3, 1, 2);
    Finder.DrawWalkableMapToImage(true);
    EXPECT_EQ(obstacles.GetCellValue(2, 1), 0.0f);
    EXPECT_NEAR(obstacles.GetCellValue(3, 1), 300.0f, 4.0f);
    // Cover mode paints minus the cover amount.
    Window(0, 0, 0, 0, 3);
    Finder.DrawDebugWindow(true);
    EXPECT_FLOAT_EQ(obstacles.GetCellValue(0, 0), -0.5f);
}

TEST_F(PathFinderDisplayTest, DisplayColoursCellsByState) {
    Map.SetEntitiesValue(1, 0, BLWalkableMap::EntitiesClosedWide);
    Map.SetEntitiesValue(2, 0, BLWalkableMap::EntitiesClosedGround);
    Map.SetEntitiesValue(3, 0, 0x00123456u);
    Map.SetGroundPixel(4, 0, BLWalkableMap::PixelClosed);
    Finder.BuildGrids();
    std::vector<BLPathFinder::DisplayLines> lists;
    Finder.CollectWalkableMapLines(lists);
    // Every line is a pair of points, 7 above the flat ground.
    for (const auto& list : lists) {
        EXPECT_EQ(list.Points.size() % 2, 0u);
        for (const D3DXVECTOR3& p : list.Points)
            EXPECT_GE(p.y, 7.0f);
    }
    const auto* passable = Lines(lists, ZKGraphics::MakeColor(155, 155, 155));
    const auto* blocked = Lines(lists, ZKGraphics::MakeColor(255, 55, 55));
    const auto* wide = Lines(lists, ZKGraphics::MakeColor(210, 255, 100));
    const auto* ground = Lines(lists, ZKGraphics::MakeColor(220, 220, 100));
    const auto* other = Lines(lists, ZKGraphics::MakeColor(255, 210, 100));
    ASSERT_TRUE(passable && blocked && wide && ground && other);
    // Each cell draws its two near edges (4 points); 32 free passable cells.
    EXPECT_EQ(passable->size(), 32u * 4u);
    EXPECT_EQ(wide->size(), 4u);
    EXPECT_EQ(ground->size(), 4u);
    EXPECT_EQ(other->size(), 4u);
    // The closed cell, plus a side line on each cell whose neighbour towards
    // + x is blocked: (1, 0) before the entities-closed (2, 0), and (3, 0).
    EXPECT_EQ(blocked->size(), 4u + 2u + 2u);
    const auto atX = [blocked](float x) {
        return std::count_if(blocked->begin(), blocked->end(),
                             [x](const D3DXVECTOR3& p) { return p.x == x; });
    };
    EXPECT_EQ(atX(20.0f), 2); // the side line between (1, 0) and (2, 0)
    EXPECT_EQ(atX(60.0f), 0); // nothing past (4, 0) towards + x
    // A standing unit's mark shows as blocked; the cross flag adds diagonals.
    Finder.MarkStandingRect(0, 5, 0, 5);
    Finder.m_bShowCellCross = true;
    Finder.CollectWalkableMapLines(lists);
    EXPECT_EQ(Lines(lists, ZKGraphics::MakeColor(155, 155, 155))->size(), 31u * 8u);
    // Only the cells between the visible ground points are drawn.
    Finder.m_bShowCellCross = false;
    Finder.m_pVisibleGround = [](D3DXVECTOR3& a, D3DXVECTOR3& b) {
        a = {15, 0, 55};
        b = {-500, 0, 35};
        return true;
    };
    Finder.CollectWalkableMapLines(lists);
    std::size_t points = 0;
    for (const auto& list : lists)
        for (const D3DXVECTOR3& p : list.Points) {
            ++points;
            EXPECT_LE(p.x, 20.0f);
            EXPECT_GE(p.z, 30.0f);
        }
    EXPECT_GT(points, 0u);
}

TEST_F(PathFinderDisplayTest, ObstaclesAndTheWindowShowAsRaisedCrosses) {
    BLObstacles obstacles;
    obstacles.Create(6, 60.0f, 60.0f);
    obstacles.SetCellValue(0, 0, 2000.0f); // a wall
    obstacles.SetCellValue(1, 0, -0.25f);  // cover
    obstacles.m_fPaintHeight = 120.0f;
    Finder.m_bDebugWindow = true;
    Window(5, 5, 5, 5, 2);
    std::vector<BLPathFinder::DisplayLines> lists;
    Finder.CollectWalkableMapLines(lists);
    struct Case {
        std::uint32_t Color;
        float Height;
    } cases[] = {
        {ZKGraphics::MakeColor(255, 55, 55), 7.0f + 1000.0f},        // wall
        {ZKGraphics::MakeColor(55, 255, 55), 7.0f + 0.75f * 400.0f}, // cover
        {ZKGraphics::MakeColor(0, 255, 255), 7.0f + 120.0f},         // window
    };
    for (const Case& c : cases) {
        const auto* list = Lines(lists, c.Color);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(std::any_of(list->begin(), list->end(), [&c](const D3DXVECTOR3& p) {
            return p.y == c.Height;
        })) << c.Height;
    }
}

} // namespace
