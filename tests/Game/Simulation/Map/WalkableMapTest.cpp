// The walkable map and the path finder's grids: tiny images written by the
// tests (transpose rule, entities values, refused images), the passability
// rule, cell conversion, the derived wide layer and "passb.dat".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"

namespace WalkableMapTestFile {

using Zelkor::ZK;

namespace {

// Checks how images, entities values and marks end up as open or closed cells. The tests fill a
// BLWalkableMap from small images or by hand, attach it to a BLPathFinder, and build the grids
// before asking about cells, since a grid is a copy made from the layers. Layer 0 is the ground
// and layer 1 the wide one; in the grids 9 means closed and 0 open. Refusals are checked through
// the text left in the log files.
constexpr std::uint32_t Open = BLWalkableMap::PixelOpen;
constexpr std::uint32_t Closed = 0;

// The pixel of column c and row r is element c + r * w, and the vector must hold w * h of them. A
// failed save ends this helper but not the calling test.
void WriteImage(const std::string& name, int w, int h, const std::vector<std::uint32_t>& pixels) {
    ASSERT_TRUE(BLWalkableMap::SaveLayer(name.c_str(), pixels.data(), w, h));
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WalkableMapTest : public ::testing::Test {
protected:
    std::string MainLog() {
        // The logs are closed first so that their text is in the file before it is read.
        BL_Util::CloseGameLogs();
        return ReadText(Folders.State() + "main_log.txt");
    }
    std::string PathLog() {
        BL_Util::CloseGameLogs();
        return ReadText(Folders.State() + "path_log.txt");
    }
    UserFolders Folders;
};

TEST_F(WalkableMapTest, GroundImageIsTheTransposeOfTheGrid) {
    // Image column 3, row 1 is closed: that is cell (1, 3).
    std::vector<std::uint32_t> image(16, Open);
    // Element 7 of 16. The mirrored cell (3, 1) is checked too, because a load that forgot to
    // transpose would close that one instead.
    image[3 + 1 * 4] = Closed;
    WriteImage("Passb.tga", 4, 4, image);
    BLWalkableMap map;
    ASSERT_TRUE(map.LoadGround("Passb.tga"));
    EXPECT_EQ(map.m_iWidth, 4);
    EXPECT_FALSE(map.IsCellOpen(1, 3, 0));
    EXPECT_TRUE(map.IsCellOpen(3, 1, 0));
    // Cells outside the grid count as closed, both one past the last column and one before the
    // first.
    EXPECT_FALSE(map.IsCellOpen(4, 0, 0));
    EXPECT_FALSE(map.IsCellOpen(-1, 0, 0));
    // Only the red byte counts.
    map.SetGroundPixel(0, 0, 0xFFFFFF00u);
    // Red is the lowest byte: 0xFFFFFF00 closes the cell with all its other bytes set, and 1 is
    // enough to open it.
    EXPECT_FALSE(map.IsCellOpen(0, 0, 0));
    map.SetGroundPixel(0, 0, 0x00000001u);
    EXPECT_TRUE(map.IsCellOpen(0, 0, 0));
}

TEST_F(WalkableMapTest, EntitiesValuesCloseTheirLayers) {
    // Ground and Wide are the grid values expected for each entities value. The last two rows show
    // that a value closing neither layer leaves the cell free, whatever its bits.
    struct Case {
        std::uint32_t Value;
        std::uint16_t Ground, Wide;
    } cases[] = {
        {0xFF00FF00u, 9, 0}, {0xFF008800u, 0, 9}, {0xFF000000u, 9, 9},
        {0x00000000u, 9, 9}, {0x00FFFFFFu, 0, 0}, {0x12345678u, 0, 0},
    };
    BLWalkableMap map;
    map.CreateOpen(4);
    for (const Case& c : cases) {
        map.SetEntitiesValue(2, 1, c.Value);
        // A new finder for each value, so no grid is left over from the one before.
        BLPathFinder finder;
        finder.AttachMap(&map);
        finder.BuildGrids();
        EXPECT_EQ(finder.Grid(0, 2, 1), c.Ground) << std::hex << c.Value;
        EXPECT_EQ(finder.Grid(1, 2, 1), c.Wide) << std::hex << c.Value;
        // IsCellPassable takes the row before the column, unlike Grid: cell (2, 1) is asked for as
        // (1, 2).
        EXPECT_EQ(finder.IsCellPassable(1, 2, 0), c.Ground == 0);
        EXPECT_EQ(finder.IsCellPassable(1, 2, 1), c.Wide == 0);
    }
}

TEST_F(WalkableMapTest, EntitiesImagesInBothOrientations) {
    WriteImage("Passb.tga", 3, 3, std::vector<std::uint32_t>(9, Open));
    std::vector<std::uint32_t> entities(9, BLWalkableMap::EntitiesFree);
    entities[2 + 0 * 3] = 0; // image column 2, row 0
    WriteImage("Passb_entities.tga", 3, 3, entities);
    BLWalkableMap map;
    ASSERT_TRUE(map.LoadGround("Passb.tga"));
    EXPECT_EQ(map.EntitiesValue(0, 2), 0u); // transposed: cell (0, 2)
    // The untransposed position must stay open, or the image was read in grid order.
    EXPECT_TRUE(map.IsCellOpen(2, 0, 0));
    // The "_entities_rot" image wins and is in grid order.
    WriteImage("Passb_entities_rot.tga", 3, 3, entities);
    ASSERT_TRUE(map.LoadGround("Passb.tga"));
    EXPECT_EQ(map.EntitiesValue(2, 0), 0u);
    // The ground image is open here; the entities value 0 alone closes the cell.
    EXPECT_FALSE(map.IsCellOpen(2, 0, 0));
    // One of another size is refused, logged, and the layer made free.
    WriteImage("Passb_entities_rot.tga", 2, 2, std::vector<std::uint32_t>(4, 0));
    // With this image gone too, no entities image of the right size remains to fill the layer.
    std::filesystem::remove("Passb_entities.tga");
    ASSERT_TRUE(map.LoadGround("Passb.tga"));
    EXPECT_EQ(map.EntitiesValue(0, 0), BLWalkableMap::EntitiesFree);
    EXPECT_NE(MainLog().find("BLWalkableMap::LoadEntitiesMap files Passb.tga and "
                             "Passb_entities_rot.tga has different sizes (3,3) and (2,2)"),
              std::string::npos);
}

TEST_F(WalkableMapTest, EntitiesNeedAnExtension) {
    BLWalkableMap map;
    map.CreateOpen(2);
    // 7 is a marker: it is still there afterwards only if neither refused name touched the layer.
    // One name has no extension and the other has nothing before it.
    map.SetEntitiesValue(0, 0, 7);
    map.LoadEntitiesMap("Passb");
    map.LoadEntitiesMap(".tga");
    EXPECT_EQ(map.EntitiesValue(0, 0), 7u);
    EXPECT_NE(MainLog().find("Impossible to load EntitiesMap- no extension has file .tga"),
              std::string::npos);
}

TEST_F(WalkableMapTest, UnfitGroundImagesAreRefusedWithTheirReason) {
    struct Case {
        int W, H;
        const char* Reason;
    } cases[] = {{4, 3, "not square"}, {321, 321, "larger than 320"}};
    // The first image fails on its shape; the second is square and fails by a single cell over the
    // limit.
    for (const Case& c : cases) {
        WriteImage("Passb.tga", c.W, c.H,
                   std::vector<std::uint32_t>(static_cast<std::size_t>(c.W) * c.H, Open));
        BLWalkableMap map;
        EXPECT_FALSE(map.LoadGround("Passb.tga"));
        // A refused image must leave the map without a ground layer.
        EXPECT_EQ(map.m_pGround, nullptr);
        EXPECT_NE(MainLog().find(std::string("Walkable map Passb.tga refused: ") + c.Reason),
                  std::string::npos);
    }
    // Five bytes are fewer than the 18 of a TGA header, so the file breaks off before any pixel.
    TempFolder::Write("Passb.tga", std::vector<std::uint8_t>{0, 0, 2, 0, 0});
    BLWalkableMap map;
    EXPECT_FALSE(map.LoadGround("Passb.tga"));
    BLWalkableMap missing;
    EXPECT_FALSE(missing.LoadGround("None.tga"));
}

TEST_F(WalkableMapTest, WideImageOfAnotherSizeCountsAsAbsent) {
    WriteImage("Passb.tga", 3, 3, std::vector<std::uint32_t>(9, Open));
    WriteImage("Passb_1.tga", 2, 2, std::vector<std::uint32_t>(4, Closed));
    BLWalkableMap map;
    ASSERT_TRUE(map.LoadGround("Passb.tga"));
    map.LoadWide("Passb_1.tga");
    EXPECT_TRUE(map.HasWideLayer());
    // The refused image is closed throughout, so an open cell shows it was not used. The centre is
    // the one cell of a 3 x 3 map that lies off the closed outer ring of a derived layer.
    EXPECT_TRUE(map.IsCellOpen(1, 1, 1));
    EXPECT_NE(MainLog().find("Passb_1.tga refused: 2 x 2"), std::string::npos);
}

TEST_F(WalkableMapTest, WorldPointsTruncateTowardsZero) {
    BLWalkableMap map;
    map.CreateOpen(10);
    map.SetTerrainExtent(100.0f, 50.0f); // cells 10 x 5
    struct Case {
        float X, Z;
        int I, J;
    } cases[] = {{0, 0, 0, 0}, {30, 10, 3, 2}, {29.99f, 9.99f, 2, 1}, {-9.9f, -4.9f, 0, 0}};
    for (const Case& c : cases) {
        // Starting from -5 shows up a conversion that returns true without writing its results.
        int i = -5;
        int j = -5;
        ASSERT_TRUE(map.WorldToCell({c.X, 7.0f, c.Z}, i, j));
        EXPECT_EQ(i, c.I) << c.X;
        EXPECT_EQ(j, c.J) << c.Z;
    }
    BLPathFinder finder;
    finder.AttachMap(&map);
    finder.BuildGrids();
    EXPECT_TRUE(finder.IsPointPassable({-9.9f, 0, -4.9f}, 0));
    // -10 / 10 is exactly -1, the first value to fall outside.
    EXPECT_FALSE(finder.IsPointPassable({-10.0f, 0, 0}, 0));
}

TEST_F(WalkableMapTest, DerivedWideLayerClosesTheOuterRingAndBlocksOfThree) {
    BLWalkableMap map;
    map.CreateOpen(6);
    map.SetGroundPixel(3, 3, Closed);
    // Cell (1, 3) lies off both the ring and the block around the wall, so it would come out
    // closed if the entities layer were counted.
    map.SetEntitiesValue(1, 3, BLWalkableMap::EntitiesClosedGround); // does not close
    map.DeriveWideLayer();
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const bool ring = i == 0 || j == 0 || i == 5 || j == 5;
            // One closed ground cell at (3, 3) closes columns and rows 2 to 4. With the ring of 20
            // cells that makes 29 closed and 7 open.
            const bool nearWall = i >= 2 && i <= 4 && j >= 2 && j <= 4;
            EXPECT_EQ((map.WidePixel(i, j) & 0xFF) == 0, ring || nearWall) << i << "," << j;
        }
}

TEST_F(WalkableMapTest, SavedImagesLoadBack) {
    BLWalkableMap map;
    map.CreateOpen(5);
    // The closed cells are off the diagonal, so a transpose missed on saving or loading would move
    // them and fail the checks.
    map.SetGroundPixel(2, 1, Closed);
    map.SetEntitiesValue(4, 0, BLWalkableMap::EntitiesClosedWide);
    map.SetGroundPixel(3, 3, 0x000000FFu); // red only: open
    map.SetGroundPixel(3, 2, 0x00FF0000u); // blue only: closed
    ASSERT_TRUE(map.SaveImages("Passb.tga"));
    BLWalkableMap loaded;
    ASSERT_TRUE(loaded.LoadGround("Passb.tga"));
    loaded.LoadWide("Passb_1.tga");
    EXPECT_FALSE(loaded.IsCellOpen(2, 1, 0));
    EXPECT_TRUE(loaded.IsCellOpen(3, 3, 0));
    EXPECT_FALSE(loaded.IsCellOpen(3, 2, 0));
    EXPECT_FALSE(loaded.IsCellOpen(0, 2, 1)); // outer ring
    // This entities value closes the wide layer only, so the ground stays open.
    EXPECT_TRUE(loaded.IsCellOpen(4, 0, 0));
    EXPECT_EQ(loaded.EntitiesValue(4, 0), BLWalkableMap::EntitiesClosedWide);
}

TEST_F(WalkableMapTest, MarkRectAndMarks) {
    BLWalkableMap map;
    map.CreateOpen(6);
    map.SetGroundPixel(2, 2, Closed);
    BLPathFinder finder;
    finder.AttachMap(&map);
    finder.BuildGrids();
    // Search marks have grids of their own, which must exist before MarkSearchRect is used.
    finder.PrepareMarkGrids();
    // Both corners are included: the ground grid closes from 1 to 3, the wide grid from 0 to 4.
    finder.MarkRect(1, 1, 3, 3, false);
    EXPECT_EQ(finder.Grid(0, 1, 1), 9);
    EXPECT_EQ(finder.Grid(0, 4, 4), 0);
    EXPECT_EQ(finder.Grid(1, 4, 4), 9); // grown by one in the wide grid
    EXPECT_EQ(finder.Grid(1, 5, 5), 0);
    // Freeing rebuilds from the layers: the closed ground cell stays closed.
    finder.MarkRect(1, 1, 3, 3, true);
    EXPECT_EQ(finder.Grid(0, 1, 1), 0);
    EXPECT_EQ(finder.Grid(0, 2, 2), 9);
    EXPECT_EQ(finder.Grid(1, 4, 4), 0);
    // A blocked cell keeps search mark 0; a passable one gets 9.
    finder.MarkSearchRect(2, 2, 3, 2, false);
    EXPECT_EQ(finder.SearchMark(2, 2), 0);
    EXPECT_EQ(finder.SearchMark(3, 2), 9);
    // The cell state joins grid and mark, so a cell with a free grid reads 9 while it is marked.
    EXPECT_EQ(finder.GetCellState(3, 2), 9);
    EXPECT_TRUE(finder.IsCellPassable(2, 3, 0)); // marks not consulted
    finder.ClearMarks();
    EXPECT_EQ(finder.GetCellState(3, 2), 0);
}

TEST_F(WalkableMapTest, UnitCellCheckNeedsAMarginExceptForInfantry) {
    BLWalkableMap map;
    map.CreateOpen(5);
    BLPathFinder finder;
    finder.AttachMap(&map);
    finder.BuildGrids();
    finder.PrepareMarkGrids();
    // Cell (0, 2) touches the border, which only infantry may do. Cell (1, 3) has a full ring of
    // cells around it even on a 5 x 5 map.
    EXPECT_TRUE(finder.IsCellOkForUnit({0, 2}, BLUnitKind::Infantry, true));
    EXPECT_FALSE(finder.IsCellOkForUnit({0, 2}, BLUnitKind::Other, true));
    EXPECT_TRUE(finder.IsCellOkForUnit({1, 3}, BLUnitKind::Vehicle, true));
    finder.MarkSearchRect(1, 3, 1, 3, false);
    // Infantry is used so that the border margin plays no part. The last argument decides whether
    // search marks count, and one marked cell is enough to fail the path.
    EXPECT_FALSE(finder.IsPathPassable({{2, 2}, {1, 3}}, BLUnitKind::Infantry, true));
    EXPECT_TRUE(finder.IsPathPassable({{2, 2}, {1, 3}}, BLUnitKind::Infantry, false));
}

TEST_F(WalkableMapTest, PassabilityFileRoundTrip) {
    BLWalkableMap map;
    map.CreateOpen(320);
    BLPathFinder finder;
    finder.AttachMap(&map);
    finder.BuildGrids();
    finder.MarkRect(10, 20, 12, 21, false);
    std::filesystem::create_directories("slot");
    finder.SavePassabilityMap("slot/");
    // Two grids of 320 * 320 cells at two bytes each: 102400 * 2 * 2 = 409600.
    EXPECT_EQ(std::filesystem::file_size("slot/passb.dat"), 409600u);
    EXPECT_TRUE(std::filesystem::exists("slot/passb_entities_rot.tga"));
    BLPathFinder loaded;
    loaded.AttachMap(&map);
    // This finder never calls BuildGrids, so loading has to fill its grids. The 9 at (9, 19) shows
    // that the wide grid, grown by one, is stored as well.
    loaded.LoadPassabilityMap("slot/");
    EXPECT_EQ(loaded.Grid(0, 11, 20), 9);
    EXPECT_EQ(loaded.Grid(1, 9, 19), 9);
    EXPECT_EQ(loaded.Grid(0, 13, 20), 0);
    // Cell (i, j) at element i + j * N, little-endian.
    std::ifstream in("slot/passb.dat", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Cell (10, 20) is element 10 + 20 * 320 = 6410, so its low byte is at 12820 and its high byte
    // right after.
    EXPECT_EQ(bytes[2 * (10 + 20 * 320)], 9);
    EXPECT_EQ(bytes[2 * (10 + 20 * 320) + 1], 0);
}

TEST_F(WalkableMapTest, MissingOrShortPassabilityFileRebuildsTheGrids) {
    BLWalkableMap map;
    map.CreateOpen(4);
    map.SetGroundPixel(1, 1, Closed);
    std::filesystem::create_directories("slot");
    // A 4 x 4 map needs 2 * 16 * 2 = 64 bytes, so 63 and 65 miss by one on either side. Length 0
    // stands for no file at all.
    for (std::size_t length : {std::size_t{0}, std::size_t{63}, std::size_t{65}}) {
        std::filesystem::remove("slot/passb.dat");
        if (length)
            TempFolder::Write("slot/passb.dat", std::vector<std::uint8_t>(length, 9));
        BLPathFinder finder;
        finder.AttachMap(&map);
        finder.LoadPassabilityMap("slot/");
        EXPECT_EQ(finder.Grid(0, 1, 1), 9) << length;
        // The files are filled with 9s, so a 0 here proves that nothing was taken from them.
        EXPECT_EQ(finder.Grid(0, 0, 0), 0) << length;
        EXPECT_NE(PathLog().find("Old or corrupted save detected - no passability map! (file: "
                                 "slot/passb.dat)"),
                  std::string::npos);
    }
}

} // namespace

} // namespace WalkableMapTestFile
