// Squads: membership, the queries of a squad and of an empty one, members
// placed around a point at growing angles and the members following their
// leader's path.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Logic/Combat/CombatWorld.h"
#include "Logic/Core/BL_Squad.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

using CombatWorld::Spy;

// The base class is destroyed after Squad, so the destructor first clears the members' back
// pointers and no unit is left pointing at a squad that is gone.
class SquadTest : public CombatWorld::Fixture {
protected:
    // Members with bodies (their movement point is the body's move target).
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            Spy* unit = Place(0, 100.0f * static_cast<float>(i), 0.0f);
            unit->m_pModel = new BLChrEntity();
            unit->m_fMaxHealth = 100.0f;
            // With three members x is 0, 100 and 200 and health 10, 20 and 30, which gives the
            // centre of 100 and the 60 hit points checked below.
            unit->m_fHealth = 10.0f * static_cast<float>(i + 1);
            Squad.AddUnit(unit, true);
        }
    }
    ~SquadTest() override {
        for (BLUnit* member : Squad.m_Members)
            member->m_pSquad = nullptr;
    }
    BLSquad Squad{3};
};

TEST_F(SquadTest, AnEmptySquadAnswersSafely) {
    EXPECT_EQ(Squad.GetLeader(), nullptr);
    EXPECT_EQ(Squad.GetMemberCount(), 0);
    const D3DXVECTOR3 centre = Squad.GetCenter();
    EXPECT_TRUE(centre.x == 0.0f && centre.y == 0.0f && centre.z == 0.0f);
    EXPECT_EQ(Squad.GetHitPoints(), 0.0f);
    // The maximum is 1 and not 0, so a health ratio of an empty squad is 0 / 1 and never a
    // division by zero.
    EXPECT_EQ(Squad.GetMaxHitPoints(), 1.0f);
    Squad.PlaceMembersAround({1, 2, 3}); // nothing to place
    Squad.FollowLeader();
}

TEST_F(SquadTest, MembershipAndQueries) {
    Fill(3);
    Spy* unlinked = Place(0, 0.0f, 0.0f);
    // With false the unit joins the list but gets no back pointer. It is removed before the centre
    // is read, as its x of 0 would pull the mean from 100 to 75.
    Squad.AddUnit(unlinked, false);
    EXPECT_EQ(unlinked->GetSquad(), nullptr);
    EXPECT_EQ(Squad.m_Members[1]->GetSquad(), &Squad);
    EXPECT_EQ(Squad.m_Members[1]->m_iSquad, 3);
    Squad.RemoveUnit(unlinked);
    EXPECT_EQ(Squad.GetMemberCount(), 3);
    const D3DXVECTOR3 centre = Squad.GetCenter();
    EXPECT_FLOAT_EQ(centre.x, 100.0f);
    EXPECT_FLOAT_EQ(Squad.GetHitPoints(), 60.0f);
    // Full strength times the leader's maximum, whoever is left.
    Squad.m_iSize = 4;
    EXPECT_FLOAT_EQ(Squad.GetMaxHitPoints(), 400.0f);
    EXPECT_FALSE(Squad.AnyMemberFlagged());
    Squad.SetMembersFlag(true);
    EXPECT_TRUE(Squad.AnyMemberFlagged());
    EXPECT_TRUE(Squad.m_Members[2]->m_bHidden);
    EXPECT_FALSE(Squad.AnyMemberBusy());
    Squad.m_Members[2]->m_pMotherBuildingUnit = Squad.m_Members[0];
    EXPECT_TRUE(Squad.AnyMemberBusy());
    Squad.m_Members[2]->m_pMotherBuildingUnit = nullptr;
}

TEST_F(SquadTest, MembersStandAroundThePointAtGrowingAngles) {
    AI.reset(); // no ground: every straight way is usable
    struct Case {
        int Count;
        std::vector<float> Degrees; // of the members after the leader
    };
    // The leader takes the point itself, so there is one angle fewer than members. The gaps grow
    // from 60 to 120 degrees: in the squad of four the last member stands at 180 degrees, x 800
    // and z 2000.
    const Case cases[] = {{4, {0.0f, 60.0f, 180.0f}}, {2, {0.0f}}};
    for (const Case& c : cases) {
        Fill(c.Count);
        const D3DXVECTOR3 p(1000.0f, 0.0f, 2000.0f);
        Squad.PlaceMembersAround(p);
        const D3DXVECTOR3 lead = Squad.m_Members[0]->m_pModel->m_vMoveTarget;
        EXPECT_TRUE(lead.x == p.x && lead.z == p.z) << c.Count;
        for (std::size_t i = 0; i < c.Degrees.size(); ++i) {
            const D3DXVECTOR3 q = Squad.m_Members[i + 1]->m_pModel->m_vMoveTarget;
            const float a = D3DXToRadian(c.Degrees[i]);
            EXPECT_NEAR(q.x, p.x + 200.0f * std::cos(a), 0.01f) << c.Count << " " << i;
            EXPECT_NEAR(q.z, p.z + 200.0f * std::sin(a), 0.01f) << c.Count << " " << i;
        }
        // The same squad is filled again for the next case, so the old members are unlinked and
        // the list emptied first.
        for (BLUnit* member : Squad.m_Members)
            member->m_pSquad = nullptr;
        Squad.m_Members.clear();
    }
}

TEST_F(SquadTest, MembersFollowTheLeadersPathFromTheSquadsPosition) {
    Fill(3);
    BLUnit* leader = Squad.m_Members[0];
    leader->m_Path = {{500, 0, 0}, {900, 0, 0}};
    leader->m_iMoveType = 3;
    // This earlier target has to survive as the member's own destination, because FollowLeader
    // then overwrites the move target with the start of the squad's path.
    Squad.m_Members[2]->m_pModel->SetMoveTarget({7.0f, 0.0f, 8.0f});
    Squad.FollowLeader();
    ASSERT_EQ(Squad.m_Path.size(), 3u);
    // The squad's path is one point longer than the leader's: a start at x 0 comes before 500 and
    // 900.
    EXPECT_EQ(Squad.m_Path[0].x, 0.0f);
    EXPECT_EQ(Squad.m_Path[2].x, 900.0f);
    BLUnit* member = Squad.m_Members[2];
    EXPECT_TRUE(member->m_bOwnDestination);
    EXPECT_EQ(member->m_vOwnDestination.x, 7.0f);
    EXPECT_EQ(member->m_vOwnDestination.z, 8.0f);
    EXPECT_EQ(member->m_pModel->m_vMoveTarget.x, 0.0f);
    EXPECT_EQ(member->m_iMoveType, 3);
    EXPECT_FALSE(leader->m_bOwnDestination);
    EXPECT_GE(AI->IncomingRequestCount(), 2u); // both followers asked for a path
    // Requests hold plain unit pointers, so they are withdrawn before the units go away.
    for (BLUnit* unit : Squad.m_Members)
        AI->CancelPathRequest(unit);
}

} // namespace
