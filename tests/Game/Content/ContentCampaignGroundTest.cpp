// The campaign levels' generated ground in the built tree: a 128-cell height
// field of low hills the terrain takes, a layer mask of its format, and
// walkable maps that are open inside a ring that only wide units avoid; all
// four levels share the same bytes, but for level03's walkable maps of finer
// cells (its tanks must come within firing range of tanks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "D3DX/Tex/D3DX9Tex.h"
#include "Game/Content/ContentTree.h"

namespace {

constexpr int Side = 128;

// Cells along each side of a level's walkable maps.
int WalkSide(const std::string& level) {
    return level == "level03" ? Side * 3 / 2 : Side;
}

std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The byte of channel c (0 blue, 1 green, 2 red, 3 alpha) of texel k of an
// uncompressed 32-bit TGA.
int Channel(const std::string& tga, int k, int c) {
    return std::uint8_t(tga[18 + std::size_t(k) * 4 + std::size_t(c)]);
}

class ContentCampaignGroundTest : public ::testing::TestWithParam<const char*> {
protected:
    std::string File(const std::string& name) {
        return Bytes(ContentTree::Media(std::string("Levels/") + GetParam() + "/" + name));
    }
};

TEST_P(ContentCampaignGroundTest, HeightFieldAndMasksTheTerrainTakes) {
    const std::string tga = File("height.tga");
    ASSERT_EQ(tga.size(), 18u + Side * Side * 4u);
    EXPECT_EQ(tga[2], 2);   // uncompressed
    EXPECT_EQ(tga[16], 32); // bits per texel
    int low = 255, high = 0;
    for (int k = 0; k < Side * Side; ++k) {
        low = std::min(low, Channel(tga, k, 2));
        high = std::max(high, Channel(tga, k, 2));
    }
    // Low hills: 360 to 1080 world units at the scenes' height scale of 12.
    EXPECT_GE(low, 30);
    EXPECT_LE(high, 90);
    EXPECT_GT(high - low, 10); // not flat

    D3DXIMAGE_INFO info{};
    const std::string folder = ContentTree::Media(std::string("Levels/") + GetParam() + "/");
    ASSERT_EQ(D3DXGetImageInfoFromFileA((folder + "LayerMask.dds").c_str(), &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.Width, info.Height);
    ASSERT_EQ(D3DXGetImageInfoFromFileA((folder + "ShadowMapMask.dds").c_str(), &info), D3D_OK);

    // The scene stretches the field over about 80,000 units.
    const auto doc = ContentTree::Load(folder + "Scene.xml");
    ASSERT_NE(doc, nullptr);
    TXMLNode* terrain = doc->GetRoot("Scene")->FindChild("Terrain");
    ASSERT_NE(terrain, nullptr);
    const int extent = Side * terrain->GetChildInt("WorldScale", 0);
    EXPECT_GE(extent, 75000);
    EXPECT_LE(extent, 82000);
}

TEST_P(ContentCampaignGroundTest, WalkableMapsAreOpenInsideTheWideUnitsRing) {
    const std::string ground = File("Passb.tga"), wide = File("Passb_1.tga");
    const std::string entities = File("Passb_entities.tga"), obstacles = File("Obstacles.tga");
    const int side = WalkSide(GetParam());
    for (const std::string* map : {&ground, &wide, &entities, &obstacles})
        ASSERT_EQ(map->size(), 18u + std::size_t(side) * std::size_t(side) * 4u);
    int closedGround = 0, blocked = 0, obstacle = 0;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const int k = row * side + column;
            closedGround += Channel(ground, k, 2) == 0;
            blocked +=
                (Channel(entities, k, 0) | Channel(entities, k, 1) | Channel(entities, k, 2)) == 0;
            obstacle += Channel(obstacles, k, 2) != 0;
            const bool ring = row == 0 || column == 0 || row == side - 1 || column == side - 1;
            EXPECT_EQ(Channel(wide, k, 2) == 0, ring) << row << "," << column;
        }
    EXPECT_EQ(closedGround, 0);
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(obstacle, 0);
}

TEST_P(ContentCampaignGroundTest, TheLevelsShareOneGround) {
    const bool walk = WalkSide(GetParam()) == Side;
    for (const char* name : {"height.tga", "LayerMask.dds", "Passb.tga", "Passb_1.tga",
                             "Passb_entities.tga", "Obstacles.tga"})
        if (walk || std::string(name).find(".tga") == std::string::npos || name[0] == 'h') {
            EXPECT_EQ(File(name), Bytes(ContentTree::Media(std::string("Levels/level01/") + name)))
                << name;
        }
}

INSTANTIATE_TEST_SUITE_P(Levels, ContentCampaignGroundTest,
                         ::testing::Values("level01", "level02", "level03", "level04"));

} // namespace
