// The missions' group commands that production uses: a group found or made
// by name, and one group's members moved into another.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_Player.h"

namespace {

class ScriptGroupsTest : public UnitWorld::Fixture {
protected:
    ScriptGroupsTest() {
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        AI->m_nNewNumberGroup = 7;
    }
    ~ScriptGroupsTest() override {
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
};

TEST_F(ScriptGroupsTest, AGroupIsFoundByNameOrMadeWithTheNextNumber) {
    BLGroup* made = BLScript::GetOrCreateGroup("Raiders", -1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_nNumber, 7);
    EXPECT_EQ(AI->m_nNewNumberGroup, 8);
    EXPECT_EQ(made->m_pOwner, nullptr);
    EXPECT_EQ(AI->FindGroup("Raiders"), made);
    EXPECT_EQ(BLScript::GetOrCreateGroup("Raiders", -1), made);
    EXPECT_EQ(made->m_pOwner, nullptr);
    BLGroup* owned = BLScript::GetOrCreateGroup("Guards", 1);
    EXPECT_EQ(owned->m_pOwner, Process.GetPlayer(1));
    EXPECT_EQ(owned->m_nNumber, 8);
    // An existing group with an owner is given unchanged, whatever the player.
    EXPECT_EQ(BLScript::GetOrCreateGroup("Guards", 0), owned);
    EXPECT_EQ(owned->m_pOwner, Process.GetPlayer(1));
    EXPECT_EQ(AI->m_nNewNumberGroup, 9);
}

TEST_F(ScriptGroupsTest, MergingMovesTheMembersAndRefusesMissingGroups) {
    BLGroup* a = BLScript::GetOrCreateGroup("A", 0);
    BLGroup* b = BLScript::GetOrCreateGroup("B", 0);
    BLUnit first, second, carried;
    b->AddUnit(&first);
    b->AddUnit(&second);
    carried.SetPlayer(0);
    carried.m_iBackupGroup = b->m_nNumber;
    App.m_Units.push_back(&carried);
    EXPECT_TRUE(BLScript::AddGroupToGroup("A", "B"));
    // The carried unit's backup group is now the target (which lists it
    // among its further units).
    EXPECT_EQ(a->m_Units, (std::vector<BLUnit*>{&first, &second}));
    EXPECT_EQ(a->m_SecondUnits, std::vector<BLUnit*>{&carried});
    EXPECT_TRUE(b->m_Units.empty());
    EXPECT_EQ(b->m_pOwner, nullptr);
    EXPECT_EQ(carried.m_iBackupGroup, a->m_nNumber);
    App.m_Units.clear();

    EXPECT_FALSE(BLScript::AddGroupToGroup("A", "Nobody"));
    EXPECT_EQ(a->m_Units.size(), 2u);
    EXPECT_EQ(
        UnitWorld::Fatals(),
        (std::vector<UnitWorld::Fatal>{
            {"BLScript::AddGroupToGroup, not Exist Group, that you wanna added!!!", "Error"}}));
    // A group merged into itself keeps its members.
    EXPECT_TRUE(BLScript::AddGroupToGroup(a, a, true));
    EXPECT_EQ(a->m_Units.size(), 2u);
}

} // namespace
