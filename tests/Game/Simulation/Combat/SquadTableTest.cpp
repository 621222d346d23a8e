// The logic core's squad table: look-ups, the squads of a loaded level, the
// ring update every third frame, the announcement of new squads to the peer
// and the air strike's wave of bombers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Simulation/Combat/CombatWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Factions/BL_RussianSu.h"
#include "World/Environment/BL_SquadDecal.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

using CombatWorld::Spy;

// The bytes go out lowest first, so a net id of 0x0102 becomes 02, 01, 00, 00. The result is
// joined to the expected message text as it stands.
std::string NetBytes(std::uint32_t net) {
    return UnitWorld::Hex(
        {static_cast<std::uint8_t>(net & 0xFF), static_cast<std::uint8_t>((net >> 8) & 0xFF),
         static_cast<std::uint8_t>((net >> 16) & 0xFF), static_cast<std::uint8_t>(net >> 24)});
}

class SquadTableTest : public CombatWorld::Fixture {
protected:
    // count empty squads numbered 0 .. count-1, as the loader makes them.
    void MakeTable(int count) {
        // The vector is filled directly, so the counter has to be set by hand. Entry i carries
        // number i, which the look-ups by index and by id both rely on.
        AI->m_Squads.clear();
        for (int i = 0; i < count; ++i)
            AI->m_Squads.push_back(std::make_unique<BLSquad>(i));
        AI->m_nSquadCount = count;
    }
    // Only the squad's number is written here. The unit gets its squad pointer later, from
    // RelinkSquadsAfterLoad or from AddUnit.
    Spy* Member(int type, int squad, float x = 0.0f) {
        Spy* unit = Place(0, x, 0.0f);
        unit->m_iUnitType = type;
        unit->m_iSquad = squad;
        return unit;
    }
    // Runs before the base fixture is torn down, so the units left in the list no longer point at
    // a squad by then.
    ~SquadTableTest() override {
        for (BLUnit* unit : App.m_Units)
            unit->m_pSquad = nullptr;
    }
};

TEST_F(SquadTableTest, LookUpsAnswerOnlyInsideTheTable) {
    MakeTable(3);
    EXPECT_EQ(AI->GetSquad(-1), nullptr);
    EXPECT_EQ(AI->GetSquad(3), nullptr);
    EXPECT_EQ(AI->GetSquad(1), AI->m_Squads[1].get());
    EXPECT_EQ(AI->FindSquadById(2), AI->m_Squads[2].get());
    EXPECT_EQ(AI->FindSquadById(7), nullptr);
    // An entry beyond the counter is not handed out.
    AI->m_Squads.push_back(std::make_unique<BLSquad>(3));
    // The vector now has four entries while the counter still says 3, so it is the counter that
    // bounds the look-up.
    EXPECT_EQ(AI->GetSquad(3), nullptr);
}

TEST_F(SquadTableTest, LoadedUnitsJoinTheirSquadsInListOrder) {
    // Squad 1 gets no unit, to show that an unnamed squad stays empty.
    MakeTable(4);
    Spy* a = Member(26, 0, 10.0f);
    Spy* b = Member(26, 0, 20.0f);
    Spy* c = Member(0, 2, 30.0f);
    Spy* d = Member(2, 2, 40.0f);
    Spy* e = Member(7, 3, 50.0f);
    Spy* lost = Member(26, 9, 60.0f); // names no squad
    // The selection mark sits in the model, so d needs one before it can count as selected.
    d->m_pModel = new BLChrEntity();
    d->m_pModel->m_iSelection = 1;
    AI->RelinkSquadsAfterLoad();
    const BLSquad* zero = AI->GetSquad(0);
    EXPECT_EQ(zero->m_Members, (std::vector<BLUnit*>{a, b}));
    // The size comes from the member's type and not from a head count: two units of type 26 give
    // 4.
    EXPECT_EQ(zero->m_iSize, 4);
    EXPECT_EQ(a->GetSquad(), zero);
    EXPECT_TRUE(AI->GetSquad(1)->m_Members.empty());
    const BLSquad* two = AI->GetSquad(2);
    EXPECT_EQ(two->m_Members, (std::vector<BLUnit*>{c, d}));
    EXPECT_EQ(two->m_iSize, 2) << "the last matching member sets the size";
    EXPECT_EQ(two->GetSelectionFlag(), 1) << "a selected member marks its squad";
    EXPECT_EQ(zero->GetSelectionFlag(), 0);
    EXPECT_EQ(AI->GetSquad(3)->m_Members, (std::vector<BLUnit*>{e}));
    EXPECT_EQ(AI->GetSquad(3)->m_iSize, 0) << "a type outside the table keeps the size";
    EXPECT_EQ(lost->GetSquad(), nullptr);
    // The bad number is wiped as well, so the unit no longer names a squad that does not exist.
    EXPECT_EQ(lost->m_iSquad, -1);
    EXPECT_NE(MainLog().find("Squad 9 of a loaded unit does not exist"), std::string::npos);
    // The next squad made takes the counter's number.
    EXPECT_EQ(AI->GetSquad(4), nullptr);
    // While the counter stands at 4, number 4 is the first one outside the table. Raising the
    // counter after the squad is added brings it inside.
    AI->AddSquad(std::make_unique<BLSquad>(AI->m_nSquadCount));
    ++AI->m_nSquadCount;
    ASSERT_NE(AI->GetSquad(4), nullptr);
    EXPECT_EQ(AI->GetSquad(4)->m_iIndex, 4);
}

// A squad whose members carry rings.
class RingSquad : public BLSquad {
public:
    using BLSquad::BLSquad;
    // Only the leader gets the ring and other members get null, so the arcs of one update can be
    // counted in a single place. The cast is needed because the method is const but hands out a
    // decal that may be changed.
    BLSquadDecal* RingDecalOf(BLUnit* member) const override {
        return member == GetLeader() ? const_cast<BLSquadDecal*>(&Ring) : nullptr;
    }
    BLSquadDecal Ring;
};

TEST_F(SquadTableTest, RingsAreUpdatedEveryThirdFrame) {
    auto squad = std::make_unique<RingSquad>(0);
    // The table takes ownership below. The raw pointer stays good because moving a unique_ptr does
    // not move the squad itself.
    RingSquad* rings = squad.get();
    Spy* leader = Member(0, 0);
    leader->m_pModel = new BLChrEntity();
    leader->SetSelectionFlag(1);
    rings->AddUnit(leader, true);
    AI->m_Squads.push_back(std::move(squad));
    AI->m_nSquadCount = 1;
    // 5 leaves a remainder of 2 when divided by 3, and 6 leaves none, so only frame 6 adds the
    // leader's arc. Clearing the arcs first ties the count to one call.
    for (int frame : {5, 6}) {
        rings->Ring.m_Arcs.clear();
        AI->m_iFrameCounter = frame;
        AI->UpdateSquads();
        EXPECT_EQ(rings->Ring.m_Arcs.size(), frame == 6 ? 1u : 0u) << frame;
    }
}

TEST_F(SquadTableTest, NewSquadsAreAnnouncedWhenThePeerMustKnow) {
    // Single player: nothing is sent.
    AI->AddSquad(std::make_unique<BLSquad>(0));
    EXPECT_TRUE(HostMessages().empty());
    // A host without a connected client and an empty squad: nothing.
    App.BLNetMode = 1;
    AI->AddSquad(std::make_unique<BLSquad>(1));
    EXPECT_TRUE(HostMessages().empty());
    // With the client connected an empty squad is announced with no members.
    ConnectPeer(1);
    AI->AddSquad(std::make_unique<BLSquad>(2));
    // After the first byte come the squad's number and its member count, four bytes each, lowest
    // first: 2 and 0 here, 5 and 2 in the message further down.
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"76 02 00 00 00 00 00 00 00"});
    BLNetPacketPools::Host().Clear();
    // Members whose changes go to the peer: the squad with their net ids.
    auto squad = std::make_unique<BLSquad>(5);
    Spy* first = Place(0, 0.0f, 0.0f);
    Spy* second = Place(0, 0.0f, 0.0f);
    first->AssignNetId();
    second->AssignNetId();
    // Drops whatever placing the units and giving them net ids may have queued, so the comparison
    // sees the announcement alone.
    BLNetPacketPools::Host().Clear();
    // Members join before the squad is handed over, because the announcement lists those present
    // at that moment, in joining order.
    squad->AddUnit(first, true);
    squad->AddUnit(second, true);
    AI->AddSquad(std::move(squad));
    EXPECT_EQ(HostMessages(),
              std::vector<std::string>{"76 05 00 00 00 02 00 00 00 " + NetBytes(first->GetNetId()) +
                                       " " + NetBytes(second->GetNetId())});
    App.BLNetMode = 0;
}

class AirStrikeTest : public SquadTableTest {
protected:
    AirStrikeTest() {
        // Every draw of the engine's generator gives 0: the wave starts at the
        // edge's origin, each bomber lies the full spread to one side and
        // bombs the target itself.
        std::copy(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable),
                  SavedRand.begin());
        // The table belongs to the global engine object, so it is saved first and the destructor
        // puts it back for later tests.
        std::fill(std::begin(Zelkor::ZK.Math.RandTable), std::end(Zelkor::ZK.Math.RandTable), 0);
        AI->m_pWalkableMap->m_iWidth = 80;
        AI->m_pWalkableMap->m_fCellSizeX = 100.0f; // a map of 8000
        Prototype(14, 10.0f);
        Prototype(39, 10.0f);
        // Player 0 counts as the local player and player 1 does not, which decides the ownership
        // the two tests expect.
        Process.m_pLocalPlayer = Process.GetPlayer(0);
    }
    ~AirStrikeTest() override {
        std::copy(SavedRand.begin(), SavedRand.end(), std::begin(Zelkor::ZK.Math.RandTable));
        for (BLUnit* unit : App.m_Units)
            AI->CancelPathRequest(unit);
    }
    // Keeps the order of the unit list; the edge test takes the front entry as the first bomber of
    // the wave.
    std::vector<BLRussianSu*> Bombers() const {
        std::vector<BLRussianSu*> bombers;
        for (BLUnit* unit : App.m_Units)
            if (auto* bomber = dynamic_cast<BLRussianSu*>(unit))
                bombers.push_back(bomber);
        return bombers;
    }
    // Must have room for the whole of RandTable, since std::copy checks no bounds.
    std::array<std::int32_t, 4096> SavedRand{};
};

TEST_F(AirStrikeTest, TheWaveEntersFromTheFarthestEdge) {
    struct Case {
        const char* Name;
        D3DXVECTOR3 Target;
        D3DXVECTOR3 Start; // of the first bomber, before its sideways offset
        float Yaw;
    };
    const float diagonal = D3DXToDegree(std::atan2(1.0f, 1.0f));
    // Edges are compared in the order x = 0, x = 8000, z = 0, z = 8000. The corner at x = 0 has
    // distances 0, 8000, 0, 8000, and the earlier of the two equal ones, x = 8000, wins.
    const Case cases[] = {
        // Distances 100, 7900, 7000, 1000: from x = 8000 towards decreasing x.
        {"near x = 0", {100.0f, 0.0f, 7000.0f}, {8000.0f, 0.0f, 0.0f}, 0.0f},
        // All four equal: the first, x = 0, wins.
        {"middle", {4000.0f, 0.0f, 4000.0f}, {0.0f, 0.0f, 0.0f}, diagonal},
        // d.z exactly 0: straight along x.
        {"corner at x = 0", {0.0f, 0.0f, 0.0f}, {8000.0f, 0.0f, 0.0f}, -90.0f},
        {"corner at x = 8000", {8000.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 90.0f},
    };
    for (const Case& c : cases) {
        for (BLUnit* unit : App.m_Units) {
            // The request is cancelled while the unit still exists; afterwards the list is
            // emptied, as it holds deleted pointers until then.
            AI->CancelPathRequest(unit);
            delete unit;
        }
        App.m_Units.clear();
        AI->LaunchAirStrike(Process.GetPlayer(0), c.Target, 300.0f, 8);
        const std::vector<BLRussianSu*> bombers = Bombers();
        ASSERT_EQ(bombers.size(), 4u) << c.Name;
        const BLRussianSu* first = bombers.front();
        D3DXVECTOR3 d = c.Target - c.Start;
        D3DXVec3Normalize(&d, &d);
        // The sideways offset: -spread along d x up.
        const D3DXVECTOR3 side(-d.z, 0.0f, d.x);
        // For "middle", d is about (0.707, 0, 0.707) and side (-0.707, 0, 0.707), so the first
        // bomber starts near (212, 0, -212).
        const D3DXVECTOR3 expected = c.Start + side * -300.0f;
        EXPECT_NEAR(first->GetPosition().x, expected.x, 0.5f) << c.Name;
        EXPECT_NEAR(first->GetPosition().z, expected.z, 0.5f) << c.Name;
        // The Yaw of 0 in that row is not used. Its direction is no round angle, so only the sign
        // is checked.
        if (std::string(c.Name) != "near x = 0")
            EXPECT_NEAR(first->GetRotation().y, c.Yaw, 0.01f) << c.Name;
        else
            EXPECT_LT(first->GetRotation().y, 0.0f) << "flies towards decreasing x";
        EXPECT_NEAR(first->m_vBombingPoint.x, c.Target.x, 0.01f) << c.Name;
        EXPECT_NEAR(first->m_vBombingPoint.z, c.Target.z, 0.01f) << c.Name;
        // The way out is 1.4 map widths, 11200, along d, and keeps the sideways offset that the
        // bombing point lacks. From x = 8000 straight along x it ends at -3200, well off the map.
        const D3DXVECTOR3 exit = c.Start + d * 8000.0f * 1.4f + side * -300.0f;
        EXPECT_NEAR(first->m_vFlyAwayPoint.x, exit.x, 0.5f) << c.Name;
        EXPECT_NEAR(first->m_vFlyAwayPoint.z, exit.z, 0.5f) << c.Name;
        EXPECT_EQ(first->GetOwnership(), BLOwnership::LocalUncounted)
            << "the local player's bombers count no food";
    }
}

TEST_F(AirStrikeTest, HalfTheCountFliesAndTheSideChoosesTheBomber) {
    struct Case {
        int Side, Count;
        std::size_t Bombers;
        int Type;
    };
    // Halving drops the remainder: 8 gives 4, 3 gives 1 and 1 gives none. In the row without
    // bombers the type is never compared.
    const Case cases[] = {{1, 8, 4, 14}, {0, 8, 4, 39}, {1, 1, 0, 14}, {0, 3, 1, 39}};
    BLPlayer* player = Process.GetPlayer(1);
    for (const Case& c : cases) {
        for (BLUnit* unit : App.m_Units) {
            AI->CancelPathRequest(unit);
            delete unit;
        }
        App.m_Units.clear();
        // The same player plays both sides in turn, so the bomber's type must follow the side
        // while its player number stays 1.
        player->m_iCombatSide = c.Side;
        AI->LaunchAirStrike(player, {1000.0f, 0.0f, 1000.0f}, 500.0f, c.Count);
        const std::vector<BLRussianSu*> bombers = Bombers();
        ASSERT_EQ(bombers.size(), c.Bombers) << c.Side << " " << c.Count;
        for (const BLRussianSu* bomber : bombers) {
            EXPECT_EQ(bomber->m_iUnitType, c.Type);
            EXPECT_EQ(bomber->m_iPlayer, 1);
            EXPECT_EQ(bomber->GetOwnership(), BLOwnership::OtherUncounted) << "an enemy's bombers";
        }
    }
    // Earlier waves had their requests cancelled, so this counts on the single bomber of the last
    // row, which is still in the list.
    EXPECT_GE(AI->IncomingRequestCount(), 1u) << "bombers ask for their way";
}

} // namespace
