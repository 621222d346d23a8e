// The unit core: creation through the factory, the messages a unit queues for
// the network peer (as bytes), the per-frame update, ownership and the push,
// and its leaving the game interface when it dies or is deleted.
#include <gtest/gtest.h>

#include <algorithm>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Types/SE_CostUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

using UnitWorld::Fatal;
using UnitWorld::Fatals;

class UnitTest : public UnitWorld::Fixture {
protected:
    UnitTest() { LoadTemplates(); }
    // A unit of the type made by the factory and placed in the unit list.
    BLUnit* Make(int type, int player = -1, bool quiet = true) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, quiet);
        if (unit)
            App.m_Units.push_back(unit);
        return unit;
    }
};

// A unit that notes whether it was network-controllable while being made.
class WatchingUnit : public BLUnit {
public:
    explicit WatchingUnit() { BLUnit::CreateStateMachine(); }
    void SetPlayer(int player) override {
        ControllableWhileMade = IsNetworkControllable();
        BLUnit::SetPlayer(player);
    }
    bool ControllableWhileMade = true;
};

TEST_F(UnitTest, CreateUnitLeavesAnIdleUnitWithTheFlagCleared) {
    BLUnit* unit = Make(0, -1, true);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(App.m_bUnitCreationFlag);
    EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
    EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalCounted);
    EXPECT_EQ(unit->m_fMaxHealth, 120.0f); // the content's rifleman
    EXPECT_FALSE(unit->m_bPrototype);
    EXPECT_TRUE(unit->m_sName.empty());
    // The humans' unit without a player takes player 0; a neutral one keeps none.
    EXPECT_EQ(unit->m_iPlayer, 0);
    EXPECT_EQ(Make(51)->m_iPlayer, -1);
    EXPECT_EQ(Make(30, 0)->m_iPlayer, 0);
    EXPECT_EQ(Make(30)->m_iPlayer, 1);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(UnitTest, TheCreationFlagHoldsBackTheUnitsControl) {
    WatchingUnit unit;
    App.m_bUnitCreationFlag = true;
    EXPECT_FALSE(unit.IsNetworkControllable());
    unit.SetPlayer(0);
    EXPECT_FALSE(unit.ControllableWhileMade);
    App.m_bUnitCreationFlag = false;
    EXPECT_TRUE(unit.IsNetworkControllable());
}

TEST_F(UnitTest, AFailedCreationReportsAndGivesNull) {
    delete g_pBLAllUnits->m_Prototypes[5];
    g_pBLAllUnits->m_Prototypes[5] = nullptr;
    EXPECT_EQ(g_pBLAllUnits->CreateUnit(5, "", -1, false), nullptr);
    EXPECT_FALSE(App.m_bUnitCreationFlag);
    EXPECT_EQ(Fatals(), (std::vector<Fatal>{{"Unit Create failed!!!", "Error"}}));
}

TEST_F(UnitTest, AnnouncementsReachOnlyAConnectedPeer) {
    // No network game, then a network game without a peer: nothing is queued.
    Make(0, -1, false);
    App.BLNetMode = 1;
    Make(0, -1, false);
    EXPECT_TRUE(HostMessages().empty());
    ConnectPeer(1);
    Make(0, -1, true); // quiet: the peer announced it
    EXPECT_TRUE(HostMessages().empty());
    BLUnit* unit = Make(0, -1, false);
    // 87: net id (owner 2, unit, slot), type 0, health 120, MaxHealth 120, mana 100. The
    // creation holds back every other message of the new unit.
    EXPECT_EQ(HostMessages(), (std::vector<std::string>{"57 00 00 00 08 00 00 00 00 00 00 f0 42 "
                                                        "00 00 f0 42 00 00 c8 42"}));
    EXPECT_EQ(unit->GetNetId(), 0x08000000u);
    // A prototype never speaks.
    BLNetPacketPools::Host().Clear();
    g_pBLAllUnits->GetPrototype(0)->AnnounceOnNetwork();
    g_pBLAllUnits->GetPrototype(0)->SetUnitState(BLUnitState::Attack);
    EXPECT_TRUE(HostMessages().empty());
}

TEST_F(UnitTest, StateOwnershipAndManaMessagesAsBytes) {
    ConnectPeer(1);
    BLUnit* unit = Make(0, 0);
    BLNetPacketPools::Host().Clear();
    unit->SetUnitState(BLUnitState::Attack);
    unit->SetUnitState(BLUnitState::None);
    EXPECT_EQ(HostMessages(), (std::vector<std::string>{"84 00 00 00 08 03 00 00 00",
                                                        "84 00 00 00 08 01 00 00 00"}));
    struct Case {
        int Side, Value;
        const char* Bytes;
    };
    const std::vector<Case> cases = {
        {1, 1, "69 00 00 00 08 03 00 00 00"}, {1, 2, "69 00 00 00 08 04 00 00 00"},
        {1, 3, "69 00 00 00 08 01 00 00 00"}, {1, 4, "69 00 00 00 08 02 00 00 00"},
        {2, 3, "69 00 00 00 08 03 00 00 00"}, {2, 4, "69 00 00 00 08 03 00 00 00"},
        {1, 0, "69 00 00 00 08 00 00 00 00"}, {1, 5, "69 00 00 00 08 05 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        BLNetPacketPools::Host().Clear();
        unit->enCombatSide = c.Side;
        unit->SetOwnership(static_cast<BLOwnership>(c.Value), 1);
        EXPECT_EQ(HostMessages(), std::vector<std::string>{c.Bytes});
        EXPECT_EQ(BLNetPacketPools::Host().m_nFlushes, 1);
    }
    unit->enCombatSide = 1;
    BLNetPacketPools::Host().Clear();
    g_pBLAllUnits->GetPrototype(0)->m_fManaRegenSpeed = 2.5f;
    unit->InitFromPrototype(g_pBLAllUnits->GetPrototype(0), BLOwnership::LocalCounted);
    const std::vector<std::string> sent = HostMessages();
    ASSERT_FALSE(sent.empty());
    // 172, 2.5, among the health messages of the copied hit points.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "ac 00 00 00 08 00 00 20 40"), sent.end());
    // Another player's unit is not this machine's to announce.
    BLUnit* theirs = Make(30, 1);
    BLNetPacketPools::Host().Clear();
    theirs->SetUnitState(BLUnitState::Move);
    EXPECT_TRUE(HostMessages().empty());
}

// A unit that dies, or is deleted, leaves the game interface's lists: the HUD
// no longer points at it, and infantry in cover leaves the covered count.
TEST_F(UnitTest, ADyingOrDeletedUnitLeavesTheInterface) {
    BLGameUI ui;
    BLHUDInterface& hud = *ui.m_pHUD;
    BLUnit* dying = Make(0, 0);
    hud.m_pHoveredUnit = dying;
    dying->SetUnitState(BLUnitState::Attack);
    EXPECT_EQ(hud.m_pHoveredUnit, dying);
    dying->SetUnitState(BLUnitState::Die);
    EXPECT_EQ(hud.m_pHoveredUnit, nullptr);

    BLUnit* deleted = g_pBLAllUnits->CreateUnit(0, "", 0, true);
    ASSERT_NE(deleted, nullptr);
    deleted->SetTerrainSpeedFactor(0.5f);
    hud.m_pHoveredUnit = deleted;
    hud.m_iCoveredInfantry = 1;
    delete deleted;
    EXPECT_EQ(hud.m_pHoveredUnit, nullptr);
    EXPECT_EQ(hud.m_iCoveredInfantry, 0);
}

TEST_F(UnitTest, OwnershipCountsFoodOnlyForCountedValues) {
    BLUnit* unit = Make(6, 0); // food 2 in the content
    BLPlayer* player = Process.GetPlayer(0);
    player->m_iFoodUsage = 10; // food use never goes below 0
    struct Step {
        int Value, Force, FoodAfter, Ownership;
    };
    const std::vector<Step> steps = {
        {2, 1, 8, 2}, // counted to not counted
        {2, 0, 8, 2}, // the same value without force: nothing
        {3, 0, 10, 3}, {1, 0, 10, 1}, {4, 0, 8, 4}, {0, 0, 8, 0}, {1, 0, 10, 1},
    };
    for (const Step& step : steps) {
        unit->SetOwnership(static_cast<BLOwnership>(step.Value), step.Force);
        EXPECT_EQ(player->m_iFoodUsage, step.FoodAfter) << step.Value;
        EXPECT_EQ(ToInt(unit->GetOwnership()), step.Ownership);
    }
    // Neutral units and units in a transport count nothing.
    unit->m_bInTransport = true;
    unit->SetOwnership(BLOwnership::LocalUncounted, 1);
    EXPECT_EQ(player->m_iFoodUsage, 10);
    unit->m_bInTransport = false;
    unit->enCombatSide = 2;
    unit->SetOwnership(BLOwnership::LocalCounted, 1);
    EXPECT_EQ(player->m_iFoodUsage, 10);
    ASSERT_NE(unit->m_pModel, nullptr);
    EXPECT_EQ(unit->m_pModel->m_SelectionColor[1], 255); // neutral: (255, 255, 255, 0)
    EXPECT_EQ(unit->m_pModel->m_SelectionColor[3], 0);
}

TEST_F(UnitTest, OwnershipFromOutsideThePlayAsksForAPush) {
    BLUnit* infantry = Make(0, 0);
    infantry->m_iFootprintRadius = 0;
    infantry->SetOwnership(BLOwnership::Outside, 1);
    infantry->m_bPushRequest = false;
    infantry->SetOwnership(BLOwnership::LocalCounted, 1);
    EXPECT_TRUE(infantry->m_bPushRequest);
    BLUnit* train = Make(52);
    train->SetOwnership(BLOwnership::Outside, 1);
    train->SetOwnership(BLOwnership::LocalCounted, 1);
    EXPECT_FALSE(train->m_bPushRequest);
    BLUnit* building = Make(18, 0);
    building->SetOwnership(BLOwnership::Outside, 1);
    building->SetOwnership(BLOwnership::LocalCounted, 1);
    EXPECT_FALSE(building->m_bPushRequest);
}

// ---- The per-frame update ----

// A logic core whose walkable-point search answers the origin: no room anywhere.
class CrowdedLogic : public BLAI {
public:
    D3DXVECTOR3 GetWalkablePointWithColl(BLUnit*, const D3DXVECTOR3&, bool) override {
        return D3DXVECTOR3(0, 0, 0);
    }
};

// A push that finds no room is logged, and the unit lives on where it stood:
// a level's unit must not die unseen at its first frame.
TEST_F(UnitTest, AFailedPushLogsAndKeepsTheUnitWhereItStood) {
    CrowdedLogic logic;
    BLUnit* unit = Make(0, 0);
    unit->SetPosition(D3DXVECTOR3(1, 2, 3));
    unit->m_bPushRequest = unit->m_bPlaced = true;
    Clock(1, 0);
    unit->Update(1);
    EXPECT_TRUE(unit->IsTargetable());
    EXPECT_EQ(unit->m_iDeadState, 0);
    EXPECT_FALSE(unit->m_bPushRequest);
    EXPECT_EQ(unit->GetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_NE(MainLog().find("Attempt to push unit m_id=" + unit->GetIdString() +
                             " of class=RussianInfantry from position 1,2,3: no free walkable "
                             "point, the unit stays there"),
              std::string::npos);
}

TEST_F(UnitTest, APushMovesTheUnitToTheFreePoint) {
    BLAI logic; // answers the point itself
    BLUnit* unit = Make(6, 0);
    unit->SetPosition(D3DXVECTOR3(5, 0, 5));
    unit->m_bPushRequest = unit->m_bPlaced = true;
    unit->Update(1);
    EXPECT_TRUE(unit->IsTargetable());
    EXPECT_EQ(unit->GetPosition(), D3DXVECTOR3(5, 0, 5));
}

TEST_F(UnitTest, StasisAndHidingStopTheMachine) {
    Clock(60, 0);
    struct Case {
        const char* Name;
        bool Dead, Stasis, Hidden;
        bool MachineRuns, StasisAfter;
    };
    const std::vector<Case> cases = {
        {"alive", false, false, false, true, false},
        {"alive in stasis", false, true, false, false, true},
        {"alive and hidden", false, false, true, false, false},
        {"dead in stasis leaves it", true, true, false, true, false},
        {"dead and hidden", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLUnit* unit = Make(0, 0);
        // Idle's start sets the unit state: 99 stays when the machine did not run.
        unit->m_iUnitState = static_cast<BLUnitState>(99);
        unit->SetDead(c.Dead ? 1 : 0);
        unit->m_iStasisState = c.Stasis ? 1 : 0;
        unit->m_bHidden = c.Hidden;
        // Hidden otherwise than by a shield: the shield test, with no shield
        // about, would show it again first.
        unit->m_bShieldHide = false;
        unit->Update(60);
        EXPECT_EQ(unit->m_iUnitState != static_cast<BLUnitState>(99), c.MachineRuns);
        EXPECT_EQ(unit->IsInStasis(), c.StasisAfter);
    }
}

TEST_F(UnitTest, TheStartDelayLetsAMovingUnitGo) {
    Clock(60, 0);
    struct Case {
        BLUnitState UnitState;
        int MoveType;
        float Delay;
        bool Stasis;
        float DelayAfter;
        int MoveTypeAfter;
    };
    const std::vector<Case> cases = {
        {BLUnitState::Move, 0, 0.5f, false, -0.5f, 1},
        {BLUnitState::Move, 0, 1.5f, false, 0.5f, 0},
        {BLUnitState::Attack, 0, 0.5f, false, -0.5f, 0},
        {BLUnitState::Move, 2, 0.5f, false, -0.5f, 2},
        {BLUnitState::Move, 0, 0.5f, true, 0.5f, 0},
    };
    for (const Case& c : cases) {
        BLUnit unit; // no machine: only the core's steps run
        unit.m_iActiveState = 1;
        unit.m_iUnitState = c.UnitState;
        unit.m_iMoveType = c.MoveType;
        unit.m_fStartDelay = c.Delay;
        unit.m_iStasisState = c.Stasis ? 1 : 0;
        unit.Update(60);
        EXPECT_FLOAT_EQ(unit.m_fStartDelay, c.DelayAfter);
        EXPECT_EQ(unit.m_iMoveType, c.MoveTypeAfter);
    }
}

TEST_F(UnitTest, ManaRegeneratesToAHundredAndDrainsToExpiry) {
    Clock(60, 0);
    struct Case {
        const char* Name;
        int Type;
        float Mana, Speed, ManaAfter;
        bool Alive;
    };
    const std::vector<Case> cases = {
        {"regeneration stops at 100", 0, 99.0f, 5.0f, 100.0f, true},
        {"regeneration", 0, 50.0f, 5.0f, 55.0f, true},
        {"drain", 0, 50.0f, -5.0f, 45.0f, true},
        // Expiry empties the mana and starts the fade that kills the unit.
        {"drain to expiry", 0, 3.0f, -5.0f, 0.0f, true},
        {"a cost unit never expires", 16, 3.0f, -5.0f, 3.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLUnit* unit = Make(c.Type, 0);
        unit->m_fCurrentMana = c.Mana;
        unit->m_fManaRegenSpeed = c.Speed;
        unit->Update(60);
        EXPECT_FLOAT_EQ(unit->m_fCurrentMana, c.ManaAfter);
        EXPECT_EQ(unit->IsTargetable(), c.Alive);
    }
    EXPECT_NE(dynamic_cast<SECostUnit*>(Make(16)), nullptr);
}

TEST_F(UnitTest, HealthRegeneratesInSinglePlayerIdleUnits) {
    Clock(60, 0); // one second
    struct Case {
        const char* Name;
        int Type, NetMode;
        BLUnitState UnitState;
        int Ownership;
        float HealthAfter; // of MaxHealth 100, health 50
    };
    const std::vector<Case> cases = {
        {"a hero 5 %", 4, 0, BLUnitState::Idle, 1, 55.0f},
        {"others 2 %", 0, 0, BLUnitState::Idle, 1, 52.0f},
        {"network game", 0, 1, BLUnitState::Idle, 1, 50.0f},
        {"not idle", 0, 0, BLUnitState::Move, 1, 50.0f},
        {"not counted", 0, 0, BLUnitState::Idle, 2, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        App.BLNetMode = c.NetMode;
        BLUnit unit; // no machine: the unit state stays as set
        unit.m_iUnitType = c.Type;
        unit.m_iPlayer = 0;
        unit.m_iActiveState = c.Ownership;
        unit.m_iUnitState = c.UnitState;
        unit.m_fMaxHealth = 100.0f;
        unit.m_fHealth = 50.0f;
        unit.Update(60);
        EXPECT_FLOAT_EQ(unit.m_fHealth, c.HealthAfter);
    }
    App.BLNetMode = 0;
}

TEST_F(UnitTest, AReplicaOnlyFollowsAnEnemyThatStillExists) {
    App.BLNetMode = 2;
    BLUnit* replica = Make(30, 1); // the peer's unit
    BLUnit* enemy = Make(0, 0);
    enemy->SetPosition(D3DXVECTOR3(7, 0, 9));
    replica->SetCurrentEnemy(enemy);
    replica->m_pStateMachine->m_pCurrent->StartPending = true;
    replica->m_iUnitState = static_cast<BLUnitState>(99);
    replica->Update(1);
    EXPECT_EQ(replica->m_vTargetPosition, D3DXVECTOR3(7, 0, 9));
    EXPECT_EQ(replica->m_iUnitState, static_cast<BLUnitState>(99)); // its machine never runs
    // The enemy goes; its load id no longer names it.
    App.m_Units.remove(enemy);
    delete enemy;
    replica->Update(1);
    EXPECT_EQ(replica->GetCurrentEnemy(), nullptr);
    EXPECT_EQ(replica->m_iCurrentEnemyId, -1);
    App.BLNetMode = 0;
}

TEST_F(UnitTest, AReplicaLetsGoOfAGoneEnemyWithoutTouchingIt) {
    // Once the enemy's load id no longer names it, its memory may hold anything:
    // the replica must neither read nor write it when it lets go. The enemy is
    // only unregistered here, so a write would show in its visible bits.
    App.BLNetMode = 2;
    BLUnit* replica = Make(30, 1);
    BLUnit* enemy = Make(0, 0);
    ASSERT_NE(replica, nullptr);
    ASSERT_NE(enemy, nullptr);
    replica->SetCurrentEnemy(enemy);
    replica->Update(1);
    ASSERT_EQ(replica->GetCurrentEnemy(), enemy);
    enemy->m_iVisibleBits = 3;
    enemy->Unregister();
    replica->Update(1);
    EXPECT_EQ(replica->GetCurrentEnemy(), nullptr);
    EXPECT_EQ(replica->m_iCurrentEnemyId, -1);
    EXPECT_EQ(enemy->m_iVisibleBits, 3);
    App.BLNetMode = 0;
}

} // namespace
