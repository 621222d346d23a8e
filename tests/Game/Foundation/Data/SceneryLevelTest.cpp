// level60's scenery loaded with a device, as the game loads it: the breakable
// tree line and house are registered in the object grid, the bridge's deck is
// walkable ground, and a tree broken in view falls, then sinks out of sight.
#include "Game/Foundation/Data/GameLevel.h"

#include <algorithm>
#include <memory>

#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

using Zelkor::ZK;

class SceneryLevelTest : public GameLevel::Fixture {
protected:
    SceneryLevelTest() {
        StartDevice(); // .x models need one
        StartServices();
    }
    BLObject* Object(const std::string& name) {
        for (BLObject* object : App.m_SceneObjects)
            if (object->m_Name == name)
                return object;
        return nullptr;
    }
};

TEST_F(SceneryLevelTest, Level60TreesHouseAndBridge) {
    ASSERT_NE(DeviceWindow, nullptr);
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    BLObject* trees = Object("obj.trees/tree01.X");
    BLObject* house = Object("obj.house/house01.zko");
    BLObject* bridge = Object("obj.bridge/bridge01.X");
    ASSERT_TRUE(trees && house && bridge);
    ASSERT_EQ(trees->m_Entities.size(), 8u);
    for (BLEntity* tree : trees->m_Entities) {
        SCOPED_TRACE(tree->m_Name);
        ASSERT_NE(tree->m_pEntity, nullptr);
        EXPECT_TRUE(tree->m_bBreakable);
        EXPECT_FALSE(tree->m_bSinkWhenBroken); // trees fall
        const auto& near = BLEntity::FindEntitiesNear(tree->m_vPosition, 200);
        EXPECT_NE(std::find(near.begin(), near.end(), tree), near.end());
    }
    ASSERT_EQ(house->m_Entities.size(), 1u);
    EXPECT_TRUE(house->m_Entities.front()->m_bBreakable);
    EXPECT_TRUE(house->m_Entities.front()->m_bSinkWhenBroken);
    ASSERT_EQ(bridge->m_Entities.size(), 1u);
    const BLEntity* deck = bridge->m_Entities.front();
    ASSERT_TRUE(deck->m_bGroundPolygon);
    // Units walk on the deck, 20 above the bridge's foot.
    EXPECT_NEAR(g_pBLTerrain->GetHeight(deck->m_vPosition.x, deck->m_vPosition.z),
                deck->m_vPosition.y + 20.0f, 0.5f);

    // A tree broken in view plays its fall where it stands, then sinks.
    BLEntity* tree = trees->m_Entities.front();
    tree->m_pEntity->Visible = 1;
    tree->m_bTerrainCulled = false; // no terrain patch is drawn in this test
    tree->Destroy(tree->m_vPosition - D3DXVECTOR3(100, 0, 0), false, true, false);
    EXPECT_EQ(tree->m_pEntity->CurrentMotion, 1);
    const std::vector<BLEntity*> near = BLEntity::FindEntitiesNear(tree->m_vPosition, 200);
    EXPECT_EQ(std::find(near.begin(), near.end(), tree), near.end()); // out of the grid
    const float y = tree->m_vPosition.y;
    std::unique_ptr<BLTimer> timer;
    if (!g_pBLTimer)
        timer = std::make_unique<BLTimer>();
    g_pBLTimer->m_fScaledFrameSeconds = 0.1f;
    for (int frame = 0; frame < 100 && !tree->m_bSunk; ++frame)
        tree->Render(0);
    EXPECT_TRUE(tree->m_bSunk);
    EXPECT_LT(tree->m_vPosition.y, y);
}

} // namespace
