// The Decals page's path tool: the walk along the clicked points (rows start
// at each segment's first point, turned along the segment, zero-length
// segments and zero steps end), and model rows on a flat test terrain.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Editor/BL_Editor.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

using Places = std::vector<std::pair<D3DXVECTOR3, float>>;

// Runs the walk with a callback that records the place and yaw it is given and answers with the
// same step each time. The count WalkPath returns must match the number of callback calls.
Places Walk(const std::vector<D3DXVECTOR3>& path, bool alongGround, float step) {
    Places places;
    const int count = BLEditor::WalkPath(path, alongGround, [&](const D3DXVECTOR3& q, float yaw) {
        places.emplace_back(q, yaw);
        return step;
    });
    EXPECT_EQ(count, int(places.size()));
    return places;
}

TEST(DecalPathWalk, RowsFollowEachSegment) {
    const D3DXVECTOR3 a(0, 0, 0), b(1000, 0, 0), c(2000, 0, 0);
    struct Case {
        const char* Name;
        std::vector<D3DXVECTOR3> Path;
        float Step;
        std::vector<float> Xs;
    };
    // In the first case the step of 300 places rows at 0, 300, 600 and 900. The next would be
    // 1200, past the end at 1000, so the second segment starts afresh at 1000 and the 100 left
    // over is not carried on. A place exactly at a segment's end is not set either, which is why a
    // step of 1000 gives just the 0.
    const Case cases[] = {
        {"two segments along +x", {a, b, c}, 300.0f, {0, 300, 600, 900, 1000, 1300, 1600, 1900}},
        {"a step of the whole segment", {a, b}, 1000.0f, {0}},
        {"a zero step ends the segment", {a, b, c}, 0.0f, {0, 1000}},
        {"a negative step too", {a, b}, -5.0f, {0}},
        {"a zero-length segment is skipped", {a, a, b}, 600.0f, {0, 600}},
        {"one point is no segment", {a}, 100.0f, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        const Places places = Walk(k.Path, false, k.Step);
        // Must stop the test on a mismatch, since the loop below indexes Xs by the number of
        // places.
        ASSERT_EQ(places.size(), k.Xs.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_NEAR(places[i].first.x, k.Xs[i], 1e-3f);
            EXPECT_FLOAT_EQ(places[i].second, 90.0f); // the heading of +x
        }
    }
}

TEST(DecalPathWalk, OnTheGroundTheHeightStays) {
    // The segment is 500 long (300 up, 400 along z), so a step of 250 reaches its middle: y 150, z
    // 200. On the ground the height stays at the first point's 0, yet z is still 200 and not 250,
    // so the step is measured along the sloping segment.
    const std::vector<D3DXVECTOR3> path{{0, 0, 0}, {0, 300, 400}};
    const Places free = Walk(path, false, 250.0f);
    const Places ground = Walk(path, true, 250.0f);
    ASSERT_EQ(free.size(), 2u);
    ASSERT_EQ(ground.size(), 2u);
    EXPECT_NEAR(free[1].first.y, 150.0f, 1e-3f);
    EXPECT_NEAR(free[1].first.z, 200.0f, 1e-3f);
    EXPECT_EQ(ground[1].first.y, 0.0f);
    EXPECT_NEAR(ground[1].first.z, 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(free[0].second, 0.0f); // the heading of +z
}

class DecalPath : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        TerrainWorld::Fixture::SetUp();
        // The samples rise with both row and column, so the ground height changes from place to
        // place and the height check below means something.
        Make(33, 128, 12.0f, [](int r, int c) { return std::uint16_t(100 * r + 50 * c); });
        app.m_iEditorMode = 1;
        Rock = new BLObject();
        Rock->m_Name = "Rock/Rock.zko";
        // The tests pass this object's name to the path tool and count the entities here, so the
        // models have to join the loaded object.
        app.m_SceneObjects.push_back(Rock);
    }
    void TearDown() override {
        // Comes before the deletes, because the editor may still point to an entity that goes with
        // its object.
        editor.ForgetPlacing();
        for (BLObject* object : app.m_SceneObjects)
            delete object; // with its entities
        // The application outlives this call, so its list must not keep the deleted pointers.
        app.m_SceneObjects.clear();
        TerrainWorld::Fixture::TearDown();
    }

    BLGameApplication app;
    BLAI ai;
    BLInput input;
    BLEditor editor;
    BLObject* Rock = nullptr;
};

TEST_F(DecalPath, ModelsStandOnTheGroundSpacedByDepthAndOffset) {
    editor.m_DecalPath = {{100, 0, 100}, {1100, 0, 100}, {1100, 0, 600}};
    // Size scale 100 makes the stand-in's unit box 100 deep; an offset scale
    // of -2 counts as 1: steps of 101.
    editor.GenerateObjectsByPath("Rock/Rock.zko", 100.0f, 10.0f, -2.0f);
    // The first segment is 1000 long: places at 0, 101 and so on to 909 make 10, as 1010 is past
    // the end. The second is 500 long: 0 to 404 makes 5.
    ASSERT_EQ(Rock->m_Entities.size(), 10u + 5u);
    auto it = Rock->m_Entities.begin();
    for (int i = 0; i < 15; ++i, ++it) {
        const BLEntity* e = *it;
        SCOPED_TRACE(i);
        const bool first = i < 10;
        EXPECT_NEAR(e->m_vPosition.x, first ? 100.0f + 101.0f * i : 1100.0f, 1e-2f);
        EXPECT_NEAR(e->m_vPosition.z, first ? 100.0f : 100.0f + 101.0f * (i - 10), 1e-2f);
        EXPECT_FLOAT_EQ(e->m_vPosition.y, Terrain->GetHeight(e->m_vPosition.x, e->m_vPosition.z));
        // The given angle of 10 is added to the segment's heading: 100 along +x, 10 along +z.
        EXPECT_FLOAT_EQ(e->m_vRotation.y, (first ? 90.0f : 0.0f) + 10.0f);
        EXPECT_EQ(e->m_vScale, D3DXVECTOR3(100.0f, 100.0f, 100.0f));
    }
    EXPECT_EQ(editor.m_pPlacedEntity, nullptr);
    EXPECT_EQ(editor.m_bPlacingEntity, 0);
    EXPECT_EQ(editor.m_DecalPath.size(), 3u) << "one path can be filled again";
}

TEST_F(DecalPath, OnePointPlacesOneModelAtItsOwnHeight) {
    // A single point has no segment, hence no heading, and the model's yaw is the given 30 alone.
    // The height of 5000 has to survive, so the model is not dropped to the terrain.
    editor.m_DecalPath = {{500, 5000, 500}};
    editor.GenerateObjectsByPath("Rock/Rock.zko", 0.0f, 30.0f, 1.0f);
    ASSERT_EQ(Rock->m_Entities.size(), 1u);
    const BLEntity* e = Rock->m_Entities.front();
    EXPECT_EQ(e->m_vPosition, D3DXVECTOR3(500, 5000, 500));
    EXPECT_EQ(e->m_vScale, D3DXVECTOR3(1, 1, 1)); // a size scale of 0 counts as 1
    EXPECT_EQ(e->m_vRotation, D3DXVECTOR3(0, 30, 0));
}

TEST_F(DecalPath, NothingWithoutPathOrFile) {
    // The path is still empty here. It is filled before the next two calls, so those are stopped
    // by the empty file name alone.
    editor.GenerateObjectsByPath("Rock/Rock.zko", 1.0f, 0.0f, 1.0f);
    editor.m_DecalPath = {{0, 0, 0}, {500, 0, 0}};
    editor.GenerateObjectsByPath("", 1.0f, 0.0f, 1.0f); // a cancelled file dialog
    editor.GenerateDecalsByPath("", "", 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(Rock->m_Entities.empty());
    EXPECT_TRUE(Terrain->m_StaticDecals.empty());
}

} // namespace
