// The unit's look: the slot table, message 103, the one-time visual set-up,
// the first draw's fog decision, damaged textures, see-through units, the
// selection ring colours and the footprint outline.
#include <gtest/gtest.h>

#include <algorithm>

#include "Direct3D/D3D9Control.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Environment/BL_SquadDecal.h"
#include "World/Objects/BL_Character.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// A class with its own slot table: idle and move only.
class TableUnit : public BLUnit {
public:
    // The table is filled from this constructor because a virtual call made in the base
    // constructor would not reach the override below.
    TableUnit() { FillAnimationTable(); }
    void FillAnimationTable() override {
        // Motion 0 is a real motion, used here by slots 0 and 34, so a missing slot needs the
        // separate marker NoMotion.
        m_AnimationTable.assign(AnimationSlotCount, NoMotion);
        m_AnimationTable[0] = 0;
        m_AnimationTable[5] = 1;
        m_AnimationTable[34] = 0;
    }
};

class UnitVisualsTest : public UnitWorld::Fixture {
protected:
    // Player 0 is the local player throughout, so units made for player 0 are the viewer's own and
    // those of player 1 are somebody else's.
    UnitVisualsTest() {
        LoadTemplates();
        Process.m_pLocalPlayer = Process.GetPlayer(0);
    }
    // Both are statics shared by all units. The queue holds pointers to the rings of this test's
    // units, and a leftover timer would upset a later test that expects 0.
    ~UnitVisualsTest() override {
        BLUnit::s_RingQueue.clear();
        BLUnit::s_fSplashTimer = 0.0f;
    }
    // A unit that could be made is listed in App.m_Units; a failed creation returns null and lists
    // nothing.
    BLUnit* Make(int type, int player) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
        if (unit)
            App.m_Units.push_back(unit);
        return unit;
    }
    BLAI Logic;
};

TEST_F(UnitVisualsTest, TheSlotTableMapsSlotsAndMarksMissingOnes) {
    TableUnit unit;
    EXPECT_EQ(unit.GetAnimationIndex(5), 1);
    EXPECT_TRUE(unit.HasAnimation(0));
    EXPECT_TRUE(unit.HasAnimation(34));
    EXPECT_FALSE(unit.HasAnimation(14)); // the marker, not the slot "A_Die_1"
    EXPECT_FALSE(unit.HasAnimation(8));
    EXPECT_EQ(unit.GetAnimationIndex(8), BLUnit::NoMotion);
    EXPECT_FALSE(unit.HasAnimation(35));
    // A class without a table: motion 0 for every slot, and no slot of its own.
    BLUnit plain;
    // The index alone cannot tell whether a slot exists: this unit answers motion 0 for slot 8 yet
    // has no animation even for slot 0. Code that needs to know must ask HasAnimation.
    EXPECT_EQ(plain.GetAnimationIndex(8), 0);
    EXPECT_FALSE(plain.HasAnimation(0));
}

TEST_F(UnitVisualsTest, PlayAnimationSends103AndPrototypesStaySilent) {
    ConnectPeer(1);
    BLUnit* unit = Make(0, 0);
    ASSERT_NE(unit, nullptr);
    // Creating the unit may have queued messages of its own, so the pools are emptied to leave
    // just the two plays below.
    BLNetPacketPools::Host().Clear();
    unit->PlayAnimation(5, true, 1.0f);
    // Slot, loop flag and speed all differ from the first call, so a field written wrongly shows
    // in one of the two messages.
    unit->PlayAnimation(8, false, 2.0f);
    EXPECT_EQ(unit->m_iCurrentSlot, 8);
    // 103, net id, slot (int 32), the loop bit, then the speed shifted by it.
    EXPECT_EQ(HostMessages(),
              (std::vector<std::string>{"67 00 00 00 08 05 00 00 00 80 00 40 1f 80",
                                        "67 00 00 00 08 08 00 00 00 00 00 00 20 00"}));
    BLNetPacketPools::Host().Clear();
    // The single check at the end covers two silent cases: a prototype, and a real unit while a
    // saved state loads. The loading flag is set only around the second call.
    g_pBLAllUnits->GetPrototype(0)->PlayAnimation(5, true, 1.0f);
    App.m_bLoadingSavedState = true;
    unit->PlayAnimation(5, true, 1.0f);
    App.m_bLoadingSavedState = false;
    EXPECT_TRUE(HostMessages().empty());
}

TEST_F(UnitVisualsTest, VisualsAreSetUpOnceWithTheirSerialAndRing) {
    BLUnit* first = Make(0, 0);  // infantry
    BLUnit* second = Make(6, 0); // a tank
    ASSERT_TRUE(first && second);
    // Units take their index from the logic core's counter as they are set up, so two made in a
    // row get neighbouring numbers and the counter is left at the next free one.
    EXPECT_EQ(first->m_iAIIndex + 1, second->m_iAIIndex);
    EXPECT_EQ(second->m_iCreationSerial, second->m_iAIIndex);
    EXPECT_EQ(Logic.m_iUnitSerialCounter, second->m_iAIIndex + 1);
    ASSERT_NE(first->m_pSquadDecal, nullptr);
    const D3DXVECTOR3 extents = first->m_pModel->m_vModelExtents;
    // The ring follows the larger horizontal extent and ignores the height. With extents of 10 and
    // 20, infantry would get a radius of 30 and a tank 12.
    EXPECT_FLOAT_EQ(first->m_pSquadDecal->m_fRadius, std::max(extents.x, extents.z) * 1.5f);
    const D3DXVECTOR3 tank = second->m_pModel->m_vModelExtents;
    EXPECT_FLOAT_EQ(second->m_pSquadDecal->m_fRadius, std::max(tank.x, tank.z) * 0.6f);
    EXPECT_EQ(first->m_pSquadDecal->m_Arcs.size(), 1u);

    // A second non-zero ownership renews nothing.
    BLSquadDecal* ring = first->m_pSquadDecal;
    const int index = first->m_iAIIndex;
    // The set-up belongs to the first non-zero ownership. Running it again would use up a serial
    // and replace the ring, so the ring pointer, the index and the counter are all compared
    // afterwards, and SetupVisuals itself must answer false.
    first->SetOwnership(BLOwnership::Outside, 1);
    first->SetOwnership(BLOwnership::LocalUncounted, 1);
    EXPECT_FALSE(first->SetupVisuals());
    EXPECT_EQ(first->m_pSquadDecal, ring);
    EXPECT_EQ(first->m_iAIIndex, index);
    EXPECT_EQ(Logic.m_iUnitSerialCounter, second->m_iAIIndex + 1);
}

// Render decides visibility once, while m_bPlaced is still false, and records the result in
// m_bInvisible and m_fAlpha together before setting the flag. For the player's own units,
// ownership 3 or the dying state hides them; the mine flag alone does not.
TEST_F(UnitVisualsTest, TheFirstDrawHidesWhatTheLocalPlayerMayNotSee) {
    struct Case {
        int Player, Ownership;
        bool Mine;
        BLUnitState State;
        bool Hidden;
    };
    const std::vector<Case> cases = {
        {1, 1, true, BLUnitState::Idle, true},   // an enemy mine
        {1, 1, false, BLUnitState::Idle, false}, // an enemy without fog to hide it
        {0, 1, true, BLUnitState::Idle, false},  // own units are never hidden...
        {0, 2, true, BLUnitState::Idle, false},
        {0, 3, true, BLUnitState::Idle, true}, // ...unless they are not the player's to use
        {0, 1, true, BLUnitState::Die, true},  // or dying
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Player << " " << c.Ownership << " " << ToInt(c.State));
        BLUnit* unit = Make(30, c.Player);
        unit->SetOwnership(static_cast<BLOwnership>(c.Ownership), 1);
        unit->m_bHiddenMine = c.Mine;
        unit->m_iUnitState = c.State;
        // Clearing this flag makes the next Render count as the first draw. Invisibility and alpha
        // start at the visible values, so a hidden result can come only from that draw.
        unit->m_bPlaced = false;
        unit->m_bInvisible = false;
        unit->m_fAlpha = 1.0f;
        App.m_bDrawUnits = false; // the first draw runs even so
        unit->Render(0, 1.0f);
        EXPECT_TRUE(unit->m_bPlaced);
        EXPECT_EQ(unit->m_bInvisible, c.Hidden);
        EXPECT_EQ(unit->m_fAlpha, c.Hidden ? 0.0f : 1.0f);
        // Later draws leave visibility to the status effects.
        unit->m_bHiddenMine = !c.Mine;
        // The mine flag has just been flipped. For the two enemy rows a second decision would give
        // the opposite answer, so an unchanged result shows that none was made.
        unit->Render(0, 1.0f);
        EXPECT_EQ(unit->m_bInvisible, c.Hidden);
    }
}

// The limit is strict: with a maximum of 300, a health of exactly 100 still shows the normal
// texture and 99.99 the damaged one. The third step heals the unit to show that the switch works
// in both directions.
TEST_F(UnitVisualsTest, DamagedTexturesFromAThirdOfTheHealthDown) {
    BLUnit* unit = Make(6, 0);
    ASSERT_TRUE(unit->m_pModel && unit->m_pModel->m_pCharacter);
    BLCharacter* character = unit->m_pModel->m_pCharacter;
    // One material slot with a damaged variant that the test holds.
    Zelkor::ZKTexture* slot = nullptr;
    // These two addresses are mere markers that the test compares, with no texture behind them.
    auto* normal = reinterpret_cast<Zelkor::ZKTexture*>(0x10);
    auto* damaged = reinterpret_cast<Zelkor::ZKTexture*>(0x20);
    std::vector<BLCharacter::DamagedTexture> kept;
    // Swapping sets the character's real entries aside, so the fake entry added next is the only
    // one the switch works on.
    kept.swap(character->m_DamagedTextures);
    character->m_DamagedTextures.push_back({&slot, normal, damaged});
    // The shown state and the slot must agree before the first step, because both describe which
    // texture is in place.
    character->m_bDamagedShown = 0;
    slot = normal;
    unit->m_fMaxHealth = 300.0f;
    // The unit counts as already placed, so Render skips the first draw's visibility decision.
    unit->m_bPlaced = true;
    struct Step {
        float Health;
        bool Damaged;
    };
    for (const Step& step :
         {Step{100.0f, false}, Step{99.99f, true}, Step{300.0f, false}, Step{1.0f, true}}) {
        unit->m_fHealth = step.Health;
        unit->Render(0, 1.0f);
        EXPECT_EQ(slot, step.Damaged ? damaged : normal) << step.Health;
    }
    // The last step leaves the damaged texture shown, so the character returns to normal while the
    // fake entry is still listed. The swap then brings the real entries back; without it the
    // character would keep a pointer to the local variable slot.
    character->ShowDamagedTextures(false);
    character->m_DamagedTextures.swap(kept);
}

TEST_F(UnitVisualsTest, ASeeThroughUnitIsQueuedAndMakesNoSplashOrDust) {
    BLUnit* unit = Make(6, 0);
    unit->m_bPlaced = true;
    unit->m_iUnitState = BLUnitState::Move;
    Clock(6.0f, 0.0f); // 0.1 s a frame
    // Anything below full opacity counts as see-through, even 0.99. Such a unit is put in the
    // fading list instead of being drawn at once.
    unit->m_fAlpha = 0.99f;
    unit->Render(0, 6.0f);
    EXPECT_FALSE(unit->m_bDrawn);
    EXPECT_EQ(BLUnit::s_fSplashTimer, 0.0f);
    EXPECT_EQ(App.m_FadingUnits, std::vector<BLUnit*>{unit});
    EXPECT_EQ(App.m_UnitArray, std::vector<BLUnit*>{unit});
    // Render adds to these lists and does not empty them, so a leftover entry would appear beside
    // the one from the next draw.
    App.m_FadingUnits.clear();
    App.m_UnitArray.clear();
    // Opaque: drawn, and its move adds to the shared splash timer.
    unit->m_fAlpha = 1.0f;
    unit->Render(0, 6.0f);
    EXPECT_TRUE(unit->m_bDrawn);
    // The 0.1 is one frame's time from the clock set above, added because the unit is in the move
    // state.
    EXPECT_FLOAT_EQ(BLUnit::s_fSplashTimer, 0.1f);
    EXPECT_TRUE(App.m_FadingUnits.empty());
    // Its .x model carries the late-list mark: listed for the depth pass.
    EXPECT_EQ(App.m_UnitArray, std::vector<BLUnit*>{unit});
    App.m_UnitArray.clear();
    // The drawing switch off: nothing is drawn.
    App.m_bDrawUnits = false;
    unit->Render(0, 6.0f);
    // The timer still holds 0.1 from the opaque draw; another drawn frame would have raised it.
    EXPECT_FLOAT_EQ(BLUnit::s_fSplashTimer, 0.1f);
}

TEST_F(UnitVisualsTest, OtherPassesDrawOnlyAVisibleModel) {
    BLUnit* unit = Make(6, 0);
    unit->m_bPlaced = true;
    Zelkor::ZK.Device->BeginScene();
    Platform::D3D9::EnableRecorder(true);
    // The recording is cleared before each pass, so the count belongs to that pass alone.
    // Searching backwards from position 0 can match only at the start of the name, which makes it
    // a prefix test.
    auto draws = [&](int pass) {
        Platform::D3D9::ClearRecorder();
        unit->Render(pass, 1.0f);
        const auto calls = Platform::D3D9::RecordedCalls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const auto& call) { return call.name.rfind("Draw", 0) == 0; });
    };
    for (int pass : {1, 2, 3, 4}) {
        // The previous round ends with the unit invisible, so both values are set again. Zero
        // alpha and the invisible flag are then tried separately, since either one alone must stop
        // the drawing.
        unit->m_bInvisible = false;
        unit->m_fAlpha = 1.0f;
        EXPECT_GT(draws(pass), 0) << pass;
        unit->m_fAlpha = 0.0f;
        EXPECT_EQ(draws(pass), 0) << pass;
        unit->m_fAlpha = 1.0f;
        unit->m_bInvisible = true;
        EXPECT_EQ(draws(pass), 0) << pass;
    }
    Platform::D3D9::EnableRecorder(false);
    Zelkor::ZK.Device->EndScene();
}

// Ownership 1 gives green for both players, so it is decided before alliance. With ownership 2 the
// alliance chooses: blue for the local player's own side, red for player 1.
TEST_F(UnitVisualsTest, RingColoursFollowOwnershipAndAlliance) {
    struct Case {
        int Player, Ownership;
        std::uint32_t Colour;
    };
    const std::vector<Case> cases = {
        {0, 1, Zelkor::ZKGraphics::MakeColor(50, 200, 50)},
        // Own but not counted: blue, since the local player is its own ally.
        {0, 2, Zelkor::ZKGraphics::MakeColor(50, 50, 200)},
        {1, 2, Zelkor::ZKGraphics::MakeColor(200, 50, 50)},
        {1, 1, Zelkor::ZKGraphics::MakeColor(50, 200, 50)},
    };
    for (const Case& c : cases) {
        BLUnit* unit = Make(30, c.Player);
        unit->SetOwnership(static_cast<BLOwnership>(c.Ownership), 1);
        unit->SetPosition(D3DXVECTOR3(500, 0, 700));
        // The queue is shared and still holds the ring of the previous case, which would make the
        // empty check fail.
        BLUnit::s_RingQueue.clear();
        unit->ShowSelectionRing(); // not selected: no ring
        EXPECT_TRUE(BLUnit::s_RingQueue.empty());
        unit->SetSelectionFlag(1);
        unit->ShowSelectionRing();
        ASSERT_EQ(BLUnit::s_RingQueue, std::vector<BLSquadDecal*>{unit->m_pSquadDecal});
        EXPECT_EQ(unit->m_pSquadDecal->m_Color, c.Colour) << c.Player << " " << c.Ownership;
        EXPECT_EQ(unit->m_pSquadDecal->m_vCenter, D3DXVECTOR3(500, 0, 700));
        // Death must keep the ring away although the unit was selected a moment ago. The queue is
        // cleared again so that the ring shown before does not count.
        unit->SetDead(1);
        BLUnit::s_RingQueue.clear();
        unit->ShowSelectionRing();
        EXPECT_TRUE(BLUnit::s_RingQueue.empty());
    }
}

TEST_F(UnitVisualsTest, TheFootprintOutlineIsTheSquaresBorder) {
    Zelkor::ZK.Device->BeginScene(); // draws count only inside a scene
    // The outline makes one draw call per cell edge, so counting the calls gives the number of
    // border segments.
    auto segments = [] {
        const auto calls = Platform::D3D9::RecordedCalls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const auto& call) { return call.name.rfind("Draw", 0) == 0; });
    };
    BLUnit* building = Make(18, 0);
    building->SetPosition(D3DXVECTOR3(1050, 0, 2050));
    struct Case {
        int Radius, Extra;
        long Segments;
    };
    // The square reaches radius plus extra cells from its middle, so its border has 4 * (2 * reach
    // + 1) edges: reach 0 gives 4, reach 1 gives 12 and reach 2 gives 20. A negative radius counts
    // as 0, which is why -1 with 2 extra gives 20 and not 12.
    for (const Case& c : {Case{1, 0, 12}, Case{0, 0, 4}, Case{1, 1, 20}, Case{-1, 2, 20}}) {
        building->m_iFootprintRadius = c.Radius;
        Platform::D3D9::EnableRecorder(true);
        Platform::D3D9::ClearRecorder();
        building->DrawFootprintOutline(c.Extra);
        EXPECT_EQ(segments(), c.Segments) << c.Radius << " " << c.Extra;
    }
    // Another player's unit that the local player cannot see draws nothing.
    BLUnit* theirs = Make(18, 1);
    theirs->m_bInvisible = true;
    // The recorder is still running and holds the last case's 20 segments, so it must be cleared
    // before a count of 0 means anything.
    Platform::D3D9::ClearRecorder();
    theirs->DrawFootprintOutline(0);
    EXPECT_EQ(segments(), 0);
    Platform::D3D9::EnableRecorder(false);
    Zelkor::ZK.Device->EndScene();
}

} // namespace
