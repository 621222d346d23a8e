// The application's effect spawners: payment for portals, what an explosion
// wave dispels, the napalm pointer rule, the bytes each spawner sends to the
// peer, the peer's messages that are checked and dropped, and what each
// ability a click fires takes, restarts and sends.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "App/Effects/BL_EffectMessages.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "EffectWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetServer.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/SE_CostUnit.h"
#include "World/Effects/BL_Napalm.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"
#include "World/Environment/BL_Terrain.h"

namespace EffectSpawnTestFile {

namespace {

using EffectWorld::Fixture;
namespace Msg = BLEffectMessages;

// A mission that notes the portals it is told of.
class PortalWatch : public BLMission {
public:
    // The position is held as a copy, because the reference passed to OnTimeGhost need not outlive
    // that call.
    struct Told {
        int Kind, Player;
        D3DXVECTOR3 Position;
    };
    void OnTimeGhost(int kind, int player, const D3DXVECTOR3& position) override {
        Calls.push_back({kind, player, position});
    }
    std::vector<Told> Calls;
};

// Counts its expiries instead of acting on them, so a unit can live on the test's stack and still
// show whether a wave dispelled it.
class Summoned : public BLUnit {
public:
    bool IsNetworkControllable() const override { return true; }
    void Expire() override { ++Expired; }
    int Expired = 0;
};
// Differs from Summoned only by its second base, SECostUnit, so an expiry of this unit can be put
// down to that base alone.
class CostSummoned : public Summoned, public SECostUnit {};

// Message bytes: the id, then 32-bit fields least significant byte first.
class Bytes {
public:
    // The id takes one byte: 178 becomes 0xB2. Messages are built here independently of the
    // application's own packing, so a change of layout there shows as a difference.
    explicit Bytes(int id) { m_Data.push_back(static_cast<std::uint8_t>(id)); }
    // Copies the float's bits with memcpy, which avoids reading it through a pointer of another
    // type. 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
    Bytes& F(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return U(bits);
    }
    // Negative values keep their two's complement bits: -1 is sent as four bytes of FF.
    Bytes& I(int value) { return U(static_cast<std::uint32_t>(value)); }
    Bytes& V(float x, float y, float z) { return F(x).F(y).F(z); }
    std::vector<std::uint8_t> m_Data;

private:
    // Shifting the value, rather than copying its memory, keeps the byte order the same on every
    // machine: 1 becomes 01 00 00 00.
    Bytes& U(std::uint32_t bits) {
        for (int i = 0; i < 4; ++i)
            m_Data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
};

// Sets up a match of two players, the host as player 0 and the client as player 1, on top of the
// effect world. Tests start in single play; HostWithPeer turns the application into a host that
// has somebody to send to.
class EffectSpawnTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The packet pools are reached through static accessors and outlive a test, so both are
        // emptied before and after; otherwise Sent could return another test's messages.
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
        Process.m_Players[0] = std::make_unique<BLPlayer>("host", 0);
        Process.m_Players[1] = std::make_unique<BLPlayer>("client", 1);
        Process.m_Players[0]->m_iNetOwner = 0;
        Process.m_Players[1]->m_iNetOwner = 1;
        // The sides run opposite to the player numbers, so code that takes a player's index for
        // its side gives a visibly wrong result.
        Process.m_Players[0]->m_iCombatSide = 1;
        Process.m_Players[1]->m_iCombatSide = 0;
    }
    void TearDown() override {
        // The application's warps are freed here, before the base fixture's TearDown: each is
        // taken off the animator first and then deleted, and the list is emptied so that it keeps
        // no dangling pointers.
        for (BLSpaceWarpFX* warp : App.m_SpaceWarps) {
            Animator.RemoveObject(warp);
            delete warp;
        }
        App.m_SpaceWarps.clear();
        App.BLNetMode = 0;
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
        Fixture::TearDown();
    }
    // Mode 1 alone sends nothing: the server also needs a remote peer id, as the warp test further
    // down shows.
    void HostWithPeer() {
        App.BLNetMode = 1;
        Server.m_iRemotePeerId = 7;
    }
    // The host's reliable messages in the order they were sent, one byte vector each, so comparing
    // the whole result also checks order and count.
    std::vector<std::vector<std::uint8_t>> Sent() const {
        return BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame);
    }
    // Keeps the animator's running order, so index 0 is the earliest added of that type. Objects
    // of a class derived from T are found too.
    template <class T> std::vector<T*> Running() const {
        std::vector<T*> found;
        for (BLBaseObject* object : Animator.m_Running)
            if (auto* t = dynamic_cast<T*>(object))
                found.push_back(t);
        return found;
    }

    // An ability's record: its type, the minerals each use costs, its cooldown.
    void AddUpgrade(int type, int cost, float cooldown) {
        auto upgrade = std::make_unique<BLUpgrade>();
        upgrade->Type = type;
        upgrade->Cost = cost;
        upgrade->Cooldown = cooldown;
        Upgrades.m_Upgrades.push_back(std::move(upgrade));
    }

    BLGameProcess Process;
    BLUpgradeManager Upgrades;
    BLNetServer Server;
};

TEST_F(EffectSpawnTest, TimeGhostIsPaidOnlyWithMoreThanItsCost) {
    AddUpgrade(7, 300, 10.0f); // kind 2's upgrade
    BLPlayer& player = *Process.m_Players[0];
    // A balance equal to the price is refused and left untouched; the portal needs at least one
    // mineral more.
    player.m_iMinerals = 300;
    EXPECT_EQ(App.SpawnTimeGhost(2, 0, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, false), nullptr);
    EXPECT_EQ(player.m_iMinerals, 300);
    EXPECT_TRUE(Running<BLTimeGhost>().empty());

    player.m_iMinerals = 301;
    BLTimeGhost* portal = App.SpawnTimeGhost(2, 0, D3DXVECTOR3(5, 0, 6), 1.0f, 2.0f, false);
    ASSERT_NE(portal, nullptr);
    // 301 - 300: the price is taken exactly once.
    EXPECT_EQ(player.m_iMinerals, 1);
    EXPECT_EQ(portal->m_iKind, 2);
    // A portal spawned locally is authoritative; the one made from a peer's message further down
    // is not.
    EXPECT_TRUE(portal->m_bAuthoritative);
    EXPECT_TRUE(IsRunning(portal));
}

TEST_F(EffectSpawnTest, RunningMissionIsToldOfEachOpenedPortal) {
    AddUpgrade(7, 300, 10.0f);
    Process.m_Players[1]->m_iMinerals = 10;
    App.SpawnTimeGhost(3, 0, D3DXVECTOR3(1, 2, 3), 0.0f, 0.0f, true); // no mission: no one told
    // Constructing the mission is enough for it to be told of portals; nothing here hands it to
    // the application.
    PortalWatch mission;
    // The last argument turns off sending to the peer, yet the mission must still be told.
    App.SpawnTimeGhost(4, 1, D3DXVECTOR3(7, 8, 9), 0.5f, 3000.0f, true, false);
    // Player 1 has 10 minerals against a price of 300, so this portal is refused and must not
    // appear among the calls.
    EXPECT_EQ(App.SpawnTimeGhost(2, 1, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, false), nullptr);
    ASSERT_EQ(mission.Calls.size(), 1u); // a refused portal is not told
    EXPECT_EQ(mission.Calls[0].Kind, 4);
    EXPECT_EQ(mission.Calls[0].Player, 1);
    EXPECT_EQ(mission.Calls[0].Position, D3DXVECTOR3(7, 8, 9));
}

TEST_F(EffectSpawnTest, TimeGhostIsFreeWhenAskedOrWithoutUpgrade) {
    AddUpgrade(7, 300, 10.0f);
    BLPlayer& player = *Process.m_Players[0];
    player.m_iMinerals = 10;
    // The last argument makes the portal free, so 10 minerals do not stand in its way.
    EXPECT_NE(App.SpawnTimeGhost(2, 0, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, true), nullptr);
    // Kind 3 looks for upgrade type 8, and only type 7 is registered. With no price to be found
    // the portal opens and nothing is charged.
    EXPECT_NE(App.SpawnTimeGhost(3, 0, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, false), nullptr);
    EXPECT_EQ(player.m_iMinerals, 10);
}

TEST_F(EffectSpawnTest, UpgradeForKindCoversTheSixKindsOnly) {
    for (int type = 5; type <= 10; ++type)
        AddUpgrade(type, type, 0.0f);
    for (int kind = 0; kind < 6; ++kind) {
        const BLUpgrade* upgrade = BLTimeGhost::GetUpgradeForKind(kind);
        ASSERT_NE(upgrade, nullptr) << kind;
        // Kind and type differ by 5: kind 0 finds type 5 and kind 5 finds type 10. The kinds on
        // either side, -1 and 6, must give null.
        EXPECT_EQ(upgrade->Type, kind + 5);
    }
    EXPECT_EQ(BLTimeGhost::GetUpgradeForKind(6), nullptr);
    EXPECT_EQ(BLTimeGhost::GetUpgradeForKind(-1), nullptr);
}

TEST_F(EffectSpawnTest, ExplosionWaveDispelsTimeEffectsAround) {
    // The wave below has radius 100 and starts at the origin. A zone centred 1550 away is closed
    // by it and one at 1700 is not, so a zone is reached from much farther off than a portal.
    BLStopTime* farZone = StartZone(D3DXVECTOR3(1550, 0, 0), 500, 500);
    BLStopTime* tooFar = StartZone(D3DXVECTOR3(0, 0, 1700), 500, 500);
    // The portals lie 150 and 50 from the centre, on either side of the wave's radius of 100.
    BLTimeGhost* farPortal = App.SpawnTimeGhost(0, 0, D3DXVECTOR3(150, 0, 0), 0, 0, true);
    BLTimeGhost* nearPortal = App.SpawnTimeGhost(0, 0, D3DXVECTOR3(0, 0, 50), 0, 0, true);
    Summoned ordinary, draining;
    CostSummoned costly;
    // The three units stand at the same spot inside the wave, so only their nature decides: a
    // negative mana regeneration or the SECostUnit base makes a unit expire, and an ordinary one
    // stays.
    draining.m_fManaRegenSpeed = -1.0f;
    // The cast gives the list one element type; without it the compiler could not deduce a type
    // from Summoned* and CostSummoned* together.
    for (Summoned* unit : {&ordinary, &draining, static_cast<Summoned*>(&costly)}) {
        unit->SetPosition(D3DXVECTOR3(0, 0, 60));
        App.m_Units.push_back(unit);
    }

    App.SpawnExplosionWave(D3DXVECTOR3(0, 0, 0), 100.0f);
    // These units live on the stack, so the application must let go of them before the test
    // returns.
    App.m_Units.clear();

    EXPECT_EQ(farZone->m_iState, BLStopTime::Closing);
    EXPECT_NE(tooFar->m_iState, BLStopTime::Closing);
    EXPECT_FALSE(farPortal->IsClosing());
    EXPECT_TRUE(nearPortal->IsClosing());
    EXPECT_EQ(ordinary.Expired, 0);
    EXPECT_EQ(draining.Expired, 1);
    EXPECT_EQ(costly.Expired, 1);
    ASSERT_EQ(App.m_SpaceWarps.size(), 1u);
    // The wave's warp stands 100 above its centre. That is not the wave's radius: with radius 50
    // in the message test the height still rises by 100, from 2 to 102.
    EXPECT_EQ(App.m_SpaceWarps.front()->m_vPosition, D3DXVECTOR3(0, 100, 0));
    EXPECT_EQ(App.m_SpaceWarps.front()->m_vScale, D3DXVECTOR3(4, 4, 4));
}

TEST_F(EffectSpawnTest, NapalmPointerOnlyForFiresWithoutEnd) {
    // With a duration of 5 the caller gets null, since such a fire ends by itself and a kept
    // pointer would dangle. With 0 the caller gets the fire and has to delete it.
    EXPECT_EQ(App.SpawnNapalm(D3DXVECTOR3(0, 0, 0), 100, 5), nullptr);
    BLNapalm* fire = App.SpawnNapalm(D3DXVECTOR3(0, 0, 0), 100, 0);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->m_fRadius, 100.0f);
    delete fire;
}

TEST_F(EffectSpawnTest, SpawnersSendTheirBytesInANetworkGame) {
    HostWithPeer();
    const D3DXVECTOR3 at(1, 2, 3);
    App.SpawnExplosionWave(at, 50.0f);
    App.SpawnTimeGhost(4, 1, at, 0.5f, 3000.0f, true);
    App.SpawnStopTime(at, 1500.0f, 1000.0f);
    App.SpawnProtectionShield(at, 2000.0f, 1000.0f, 10.0f, 1);
    App.SpawnProtectionShield(at, 2000.0f, 1000.0f, 10.0f, 9); // no player 9
    App.SpawnTimeReturn(1, at);
    // Six calls give seven messages, because the wave first sends its warp (128) and then itself
    // (176). The shield asked for with player 9 goes out with 2 in its player field.
    const std::vector<std::vector<std::uint8_t>> expected = {
        Bytes(128).V(1, 102, 3).V(0, 0, 0).V(4, 4, 4).m_Data,
        Bytes(176).V(1, 2, 3).F(50).m_Data,
        Bytes(178).I(4).I(1).V(1, 2, 3).F(0.5f).F(3000).m_Data,
        Bytes(179).V(1, 2, 3).F(1500).F(1000).m_Data,
        Bytes(180).V(1, 2, 3).F(2000).F(1000).F(10).I(1).m_Data,
        Bytes(180).V(1, 2, 3).F(2000).F(1000).F(10).I(2).m_Data,
        Bytes(181).V(1, 2, 3).I(1).m_Data,
    };
    EXPECT_EQ(Sent(), expected);
}

TEST_F(EffectSpawnTest, NothingIsSentWithoutReplicateOrNetwork) {
    const D3DXVECTOR3 at(1, 2, 3);
    // Every spawner is called with the same flag, so that each of the two conditions for sending
    // can be taken away on its own.
    auto spawnAll = [&](bool replicate) {
        App.SpawnExplosionWave(at, 50.0f, replicate);
        App.SpawnTimeGhost(4, 1, at, 0.5f, 3000.0f, true, replicate);
        App.SpawnStopTime(at, 1500.0f, 1000.0f, replicate);
        App.SpawnProtectionShield(at, 2000.0f, 1000.0f, 10.0f, 1, replicate);
        App.SpawnTimeReturn(1, at, replicate);
    };
    // Replication is asked for but there is no network; the second call has a host with a peer but
    // does not ask. Neither may send anything.
    spawnAll(true); // single play
    HostWithPeer();
    spawnAll(false);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(BLNetPacketPools::Client().Messages(BLNetPacketPools::ReliableFrame).empty());
}

TEST_F(EffectSpawnTest, TimeReturnTakesTheSidesUnitAndClearsTheFlag) {
    Process.m_Players[0]->m_bTimeReturnAvailable = true;
    App.SpawnTimeReturn(0, D3DXVECTOR3(0, 0, 0));
    App.SpawnTimeReturn(1, D3DXVECTOR3(0, 0, 0));
    const std::vector<BLTimeReturn*> portals = Running<BLTimeReturn>();
    ASSERT_EQ(portals.size(), 2u);
    // Player 0 is on side 1 and gets unit type 4; player 1 is on side 0 and gets 38.
    EXPECT_EQ(portals[0]->m_iUnitType, 4);
    EXPECT_EQ(portals[1]->m_iUnitType, 38);
    for (BLTimeReturn* portal : portals) {
        EXPECT_EQ(portal->m_iPlayer, 0);
        // The direction is drawn at random, so only its range of one full turn can be checked.
        EXPECT_GE(portal->m_fDirection, 0.0f);
        EXPECT_LE(portal->m_fDirection, 2.0f * D3DX_PI);
    }
    EXPECT_FALSE(Process.m_Players[0]->m_bTimeReturnAvailable);
}

// With no animator (no level to show them in) nothing would ever run or free
// a shield or a portal: none is made, while the caster's flag still goes.
TEST_F(EffectSpawnTest, WithoutAnAnimatorNoShieldOrPortalIsMade) {
    Process.m_Players[0]->m_bTimeReturnAvailable = true;
    // The shield list is static, so the test compares its size before and after instead of
    // expecting it to be empty.
    const std::size_t shields = BLProtectionShield::s_Shields.size();
    BLAnimator* const animator = g_pBLAnimator;
    // Only the global pointer is taken away. The fixture's animator still exists and can be asked
    // afterwards what it runs, and the pointer is put back before the checks.
    g_pBLAnimator = nullptr;
    App.SpawnProtectionShield(D3DXVECTOR3(0, 0, 0), 2000.0f, 500.0f, 10.0f, 1);
    App.SpawnTimeReturn(0, D3DXVECTOR3(0, 0, 0));
    g_pBLAnimator = animator;
    EXPECT_EQ(BLProtectionShield::s_Shields.size(), shields);
    EXPECT_TRUE(Running<BLProtectionShield>().empty());
    EXPECT_TRUE(Running<BLTimeReturn>().empty());
    EXPECT_FALSE(Process.m_Players[0]->m_bTimeReturnAvailable);
}

TEST_F(EffectSpawnTest, ShieldIsScaledFromItsSize) {
    App.SpawnProtectionShield(D3DXVECTOR3(0, 0, 0), 2000.0f, 500.0f, 10.0f, 1);
    const std::vector<BLProtectionShield*> shields = Running<BLProtectionShield>();
    ASSERT_EQ(shields.size(), 1u);
    // Sizes are divided by 1000: 2000 across gives 2.0 in x and z, and a height of 500 gives 0.5
    // in y.
    EXPECT_EQ(shields[0]->m_vScale, D3DXVECTOR3(2.0f, 0.5f, 2.0f));
    EXPECT_EQ(shields[0]->m_iPlayer, 1);
}

TEST_F(EffectSpawnTest, PeerMessagesRunTheirSpawnerWithoutEchoOrPayment) {
    HostWithPeer();
    // Type 9 is the upgrade for kind 4, the portal in the messages below. Player 1 has no minerals
    // to pay its 300, so the portal opens only if a peer's message is run free of charge.
    AddUpgrade(9, 300, 10.0f);
    Process.m_Players[1]->m_iMinerals = 0;
    const std::vector<std::vector<std::uint8_t>> messages = {
        Bytes(128).V(1, 2, 3).V(0, 0, 0).V(4, 4, 4).m_Data,
        Bytes(176).V(1, 2, 3).F(50).m_Data,
        Bytes(178).I(4).I(1).V(1, 2, 3).F(0.5f).F(3000).m_Data,
        Bytes(179).V(1, 2, 3).F(1500).F(1000).m_Data,
        Bytes(180).V(1, 2, 3).F(2000).F(1000).F(10).I(1).m_Data,
        Bytes(181).V(1, 2, 3).I(1).m_Data,
    };
    for (const auto& message : messages)
        EXPECT_TRUE(App.HandleEffectMessage(message.data(), message.size())) << int(message[0]);
    // Running a peer's message must send nothing back, or the two machines would pass the same
    // effect to and fro without end.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(App.m_SpaceWarps.size(), 2u); // its own and the wave's
    const std::vector<BLTimeGhost*> portals = Running<BLTimeGhost>();
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_FALSE(portals[0]->m_bAuthoritative);
    EXPECT_EQ(portals[0]->m_iPlayer, 1);
    EXPECT_EQ(Process.m_Players[1]->m_iMinerals, 0);
    EXPECT_EQ(App.m_StopTimeZones.size(), 1u);
    EXPECT_EQ(Running<BLProtectionShield>().size(), 1u);
    EXPECT_EQ(Running<BLTimeReturn>().size(), 1u);
}

TEST_F(EffectSpawnTest, HostilePeerMessagesAreDropped) {
    HostWithPeer(); // the peer is network player 1
    // A NaN compares false with every bound, so a check such as "greater than the maximum" lets it
    // through; it needs a test of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Sizes count as well as values: a wave message is 1 + 12 + 4 = 17 bytes, so the short case
    // has 13 and the long one 21. The other cases have a full layout but an id, kind, player or
    // number that must be refused.
    const struct {
        const char* What;
        std::vector<std::uint8_t> Data;
    } cases[] = {
        {"empty", {}},
        {"unknown id", Bytes(177).V(0, 0, 0).m_Data},
        {"short", Bytes(176).V(0, 0, 0).m_Data},
        {"long", Bytes(176).V(0, 0, 0).F(10).F(1).m_Data},
        {"kind 6", Bytes(178).I(6).I(1).V(0, 0, 0).F(0).F(0).m_Data},
        {"kind -1", Bytes(178).I(-1).I(1).V(0, 0, 0).F(0).F(0).m_Data},
        {"ghost of our player", Bytes(178).I(0).I(0).V(0, 0, 0).F(0).F(0).m_Data},
        {"ghost of nobody", Bytes(178).I(0).I(2).V(0, 0, 0).F(0).F(0).m_Data},
        {"nan position", Bytes(176).V(nan, 0, 0).F(10).m_Data},
        {"infinite position", Bytes(179).V(0, inf, 0).F(10).F(10).m_Data},
        {"huge wave", Bytes(176).V(0, 0, 0).F(1.0e9f).m_Data},
        {"negative wave", Bytes(176).V(0, 0, 0).F(-1).m_Data},
        {"huge zone", Bytes(179).V(0, 0, 0).F(1.0e6f).F(100).m_Data},
        {"nan zone height", Bytes(179).V(0, 0, 0).F(100).F(nan).m_Data},
        {"huge shield", Bytes(180).V(0, 0, 0).F(1.0e7f).F(10).F(10).I(1).m_Data},
        {"endless shield", Bytes(180).V(0, 0, 0).F(100).F(10).F(1.0e6f).I(1).m_Data},
        {"shield of our player", Bytes(180).V(0, 0, 0).F(100).F(10).F(5).I(0).m_Data},
        {"return of our player", Bytes(181).V(0, 0, 0).I(0).m_Data},
        {"huge warp", Bytes(128).V(0, 0, 0).V(0, 0, 0).V(1000, 4, 4).m_Data},
        {"nan warp turn", Bytes(128).V(0, 0, 0).V(nan, 0, 0).V(4, 4, 4).m_Data},
        {"huge spread", Bytes(178).I(0).I(1).V(0, 0, 0).F(0).F(1.0e9f).m_Data},
    };
    // The empty case may pass a null pointer with size 0, so the size has to be looked at before
    // the id byte is read.
    for (const auto& c : cases)
        EXPECT_FALSE(App.HandleEffectMessage(c.Data.data(), c.Data.size())) << c.What;
    // A dropped message must leave nothing half made: no warp, no zone and no running object.
    EXPECT_TRUE(App.m_SpaceWarps.empty());
    EXPECT_TRUE(App.m_StopTimeZones.empty());
    EXPECT_TRUE(Animator.m_Running.empty());
}

TEST_F(EffectSpawnTest, ClientTakesTheHostsPlayerAsPeer) {
    // Mode 2 is the client, where the roles turn round: the peer is player 0, so a message naming
    // player 1 speaks for our own player and is refused.
    App.BLNetMode = 2;
    const auto mine = Bytes(181).V(0, 0, 0).I(1).m_Data;
    const auto peers = Bytes(181).V(0, 0, 0).I(0).m_Data;
    EXPECT_FALSE(App.HandleEffectMessage(mine.data(), mine.size()));
    EXPECT_TRUE(App.HandleEffectMessage(peers.data(), peers.size()));
}

TEST_F(EffectSpawnTest, OnlyTheHostSendsWarpsAndNotThePeersBack) {
    // Warps go out from the host alone, so a client's pool stays empty even though nothing in the
    // call turns sending off.
    App.BLNetMode = 2;
    App.SpawnSpaceWarp(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    EXPECT_TRUE(BLNetPacketPools::Client().Messages(BLNetPacketPools::ReliableFrame).empty());
    App.BLNetMode = 1; // no peer yet
    App.SpawnSpaceWarp(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    EXPECT_TRUE(Sent().empty());
    // The same call as before now sends one message; only the peer id has changed.
    Server.m_iRemotePeerId = 3;
    App.SpawnSpaceWarp(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(Sent().size(), 1u);
}

// The logic core of the ability orders: an open map 12,800 units wide, and
// the air strikes it is asked for noted instead of flown.
class StrikeLog : public BLAI {
public:
    struct Strike {
        BLPlayer* Player;
        D3DXVECTOR3 Target;
        float Spread;
        int Count;
    };
    StrikeLog() {
        // 128 cells over 12,800 units make a cell 100 units wide. The map is opened and sized
        // before the path finder is attached to it and builds its grids.
        m_pWalkableMap->CreateOpen(128);
        m_pWalkableMap->SetTerrainExtent(12800.0f, 12800.0f);
        m_pPathFinder->AttachMap(m_pWalkableMap.get());
        m_pPathFinder->BuildGrids();
        m_pPathFinder->PrepareMarkGrids();
        BLPathFinder::Instance = m_pPathFinder.get();
    }
    // The static Instance points into this object's own path finder, so it is cleared before the
    // base frees that.
    ~StrikeLog() override { BLPathFinder::Instance = nullptr; }
    // Replaces the launch with a note of its arguments, so no aircraft are needed and the test can
    // compare target, spread and count exactly.
    void LaunchAirStrike(BLPlayer* player, const D3DXVECTOR3& target, float spread,
                         int count) override {
        Strikes.push_back({player, target, spread, count});
    }
    std::vector<Strike> Strikes;
};

// Every ability a click fires on the host: the minerals it takes, the
// cooldown slot it restarts from its upgrade, what it makes and the bytes it
// sends to the peer; with its slot still cooling down it does nothing.
TEST_F(EffectSpawnTest, EveryAbilityOrderTakesItsUpgradeRestartsItsSlotAndSendsItsBytes) {
    HostWithPeer();
    StrikeLog ai;
    const std::int32_t fog = g_GameSettings.FogOfWarEnabled;
    g_GameSettings.FogOfWarEnabled = 0;
    BLTerrain terrain;
    // Upgrade u: cost 10 u, price 100 u, cooldown u + 0.5 s.
    for (int type : {3, 5, 6, 7, 8, 9, 10, 14, 15}) {
        // Cost, price and cooldown differ for each type, so charging the wrong field or the wrong
        // upgrade shows. Type 3 has cost 30, price 300 and cooldown 3.5.
        auto upgrade = std::make_unique<BLUpgrade>();
        upgrade->Type = type;
        upgrade->Cost = 10 * type;
        upgrade->Price = 100 * type;
        upgrade->Cooldown = static_cast<float>(type) + 0.5f;
        Upgrades.m_Upgrades.push_back(std::move(upgrade));
    }
    BLPlayer& player = *Process.m_Players[0];
    const D3DXVECTOR3 point(6400.0f, 0.0f, 6400.0f);
    constexpr float Random = -1.0f; // a turn drawn from the engine's generator
    // One row for each command mode: the slot and upgrade it uses, what it takes and what it
    // causes. The air strike in mode 5 takes its upgrade's price (300 for type 3), the portals
    // take their cost (50 for type 5), and modes 15 and 16 take nothing.
    const struct {
        int Mode, Slot, Upgrade, Taken;
        int Strikes;
        int Kind; // the portal's kind, -1 for none
        float Direction, Spread;
        bool Reveals;
        std::vector<int> Messages;
    } cases[] = {
        {5, 0, 3, 300, 1, -1, 0.0f, 0.0f, false, {}},
        {8, 1, 5, 50, 0, 0, Random, 0.0f, false, {178}},
        {9, 2, 6, 60, 0, 1, Random, 0.0f, false, {178}},
        {10, 3, 7, 70, 0, 2, Random, 0.0f, false, {178}},
        {11, 4, 8, 80, 0, 3, Random, 0.0f, false, {178}},
        {12, 5, 9, 90, 0, 4, 0.0f, 3000.0f, false, {178}},
        {13, 6, 10, 100, 0, 5, Random, 0.0f, false, {178}},
        {15, 7, 14, 0, 0, -1, 0.0f, 0.0f, true, {}},
        {16, 8, 15, 0, 0, -1, 0.0f, 0.0f, false, {128, 176}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        // The cooling pass comes first and must change nothing but the command mode; the second
        // pass, with the slot at 0, then has to do all of the row's work.
        for (const bool cooling : {true, false}) {
            // Each pass starts from empty lists, pools and notes, so the counts below belong to
            // this one order.
            Animator.Clear();
            for (BLSpaceWarpFX* warp : App.m_SpaceWarps) {
                Animator.RemoveObject(warp);
                delete warp;
            }
            App.m_SpaceWarps.clear();
            BLNetPacketPools::Host().Clear();
            ai.Strikes.clear();
            terrain.m_RevealedAreas.clear();
            for (float& cooldown : player.m_SpecAbilityCooldown)
                cooldown = 0.0f;
            player.m_SpecAbilityCooldown[c.Slot] = cooling ? 0.25f : 0.0f;
            player.SetMinerals(5000);
            player.m_iCommandMode = static_cast<BLCommandMode>(c.Mode);
            player.m_vOrderPoint = point;
            player.m_bOrderPending = true;
            player.m_bOrdersChanged = true;
            // Rewinds the generator, draws the number the order is going to draw, and rewinds
            // again. The portal's random direction can then be compared exactly, as long as the
            // order makes no other draw before it.
            Zelkor::ZK.Math.SetRandPosition(0);
            const float drawn = Zelkor::ZK.Math.GetRandomMinMax(0.0f, 6.2831855f);
            Zelkor::ZK.Math.SetRandPosition(0);
            // Carries out the pending order set up above; everything checked from here on comes
            // from this call.
            player.UpdateSendedUnits();

            // The command mode returns to 0 in both passes, so an order that was refused does not
            // stay armed.
            EXPECT_EQ(ToInt(player.m_iCommandMode), 0);
            const std::vector<BLTimeGhost*> portals = Running<BLTimeGhost>();
            if (cooling) {
                EXPECT_EQ(player.m_SpecAbilityCooldown[c.Slot], 0.25f);
                EXPECT_EQ(player.GetMinerals(), 5000);
                EXPECT_TRUE(ai.Strikes.empty());
                EXPECT_TRUE(portals.empty());
                EXPECT_TRUE(terrain.m_RevealedAreas.empty());
                EXPECT_TRUE(Sent().empty());
                continue;
            }
            // Only the ability's own slot restarts, at its upgrade's cooldown: mode 5 leaves 3.5
            // in slot 0 and 0 in all the others.
            for (int slot = 0; slot < BLPlayer::NumCooldowns; ++slot)
                EXPECT_EQ(player.m_SpecAbilityCooldown[slot],
                          slot == c.Slot ? static_cast<float>(c.Upgrade) + 0.5f : 0.0f)
                    << slot;
            // For mode 5 that is 5000 - 300 = 4700, and for mode 8 it is 5000 - 50 = 4950.
            EXPECT_EQ(player.GetMinerals(), 5000 - c.Taken);
            ASSERT_EQ(ai.Strikes.size(), static_cast<std::size_t>(c.Strikes));
            for (const StrikeLog::Strike& strike : ai.Strikes) {
                EXPECT_EQ(strike.Player, &player);
                EXPECT_EQ(strike.Target, point);
                EXPECT_EQ(strike.Spread, 2000.0f);
                EXPECT_EQ(strike.Count, 8);
            }
            const float direction = c.Direction == Random ? drawn : c.Direction;
            // The count is asserted, not merely expected, because the lines below read portals[0].
            ASSERT_EQ(portals.size(), c.Kind < 0 ? 0u : 1u);
            if (c.Kind >= 0) {
                EXPECT_EQ(portals[0]->m_iKind, c.Kind);
                EXPECT_EQ(portals[0]->m_iPlayer, 0);
                EXPECT_EQ(portals[0]->m_fDirection, direction);
                EXPECT_EQ(portals[0]->m_fSpread, c.Spread);
            }
            ASSERT_EQ(terrain.m_RevealedAreas.size(), c.Reveals ? 1u : 0u);
            if (c.Reveals) {
                const BLRevealedArea& area = terrain.m_RevealedAreas[0];
                EXPECT_EQ(area.x, point.x);
                EXPECT_EQ(area.z, point.z);
                EXPECT_EQ(area.fRadius, 5000.0f);
                EXPECT_EQ(area.fTime, 5.0f);
            }
            // The bytes are rebuilt from the row's ids in their order; mode 16 gives the warp
            // (128) and then the wave (176), as SpawnExplosionWave sends them.
            std::vector<std::vector<std::uint8_t>> expected;
            for (int id : c.Messages) {
                if (id == 178)
                    expected.push_back(Bytes(178)
                                           .I(c.Kind)
                                           .I(0)
                                           .V(point.x, point.y, point.z)
                                           .F(direction)
                                           .F(c.Spread)
                                           .m_Data);
                // The order point lies at height 0, so the warp's lift of 100 is its whole y.
                if (id == 128)
                    expected.push_back(
                        Bytes(128).V(point.x, 100.0f, point.z).V(0, 0, 0).V(4, 4, 4).m_Data);
                if (id == 176)
                    expected.push_back(Bytes(176).V(point.x, point.y, point.z).F(2000).m_Data);
            }
            EXPECT_EQ(Sent(), expected);
        }
    }
    player.m_SelectedUnits.clear();
    // The settings are global and outlive the test, so the fog switch goes back to what it was.
    g_GameSettings.FogOfWarEnabled = fog;
}

} // namespace

} // namespace EffectSpawnTestFile
