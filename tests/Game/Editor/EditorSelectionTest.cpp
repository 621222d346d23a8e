// The editor's selection and placing on a sloped test terrain: markers put down
// at the cursor make their trigger or spawn point and take it along when
// deleted, a right drag moves the selection around the cursor keeping spacing
// and height above the ground, the wheel raises it, R resets scale to the
// scale it was placed with, and nothing placed off the terrain survives.
#include <gtest/gtest.h>

#include <cfloat>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Editor/BL_Editor.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

// Every test reaches its scene objects by their place in the list, which SetUp fixes: the trigger
// model first, the spawn point model second, the rock last.
class EditorSelection : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        TerrainWorld::Fixture::SetUp();
        // Rises along x and z, so that no two of the points below share a height.
        Make(33, 128, 12.0f, [](int r, int c) { return std::uint16_t(200 * r + 90 * c); });
        app.m_iEditorMode = 1;
        // The order is part of the fixture: front() must give the trigger, std::next(begin()) the
        // spawn point and back() the rock. A new name belongs before the rock, and after the first
        // two.
        for (const char* name :
             {"Trigger/Trigger.zko", "SpawnPoint/SpawnPoint.zko", "Rock/Rock.zko"})
            AddObject(name);
        ai.m_pTriggerMarker = app.m_SceneObjects.front();
        editor.m_iCurrentPage = 3;
    }
    void TearDown() override {
        // The selection holds plain entity pointers, so it is emptied while the entities still
        // exist.
        editor.ClearSelection();
        // Each scene object deletes its entities with itself, except the
        // markers that spawn points hold themselves.
        for (BLObject* object : app.m_SceneObjects) {
            // A loaded point's marker is a member inside the BLSpawnPoint, not an allocation of
            // its own. Left in the list, it would be deleted by the scene object and the memory of
            // the point corrupted.
            std::erase_if(object->m_Entities,
                          [this](const BLEntity* entity) { return OwnedBySpawnPoint(entity); });
            delete object;
        }
        // The list still holds the deleted pointers, so it is emptied before the base fixture and
        // the members are torn down.
        app.m_SceneObjects.clear();
        TerrainWorld::Fixture::TearDown();
    }
    // Compares addresses, and knows only points that are still in ai.m_SpawnPoints. A marker made
    // by placing is a separate entity and gives false.
    bool OwnedBySpawnPoint(const BLEntity* entity) const {
        for (const BLSpawnPoint* point : ai.m_SpawnPoints)
            if (entity == &point->m_Entity)
                return true;
        return false;
    }
    BLObject* AddObject(const char* name) {
        auto* object = new BLObject();
        object->m_Name = name;
        app.m_SceneObjects.push_back(object);
        return object;
    }
    BLObject* Rock() const { return app.m_SceneObjects.back(); }
    // FLT_MAX as x stands for a cursor that hits no ground, and z is then ignored. Otherwise y is
    // taken from the terrain, so the point lies on the slope.
    void Cursor(float x, float z) {
        input.m_vGroundPoint = x == FLT_MAX ? D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX)
                                            : D3DXVECTOR3(x, Terrain->GetHeight(x, z), z);
    }
    // The pointer is taken before PlaceAtCursor, because the editor lets go of its own afterwards.
    // It may be used only if the cursor was on the terrain, since a placing off it drops the
    // entity.
    BLEntity* Place(const char* model, float x, float z) {
        editor.StartPlacingEntity(model);
        BLEntity* entity = editor.m_pPlacedEntity;
        Cursor(x, z);
        editor.PlaceAtCursor();
        return entity;
    }
    // Measures from the ground under the entity's own x and z, so values taken before and after a
    // move across the slope can be compared.
    float Above(const BLEntity* e) const {
        return e->m_vPosition.y - Terrain->GetHeight(e->m_vPosition.x, e->m_vPosition.z);
    }

    // Members are built in this order and destroyed in reverse: the editor comes last and goes
    // first, while the other three still exist.
    BLGameApplication app;
    BLAI ai;
    BLInput input;
    BLEditor editor;
};

TEST_F(EditorSelection, APlacedTriggerFollowsItsEntityAndGoesWithIt) {
    // A full path with backslashes goes in; the entity keeps only folder and file with a forward
    // slash, the form in which the scene objects are named.
    editor.StartPlacingEntity("C:\\Game\\Media\\ZKO\\Trigger\\Trigger.zko");
    ASSERT_NE(editor.m_pPlacedEntity, nullptr);
    EXPECT_EQ(editor.m_pPlacedEntity->m_ObjectName, "Trigger/Trigger.zko");
    EXPECT_EQ(editor.m_pPlacedEntity->m_vScale, D3DXVECTOR3(1000, 0.01f, 1000));
    EXPECT_EQ(editor.m_pPlacedEntity->m_vLoadedScale, D3DXVECTOR3(1000, 0.01f, 1000));
    BLEntity* entity = editor.m_pPlacedEntity;
    Cursor(1000, 1200);
    editor.PlaceAtCursor();
    EXPECT_EQ(editor.m_bPlacingEntity, 0);
    ASSERT_EQ(ai.m_Triggers.size(), 1u);
    BLTrigger* trigger = ai.m_Triggers.front();
    EXPECT_EQ(trigger->m_pEntity, entity);
    // The rectangle is centred on the entity and as wide as its scale: 1000 - 1000 / 2 = 500 in x,
    // and 1200 + 1000 / 2 = 1700 in z.
    EXPECT_EQ(trigger->m_vCorner1.x, 500.0f);
    EXPECT_EQ(trigger->m_vCorner2.z, 1700.0f);
    EXPECT_EQ(app.m_SceneObjects.front()->m_Entities.back(), entity);

    editor.SelectEntity(entity);
    // Bits 1, 2 and 4 choose the axes x, y and z; 8 moves, 16 turns and 32 scales. Here the entity
    // moves in x and z only.
    editor.m_iTransformFlags = 8 | 1 | 4;
    input.m_vMousePosition = D3DXVECTOR3(10, 10, 0);
    Cursor(1100, 1200);
    editor.OnRightDrag(0.016f);
    // The corners are worked out again from the entity's position: 1100 - 500 = 600.
    trigger->UpdateBounds();
    EXPECT_EQ(trigger->m_vCorner1.x, 600.0f) << "the rectangle follows the entity";

    editor.DeleteSelection();
    EXPECT_TRUE(ai.m_Triggers.empty());
    EXPECT_TRUE(app.m_SceneObjects.front()->m_Entities.empty());
    EXPECT_TRUE(editor.m_SelectedEntities.empty());
}

TEST_F(EditorSelection, ASpawnPointThatCanRiseLeavesBothLists) {
    BLEntity* entity = Place("SpawnPoint/SpawnPoint.zko", 800, 800);
    ASSERT_EQ(ai.m_SpawnPoints.size(), 1u);
    EXPECT_EQ(entity->m_vScale, D3DXVECTOR3(100, 100, 100));
    BLSpawnPoint* point = ai.m_SpawnPoints.front();
    EXPECT_EQ(point->GetEntity(), entity);
    point->m_bCanRise = true;
    // The same point now stands in two lists. Deleting it has to clear both, or the second would
    // keep a dangling pointer.
    ai.m_RisingPoints.push_back(point);
    // A loaded point keeps its marker itself; deleting it must not free that.
    auto* loaded = new BLSpawnPoint();
    ai.m_SpawnPoints.push_back(loaded);
    (*std::next(app.m_SceneObjects.begin()))->m_Entities.push_back(loaded->GetEntity());

    editor.SelectAllEntities();
    // The placed marker and the loaded point's own; the other two models have no entities here.
    ASSERT_EQ(editor.m_SelectedEntities.size(), 2u);
    EXPECT_TRUE(entity->m_bEditorSelected);
    editor.DeleteSelection();
    EXPECT_TRUE(ai.m_SpawnPoints.empty());
    EXPECT_TRUE(ai.m_RisingPoints.empty());
    EXPECT_TRUE((*std::next(app.m_SceneObjects.begin()))->m_Entities.empty());
}

TEST_F(EditorSelection, ARightDragOnASlopeKeepsSpacingAndHeightAboveGround) {
    // The points span x 1000 to 1400 and z 1000 to 1600, so the rectangle's centre is (1200,
    // 1300). Their average z is about 1233, so a move around the average would fail the checks
    // below.
    BLEntity* a = Place("Rock/Rock.zko", 1000, 1000);
    BLEntity* b = Place("Rock/Rock.zko", 1400, 1100);
    BLEntity* c = Place("Rock/Rock.zko", 1200, 1600);
    a->SetPosition(a->m_vPosition + D3DXVECTOR3(0, 30, 0));
    b->SetPosition(b->m_vPosition + D3DXVECTOR3(0, 70, 0));
    ASSERT_NE(Terrain->GetHeight(1000, 1000), Terrain->GetHeight(1400, 1100));
    for (BLEntity* e : {a, b, c})
        editor.SelectEntity(e);
    const float heights[3] = {Above(a), Above(b), Above(c)};

    editor.m_iTransformFlags = 1 | 2 | 4 | 8;
    Cursor(2000, 1500); // the selection's rectangle centre (1200, 1300) goes here
    editor.OnRightDrag(0.016f);
    // The centre moves by (2000 - 1200, 1500 - 1300) = (800, 200), and each rock by the same
    // amount: a goes from (1000, 1000) to (1800, 1200).
    EXPECT_EQ(a->m_vPosition.x, 1800.0f);
    EXPECT_EQ(a->m_vPosition.z, 1200.0f);
    EXPECT_EQ(b->m_vPosition.x, 2200.0f);
    EXPECT_EQ(c->m_vPosition.z, 1800.0f);
    const BLEntity* moved[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Above(moved[i]), heights[i], 0.01f) << i;
    EXPECT_TRUE(a->m_bNeedsRefit);

    // With only X, z and y stay.
    const D3DXVECTOR3 before = a->m_vPosition;
    editor.m_iTransformFlags = 1 | 8;
    // The centre is now (2000, 1500), so x grows by 100. The 1400 back in z is ignored without bit
    // 4, and without bit 2 the height does not follow the ground.
    Cursor(2100, 100);
    editor.OnRightDrag(0.016f);
    EXPECT_EQ(a->m_vPosition.x, before.x + 100.0f);
    EXPECT_EQ(a->m_vPosition.y, before.y);
    EXPECT_EQ(a->m_vPosition.z, before.z);
}

TEST_F(EditorSelection, DefaultFlagsMoveAndNeverTurnOrScale) {
    BLEntity* rock = Place("Rock/Rock.zko", 1000, 1000);
    editor.SelectEntity(rock);
    ASSERT_EQ(editor.m_iTransformFlags, 15);
    editor.OnRightButtonDown();
    input.m_vMousePosition = D3DXVECTOR3(300, 50, 0);
    Cursor(1300, 1000);
    editor.OnRightDrag(0.5f);
    EXPECT_EQ(rock->m_vRotation, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(rock->m_vScale, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(rock->m_vPosition.x, 1300.0f);
    // A moving drag also stores the mouse position, from which a later turn or scale measures its
    // distance.
    EXPECT_EQ(editor.m_fLastMouse[0], 300.0f);
    // A modifier held, or no ground under the cursor: the drag does nothing.
    input.m_bCtrl = 1;
    Cursor(1500, 1000);
    editor.OnRightDrag(0.5f);
    input.m_bCtrl = 0;
    Cursor(FLT_MAX, 0);
    editor.OnRightDrag(0.5f);
    EXPECT_EQ(rock->m_vPosition.x, 1300.0f);
}

TEST_F(EditorSelection, DragTurnsAndScalesByTheMouseAndResetGoesBackToThePlacedScale) {
    BLEntity* trigger = Place("Trigger/Trigger.zko", 1000, 1000);
    editor.SelectEntity(trigger);
    // The start of the drag is set by hand, so that the distance is exactly 10 each way.
    editor.m_fLastMouse[0] = 100;
    editor.m_fLastMouse[1] = 100;
    input.m_vMousePosition = D3DXVECTOR3(110, 90, 0); // right 10, up 10
    editor.m_iTransformFlags = 16 | 1 | 2;
    editor.OnRightDrag(0.5f);
    // 10 pixels x 0.5 s x 10 = 50 degrees, taken off 0 and wrapped to 310.
    EXPECT_FLOAT_EQ(trigger->m_vRotation.x, 360.0f - 50.0f) << "kept within 0..360";
    EXPECT_FLOAT_EQ(trigger->m_vRotation.y, 360.0f - 50.0f);

    // The first drag left its end as the new start, so y is put back to 100 to give another 10 up.
    editor.m_fLastMouse[1] = 100;
    editor.m_iTransformFlags = 32 | 1;
    editor.OnRightDrag(0.5f); // s = 10 x 0.5 x 10 x 0.01 = 0.5 of the placed scale
    EXPECT_FLOAT_EQ(trigger->m_vScale.x, 1500.0f);
    EXPECT_FLOAT_EQ(trigger->m_vScale.y, 0.01f);
    // With true the factor applies to the placed scale, not the current one, so (1, 1, 1) gives
    // (1000, 0.01, 1000) again and not a unit cube.
    editor.ScaleSelection(D3DXVECTOR3(1, 1, 1), true); // the R key
    EXPECT_EQ(trigger->m_vScale, D3DXVECTOR3(1000, 0.01f, 1000));
    // The reset clears y as well, although the flags still name only x.
    editor.RotateSelection(D3DXVECTOR3(0, 0, 0), true, false); // Alt+R
    EXPECT_EQ(trigger->m_vRotation, D3DXVECTOR3(0, 0, 0));
}

TEST_F(EditorSelection, ShiftWheelRaisesByWheelTimesFrameTimeTimesSensitivity) {
    BLEntity* rock = Place("Rock/Rock.zko", 1000, 1000);
    editor.SelectEntity(rock);
    const float y = rock->m_vPosition.y;
    input.m_fWheelDelta = 120.0f;
    editor.OnShiftWheel(0.02f);
    EXPECT_FLOAT_EQ(rock->m_vPosition.y, y + 120.0f * 0.02f * 10.0f);
    editor.m_iTransformFlags = 16;
    editor.OnShiftWheel(0.02f);
    // Turning by the wheel takes 120 x 0.02 = 2.4 without the factor 10 used for raising, and goes
    // to z with no axis bit set.
    EXPECT_FLOAT_EQ(rock->m_vRotation.z, 2.4f);
}

TEST_F(EditorSelection, PlacingOffTheTerrainDropsTheEntityAndDuplicatesCopyTheFirst) {
    editor.StartPlacingEntity("Rock/Rock.zko");
    Cursor(FLT_MAX, 0);
    editor.PlaceAtCursor();
    EXPECT_EQ(editor.m_pPlacedEntity, nullptr);
    EXPECT_EQ(editor.m_bPlacingEntity, 0);
    EXPECT_TRUE(Rock()->m_Entities.empty());
    editor.StartPlacingEntity("Missing/None.zko"); // no such model: nothing to place
    EXPECT_EQ(editor.m_pPlacedEntity, nullptr);

    BLEntity* rock = Place("Rock/Rock.zko", 1000, 1000);
    // Three different values, none of them 1, so a default scale or swapped axes in the copy would
    // show.
    rock->SetScale(D3DXVECTOR3(2, 3, 4));
    rock->m_bShadowCaster = true;
    editor.SelectEntity(rock);
    // The copy becomes the entity being placed and needs PlaceAtCursor like a new one.
    editor.DuplicateSelection();
    ASSERT_NE(editor.m_pPlacedEntity, nullptr);
    EXPECT_EQ(editor.m_pPlacedEntity->m_vScale, D3DXVECTOR3(2, 3, 4));
    EXPECT_TRUE(editor.m_pPlacedEntity->m_bShadowCaster);
    Cursor(1500, 1500);
    editor.PlaceAtCursor();
    EXPECT_EQ(Rock()->m_Entities.size(), 2u);
    editor.DropSelectionToGround();
    EXPECT_EQ(rock->m_vPosition.y, Terrain->GetHeight(1000, 1000));
}

} // namespace
