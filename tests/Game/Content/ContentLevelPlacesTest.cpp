// Every level of the built tree puts its units and spawn points on its own
// ground: inside the height field's extent (points times the scene's world
// scale), and each unit on a cell its walkable map opens, as the game reads
// that map. A unit placed off the ground or on a closed cell cannot be put
// down when its level starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/Content/ContentTree.h"
#include "Simulation/Map/BL_WalkableMap.h"

namespace {

namespace fs = std::filesystem;

// The width of a TGA file from its header; 0 when it cannot be read.
int TGAWidth(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[18] = {};
    if (!file.read(header, sizeof header))
        return 0;
    return std::uint8_t(header[12]) | std::uint8_t(header[13]) << 8;
}

struct Place {
    std::string Name;
    D3DXVECTOR3 Position;
};

std::vector<Place> UnitPlaces(const std::string& file) {
    std::vector<Place> places;
    const auto doc = ContentTree::Load(file);
    if (!doc)
        return places;
    for (TXMLNode* unit : ContentTree::Children(doc->GetRoot("Units"), "Unit"))
        places.push_back({unit->GetAttribute("Name", ""),
                          unit->GetChildVector3("Position", -1.0f, -1.0f, -1.0f)});
    return places;
}

std::vector<Place> SpawnPlaces(const std::string& file) {
    std::vector<Place> places;
    const auto doc = ContentTree::Load(file);
    if (!doc)
        return places;
    TXMLNode* points =
        doc->GetRoot("Mission") ? doc->GetRoot("Mission")->FindChild("SpawnPoints") : nullptr;
    for (TXMLNode* point : ContentTree::Children(points, "SpawnPoint"))
        if (TXMLNode* entity = point->FindChild("Entity"))
            places.push_back({point->GetAttribute("Name", ""),
                              entity->GetChildVector3("Position", -1.0f, -1.0f, -1.0f)});
    return places;
}

// The levels of the tree with a scene that names a units file.
std::vector<std::string> LevelsWithUnits() {
    std::vector<std::string> levels;
    for (const fs::directory_entry& entry : fs::directory_iterator(ContentTree::Media("Levels"))) {
        const std::string scene = entry.path().string() + "/Scene.xml";
        if (!fs::exists(scene))
            continue;
        const auto doc = ContentTree::Load(scene);
        TXMLNode* units =
            doc && doc->GetRoot("Scene") ? doc->GetRoot("Scene")->FindChild("Units") : nullptr;
        if (units && !units->GetAttribute("File", "").empty())
            levels.push_back(entry.path().filename().string());
    }
    return levels;
}

TEST(ContentLevelPlacesTest, UnitsAndSpawnPointsStandOnTheirLevelsOpenGround) {
    const std::vector<std::string> levels = LevelsWithUnits();
    // The campaign, the main menu's battle and the skirmish level at least.
    for (const char* name : {"mainmenu", "level01", "level14", "level60"})
        EXPECT_NE(std::find(levels.begin(), levels.end(), name), levels.end()) << name;
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        const std::string folder = ContentTree::Media("Levels/" + level + "/");
        const auto scene = ContentTree::Load(folder + "Scene.xml");
        ASSERT_NE(scene, nullptr);
        TXMLNode* root = scene->GetRoot("Scene");
        TXMLNode* terrain = root->FindChild("Terrain");
        ASSERT_NE(terrain, nullptr);
        const int points = TGAWidth(folder + "height.tga");
        ASSERT_GT(points, 0);
        const float extent = float(points) * float(terrain->GetChildInt("WorldScale", 0));
        ASSERT_GT(extent, 0.0f);

        BLWalkableMap map;
        ASSERT_TRUE(map.LoadGround((folder + "Passb.tga").c_str()));
        map.SetTerrainExtent(extent, extent);

        const std::vector<Place> units =
            UnitPlaces(folder + root->FindChild("Units")->GetAttribute("File", ""));
        EXPECT_FALSE(units.empty());
        for (const Place& unit : units) {
            SCOPED_TRACE(unit.Name);
            EXPECT_GE(unit.Position.x, 0.0f);
            EXPECT_GE(unit.Position.z, 0.0f);
            EXPECT_LT(unit.Position.x, extent);
            EXPECT_LT(unit.Position.z, extent);
            int i = -1, j = -1;
            ASSERT_TRUE(map.WorldToCell(unit.Position, i, j));
            EXPECT_TRUE(map.IsCellOpen(i, j, 0)) << "cell " << i << "," << j;
        }
        TXMLNode* mission = root->FindChild("Mission");
        if (!mission)
            continue;
        for (const Place& point : SpawnPlaces(folder + mission->GetAttribute("File", ""))) {
            SCOPED_TRACE(point.Name);
            EXPECT_GE(point.Position.x, 0.0f);
            EXPECT_GE(point.Position.z, 0.0f);
            EXPECT_LT(point.Position.x, extent);
            EXPECT_LT(point.Position.z, extent);
        }
    }
}

} // namespace
