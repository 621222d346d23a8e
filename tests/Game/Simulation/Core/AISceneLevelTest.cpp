// The logic core's scene element in a played level: the next group number is
// written with a saved game and read back, so that a group made after loading
// takes a number that no group holds, nor any group made and gone before.
#include "Game/Simulation/Mission/CampaignRun.h"

#include <set>

namespace {

class AISceneLevelTest : public CampaignRun::Fixture {
protected:
    static std::set<int> Numbers() {
        std::set<int> numbers;
        for (const BLGroup* group : g_pBLAI->m_Groups)
            numbers.insert(group->m_nNumber);
        return numbers;
    }
};

TEST_F(AISceneLevelTest, ASavedLevelGivesANewGroupANumberNoGroupHolds) {
    ASSERT_TRUE(Start("level60", 1));
    const int first = BLScript::GetOrCreateGroup("MadeInPlay", 0)->m_nNumber;
    EXPECT_EQ(Numbers().count(first), 1u);
    BLScript::GetOrCreateGroup("GoneInPlay", 0);
    BLScript::DeleteGroup("GoneInPlay");
    const int next = g_pBLAI->m_nNewNumberGroup;
    EXPECT_EQ(next, first + 2);

    ASSERT_TRUE(SaveAndReload("groups"));

    ASSERT_NE(g_pBLAI->FindGroup("MadeInPlay"), nullptr);
    EXPECT_EQ(g_pBLAI->m_nNewNumberGroup, next);
    const std::set<int> before = Numbers();
    const int made = BLScript::GetOrCreateGroup("MadeAfterLoading", 0)->m_nNumber;
    EXPECT_EQ(made, next);
    EXPECT_EQ(before.count(made), 0u);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
