// The time-return portal: its schedule, where and how the hero steps out, and
// the copy from the peer that only shows the flash.
#include <memory>
#include <vector>

#include "EffectWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_TimeReturn.h"

namespace TimeReturnTestFile {

namespace {

using EffectWorld::Fixture;

// The type and player of one CreateUnit call.
struct Made {
    int Type = 0, Player = 0;
};

// Notes what the portal asks for and owns the units it hands out, so they stay readable after the
// portal has gone.
class ScriptedUnits : public BLAllUnits {
public:
    BLUnit* CreateUnit(int typeId, const std::string&, int player, bool) override {
        Calls.push_back({typeId, player});
        Units.push_back(std::make_unique<BLUnit>());
        Units.back()->m_iPlayer = player;
        return Units.back().get();
    }
    std::vector<Made> Calls;
    std::vector<std::unique_ptr<BLUnit>> Units;
};

// Answers each request with the same point, which a test sets beforehand, whatever place the
// portal wished for.
class ScriptedAI : public BLAI {
public:
    D3DXVECTOR3 GetWalkablePointWithColl(BLUnit*, const D3DXVECTOR3&, bool) override {
        return Free;
    }
    // The zero vector stands for no walkable point; a test that leaves it so expects the hero at
    // the portal itself.
    D3DXVECTOR3 Free{0.0f, 0.0f, 0.0f};
};

class TimeReturnTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Process.Create(-1); // the players, whose main group the portal fills
        Process.GetPlayer(0)->m_pMainGroup = &Group;
    }
    void TearDown() override {
        // The units are owned by ScriptedUnits, so the application's list must let go of them
        // before those are destroyed.
        App.m_Units.clear();
        Fixture::TearDown();
    }
    // Fills in place, unit type and direction before Start. The portal ends by itself, so a test
    // must not read through the pointer after 3.5 s.
    BLTimeReturn* Open(bool authoritative) {
        auto* portal = new BLTimeReturn(authoritative);
        portal->m_vPosition = D3DXVECTOR3(100.0f, 0.0f, 200.0f);
        portal->m_iUnitType = 4;
        portal->m_fDirection = 0.5f;
        portal->Start();
        return portal;
    }
    // Steps of a quarter second until the game time reaches the seconds.
    void RunTo(float seconds) {
        // A quarter second is exact in binary, so the time lands on 2.75 and 3.0 without drift and
        // the tests can ask at the very step of an event.
        while (Timer.m_fGameTime < seconds)
            Step(0.25f);
    }

    BLGameProcess Process;
    ScriptedUnits Units;
    ScriptedAI AI;
    BLGroup Group;
};

TEST_F(TimeReturnTest, HeroStepsOutAfterThreeSecondsFadingIn) {
    AI.Free = D3DXVECTOR3(130.0f, 0.0f, 210.0f);
    BLTimeReturn* portal = Open(true);
    RunTo(0.5f);
    EXPECT_EQ(portal->m_iState, BLTimeReturn::Growing);
    RunTo(2.0f);
    // By 2 s the ring has its full radius of 450, and the portal then waits until 3 s before it
    // lets the hero out.
    EXPECT_EQ(portal->m_iState, BLTimeReturn::Waiting);
    EXPECT_FLOAT_EQ(portal->m_fRingRadius, 450.0f);
    RunTo(2.75f);
    EXPECT_TRUE(Units.Calls.empty());
    RunTo(3.0f);
    ASSERT_EQ(Units.Calls.size(), 1u);
    EXPECT_EQ(Units.Calls[0].Type, 4);
    BLUnit* hero = Units.Units[0].get();
    // The hero takes the point the AI answered, not the portal's own. He starts with alpha 0 and
    // is entered both in the player's group and in the application's list.
    EXPECT_EQ(hero->GetPosition(), AI.Free);
    EXPECT_EQ(hero->m_fAlpha, 0.0f);
    EXPECT_EQ(Group.m_Units.size(), 1u);
    EXPECT_EQ(App.m_Units.size(), 1u);
    EXPECT_EQ(portal->m_iFlashes, 1);
    RunTo(3.25f);
    // The portal outlasts the hero's arrival: it still runs at 3.25 s and is gone at 3.5 s.
    EXPECT_TRUE(IsRunning(portal));
    RunTo(3.5f);
    EXPECT_FALSE(IsRunning(portal));
}

TEST_F(TimeReturnTest, HeroWithoutWalkablePointStandsAtThePortal) {
    BLTimeReturn* portal = Open(true);
    RunTo(3.0f);
    ASSERT_EQ(Units.Units.size(), 1u);
    // Free was left at zero, so the portal's position is used in its place.
    EXPECT_EQ(Units.Units[0]->GetPosition(), portal->m_vPosition);
}

TEST_F(TimeReturnTest, PeersPortalShowsTheFlashOnly) {
    BLTimeReturn* portal = Open(false);
    RunTo(3.0f);
    // The copy keeps the same timing and flashes once at 3 s, but the factory is not called.
    EXPECT_EQ(portal->m_iFlashes, 1);
    EXPECT_TRUE(Units.Calls.empty());
}

TEST_F(TimeReturnTest, NoDefaultGroupNoHero) {
    Process.GetPlayer(0)->m_pMainGroup = nullptr;
    BLTimeReturn* portal = Open(true);
    RunTo(3.0f);
    // Without a main group the factory is not even asked, and the portal still ends at its usual
    // time.
    EXPECT_TRUE(Units.Calls.empty());
    RunTo(3.5f);
    EXPECT_FALSE(IsRunning(portal));
}

} // namespace

} // namespace TimeReturnTestFile
