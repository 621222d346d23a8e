// The Objects page's brush on a flat test terrain with a fixed random table:
// a stroke places one copy where it overlaps nothing and gives it the
// property boxes' flags, an overlap is refused until the attempts run out,
// and erasing deletes only the chosen model's copies in range, leaving the
// rest of the selection alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

using Zelkor::ZK;

namespace {

class ObjectGeneration : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        TerrainWorld::Fixture::SetUp();
        Make(33, 128, 12.0f, [](int, int) { return std::uint16_t(300); });
        std::memcpy(SavedRandom, ZK.Math.RandTable, sizeof SavedRandom);
        app.m_iEditorMode = 1;
        Rock = AddObject("Rock/Rock.zko");
        Tree = AddObject("Tree/Tree.zko");
        editor.m_iCurrentPage = 3;
        std::strcpy(editor.m_szCurrentModel, "Rock/Rock.zko");
        input.m_vGroundPoint = D3DXVECTOR3(2000.0f, Terrain->GetHeight(2000.0f, 2000.0f), 2000.0f);
    }
    void TearDown() override {
        std::memcpy(ZK.Math.RandTable, SavedRandom, sizeof SavedRandom);
        editor.ClearSelection();
        for (BLObject* object : app.m_SceneObjects)
            delete object; // with its entities
        app.m_SceneObjects.clear();
        BLEntity::ClearGrid();
        TerrainWorld::Fixture::TearDown();
    }
    BLObject* AddObject(const char* name) {
        auto* object = new BLObject();
        object->m_Name = name;
        app.m_SceneObjects.push_back(object);
        return object;
    }
    // Every draw of the random table gives this value out of 0..32767.
    static void Random(int value) {
        std::fill(std::begin(ZK.Math.RandTable), std::end(ZK.Math.RandTable), value);
    }
    BLEntity* Put(BLObject* object, float x, float z) {
        auto* entity = new BLEntity();
        entity->m_ObjectName = object->m_Name;
        entity->m_pObject = object;
        entity->SetPosition(D3DXVECTOR3(x, 0.0f, z));
        entity->SetScale(D3DXVECTOR3(100.0f, 100.0f, 100.0f));
        object->m_Entities.push_back(entity);
        return entity;
    }

    std::int32_t SavedRandom[4096];
    BLGameApplication app;
    BLAI ai;
    BLInput input;
    BLEditor editor;
    BLObject* Rock = nullptr;
    BLObject* Tree = nullptr;
};

TEST_F(ObjectGeneration, AStrokePlacesOneCopyWithTheBoxesFlags) {
    // r = 32767: the random vector is (0, 0, 1) -> straight along +z (its x
    // and y vanish); rotation and size take their maxima.
    Random(32767);
    editor.m_fGenerationRadius = 500.0f;
    editor.m_vRandomRotationMax = D3DXVECTOR3(10.0f, 20.0f, 30.0f);
    editor.m_fMinObjectSize = 2.0f;
    editor.m_fMaxObjectSize = 3.0f;
    editor.m_GenerationProperties[0] = 1; // shadow caster
    editor.m_GenerationProperties[2] = 1; // water mirror
    editor.GenerateObjects();
    ASSERT_EQ(Rock->m_Entities.size(), 1u);
    const BLEntity* placed = Rock->m_Entities.front();
    EXPECT_NEAR(placed->m_vPosition.x, 2000.0f, 1e-2f);
    EXPECT_NEAR(placed->m_vPosition.z, 2500.0f, 1e-2f);
    EXPECT_FLOAT_EQ(placed->m_vPosition.y, Terrain->GetHeight(2000.0f, 2500.0f));
    EXPECT_EQ(placed->m_vRotation, D3DXVECTOR3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(placed->m_vScale, D3DXVECTOR3(3.0f, 3.0f, 3.0f));
    EXPECT_TRUE(placed->m_bShadowCaster);
    EXPECT_FALSE(placed->m_bShadowReceiver);
    EXPECT_TRUE(placed->m_bNeedWaterMirror);
    // The editor lets go of it: a later placing must not free it.
    EXPECT_EQ(editor.m_pPlacedEntity, nullptr);
    EXPECT_EQ(editor.m_bPlacingEntity, 0);
    editor.StartPlacingEntity("\\Rock/Rock.zko");
    EXPECT_EQ(Rock->m_Entities.size(), 1u);
    editor.ForgetPlacing();
}

TEST_F(ObjectGeneration, AnOverlapIsRefusedUntilTheAttemptsRunOut) {
    Random(32767); // every attempt lands on the same point
    Put(Rock, 2000.0f, 2500.0f);
    struct Case {
        const char* Name;
        float Radius;
        bool Check;
        std::size_t Copies;
    };
    const Case cases[] = {
        {"collision test on", 500.0f, true, 1},
        {"a huge brush still gives up", 1.0e6f, true, 1},
        {"off: only the same point collides", 500.0f, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        editor.m_fGenerationRadius = c.Radius;
        editor.m_bCheckCollisions = c.Check ? 1 : 0;
        if (c.Radius > 1000.0f)
            Rock->m_Entities.front()->SetPosition(D3DXVECTOR3(2000.0f, 0.0f, 2000.0f + c.Radius));
        editor.GenerateObjects();
        EXPECT_EQ(Rock->m_Entities.size(), c.Copies);
        EXPECT_EQ(editor.m_pPlacedEntity, nullptr);
    }
}

TEST_F(ObjectGeneration, TheAttemptsOfAStrokeAreCapped) {
    // A brush of radius 10^6 over a spot every attempt hits. The draws of the
    // shared random index tell how many attempts ran: six each (two for the
    // direction, three angles, one size).
    Put(Rock, 2000.0f, 2000.0f + 1.0e6f);
    editor.m_fGenerationRadius = 1.0e6f;
    auto numbered = [] {
        for (int i = 0; i < 4096; ++i)
            ZK.Math.RandTable[i] = i;
    };
    numbered();
    const int start = ZK.Math.GetRand();
    Random(32767);
    editor.GenerateObjects();
    numbered();
    const int draws = ((ZK.Math.GetRand() - start - 1) % 4096 + 4096) % 4096;
    EXPECT_EQ(draws, 6 * BLEditor::MaxGenerationAttempts);
    EXPECT_EQ(Rock->m_Entities.size(), 1u);
    EXPECT_EQ(editor.m_pPlacedEntity, nullptr);
}

TEST_F(ObjectGeneration, ErasingDeletesOnlyTheChosenModelInRange) {
    BLEntity* nearRock = Put(Rock, 2100.0f, 2000.0f);
    BLEntity* farRock = Put(Rock, 4000.0f, 2000.0f);
    BLEntity* nearTree = Put(Tree, 2000.0f, 2100.0f);
    BLEntity* selectedTree = Put(Tree, 5000.0f, 5000.0f);
    editor.SelectEntity(selectedTree);
    editor.m_fGenerationRadius = 500.0f;
    editor.RemoveObjects();
    EXPECT_EQ(Rock->m_Entities, (std::list<BLEntity*>{farRock}));
    EXPECT_EQ(Tree->m_Entities, (std::list<BLEntity*>{nearTree, selectedTree}));
    EXPECT_EQ(editor.m_SelectedEntities, (std::list<BLEntity*>{selectedTree}));
    EXPECT_TRUE(selectedTree->m_bEditorSelected);
    (void)nearRock;
    // No ground point, or no model of that name: nothing goes.
    std::strcpy(editor.m_szCurrentModel, "Bush/Bush.zko");
    editor.RemoveObjects();
    EXPECT_EQ(Tree->m_Entities.size(), 2u);
}

} // namespace
