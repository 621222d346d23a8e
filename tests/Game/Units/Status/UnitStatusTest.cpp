// A unit's status effects: the stasis state table with its reversal, alpha
// and colour, fading and fading out to death, who sees the unit, hiding, the
// stop-time cast, mana, the per-frame timers with stop-time zones and shields,
// expiry, and every message to the peer as bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Types/BL_HumanUnit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// A unit that counts its re-marks on the walkable map.
class SpyUnit : public BLHumanUnit {
public:
    // Replaces the real marking instead of adding to it: a SpyUnit only counts the calls and keeps
    // the two arguments of the last one, so tests that need walkable map marks can't use it.
    void PlaceOnWalkableMap(bool stand, bool cancel) override {
        ++Placed;
        LastStand = stand;
        LastCancel = cancel;
    }
    void HideEffects() override { ++Hid; }
    int Placed = 0, Hid = 0;
    bool LastStand = false, LastCancel = false;
};

// Builds on the shared unit world with spy soldiers, a clock step in seconds and the unreliable
// messages as hex. Tests set the status fields directly and call one update by hand, so a result
// comes from that call and not from a whole game frame.
class UnitStatusTest : public UnitWorld::Fixture {
protected:
    // The loop ends only because a zone takes itself out of m_StopTimeZones when it is deleted. A
    // zone that stayed in the list would be deleted again and again.
    ~UnitStatusTest() override {
        while (!App.m_StopTimeZones.empty())
            delete App.m_StopTimeZones.front();
    }
    // A soldier of the player, on the Russian side unless told, in the list.
    SpyUnit* Soldier(int player, const D3DXVECTOR3& at = {0, 0, 0}, int side = 1) {
        auto* unit = new SpyUnit();
        unit->SetPlayer(player);
        unit->enCombatSide = side;
        unit->SetActiveState(player == 0 ? 1 : 3);
        unit->SetPosition(at);
        App.AddUnit(unit);
        return unit;
    }
    // Reads the unreliable frame pool, which HostMessages does not cover here: mana shows up in
    // this list, the other status messages in HostMessages. The order of sending is kept.
    std::vector<std::string> Unreliable() const {
        std::vector<std::string> texts;
        for (const auto& bytes :
             BLNetPacketPools::Host().Messages(BLNetPacketPools::UnreliableFrame))
            texts.push_back(UnitWorld::Hex(bytes));
        return texts;
    }
    // Clock takes the step as seconds times 60 and the new absolute game time, so Frame(0.1f)
    // passes 6 and moves the game time on by 0.1. The step stays set until the next call, so
    // several updates after one Frame each use it in full.
    void Frame(float seconds) { Clock(seconds * 60.0f, Timer.m_fGameTime + seconds); }
};

// ---- Stasis ----

TEST_F(UnitStatusTest, StasisStateTableWithReversalAtTheMirroredTime) {
    // The states are 0 none, 1 entering, 2 held and 3 leaving. One unit runs through the rows, and
    // each row overwrites state and time, so no row depends on the state the one before it left.
    SpyUnit* unit = Soldier(0);
    struct Case {
        const char* Name;
        int State;
        float Time;
        bool Enter; // else leave
        int NewState;
        float NewTime;
    };
    // Turning about mirrors the time within the one-second change: leaving at 0.3 becomes entering
    // at 1 - 0.3 = 0.7, and entering at 0.25 becomes leaving at 0.75. Repeating the order already
    // under way changes nothing.
    const Case cases[] = {
        {"enter from none", 0, 0.4f, true, 1, 0.0f},
        {"enter while entering", 1, 0.4f, true, 1, 0.4f},
        {"enter while held", 2, 0.0f, true, 2, 0.0f},
        {"enter while leaving", 3, 0.3f, true, 1, 0.7f},
        {"leave while held", 2, 0.0f, false, 3, 0.0f},
        {"leave while entering", 1, 0.25f, false, 3, 0.75f},
        {"leave while leaving", 3, 0.4f, false, 3, 0.4f},
        {"leave from none", 0, 0.0f, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        unit->m_iStasisState = c.State;
        unit->m_fStasisStateTime = c.Time;
        // Taken before the call, because the turn-about check below needs the alpha of the old
        // state and time.
        const float before = unit->GetStasisAlpha();
        if (c.Enter)
            unit->EnterStasis();
        else
            unit->LeaveStasis();
        EXPECT_EQ(unit->m_iStasisState, c.NewState);
        EXPECT_FLOAT_EQ(unit->m_fStasisStateTime, c.NewTime);
        // The flag follows the order given and not the resulting state: it is set even when
        // entering was already under way, and clear after a leave from state 0.
        EXPECT_EQ(unit->m_bNotEnemy, c.Enter);
        // A turn-about goes on from the alpha it had reached.
        if ((c.State == 3 && c.Enter) || (c.State == 1 && !c.Enter)) {
            // Mirroring the time is what keeps the alpha steady. With the old time kept, a unit
            // that turns about at 0.25 would jump to the alpha of a quarter of the opposite
            // change.
            EXPECT_NEAR(unit->GetStasisAlpha(), before, 1e-5f);
        }
    }
}

TEST_F(UnitStatusTest, StasisRunsOneSecondEachWayAndKeepsThePulsePhase) {
    SpyUnit* unit = Soldier(0);
    unit->EnterStasis();
    EXPECT_TRUE(unit->IsInStasis());
    // Two steps of 0.6 make 1.2 seconds: the first leaves the unit entering, the second passes one
    // second and holds it. The 0.2 left over is dropped, so the state time is 0.
    unit->UpdateStasis(0.6f);
    EXPECT_EQ(unit->m_iStasisState, 1);
    unit->UpdateStasis(0.6f);
    EXPECT_EQ(unit->m_iStasisState, 2);
    EXPECT_EQ(unit->m_fStasisStateTime, 0.0f);
    EXPECT_TRUE(unit->IsInStasis());
    // The pulse clock drops whole periods past 500 s.
    unit->m_fStasisStateAlphaTime = 499.75f;
    // 499.75 + 0.5 = 500.25, and 500 is taken off. As that is a whole number of pulses, the alpha
    // goes on without a jump while the clock stays small enough to keep its precision.
    unit->UpdateStasis(0.5f);
    EXPECT_FLOAT_EQ(unit->m_fStasisStateAlphaTime, 0.25f);
    unit->LeaveStasis();
    // IsInStasis turns false as soon as leaving starts, although the state only returns to 0 after
    // the second has run out.
    EXPECT_FALSE(unit->IsInStasis());
    unit->UpdateStasis(1.01f);
    EXPECT_EQ(unit->m_iStasisState, 0);
}

TEST_F(UnitStatusTest, ChineseInfantryCannotEnterStasisButLeavingStillReMarksIt) {
    SpyUnit* chinese = Soldier(0, {0, 0, 0}, 0);
    // The refusal has to leave both the state and the not-enemy flag alone, or the unit would
    // count as no enemy while still in plain view.
    chinese->EnterStasis();
    EXPECT_EQ(chinese->m_iStasisState, 0);
    EXPECT_FALSE(chinese->m_bNotEnemy);
    chinese->LeaveStasis();
    // The count covers both calls, so the refused EnterStasis made no mark and the one re-mark
    // came from LeaveStasis.
    EXPECT_EQ(chinese->Placed, 1);
    EXPECT_TRUE(chinese->LastStand && chinese->LastCancel);
    // A plain unit has no permission; a time-ghost soldier loses it.
    BLUnit plain;
    // Side 1 would be allowed, so the refusal that follows comes from the missing permission of a
    // plain BLUnit and not from its side.
    plain.enCombatSide = 1;
    EXPECT_FALSE(plain.CanEnterStasis());
    SpyUnit* ghost = Soldier(0);
    ghost->m_bStasisAllowed = false;
    ghost->EnterStasis();
    EXPECT_FALSE(ghost->IsInStasis());
}

TEST_F(UnitStatusTest, EnemyInStasisIsUnseenAndAnOwnOnePulses) {
    SpyUnit* own = Soldier(0);
    SpyUnit* enemy = Soldier(1);
    own->m_iStasisState = enemy->m_iStasisState = 2;
    // Runs four seconds of pulse clock in steps of 0.1. The own unit swings around 0.35 by 0.09,
    // which gives the bounds 0.26 and 0.44, while the enemy stays at exactly 0 throughout.
    for (float t = 0.0f; t < 4.0f; t += 0.1f) {
        own->m_fStasisStateAlphaTime = enemy->m_fStasisStateAlphaTime = t;
        EXPECT_EQ(enemy->GetStasisAlpha(), 0.0f);
        EXPECT_GE(own->GetStasisAlpha(), 0.26f - 1e-6f);
        EXPECT_LE(own->GetStasisAlpha(), 0.44f + 1e-6f);
    }
    // The pulse is at its brightest at clock 0 and at its dimmest one second later, which fixes
    // the phase as well as the range.
    own->m_fStasisStateAlphaTime = 0.0f;
    EXPECT_FLOAT_EQ(own->GetStasisAlpha(), 0.44f);
    own->m_fStasisStateAlphaTime = 1.0f;
    EXPECT_FLOAT_EQ(own->GetStasisAlpha(), 0.26f);
    // An ally of the local player pulses too.
    Process.GetPlayer(1)->m_Allies.push_back(0);
    enemy->m_fStasisStateAlphaTime = 0.0f;
    EXPECT_FLOAT_EQ(enemy->GetStasisAlpha(), 0.44f);
    // The alliance is taken back so that the checks below again look at an enemy, whose alpha in
    // held stasis is 0 and not the pulse.
    Process.GetPlayer(1)->m_Allies.clear();
    // Entering starts opaque, leaving ends opaque.
    enemy->m_iStasisState = 1;
    enemy->m_fStasisStateTime = 0.0f;
    EXPECT_EQ(enemy->GetStasisAlpha(), 1.0f);
    enemy->m_iStasisState = 3;
    enemy->m_fStasisStateTime = 1.0f;
    EXPECT_EQ(enemy->GetStasisAlpha(), 1.0f);
    // Visibility puts the stasis alpha on the unit.
    enemy->m_iStasisState = 2;
    // GetStasisAlpha only computes the value. UpdateVisibility is the step that writes it to
    // m_fAlpha.
    enemy->UpdateVisibility();
    EXPECT_EQ(enemy->m_fAlpha, 0.0f);
}

TEST_F(UnitStatusTest, StasisColourTable) {
    SpyUnit* unit = Soldier(0);
    struct Case {
        int State;
        float Time;
        D3DXVECTOR3 Colour;
    };
    // Only red and green move, between 1 and 0.7, and blue stays at 1. Entering at 0.5 gives 1 -
    // 0.3 * 0.5 = 0.85, leaving at 0.25 gives 0.7 + 0.3 * 0.25 = 0.775. States 0 and 2 have fixed
    // colours, whatever the time says.
    const Case cases[] = {
        {0, 0.5f, {1.0f, 1.0f, 1.0f}},      {2, 0.5f, {0.7f, 0.7f, 1.0f}},
        {1, 0.5f, {0.85f, 0.85f, 1.0f}},    {1, 1.0f, {0.7f, 0.7f, 1.0f}},
        {3, 0.25f, {0.775f, 0.775f, 1.0f}}, {3, 1.0f, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        unit->m_iStasisState = c.State;
        unit->m_fStasisStateTime = c.Time;
        D3DXVECTOR3 colour;
        unit->GetStasisColour(colour);
        EXPECT_NEAR(colour.x, c.Colour.x, 1e-6f) << c.State << " " << c.Time;
        EXPECT_NEAR(colour.y, c.Colour.y, 1e-6f) << c.State << " " << c.Time;
        EXPECT_EQ(colour.z, 1.0f);
    }
}

TEST_F(UnitStatusTest, StasisLightningRingsInfantryWithFiveBoltsAndVehiclesWithNine) {
    // No unit is handed this animator, yet the bolts are read from it, so it has to exist before
    // EnterStasis is called.
    BLAnimator animator;
    SpyUnit* soldier = Soldier(0, {1000, 50, 1000});
    SpyUnit* vehicle = Soldier(0, {3000, 50, 1000});
    vehicle->m_iUnitKind = BLUnitKind::Vehicle;
    struct Case {
        SpyUnit* Unit;
        std::size_t Bolts;
        float Ring; // cells of 100
    };
    for (const Case& c : {Case{soldier, 5, 100.0f}, Case{vehicle, 9, 220.0f}}) {
        // Without clearing, the soldier's five bolts would still be counted when the vehicle's
        // nine are expected.
        animator.Clear();
        c.Unit->EnterStasis();
        ASSERT_EQ(animator.m_Running.size(), c.Bolts);
        const D3DXVECTOR3 centre = c.Unit->GetPosition();
        for (BLBaseObject* object : animator.m_Running) {
            const auto* bolt = dynamic_cast<const BLLightning*>(object);
            ASSERT_NE(bolt, nullptr);
            // The offset is measured from the unit's position, so the ring is checked in the
            // ground plane and the height on its own: 100 above the unit for both kinds.
            const D3DXVECTOR3 from = bolt->m_vPosition - centre;
            EXPECT_NEAR(std::hypot(from.x, from.z), c.Ring, 0.01f);
            EXPECT_FLOAT_EQ(from.y, 100.0f);
            // Start delays vary between 0 and 0.8 seconds, so a bolt begins before the one-second
            // change into stasis is over. Only the range is checked, not single values.
            EXPECT_GE(bolt->m_fDelay, 0.0f);
            EXPECT_LE(bolt->m_fDelay, 0.8f);
        }
    }
    animator.Clear();
}

// ---- Fading ----

TEST_F(UnitStatusTest, FadeModeFourKillsAtFullHealthAndModesTwoAndThreeEnd) {
    // The health check comes first to show that the fade itself kills: the unit has lost nothing
    // before its alpha reaches 0.
    SpyUnit* unit = Soldier(0);
    ASSERT_EQ(unit->m_fHealth, unit->m_fMaxHealth);
    unit->SetFadeSpeed(2.0f);
    unit->SetFadeMode(BLUnit::FadeOutAndDie);
    // A speed of 2 over 0.3 seconds takes off 0.6 an update: 1 becomes 0.4, and the second update
    // would give -0.2, so the alpha stops at 0 and the unit dies.
    Frame(0.3f);
    unit->UpdateVisibility();
    EXPECT_FLOAT_EQ(unit->m_fAlpha, 0.4f);
    EXPECT_TRUE(unit->IsTargetable());
    unit->UpdateVisibility();
    EXPECT_TRUE(unit->m_bExpired);
    EXPECT_FALSE(unit->IsTargetable());
    EXPECT_EQ(unit->m_fHealth, 0.0f);
    EXPECT_EQ(unit->m_fAlpha, 0.0f);
    // Unlike the other two fades, this one is not set back to FadeNone at its end.
    EXPECT_EQ(unit->m_iFadeMode, BLUnit::FadeOutAndDie);

    SpyUnit* fading = Soldier(0);
    // The fade speed is left at its default, which takes 0.4 off in 0.4 seconds. The first update
    // gives 0.6, the second would give 0.2 and stops at the minimum alpha of 0.5, which ends the
    // mode without killing the unit.
    fading->m_fMinAlpha = 0.5f;
    fading->SetFadeMode(BLUnit::FadeOut);
    Frame(0.4f);
    fading->UpdateVisibility();
    EXPECT_FLOAT_EQ(fading->m_fAlpha, 0.6f);
    fading->UpdateVisibility();
    EXPECT_EQ(fading->m_fAlpha, 0.5f);
    EXPECT_EQ(fading->m_iFadeMode, BLUnit::FadeNone);
    EXPECT_TRUE(fading->IsTargetable());

    // Fading in uses the same step upwards: 0 becomes 0.4, then 0.8 is cut to the maximum alpha of
    // 0.7 and the mode ends.
    fading->SetAlpha(0.0f);
    fading->m_fMaxAlpha = 0.7f;
    fading->SetFadeMode(BLUnit::FadeIn);
    fading->UpdateVisibility();
    EXPECT_FLOAT_EQ(fading->m_fAlpha, 0.4f);
    fading->UpdateVisibility();
    EXPECT_FLOAT_EQ(fading->m_fAlpha, 0.7f);
    EXPECT_EQ(fading->m_iFadeMode, BLUnit::FadeNone);
}

TEST_F(UnitStatusTest, WatchedUnitsFadeAtTheFogRateAndOwnUnitsStayOpaque) {
    SpyUnit* own = Soldier(0);
    SpyUnit* enemy = Soldier(1);
    SpyUnit* mine = Soldier(1);
    mine->m_bHiddenMine = true;
    // Starting halfway lets the outcomes be told apart: an own unit goes straight to 1, while a
    // watched enemy gains 0.36 in the 0.1 second frame and reaches 0.86.
    own->m_fAlpha = enemy->m_fAlpha = mine->m_fAlpha = 0.5f;
    Frame(0.1f);
    own->UpdateVisibility();
    enemy->UpdateVisibility();
    mine->UpdateVisibility();
    EXPECT_EQ(own->m_fAlpha, 1.0f);
    EXPECT_FALSE(own->m_bInvisible);
    EXPECT_FLOAT_EQ(enemy->m_fAlpha, 0.86f); // no terrain: nothing hides it
    EXPECT_FALSE(enemy->m_bInvisible);
    // A hidden mine is invisible and no longer watched: opaque to whoever may see it.
    EXPECT_TRUE(mine->m_bInvisible);
    EXPECT_EQ(mine->m_fAlpha, 1.0f);
    // In the editor the mine is watched like any enemy.
    App.m_iEditorMode = 1;
    mine->m_fAlpha = 0.5f;
    mine->UpdateVisibility();
    // The mode is put back before the checks, so they read only what the update stored in the
    // unit.
    App.m_iEditorMode = 0;
    EXPECT_FALSE(mine->m_bInvisible);
    EXPECT_FLOAT_EQ(mine->m_fAlpha, 0.86f);
}

// ---- Who sees whom ----

TEST_F(UnitStatusTest, ASightingBitLastsOneFrame) {
    // Each player has one bit in m_iVisibleBits: 1 for player 0, 2 for player 1. A value of 3
    // therefore means both see the unit, and 1 means only its owner does.
    SpyUnit* own = Soldier(0, {0, 0, 0});
    SpyUnit* scout = Soldier(1, {500, 0, 0});
    scout->m_fSightRange = 1000.0f;
    own->UpdateSpotting();
    EXPECT_EQ(own->m_iVisibleBits, 3);
    EXPECT_TRUE(own->IsVisibleToAll());
    scout->SetPosition({5000, 0, 0});
    // The bits are worked out anew on each call. If the old ones were kept, the scout's bit would
    // still be set after it has moved 5000 away.
    own->UpdateSpotting();
    EXPECT_EQ(own->m_iVisibleBits, 1);
    // A dead or inactive viewer sees nothing; an ally's units are not asked.
    scout->SetPosition({500, 0, 0});
    scout->SetActiveState(0);
    own->UpdateSpotting();
    EXPECT_EQ(own->m_iVisibleBits, 1);
    scout->SetActiveState(3);
    // The scout is active again and within range here, so only the alliance can keep its bit from
    // being set.
    Process.GetPlayer(0)->m_Allies.push_back(1);
    own->UpdateSpotting();
    Process.GetPlayer(0)->m_Allies.clear();
    EXPECT_EQ(own->m_iVisibleBits, 1);
    // A unit of no player starts with no bit.
    BLUnit neutral;
    neutral.ResetVisibleBits();
    EXPECT_EQ(neutral.m_iVisibleBits, 0);
}

// The list is ordered by combat side, not by player: whichever side each
// player plays, a unit is watched by the other player's units and not by an
// ally's.
TEST_F(UnitStatusTest, SpottingAsksTheOtherPlayerWhicheverSideItPlays) {
    // Bits is 3 when the scout's bit joins the owner's, and 1 when the scout is an ally and is not
    // asked.
    struct Case {
        int OwnSide, ScoutSide;
        bool Allied;
        int Bits;
    };
    const Case cases[] = {
        {1, 1, false, 3}, {1, 0, false, 3}, {0, 1, false, 3},
        {0, 0, false, 3}, {1, 0, true, 1},  {0, 1, true, 1},
    };
    for (const Case& c : cases) {
        SpyUnit* own = Soldier(0, {0, 0, 0}, c.OwnSide);
        SpyUnit* scout = Soldier(1, {500, 0, 0}, c.ScoutSide);
        scout->m_fSightRange = 1000.0f;
        if (c.Allied)
            Process.GetPlayer(0)->m_Allies.push_back(1);
        own->UpdateSpotting();
        Process.GetPlayer(0)->m_Allies.clear();
        EXPECT_EQ(own->m_iVisibleBits, c.Bits)
            << "own side " << c.OwnSide << " scout side " << c.ScoutSide << " allied " << c.Allied;
        // Both units leave the list before they are deleted, so it holds no dead pointers, and a
        // scout from an earlier row can't see the next row's unit and set the bit for it.
        App.RemoveUnit(own);
        App.RemoveUnit(scout);
        delete own;
        delete scout;
    }
}

// The spotting pass skips viewers standing farther than twice their sight
// range before asking them: at each edge of the plain range, the squad rule's
// doubled range and a viewer seeing from a bunker, the bit must be what the
// viewer's own sight test answers.
TEST_F(UnitStatusTest, SpottingAgreesWithTheViewersSightTestAtEveryEdge) {
    struct Case {
        float offset; // from the target along x
        bool inSquad, inBunker;
        bool seen;
    };
    // With a sight range of 1000 both limits are inclusive: 1000 is seen alone and 2000 in a
    // squad, 1001 and 2001 are not. At 5000 the scout is far beyond the doubled range, but its
    // bunker stands 500 from the target, so a skip based on the scout's own position would be
    // wrong.
    const Case cases[] = {
        {999.0f, false, false, true},   {1000.0f, false, false, true},
        {1001.0f, false, false, false}, {1999.0f, false, false, false},
        {1999.0f, true, false, true},   {2000.0f, true, false, true},
        {2001.0f, true, false, false},  {-2001.0f, true, false, false},
        {5000.0f, false, true, true},   {5000.0f, true, true, true},
    };
    SpyUnit* own = Soldier(0, {3000, 0, 0});
    SpyUnit* scout = Soldier(1);
    scout->m_fSightRange = 1000.0f;
    // The mate stands near the target but sees nothing itself.
    SpyUnit* mate = Soldier(1, {3900, 0, 0});
    // With no sight range of its own the mate can't set player 1's bit, so a set bit has to come
    // from the scout.
    mate->m_fSightRange = 0.0f;
    BLUnit bunker;
    bunker.SetPosition({3500, 0, 0});
    for (const Case& c : cases) {
        BLSquad squad(1);
        if (c.inSquad) {
            squad.AddUnit(scout, true);
            squad.AddUnit(mate, true);
        }
        scout->m_pBunker = c.inBunker ? &bunker : nullptr;
        scout->SetPosition({3000.0f + c.offset, 0, 0});
        own->UpdateSpotting();
        // Shifting by one picks out player 1's bit. The owner's bit 0 is set anyway and would hide
        // a miss.
        const bool seen = (own->m_iVisibleBits >> 1) & 1;
        EXPECT_EQ(seen, c.seen) << c.offset << " squad " << c.inSquad << " bunker " << c.inBunker;
        // The table pins the expected answer and this line pins the agreement, so changing the
        // sight rule in only one of the two places shows up here.
        EXPECT_EQ(seen, scout->IsInSightAndLine(own)) << c.offset;
        // The bunker pointer and the squad membership are undone in each row. The squad lives only
        // for one pass of the loop, and its members have to leave it before it goes.
        scout->m_pBunker = nullptr;
        if (c.inSquad) {
            squad.RemoveUnit(scout);
            squad.RemoveUnit(mate);
        }
    }
}

// ---- Hiding ----

TEST_F(UnitStatusTest, HidingDropsTargetsAndTheSquadFollows) {
    App.m_bLevelLoaded = true;
    SpyUnit* unit = Soldier(0);
    SpyUnit* mate = Soldier(0);
    SpyUnit* target = Soldier(1, {300, 0, 0});
    BLSquad squad(0);
    squad.AddUnit(unit, true);
    squad.AddUnit(mate, true);
    unit->SetCurrentEnemy(target);
    // Squad mode is on only around this call. It is what makes the mate follow, and it is off
    // again before the unit is shown.
    g_GameSettings.g_UseSquads = 1;
    unit->SetHidden(true);
    g_GameSettings.g_UseSquads = 0;
    EXPECT_TRUE(unit->m_bHidden);
    EXPECT_TRUE(mate->m_bHidden);
    EXPECT_EQ(unit->GetCurrentEnemy(), nullptr);
    EXPECT_EQ(unit->Hid, 1);
    // Showing goes through the same squad rule as hiding, so with squads off only this unit comes
    // back.
    unit->SetHidden(false);
    EXPECT_FALSE(unit->m_bHidden);
    EXPECT_TRUE(mate->m_bHidden); // squads off: the mate stays
    squad.RemoveUnit(unit);
    squad.RemoveUnit(mate);
}

TEST_F(UnitStatusTest, ShieldHidingFollowsTheShieldsDome) {
    // A dome of radius 1000 at the origin (850 inside its edge), of any owner.
    BLProtectionShield shield;
    // The shield belongs to the other player, which shows that a dome hides whoever stands in it.
    shield.m_iPlayer = 1;
    SpyUnit* unit = Soldier(0, {100, 0, 100});
    // A step of 0 is enough, since hiding depends on the position and not on the time passed. At
    // (100, 100) the unit is about 141 from the centre, well inside 850.
    unit->UpdateTimers(0.0f);
    EXPECT_TRUE(unit->m_bHidden);
    unit->SetPosition({2000, 0, 100});
    unit->UpdateTimers(0.0f);
    EXPECT_FALSE(unit->m_bHidden);
    // Flying units and heroes clear the flag and never hide.
    unit->m_bShieldHide = false;
    unit->SetPosition({100, 0, 100});
    unit->UpdateTimers(0.0f);
    EXPECT_FALSE(unit->m_bHidden);
}

// ---- Casting and mana ----

TEST_F(UnitStatusTest, PrepareCastNeedsFiftyManaAndSight) {
    SpyUnit* hero = Soldier(0);
    hero->m_fSightRange = 1000.0f;
    const D3DXVECTOR3 point(0, 0, 900);
    // The limit is inclusive: 49.9 is refused and 50 is enough. A refused cast leaves no request
    // behind and does not re-mark the unit.
    hero->m_fCurrentMana = 49.9f;
    EXPECT_FALSE(hero->PrepareCast(point, 1500.0f));
    EXPECT_FALSE(hero->m_bCastRequest);
    EXPECT_EQ(hero->Placed, 0);
    hero->m_fCurrentMana = 50.0f;
    // The point at 1100 lies beyond the sight range of 1000 but inside the cast radius of 1500, so
    // it is sight that decides and not the radius.
    EXPECT_FALSE(hero->PrepareCast(D3DXVECTOR3(0, 0, 1100), 1500.0f));
    EXPECT_TRUE(hero->PrepareCast(point, 1500.0f));
    EXPECT_TRUE(hero->m_bCastRequest);
    EXPECT_TRUE(hero->m_bTurnPending);
    EXPECT_EQ(hero->m_vCastPoint, point);
    EXPECT_EQ(hero->m_fCastRadius, 1500.0f);
    // One re-mark in total: the two refused calls made none.
    EXPECT_EQ(hero->Placed, 1);
}

TEST_F(UnitStatusTest, CastStopTimeCapsTheHeightAtAThousand) {
    SpyUnit* hero = Soldier(0);
    hero->m_vCastPoint = D3DXVECTOR3(200, 0, 300);
    hero->m_fCastRadius = 1500.0f;
    // The cast costs 50, so 60 leaves 10, which is too little for the second cast below.
    hero->m_fCurrentMana = 60.0f;
    hero->CastStopTime();
    EXPECT_FLOAT_EQ(hero->m_fCurrentMana, 10.0f);
    ASSERT_EQ(App.m_StopTimeZones.size(), 1u);
    EXPECT_EQ(App.m_StopTimeZones[0]->m_fMaxRadius, 1500.0f);
    EXPECT_EQ(App.m_StopTimeZones[0]->m_fHeight, 1000.0f);
    EXPECT_EQ(App.m_StopTimeZones[0]->GetPosition(), hero->m_vCastPoint);
    // Too little mana, no radius or no point: nothing.
    hero->CastStopTime();
    hero->m_fCurrentMana = 100.0f;
    hero->m_fCastRadius = 0.0f;
    hero->CastStopTime();
    hero->m_fCastRadius = 500.0f;
    // The origin counts as no point, so a cast aimed exactly there does nothing. The mana of 100
    // and the radius of 500 would both allow it.
    hero->m_vCastPoint = D3DXVECTOR3(0, 0, 0);
    hero->CastStopTime();
    EXPECT_EQ(App.m_StopTimeZones.size(), 1u);
    EXPECT_EQ(hero->m_fCurrentMana, 100.0f);
}

TEST_F(UnitStatusTest, SpeciesLevelTable) {
    BLUnit unit;
    // State 2 jumps to level 3, so no row gives level 2. A state outside 1 to 4, negative ones
    // included, gives level 0.
    const int levels[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {7, 0}, {-1, 0}};
    for (const auto& row : levels) {
        unit.m_iSpeciesState = row[0];
        EXPECT_EQ(unit.GetSpeciesLevel(), row[1]) << row[0];
    }
}

// ---- Stop-time zones ----

TEST_F(UnitStatusTest, AStopTimeZoneFreezesAllButTheHeroesAndTheHelicopter) {
    SpyUnit* soldier = Soldier(0, {100, 0, 100});
    SpyUnit* target = Soldier(1, {300, 0, 100});
    soldier->m_pModel = new BLChrEntity();
    soldier->SetCurrentEnemy(target);
    App.SpawnStopTime(D3DXVECTOR3(0, 0, 0), 1000.0f, 1000.0f, false);
    ASSERT_EQ(App.m_StopTimeZones.size(), 1u);
    // The zone acts by its current radius, which starts below the maximum, so the test sets the
    // full size instead of waiting for it to grow.
    App.m_StopTimeZones[0]->m_fRadius = 1000.0f; // grown
    // Entering the zone freezes the unit once: the animation stops, the enemy is dropped and the
    // effects are hidden. The second update must not repeat this, which the unchanged Hid count
    // shows.
    soldier->UpdateTimers(0.1f);
    EXPECT_TRUE(soldier->m_bTimeFrozen);
    EXPECT_EQ(soldier->m_pModel->m_fAnimSpeed, 0.0f);
    EXPECT_EQ(soldier->GetCurrentEnemy(), nullptr);
    EXPECT_EQ(soldier->Hid, 1);
    soldier->UpdateTimers(0.1f); // still inside: nothing more
    EXPECT_EQ(soldier->Hid, 1);
    // These unit types stand on the same spot as the frozen soldier, so only the type can exempt
    // them.
    for (int type : {2, 4, 11}) {
        SpyUnit* hero = Soldier(0, {100, 0, 100});
        hero->m_iUnitType = type;
        hero->UpdateTimers(0.1f);
        EXPECT_FALSE(hero->m_bTimeFrozen) << type;
    }
    // Deleting the zone takes it out of the list, but the soldier thaws only in its next
    // UpdateTimers, which also sets the animation speed back to 1.
    delete App.m_StopTimeZones.front();
    soldier->UpdateTimers(0.1f);
    EXPECT_FALSE(soldier->m_bTimeFrozen);
    EXPECT_EQ(soldier->m_pModel->m_fAnimSpeed, 1.0f);
}

TEST_F(UnitStatusTest, TimersCountIdleTimeOnlyWhileIdle) {
    SpyUnit* unit = Soldier(0);
    unit->m_iUnitState = BLUnitState::Idle;
    // The reaction timer counts down while the idle time counts up: two steps of 0.25 leave 0.5 in
    // both. Leaving the idle state sets the idle time to 0 and does not merely pause it.
    unit->m_fReactionTimer = 1.0f;
    unit->UpdateTimers(0.25f);
    unit->UpdateTimers(0.25f);
    EXPECT_FLOAT_EQ(unit->m_fIdleTime, 0.5f);
    EXPECT_FLOAT_EQ(unit->m_fReactionTimer, 0.5f);
    unit->m_iUnitState = BLUnitState::Move;
    unit->UpdateTimers(0.25f);
    EXPECT_EQ(unit->m_fIdleTime, 0.0f);
}

// ---- Messages to the peer ----

TEST_F(UnitStatusTest, EveryStatusMessageAsBytes) {
    SpyUnit* unit = Soldier(0);
    ASSERT_EQ(unit->GetNetId(), 0x08000000u);
    ConnectPeer(1);
    // Whatever connecting the peer and creating the unit have sent is dropped here, so the lists
    // below hold just the messages of the calls that follow, in their order.
    BLNetPacketPools::Host().Clear();
    unit->SetAlpha(0.5f);
    unit->SetFadeSpeed(2.0f);
    unit->SetFadeMode(BLUnit::FadeIn);
    unit->SetManaRegenSpeed(-1.0f);
    unit->EnterStasis();
    unit->LeaveStasis();
    unit->SetCurrentMana(0.5f);
    // The message carries the new total and not the amount added: 0.5 + 1.5 = 2, which is 00 00 00
    // 40 as a float.
    unit->AddMana(1.5f);
    // Numbers go out with the low byte first, so the net id 0x08000000 reads 00 00 00 08. A single
    // flag fills the top bit of its byte, which gives 80 for true and 00 for false.
    const std::string id = "00 00 00 08";
    EXPECT_EQ(HostMessages(), (std::vector<std::string>{
                                  "a7 " + id + " 00 00 00 3f", // alpha
                                  "a8 " + id + " 00 00 00 40", // fade speed
                                  "a9 " + id + " 03 00 00 00", // fade mode
                                  "ac " + id + " 00 00 80 bf", // mana regeneration
                                  "c2 " + id + " 03 00 00 00 80",
                                  "ab " + id + " 80", // in stasis
                                  "c2 " + id + " 03 00 00 00 00",
                                  "ab " + id + " 00",
                              }));
    // Mana goes unreliably.
    EXPECT_EQ(Unreliable(),
              (std::vector<std::string>{"6b " + id + " 00 00 00 3f", "6b " + id + " 00 00 00 40"}));
}

// Checks the order of the messages and then runs the fade to its end. Clearing the pool after
// SetManaRegenSpeed matters, as that call sends its own ac message, which would otherwise be the
// first one.
TEST_F(UnitStatusTest, ExpiryFadesTheUnitOutToDeath) {
    SpyUnit* unit = Soldier(0);
    ConnectPeer(1);
    unit->SetManaRegenSpeed(-5.0f);
    BLNetPacketPools::Host().Clear();
    unit->Expire();
    const std::string id = "00 00 00 08";
    EXPECT_EQ(unit->m_fCurrentMana, 0.0f);
    EXPECT_EQ(unit->m_fManaRegenSpeed, 0.0f);
    EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalUncounted);
    EXPECT_EQ(unit->m_iFadeMode, BLUnit::FadeOutAndDie);
    EXPECT_EQ(unit->Placed, 1);
    const std::vector<std::string> sent = HostMessages();
    // Guards the index size() - 2 below. Only the first and the last two messages are pinned, so
    // others may come between them.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "ac " + id + " 00 00 00 00");
    EXPECT_EQ(sent[sent.size() - 2], "a9 " + id + " 04 00 00 00");
    EXPECT_EQ(sent.back(), "aa " + id);
    EXPECT_EQ(Unreliable(), std::vector<std::string>{"6b " + id + " 00 00 00 00"});
    unit->SetFadeSpeed(1.0f);
    // At a speed of 1 the fade takes about ten frames of 0.1. The limit of 12 leaves room for
    // rounding and keeps a unit that never dies from looping forever.
    for (int i = 0; i < 12 && unit->IsTargetable(); ++i) {
        Frame(0.1f);
        unit->UpdateVisibility();
    }
    EXPECT_FALSE(unit->IsTargetable());
    EXPECT_TRUE(unit->m_bExpired);
}

// How far the fog had faded a unit is this player's view: an expiring unit
// dies after the same game time seen, half seen or unseen.
TEST_F(UnitStatusTest, AnExpiringUnitDiesAfterTheSameTimeHoweverTheFogHadFadedIt) {
    struct Case {
        const char* Name;
        float Alpha;
    };
    // Starting the fade from the current alpha would kill the half-seen unit after about three
    // frames and the unseen one at once. Players with different views would then lose it at
    // different times.
    const Case cases[] = {{"seen", 1.0f}, {"fading under the fog", 0.3f}, {"unseen", 0.0f}};
    int seen = -1;
    for (const Case& c : cases) {
        SpyUnit* unit = Soldier(1);
        unit->m_fAlpha = c.Alpha;
        unit->SetFadeSpeed(1.0f);
        // No peer is connected in this test, so player 1's unit can be expired from here. With a
        // peer it would be a replica and would not fade.
        unit->Expire();
        int frames = 0;
        for (; frames < 20 && unit->IsTargetable(); ++frames) {
            Frame(0.1f);
            unit->UpdateVisibility();
        }
        // The first row, fully seen, sets the frame count that the other rows have to match.
        if (seen < 0)
            seen = frames;
        // A second at a fade speed of 1, a tenth a frame.
        EXPECT_GE(frames, 10) << c.Name;
        EXPECT_EQ(frames, seen) << c.Name;
    }
}

// With the peer connected, player 1's unit is controlled elsewhere. Expire then leaves mana and
// fade mode alone and sends nothing, but still re-marks the unit on the local walkable map.
TEST_F(UnitStatusTest, AReplicaOnlyReMarksWhenItExpires) {
    SpyUnit* unit = Soldier(1);
    ConnectPeer(1);
    ASSERT_FALSE(unit->IsNetworkControllable());
    BLNetPacketPools::Host().Clear();
    unit->m_fCurrentMana = 30.0f;
    unit->Expire();
    EXPECT_EQ(unit->m_fCurrentMana, 30.0f);
    EXPECT_EQ(unit->m_iFadeMode, BLUnit::FadeNone);
    EXPECT_EQ(unit->Placed, 1);
    EXPECT_TRUE(HostMessages().empty());
}

} // namespace
