// A moving unit and the breakable scene entities near it: those without a
// mask break at once, those with one only when their mask closes a cell of
// the unit's footprint for ground units; the quick test passes over a
// footprint the map shows no such cell in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_EntitiesProjector.h"

namespace BreakableEntitiesTestFile {

namespace {

constexpr float Cell = 10.0f;

class BreakableEntitiesTest : public UnitWorld::Fixture {
protected:
    BreakableEntitiesTest() {
        Map.CreateOpen(16);
        Map.SetTerrainExtent(16 * Cell, 16 * Cell);
        g_GameSettings.RootDir = Folders.State();
        WriteMask("obj.testbush/bush", "f\n");  // breaks: closed for ground units
        WriteMask("obj.testwall/wall", "x\n");  // closed for all: no breakable cell
        WriteMask("obj.testlong/long", "-f\n"); // only its east half counts
    }
    ~BreakableEntitiesTest() override {
        BL_Util::DeleteFolderTree(g_GameSettings.MakeRootPath("Media"));
    }
    void WriteMask(const std::string& stem, const std::string& text) {
        const std::string path = g_GameSettings.MakeRootPath("Media/ZKO/" + stem + "_mask.txt");
        ASSERT_TRUE(BL_Util::MakeDirectory(path.substr(0, path.rfind('/')), false));
        std::ofstream(path) << text;
    }
    // An entity of the model whose box spans the cells [c0, c1) x [r0, r1).
    SEBreakableEntity& Add(const std::string& model, float c0, float r0, float c1, float r1) {
        SEBreakableEntity entity;
        entity.Projected.ObjectName = model;
        entity.Projected.ModelPath = model.empty() ? "" : model + ".X";
        entity.Projected.BoxMin = D3DXVECTOR3(c0 * Cell, 0.0f, r0 * Cell);
        entity.Projected.BoxMax = D3DXVECTOR3(c1 * Cell, 20.0f, r1 * Cell);
        entity.Projected.Position = (entity.Projected.BoxMin + entity.Projected.BoxMax) * 0.5f;
        entity.Projected.BoundingRadius = (c1 - c0) * Cell;
        entity.Entity = reinterpret_cast<void*>(Near.size() + 1);
        Near.push_back(entity);
        return Near.back();
    }
    // A unit of footprint radius 1 at the middle of cell (5, 5).
    std::vector<void*> Broken(bool quickTest) {
        return Projector.FindBrokenEntities(Near, D3DXVECTOR3(55, 0, 55), 15.0f, Map, 4, 4, 6, 6,
                                            quickTest);
    }
    static void* Id(int n) { return reinterpret_cast<void*>(std::size_t(n)); }

    BLWalkableMap Map;
    SEEntitiesProjector Projector;
    std::vector<SEBreakableEntity> Near;
};

TEST_F(BreakableEntitiesTest, MasksDecideWhichEntitiesBreak) {
    Add("", 5, 5, 6, 6);                      // 1: no mask: breaks at once
    Add("obj.testbush/bush", 6, 5, 7, 6);     // 2: its cell is in the footprint
    Add("obj.testwall/wall", 5, 6, 6, 7);     // 3: closed, but not breakable
    Add("obj.testlong/long", 2, 5, 4, 6);     // 4: its east half lands on cell 3: outside
    Add("obj.testbush/bush", 12, 12, 13, 13); // 5: out of reach
    Add("obj.testlong/long", 3, 6, 5, 7);     // 6: its east half lands on cell 4: inside
    EXPECT_EQ(Broken(false), (std::vector<void*>{Id(1), Id(2), Id(6)}));
}

TEST_F(BreakableEntitiesTest, TheQuickTestLooksAtTheMapFirst) {
    Add("", 5, 5, 6, 6);
    EXPECT_TRUE(Broken(true).empty()); // no breakable cell under the footprint
    Map.SetEntitiesValue(6, 4, BLWalkableMap::EntitiesClosedGround);
    EXPECT_EQ(Broken(true), std::vector<void*>{Id(1)});
    Map.SetEntitiesValue(6, 4, BLWalkableMap::EntitiesFree);
    Map.SetEntitiesValue(7, 4, BLWalkableMap::EntitiesClosedGround); // beside the square
    EXPECT_TRUE(Broken(true).empty());
}

TEST_F(BreakableEntitiesTest, TheProjectorsHookIsPutBack) {
    struct Hook : SEIEntitiesProjectorHook {
        void OnCell(int, int, std::uint32_t) override {}
    } hook;
    Projector.SetHook(&hook);
    Add("obj.testbush/bush", 6, 5, 7, 6);
    EXPECT_EQ(Broken(false), std::vector<void*>{Id(1)});
    EXPECT_EQ(Projector.GetHook(), &hook);
    Projector.SetHook(nullptr);
}

} // namespace

} // namespace BreakableEntitiesTestFile
