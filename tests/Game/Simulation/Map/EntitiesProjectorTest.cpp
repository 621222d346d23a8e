// The entities projector: the mask file reader, the mask path, the mask
// projected through an entity's box and turn, the ray projection and the
// editor's outline stamp.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_EntitiesProjector.h"

namespace EntitiesProjectorTestFile {

namespace {

// Checks how an entity's footprint ends up as closed cells of the walkable map. Each test gets a
// fresh fixture with an open map and a projector, builds its entity with Box and, where a mask is
// needed, parses one from text with Mask. Cells projected from a mask go to the hook when one is
// set and otherwise into the map's entities layer; ray results go into that layer even with a hook
// set, and outlines go into the ground layer. The tests therefore read either a Collector or the
// map. Box takes its corners in cells and multiplies by this size, so expected cells can be read
// straight from its arguments.
constexpr float Cell = 10.0f;

using CellValue = std::tuple<int, int, std::uint32_t>;

// Keeps the reported cells as a set, so a cell reported repeatedly with one value counts once and
// the order of the reports is irrelevant. A cell reported with two different values would leave
// two entries and fail the comparison.
class Collector : public SEIEntitiesProjectorHook {
public:
    void OnCell(int column, int row, std::uint32_t value) override {
        Cells.insert({column, row, value});
    }
    std::set<CellValue> Cells;
};

class EntitiesProjectorTest : public UnitWorld::Fixture {
protected:
    // 16 cells across 160 units make each cell exactly Cell units wide, which the arithmetic in
    // Box relies on.
    EntitiesProjectorTest() {
        Map.CreateOpen(16);
        Map.SetTerrainExtent(16 * Cell, 16 * Cell);
    }
    // An entity whose box spans the cells [c0, c1) x [r0, r1).
    static SEProjectedEntity Box(float c0, float r0, float c1, float r1) {
        SEProjectedEntity e;
        e.ObjectName = "crate";
        e.ModelPath = "obj.crate/crate.X";
        e.BoxMin = D3DXVECTOR3(c0 * Cell, 0.0f, r0 * Cell);
        e.BoxMax = D3DXVECTOR3(c1 * Cell, 30.0f, r1 * Cell);
        return e;
    }
    static SEObjectMask Mask(const std::string& text) {
        SEObjectMask mask;
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot
        // stand in a function that returns one. After a failure the mask is still handed back.
        EXPECT_TRUE(SEEntitiesProjector::GetObjectMask_LoadMask(text, mask, "m"));
        return mask;
    }
    BLWalkableMap Map;
    SEEntitiesProjector Projector;
};

TEST_F(EntitiesProjectorTest, MaskFilesAreReadLineByLine) {
    struct Case {
        const char* Text;
        int Width, Rows;
        std::vector<bool> Bits;
        std::uint32_t Value;
    };
    // Width counts each symbol of a line, without the carriage return, while Bits gets an entry
    // only for known letters: "x-?x" is 4 wide with 3 bits. The texts "xf/fx" and "xf/ff" differ
    // in their last letter alone, and that turns Value from 0 into ClosedForGround. A last line
    // without a newline still counts, and an empty text is a valid mask of no rows.
    const Case cases[] = {
        {"xxx\nxxx\nxxx\n", 3, 3, std::vector<bool>(9, true), 0},
        {"x-?x\n", 4, 1, {true, false, true}, 0}, // the unknown letter adds no cell
        {"xf\nfx", 2, 2, {true, true, true, true}, 0},
        {"xf\nff\n", 2, 2, {true, true, true, true}, SEEntitiesProjector::ClosedForGround},
        {"--\r\n-f\r\n", 2, 2, {false, false, false, true}, SEEntitiesProjector::ClosedForGround},
        {"", 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SEObjectMask mask;
        EXPECT_TRUE(SEEntitiesProjector::GetObjectMask_LoadMask(c.Text, mask, "m"));
        EXPECT_EQ(mask.Width, c.Width) << c.Text;
        EXPECT_EQ(mask.Rows, c.Rows) << c.Text;
        EXPECT_EQ(mask.Bits, c.Bits) << c.Text;
        EXPECT_EQ(mask.Value, c.Value) << c.Text;
        EXPECT_FALSE(mask.Unusable);
    }
}

// A line shorter than those before it stops the reading: the fourth line is full length again, yet
// Rows stays at 2.
TEST_F(EntitiesProjectorTest, ARaggedMaskIsReportedAndUnusable) {
    SEObjectMask mask;
    EXPECT_FALSE(SEEntitiesProjector::GetObjectMask_LoadMask("xxx\nxxx\nxx\nxxx\n", mask,
                                                             "obj.crate\\crate_mask.txt"));
    EXPECT_TRUE(mask.Unusable);
    EXPECT_EQ(mask.Rows, 2); // the rows read stay
    EXPECT_EQ(UnitWorld::Fatals(),
              (std::vector<UnitWorld::Fatal>{
                  {"SEEntitiesProjector::GetObjectMask_LoadMask see main_log.txt for more "
                   "information",
                   "Error"}}));
    // The logged row counts from zero, so the short third line is row 2.
    EXPECT_NE(MainLog().find("Mask obj.crate\\crate_mask.txt has to few symbols in 2 row"),
              std::string::npos);
}

// Only the last extension gives way to the suffix; dots in folders and earlier in the file name
// stay. A path without an extension just gets the suffix, and one without a folder gives an empty
// path.
TEST_F(EntitiesProjectorTest, MaskPathsSitBesideTheModel) {
    EXPECT_EQ(SEEntitiesProjector::MaskPathFor("a/b.X"), "a\\b_mask.txt");
    EXPECT_EQ(SEEntitiesProjector::MaskPathFor("obj.sign/s.1/post.v2.X"),
              "obj.sign\\s.1\\post.v2_mask.txt");
    EXPECT_EQ(SEEntitiesProjector::MaskPathFor("a\\b"), "a\\b_mask.txt");
    EXPECT_EQ(SEEntitiesProjector::MaskPathFor("b.X"), "");
}

TEST_F(EntitiesProjectorTest, MasksAreReadOnceFromMediaOnly) {
    // Puts the Media tree under the fixture's own state folder, so the mask written below is the
    // one the projector finds.
    g_GameSettings.RootDir = Folders.State();
    const std::string folder = g_GameSettings.MakeRootPath("Media/ZKO/obj.testcrate");
    ASSERT_TRUE(BL_Util::MakeDirectory(folder, false));
    { std::ofstream(folder + "/crate_mask.txt") << "x-\r\n-x\r\n"; }
    SEProjectedEntity e = Box(2, 2, 4, 4);
    e.ModelPath = "obj.testcrate/crate.X";
    const SEObjectMask* mask = Projector.GetObjectMask(e);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Bits, (std::vector<bool>{true, false, false, true}));
    // Cached by object name: a second entity of the object does not read again.
    std::remove((folder + "/crate_mask.txt").c_str());
    // The file is gone by now, so only the kept mask can answer, and the equal pointer shows it is
    // the same object rather than a copy.
    EXPECT_EQ(Projector.GetObjectMask(e), mask);
    // Missing file, no object, a path out of Media: no mask.
    const struct {
        const char* Object;
        const char* Model;
    } none[] = {{"nothing", "obj.none/none.X"},
                {"", "obj.testcrate/crate.X"},
                {"escape", "../../etc/passwd.X"},
                {"rooted", "/tmp/x.X"}};
    for (const auto& n : none) {
        SEProjectedEntity other = e;
        // The copy still carries the name "crate", whose mask is cached; without a new name the
        // cache would answer and the path would go untested.
        other.ObjectName = n.Object;
        other.ModelPath = n.Model;
        EXPECT_EQ(Projector.GetObjectMask(other), nullptr) << n.Model;
    }
    BL_Util::DeleteFolderTree(g_GameSettings.MakeRootPath("Media"));
}

TEST_F(EntitiesProjectorTest, AThreeByThreeMaskClosesItsNineCells) {
    const SEObjectMask mask = Mask("xxx\nxxx\nxxx\n");
    Collector hook;
    Projector.SetHook(&hook);
    Projector.ProjectMask(Box(3, 3, 6, 6), Map, mask);
    std::set<CellValue> expected;
    for (int i = 3; i < 6; ++i)
        for (int j = 3; j < 6; ++j)
            expected.insert({i, j, 0u});
    EXPECT_EQ(hook.Cells, expected);
    // Without the hook the cells go into the entities layer.
    Projector.SetHook(nullptr);
    Projector.ProjectMask(Box(3, 3, 6, 6), Map, Mask("fff\nfff\nfff\n"));
    // Runs one cell beyond the box on each side, so a projection that spills over an edge, such as
    // into column 6, is caught.
    for (int i = 2; i <= 6; ++i)
        for (int j = 2; j <= 6; ++j)
            EXPECT_EQ(Map.EntitiesValue(i, j), i >= 3 && i < 6 && j >= 3 && j < 6
                                                   ? SEEntitiesProjector::ClosedForGround
                                                   : BLWalkableMap::EntitiesFree)
                << i << "," << j;
}

TEST_F(EntitiesProjectorTest, TheMasksFirstLineIsTheNorthEdge) {
    // Only the first line covered: the row of the greatest z.
    Collector hook;
    Projector.SetHook(&hook);
    Projector.ProjectMask(Box(3, 3, 6, 6), Map, Mask("xxx\n---\n---\n"));
    std::set<CellValue> expected = {{3, 5, 0u}, {4, 5, 0u}, {5, 5, 0u}};
    EXPECT_EQ(hook.Cells, expected);
    // The collector only adds, so the first mask's cells would otherwise remain in the second
    // comparison.
    hook.Cells.clear();
    // The first letter of each line lands in column 3, the least x. With the case above this fixes
    // both axes, so a mirrored or transposed mask fails.
    Projector.ProjectMask(Box(3, 3, 6, 6), Map, Mask("x--\nx--\nx--\n"));
    expected = {{3, 3, 0u}, {3, 4, 0u}, {3, 5, 0u}};
    EXPECT_EQ(hook.Cells, expected);
}

TEST_F(EntitiesProjectorTest, AQuarterTurnStepsByAHundredth) {
    // The turned row count is negative, so the step along z is the smallest
    // one; the projection still covers the box.
    SEProjectedEntity e = Box(3, 3, 6, 6);
    e.Yaw = 90.0f;
    Collector hook;
    Projector.SetHook(&hook);
    Projector.ProjectMask(e, Map, Mask("xxx\nxxx\nxxx\n"));
    EXPECT_GE(hook.Cells.size(), 4u);
    for (const auto& [i, j, v] : hook.Cells) {
        // Index 6 is allowed although the box's last whole cell is 5: a point on the far edge, at
        // 60 / 10, belongs to cell 6.
        EXPECT_TRUE(i >= 3 && i <= 6 && j >= 3 && j <= 6) << i << "," << j;
        EXPECT_EQ(v, 0u);
    }
}

TEST_F(EntitiesProjectorTest, RaysCloseACellOnTwoHitsOfFour) {
    // Cell (5, 5) is sampled at x and z of 52.5 and 57.5; each mesh below is
    // hit by a given number of the four rays.
    struct Case {
        int Hits;
        bool (*Mesh)(float x, float z);
        bool Closed;
    };
    // The four samples have x + z of 105, 110, 110 and 115, so a limit of 112 lets one ray hit and
    // 107 lets three; x > 55 takes the two samples at 57.5.
    const Case cases[] = {
        {0, [](float, float) { return false; }, false},
        {1, [](float x, float z) { return x + z > 112.0f; }, false},
        {2, [](float x, float) { return x > 55.0f; }, true},
        {3, [](float x, float z) { return x + z > 107.0f; }, true},
        {4, [](float, float) { return true; }, true},
    };
    for (const Case& c : cases) {
        // The map is shared by the cases, so a cell closed by one would still look closed in the
        // next.
        Map.ClearEntitiesLayer();
        SEProjectedEntity e = Box(5, 5, 6, 6);
        // Without an object name there is no mask to find, which leaves the rays to decide.
        e.ObjectName.clear();
        e.Position = D3DXVECTOR3(55.0f, 0.0f, 55.0f);
        e.BoundingRadius = 1.0f;
        const auto mesh = c.Mesh;
        // Answers only rays that start above 1000 and point down, so rays cast any other way count
        // as misses and the closed cases fail.
        e.RayHits = [mesh](const D3DXVECTOR3& o, const D3DXVECTOR3& d) {
            return d.y < 0.0f && o.y > 1000.0f && mesh(o.x, o.z);
        };
        Collector hook;
        Projector.SetHook(&hook); // rays always write the map
        Projector.Project(e, Map);
        // The collector dies at the end of this pass, so the projector must not keep its pointer.
        Projector.SetHook(nullptr);
        EXPECT_TRUE(hook.Cells.empty());
        EXPECT_EQ(Map.EntitiesValue(5, 5) == 0u, c.Closed) << c.Hits;
        EXPECT_EQ(Map.EntitiesValue(4, 5), BLWalkableMap::EntitiesFree);
    }
}

TEST_F(EntitiesProjectorTest, OutlinesGoIntoTheGroundLayerOpenOnlyForBridges) {
    for (const char* model : {"obj.bridge/bridge01.X", "obj.rock/rock01.X"}) {
        Map.CreateOpen(16);
        Map.SetTerrainExtent(16 * Cell, 16 * Cell);
        // A grey fill shows which cells the stamp left alone.
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
                Map.SetGroundPixel(i, j, 0x00808080u);
        SEProjectedEntity e;
        e.ModelPath = model;
        e.LocalMin = D3DXVECTOR3(-15.0f, 0.0f, -15.0f);
        e.LocalMax = D3DXVECTOR3(15.0f, 10.0f, 15.0f);
        // The local box of 15 either way now spans 35 to 65 on x and z, which touches cells 3 to
        // 6.
        D3DXMatrixTranslation(&e.World, 50.0f, 0.0f, 50.0f);
        SEProjectedEntity moving = e;
        // Its box spans 105 to 135, so cell (12, 12) would be stamped if entities that are not
        // static were projected too.
        moving.Static = false;
        D3DXMatrixTranslation(&moving.World, 120.0f, 0.0f, 120.0f);
        Projector.ProjectAllEntities({e, moving}, Map);
        const std::uint32_t stamped = std::string(model).find("bridge") != std::string::npos
                                          ? BLWalkableMap::PixelOpen
                                          : BLWalkableMap::PixelClosed;
        EXPECT_EQ(Map.GroundPixel(4, 4), stamped) << model;
        // Column 3 runs from 30 to 40 and the box starts at 35, so a partly covered cell is
        // stamped as well.
        EXPECT_EQ(Map.GroundPixel(3, 5), stamped) << model;
        EXPECT_EQ(Map.GroundPixel(1, 1), 0x00808080u) << model;
        EXPECT_EQ(Map.GroundPixel(12, 12), 0x00808080u) << model;
    }
}

} // namespace

} // namespace EntitiesProjectorTestFile
