// The services' seam itself: with the recorder in place a service's call goes
// to it, with its arguments (a reference still naming the caller's object)
// and the recorder's answer, and the service's own work does not run; an
// overloaded service reaches the overload its parameter types name; without
// a recorder the work runs and its answer is the service's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Missions/MissionDoubles.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_MissionCalls.h"

namespace MissionCallsTestFile {

namespace {

using Calls = std::vector<std::string>;

class MissionCallsTest : public ::testing::Test {
protected:
    ~MissionCallsTest() override { MissionDoubles::Uninstall(); }
    int WorkRan = 0;
};

TEST_F(MissionCallsTest, TheRecorderHearsTheCallInsteadOfTheWork) {
    MissionDoubles::Install();
    const bool answer =
        BLMissionCalls::Seam(&BLMissionCalls::ChangeMinerals, 250, 2).Otherwise([&] {
            ++WorkRan;
            return false;
        });
    EXPECT_TRUE(answer); // the recorder's
    EXPECT_EQ(WorkRan, 0);

    BLGroup* group = MissionDoubles::AddGroup("Chi_attack", 3);
    BLMissionCalls::Seam(&BLMissionCalls::ResetMode, *group).Otherwise([&] { ++WorkRan; });
    // The recorder resets the caller's group, not a copy of it.
    EXPECT_EQ(group->m_iMode, BLOwnership::Outside);
    EXPECT_EQ(WorkRan, 0);

    BLMissionCalls::Seam<void, int>(&BLMissionCalls::SetObjectiveDone, 4).Otherwise([&] {
        ++WorkRan;
    });
    BLMissionCalls::Seam<void, int, bool>(&BLMissionCalls::SetObjectiveDone, 4, false)
        .Otherwise([&] { ++WorkRan; });
    EXPECT_EQ(WorkRan, 0);
    EXPECT_EQ(MissionDoubles::Take(), (Calls{"ChangeMinerals(250,2)", "ResetMode(Chi_attack)",
                                             "SetObjectiveDone(4)", "SetObjectiveDone(4,0)"}));
}

TEST_F(MissionCallsTest, WithoutARecorderTheWorkRunsAndAnswers) {
    ASSERT_EQ(BLMissionCalls::Recorder(), nullptr);
    const int answer = BLMissionCalls::Seam<int, const std::string&, bool>(
                           &BLMissionCalls::AddObjective, std::string("OBJ_1"), true)
                           .Otherwise([&] {
                               ++WorkRan;
                               return 7;
                           });
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(WorkRan, 1);
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

} // namespace

} // namespace MissionCallsTestFile
