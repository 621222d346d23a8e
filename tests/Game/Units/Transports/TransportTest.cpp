// Transports: a squad takes one place, the refusals, unloading behind the
// transport with the return to groups, the drop point, carried units that
// travel and die with their transport, the saved list of carried units and
// message 187 as bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Types/BL_TransportUnit.h"

namespace TransportTestFile {

namespace {

// A map of 32 cells of 100 is 3200 wide, so the default position of 1600, 1600 in Make is its
// centre, with room for a drop on each side.
constexpr float Cell = 100.0f;
constexpr int Side = 32;
// Type numbers of the loaded unit templates. They have to match what LoadTemplates provides, since
// Make passes them straight to CreateUnit.
constexpr int Rifleman = 0, Tank = 6, Carrier = 7;

// Leaves the height out, so terrain height can't affect the distance checks.
float GroundDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class TransportTest : public UnitWorld::Fixture {
protected:
    // The order matters: the templates have to be loaded before a unit can be made, and OpenMap
    // has to run before the collision pool is built, because the pool takes the path finder. Squad
    // mode is on for each test unless the test turns it off.
    TransportTest() {
        LoadTemplates();
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        UnitWorld::OpenMap(*AI, Side, Cell);
        AI->m_pCollisionPool = new SECollisionPool(Side, Cell, Cell, AI->m_pPathFinder.get());
        AI->m_pObstacles->Create(Side, Side * Cell, Side * Cell);
        AI->m_fMeanCellSize = Cell;
        g_GameSettings.g_UseSquads = 1;
    }
    // Takes things down in reverse. The pool is held by a raw pointer and goes by hand while the
    // path finder it was given still exists, and the process gets its own worker back before the
    // fixture's worker is destroyed.
    ~TransportTest() override {
        g_GameSettings.g_UseSquads = 0;
        for (auto& player : Process.m_Players)
            player->m_SelectedUnits.clear();
        delete AI->m_pCollisionPool;
        AI->m_pCollisionPool = nullptr;
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
    }
    // Puts the unit straight into the application's list and gives it the side that fits its
    // player: LocalCounted for player 0, OtherCounted for the rest. Units made without a position
    // all stand on the same spot.
    BLUnit* Make(int type, int player = 0, D3DXVECTOR3 at = {1600, 0, 1600}) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
        App.m_Units.push_back(unit);
        unit->SetOwnership(player == 0 ? BLOwnership::LocalCounted : BLOwnership::OtherCounted, 1);
        unit->m_bPlaced = true;
        unit->SetPosition(at);
        return unit;
    }
    BLTransportUnit* MakeCarrier(int places, int player = 0) {
        auto* carrier = dynamic_cast<BLTransportUnit*>(Make(Carrier, player));
        // Overrides the places from the template, so a test states its own capacity.
        carrier->m_iSquadCount = places;
        return carrier;
    }
    // A squad of count riflemen in the logic core's squad table.
    BLSquad* MakeSquad(int count) {
        // A squad's index has to equal its place in m_Squads, so it is read before the squad is
        // pushed, and m_nSquadCount is kept equal to the size. The table owns the squad, and
        // callers get a plain pointer.
        const int index = static_cast<int>(AI->m_Squads.size());
        auto squad = std::make_unique<BLSquad>(index);
        for (int i = 0; i < count; ++i)
            squad->AddUnit(Make(Rifleman), true);
        BLSquad* made = squad.get();
        AI->m_Squads.push_back(std::move(squad));
        AI->m_nSquadCount = index + 1;
        return made;
    }
    BLGroup* MakeGroup(int number) {
        auto* group = new BLGroup();
        group->m_nNumber = number;
        group->m_sName = "G" + std::to_string(number);
        AI->m_Groups.push_back(group);
        return group;
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
};

TEST_F(TransportTest, CarriersTakeTheirPlacesFromTheTemplate) {
    const struct {
        int Type;
        // The tank is a BLTransportUnit as well, with 0 places. Whether a unit is a transport is
        // therefore decided by its places and not by its class, so a successful cast alone proves
        // nothing.
        int Places;
    } cases[] = {{Carrier, 2}, {Tank, 0}};
    for (const auto& c : cases) {
        auto* prototype = dynamic_cast<BLTransportUnit*>(g_pBLAllUnits->GetPrototype(c.Type));
        ASSERT_NE(prototype, nullptr) << c.Type;
        EXPECT_EQ(prototype->m_iSquadCount, c.Places) << c.Type;
        auto* made = dynamic_cast<BLTransportUnit*>(Make(c.Type));
        EXPECT_EQ(made->m_iSquadCount, c.Places) << c.Type;
        EXPECT_EQ(made->IsTransport(), c.Places > 0) << c.Type;
        EXPECT_EQ(made->HasFreePlaces(), c.Places > 0) << c.Type;
    }
}

TEST_F(TransportTest, ATemplateRefusesNegativePlaces) {
    const struct {
        const char* Places;
        bool Accepted;
        int Kept;
    } cases[] = {{"3", true, 3}, {"0", true, 0}, {"-1", false, 5}};
    for (const auto& c : cases) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* element = doc->CreateNode("Unit");
        doc->SetRoot(element);
        element->SetAttribute("Name", std::string("Hauler"));
        element->AddChild("Transport")->SetAttribute("SquadCount", std::string(c.Places));
        BLTransportUnit prototype;
        // Starts from a value that no row uses, so a refused template is seen to keep the old
        // count instead of falling back to 0. Zero itself is a valid count.
        prototype.m_iSquadCount = 5;
        EXPECT_EQ(prototype.LoadTemplateParams(element), c.Accepted) << c.Places;
        EXPECT_EQ(prototype.m_iSquadCount, c.Kept) << c.Places;
    }
    EXPECT_NE(MainLog().find("Unit template \"Hauler\": Transport SquadCount=-1 refused"),
              std::string::npos);
}

TEST_F(TransportTest, ASquadTakesOnePlaceWhateverItsSize) {
    BLTransportUnit* carrier = MakeCarrier(1);
    BLSquad* squad = MakeSquad(4);
    // A copy, so the later comparisons use the members as they stood before boarding.
    const std::vector<BLUnit*> members = squad->m_Members;
    // Any member brings the whole squad, in member order.
    EXPECT_TRUE(carrier->TryLoadUnit(members[2]));
    EXPECT_EQ(carrier->m_LoadedUnits, members);
    for (BLUnit* member : members) {
        EXPECT_TRUE(member->m_bInTransport);
        EXPECT_EQ(member->GetOwnership(), BLOwnership::Outside);
    }
    // Two different counts: GetLoadedCount counts units, which gives 4, while places are counted
    // by squad, so those four use the single place and leave 0.
    EXPECT_EQ(carrier->GetLoadedCount(), 4);
    EXPECT_EQ(carrier->GetFreePlaces(), 0);
    EXPECT_FALSE(carrier->HasFreePlaces());
    BLUnit* lone = Make(Rifleman);
    // A refusal for lack of room must change nothing: the unit keeps its side and is not marked as
    // carried.
    EXPECT_FALSE(carrier->TryLoadUnit(lone));
    EXPECT_FALSE(lone->m_bInTransport);
    EXPECT_EQ(lone->GetOwnership(), BLOwnership::LocalCounted);
}

TEST_F(TransportTest, OutsideSquadModeASquadMemberBoardsAlone) {
    // The same call as in the squad test takes just the one unit here, because the squad mode
    // setting decides and not the squad membership.
    g_GameSettings.g_UseSquads = 0;
    BLTransportUnit* carrier = MakeCarrier(2);
    BLSquad* squad = MakeSquad(2);
    EXPECT_TRUE(carrier->TryLoadUnit(squad->m_Members[1]));
    EXPECT_EQ(carrier->m_LoadedUnits, std::vector<BLUnit*>{squad->m_Members[1]});
    EXPECT_FALSE(squad->m_Members[0]->m_bInTransport);
}

TEST_F(TransportTest, RefusesOthersVehiclesTheDeadAndTheCarried) {
    // Four places and an empty carrier mean that no refusal below can come from a lack of room.
    BLTransportUnit* carrier = MakeCarrier(4);
    BLTransportUnit* other = MakeCarrier(4);
    BLUnit* carried = Make(Rifleman);
    ASSERT_TRUE(other->TryLoadUnit(carried));
    BLUnit* dead = Make(Rifleman);
    dead->SetHealth(0.0f);
    const struct {
        const char* Name;
        BLUnit* Unit;
    } cases[] = {
        {"other player", Make(Rifleman, 1)}, {"vehicle", Make(Tank)}, {"dead", dead},
        {"already carried", carried},        {"itself", carrier},     {"nobody", nullptr},
    };
    for (const auto& c : cases) {
        // Read before the attempt, because the rows start with different sides. The value used for
        // the null row is never compared.
        const BLOwnership ownership = c.Unit ? c.Unit->GetOwnership() : BLOwnership::Outside;
        EXPECT_FALSE(carrier->TryLoadUnit(c.Unit)) << c.Name;
        EXPECT_TRUE(carrier->m_LoadedUnits.empty()) << c.Name;
        if (c.Unit) {
            EXPECT_EQ(c.Unit->GetOwnership(), ownership) << c.Name;
        }
    }
    // The refused attempt must not have pulled the unit out of the transport that does carry it.
    EXPECT_EQ(other->m_LoadedUnits, std::vector<BLUnit*>{carried});
}

TEST_F(TransportTest, UnloadingNeedsCarriedUnits) {
    BLTransportUnit* carrier = MakeCarrier(2);
    // A unit of the other player, so its side differs from the carrier's and a wrong change of
    // side would show.
    BLUnit* outside = Make(Rifleman, 1);
    EXPECT_FALSE(carrier->UnloadUnits({outside}));
    EXPECT_FALSE(carrier->UnloadUnit(outside));
    carrier->UnloadAll(); // nothing happens
    EXPECT_TRUE(carrier->m_LoadedUnits.empty());

    // A unit that this transport does not carry keeps its side.
    BLUnit* aboard = Make(Rifleman);
    ASSERT_TRUE(carrier->TryLoadUnit(aboard));
    EXPECT_FALSE(carrier->UnloadUnit(outside));
    EXPECT_EQ(outside->GetOwnership(), BLOwnership::OtherCounted);
    // Naming a unit that is not aboard also must not put out the one that is.
    EXPECT_FALSE(carrier->UnloadUnits({outside}));
    EXPECT_EQ(carrier->m_LoadedUnits, std::vector<BLUnit*>{aboard});
}

TEST_F(TransportTest, GroupMembersRejoinTheirGroupOthersOnlyTakeTheTransportsSide) {
    BLTransportUnit* carrier = MakeCarrier(2);
    // The carrier gets a different side from the riflemen's LocalCounted, so it shows after
    // unloading whether they took the transport's side or kept their own.
    carrier->SetOwnership(BLOwnership::LocalUncounted, 1);
    BLGroup* group = MakeGroup(4);
    BLUnit* member = Make(Rifleman);
    BLUnit* loner = Make(Rifleman);
    group->AddUnit(member);
    ASSERT_EQ(group->m_iMode, BLOwnership::Outside);

    ASSERT_TRUE(carrier->TryLoadUnit(member));
    ASSERT_TRUE(carrier->TryLoadUnit(loner));
    // Boarding moves the member from the group's units to its second list and keeps the number in
    // m_iBackupGroup. That number is what leads it back, and without it the unit would come out
    // like the loner. The emptied group has no owner.
    EXPECT_EQ(member->m_iGroupNumber, -1);
    EXPECT_EQ(member->m_iBackupGroup, 4);
    EXPECT_TRUE(group->m_Units.empty());
    EXPECT_EQ(group->m_SecondUnits, std::vector<BLUnit*>{member});
    EXPECT_EQ(group->m_pOwner, nullptr);

    // Rejoining reverses each of these steps and also gives the group the transport's ownership
    // and its player as owner.
    carrier->UnloadAll(false);
    EXPECT_TRUE(carrier->m_LoadedUnits.empty());
    EXPECT_EQ(group->m_Units, std::vector<BLUnit*>{member});
    EXPECT_TRUE(group->m_SecondUnits.empty());
    EXPECT_EQ(member->m_iGroupNumber, 4);
    EXPECT_EQ(member->m_iBackupGroup, -1);
    EXPECT_EQ(group->m_iMode, BLOwnership::LocalUncounted); // the transport's ownership
    EXPECT_EQ(group->m_pOwner, Process.GetPlayer(0));
    for (BLUnit* unit : {member, loner}) {
        EXPECT_FALSE(unit->m_bInTransport);
        EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalUncounted);
        // Put down around the point behind the carrier.
        EXPECT_LT(GroundDistance(unit->GetPosition(), carrier->GetDropPoint()), 4 * Cell);
    }
    EXPECT_EQ(loner->m_iGroupNumber, -1);
}

TEST_F(TransportTest, DropPointLiesFootprintPlusOneCellsBehind) {
    BLTransportUnit* carrier = MakeCarrier(1);
    const D3DXVECTOR3 at{1600, 0, 1600};
    const struct {
        bool Footprint;
        int Radius;
        float Yaw;
        D3DXVECTOR3 Expected;
    } cases[] = {
        {false, 2, 0.0f, at},
        {true, 2, 0.0f, {1600, 0, 1300}},
        {true, 2, 90.0f, {1300, 0, 1600}},
        {true, 0, 180.0f, {1600, 0, 1700}},
    };
    for (const auto& c : cases) {
        carrier->m_bFootprintEnabled = c.Footprint;
        carrier->m_iFootprintRadius = c.Radius;
        carrier->SetRotation({0.0f, c.Yaw, 0.0f});
        carrier->SetPosition(at);
        const D3DXVECTOR3 p = carrier->GetDropPoint();
        EXPECT_NEAR(p.x, c.Expected.x, 0.01f) << c.Footprint << c.Radius << c.Yaw;
        EXPECT_NEAR(p.z, c.Expected.z, 0.01f) << c.Footprint << c.Radius << c.Yaw;
    }
}

TEST_F(TransportTest, CarriedUnitsTravelAndDieWithTheTransport) {
    BLTransportUnit* carrier = MakeCarrier(2);
    // The two start at different places away from the carrier, so the shared position after the
    // update can't be left over from before.
    BLUnit* first = Make(Rifleman, 0, {500, 0, 500});
    BLUnit* second = Make(Rifleman, 0, {700, 0, 500});
    ASSERT_TRUE(carrier->TryLoadUnit(first));
    ASSERT_TRUE(carrier->TryLoadUnit(second));
    const D3DXVECTOR3 moved{2000, 0, 1800};
    carrier->SetPosition(moved);
    Clock(1.0f, 1.0f);
    // Moving the carrier does not by itself count as moving its load here: the check comes after
    // Update, which brings the carried units to the carrier's position.
    carrier->Update(1.0f);
    for (BLUnit* unit : {first, second})
        EXPECT_LT(GroundDistance(unit->GetPosition(), moved), 0.01f);

    // Killing the carrier puts its units out and kills them too. They end up within its collision
    // radius and take its side, so none is left marked as carried by a transport that is gone.
    carrier->OnKilled();
    EXPECT_TRUE(carrier->m_LoadedUnits.empty());
    for (BLUnit* unit : {first, second}) {
        EXPECT_FALSE(unit->IsTargetable());
        EXPECT_FALSE(unit->m_bInTransport);
        EXPECT_EQ(unit->GetOwnership(), carrier->GetOwnership());
        EXPECT_LE(GroundDistance(unit->GetPosition(), moved), carrier->m_fCollisionRadius + 0.01f);
    }
}

TEST_F(TransportTest, ASavedGameBringsTheCarriedUnitsBackInOrder) {
    BLTransportUnit* carrier = MakeCarrier(3);
    BLUnit* first = Make(Rifleman);
    BLUnit* second = Make(Rifleman);
    BLUnit* third = Make(Rifleman);
    // Boards in an order other than that of creation, so a list rebuilt in the order of the unit
    // list would fail. Each lone unit takes one place, which fills all three.
    for (BLUnit* unit : {second, third, first})
        ASSERT_TRUE(carrier->TryLoadUnit(unit));
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    TXMLNode* element = carrier->SaveState(root);
    ASSERT_NE(element, nullptr);
    TXMLNode* state = element->FindChild("State");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetAttributeInt("SquadPlacesCount", -1), 3);
    std::vector<std::string> ids;
    TXMLNode* loaded = state->FindChild("LoadedUnits");
    ASSERT_NE(loaded, nullptr);
    for (TXMLNode* entry : TXMLGetChildren(loaded))
        ids.push_back(entry->GetAttribute("id", ""));
    EXPECT_EQ(ids, (std::vector<std::string>{second->GetIdString(), third->GetIdString(),
                                             first->GetIdString()}));

    // A list that names a unit twice or the carrier itself takes each
    // carried unit once.
    loaded->AddChild("UnitId")->SetAttribute("id", second->GetIdString());
    loaded->AddChild("UnitId")->SetAttribute("id", carrier->GetIdString());

    // The saved carrier is gone; its replacement finds the units again.
    std::erase(App.m_Units, static_cast<BLUnit*>(carrier));
    delete carrier;
    auto* back = dynamic_cast<BLTransportUnit*>(g_pBLAllUnits->CreateUnit(Carrier, "", -1, false));
    App.m_Units.push_back(back);
    // Set to 0 so that the 3 can only come from the saved state and not from the template.
    back->m_iSquadCount = 0;
    // Loading runs in two steps: LoadState restores the carrier's own values, and
    // ResolveReferences then turns the saved ids into units, which have to be in the unit list by
    // that time.
    back->LoadState(element);
    EXPECT_EQ(back->m_iSquadCount, 3);
    back->ResolveReferences(element);
    EXPECT_EQ(back->m_LoadedUnits, (std::vector<BLUnit*>{second, third, first}));
}

TEST_F(TransportTest, BoardingAndLeavingAsBytes) {
    ConnectPeer(1);
    BLTransportUnit* carrier = MakeCarrier(1);
    BLUnit* unit = Make(Rifleman);
    // Net ids follow the order of creation, so the carrier has to be made before the unit for the
    // bytes below to hold.
    ASSERT_EQ(carrier->GetNetId(), 0x08000000u);
    ASSERT_EQ(unit->GetNetId(), 0x08000001u);
    BLNetPacketPools::Host().Clear();
    ASSERT_TRUE(carrier->TryLoadUnit(unit));
    ASSERT_TRUE(carrier->UnloadUnit(unit));
    std::vector<std::string> messages;
    for (const std::string& text : HostMessages())
        if (text.rfind("bb ", 0) == 0)
            messages.push_back(text);
    // in bit, the carrier's net id, change-ownership bit
    EXPECT_EQ(messages, (std::vector<std::string>{"bb 01 00 00 08 80 00 00 04 40",
                                                  "bb 01 00 00 08 00 00 00 04 40"}));
}

} // namespace

} // namespace TransportTestFile
