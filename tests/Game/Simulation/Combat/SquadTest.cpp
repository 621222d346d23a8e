// Squads: membership, the queries of a squad and of an empty one, members
// placed around a point at growing angles, the members following their
// leader's path, the squad placed as a unit, its own selection mark, its
// members' rings and the removal message for the peer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Simulation/Combat/CombatWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Net/BL_NetPacketPools.h"
#include "World/Environment/BL_SquadDecal.h"
#include "World/Objects/BL_ChrEntity.h"

namespace SquadTestFile {

namespace {

using CombatWorld::Spy;

class SquadTest : public CombatWorld::Fixture {
protected:
    // Members with bodies (their movement point is the body's move target).
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            Spy* unit = Place(0, 100.0f * static_cast<float>(i), 0.0f);
            unit->m_pModel = new BLChrEntity();
            unit->m_fMaxHealth = 100.0f;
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
    EXPECT_EQ(Squad.GetMaxHitPoints(), 1.0f);
    Squad.PlaceMembersAround({1, 2, 3}); // nothing to place
    Squad.FollowLeader();
}

TEST_F(SquadTest, MembershipAndQueries) {
    Fill(3);
    Spy* unlinked = Place(0, 0.0f, 0.0f);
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
    Squad.m_Members[2]->m_pModel->SetMoveTarget({7.0f, 0.0f, 8.0f});
    Squad.FollowLeader();
    ASSERT_EQ(Squad.m_Path.size(), 3u);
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
    for (BLUnit* unit : Squad.m_Members)
        AI->CancelPathRequest(unit);
}

// Each follow keeps a member bound where it was going, whatever its
// movement point shows at that moment (a waypoint, or the leader's position
// an earlier follow gave it), and sets it walking.
TEST_F(SquadTest, FollowersKeepWhereTheyGoWhenTheLeadersPathComesAgain) {
    struct Case {
        const char* Name;
        std::function<void(BLUnit*)> Prepare;
        D3DXVECTOR3 Bound;
    };
    const Case cases[] = {
        {"standing",
         [](BLUnit* m) {
             m->m_pModel->SetMoveTarget({7, 0, 8});
         },
         {7, 0, 8}},
        {"follow not answered yet",
         [](BLUnit* m) {
             m->m_bOwnDestination = true;
             m->m_vOwnDestination = {40, 0, 50};
             m->m_pModel->SetMoveTarget({1, 0, 1}); // the leader's old position
         },
         {40, 0, 50}},
        {"path delivered, not taken",
         [](BLUnit* m) {
             m->m_Path = {{2, 0, 2}, {30, 0, 30}, {60, 0, 70}};
             m->m_bPathStepSecond = true;
             m->m_pModel->SetMoveTarget({2, 0, 2});
         },
         {60, 0, 70}},
        {"walking its route",
         [](BLUnit* m) {
             m->m_PendingDestinations = {{20, 0, 20}, {80, 0, 90}, {500, 0, 500}};
             m->m_nPathLegsAhead = 2; // the last is a queued waypoint
             m->m_pModel->SetMoveTarget({10, 0, 10});
         },
         {80, 0, 90}},
        // Only its leader was sent: its movement point was never set (the
        // origin), and it takes its spot around where the leader goes
        // instead of the map's corner.
        {"never given a point", [](BLUnit*) {}, {1100, 0, 0}},
    };
    for (const Case& c : cases) {
        Fill(2);
        BLUnit* leader = Squad.m_Members[0];
        BLUnit* member = Squad.m_Members[1];
        leader->m_Path = {{900, 0, 0}};
        c.Prepare(member);
        for (int follow = 1; follow <= 2; ++follow) {
            Squad.FollowLeader();
            EXPECT_TRUE(member->m_bOwnDestination) << c.Name;
            EXPECT_EQ(member->m_vOwnDestination, c.Bound) << c.Name << ", follow " << follow;
            EXPECT_EQ(member->m_pModel->m_vMoveTarget, leader->GetPosition()) << c.Name;
            EXPECT_TRUE(member->m_bSent) << c.Name;
        }
        EXPECT_FALSE(leader->m_bOwnDestination) << c.Name;
        for (BLUnit* unit : Squad.m_Members) {
            AI->CancelPathRequest(unit);
            unit->m_pSquad = nullptr;
        }
        Squad.m_Members.clear();
    }
}

// A squad sent to a point: the leader takes the squad's point, and each
// follower its own spot around it (not the squad's point), forgetting where
// an earlier order bound it.
TEST_F(SquadTest, ASentSquadsFollowersStandAroundTheSquadsPoint) {
    Fill(4);
    for (std::size_t i = 1; i < Squad.m_Members.size(); ++i) {
        Squad.m_Members[i]->m_bOwnDestination = true; // an earlier order's point
        Squad.m_Members[i]->m_vOwnDestination = {9.0f, 0.0f, 9.0f};
    }
    AI->UnitsSend(Squad.m_Members, {3000.0f, 0.0f, 3000.0f}, {0.0f, 0.0f, 0.0f}, false);
    ASSERT_EQ(Squad.m_Path.size(), 1u);
    const D3DXVECTOR3 p = Squad.m_Path.front();
    EXPECT_EQ(Squad.m_Members[0]->m_pModel->m_vMoveTarget, p);
    const float degrees[] = {0.0f, 60.0f, 180.0f};
    for (std::size_t i = 1; i < Squad.m_Members.size(); ++i) {
        const BLUnit* member = Squad.m_Members[i];
        const D3DXVECTOR3 q = member->m_pModel->m_vMoveTarget;
        const float a = D3DXToRadian(degrees[i - 1]);
        EXPECT_NEAR(q.x, p.x + 200.0f * std::cos(a), 0.01f) << i;
        EXPECT_NEAR(q.z, p.z + 200.0f * std::sin(a), 0.01f) << i;
        EXPECT_FALSE(member->m_bOwnDestination) << i;
    }
    // The leader's path comes: each follower keeps its own spot.
    BLUnit* leader = Squad.m_Members[0];
    leader->m_Path = {p};
    Squad.FollowLeader();
    for (std::size_t i = 1; i < Squad.m_Members.size(); ++i) {
        const float a = D3DXToRadian(degrees[i - 1]);
        EXPECT_NEAR(Squad.m_Members[i]->m_vOwnDestination.x, p.x + 200.0f * std::cos(a), 0.01f);
    }
    for (BLUnit* unit : Squad.m_Members) {
        AI->LeaveEchelon(unit);
        AI->CancelPathRequest(unit);
    }
}

// A follower that has to search its way again asks for its own path to where
// it is bound; it does not send its squad (which would move the leader).
TEST_F(SquadTest, AFollowerSearchingAgainGoesOnAlone) {
    Fill(3);
    BLUnit* leader = Squad.m_Members[0];
    BLUnit* member = Squad.m_Members[2];
    leader->m_pModel->SetMoveTarget({5000.0f, 0.0f, 0.0f});
    member->m_PendingDestinations = {{300.0f, 0.0f, 0.0f}, {4800.0f, 0.0f, 200.0f}};
    member->m_nPathLegsAhead = 2;
    member->m_pModel->SetMoveTarget({250.0f, 0.0f, 0.0f});
    const std::size_t before = AI->IncomingRequestCount();
    EXPECT_TRUE(BLSquad::SendMemberOnAlone(member));
    EXPECT_EQ(AI->IncomingRequestCount(), before + 1); // its own request only
    EXPECT_EQ(member->m_pModel->m_vMoveTarget, D3DXVECTOR3(4800.0f, 0.0f, 200.0f));
    EXPECT_EQ(leader->m_pModel->m_vMoveTarget, D3DXVECTOR3(5000.0f, 0.0f, 0.0f));
    // The leader, and a unit in no squad, are not such members.
    EXPECT_FALSE(BLSquad::SendMemberOnAlone(leader));
    Spy* lone = Place(0, 0.0f, 0.0f);
    EXPECT_FALSE(BLSquad::SendMemberOnAlone(lone));
    for (BLUnit* unit : Squad.m_Members)
        AI->CancelPathRequest(unit);
}

TEST_F(SquadTest, PlacingTheSquadGathersItsMembersAroundTheLeader) {
    AI.reset();                            // no ground: every straight way is usable
    Squad.PlaceOnWalkableMap(true, false); // no members: nothing to gather
    EXPECT_TRUE(Squad.m_Path.empty());
    Fill(3);
    Squad.m_Members[0]->SetPosition({50.0f, 0.0f, 60.0f});
    for (BLUnit* member : Squad.m_Members) {
        member->m_Path = {{9.0f, 0.0f, 9.0f}};
        member->m_bOwnDestination = true;
    }
    Squad.PlaceOnWalkableMap(true, false);
    ASSERT_EQ(Squad.m_Path.size(), 2u);
    for (const D3DXVECTOR3& point : Squad.m_Path)
        EXPECT_TRUE(point.x == 50.0f && point.z == 60.0f);
    // The others stand 200 units from the leader and walk there straight.
    const D3DXVECTOR3 second = Squad.m_Members[1]->m_pModel->m_vMoveTarget;
    EXPECT_NEAR(second.x, 250.0f, 0.01f);
    EXPECT_NEAR(second.z, 60.0f, 0.01f);
    for (std::size_t i = 1; i < Squad.m_Members.size(); ++i) {
        EXPECT_TRUE(Squad.m_Members[i]->m_Path.empty()) << i;
        EXPECT_FALSE(Squad.m_Members[i]->m_bOwnDestination) << i;
    }
}

TEST_F(SquadTest, PlacingWithoutGatheringPlacesEveryMemberWhereItIs) {
    AI.reset();
    Fill(3);
    for (BLUnit* member : Squad.m_Members)
        member->SetActionMode(2);
    Squad.PlaceOnWalkableMap(false, false);
    for (BLUnit* member : Squad.m_Members)
        EXPECT_EQ(member->GetActionMode(), -1);
    EXPECT_TRUE(Squad.m_Path.empty());
}

TEST_F(SquadTest, TheSelectionMarkIsTheSquadsOwn) {
    Fill(2);
    EXPECT_EQ(Squad.GetSelectionFlag(), 0);
    BLUnit& squadAsUnit = Squad;
    squadAsUnit.SetSelectionFlag(1);
    EXPECT_EQ(squadAsUnit.GetSelectionFlag(), 1);
    EXPECT_TRUE(Squad.m_bSelected);
    EXPECT_EQ(Squad.m_Members[0]->GetSelectionFlag(), 0) << "the leader's model keeps its own";
    squadAsUnit.SetSelectionFlag(0);
    EXPECT_FALSE(Squad.m_bSelected);
}

TEST_F(SquadTest, SquadsAreNotStoredAsUnits) {
    Fill(1);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    BLUnit& squadAsUnit = Squad;
    EXPECT_EQ(squadAsUnit.Save(root), nullptr);
    EXPECT_EQ(squadAsUnit.SaveState(root), nullptr);
    EXPECT_TRUE(TXMLGetChildren(root).empty());
}

// A squad whose members carry rings, as units that draw them do.
class RingSquad : public BLSquad {
public:
    using BLSquad::BLSquad;
    BLSquadDecal* RingDecalOf(BLUnit* member) const override {
        const auto found = Rings.find(member);
        return found == Rings.end() ? nullptr : found->second;
    }
    std::map<const BLUnit*, BLSquadDecal*> Rings;
};

TEST_F(SquadTest, ASelectedActiveLeadersSquadDrawsOneOutline) {
    RingSquad squad(4);
    BLSquadDecal rings[3];
    for (int i = 0; i < 3; ++i) {
        Spy* unit = Place(0, 150.0f * static_cast<float>(i), 0.0f);
        unit->m_pModel = new BLChrEntity();
        squad.AddUnit(unit, true);
        rings[i].m_vCenter = unit->GetPosition();
        rings[i].m_fRadius = 100.0f;
        rings[i].m_Arcs = {{10.0f, 20.0f}}; // what an earlier frame left
        squad.Rings[unit] = &rings[i];
    }
    struct Case {
        const char* Name;
        int Selected, Active;
        bool Updated;
    };
    const Case cases[] = {{"unselected", 0, 1, false},
                          {"inactive", 1, 0, false},
                          {"selected and active", 1, 1, true}};
    for (const Case& c : cases) {
        for (BLSquadDecal& ring : rings)
            ring.m_Arcs = {{10.0f, 20.0f}};
        squad.m_Members[0]->SetSelectionFlag(c.Selected);
        squad.m_Members[0]->SetActiveState(c.Active);
        squad.UpdateRingDecals();
        if (!c.Updated) {
            EXPECT_EQ(rings[1].m_Arcs.size(), 1u) << c.Name;
            EXPECT_EQ(rings[1].m_Arcs[0].first, 10.0f) << c.Name;
            continue;
        }
        // The middle ring loses an arc towards each neighbour, the outer
        // ones towards the middle only.
        auto kept = [](const BLSquadDecal& ring) {
            float sum = 0.0f;
            for (const auto& [start, end] : ring.m_Arcs)
                sum += end - start;
            return sum;
        };
        EXPECT_GE(rings[1].m_Arcs.size(), 2u) << c.Name;
        EXPECT_GT(kept(rings[0]), 180.0f);
        EXPECT_LT(kept(rings[0]), 360.0f);
        EXPECT_FLOAT_EQ(kept(rings[0]), kept(rings[2]));
        EXPECT_LT(kept(rings[1]), kept(rings[0]));
    }
    for (BLUnit* member : squad.m_Members)
        member->m_pSquad = nullptr;
}

TEST_F(SquadTest, PathRequestedReachesNestedSquadsOnce) {
    Fill(2);
    BLSquad other(8);
    Spy* outsider = Place(0, 0.0f, 0.0f);
    other.AddUnit(outsider, true);
    // A member of this squad that belongs to the other squad, which in turn
    // lists a member of this one: the value passes on without looping.
    Spy* shared = Place(0, 0.0f, 0.0f);
    Squad.AddUnit(shared, false);
    shared->m_pSquad = &other;
    other.AddUnit(Squad.m_Members[0], false);
    Squad.SetPathRequested(true);
    for (BLUnit* unit : {Squad.m_Members[0], Squad.m_Members[1], static_cast<BLUnit*>(shared),
                         static_cast<BLUnit*>(outsider)})
        EXPECT_TRUE(unit->m_bPathRequested);
    EXPECT_FALSE(Squad.m_bInPathRequested);
    EXPECT_FALSE(other.m_bInPathRequested);
    shared->m_pSquad = nullptr;
    outsider->m_pSquad = nullptr;
    Squad.m_Members.pop_back();
}

TEST_F(SquadTest, ARemovedMemberIsSentToThePeerOnlyWithTheNetworkFlag) {
    ConnectPeer(1);
    Fill(3);
    for (BLUnit* member : Squad.m_Members)
        member->AssignNetId();
    BLUnit* first = Squad.m_Members[1];
    BLUnit* second = Squad.m_Members[2];
    BLNetPacketPools::Host().Clear();
    Squad.RemoveUnit(first); // the flag is clear: nothing is sent
    EXPECT_TRUE(HostMessages().empty());
    EXPECT_EQ(first->GetSquad(), nullptr);
    EXPECT_EQ(first->m_iSquad, -1);
    Squad.m_bNetwork = true;
    Squad.RemoveUnit(second);
    const std::uint32_t net = second->GetNetId();
    const std::string netBytes = UnitWorld::Hex(
        {static_cast<std::uint8_t>(net & 0xFF), static_cast<std::uint8_t>((net >> 8) & 0xFF),
         static_cast<std::uint8_t>((net >> 16) & 0xFF), static_cast<std::uint8_t>(net >> 24)});
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"77 03 00 00 00 " + netBytes});
    EXPECT_EQ(Squad.GetMemberCount(), 1);
    App.BLNetMode = 0;
}

} // namespace

} // namespace SquadTestFile
