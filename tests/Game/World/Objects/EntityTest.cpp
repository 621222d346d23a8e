// Placed entities: engine entity names, the element, breaking (a tree's fall
// then its sinking, a house that sinks or vanishes), the object grid and its
// queries, freed walkable cells, message 177, ground polygons, the height
// plane under the terrain's height query, and culling by the terrain patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "World/Effects/BL_StopTime.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Net/BL_NetPacketPools.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/CharacterFixture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Terrain/ZK_Terrain.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "World/Objects/SE_AttachedIdleSound.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace EntityTestFile {

namespace {

using Zelkor::ZK;

std::vector<std::string> g_fatal;

// A box mesh of the given size standing on y = 0, in a frame of that name.
std::string BoxFrame(const char* frame, double w, double h, double d) {
    const double x = w / 2, z = d / 2;
    std::string t = "Frame " + std::string(frame) + " {\nFrameTransformMatrix {\n" +
                    "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\nMesh Box {\n8;\n";
    const double c[8][3] = {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z},
                            {-x, h, -z}, {x, h, -z}, {x, h, z}, {-x, h, z}};
    for (const auto& v : c)
        t += std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + ";\n";
    t += "12;\n3,0,4,5;\n3,0,5,1;\n3,1,5,6;\n3,1,6,2;\n3,2,6,7;\n3,2,7,3;\n"
         "3,3,7,4;\n3,3,4,0;\n3,4,7,6;\n3,4,6,5;\n3,0,1,2;\n3,0,2,3;\n";
    t += "MeshTextureCoords {\n8;\n0,0;\n1,0;\n1,1;\n0,1;\n0,1;\n1,1;\n1,0;\n0,0;\n}\n";
    t += "MeshMaterialList {\n1;\n12;\n";
    for (int i = 0; i < 12; ++i)
        t += "0;\n";
    // Every .x material draws through an effect.
    t += "Material {\n0.3,0.6,0.2,1;\n8;\n1,1,1;\n0,0,0;\n"
         "EffectInstance {\n\"StaticMeshZKO.fx\";\n}\n}\n}\n}\n}\n";
    return t;
}

// A tree 100 wide and 400 high whose trunk frame sways (set 0, 2 s) and
// falls (set 1, 1 s).
std::string TreeText() {
    std::string t = "xof 0303txt 0032\nAnimTicksPerSecond {\n100;\n}\n";
    t += BoxFrame("Trunk", 100, 400, 100);
    auto set = [](const char* name, int end, double x) {
        return "AnimationSet " + std::string(name) + " {\nAnimation {\n{ Trunk }\n" +
               "AnimationKey {\n2;\n2;\n0;\n3;\n0,0,0;\n" + std::to_string(end) + ";\n3;\n" +
               std::to_string(x) + ",0,0;\n}\n}\n}\n";
    };
    return t + set("Sway", 200, 5) + set("Fall", 100, 150);
}

// The test world: a 10240-unit terrain square (grid cells of 102.4), an open
// 80 x 80 walkable map (cells of 128) and its path finder.
class EntityTest : public testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
        g_GameSettings.RootDir = Folder.Path + "/";
        std::filesystem::create_directories(Folder.Path + "/Media/Textures");
        // Models load with the textures' folder current, where the effect of
        // their materials is then found.
        TempFolder::Write(Folder.Path + "/Media/Textures/StaticMeshZKO.fx",
                          TempFolder::Read(std::string(ORVANE_TEST_DATA) +
                                           "/../Media/ShaderFX/StaticMeshZKO.fx"));
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.trees/tree01.X", TreeText());
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.bridge/bridge01.X",
                          "xof 0303txt 0032\n" + BoxFrame("Deck", 600, 300, 200));
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.bunker/bunker.X",
                          "xof 0303txt 0032\n" + BoxFrame("dummy_place_01", 300, 100, 300));
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.editor/HeightPlane.X",
                          "xof 0303txt 0032\n" + BoxFrame("Plane", 1000, 50, 1000));
        // A house 200 wide and 800 high: it covers more than one walkable
        // cell, so it can break.
        const auto house =
            CharacterFixture::ZKOBytes(CharacterFixture::MakeTube("house-source", 400));
        ASSERT_FALSE(house.empty());
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.house/house01.zko", house);
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        // The engine was rebuilt: the handler goes on again.
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
        App = std::make_unique<BLGameApplication>();
        Timer = std::make_unique<BLTimer>();
        Terrain = std::make_unique<BLTerrain>();
        Terrain->m_pTerrain->PatchesPerSide = 10;
        Terrain->m_pTerrain->PatchSize = 8;
        Terrain->m_pTerrain->WorldScale = 128;
        AI = std::make_unique<BLAI>();
        AI->m_pWalkableMap->CreateOpen(80);
        AI->m_pWalkableMap->SetTerrainExtent(10240, 10240);
        AI->m_pPathFinder->BuildGrids();
    }
    void TearDown() override {
        for (BLObject* object : App->m_SceneObjects)
            delete object;
        App->m_SceneObjects.clear();
        BLEntity::ClearGrid();
        AI.reset();
        Terrain.reset();
        Timer.reset();
        App.reset();
        RecordingEngine::Stop(Window);
        ZK.RegisterErrorHandler(nullptr);
    }

    // An entity loaded from its element, as the scene loader does.
    BLEntity* Place(const char* model, D3DXVECTOR3 at, bool breakable = false) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* root = doc->CreateNode("Entities");
        doc->SetRoot(root);
        TXMLNode* element = root->AddChild("Entity");
        element->SetAttribute("Name", "e");
        element->SetAttribute("ObjectName", model);
        element->AddChildVector3("Position", at);
        element->AddChildBool("Breakable", breakable);
        auto* entity = new BLEntity();
        entity->Load(element);
        EXPECT_NE(entity->m_pObject, nullptr);
        return entity;
    }
    // Frames of the game clock of `seconds` each.
    void Frames(BLEntity* entity, int count, float seconds) {
        Timer->m_fScaledFrameSeconds = seconds;
        for (int i = 0; i < count; ++i)
            entity->Render(0);
    }

    TempFolder Folder;
    HWND Window = nullptr;
    std::unique_ptr<BLGameApplication> App;
    std::unique_ptr<BLTimer> Timer;
    std::unique_ptr<BLTerrain> Terrain;
    std::unique_ptr<BLAI> AI;
};

// A loaded entity is drawn only while a terrain patch under it is in view:
// it finds the patches its box covers (raising their tops to its own), finds
// them again once moved, and a model without a box of its own is never culled.
TEST_F(EntityTest, TerrainCulledEntitiesFollowThePatchesTheyCover) {
    // Ten by ten patches of 1024 units, their tops at 100.
    Zelkor::ZKTerrain& terrain = *Terrain->m_pTerrain;
    terrain.Patches = new Zelkor::ZK_TERRAIN_VBUFFER[100]{};
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x) {
            Zelkor::ZK_TERRAIN_VBUFFER& patch = terrain.Patches[x + z * 10];
            patch.MinX = 1024.0f * x, patch.MaxX = patch.MinX + 1024.0f;
            patch.MinZ = 1024.0f * z, patch.MaxZ = patch.MinZ + 1024.0f;
            patch.MinY = 0.0f, patch.MaxY = 100.0f;
        }
    auto patch = [&](int x, int z) { return &terrain.Patches[x + z * 10]; };
    auto show = [&](std::vector<Zelkor::ZK_TERRAIN_VBUFFER*> shown) {
        for (int i = 0; i < 100; ++i)
            terrain.Patches[i].Visible = 0;
        for (Zelkor::ZK_TERRAIN_VBUFFER* each : shown)
            each->Visible = 1;
    };
    // On the corner of four patches, as the scene loader leaves it.
    BLEntity* tree = Place("obj.trees/tree01.X", D3DXVECTOR3(2048, 0, 2048));
    tree->m_bTerrainCulled = true;
    tree->m_bNeedsRefit = true;
    show({});
    EXPECT_FALSE(tree->IsInVisibleNode());
    EXPECT_FALSE(tree->m_bNeedsRefit);
    const std::vector<Zelkor::ZK_TERRAIN_VBUFFER*> corner = {patch(1, 1), patch(2, 1), patch(1, 2),
                                                             patch(2, 2)};
    std::vector<Zelkor::ZK_TERRAIN_VBUFFER*> nodes = tree->m_TerrainNodes;
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, corner);
    for (Zelkor::ZK_TERRAIN_VBUFFER* each : corner)
        EXPECT_NEAR(each->MaxY, 400.0f, 1e-3f); // the tree's top
    EXPECT_EQ(patch(3, 3)->MaxY, 100.0f);
    for (Zelkor::ZK_TERRAIN_VBUFFER* each : corner) {
        show({each});
        EXPECT_TRUE(tree->IsInVisibleNode());
    }
    show({patch(3, 3)});
    EXPECT_FALSE(tree->IsInVisibleNode());
    // Drawing a culled tree leaves its engine entity unseen.
    tree->m_pEntity->Visible = 1;
    Frames(tree, 1, 0.0f);
    EXPECT_EQ(tree->m_pEntity->Visible, 0);

    // Moved into the middle of one patch: only that one counts.
    tree->SetPosition(D3DXVECTOR3(5500, 0, 5500));
    show({patch(2, 2)});
    EXPECT_FALSE(tree->IsInVisibleNode());
    EXPECT_EQ(tree->m_TerrainNodes, std::vector<Zelkor::ZK_TERRAIN_VBUFFER*>{patch(5, 5)});
    show({patch(5, 5)});
    EXPECT_TRUE(tree->IsInVisibleNode());

    // A ZKO model is never culled by the patches.
    BLEntity* house = Place("obj.house/house01.zko", D3DXVECTOR3(2048, 0, 2048));
    house->m_bTerrainCulled = true;
    house->m_bNeedsRefit = true;
    show({});
    EXPECT_TRUE(house->IsInVisibleNode());
    EXPECT_FALSE(house->m_bTerrainCulled);
    EXPECT_TRUE(house->m_TerrainNodes.empty());
}

TEST_F(EntityTest, EntitiesOfOneObjectAreNamedInCreationOrder) {
    for (int i = 0; i < 3; ++i)
        Place("obj.trees/tree01.X", D3DXVECTOR3(100.0f * float(i), 0, 0));
    ASSERT_EQ(App->m_SceneObjects.size(), 1u); // loaded once, on demand
    const BLObject* object = App->m_SceneObjects.front();
    ASSERT_EQ(object->m_bXModel, 1) << object->m_FullPath;
    ASSERT_NE(object->m_pModel, nullptr);
    ASSERT_EQ(object->m_Entities.size(), 3u);
    const char* names[] = {"Entity_obj.trees/tree01.X_0000", "Entity_obj.trees/tree01.X_0001",
                           "Entity_obj.trees/tree01.X_0002"};
    int i = 0;
    for (const BLEntity* entity : object->m_Entities) {
        ASSERT_NE(entity->m_pEntity, nullptr);
        EXPECT_EQ(entity->m_pEntity->Name, names[i++]);
        // A tree sways from the start, each at its own phase.
        EXPECT_EQ(entity->m_pEntity->CurrentMotion, 0);
    }
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(EntityTest, ElementSavesAndLoadsBack) {
    BLEntity* entity = Place("obj.house/house01.zko", D3DXVECTOR3(1000, 5, 2000), true);
    entity->SetRotation(D3DXVECTOR3(0, 90, 0));
    entity->SetScale(D3DXVECTOR3(2, 2, 2));
    entity->SetIdleSound("mill.wav");
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Entities");
    doc->SetRoot(root);
    TXMLNode* element = entity->Save(root);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetAttribute("ObjectName", ""), "obj.house/house01.zko");
    EXPECT_EQ(element->GetChildAttribute("Sound", "file", ""), "mill.wav");
    ASSERT_NE(element->FindChild("BaseObject"), nullptr);
    auto* read = new BLEntity();
    read->Load(element);
    EXPECT_EQ(read->m_vPosition, D3DXVECTOR3(1000, 5, 2000));
    EXPECT_EQ(read->m_pEntity->Name, "Entity_obj.house/house01.zko_0001");
    EXPECT_EQ(read->m_vRotation, D3DXVECTOR3(0, 90, 0));
    EXPECT_EQ(read->m_vLoadedScale, D3DXVECTOR3(2, 2, 2));
    EXPECT_TRUE(read->m_bBreakable);
    ASSERT_NE(read->m_pIdleSound, nullptr);
    EXPECT_EQ(read->m_pIdleSound->m_strName, "mill.wav");
    EXPECT_EQ(read->m_pObject, entity->m_pObject);
    // A missing model is reported; the element's values stay for the save.
    TXMLNode* missing = root->AddChild("Entity");
    missing->SetAttribute("ObjectName", "obj.none/none.X");
    missing->AddChildVector3("Position", D3DXVECTOR3(7, 8, 9));
    auto* lost = new BLEntity();
    lost->Load(missing);
    EXPECT_EQ(lost->m_pEntity, nullptr);
    EXPECT_EQ(lost->m_vPosition, D3DXVECTOR3(7, 8, 9));
    EXPECT_EQ(g_fatal, (std::vector<std::string>{"Can't create Entity: obj.none/none.X",
                                                 "Entity creation failed!!!"}));
    lost->Render(0); // nothing to draw, no crash
}

TEST_F(EntityTest, BrokenTreeFallsThenSinksAtItsSpeed) {
    BLEntity* tree = Place("obj.trees/tree01.X", D3DXVECTOR3(2000, 0, 2000), true);
    ASSERT_TRUE(tree->m_bBreakable);
    EXPECT_FALSE(tree->m_bSinkWhenBroken); // an animated tree plays its fall
    Frames(tree, 1, 0.05f);                // drawn: in view
    tree->Destroy(D3DXVECTOR3(1000, 0, 2000), false, false, false);
    EXPECT_TRUE(tree->m_bBroken);
    EXPECT_FALSE(tree->m_bSunk);
    EXPECT_EQ(tree->m_pEntity->CurrentMotion, 1);
    EXPECT_EQ(tree->m_vFallDirection, D3DXVECTOR3(1, 0, 0));
    // The one-second fall: the tree stays where it stands.
    Frames(tree, 10, 0.05f);
    EXPECT_EQ(tree->m_vPosition.y, 0.0f);
    Frames(tree, 12, 0.05f);
    ASSERT_EQ(tree->m_pEntity->CurrentMotion, -2);
    // Then it sinks 250 units a second until it is gone.
    const float before = tree->m_vPosition.y;
    Frames(tree, 1, 0.1f);
    EXPECT_NEAR(tree->m_vPosition.y, before - 25.0f, 1e-3f);
    Frames(tree, 200, 0.1f);
    EXPECT_TRUE(tree->m_bSunk);
    const float sunk = tree->m_vPosition.y;
    Frames(tree, 5, 0.1f);
    EXPECT_EQ(tree->m_vPosition.y, sunk); // no longer drawn or moved
}

TEST_F(EntityTest, BrokenHouseSinksInViewAndVanishesOtherwise) {
    const struct {
        const char* Case;
        bool Drawn, NoMotion, Sunk;
    } cases[] = {
        {"in view", true, false, false},
        {"no motion", true, true, true},
        {"out of view", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        BLEntity* house = Place("obj.house/house01.zko", D3DXVECTOR3(3000, 0, 3000), true);
        EXPECT_TRUE(house->m_bSinkWhenBroken);
        if (c.Drawn)
            Frames(house, 1, 0.05f);
        else
            house->m_pEntity->Visible = 0;
        house->Destroy(D3DXVECTOR3(0, 0, 0), c.NoMotion, false, false);
        EXPECT_EQ(house->m_bSunk, c.Sunk);
        if (!c.Sunk) {
            Frames(house, 1, 0.1f);
            EXPECT_NEAR(house->m_vPosition.y, -25.0f, 1e-3f); // from the first frame
        }
    }
}

// Inside a live stop-time zone a sinking entity's clock stands still.
TEST_F(EntityTest, AStopTimeZoneHoldsASinkingEntity) {
    BLEntity* house = Place("obj.house/house01.zko", D3DXVECTOR3(3000, 0, 3000), true);
    Frames(house, 1, 0.05f);
    house->Destroy(D3DXVECTOR3(0, 0, 0), false, false, false);
    ASSERT_FALSE(house->m_bSunk);
    BLStopTime zone;
    zone.SetPosition(D3DXVECTOR3(3100, 0, 3000));
    zone.m_fRadius = 500.0f;
    App->m_StopTimeZones.push_back(&zone);
    Frames(house, 3, 0.1f);
    EXPECT_EQ(house->m_vPosition.y, 0.0f);
    App->m_StopTimeZones.clear();
    Frames(house, 1, 0.1f);
    EXPECT_NEAR(house->m_vPosition.y, -25.0f, 1e-3f);
}

TEST_F(EntityTest, BreakableOnlyWhereSomeCellIsPassable) {
    BLEntity* tree = Place("obj.trees/tree01.X", D3DXVECTOR3(5000, 0, 5000));
    // Close every cell under it in both layers.
    BLWalkableMap& map = *AI->m_pWalkableMap;
    map.DeriveWideLayer();
    for (int x = 30; x < 50; ++x)
        for (int z = 30; z < 50; ++z) {
            map.SetGroundPixel(x, z, BLWalkableMap::PixelClosed);
            map.SetWidePixel(x, z, BLWalkableMap::PixelClosed);
        }
    AI->m_pPathFinder->BuildGrids();
    tree->SetBreakable(true);
    EXPECT_FALSE(tree->m_bBreakable);
    EXPECT_TRUE(tree->m_GridCells.empty());
    EXPECT_TRUE(BLEntity::FindEntitiesNear(D3DXVECTOR3(5000, 0, 5000), 1000).empty());
    // Open the one cell it is tested on: now it breaks and is registered.
    ASSERT_EQ(tree->m_CellRect[0], 38);
    map.SetWidePixel(38, 38, BLWalkableMap::PixelOpen); // wide units only
    AI->m_pPathFinder->BuildGrids();
    tree->SetBreakable(true);
    EXPECT_TRUE(tree->m_bBreakable);
    EXPECT_FALSE(tree->m_GridCells.empty());
    tree->SetBreakable(false);
    EXPECT_TRUE(tree->m_GridCells.empty());
    EXPECT_TRUE(BLEntity::FindEntitiesNear(D3DXVECTOR3(5000, 0, 5000), 1000).empty());
    // A sapling within one walkable cell and one grid cell breaks too.
    BLEntity* sapling = Place("obj.trees/tree01.X", D3DXVECTOR3(2000, 0, 2000));
    sapling->SetScale(D3DXVECTOR3(0.1f, 0.1f, 0.1f));
    sapling->SetBreakable(true);
    EXPECT_TRUE(sapling->m_bBreakable);
    EXPECT_EQ(BLEntity::FindEntitiesNear(D3DXVECTOR3(2000, 0, 2000), 0),
              std::vector<BLEntity*>{sapling});
}

TEST_F(EntityTest, FindEntitiesNearWalksTheGridCellsOnce) {
    // Trees 100 wide on grid cells of 102.4: one at 4990 spans grid columns
    // and rows 48 and 49, one at 6000 columns and rows 58 and 59.
    BLEntity* wide = Place("obj.trees/tree01.X", D3DXVECTOR3(4990, 0, 4990), true);
    BLEntity* far = Place("obj.trees/tree01.X", D3DXVECTOR3(6000, 0, 6000), true);
    ASSERT_EQ(wide->m_GridCells.size(), 4u);
    ASSERT_EQ(far->m_GridCells.size(), 4u);
    const struct {
        D3DXVECTOR3 Point;
        float Radius;
        std::vector<BLEntity*> Found;
    } cases[] = {
        {{4930, 0, 4930}, 0, {wide}},         // the point's own cell only
        {{5050, 0, 5050}, 0, {wide}},         // its other cell
        {{5150, 0, 5150}, 0, {}},             // the next cell holds nothing
        {{5150, 0, 5150}, 110, {wide}},       // one cell around, found once
        {{5150, 0, 5150}, 1100, {wide, far}}, // ten cells around, in grid order
        {{6000, 0, 6000}, 0, {far}},
        {{NAN, 0, 0}, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Point.x + c.Radius);
        EXPECT_EQ(BLEntity::FindEntitiesNear(c.Point, c.Radius), c.Found);
    }
    // Deleting an entity takes it out of the grid.
    wide->m_pObject->DeleteChild(wide);
    EXPECT_EQ(BLEntity::FindEntitiesNear(D3DXVECTOR3(4930, 0, 4930), 0), std::vector<BLEntity*>{});
}

TEST_F(EntityTest, DestroyFreesItsCellsOnceAndOnlyOnce) {
    BLEntity* house = Place("obj.house/house01.zko", D3DXVECTOR3(640, 0, 640), true);
    ASSERT_TRUE(house->m_bBreakable);
    BLWalkableMap& map = *AI->m_pWalkableMap;
    const int x = house->m_CellRect[0], z = house->m_CellRect[1];
    map.SetEntitiesValue(x, z, BLWalkableMap::EntitiesClosedGround);
    AI->m_pPathFinder->MarkRect(x, z, x, z, false);
    ASSERT_FALSE(AI->m_pPathFinder->IsCellPassable(z, x, 0));
    house->Destroy(D3DXVECTOR3(0, 0, 0), true, true, false);
    EXPECT_EQ(map.EntitiesValue(x, z), BLWalkableMap::EntitiesFree);
    EXPECT_TRUE(AI->m_pPathFinder->IsCellPassable(z, x, 0));
    EXPECT_TRUE(house->m_GridCells.empty());
    // A second Destroy does nothing: the cell closed again stays closed.
    map.SetEntitiesValue(x, z, BLWalkableMap::EntitiesClosedGround);
    house->m_bSunk = false;
    house->Destroy(D3DXVECTOR3(0, 0, 0), true, true, false);
    EXPECT_EQ(map.EntitiesValue(x, z), BLWalkableMap::EntitiesClosedGround);
    EXPECT_FALSE(house->m_bSunk);
}

TEST_F(EntityTest, CellFreeingStaysInsideEveryGrid) {
    // A house far outside the map and one over its edge: nothing outside is
    // written (the sanitizers watch), the cells inside open.
    BLEntity* outside = Place("obj.house/house01.zko", D3DXVECTOR3(-90000, 0, 1e7f));
    BLEntity* edge = Place("obj.house/house01.zko", D3DXVECTOR3(10240, 0, 10240));
    edge->SetScale(D3DXVECTOR3(1e6f, 1, 1e6f)); // thousands of cells wide
    for (int corner : {0, 79})
        AI->m_pWalkableMap->SetEntitiesValue(corner, corner, BLWalkableMap::EntitiesClosedGround);
    for (BLEntity* entity : {outside, edge}) {
        entity->m_bBreakable = true;
        entity->Destroy(D3DXVECTOR3(0, 0, 0), true, true, false);
    }
    for (int corner : {0, 79})
        EXPECT_EQ(AI->m_pWalkableMap->EntitiesValue(corner, corner), BLWalkableMap::EntitiesFree);
}

TEST_F(EntityTest, DestroyMessageBreaksOnlyBreakableEntities) {
    BLEntity* wall = Place("obj.house/house01.zko", D3DXVECTOR3(640, 0, 640));
    BLEntity* house = Place("obj.house/house01.zko", D3DXVECTOR3(1280, 0, 1280), true);
    BLNetBaseObject::CreateRegistry();
    const std::uint32_t wallId = wall->GetNetId(), houseId = house->GetNetId();
    EXPECT_FALSE(BLEntity::OnDestroyMessage(wallId, D3DXVECTOR3(0, 0, 0), true, true));
    EXPECT_FALSE(wall->m_bBroken);
    EXPECT_FALSE(BLEntity::OnDestroyMessage(houseId, D3DXVECTOR3(INFINITY, 0, 0), true, true));
    EXPECT_FALSE(BLEntity::OnDestroyMessage(0x0123456u, D3DXVECTOR3(0, 0, 0), true, true));
    EXPECT_FALSE(house->m_bBroken);
    EXPECT_TRUE(BLEntity::OnDestroyMessage(houseId, D3DXVECTOR3(0, 0, 0), true, true));
    EXPECT_TRUE(house->m_bBroken);

    // Breaking one on the host tells the peer once: message 177 with the id,
    // the destroyer's place and the two flags, in the reliable frame pool.
    BLEntity* shed = Place("obj.house/house01.zko", D3DXVECTOR3(1920, 0, 1920), true);
    const std::uint32_t shedId = shed->GetNetId();
    BLNetPacketPools::Host().Clear();
    App->BLNetMode = 1;
    shed->Destroy(D3DXVECTOR3(1, 2, 3), true, false, true);
    shed->Destroy(D3DXVECTOR3(1, 2, 3), true, false, true);
    App->BLNetMode = 0;
    const auto messages = BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame);
    BLNetPacketPools::Host().Clear();
    ASSERT_EQ(messages.size(), 1u);
    const std::vector<std::uint8_t> expected = {177,
                                                std::uint8_t(shedId),
                                                std::uint8_t(shedId >> 8),
                                                std::uint8_t(shedId >> 16),
                                                std::uint8_t(shedId >> 24),
                                                0x00,
                                                0x00,
                                                0x80,
                                                0x3F,
                                                0x00,
                                                0x00,
                                                0x00,
                                                0x40,
                                                0x00,
                                                0x00,
                                                0x40,
                                                0x40,
                                                0x80}; // no motion set, free cells clear
    EXPECT_EQ(messages[0], expected);
    BLNetBaseObject::DestroyRegistry();
}

TEST_F(EntityTest, SpecialModelsBecomeGroundPolygons) {
    BLEntity* bridge = Place("obj.bridge/bridge01.X", D3DXVECTOR3(4000, 100, 4000));
    bridge->SetScale(D3DXVECTOR3(1, 0.5f, 1));
    bridge->UpdateSpecialMeshBounds();
    ASSERT_TRUE(bridge->m_bGroundPolygon);
    ASSERT_EQ(Terrain->m_GroundPolygons.size(), 1u);
    const BLGroundPolygon& deck = Terrain->m_GroundPolygons[0];
    EXPECT_EQ(deck.pEntity, bridge);
    EXPECT_NEAR(deck.fMinX, 3700, 1e-2f);
    EXPECT_NEAR(deck.fMaxZ, 4100, 1e-2f);
    // The top (100 + 300 x 0.5) less 220 x the y scale.
    EXPECT_NEAR(deck.fHeight, 250.0f - 110.0f, 1e-2f);
    EXPECT_NEAR(Terrain->GetHeight(4000, 4000), 140.0f, 1e-2f);
    EXPECT_EQ(Terrain->GetHeight(5000, 4000), Terrain->m_pTerrain->GetHeight(5000, 4000));
    // Other models make none; a deleted bridge takes its ground with it.
    Place("obj.trees/tree01.X", D3DXVECTOR3(0, 0, 0))->UpdateSpecialMeshBounds();
    EXPECT_EQ(Terrain->m_GroundPolygons.size(), 1u);
    bridge->m_pObject->DeleteChild(bridge);
    EXPECT_TRUE(Terrain->m_GroundPolygons.empty());
}

TEST_F(EntityTest, HeightPlaneAnswersWhereItLies) {
    BLEntity* plane = Place("obj.editor/HeightPlane.X", D3DXVECTOR3(2000, 300, 2000));
    Terrain->m_pHeightPlane = plane->m_pObject;
    Terrain->m_fHighestPoint = 500;
    // The plane's top is 50 above its place; off the plane the ground answers.
    EXPECT_NEAR(Terrain->GetHeight(2100, 1900), 350.0f, 1e-2f);
    EXPECT_EQ(Terrain->GetHeight(3000, 2000), Terrain->m_pTerrain->GetHeight(3000, 2000));
    // Moved and scaled: the world matrix of the instance counts.
    plane->SetPosition(D3DXVECTOR3(2000, 100, 2000));
    plane->SetScale(D3DXVECTOR3(1, 2, 1));
    EXPECT_NEAR(Terrain->GetHeight(2100, 1900), 200.0f, 1e-2f);
    // Ground polygons come first.
    BLGroundPolygon polygon;
    polygon.fMinX = polygon.fMinZ = 1000;
    polygon.fMaxX = polygon.fMaxZ = 3000;
    polygon.vCorners[0] = D3DXVECTOR3(1000, 0, 1000);
    polygon.vCorners[1] = D3DXVECTOR3(3000, 0, 1000);
    polygon.vCorners[2] = D3DXVECTOR3(3000, 0, 3000);
    polygon.vCorners[3] = D3DXVECTOR3(1000, 0, 3000);
    polygon.fHeight = 77;
    Terrain->m_GroundPolygons.push_back(polygon);
    EXPECT_EQ(Terrain->GetHeight(2100, 1900), 77.0f);
    Terrain->m_GroundPolygons.clear();
    Terrain->m_pHeightPlane = nullptr;
}

TEST_F(EntityTest, ZKOMaterialsGetTheStaticMeshEffectName) {
    BLEntity* house = Place("obj.house/house01.zko", D3DXVECTOR3(0, 0, 0));
    auto* entity = dynamic_cast<Zelkor::ZKEntity*>(house->m_pEntity);
    ASSERT_NE(entity, nullptr);
    ASSERT_FALSE(entity->Object->Segments.empty());
    const Zelkor::ZKSegment* segment = entity->Object->Segments[0];
    ASSERT_GT(segment->NumFaces, 0);
    EXPECT_STREQ(segment->Faces[0].Material->EffectName, "StaticMeshZKO.fx");
    // The ray test answers false for ZKO models.
    EXPECT_FALSE(house->IsRayIntersect(D3DXVECTOR3(0, 1000, 0), D3DXVECTOR3(0, -1, 0)));
    EXPECT_FALSE(house->HasPlaceDummy());
}

TEST_F(EntityTest, CopiesArePlacedLikeTheirOriginal) {
    BLEntity* tree = Place("obj.trees/tree01.X", D3DXVECTOR3(2000, 10, 3000), true);
    tree->SetRotation(D3DXVECTOR3(0, 45, 0));
    tree->SetScale(D3DXVECTOR3(1.5f, 1.5f, 1.5f));
    tree->m_vLoadedRotation = D3DXVECTOR3(0, 30, 0);
    tree->m_bShadowCaster = true;
    tree->SetName("Original");
    auto* copy = new BLEntity();
    ASSERT_EQ(copy->CopyFrom(*tree), tree->m_pObject);
    tree->m_pObject->m_Entities.push_back(copy);
    ASSERT_NE(copy->m_pEntity, nullptr);
    EXPECT_EQ(copy->m_pEntity->Name, "Entity_obj.trees/tree01.X_0001");
    EXPECT_EQ(copy->GetName(), "Original");
    EXPECT_EQ(copy->m_vPosition, D3DXVECTOR3(2000, 10, 3000));
    EXPECT_EQ(copy->m_vRotation, D3DXVECTOR3(0, 45, 0));
    EXPECT_EQ(copy->m_vScale, D3DXVECTOR3(1.5f, 1.5f, 1.5f));
    EXPECT_EQ(copy->m_vLoadedRotation, D3DXVECTOR3(0, 30, 0));
    EXPECT_TRUE(copy->m_bShadowCaster);
    EXPECT_TRUE(copy->m_bBreakable);
    EXPECT_FALSE(copy->m_GridCells.empty());
    // The world box follows the model where there is one, the scale otherwise.
    D3DXVECTOR3 low, high;
    copy->GetWorldBox(&low, &high);
    EXPECT_NEAR(high.y - low.y, 600.0f, 1.0f); // 400 high at scale 1.5
    BLEntity marker;
    marker.SetPosition(D3DXVECTOR3(10, 0, 10));
    marker.SetScale(D3DXVECTOR3(100, 100, 100));
    marker.GetWorldBox(&low, &high);
    EXPECT_EQ(low, D3DXVECTOR3(-40, -50, -40));
    EXPECT_EQ(high, D3DXVECTOR3(60, 50, 60));
    // Only models with the frame "dummy_place_01" stand for cover places.
    EXPECT_FALSE(tree->HasPlaceDummy());
    EXPECT_TRUE(Place("obj.bunker/bunker.X", D3DXVECTOR3(0, 0, 0))->HasPlaceDummy());
}

// A unit factory that notes the types asked for; each unit has a model with
// no engine entity of its own.
class CoverFactory : public BLAllUnits {
public:
    BLUnit* CreateUnit(int typeId, const std::string&, int, bool) override {
        Types.push_back(typeId);
        auto* unit = new BLUnit;
        unit->m_pModel = new BLChrEntity;
        return unit;
    }
    std::vector<int> Types;
};

TEST_F(EntityTest, CoverUnitTakesTheEngineEntityOver) {
    CoverFactory factory;
    BLEntity* bunker = Place("obj.bunker/bunker.X", D3DXVECTOR3(500, 0, 700));
    bunker->SetRotation(D3DXVECTOR3(0, 90, 0));
    bunker->SetScale(D3DXVECTOR3(2, 2, 2));
    Zelkor::ZKRenderElement* engineEntity = bunker->m_pEntity;
    ASSERT_NE(engineEntity, nullptr);
    bunker->CreateCoverUnit();
    ASSERT_EQ(App->m_Units.size(), 1u);
    BLUnit* unit = App->m_Units.front();
    EXPECT_EQ(factory.Types, std::vector<int>{53});
    EXPECT_EQ(static_cast<Zelkor::ZKRenderElement*>(unit->m_pModel->m_pEntity), engineEntity);
    EXPECT_EQ(bunker->m_pEntity, nullptr); // the entity keeps none: deleted once
    EXPECT_EQ(unit->GetPosition(), D3DXVECTOR3(500, 0, 700));
    bunker->Render(0); // nothing left to draw
    App->m_Units.clear();
    delete unit;
    EXPECT_TRUE(g_fatal.empty());

    // The client of a network game gets its cover units from the host.
    App->BLNetMode = 2;
    BLEntity* other = Place("obj.bunker/bunker.X", D3DXVECTOR3(900, 0, 700));
    other->CreateCoverUnit();
    EXPECT_TRUE(App->m_Units.empty());
    EXPECT_NE(other->m_pEntity, nullptr);
    App->BLNetMode = 0;
}

// Draws the recording back end saw in a frame in which `draw` ran, the
// camera looking at (3000, 0, 3000) from the south.
template <class Draw> int CountDraws(Draw draw) {
    Zelkor::ZKCamera camera;
    camera.SetPosition({3000, 500, 0});
    camera.SetTarget({3000, 200, 3000});
    camera.SetFieldOfView(D3DX_PI / 3);
    camera.SetAspectRatio(1);
    camera.NearClip = 10, camera.FarClip = 20000;
    Platform::D3D9::EnableRecorder(true);
    Platform::D3D9::ClearRecorder();
    ZK.NewFrame();
    camera.SetActive();
    draw();
    ZK.RenderFrame();
    int draws = 0;
    for (const auto& call : Platform::D3D9::RecordedCalls())
        draws += call.name.rfind("Draw", 0) == 0 ? 1 : 0;
    Platform::D3D9::EnableRecorder(false);
    Platform::D3D9::ClearRecorder();
    ZK.CurrentCamera = nullptr;
    return draws;
}

TEST_F(EntityTest, ShadowPassDrawsTheCastingEntitiesOnly) {
    BLEntity* house = Place("obj.house/house01.zko", D3DXVECTOR3(3000, 0, 3000));
    ASSERT_NE(house->m_pEntity, nullptr);
    house->m_bShadowCaster = false;
    EXPECT_EQ(CountDraws([] { BLGameApplication::RenderShadowMapCasters(0); }), 0);
    house->m_bShadowCaster = true;
    EXPECT_GT(CountDraws([] { BLGameApplication::RenderShadowMapCasters(0); }), 0);
    // The terrain's own height plane never casts.
    Terrain->m_pHeightPlane = house->m_pObject;
    EXPECT_EQ(CountDraws([] { BLGameApplication::RenderShadowMapCasters(0); }), 0);
    Terrain->m_pHeightPlane = nullptr;
}

TEST_F(EntityTest, PickImageDrawsEachEntityInItsOwnColour) {
    BLEntity* first = Place("obj.house/house01.zko", D3DXVECTOR3(3000, 0, 3000));
    BLEntity* second = Place("obj.house/house01.zko", D3DXVECTOR3(5000, 0, 3000));
    BLSelection selection;
    const int draws = CountDraws([&] { selection.RenderEntityPicks(); });
    EXPECT_GT(draws, 0);
    const auto assigned = [](const BLEntity* e) {
        return e->m_vPickColor[0] != 0 || e->m_vPickColor[1] != 0 || e->m_vPickColor[2] != 0 ||
               e->m_vPickColor[3] != 0;
    };
    EXPECT_TRUE(assigned(first));
    EXPECT_TRUE(assigned(second));
    EXPECT_FALSE(std::equal(first->m_vPickColor, first->m_vPickColor + 4, second->m_vPickColor));
    // A colour once given stays.
    const std::vector<float> kept(first->m_vPickColor, first->m_vPickColor + 4);
    selection.RenderEntityPicks();
    EXPECT_EQ(std::vector<float>(first->m_vPickColor, first->m_vPickColor + 4), kept);
}

} // namespace

} // namespace EntityTestFile
