// The unit's voice and body language: the state loops it wants, the fades of
// the looping sounds and their proxies, the moving flag, the choice among
// animation variants and the debug text.
#include <gtest/gtest.h>

#include <deque>

#include "Core/Scene/ZK_Camera.h"
#include "Game/Units/UnitSoundView.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_Player.h"
#include "Models/Formats/ZK_EntityX.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Effects/BL_StopTime.h"
#include "Presentation/Sound/BL_SoundManager.h"
#include "Presentation/Sound/BL_UnitSound.h"

namespace UnitSoundTestFile {

namespace {

using Zelkor::ZK;

// Something with a box: its corners are its position.
class Thing : public UnitSoundView::Boxed<SEPositionedObject> {
public:
    // The fade test treats active state 0 as silencing its owner, so a Thing starts at 1 and can
    // be heard until a step sets 0.
    Thing() { m_iActiveState = 1; }
    // The answer comes from a plain field, so a step can hide and show the owner between two
    // updates of the same sound.
    bool IsSoundSuppressed() const override { return Suppressed; }
    bool Suppressed = false;
};

class UnitSoundTest : public UnitWorld::Fixture, public UnitSoundView::View {
protected:
    // The random source is a static pointer that outlives the test, so it goes back to null here.
    // Left in place, a slot choice in a later test would call NextRandom on a queue nobody filled.
    // The units in App.m_Units belong to this fixture: a test that pushes one there must not
    // delete it itself.
    ~UnitSoundTest() override {
        BLUnit::s_pSlotRandom = nullptr;
        for (BLUnit* unit : App.m_Units)
            delete unit;
        // The list is emptied after the deletes because the base fixture's destructor runs next
        // and must not find dangling pointers.
        App.m_Units.clear();
    }
};

// Starting and stopping only change the Wanted flag of an entry kept per key. Key 5 has no table
// row and makes no entry, while key 1 keeps its entry through stop and restart, so the size stays
// 1.
TEST_F(UnitSoundTest, OnlyTheTablesKeysStartALoopAndEachOnce) {
    BLUnit unit;
    unit.m_iUnitType = 6;
    unit.StartLoopSound(5);
    EXPECT_TRUE(unit.m_LoopSounds.empty());
    unit.StartLoopSound(1);
    EXPECT_TRUE(unit.m_LoopSounds.at(1).Wanted);
    unit.StopLoopSound(1);
    EXPECT_FALSE(unit.m_LoopSounds.at(1).Wanted);
    unit.StartLoopSound(1);
    EXPECT_EQ(unit.m_LoopSounds.size(), 1u);
    EXPECT_TRUE(unit.m_LoopSounds.at(1).Wanted);
    // Only the update's sound point hands a wish to what plays.
    EXPECT_FALSE(unit.m_LoopSounds.at(1).Playing);
    unit.UpdateLoopSounds();
    EXPECT_TRUE(unit.m_LoopSounds.at(1).Playing);
    struct Case {
        int Key;
        BLSoundKey Sound;
    };
    // Keys 1, 12 and 17 expect object class 6, the type given to the unit above, while key 13
    // expects class 54 and is the one row with the effect flag set.
    for (const Case& c :
         {Case{1, BLSoundKey(6, 17, 0, 12, 0)}, Case{12, BLSoundKey(6, 17, 0, 13, 0)},
          Case{13, BLSoundKey(54, 14, 1, 13, 0)}, Case{17, BLSoundKey(6, 17, 0, 14, 0)}}) {
        unit.StartLoopSound(c.Key);
        // at() throws for a key without an entry, so a key the table does not know fails the test
        // here instead of comparing a default loop.
        const BLUnitLoop& loop = unit.m_LoopSounds.at(c.Key);
        EXPECT_EQ(loop.ObjectClass, c.Sound.m_iObjectClass) << c.Key;
        EXPECT_EQ(loop.EffectKind, c.Sound.m_iEffectKind) << c.Key;
        EXPECT_EQ(loop.Effect, c.Sound.m_bEffect) << c.Key;
        EXPECT_EQ(loop.Event, c.Sound.m_iEvent) << c.Key;
    }
    unit.StopLoopSound(20); // none: nothing
}

// The steps form one sequence on a single sound, so each expected volume starts from the one
// before and rows cannot be reordered. The volume moves by 1 per second within 0 to 1: 0.25 plus
// 0.5 s gives 0.75, and another 0.5 s stops at 1.0. Off-screen, a silent sound stays at 0, while
// an audible one fades out from where it was, 0.5 to 0.25 to 0.
TEST_F(UnitSoundTest, ALoopFadesInAndOutAndHoldsAProxyOnlyWhileAudible) {
    Thing owner;
    BLUnitSound sound(BLSoundKey(54, 3, 1, 5, 0), &owner);
    sound.m_bActive = true;
    struct Step {
        const char* What;
        D3DXVECTOR3 Position;
        bool Active, Suppressed;
        int Ownership;
        float Dt, Volume;
    };
    const std::vector<Step> steps = {
        {"off-screen: silent", OffScreen, true, false, 1, 0.5f, 0.0f},
        {"off-screen again", OffScreen, true, false, 1, 0.5f, 0.0f},
        {"in view: fades in", InView, true, false, 1, 0.25f, 0.25f},
        {"", InView, true, false, 1, 0.5f, 0.75f},
        {"full after one second", InView, true, false, 1, 0.5f, 1.0f},
        {"stopped: fades out", InView, false, false, 1, 0.5f, 0.5f},
        {"silent after one second", InView, false, false, 1, 0.5f, 0.0f},
        {"active again", InView, true, false, 1, 0.5f, 0.5f},
        {"an invisible owner fades out", InView, true, true, 1, 0.25f, 0.25f},
        {"", InView, true, false, 1, 0.25f, 0.5f},
        {"ownership 0 fades out", InView, true, false, 0, 0.5f, 0.0f},
        {"", InView, true, false, 1, 0.5f, 0.5f},
        {"leaving the view keeps fading", OffScreen, true, false, 1, 0.25f, 0.25f},
        {"", OffScreen, true, false, 1, 0.25f, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        // The owner is changed before Update because the sound reads position, suppression and
        // ownership through its owner pointer during that call.
        owner.m_vPosition = step.Position;
        owner.Suppressed = step.Suppressed;
        owner.m_iActiveState = step.Ownership;
        sound.m_bActive = step.Active;
        sound.Update(step.Dt);
        EXPECT_FLOAT_EQ(sound.m_fVolume, step.Volume);
        EXPECT_EQ(sound.m_pProxy != nullptr, step.Volume > 0.0f);
        // The check above does not end the test when it fails, so the proxy is tested again before
        // it is used. Its volume and position must already match after the same update that
        // changed them.
        if (sound.m_pProxy) {
            EXPECT_FLOAT_EQ(sound.m_pProxy->GetVolume(), step.Volume);
            EXPECT_EQ(sound.m_pProxy->GetPosition(), step.Position);
        }
    }
}

// The first unit proves that the base set-up does count as moving. Without that, the blockers
// below could pass for some unrelated reason.
TEST_F(UnitSoundTest, TheMovingFlagNeedsAFreeLivingMover) {
    BLUnit unit;
    unit.SetActiveState(1);
    unit.m_iUnitState = BLUnitState::Move;
    unit.UpdateLoopSounds();
    EXPECT_TRUE(unit.m_bMoving);
    // Each entry breaks one condition of a unit that would otherwise move. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    const std::vector<std::pair<const char*, void (*)(BLUnit&)>> blockers = {
        {"idle", [](BLUnit& u) { u.m_iUnitState = BLUnitState::Idle; }},
        {"hidden", [](BLUnit& u) { u.m_bHidden = true; }},
        {"waiting for a path", [](BLUnit& u) { u.m_bPathRequested = true; }},
        {"dead", [](BLUnit& u) { u.m_bAlive = false; }},
        {"ownership 0", [](BLUnit& u) { u.SetActiveState(0); }},
        {"in a transport", [](BLUnit& u) { u.m_bInTransport = true; }},
        {"invisible", [](BLUnit& u) { u.m_bInvisible = true; }},
        {"in stasis", [](BLUnit& u) { u.m_iStasisState = 1; }},
    };
    for (const auto& [what, block] : blockers) {
        // A fresh unit per blocker keeps an earlier condition from hiding the effect of the next.
        BLUnit other;
        other.SetActiveState(1);
        other.m_iUnitState = BLUnitState::Move;
        block(other);
        other.UpdateLoopSounds();
        EXPECT_FALSE(other.m_bMoving) << what;
    }
    // This is the first unit again, whose flag is already true, so the update has to clear the
    // flag and not merely leave it unset.
    Process.m_iPaused = 1;
    unit.UpdateLoopSounds();
    EXPECT_FALSE(unit.m_bMoving);
    Process.m_iPaused = 0;
}

// ---- Slot choice with a scripted random source ----

std::deque<int>& Randoms() {
    // The queue lives in a function static because s_pSlotRandom takes a plain function, which
    // cannot carry a test's local state.
    static std::deque<int> values;
    return values;
}

// Values are handed out once, in order. The queue must hold one for each draw, since front() on an
// empty deque is undefined.
int NextRandom() {
    const int value = Randoms().front();
    Randoms().pop_front();
    return value;
}

class SlotUnit : public BLUnit {
public:
    // Listed slots get motion 0 and the rest stay NoMotion, so a case describes a unit by its
    // slots alone. The numbers index the table unchecked and must lie below AnimationSlotCount.
    explicit SlotUnit(std::vector<int> slots) {
        m_AnimationTable.assign(AnimationSlotCount, NoMotion);
        for (int slot : slots)
            m_AnimationTable[std::size_t(slot)] = 0;
    }
};

// The three choices share one queue and run in the order idle, far attack, death, so the numbers
// in a row belong to that order. With both variants present, 5 picks idle slot 1 because it
// divides by five and 6 keeps slot 0, while the odd draws 3 and 7 pick the second far and death
// slots. A choice with a single candidate draws nothing. Death gives 14 even where the row does
// not list that slot.
TEST_F(UnitSoundTest, SlotChoiceTables) {
    BLUnit::s_pSlotRandom = NextRandom;
    struct Case {
        const char* What;
        std::vector<int> Slots;
        int Kind;
        float TerrainFactor, UnderFire;
        std::deque<int> Randoms;
        int Idle, Far, Death;
    };
    const std::vector<Case> cases = {
        {"one of each", {0, 10, 14}, 2, 1.0f, 0.0f, {}, 0, 10, 14},
        {"second idle on a fifth", {0, 1, 10, 11, 14, 15}, 2, 1.0f, 0.0f, {5, 3, 7}, 1, 11, 15},
        {"not a fifth", {0, 1, 10, 11, 14, 15}, 2, 1.0f, 0.0f, {6, 4, 8}, 0, 10, 14},
        {"three idles", {0, 1, 2, 10, 14, 15, 16}, 2, 1.0f, 0.0f, {10, 3, 2}, 2, 10, 16},
        {"in cover, crouched", {0, 1, 3, 4, 12, 13, 14}, 1, 0.5f, 0.0f, {1, 1}, 4, 13, 14},
        {"in cover without a second", {0, 1, 3, 12}, 1, 0.5f, 0.0f, {}, 3, 12, 14},
        {"under fire crouches to shoot", {0, 10, 11, 12, 13}, 1, 1.0f, 2.0f, {0}, 0, 12, 14},
        {"vehicles never crouch", {0, 10, 12}, 2, 0.5f, 2.0f, {}, 0, 10, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SlotUnit unit(c.Slots);
        unit.m_iUnitKind = static_cast<BLUnitKind>(c.Kind);
        unit.m_fTerrainSpeedFactor = c.TerrainFactor;
        unit.m_fUnderFireTimer = c.UnderFire;
        Randoms() = c.Randoms;
        EXPECT_EQ(unit.ChooseIdleSlot(), c.Idle);
        EXPECT_EQ(unit.ChooseFarAttackSlot(), c.Far);
        EXPECT_EQ(unit.ChooseDeathSlot(), c.Death);
        // A leftover number would mean that a choice drew less often than the row says.
        EXPECT_TRUE(Randoms().empty());
    }
    // An idle crouched unit never plays the standing variants, whatever it draws.
    SlotUnit covered({0, 1, 2, 3, 4});
    // The standing idles 0 to 2 are in the table too, so the result shows that cover rules them
    // out and not that they are missing.
    covered.m_iUnitKind = BLUnitKind::Infantry;
    covered.m_fTerrainSpeedFactor = 0.5f;
    for (int g = 0; g < 20; ++g) {
        // One number is queued per call, so the idle choice may draw at most once here. The range
        // 0 to 19 includes multiples of five, which pick another variant for a standing unit.
        Randoms() = {g};
        const int slot = covered.ChooseIdleSlot();
        EXPECT_TRUE(slot == 3 || slot == 4) << g;
    }
}

// The firing slots (8 to 13) cue the gun's sound; slot 11 the second gun's,
// which the sound manager replaces by the first's where the unit has none.
// The cues are the same with or without a sound manager: what it holds never
// reaches the match.
TEST_F(UnitSoundTest, FiringSlotsCueTheGunWithOrWithoutASoundManager) {
    // Fallback is the event to use in place of Event, with -1 for none. Slot 11 asks for event 4
    // and names 3 as its replacement; the other firing slots ask for 3 directly.
    struct Case {
        int Slot;
        bool Cued;
        int Event, Fallback;
    };
    const Case cases[] = {{7, false, 0, 0}, {8, true, 3, -1},  {10, true, 3, -1},
                          {11, true, 4, 3}, {13, true, 3, -1}, {14, false, 0, 0}};
    for (const bool manager : {true, false}) {
        SCOPED_TRACE(manager ? "a sound manager" : "none");
        // The manager is only set aside, not destroyed, and the same pointer returns at the end of
        // the round.
        BLSoundManager* kept = g_pBLSoundManager;
        if (!manager)
            g_pBLSoundManager = nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Slot);
            BLUnit unit;
            unit.m_iUnitType = 6;
            unit.m_vPosition = InView;
            // Cues collect in a shared list, so it is emptied first and holds just what this one
            // event adds.
            BLMatchEvents::Clear();
            // The event reports true for the slots without a cue as well, so the return value does
            // not tell whether a sound was asked for.
            EXPECT_TRUE(unit.HandleAnimationEvent(c.Slot, false));
            const std::vector<BLSoundCue> cues = BLMatchEvents::TakeCues();
            // This has to be an ASSERT, because the checks below read cues[0].
            ASSERT_EQ(cues.size(), c.Cued ? 1u : 0u);
            if (!c.Cued)
                continue;
            EXPECT_EQ(cues[0].ObjectClass, 6);
            EXPECT_EQ(cues[0].EffectKind, BLSoundCue::NoEffect);
            EXPECT_EQ(cues[0].Effect, 0);
            EXPECT_EQ(cues[0].Event, c.Event);
            EXPECT_EQ(cues[0].FallbackEvent, c.Fallback);
            EXPECT_EQ(cues[0].At, InView);
        }
        g_pBLSoundManager = kept;
    }
}

// Slots 0 to 4 count as idle, the crouched pair 3 and 4 included. Slot 5, which the debug text
// below shows as A_Move, is the first that does not.
TEST_F(UnitSoundTest, AnIdleSlotIsAnIdleAnimation) {
    BLUnit unit;
    for (int slot : {0, 1, 2, 3, 4}) {
        unit.m_iCurrentSlot = slot;
        EXPECT_TRUE(unit.IsInIdleAnimation()) << slot;
    }
    for (int slot : {5, 8, 14, 34}) {
        unit.m_iCurrentSlot = slot;
        EXPECT_FALSE(unit.IsInIdleAnimation()) << slot;
    }
}

// ---- Debug text ----

TEST_F(UnitSoundTest, DebugTextGolden) {
    // The templates must be loaded before CreateUnit can build a unit of type 6 with its name,
    // health and model.
    LoadTemplates();
    BLUnit* unit = g_pBLAllUnits->CreateUnit(6, "Ivan", 0, true);
    ASSERT_NE(unit, nullptr);
    App.m_Units.push_back(unit);
    unit->m_iAIIndex = 7;
    unit->m_fHealth = 150.0f;
    unit->m_iArmor = 3;
    unit->m_iMinArmor = 1;
    unit->m_bHold = true;
    unit->m_fAttackPause = 0.5f;
    unit->m_iSquad = 2;
    // The text rounds the coordinates but cuts the cell numbers: 1234.4 and 789.6 print as 1234
    // and 790, while the cells, 100 units wide, are 12 and 7.
    unit->m_vPosition = D3DXVECTOR3(1234.4f, 56.0f, 789.6f);
    // Bits 0 and 2 are set, so the last line shows the digits 0 and 2 and a dash for a clear bit.
    unit->m_iVisibleBits = 0b101;
    unit->m_iCurrentSlot = 5;
    // As a float, 12.345 lies slightly above its decimal value, so two decimals give 12.35.
    unit->m_pModel->m_vRotation.y = 12.345f;
    unit->m_sName = "Ivan";
    unit->m_pModel->m_pEntity->MotionTime = 1.5;
    // Joining offset and text lets a single comparison cover the place of a line as well as its
    // wording.
    auto text = [&] {
        std::vector<std::string> lines;
        for (const auto& [offset, line] : unit->GetDebugLines())
            lines.push_back(std::to_string(offset) + " " + line);
        return lines;
    };
    // The id and the maximum values are read from the unit because this test does not set them.
    const std::string id = unit->GetIdString();
    std::vector<std::string> expected = {
        "0 Type(Name,ID,LoadId): RussianT34 (Ivan, 7, " + id + ")",
        "10 Player:        0",
        "20 Combat Side:   humans",
        "30 Max Health[A]: " + std::to_string(int(unit->m_fMaxHealth)) + " [" +
            std::to_string(unit->m_iMaxArmor) + "]",
        "40 Health[A]:     150 [3(1)]",
        "60 Attack Near:   N/A",
        "70 Attack Far:    N/A",
        "80 State [Anim]:  Idle (Wait) (Hold) [A_Move(1.5)]",
        "90 Group,Squad: NOT DEFINED, 2",
        "100 Active:        1; WaitTime 0.5",
        "120 Position:      1234, 56, 790 [12,7]",
        "130 Rotation:      12.35",
        "190 VisibleForP:   0-2-----------",
    };
    // A radius of 0 prints as N/A in the two attack lines. Both are set before the first call of
    // text().
    unit->m_fAttackRadiusNear = 0.0f;
    unit->m_fAttackRadiusFar = 0.0f;
    EXPECT_EQ(text(), expected);
    {
        // In a group, the line names it as the level's files do.
        BLAI ai;
        auto* group = new BLGroup(); // the logic core owns it
        group->m_sName = "Tankers";
        group->m_nNumber = 4;
        ai.m_Groups.push_back(group);
        // The group is found by its m_nNumber, not by its place in the list: it sits at index 0
        // and is matched by 4.
        unit->m_iGroupNumber = 4;
        expected[8] = "90 Group,Squad:   Tankers (4), 2";
        EXPECT_EQ(text(), expected);
        // The number is taken back before the block ends, because the logic core and its group go
        // away there.
        unit->m_iGroupNumber = -1;
    }
    // A dead unit says so and still shows its ranges.
    unit->m_fAttackRadiusNear = 300.0f;
    unit->m_fAttackRadiusFar = 2500.0f;
    unit->SetDead(1);
    const std::vector<std::string> dead = text();
    // The checks below read up to index 6, so at least seven lines must exist.
    ASSERT_GE(dead.size(), 7u);
    EXPECT_EQ(dead[4], "40 Health:        DEAD");
    EXPECT_EQ(dead[5], "60 Attack Near:   300");
    EXPECT_EQ(dead[6], "70 Attack Far:    2500");
}

// ---- The stop-time zone's hum ----

TEST_F(UnitSoundTest, TheStopTimeZoneHumsWhileItLives) {
    // The hum is an ordinary loop sound with the zone as its owner, so it is placed where the zone
    // stands.
    BLStopTime zone;
    zone.m_vPosition = InView;
    zone.Start(nullptr);
    ASSERT_NE(zone.m_pLoopSound, nullptr);
    EXPECT_TRUE(zone.m_pLoopSound->m_bActive);
    EXPECT_EQ(zone.m_pLoopSound->m_Key.m_iObjectClass, 54);
    EXPECT_EQ(zone.m_pLoopSound->m_Key.m_iEffectKind, 3);
    EXPECT_EQ(zone.m_pLoopSound->m_Key.m_iEvent, 5);
    EXPECT_EQ(zone.m_pLoopSound->m_pOwner, static_cast<SEPositionedObject*>(&zone));
    // Finish clears the active flag but keeps the sound object, which can still be read here. An
    // inactive loop then fades out through its updates, as in the fade test above.
    zone.Finish();
    EXPECT_FALSE(zone.m_pLoopSound->m_bActive);
}

} // namespace

} // namespace UnitSoundTestFile
