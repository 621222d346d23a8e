// The message catalogue on the receiving side: each message, written field by
// field as the wire carries it, reaches the endpoint's handler and calls its
// operation with the decoded values; what our own senders write is read back
// the same; hostile messages (short, counts past their end, unknown objects,
// foreign players, non-finite floats, points off the map) are dropped and
// logged, never fatal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetClient.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetMessages.h"
#include "Net/BL_NetServer.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Effects/BL_TracerBullet.h"

namespace NetMessagesTestFile {

namespace {

using UnitWorld::Fatals;
using UnitWorld::Hex;

const PlayerID Peer = {0x0100007Fu, 40000};

// One game message as the peer writes it.
struct Msg {
    explicit Msg(int id) { s.Write(static_cast<std::uint8_t>(id)); }
    Msg& I(std::int32_t v) { return s.Write(v), *this; }
    Msg& N(std::uint32_t v) { return s.Write(v), *this; }
    Msg& F(float v) { return s.Write(v), *this; }
    Msg& B(bool v) { return s.Write(v), *this; }
    Msg& V(const D3DXVECTOR3& v) { return BLNetWriteVector(s, v), *this; }
    Msg& R(const D3DXVECTOR3& v) { return s.Write(v.x), s.Write(v.y), s.Write(v.z), *this; }
    Msg& S(const std::string& v) { return BLNetWriteString(s, v), *this; }
    std::vector<std::uint8_t> Bytes() const { return s.GetData(); }
    BitStream s;
};

void Deliver(BLNetPacketPools& endpoint, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> copy = bytes;
    Packet packet;
    packet.playerId = Peer;
    packet.data = copy.data();
    packet.length = static_cast<unsigned int>(copy.size());
    packet.bitSize = packet.length * 8;
    endpoint.HandleMessage(&packet);
}

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

class NetMessagesTest : public UnitWorld::Fixture {
protected:
    NetMessagesTest() { LoadTemplates(); }

    // The endpoint of mode 1 (host) or 2 (client), with the peer stored.
    BLNetPacketPools& Endpoint(int mode) {
        ConnectPeer(mode);
        BLNetPacketPools* endpoint = mode == 1 ? static_cast<BLNetPacketPools*>(g_pBLNetServer)
                                               : static_cast<BLNetPacketPools*>(g_pBLNetClient);
        endpoint->m_RemotePeer = Peer;
        // Player 0 is the local one on both machines; the host's network
        // player id is 0, the client's 1.
        Process.GetPlayer(0)->m_iNetOwner = mode == 1 ? 0 : 1;
        Process.GetPlayer(1)->m_iNetOwner = mode == 1 ? 1 : 0;
        Process.m_pLocalPlayer = Process.GetPlayer(0);
        return *endpoint;
    }
    BLUnit* Make(int type, int player) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
        if (unit)
            App.m_Units.push_back(unit);
        return unit;
    }
    // The messages the endpoint itself queued or sent, as hex.
    static std::vector<std::string> Sent(BLNetPacketPools& endpoint) {
        std::vector<std::string> sent;
        endpoint.FlushPools();
        for (const BitStream& stream : endpoint.m_Flushed)
            sent.push_back(Hex(stream.GetData()));
        return sent;
    }
};

TEST_F(NetMessagesTest, UnitStateMessagesCallTheirOperationWithTheDecodedValues) {
    BLNetPacketPools& client = Endpoint(2);
    BLUnit* unit = Make(0, 0);
    ASSERT_NE(unit, nullptr);
    const std::uint32_t id = unit->GetNetId();
    struct Case {
        const char* name;
        Msg message;
        std::function<bool(BLUnit&)> applied;
    };
    const std::vector<Case> cases = {
        {"95 position", Msg(95).N(id).R({600.0f, 0.0f, 800.0f}),
         [](BLUnit& u) {
             return Near(u.GetPosition(), {600.0f, 0.0f, 800.0f}, 0.0f);
         }},
        {"105 ownership", Msg(105).N(id).I(2),
         [](BLUnit& u) { return u.GetOwnership() == BLOwnership::LocalUncounted; }},
        {"107 mana", Msg(107).N(id).F(7.5f), [](BLUnit& u) { return u.m_fCurrentMana == 7.5f; }},
        {"106 health", Msg(106).N(id).F(50.0f).F(200.0f),
         [](BLUnit& u) { return u.m_fHealth == 50.0f && u.m_fMaxHealth == 200.0f; }},
        {"166 dead", Msg(166).N(id).I(1), [](BLUnit& u) { return u.m_iDeadState == 1; }},
        {"167 alpha", Msg(167).N(id).F(0.25f), [](BLUnit& u) { return u.m_fAlpha == 0.25f; }},
        {"172 mana regen", Msg(172).N(id).F(3.0f),
         [](BLUnit& u) { return u.m_fManaRegenSpeed == 3.0f; }},
        {"194 kind 3", Msg(194).N(id).I(3).B(true), [](BLUnit& u) { return u.m_bNotEnemy; }},
        {"132 state", Msg(132).N(id).I(8),
         [](BLUnit& u) { return u.m_iUnitState == BLUnitState::Appear; }},
        {"132 state 0 stands", Msg(132).N(id).I(0),
         [](BLUnit& u) { return u.m_iUnitState == BLUnitState::Idle; }},
        // A state without a name is kept as the peer sent it.
        {"132 state 14", Msg(132).N(id).I(14),
         [](BLUnit& u) { return ToInt(u.m_iUnitState) == 14; }},
        {"123 speed", Msg(123).N(id).F(33.0f), [](BLUnit& u) { return u.m_fSpeed == 33.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(client, c.message.Bytes());
        EXPECT_TRUE(c.applied(*unit));
    }
    // The peer's medic deploys and packs up here; another unit ignores 137.
    BLUnit* medic = Make(12, 0);
    ASSERT_NE(medic, nullptr);
    Deliver(client, Msg(137).N(medic->GetNetId()).B(true).Bytes());
    EXPECT_TRUE(medic->IsSiegeMode());
    Deliver(client, Msg(137).N(medic->GetNetId()).B(false).Bytes());
    EXPECT_FALSE(medic->IsSiegeMode());
    Deliver(client, Msg(137).N(id).B(true).Bytes());
    EXPECT_FALSE(unit->IsSiegeMode());
    // 194 of an unknown kind reads its whole body and changes nothing.
    unit->m_bNotEnemy = false;
    Deliver(client, Msg(194).N(id).I(4).B(true).Bytes());
    EXPECT_FALSE(unit->m_bNotEnemy);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetMessagesTest, WhatOurSendersWriteIsReadBackTheSame) {
    // The host's unit writes its changes; the same bytes, handed to a client,
    // put the values back after they were overwritten.
    Endpoint(1);
    BLUnit* unit = Make(0, 0);
    BLNetPacketPools::Host().Clear();
    unit->SetPosition({1200.0f, 5.0f, -300.0f});
    unit->SetHealth(40.0f);
    unit->SetCurrentMana(12.0f);
    unit->SetAlpha(0.5f);
    std::vector<std::vector<std::uint8_t>> sent;
    for (auto pool : {BLNetPacketPools::ReliableFrame, BLNetPacketPools::UnreliableFrame})
        for (const auto& bytes : BLNetPacketPools::Host().Messages(pool))
            sent.push_back(bytes);
    ASSERT_GE(sent.size(), 4u);
    // The unit as placed (its height is the ground's), then moved away unheard.
    const D3DXVECTOR3 placed = unit->GetPosition();
    App.BLNetMode = 0;
    unit->SetPosition({0.0f, 0.0f, 0.0f});
    App.BLNetMode = 1;
    unit->m_fHealth = 1.0f;
    unit->m_fCurrentMana = 0.0f;
    unit->m_fAlpha = 1.0f;
    BLNetClient client;
    client.m_RemotePeer = Peer;
    for (const auto& bytes : sent)
        Deliver(client, bytes);
    EXPECT_TRUE(Near(unit->GetPosition(), placed, 0.0f));
    EXPECT_EQ(unit->m_fHealth, 40.0f);
    EXPECT_EQ(unit->m_fCurrentMana, 12.0f);
    EXPECT_EQ(unit->m_fAlpha, 0.5f);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetMessagesTest, ThePeersNewUnitIsCreatedUnderItsIdWithoutAnEcho) {
    BLNetPacketPools& host = Endpoint(1);
    BLNetPacketPools::Host().Clear();
    const std::uint32_t id = BLNetBaseObject::MakeId(1, 0, 7);
    Deliver(host, Msg(87).N(id).I(0).F(80.0f).F(150.0f).F(20.0f).Bytes());
    auto* unit = dynamic_cast<BLUnit*>(BLNetBaseObject::FindByNetId(id));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->m_iPlayer, 1); // the owner bits name the client's player
    EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalCounted);
    EXPECT_EQ(unit->m_fHealth, 80.0f);
    EXPECT_EQ(unit->m_fMaxHealth, 150.0f);
    EXPECT_EQ(unit->m_fCurrentMana, 20.0f);
    EXPECT_NE(std::find(App.m_Units.begin(), App.m_Units.end(), unit), App.m_Units.end());
    // The host applied it under the guard: nothing went back, and the guard is down.
    EXPECT_TRUE(BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame).empty());
    EXPECT_FALSE(App.m_bUnitCreationFlag);
    // The same id again, or a type outside 0-53, makes nothing.
    const std::size_t units = App.m_Units.size();
    Deliver(host, Msg(87).N(id).I(0).F(1.0f).F(1.0f).F(1.0f).Bytes());
    Deliver(host, Msg(87).N(id + 1).I(54).F(1.0f).F(1.0f).F(1.0f).Bytes());
    Deliver(host, Msg(87).N(id + 2).I(-1).F(1.0f).F(1.0f).F(1.0f).Bytes());
    // Nor does a unit the client says belongs to the host.
    const std::uint32_t hosts = BLNetBaseObject::MakeId(0, 0, 8);
    Deliver(host, Msg(87).N(hosts).I(0).F(1.0f).F(1.0f).F(1.0f).Bytes());
    EXPECT_EQ(BLNetBaseObject::FindByNetId(hosts), nullptr);
    EXPECT_EQ(App.m_Units.size(), units);
    // The client moves its own units, never the host's.
    BLUnit* own = Make(0, 0);
    const D3DXVECTOR3 where = own->GetPosition();
    Deliver(host, Msg(95).N(own->GetNetId()).R({900.0f, 0.0f, 900.0f}).Bytes());
    EXPECT_TRUE(Near(own->GetPosition(), where, 0.0f));
    Deliver(host, Msg(95).N(id).R({900.0f, 0.0f, 900.0f}).Bytes());
    EXPECT_TRUE(Near(unit->GetPosition(), {900.0f, 0.0f, 900.0f}, 0.0f));
    EXPECT_EQ(unit->m_fHealth, 80.0f);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetMessagesTest, KillAndOwnerHandShakes) {
    BLNetPacketPools& client = Endpoint(2);
    BLUnit* victim = Make(0, 1);
    BLUnit* other = Make(0, 1);
    const std::uint32_t victimId = victim->GetNetId();
    BLNetPacketPools::Client().Clear();
    // 89: killed without a word back.
    Deliver(client, Msg(89).N(victimId).Bytes());
    EXPECT_TRUE(victim->m_bMarkedForDeletion);
    EXPECT_TRUE(BLNetPacketPools::Client().Messages(BLNetPacketPools::ReliableFrame).empty());
    // 88: killed with removal, which answers 89.
    Deliver(client, Msg(88).N(other->GetNetId()).Bytes());
    EXPECT_TRUE(other->m_bMarkedForDeletion);
    const auto answers = BLNetPacketPools::Client().Messages(BLNetPacketPools::ReliableFrame);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][0], 89);

    // 191: the unit takes the new id and owner; 192 goes back with the old id.
    BLUnit* unit = Make(0, 0);
    const std::uint32_t oldId = unit->GetNetId();
    // The owner bits name network player 0: the host's player, 1 here.
    const std::uint32_t newId = BLNetBaseObject::MakeId(0, 0, 40);
    Deliver(client, Msg(191).N(oldId).N(newId).Bytes());
    EXPECT_EQ(BLNetBaseObject::FindByNetId(newId), unit);
    EXPECT_EQ(unit->m_iPlayer, 1);
    EXPECT_FALSE(App.m_bUnitCreationFlag);
    Msg release(192);
    release.I(static_cast<std::int32_t>(oldId));
    EXPECT_EQ(Sent(client), std::vector<std::string>{Hex(release.Bytes())});
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetMessagesTest, SquadsAndAreaTargets) {
    BLNetPacketPools& client = Endpoint(2);
    BLAI ai;
    BLUnit* a = Make(0, 1);
    BLUnit* b = Make(0, 1);
    const int squads = g_pBLAI->m_nSquadCount;
    // Three ids listed, two found: the squad counts the two it has.
    Deliver(client, Msg(118).I(900).I(3).N(a->GetNetId()).N(0x00123456u).N(b->GetNetId()).Bytes());
    BLSquad* squad = g_pBLAI->FindSquadById(900);
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->m_Members, (std::vector<BLUnit*>{a, b}));
    EXPECT_EQ(squad->m_iSize, 2);
    EXPECT_EQ(a->m_iSquad, 900);
    EXPECT_EQ(g_pBLAI->m_nSquadCount, squads + 1);
    Deliver(client, Msg(119).I(900).N(b->GetNetId()).Bytes());
    EXPECT_EQ(squad->m_Members, (std::vector<BLUnit*>{a}));
    EXPECT_EQ(b->m_pSquad, nullptr);

    // 174 with a point on the map makes the target under its id; a negative
    // x clears it even when z is positive.
    BLUnit* attacker = Make(0, 0);
    const std::uint32_t areaId = BLNetBaseObject::MakeId(0, 0, 99);
    Deliver(client, Msg(174).N(attacker->GetNetId()).N(areaId).R({500.0f, 0.0f, 700.0f}).Bytes());
    auto* area = dynamic_cast<BLSquareAttackTarget*>(attacker->GetCurrentEnemy());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(BLNetBaseObject::FindByNetId(areaId), area);
    // A second attacker of the same area shares its target.
    BLUnit* second = Make(0, 0);
    const std::size_t targets = App.m_SquareTargets.size();
    Deliver(client, Msg(174).N(second->GetNetId()).N(areaId).R({500.0f, 0.0f, 700.0f}).Bytes());
    EXPECT_EQ(second->GetCurrentEnemy(), area);
    EXPECT_EQ(App.m_SquareTargets.size(), targets);
    Deliver(client, Msg(174).N(attacker->GetNetId()).N(areaId).R({-1.0f, 0.0f, 700.0f}).Bytes());
    EXPECT_EQ(attacker->GetCurrentEnemy(), nullptr);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetMessagesTest, ClientCommandsActForTheClientsPlayerOnly) {
    BLNetPacketPools& host = Endpoint(1);
    BLPlayer* remote = Process.GetPlayer(1);
    BLPlayer* local = Process.GetPlayer(0);
    BLUnit* a = Make(0, 1);
    BLUnit* b = Make(0, 1);
    Deliver(host, Msg(151).I(1).I(2).N(a->GetNetId()).N(b->GetNetId()).Bytes());
    EXPECT_EQ(remote->m_SelectedUnits, (std::vector<BLUnit*>{a, b}));
    Deliver(host, Msg(151).I(1).I(0).Bytes());
    EXPECT_TRUE(remote->m_SelectedUnits.empty());
    Deliver(host, Msg(152).I(1).I(4).V({300.0f, 0.0f, 400.0f}).Bytes());
    EXPECT_TRUE(remote->m_bOrderPending);
    EXPECT_EQ(remote->m_iCommandMode, BLCommandMode::Patrol);
    EXPECT_TRUE(Near(remote->m_vOrderPoint, {300.0f, 0.0f, 400.0f}, 500.0f / 32767.5f));
    Deliver(host, Msg(156).I(1).Bytes());
    EXPECT_TRUE(remote->m_bUnitsMoveTogether);

    // The host's own player, a player that does not exist: nothing.
    local->m_SelectedUnits = {a};
    Deliver(host, Msg(151).I(0).I(0).Bytes());
    Deliver(host, Msg(156).I(0).Bytes());
    Deliver(host, Msg(156).I(7).Bytes());
    EXPECT_EQ(local->m_SelectedUnits, std::vector<BLUnit*>{a});
    EXPECT_FALSE(local->m_bUnitsMoveTogether);
    EXPECT_TRUE(remote->m_bUnitsMoveTogether);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetMessagesTest, TheServerInfoRequestGetsTheDescriptionAndAddress) {
    BLNetPacketPools& host = Endpoint(1);
    g_pBLNetServer->m_sDescription = "Veltara host";
    Deliver(host, Msg(163).Bytes());
    EXPECT_EQ(Sent(host),
              std::vector<std::string>{Hex(Msg(142).S("Veltara host").S("127.0.0.1").Bytes())});
}

TEST_F(NetMessagesTest, PlayerMessagesToTheClient) {
    BLNetPacketPools& client = Endpoint(2);
    BLPlayer* local = Process.m_pLocalPlayer;
    Deliver(client, Msg(111).I(4321).Bytes());
    EXPECT_EQ(local->m_iMinerals, 4321);
    Deliver(client, Msg(112).I(17).Bytes());
    EXPECT_EQ(local->m_iPeerValue, 17);
    // 127 with result 3 and 117 of kind 1 read their whole body and do nothing.
    Deliver(client, Msg(127).I(1).I(3).Bytes());
    EXPECT_FALSE(Process.m_bGameOver);
    Deliver(client,
            Msg(117).I(1).V({1, 2, 3}).V({4, 5, 6}).B(true).B(true).N(12345).F(2.0f).Bytes());
    // 175: the peer lost, this end's player wins.
    Deliver(client, Msg(175).Bytes());
    EXPECT_TRUE(Process.m_bGameOver);
    EXPECT_TRUE(Fatals().empty());
}

// Every message of the catalogue, cut short at every byte, and the hostile
// cases by name: each is dropped (logged), none is fatal, none changes the unit.
TEST_F(NetMessagesTest, ThePeersBombShowsHereAndABadOneFiresNothing) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        BLNetPacketPools& endpoint = Endpoint(mode);
        const std::size_t before = App.m_Effects.size();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Msg good = Msg(173).N(77).R({10, 1500, 20}).R({900, 0, 800});
        const auto bytes = good.Bytes();
        for (std::size_t size = 1; size < bytes.size(); ++size)
            Deliver(endpoint, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + size));
        Deliver(endpoint, Msg(173).N(77).R({10, nan, 20}).R({900, 0, 800}).Bytes());
        EXPECT_EQ(App.m_Effects.size(), before);
        Deliver(endpoint, bytes);
        ASSERT_EQ(App.m_Effects.size(), before + 1);
        EXPECT_EQ(App.m_Effects.back()->m_vTarget, D3DXVECTOR3(900, 0, 800));
        EXPECT_TRUE(Fatals().empty());
    }
}

// Points far off any map (finite, but past where the game places things)
// are dropped before they place a bomb, an order or a unit: the terrain's
// decals and grids are not asked to reach them.
TEST_F(NetMessagesTest, PointsOffTheMapAreDropped) {
    const D3DXVECTOR3 far(1e30f, 0.0f, 1e30f), high(100.0f, 1e9f, 100.0f);
    for (const D3DXVECTOR3& point : {far, high}) {
        SCOPED_TRACE(point.y);
        BLNetPacketPools& host = Endpoint(1);
        BLPlayer* remote = Process.GetPlayer(1);
        BLUnit* unit = Make(0, 1);
        const D3DXVECTOR3 where = unit->GetPosition();
        const std::size_t effects = App.m_Effects.size();
        Deliver(host, Msg(173).N(77).R({10, 1500, 20}).R(point).Bytes());
        Deliver(host, Msg(173).N(77).R(point).R({900, 0, 800}).Bytes());
        EXPECT_EQ(App.m_Effects.size(), effects);
        Deliver(host, Msg(152).I(1).I(4).V(point).Bytes());
        EXPECT_FALSE(remote->m_bOrderPending);
        // A packed point of the largest length, as a hostile peer writes it.
        Msg largest = Msg(152).I(1).I(4).F(std::numeric_limits<float>::max());
        for (float component : {0.6f, 0.0f, 0.8f})
            BLNetWriteNormFloat(largest.s, component);
        Deliver(host, largest.Bytes());
        EXPECT_FALSE(remote->m_bOrderPending);
        Deliver(host, Msg(95).N(unit->GetNetId()).R(point).Bytes());
        EXPECT_TRUE(Near(unit->GetPosition(), where, 0.0f));
        // The same messages with a point on the map act.
        Deliver(host, Msg(152).I(1).I(4).V({300.0f, 0.0f, 400.0f}).Bytes());
        EXPECT_TRUE(remote->m_bOrderPending);
        EXPECT_TRUE(Near(remote->m_vOrderPoint, {300.0f, 0.0f, 400.0f}, 0.1f));
        Deliver(host, Msg(95).N(unit->GetNetId()).R({50, 0, 60}).Bytes());
        EXPECT_TRUE(Near(unit->GetPosition(), {50, 0, 60}, 0.0f));
        EXPECT_TRUE(Fatals().empty());
        remote->m_bOrderPending = false;
        delete g_pBLNetServer;
    }
}

TEST_F(NetMessagesTest, HostileMessagesAreDroppedNeverFatal) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        BLNetPacketPools& endpoint = Endpoint(mode);
        BLUnit* unit = Make(0, mode == 1 ? 1 : 0);
        const std::uint32_t id = unit->GetNetId();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const std::vector<Msg> full = {
            Msg(87).N(BLNetBaseObject::MakeId(1, 0, 3)).I(0).F(1).F(1).F(1),
            Msg(95).N(id).R({1, 2, 3}),
            Msg(106).N(id).F(5).F(6),
            Msg(118).I(5).I(1).N(id),
            Msg(119).I(5).N(id),
            Msg(122).N(id).N(id).I(2),
            Msg(151).I(1).I(1).N(id),
            Msg(152).I(1).I(1).V({1, 0, 1}),
            Msg(174).N(id).N(id).R({1, 0, 1}),
            Msg(187).N(id).B(true).N(id).B(false),
            Msg(191).N(id).N(BLNetBaseObject::MakeId(1, 0, 60)),
            Msg(195).N(id).N(id).B(true),
            Msg(196).N(id).I(3).S("ab"),
            Msg(117).I(2).V({1, 2, 3}).V({4, 5, 6}).B(false).B(true).N(id).F(1),
            Msg(136).I(0).V({1, 2, 3}),
            Msg(127).I(1).I(1),
            Msg(91).I(3).V({1000, 0, 0}),
        };
        const D3DXVECTOR3 where = unit->GetPosition();
        for (const Msg& m : full) {
            const auto bytes = m.Bytes();
            for (std::size_t size = 1; size < bytes.size(); ++size)
                Deliver(endpoint, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + size));
        }
        const std::vector<Msg> hostile = {
            Msg(151).I(1).I(0x7FFFFFFF),    // count past the message
            Msg(151).I(1).I(-5),            // negative count
            Msg(118).I(5).I(1000000).N(id), // count past the message
            Msg(87).N(BLNetBaseObject::MakeId(1, 0, 4)).I(54).F(1).F(1).F(1), // no such type
            Msg(95).N(id).F(1).F(nan).F(1),                                   // length not a number
            Msg(106).N(id).F(inf).F(1),                                       // infinite health
            Msg(127).I(2).I(1),                                               // no player 2
            Msg(136).I(-1).V({1, 2, 3}),                                      // no player -1
            Msg(196).N(id).I(-1),                                             // negative length
            Msg(196).N(id).I(1000),             // length past the message
            Msg(95).N(0x7FFFFFFF).R({1, 2, 3}), // no object
            Msg(129).N(id).F(1),                // not a vehicle
            Msg(165).N(id),                     // not a building
        };
        for (const Msg& m : hostile)
            Deliver(endpoint, m.Bytes());
        EXPECT_FALSE(std::isnan(unit->m_fHealth));
        EXPECT_NE(unit->m_fHealth, inf);
        EXPECT_TRUE(Near(unit->GetPosition(), where, 0.0f));
        EXPECT_TRUE(Fatals().empty());
        EXPECT_FALSE(App.m_bUnitCreationFlag);
        delete g_pBLNetServer;
        delete g_pBLNetClient;
    }
    EXPECT_NE(MainLog().find("dropped"), std::string::npos);
}

} // namespace

} // namespace NetMessagesTestFile
