// ZKTerrain's height field: heights over the wrapping world, sample edits,
// the grid and colour-map files (and what the readers refuse), the
// heightfield image and its saved form, normals of a flat field.
#include "Engine/Terrain/TerrainFixture.h"

#include <cmath>
#include <filesystem>

#include "Rendering/Materials/ZK_Material.h"

namespace TerrainTestFile {

namespace {

using namespace TerrainTesting;

// 8 x 8 samples, scale 128, height scale 12: sample (r, c) holds 8r + c in
// its high byte, sample (3, 3) 40 more, so that the two triangles of cell
// (2, 3) differ; a stored h stands h * 12 / 256 world units high.
class TerrainHeightTest : public ::testing::Test {
protected:
    void SetUp() override { FillInMemory(terrain, 8, Grid(8, Stored), 128, 12.0f); }
    static std::uint16_t Stored(int r, int c) {
        return std::uint16_t((8 * r + c + (r == 3 && c == 3 ? 40 : 0)) << 8);
    }
    static float World(int r, int c) { return float(Stored(r, c) >> 8) * 12.0f; }
    ZKTerrain terrain;
};

TEST_F(TerrainHeightTest, GetHeightOnTheGrid) {
    const float extent = 1024.0f;
    const struct {
        const char* name;
        float x, z, expected;
    } cases[] = {
        {"a sample", 256, 384, World(2, 3)},
        {"the origin", 0, 0, World(0, 0)},
        {"one period on in x", 256 + extent, 384, World(2, 3)},
        {"one period back in z", 256, 384 - extent, World(2, 3)},
        {"far negative", 256 - 5 * extent, 384 - 3 * extent, World(2, 3)},
        // x equal to the extent is row 8, which wraps to row 0.
        {"x at the extent", extent, 384, World(0, 3)},
        // Whole world units first, ties to even: 256.5 -> 256, 257.5 -> 258.
        {"tie down to even", 256.5f, 384, World(2, 3)},
        {"tie up to even", 257.5f, 384, World(2, 3) + 2 * 4.5f},
        {"below half a unit", 256.4f, 384, World(2, 3)},
        // The lower triangle (fx > fz) and the upper one (fx <= fz).
        {"lower triangle", 256 + 64, 384 + 32, World(2, 3) + 64 * 4.5f - 32 * 3.65625f},
        {"upper triangle", 256 + 32, 384 + 64, World(2, 3) + 32 * 0.75f + 64 * 0.09375f},
        // On the diagonal both formulas agree.
        {"the diagonal", 256 + 64, 384 + 64, World(2, 3) + 64 * 0.75f + 64 * 0.09375f},
        // Past the last row and column the first ones follow.
        {"last cell", 7 * 128 + 64, 7 * 128, World(7, 7) + 0.5f * (World(0, 7) - World(7, 7))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(terrain.GetHeight(c.x, c.z), c.expected, 1e-3f);
    }
}

TEST_F(TerrainHeightTest, TheHigherMapWins) {
    // A second surface at height 30 over the whole grid.
    terrain.SecondHeightMap = static_cast<std::uint16_t*>(ZK.malloc(64 * sizeof(std::uint16_t)));
    for (int i = 0; i < 64; ++i)
        terrain.SecondHeightMap[i] = 30 << 8;
    EXPECT_FLOAT_EQ(terrain.GetHeight(256, 384), 30 * 12.0f);    // main 19 is below
    EXPECT_FLOAT_EQ(terrain.GetHeight(5 * 128, 0), World(5, 0)); // main 40 is above
    EXPECT_EQ(terrain.GetHeightmap(2, 3, 0, 0), Stored(2, 3));
    EXPECT_EQ(terrain.GetHeightmap(2, 3, 1, 0), 30 << 8);
    EXPECT_EQ(terrain.GetHeightmap(5, 0, 1, 1), 40 << 8);
}

TEST_F(TerrainHeightTest, SampleEditsAndWrapping) {
    // The second map missing: an edit of it changes nothing and marks nothing.
    terrain.PutHeightmap(1, 1, 7, 1);
    EXPECT_EQ(terrain.SecondHeightsDirty, 0);
    EXPECT_EQ(terrain.GetHeightmap(1, 1, 0, 0), 9 << 8);
    terrain.PutHeightmap(1, 2, 7, 0);
    EXPECT_EQ(terrain.GetHeightmap(1, 2, 0, 0), 7);
    EXPECT_EQ(terrain.HeightsDirty, 1);
    terrain.PutHeightmap(8, 0, 7, 0); // outside: ignored
    terrain.PutHeightmap(-1, 0, 7, 0);

    terrain.ColorMap = static_cast<std::uint16_t*>(ZK.malloc(64 * sizeof(std::uint16_t)));
    std::memset(terrain.ColorMap, 0, 64 * sizeof(std::uint16_t));
    terrain.ColorMap[3 * 8 + 4] = 0xAB00;
    terrain.PutTexture(3, 4, 0x1234);
    EXPECT_EQ(terrain.GetTexture(3, 4), 0xAB34);

    int row = -1, column = 17;
    terrain.WrapHeightfieldCoordinate(row, column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 1);

    // The copy of the world nearest the camera: at most one period per axis.
    ZKCamera camera;
    camera.Position = {100, 0, 900};
    ZK.CurrentCamera = &camera;
    D3DXVECTOR3 p(700, 5, 100);
    terrain.PointCoordinateFix(p);
    EXPECT_EQ(p, D3DXVECTOR3(-324, 5, 1124));
    D3DXVECTOR3 far(5000, 0, 0);
    terrain.PointCoordinateFix(far);
    EXPECT_EQ(far.x, 5000 - 1024.0f);
    terrain.NoPointWrap = 1;
    D3DXVECTOR3 kept(700, 5, 100);
    terrain.PointCoordinateFix(kept);
    EXPECT_EQ(kept, D3DXVECTOR3(700, 5, 100));
    ZK.CurrentCamera = nullptr;
}

// ---- Files --------------------------------------------------------------------------------

class TerrainFileTest : public TerrainDeviceTest {};

TEST_F(TerrainFileTest, HeightDatIsReadAndRefusedWhereItLies) {
    ZKTerrain terrain;
    terrain.PatchSize = 8;
    const auto heights = Grid(16, [](int r, int c) { return std::uint16_t(r * 1000 + c); });
    TempFolder::Write("good.dat", HeightDat(16, 16, heights));
    ASSERT_TRUE(terrain.LoadHeightmap("good.dat"));
    EXPECT_EQ(terrain.Width, 16);
    EXPECT_EQ(terrain.Height, 16);
    EXPECT_EQ(terrain.GetHeightmap(15, 14, 0, 0), 15014);
    EXPECT_EQ(terrain.GetHeightmap(0, 1, 0, 0), 1);

    std::vector<std::uint8_t> shortFile = HeightDat(16, 16, heights);
    shortFile.pop_back();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } refused[] = {
        {"header only half there", {16, 0, 0, 0, 16, 0}},
        {"one byte short", shortFile},
        {"not square", HeightDat(16, 32, Grid(32, [](int, int) { return 0; }))},
        {"below the smallest", HeightDat(8, 8, Grid(8, [](int, int) { return 0; }))},
        {"above the largest", HeightDat(4096, 4096, {})},
        {"negative", HeightDat(-16, -16, {})},
        {"counts past 32 bits", HeightDat(0x40000000, 0x40000000, {})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        TempFolder::Write("bad.dat", c.bytes);
        EXPECT_FALSE(terrain.LoadHeightmap("bad.dat"));
        EXPECT_EQ(terrain.Width, 16);
        EXPECT_EQ(terrain.GetHeightmap(15, 14, 0, 0), 15014);
    }
    EXPECT_FALSE(terrain.LoadHeightmap("missing.dat"));
}

TEST_F(TerrainFileTest, ColourMapRoundTripAndRefusals) {
    ZKTerrain terrain;
    terrain.Width = terrain.Height = 16;
    terrain.ColorMap = static_cast<std::uint16_t*>(ZK.malloc(512));
    std::vector<std::uint16_t> cells(256);
    for (int i = 0; i < 256; ++i)
        cells[std::size_t(i)] = std::uint16_t(i * 0x0101 + 1);
    std::memcpy(terrain.ColorMap, cells.data(), 512);
    terrain.SaveColormap("c.map");
    // The bytes as written: magic, width, height, cells, 512 reserved, 2.
    std::vector<std::uint8_t> expected = {0x0F, 0x23, 16, 0, 16, 0};
    for (std::uint16_t c : cells)
        expected.push_back(std::uint8_t(c)), expected.push_back(std::uint8_t(c >> 8));
    expected.resize(expected.size() + 512, 0);
    expected.push_back(2);
    expected.push_back(0);
    const std::vector<std::uint8_t> written = TempFolder::Read("c.map");
    EXPECT_EQ(written, expected);
    EXPECT_EQ(
        std::vector<std::uint8_t>(written.begin(), written.begin() + 10),
        (std::vector<std::uint8_t>{0x0F, 0x23, 0x10, 0x00, 0x10, 0x00, 0x01, 0x00, 0x02, 0x01}));

    ZKTerrain reader;
    reader.LoadColormap("c.map");
    ASSERT_NE(reader.ColorMap, nullptr);
    EXPECT_EQ(reader.ColorMapWidth, 16);
    EXPECT_EQ(reader.ColorMapHeight, 16);
    EXPECT_EQ(std::memcmp(reader.ColorMap, cells.data(), 512), 0);

    // A wrong magic, fewer cells than announced, a grid that is not square or
    // outside the sizes a terrain takes change nothing.
    std::vector<std::uint8_t> wrongMagic = expected;
    wrongMagic[0] = 0x10;
    std::vector<std::uint8_t> notSquare = expected;
    notSquare[4] = 8;
    std::vector<std::uint8_t> tooSmall = {0x0F, 0x23, 2, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    std::vector<std::uint8_t> cut(expected.begin(), expected.begin() + 300);
    for (const auto& bytes : {wrongMagic, notSquare, tooSmall, cut}) {
        TempFolder::Write("bad.map", bytes);
        reader.LoadColormap("bad.map");
        EXPECT_EQ(reader.ColorMapWidth, 16);
        EXPECT_EQ(reader.ColorMapHeight, 16);
        EXPECT_EQ(std::memcmp(reader.ColorMap, cells.data(), 512), 0);
    }
    reader.LoadColormap("missing.map");
    EXPECT_EQ(std::memcmp(reader.ColorMap, cells.data(), 512), 0);
}

TEST_F(TerrainFileTest, LoadTerrainPrefersHeightDatAndFallsBackToTheImage) {
    ZK.Settings.TerrainPatchSize = 8;
    // A 16 x 16 grey image: the grey is the main height, alpha the second,
    // which is raised to the main where lower.
    std::vector<unsigned char> pixels(16 * 16 * 4, 0);
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k)
            pixels[std::size_t(4 * i + k)] = std::uint8_t(i % 16 * 10);
        pixels[std::size_t(4 * i + 3)] = 50;
    }
    ASSERT_EQ(ZK.Image.SaveTGA("ground.tga", false, pixels.data(), 16, 16), 1);

    auto* terrain = static_cast<ZKTerrain*>(ZK.CreateResource("image", ZK_RESOURCE_TERRAIN));
    terrain->Initialize(256, 1, 128, 12); // bit 1 clear: a second surface
    terrain->LoadTerrain("ground.tga", "");
    ASSERT_TRUE(terrain->IsLoaded());
    EXPECT_EQ(terrain->GetHeightmap(0, 3, 0, 0), 30 << 8);
    EXPECT_EQ(terrain->GetHeightmap(0, 3, 1, 0), 50 << 8);
    EXPECT_EQ(terrain->GetHeightmap(0, 9, 1, 0), 90 << 8); // raised to the main
    EXPECT_EQ(terrain->ExtentX, 16 * 128.0f);

    // Flags with bit 1 (the game's 3): no second map from the image.
    auto* single = static_cast<ZKTerrain*>(ZK.CreateResource("single", ZK_RESOURCE_TERRAIN));
    single->Initialize(256, 3, 128, 12);
    single->LoadTerrain("ground.tga", "");
    EXPECT_EQ(single->SecondHeightMap, nullptr);

    // The image as saved holds the high bytes; loaded back it gives them again.
    terrain->HeightMap[5] = 0x1234;
    terrain->SaveHeightmap("saved.tga");
    auto* reloaded = static_cast<ZKTerrain*>(ZK.CreateResource("saved", ZK_RESOURCE_TERRAIN));
    reloaded->Initialize(256, 0, 128, 12);
    reloaded->LoadTerrain("saved.tga", "");
    ASSERT_TRUE(reloaded->IsLoaded());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(reloaded->HeightMap[i], terrain->HeightMap[i] & 0xFF00) << i;
        EXPECT_EQ(reloaded->SecondHeightMap[i], terrain->SecondHeightMap[i] & 0xFF00) << i;
    }

    // "height.dat" wins over the named image, which is then not read at all.
    TempFolder::Write("height.dat",
                      HeightDat(16, 16, Grid(16, [](int, int) { return std::uint16_t(777); })));
    auto* fromDat = static_cast<ZKTerrain*>(ZK.CreateResource("dat", ZK_RESOURCE_TERRAIN));
    fromDat->Initialize(256, 0, 128, 12);
    fromDat->LoadTerrain("no-such-image.tga", "");
    EXPECT_TRUE(g_fatal.empty());
    EXPECT_EQ(fromDat->GetHeightmap(3, 3, 0, 0), 777);
}

TEST_F(TerrainFileTest, SavedHeightsKeepTheirLowBytes) {
    ZK.Settings.TerrainPatchSize = 8;
    const auto heights = Grid(16, [](int r, int c) { return std::uint16_t(r * 4000 + c * 37); });
    std::filesystem::create_directory("level");
    // The game's flags: no second surface.
    ZKTerrain* terrain = Load(16, heights, 8);
    ASSERT_TRUE(terrain->IsLoaded());
    terrain->HeightMap[5] = 0x1234;
    std::filesystem::remove("height.dat");
    terrain->SaveHeightmap("level/height.tga");

    // The image keeps its layout: grey = the high byte, for older readers.
    int w = 0, h = 0;
    unsigned char* pixels = ZK.Image.LoadTGA("level/height.tga", &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 16);
    EXPECT_EQ(pixels[4 * 5], 0x12);
    ZK.free(pixels);

    // Loaded back from the level folder, every height is whole.
    std::filesystem::current_path("level");
    auto* reloaded = static_cast<ZKTerrain*>(ZK.CreateResource("again", ZK_RESOURCE_TERRAIN));
    reloaded->Initialize(256, 3, 128, 12);
    reloaded->LoadTerrain("height.tga", "none");
    std::filesystem::current_path("..");
    ASSERT_TRUE(reloaded->IsLoaded());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(reloaded->HeightMap[i], terrain->HeightMap[i]) << i;
    EXPECT_EQ(reloaded->HeightMap[5], 0x1234);
}

TEST_F(TerrainFileTest, MissingImageIsFatalAndLeavesTheTerrainInert) {
    auto* terrain = static_cast<ZKTerrain*>(ZK.CreateResource("none", ZK_RESOURCE_TERRAIN));
    terrain->Initialize(256, 0, 128, 12);
    terrain->LoadTerrain("missing.tga", "");
    EXPECT_EQ(g_fatal, std::vector<std::string>{"Cannot open heightfield TGA| "});
    EXPECT_FALSE(terrain->IsLoaded());
    // Every later call is ignored rather than reaching for grids that are not there.
    terrain->Update();
    terrain->Transform(0);
    terrain->PutHeightmap(1, 1, 5, 0);
    terrain->AddLOD(100);
    EXPECT_EQ(terrain->GetHeight(10, 10), 0.0f);
    EXPECT_EQ(terrain->GetLODsCount(), 0);
    EXPECT_EQ(terrain->PatchesDrawn, 0);
}

TEST_F(TerrainFileTest, ColourMapOfTheWrongKindOrSizeGivesZeros) {
    TempFolder::Write("wrong.map", std::vector<std::uint8_t>{0x10, 0x23, 16, 0, 16, 0});
    TempFolder::Write("height.dat", HeightDat(16, 16, Grid(16, [](int, int) { return 0; })));
    ZK.Settings.TerrainPatchSize = 8;
    auto* a = static_cast<ZKTerrain*>(ZK.CreateResource("a", ZK_RESOURCE_TERRAIN));
    a->Initialize(256, 0, 128, 12);
    a->LoadTerrain("height.tga", "wrong.map"); // counts as missing, not the end of the process
    ASSERT_TRUE(a->IsLoaded());
    ASSERT_NE(a->ColorMap, nullptr);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(a->ColorMap[i], 0);
    // A colour map of another size is replaced by zeros of the grid's size.
    ZKTerrain small;
    small.Width = small.Height = 2;
    small.ColorMap = static_cast<std::uint16_t*>(ZK.malloc(8));
    std::memset(small.ColorMap, 0x11, 8);
    small.SaveColormap("small.map");
    auto* b = static_cast<ZKTerrain*>(ZK.CreateResource("b", ZK_RESOURCE_TERRAIN));
    b->Initialize(256, 0, 128, 12);
    b->LoadTerrain("height.tga", "small.map");
    EXPECT_EQ(b->ColorMapWidth, 16);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(b->ColorMap[i], 0);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(TerrainFileTest, FlatFieldHasUpNormals) {
    ZKTerrain* terrain = Load(16, Grid(16, [](int, int) { return std::uint16_t(5000); }), 8);
    ASSERT_TRUE(terrain->IsLoaded());
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) {
            const D3DXVECTOR3& n = terrain->GetNormal(x, y, 0);
            EXPECT_NEAR(n.x, 0, 1e-5f);
            EXPECT_NEAR(n.y, 1, 1e-5f);
            EXPECT_NEAR(n.z, 0, 1e-5f);
        }
    // A slope rising along the rows (world x) leans the inner normals back
    // towards -x, downhill, and not sideways along z: lighting of hills
    // depends on the axes not being swapped or mirrored.
    ZKTerrain* slope = Load(16, Grid(16, [](int r, int) { return std::uint16_t(r * 2048); }), 8);
    const D3DXVECTOR3& n = slope->GetNormal(5, 5, 0);
    EXPECT_GT(n.y, 0.1f);
    EXPECT_LT(n.x, -0.1f);
    EXPECT_NEAR(n.z, 0, 1e-4f);
    // And one rising along the columns (world z) leans towards -z.
    ZKTerrain* side = Load(16, Grid(16, [](int, int c) { return std::uint16_t(c * 2048); }), 8);
    const D3DXVECTOR3& m = side->GetNormal(5, 5, 0);
    EXPECT_LT(m.z, -0.1f);
    EXPECT_NEAR(m.x, 0, 1e-4f);
    EXPECT_EQ(slope->GetNormal(0, 5, 0), D3DXVECTOR3(0, 1, 0)); // a border sample
}

// The terrain fuzzer's seeds are what our writers write.
TEST_F(TerrainFileTest, FuzzSeedsAreTheWritersOutput) {
    const std::string corpus = std::string(ORVANE_TEST_DATA) + "/fuzz/corpus/fuzz_terrain/";
    const auto heights = Grid(16, [](int r, int c) { return std::uint16_t(r * 1000 + c * 7); });
    EXPECT_EQ(TempFolder::Read(corpus + "height-16.dat"), HeightDat(16, 16, heights));
    ZKTerrain terrain;
    terrain.Width = terrain.Height = 16;
    terrain.ColorMap = static_cast<std::uint16_t*>(ZK.malloc(256 * 2));
    for (int i = 0; i < 256; ++i)
        terrain.ColorMap[i] = std::uint16_t(i);
    terrain.SaveColormap("colours-16.map");
    EXPECT_EQ(TempFolder::Read(corpus + "colours-16.map"), TempFolder::Read("colours-16.map"));
}

} // namespace

} // namespace TerrainTestFile
