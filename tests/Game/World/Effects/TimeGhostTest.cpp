// Time-ghost portals: the release schedule, the kamikaze portal in the sky,
// where the units are sent, and the peer's copies that only show the effect.
#include <cmath>
#include <memory>
#include <vector>

#include "EffectWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

using EffectWorld::Fixture;

// Stands in for the unit factory: it notes each requested type and hands out plain units that it
// keeps owning. The raw pointers stay valid while the vector grows, because each unit has its own
// allocation.
class ScriptedUnits : public BLAllUnits {
public:
    BLUnit* CreateUnit(int typeId, const std::string&, int player, bool) override {
        Types.push_back(typeId);
        Units.push_back(std::make_unique<BLUnit>());
        Units.back()->m_iPlayer = player;
        return Units.back().get();
    }
    std::vector<int> Types;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

// Accepts each wished point as walkable and notes it, so a test can see where the portal wanted
// its units. Sending a unit is counted but moves nothing.
class ScriptedAI : public BLAI {
public:
    D3DXVECTOR3 GetWalkablePointWithColl(BLUnit*, const D3DXVECTOR3& point, bool) override {
        Wishes.push_back(point);
        return point;
    }
    void SendUnitToPoint(BLUnit*, const D3DXVECTOR3&) override { ++Sent; }
    std::vector<D3DXVECTOR3> Wishes;
    int Sent = 0;
};

class TimeGhostTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Process.Create(-1); // the players, whose main group the portal fills
        Process.GetPlayer(0)->m_pMainGroup = &Group;
    }
    void TearDown() override {
        // The units belong to ScriptedUnits, so the application's list is emptied here and they
        // are freed later with the fixture's members.
        App.m_Units.clear();
        // Each projectile is released while the list still names it; DeleteAll follows at the very
        // end, after the base fixture has been taken down.
        for (BLTracerBullet* projectile : App.m_Effects)
            projectile->Release();
        App.m_Effects.clear();
        Fixture::TearDown();
        BLTracerBullet::DeleteAll();
    }
    // Sets kind, place, direction and spread before Start. For kind 4 the position is no longer
    // the given one once this returns, so tests use m_vEndPoint for the place that was ordered.
    BLTimeGhost* Open(int kind, bool authoritative, float direction = 0.0f) {
        auto* portal = new BLTimeGhost(authoritative);
        portal->m_iKind = kind;
        portal->SetPosition(D3DXVECTOR3(1000.0f, 0.0f, 2000.0f));
        portal->m_fDirection = direction;
        portal->m_fSpread = 300.0f;
        portal->Start();
        return portal;
    }
    // Steps of 1/16 s (exact in binary) until the game time reaches the seconds.
    void RunTo(float seconds) {
        // The seconds are absolute game time. The loop stops at the first step that reaches them,
        // so it can overshoot by almost 1/16 s; the tests ask a little before or after an event
        // for that reason.
        while (Timer.m_fGameTime < seconds)
            Step(0.0625f);
    }
    // At that step the ring is full (opening 0.25, growing 38 steps): from
    // then on an interval passes before each unit.
    static constexpr float RingFull = 2.625f + 0.0625f;

    BLGameProcess Process;
    ScriptedUnits Units;
    ScriptedAI AI;
    BLGroup Group;
};

TEST_F(TimeGhostTest, KindThreeReleasesTenThreeSecondsApartThenCloses) {
    BLTimeGhost* portal = Open(3, true);
    RunTo(RingFull + 0.1f);
    EXPECT_EQ(portal->m_iState, BLTimeGhost::Releasing);
    // The first unit also waits a full interval: nothing at 2.9 s, one unit at 3.2 s, nine at 29.9
    // s and the tenth at 30.2 s.
    RunTo(RingFull + 2.9f);
    EXPECT_TRUE(Units.Types.empty());
    RunTo(RingFull + 3.2f);
    ASSERT_EQ(Units.Types.size(), 1u);
    EXPECT_EQ(Units.Types[0], 25);
    RunTo(RingFull + 29.9f);
    EXPECT_EQ(Units.Types.size(), 9u);
    EXPECT_FALSE(portal->IsClosing());
    RunTo(RingFull + 30.2f);
    EXPECT_EQ(Units.Types.size(), 10u);
    // The portal starts closing with its last unit, and little more than half a second later it is
    // no longer running.
    EXPECT_TRUE(portal->IsClosing());
    EXPECT_EQ(Group.m_Units.size(), 10u);
    BLUnit* unit = Units.Units[0].get();
    // Units come out fully transparent and with a negative mana regeneration, so their mana drains
    // instead of filling.
    EXPECT_EQ(unit->m_fAlpha, 0.0f);
    EXPECT_FLOAT_EQ(unit->m_fManaRegenSpeed, -100.0f / 60.0f);
    RunTo(RingFull + 30.8f);
    EXPECT_FALSE(IsRunning(portal));
}

TEST_F(TimeGhostTest, KamikazePortalOpensInTheSkyAndStrikesOncePerSecond) {
    BLTimeGhost* portal = Open(4, true);
    EXPECT_EQ(portal->m_pLightDecal, nullptr);
    // The end point keeps the ordered place while the portal itself moves 2275 up and 3500 back.
    // Direction 0 points along +z, so back means 2000 - 3500 = -1500 in z.
    EXPECT_EQ(portal->m_vEndPoint, D3DXVECTOR3(1000.0f, 0.0f, 2000.0f));
    EXPECT_NEAR(portal->m_vPosition.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(portal->m_vPosition.y, 2275.0f, 1e-3f);
    EXPECT_NEAR(portal->m_vPosition.z, 2000.0f - 3500.0f, 1e-3f);
    RunTo(RingFull + 1.1f);
    // This kind releases a strike each second, ten in all, as projectiles in the application's
    // effect list and not as units from the factory.
    ASSERT_EQ(App.m_Effects.size(), 1u);
    EXPECT_EQ(App.m_Effects.front()->m_iAttackerType, 39);
    EXPECT_TRUE(App.m_Effects.front()->m_bExplodeOnGround);
    RunTo(RingFull + 9.9f);
    EXPECT_EQ(portal->m_iReleased, 9);
    RunTo(RingFull + 10.2f);
    EXPECT_EQ(portal->m_iReleased, 10);
    EXPECT_TRUE(portal->IsClosing());
    EXPECT_TRUE(Units.Types.empty());
}

TEST_F(TimeGhostTest, PeersPortalsMakeNoUnitsAndHarmlessStrikes) {
    BLTimeGhost* troop = Open(0, false);
    BLTimeGhost* strikes = Open(4, false);
    RunTo(RingFull + 3.2f);
    EXPECT_TRUE(Units.Types.empty());
    // The peer's copy still runs its schedule and flashes at a release, though it asks the factory
    // for nothing.
    EXPECT_GE(troop->m_iFlashes, 1);
    // Without this check the loop below would pass on an empty list. The strikes carry type 54
    // here, where the authoritative portal gives them 39.
    ASSERT_FALSE(App.m_Effects.empty());
    for (const BLTracerBullet* strike : App.m_Effects)
        EXPECT_EQ(strike->m_iAttackerType, 54);
    (void)strikes;
}

TEST_F(TimeGhostTest, UnitsAreSentAheadWithinReach) {
    const float direction = 0.7f;
    BLTimeGhost* portal = Open(3, true, direction);
    // Ten units are out by now and the portal is closing but still exists; running much further
    // would delete it before its end point is read below.
    RunTo(RingFull + 30.2f);
    ASSERT_EQ(AI.Wishes.size(), 10u);
    EXPECT_EQ(AI.Sent, 10);
    const D3DXVECTOR3 ahead(std::sin(direction), 0.0f, std::cos(direction));
    for (const D3DXVECTOR3& wish : AI.Wishes) {
        const D3DXVECTOR3 offset = wish - portal->m_vEndPoint;
        EXPECT_LE(D3DXVec3Length(&offset), 2500.0f + 1e-2f);
        // A dot product of zero or more means the wish lies in the half plane ahead of the portal.
        // The small tolerance allows for rounding.
        EXPECT_GE(D3DXVec3Dot(&offset, &ahead), -1e-2f);
    }
}

TEST_F(TimeGhostTest, NoGroupNoUnitButThePortalCounts) {
    Process.GetPlayer(0)->m_pMainGroup = nullptr;
    BLTimeGhost* portal = Open(1, true);
    RunTo(RingFull + 6.2f);
    // Releases count even when no unit can be made, so a portal without a group still reaches its
    // total, two for this kind, and closes.
    EXPECT_EQ(portal->m_iReleased, 2);
    EXPECT_TRUE(Units.Types.empty());
    EXPECT_TRUE(portal->IsClosing());
}

TEST_F(TimeGhostTest, PortalsShareOneSceneTextureObjectWhileAnyLives) {
    // The count is static and may already include other portals, so the test compares with this
    // value instead of zero.
    const int before = BLTimeGhost::s_SceneTexture.References();
    auto* first = new BLTimeGhost(true);
    auto* second = new BLTimeGhost(false);
    EXPECT_EQ(BLTimeGhost::s_SceneTexture.References(), before + 2);
    ASSERT_NE(BLTimeGhost::s_SceneTexture.Texture(), nullptr);
    delete first;
    // The second portal still holds a reference, so the texture object must outlive the first.
    EXPECT_NE(BLTimeGhost::s_SceneTexture.Texture(), nullptr);
    delete second;
    EXPECT_EQ(BLTimeGhost::s_SceneTexture.References(), before);
    if (before == 0) {
        EXPECT_EQ(BLTimeGhost::s_SceneTexture.Texture(), nullptr);
    }
}

} // namespace
