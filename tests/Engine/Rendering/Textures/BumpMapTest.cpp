// Bump maps: du/dv slopes from palettised heights (edges, pits, the V8U8 and
// L6V5U5 encodings, the fallback when the bump format is missing) and DOT3
// normal maps from 32-bit heights.
#include "Engine/Rendering/Textures/TextureFixture.h"

namespace BumpMapTestFile {

namespace {

using namespace TextureTesting;

class BumpMapTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        ZK.Settings.MipLevels = 1;
        for (int i = 0; i < 64; ++i)
            ZK.Palette[i] = {static_cast<unsigned char>(i), 0, 0}; // index = height
    }
};

TEST_F(BumpMapTest, FlatHeightsGiveNoSlopeInEitherEncoding) {
    ZK.SetTextureFormat(15);
    ZKTexture* v8u8 = ZK.AddTexture("flat", IndexSurface(4, 4, [](int, int) { return 20; }));
    ASSERT_NE(v8u8->D3DTexture, nullptr);
    EXPECT_EQ(Level(v8u8->D3DTexture, 0).Format, D3DFMT_V8U8);
    EXPECT_EQ(LevelBytes(v8u8->D3DTexture, 0), std::vector<std::uint8_t>(32, 0));

    ZK.SetTextureFormat(13);
    ZKTexture* l6 = ZK.AddTexture("flat6", IndexSurface(4, 4, [](int, int) { return 20; }));
    ASSERT_NE(l6->D3DTexture, nullptr);
    EXPECT_EQ(Level(l6->D3DTexture, 0).Format, D3DFMT_L6V5U5);
    const auto bytes = LevelBytes(l6->D3DTexture, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Texel16(bytes, i), 0x8000) << i;
}

TEST_F(BumpMapTest, SlopesUseLeftMinusRightAndUpperMinusLowerWithPitsAndEdges) {
    ZK.SetTextureFormat(15);
    // Row 0: 10 4 30 30 (a pit at column 1); row 1: 40 everywhere.
    ZKTexture* texture = ZK.AddTexture("slopes", IndexSurface(4, 2, [](int x, int y) {
                                           static const int row0[4] = {10, 4, 30, 30};
                                           return y == 0 ? row0[x] : 40;
                                       }));
    ASSERT_NE(texture->D3DTexture, nullptr);
    const auto bytes = LevelBytes(texture->D3DTexture, 0);
    auto du = [&](int x, int y) { return static_cast<std::int8_t>(bytes[(y * 4 + x) * 2]); };
    auto dv = [&](int x, int y) { return static_cast<std::int8_t>(bytes[(y * 4 + x) * 2 + 1]); };
    EXPECT_EQ(du(0, 0), 10 - 4); // the left edge uses the texel itself
    EXPECT_EQ(du(1, 0), 10 - 4); // a pit: the larger of l - c and c - r, not l - r (-20)
    EXPECT_EQ(du(2, 0), 4 - 30);
    EXPECT_EQ(du(3, 0), 30 - 30); // the right edge
    EXPECT_EQ(dv(0, 0), 10 - 40); // the top edge uses the texel itself
    EXPECT_EQ(dv(0, 1), 10 - 40); // the bottom edge too
    EXPECT_EQ(du(1, 1), 0);
}

TEST_F(BumpMapTest, L6V5U5PacksEighthsOfTheSlopes) {
    ZK.SetTextureFormat(13);
    ZKTexture* texture =
        ZK.AddTexture("packed", IndexSurface(2, 1, [](int x, int) { return x == 0 ? 40 : 0; }));
    ASSERT_NE(texture->D3DTexture, nullptr);
    const auto bytes = LevelBytes(texture->D3DTexture, 0);
    // Texel 0: du = 40 - 0 = 40 -> 5; texel 1: du = 40 - 0 = 40 too (left 40,
    // right is itself).
    EXPECT_EQ(Texel16(bytes, 0), 0x8000 | 5);
    EXPECT_EQ(Texel16(bytes, 1), 0x8000 | 5);
}

TEST_F(BumpMapTest, X8L8V8U8ModeFallsBackToColourForGood) {
    ZK.SetTextureFormat(14); // its slot is never filled
    ZKTexture* texture = ZK.AddTexture("x8", IndexSurface(2, 2, [](int, int) { return 1; }));
    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(Level(texture->D3DTexture, 0).Format, D3DFMT_R5G6B5);
    EXPECT_EQ(ZK.TextureFormat, 0);
}

TEST_F(BumpMapTest, LevelsAverageHeights) {
    ZK.Settings.MipLevels = -1;
    ZK.SetTextureFormat(15);
    ZKTexture* texture =
        ZK.AddTexture("chain", IndexSurface(16, 16, [](int x, int) { return x < 8 ? 8 : 40; }));
    ASSERT_NE(texture->D3DTexture, nullptr);
    ASSERT_EQ(texture->D3DTexture->GetLevelCount(), 2u);
    const auto level1 = LevelBytes(texture->D3DTexture, 1);
    // Level 1 (8 x 8): columns 3 and 4 meet the step from 8 to 40.
    EXPECT_EQ(static_cast<std::int8_t>(level1[3 * 2]), 8 - 40);
    EXPECT_EQ(static_cast<std::int8_t>(level1[0]), 0);
}

TEST_F(BumpMapTest, MissingHeightImageIsReportedAndBuildsNothing) {
    ZKTexture texture;
    EXPECT_EQ(texture.InitBumpMap(15, nullptr, ZK.Palette), nullptr);
    EXPECT_EQ(texture.InitBumpMapDot3(nullptr, 4, 4), nullptr);
    ASSERT_EQ(g_fatal.size(), 2u);
    EXPECT_EQ(g_fatal[0].text, "Bump map image not loaded");
    EXPECT_EQ(g_fatal[0].caption, "InitBump");
    EXPECT_EQ(texture.D3DTexture, nullptr);
}

TEST_F(BumpMapTest, Dot3MapsOfFlatAndBlackImages) {
    ZK.SetTextureFormat(17);
    ZKTexture* grey =
        ZK.AddTexture32("grey", Pixels(4, 4, [](int, int) { return 0x808080FFu; }), 4, 4);
    ASSERT_NE(grey->D3DTexture, nullptr);
    EXPECT_EQ(Level(grey->D3DTexture, 0).Format, D3DFMT_A8R8G8B8);
    const auto flat = LevelBytes(grey->D3DTexture, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Texel32(flat, i), 0x008080FFu) << i; // (128, 128, 255), alpha 0

    ZKTexture* black = ZK.AddTexture32("black", Pixels(4, 4, [](int, int) { return 0u; }), 4, 4);
    EXPECT_EQ(LevelBytes(black->D3DTexture, 0), std::vector<std::uint8_t>(64, 0));
}

TEST_F(BumpMapTest, Dot3SlopesUseTheRightAndLowerNeighboursAndStopAtTheEdges) {
    ZK.SetTextureFormat(17);
    // Blue (the height) rises by 255 from column 0 to 1; rows alike.
    ZKTexture* texture = ZK.AddTexture32(
        "ramp", Pixels(2, 2, [](int x, int) { return x == 0 ? 0x000000FFu : 0x0000FFFFu; }), 2, 2);
    ASSERT_NE(texture->D3DTexture, nullptr);
    const auto bytes = LevelBytes(texture->D3DTexture, 0);
    // Texel 0: normal (-1, 0, 1) / sqrt 2 -> x 127 * -0.7071 + 128 = 38, z 217.
    EXPECT_EQ(Texel32(bytes, 0), (38u << 16) | (128u << 8) | 217u);
    // Last column and row: no slope across the edge.
    EXPECT_EQ(Texel32(bytes, 1), 0x008080FFu);
    EXPECT_EQ(Texel32(bytes, 3), 0x008080FFu);
}

TEST(VectorToRGBATest, ComponentsMapFromMinusOneToOne) {
    const D3DXVECTOR3 up(0, 0, 1), left(-1, 0, 0), diagonal(0.5f, -0.5f, 0);
    EXPECT_EQ(ZKTexture::VectortoRGBA(&up, 0), 0x008080FFu);
    EXPECT_EQ(ZKTexture::VectortoRGBA(&left, 0), 0x00018080u);
    EXPECT_EQ(ZKTexture::VectortoRGBA(&diagonal, 0), (191u << 16) | (64u << 8) | 128u);
}

} // namespace

} // namespace BumpMapTestFile
