// The Russian rifleman's grenade: when it decides to throw (the player's
// point or its own enemy, the squad leader only, within the radius), the
// throw itself, the cooldown on the game clock and in saved games, and the
// template keys with their defaults and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/Factions/FactionWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "World/Effects/BL_Explosion.h"

namespace {

using Spy = CombatWorld::Spy;

// The grenade's radius and cooldown are static, shared by all riflemen, so a test that changes
// them would also change the tests after it. The initialiser list saves them before the body sets
// known values, and the destructor puts them back.
class RussianInfantryTest : public FactionWorld::Fixture {
protected:
    RussianInfantryTest()
        : SavedRadius(BLRussianInfantry::s_fGrenadeRadius),
          SavedCooldown(BLRussianInfantry::s_fGrenadeCooldown) {
        // Class-wide, and a run that read the templates has set them: the
        // values a rifleman has before.
        BLRussianInfantry::s_fGrenadeRadius = 4000.0f;
        BLRussianInfantry::s_fGrenadeCooldown = 10.0f;
    }
    ~RussianInfantryTest() override {
        BLRussianInfantry::s_fGrenadeRadius = SavedRadius;
        BLRussianInfantry::s_fGrenadeCooldown = SavedCooldown;
    }
    float SavedRadius, SavedCooldown;
};

TEST_F(RussianInfantryTest, TheThrowDecision) {
    struct Case {
        const char* Name;
        BLUnitState State;
        int MoveType;
        bool Auto;
        float Cooldown, Distance;
        bool Throws;
    };
    // An ordered throw needs both the Move state and move type 6; a throw of its own needs the
    // Attack state, the auto flag and a finished cooldown. The radius itself is already too far: a
    // distance of 4000 against a radius of 4000 is refused.
    const std::vector<Case> cases = {
        {"sent to throw, near", BLUnitState::Move, 6, false, 0.0f, 1000.0f, true},
        {"sent to throw, at the radius", BLUnitState::Move, 6, false, 0.0f, 4000.0f, false},
        {"sent to throw, beyond", BLUnitState::Move, 6, false, 0.0f, 5000.0f, false},
        {"plain move", BLUnitState::Move, 0, false, 0.0f, 1000.0f, false},
        {"sent to throw but idle", BLUnitState::Idle, 6, false, 0.0f, 1000.0f, false},
        {"auto while attacking", BLUnitState::Attack, 0, true, 0.0f, 1000.0f, true},
        {"auto, cooldown running", BLUnitState::Attack, 0, true, 0.5f, 1000.0f, false},
        {"auto, not attacking", BLUnitState::Move, 0, true, 0.0f, 1000.0f, false},
        {"attacking without auto", BLUnitState::Attack, 0, false, 0.0f, 1000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* rifleman = Make<BLRussianInfantry>(0, 1000.0f, 1000.0f);
        // The enemy stands Distance away along z, so a distance of 1000 puts it at z 2000.
        Spy* enemy = Place(1, 1000.0f, 1000.0f + c.Distance, 1);
        rifleman->m_iUnitState = c.State;
        rifleman->m_iMoveType = c.MoveType;
        rifleman->m_bAutoGrenade = c.Auto;
        rifleman->m_fGrenadeCooldown = c.Cooldown;
        // A rifleman on auto gets an enemy and must work out the point himself; otherwise the
        // point is given, as an order would give it.
        if (c.Auto)
            rifleman->SetCurrentEnemy(enemy);
        else
            rifleman->m_vGrenadeTarget = enemy->GetPosition();
        rifleman->UpdateGrenadeDecision();
        // The decision just asks for the cast and the turn. The shell comes later, from the throw
        // animation.
        EXPECT_EQ(rifleman->m_bCastRequest, c.Throws);
        EXPECT_EQ(rifleman->m_bTurnPending, c.Throws);
        // A throw uses up the order, so the move type returns to 0. A refusal leaves it alone: at
        // 5000 it stays 6, and the order can still be carried out once the rifleman is near
        // enough.
        EXPECT_EQ(rifleman->m_iMoveType, c.Throws ? 0 : c.MoveType);
        if (c.Auto && c.Cooldown <= 0.0f && c.State == BLUnitState::Attack) {
            EXPECT_EQ(rifleman->m_vGrenadeTarget, enemy->GetPosition());
        }
    }
}

TEST_F(RussianInfantryTest, OnlyTheSquadLeaderThrowsAndAutoKeepsTheOldPoint) {
    auto* leader = Make<BLRussianInfantry>(0, 1000.0f, 1000.0f);
    auto* member = Make<BLRussianInfantry>(0, 1100.0f, 1000.0f);
    BLSquad squad;
    // The first member is the one treated as the leader.
    squad.m_Members = {leader, member};
    leader->m_pSquad = member->m_pSquad = &squad;
    // Both get the same order, and both are well within the radius of 4000 (1000 and about 1005
    // away), so distance cannot be what holds the member back.
    for (BLRussianInfantry* unit : {leader, member}) {
        unit->m_iUnitState = BLUnitState::Move;
        unit->m_iMoveType = 6;
        unit->m_vGrenadeTarget = D3DXVECTOR3(1000.0f, 0.0f, 2000.0f);
        unit->UpdateGrenadeDecision();
    }
    EXPECT_TRUE(leader->m_bCastRequest);
    EXPECT_FALSE(member->m_bCastRequest);
    EXPECT_EQ(member->m_iMoveType, 6);
    // The squad is a local variable and the units outlive it, so they must not keep pointers to
    // it.
    leader->m_pSquad = member->m_pSquad = nullptr;

    // Throwing on its own with no enemy: the last point stays.
    auto* alone = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    alone->m_bAutoGrenade = true;
    alone->m_iUnitState = BLUnitState::Attack;
    alone->m_vGrenadeTarget = D3DXVECTOR3(0.0f, 0.0f, 300.0f);
    alone->UpdateGrenadeDecision();
    EXPECT_TRUE(alone->m_bCastRequest);
    EXPECT_EQ(alone->m_vGrenadeTarget, D3DXVECTOR3(0.0f, 0.0f, 300.0f));
}

// The thrower stops where it decides to throw: the rest of its way to the
// point is forgotten, else the unit, idle once the throw ends, would walk on
// along it into the grenade's point.
TEST_F(RussianInfantryTest, TheThrowerForgetsTheRestOfItsWay) {
    auto* rifleman = Make<BLRussianInfantry>(0, 1000.0f, 1000.0f);
    rifleman->m_iUnitState = BLUnitState::Move;
    rifleman->m_iMoveType = 6;
    // The point is 2000 away, inside the radius, so the decision falls at once with both stops of
    // the way still ahead.
    rifleman->m_vGrenadeTarget = D3DXVECTOR3(1000.0f, 0.0f, 3000.0f);
    rifleman->m_PendingDestinations = {D3DXVECTOR3(1000.0f, 0.0f, 2000.0f),
                                       D3DXVECTOR3(1000.0f, 0.0f, 3000.0f)};
    rifleman->m_Path = {D3DXVECTOR3(1000.0f, 0.0f, 1500.0f)};
    rifleman->UpdateGrenadeDecision();
    ASSERT_TRUE(rifleman->m_bCastRequest);
    EXPECT_TRUE(rifleman->m_PendingDestinations.empty());
    EXPECT_TRUE(rifleman->m_Path.empty());
    EXPECT_FALSE(rifleman->m_bSent);
}

TEST_F(RussianInfantryTest, TheThrowFiresOneShellAndStartsTheCooldown) {
    // Differs from the fixture's 10, so the check below shows that the throw reads the current
    // class-wide value.
    BLRussianInfantry::s_fGrenadeCooldown = 7.5f;
    auto* rifleman = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    D3DXMATRIX hand;
    D3DXMatrixIdentity(&hand);
    hand._41 = -20.0f;
    hand._42 = 110.0f;
    // The rifleman keeps the address of this local matrix, which therefore has to exist until the
    // last frame of the throw.
    rifleman->m_pHandFrame = &hand;
    rifleman->m_vGrenadeTarget = D3DXVECTOR3(0.0f, 0.0f, 700.0f);
    rifleman->PlayAnimation(BLRussianInfantry::ThrowAction, false, 1.0f);
    // The release lies after 1.3, so no shell may exist yet. By 1.6 two more frames have passed
    // with one shell between them: m_bGrenadeThrown keeps the later frame from firing again.
    Frame(rifleman, 1.3f);
    EXPECT_TRUE(App.m_Effects.empty());
    Frame(rifleman, 1.45f);
    Frame(rifleman, 1.6f);
    ASSERT_EQ(App.m_Effects.size(), 1u);
    auto* shell = dynamic_cast<BLArtilleryShell*>(App.m_Effects.front());
    ASSERT_NE(shell, nullptr);
    // The shell starts at the hand's translation, not at the rifleman, who stands at the origin.
    EXPECT_EQ(shell->m_vStart, D3DXVECTOR3(-20.0f, 110.0f, 0.0f));
    EXPECT_EQ(shell->m_iAttackerType, 0);
    EXPECT_EQ(shell->m_iDamageKind, 1); // the second weapon: the splash rule's grenade
    EXPECT_EQ(shell->m_pShooter, rifleman);
    EXPECT_EQ(shell->m_vScale, D3DXVECTOR3(3.0f, 3.0f, 3.0f));
    EXPECT_NE(dynamic_cast<BLExplosionArtilleryWithTrails*>(shell->m_pExplosion), nullptr);
    EXPECT_FLOAT_EQ(rifleman->m_fGrenadeCooldown, 7.5f);
    EXPECT_TRUE(rifleman->m_bGrenadeThrown);
    // A change of state re-arms the throw (kept as the game plays it).
    rifleman->SetUnitState(BLUnitState::Idle);
    EXPECT_FALSE(rifleman->m_bGrenadeThrown);
}

TEST_F(RussianInfantryTest, TheCooldownRunsOnGameTimeAndIsSaved) {
    auto* rifleman = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    rifleman->m_fGrenadeCooldown = 2.0f;
    rifleman->m_iUnitState = BLUnitState::Idle;
    // Update counts 60 to the second, so 30 takes 0.5 from the cooldown: 2.0 becomes 1.5.
    rifleman->Update(30.0f); // half a second of game time
    EXPECT_FLOAT_EQ(rifleman->m_fGrenadeCooldown, 1.5f);
    rifleman->Update(0.0f); // paused: the game clock stands
    EXPECT_FLOAT_EQ(rifleman->m_fGrenadeCooldown, 1.5f);

    rifleman->m_bAutoGrenade = true;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root);
    rifleman->m_Element.Keep(root->AddChild("Unit"));
    TXMLNode* element = rifleman->SaveState(root);
    ASSERT_NE(element, nullptr);
    TXMLNode* state = BLUnit::GetStateElement(element, false);
    ASSERT_NE(state, nullptr);
    // The default of -1 tells a key that was not written from a saved cooldown of zero.
    EXPECT_FLOAT_EQ(state->GetChildFloat("fGrenadeTimeRemain", -1.0f), 1.5f);
    auto* loaded = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    loaded->LoadState(element);
    EXPECT_FLOAT_EQ(loaded->m_fGrenadeCooldown, 1.5f);
    // The flag was set on the saved rifleman, yet the loaded one has it off: the cooldown goes
    // into the save, the auto flag does not come back from it.
    EXPECT_FALSE(loaded->m_bAutoGrenade);

    // Ten seconds against the 1.5 left: the cooldown must stop at exactly zero and not go
    // negative, hence the exact comparison.
    rifleman->Update(600.0f);
    EXPECT_EQ(rifleman->m_fGrenadeCooldown, 0.0f);
}

TEST_F(RussianInfantryTest, TemplateKeysAndTheirRefusals) {
    // Infinity and NaN need rows of their own because a test for negative values lets both
    // through; a comparison with NaN is false.
    constexpr float Inf = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Key {
        const char* Name;
        float Value;
    };
    struct Case {
        const char* Name;
        std::vector<Key> Keys;
        float Radius, Factor, Cooldown;
        bool Good;
    };
    // A refused key makes the load return false and leaves its value as it was. A radius of -3
    // therefore keeps 4000 and does not fall back to the 900 of AttackRadiusFar, which is for a
    // missing key.
    const std::vector<Case> cases = {
        // Without the key the radius is the far attack range.
        {"defaults", {}, 900.0f, 1.0f, 10.0f, true},
        {"all keys",
         {{"GrenadeRadius", 2500.0f}, {"GrenadeDamageFactor", 1.5f}, {"GrenadeCooldown", 12.0f}},
         2500.0f,
         1.5f,
         12.0f,
         true},
        {"negative radius", {{"GrenadeRadius", -3.0f}}, 4000.0f, 1.0f, 10.0f, false},
        {"endless cooldown", {{"GrenadeCooldown", Inf}}, 900.0f, 1.0f, 10.0f, false},
        {"negative cooldown", {{"GrenadeCooldown", -1.0f}}, 900.0f, 1.0f, 10.0f, false},
        {"factor no number", {{"GrenadeDamageFactor", NaN}}, 900.0f, 1.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set again for each row, because the load writes to statics: "all keys" leaves 2500 and
        // 12 behind, and the next row would start from them.
        BLRussianInfantry::s_fGrenadeRadius = 4000.0f;
        BLRussianInfantry::s_fGrenadeCooldown = 10.0f;
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* element = doc->CreateNode("Unit");
        doc->SetRoot(element);
        element->AddChildFloat("AttackRadiusFar", 900.0f);
        for (const Key& key : c.Keys)
            element->AddChildFloat(key.Name, key.Value);
        // The damage factor belongs to this prototype, while radius and cooldown go to the class,
        // so the checks below look in two places.
        BLRussianInfantry prototype("");
        EXPECT_EQ(prototype.LoadTemplateParams(element), c.Good);
        EXPECT_FLOAT_EQ(BLRussianInfantry::s_fGrenadeRadius, c.Radius);
        EXPECT_FLOAT_EQ(prototype.m_fGrenadeDamageFactor, c.Factor);
        EXPECT_FLOAT_EQ(BLRussianInfantry::s_fGrenadeCooldown, c.Cooldown);
    }
}

TEST_F(RussianInfantryTest, TheGrenadeLandsAtItsPointAndHurtsWithinTheSplash) {
    BLUnit* prototype = Prototype(0, 20.0f, 300.0f);
    // The factor is set on the prototype, as a template would set it, and not on the rifleman who
    // throws.
    static_cast<BLHumanUnit*>(prototype)->m_fGrenadeDamageFactor = 2.0f;
    auto* rifleman = Make<BLRussianInfantry>(0, 0.0f, 0.0f);
    // One target stands on the grenade's point, the other 400 beyond it. Even a shell landing the
    // permitted 100 too far is still 300 short of the second.
    Spy* near = Place(1, 0.0f, 800.0f, 1);
    Spy* outside = Place(1, 0.0f, 1200.0f, 1);
    D3DXMATRIX hand;
    D3DXMatrixIdentity(&hand);
    hand._42 = 110.0f;
    rifleman->m_pHandFrame = &hand;
    rifleman->m_vGrenadeTarget = D3DXVECTOR3(0.0f, 0.0f, 800.0f);
    rifleman->PlayAnimation(BLRussianInfantry::ThrowAction, false, 1.0f);
    Frame(rifleman, 1.5f);
    ASSERT_EQ(App.m_Effects.size(), 1u);
    BLTracerBullet* shell = App.m_Effects.front();
    // The shell flies on the game clock, so the clock has to run during the loop; it is stopped
    // again afterwards.
    Clock(1.0f, 1.0f);
    // The limit ends the loop for a shell that does not strike, and the ASSERT after it then
    // reports the miss.
    for (int i = 0; i < 1200 && !shell->m_bHit; ++i)
        shell->Update();
    Clock(0.0f, 0.0f);
    ASSERT_TRUE(shell->m_bHit);
    // The arc aims 99 above the point and strikes 20 above the ground, a
    // little beyond it.
    EXPECT_NEAR(shell->m_vPosition.z, 800.0f, 100.0f);
    // Exactly one hit: a target on the point must not be hurt once by the shell and again by its
    // splash.
    ASSERT_EQ(near->Hits.size(), 1u);
    EXPECT_EQ(near->Hits[0].Attacker, rifleman);
    // Damage 20, full strength at the point, doubled by the grenade factor.
    EXPECT_FLOAT_EQ(near->Hits[0].Amount, 40.0f);
    EXPECT_TRUE(outside->Hits.empty());
}

} // namespace
