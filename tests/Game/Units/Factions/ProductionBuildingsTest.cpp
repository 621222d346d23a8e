// The production buildings: their identity, tables and spread, and the
// power stations' and Russian laboratory's idle effects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Factions/BL_ChineseBarrack.h"
#include "Units/Factions/BL_ChineseCC.h"
#include "Units/Factions/BL_ChineseFactory.h"
#include "Units/Factions/BL_ChineseHelipad.h"
#include "Units/Factions/BL_ChineseLaboratory.h"
#include "Units/Factions/BL_ChinesePS.h"
#include "Units/Factions/BL_RussianBarrack.h"
#include "Units/Factions/BL_RussianCC.h"
#include "Units/Factions/BL_RussianFactory.h"
#include "Units/Factions/BL_RussianHelipad.h"
#include "Units/Factions/BL_RussianLaboratory.h"
#include "Units/Factions/BL_RussianPS.h"
#include "Units/Factions/SE_RussianTurret.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace {

using Zelkor::ZK;

// Returns a factory instead of an object, so a building is constructed when its row is run and not
// while the table is filled. The base pointer lets one loop handle unrelated classes. The product
// is a raw pointer that the caller must own.
template <class T> std::function<BLBuildingUnit*()> Maker() {
    return [] { return new T("b"); };
}

TEST(ProductionBuildingsTest, IdentityTablesAndSpreadPerClass) {
    struct Case {
        std::function<BLBuildingUnit*()> Make;
        const char* ClassName;
        int Type;
        int Footprint;
        float Spread;
        // The animation index the class gives for an action it has no motion for. A later column
        // equal to it means "not played": BLRussianCC has Stop 10 and NoMotion 10, so
        // HasAnimation(20) must be false.
        int NoMotion;
        int Idle1, Appear, Work1, Stop, Repair1, Damage3;
    };
    // A Chinese row has the type of its Russian counterpart plus 25 (18 and 43, 23 and 48) and
    // otherwise the same numbers, except for the command centres. NoMotion is one above Idle1 in
    // all rows, so a motion added to or taken from a class's table moves both.
    const Case cases[] = {
        {Maker<BLRussianCC>(), "BLRussianCC", 18, 4, 0, 10, 9, 1, 0, 10, 2, 6},
        {Maker<BLRussianBarrack>(), "BLRussianBarrack", 19, 3, 300, 12, 11, 0, 10, 12, 1, 6},
        {Maker<BLRussianLaboratory>(), "BLRussianLaboratory", 20, 3, 0, 12, 11, 0, 10, 12, 1, 6},
        {Maker<BLRussianFactory>(), "BLRussianFactory", 21, 3, 800, 12, 11, 0, 10, 12, 1, 6},
        {Maker<BLRussianPS>(), "BLRussianPS", 22, 3, 0, 9, 8, 0, 9, 9, 2, 5},
        {Maker<BLRussianHelipad>(), "BLRussianHelipad", 23, 3, 300, 15, 14, 0, 13, 15, 1, 7},
        {Maker<BLChineseCC>(), "BLChineseCC", 43, 4, 0, 10, 9, 1, 10, 0, 3, 6},
        {Maker<BLChineseBarrack>(), "BLChineseBarrack", 44, 3, 300, 12, 11, 0, 10, 12, 1, 6},
        {Maker<BLChineseLaboratory>(), "BLChineseLaboratory", 45, 3, 0, 12, 11, 0, 10, 12, 1, 6},
        {Maker<BLChineseFactory>(), "BLChineseFactory", 46, 3, 800, 12, 11, 0, 10, 12, 1, 6},
        {Maker<BLChinesePS>(), "BLChinesePS", 47, 3, 0, 9, 8, 0, 9, 9, 2, 5},
        {Maker<BLChineseHelipad>(), "BLChineseHelipad", 48, 3, 300, 15, 14, 0, 13, 15, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ClassName);
        std::unique_ptr<BLBuildingUnit> b(c.Make());
        EXPECT_EQ(b->m_sClassName, c.ClassName);
        EXPECT_EQ(b->m_sName, "b");
        EXPECT_EQ(b->m_iUnitType, c.Type);
        EXPECT_EQ(b->m_iFootprintRadius, c.Footprint);
        EXPECT_EQ(b->m_iUnitKind, BLUnitKind::Building);
        EXPECT_EQ(b->m_iSpeciesState, 5);
        EXPECT_FLOAT_EQ(b->m_fRallySpread, c.Spread);
        // A failed ASSERT leaves the whole test, so the rows after this one are not run either.
        ASSERT_NE(b->m_pStateMachine, nullptr);
        EXPECT_EQ(b->GetAnimationIndex(0), c.Idle1);
        EXPECT_EQ(b->GetAnimationIndex(21), c.Appear);
        EXPECT_EQ(b->GetAnimationIndex(23), c.Work1);
        EXPECT_EQ(b->GetAnimationIndex(20), c.Stop);
        EXPECT_EQ(b->GetAnimationIndex(26), c.Repair1);
        EXPECT_EQ(b->GetAnimationIndex(29), c.Damage3);
        // The expected answer comes from the row itself. A barrack has Work1 10 against NoMotion
        // 12, so it works; a power station has 9 against 9, so it does not.
        EXPECT_EQ(b->HasAnimation(23), c.Work1 != c.NoMotion);
        EXPECT_EQ(b->HasAnimation(20), c.Stop != c.NoMotion);
        // Actions no building plays, and slots outside the table.
        for (int slot : {3, 10, 15, 33, 34, -1, 99}) {
            SCOPED_TRACE(slot);
            // The fallback index belongs to the class: 9 for a power station, 15 for a helipad.
            // Slots -1 and 99 must give it as well, so a caller with a slot outside the table gets
            // an index it can still use.
            EXPECT_EQ(b->GetAnimationIndex(slot), c.NoMotion);
            EXPECT_FALSE(b->HasAnimation(slot));
        }
    }
}

// Index 0 is a real motion here, so a zero from GetAnimationIndex must not be read as "none";
// HasAnimation answers that. The Russian centre has motion 0 on its three work slots, the Chinese
// one has it on slot 20.
TEST(ProductionBuildingsTest, CommandCentresDifferInWorkAndStop) {
    BLRussianCC russian("r");
    BLChineseCC chinese("c");
    for (int work : {23, 24, 25}) {
        SCOPED_TRACE(work);
        EXPECT_EQ(russian.GetAnimationIndex(work), 0);
        EXPECT_FALSE(chinese.HasAnimation(work));
    }
    EXPECT_FALSE(russian.HasAnimation(20));
    EXPECT_EQ(chinese.GetAnimationIndex(20), 0);
    // The two repair motions are swapped between the sides: slots 26 and 27 give 2 and 3 for the
    // Russian centre, 3 and 2 for the Chinese one.
    EXPECT_EQ(russian.GetAnimationIndex(27), 3);
    EXPECT_EQ(chinese.GetAnimationIndex(27), 2);
}

// Buildings made through the registry with the generated data: the effects
// need a model that is drawn.
class BuildingEffectsTest : public UnitWorld::Fixture {
protected:
    BuildingEffectsTest() {
        BLBuildingUnit::ForgetSharedResources();
        StartDevice();
        Particles.CreateMaterials();
        // Built-in templates stand for the descriptors, so the counts do not
        // depend on the data's files.
        BLRussianPS::s_iSteamTemplate = BLChinesePS::s_iSteamTemplate = 1;
        // Steam and lightning get different ids so that a test can tell from the manager's map
        // which template an emitter was made from. The ids are class-wide, so the destructor has
        // to put them back to -1.
        BLRussianPS::s_iLightningTemplate = BLChinesePS::s_iLightningTemplate = 2;
        BLRussianLaboratory::s_iLightningTemplate = 2;
        LoadTemplates();
        Worker = std::make_unique<BLProcessWorker>(false);
        // Process merely borrows the worker, which the fixture owns. The destructor clears this
        // pointer before the member is destroyed.
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        D3DXMatrixIdentity(&Frame);
        // The fourth row of a Direct3D matrix is its translation. The point lies 100 to the side
        // of the building that Make places and 400 above it, so an emitter left at the building's
        // own position would be noticed.
        Frame._41 = 5100.0f;
        Frame._42 = 400.0f;
        Frame._43 = 5000.0f;
    }
    // The units go first, because deleting a station or laboratory takes its emitters out of the
    // particle manager, which must still exist then. The members are destroyed after this body has
    // run, Particles last since it is declared first.
    ~BuildingEffectsTest() override {
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        AI.reset();
        Process.m_pWorker = nullptr;
        BLBuildingUnit::ForgetSharedResources();
        BLUnit::s_bSkipDrawing = false;
        BLRussianPS::s_iSteamTemplate = BLChinesePS::s_iSteamTemplate = -1;
        BLRussianPS::s_iLightningTemplate = BLChinesePS::s_iLightningTemplate = -1;
        BLRussianLaboratory::s_iLightningTemplate = -1;
    }
    // Gives a building in a known state: idle, in slot 0, at (5000, 0, 5000). A type that is not a
    // building is recorded as a failure and returns null, so callers check the result with an
    // ASSERT before using it.
    BLBuildingUnit* Make(int type) {
        auto* building =
            dynamic_cast<BLBuildingUnit*>(g_pBLAllUnits->CreateUnit(type, "", 0, true));
        EXPECT_NE(building, nullptr);
        if (!building)
            return nullptr;
        // From here the fixture's destructor deletes the building. A test that deletes it earlier
        // must take it out of the list first.
        App.m_Units.push_back(building);
        building->SetOwnership(BLOwnership::LocalCounted, 1);
        building->m_iUnitState = BLUnitState::Idle;
        building->m_iCurrentSlot = 0;
        building->SetPosition(D3DXVECTOR3(5000.0f, 0.0f, 5000.0f));
        return building;
    }
    // One frame: drawn unless the drawing is skipped, in that state and action.
    void Frame0(BLUnit* unit, bool onScreen, BLUnitState state, int action) {
        BLUnit::s_bSkipDrawing = !onScreen;
        // State and slot are written straight into the fields, so Render sees exactly this pair
        // and no state change runs on the way.
        unit->m_iUnitState = state;
        unit->m_iCurrentSlot = action;
        unit->Render(0, 1.0f);
        BLUnit::s_bSkipDrawing = false;
    }
    // Counts all emitters the manager holds, a building's damage emitters included. The tests
    // therefore compare differences from a count taken earlier.
    int LiveEmitters() const { return int(Particles.m_EmitterTemplates.size()); }

    BLParticleSystemManager Particles;
    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    // The effect slots keep the address of this matrix, so it has to outlive the units. It does,
    // as the destructor body deletes them before the members go.
    D3DXMATRIX Frame;
};

TEST_F(BuildingEffectsTest, PowerStationsKeepEffectsOnlyWhileIdleOnScreen) {
    struct Step {
        bool OnScreen;
        BLUnitState State;
        int Action;
        int Russian; // live emitters after the frame
        int Chinese;
    };
    // The steps run in order on one station, and a row starts from what the row before left. After
    // action 2 has dropped the Russian effects, the next row must bring all four back.
    const Step steps[] = {
        {false, BLUnitState::Idle, 0, 0, 0}, // off screen: none
        {true, BLUnitState::Idle, 0, 4, 4},  // the first drawn idle frame
        {true, BLUnitState::Idle, 0, 4, 4},  // kept, not made again
        {true, BLUnitState::Idle, 2, 0, 4},  // "A_Idle_3": only the Russian drops them
        {true, BLUnitState::Idle, 1, 4, 4},
        {true, BLUnitState::Attack, 0, 0, 0}, // any other state
        {true, BLUnitState::Idle, 0, 4, 4},
        {false, BLUnitState::Idle, 0, 0, 0}, // scrolled away
        {true, BLUnitState::Idle, 0, 4, 4},
    };
    for (int type : {22, 47}) {
        SCOPED_TRACE(type);
        // Two baselines are needed: "before" has no station, "made" includes the emitters the
        // station gets at creation. The steps are measured from "made", and the count after the
        // delete must be back at "before".
        const int before = LiveEmitters();
        BLBuildingUnit* station = Make(type);
        ASSERT_NE(station, nullptr);
        ASSERT_TRUE(station->m_pModel);
        // Beside the building's own damage emitters.
        const int made = LiveEmitters();
        // Each class has its own m_Effects with the same element type, so the array has to be
        // fetched through the concrete class. The loop makes just these two types, hence the
        // second cast needs no test.
        auto slots = [&]() -> BLFactionBuildings::FrameEmitter* {
            if (auto* russian = dynamic_cast<BLRussianPS*>(station))
                return russian->m_Effects;
            return dynamic_cast<BLChinesePS*>(station)->m_Effects;
        };
        // Replaces the frames found in the model with the fixture's matrix, so that the emitters'
        // positions are known.
        for (int i = 0; i < 4; ++i)
            slots()[i].Frame = &Frame;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.Action);
            Frame0(station, s.OnScreen, s.State, s.Action);
            // Proves that the skip flag worked. Without this, a count of zero could come from the
            // state or action instead of from being off screen.
            ASSERT_EQ(station->m_bDrawn, s.OnScreen);
            EXPECT_EQ(LiveEmitters() - made, type == 22 ? s.Russian : s.Chinese);
        }
        // Steam at the steam frames, lightning at the others, standing at the frame.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            Zelkor::ZKEmitter* emitter = slots()[i].Emitter;
            // The last step was a drawn idle frame, so all four slots must be filled now.
            ASSERT_NE(emitter, nullptr);
            EXPECT_EQ(Particles.m_EmitterTemplates.at(emitter), i < 2 ? 1 : 2);
            EXPECT_FLOAT_EQ(emitter->CurrentPosition.x, 5100.0f);
            EXPECT_FLOAT_EQ(emitter->CurrentPosition.y, 400.0f);
        }
        // Make put the station at the end of the list. Left there, it would be deleted a second
        // time by the fixture's destructor.
        App.m_Units.pop_back();
        delete station;
        EXPECT_EQ(LiveEmitters(), before);
    }
}

TEST_F(BuildingEffectsTest, PlaceholderEmittersAreNeverRemoved) {
    // Templates the manager does not hold give its placeholder.
    BLRussianPS::s_iSteamTemplate = 100000;
    BLRussianPS::s_iLightningTemplate = 100000;
    auto* station = dynamic_cast<BLRussianPS*>(Make(22));
    ASSERT_NE(station, nullptr);
    for (auto& slot : station->m_Effects)
        slot.Frame = &Frame;
    Frame0(station, true, BLUnitState::Idle, 0);
    // The slot holds the manager's own placeholder here, not an emitter made for this station.
    ASSERT_EQ(station->m_Effects[0].Emitter, Particles.m_pDummyEmitter);
    Frame0(station, true, BLUnitState::Attack, 0);
    for (auto& slot : station->m_Effects)
        EXPECT_EQ(slot.Emitter, nullptr);
    // The slots have let go of their pointers, but the placeholder belongs to the manager and must
    // still be there and active. Removing it like an ordinary emitter would take it from whatever
    // else is given the same one.
    ASSERT_NE(Particles.m_pDummyEmitter, nullptr);
    EXPECT_NE(Particles.m_pDummyEmitter->Active, 0);
}

TEST_F(BuildingEffectsTest, RussianLaboratoryLightningFollowsIdleOnScreen) {
    const int before = LiveEmitters();
    auto* lab = dynamic_cast<BLRussianLaboratory*>(Make(20));
    ASSERT_NE(lab, nullptr);
    const int made = LiveEmitters();
    lab->m_Lightning.Frame = &Frame;
    Frame0(lab, false, BLUnitState::Idle, 0);
    EXPECT_EQ(lab->m_Lightning.Emitter, nullptr);
    Frame0(lab, true, BLUnitState::Idle, 0);
    ASSERT_NE(lab->m_Lightning.Emitter, nullptr);
    EXPECT_FLOAT_EQ(lab->m_Lightning.Emitter->CurrentPosition.z, 5000.0f);
    EXPECT_EQ(LiveEmitters() - made, 1);
    // Action 2 drops the lightning although the laboratory is still idle and on screen, as it does
    // for the Russian power station.
    Frame0(lab, true, BLUnitState::Idle, 2);
    EXPECT_EQ(LiveEmitters() - made, 0);
    Frame0(lab, true, BLUnitState::Idle, 0);
    EXPECT_EQ(LiveEmitters() - made, 1);
    App.m_Units.pop_back();
    delete lab;
    EXPECT_EQ(LiveEmitters(), before);
}

// The slots keep the frames they got at creation, with no matrix put in their place, so a frame
// missing from the generated models shows up here as null.
TEST_F(BuildingEffectsTest, GeneratedModelsHoldTheEffectAndWeaponFrames) {
    auto* russian = dynamic_cast<BLRussianPS*>(Make(22));
    auto* chinese = dynamic_cast<BLChinesePS*>(Make(47));
    auto* lab = dynamic_cast<BLRussianLaboratory*>(Make(20));
    ASSERT_TRUE(russian && chinese && lab);
    for (int i = 0; i < BLRussianPS::SlotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(russian->m_Effects[i].Frame, nullptr);
        EXPECT_NE(chinese->m_Effects[i].Frame, nullptr);
    }
    EXPECT_NE(lab->m_Lightning.Frame, nullptr);
    // Both types must come out of the registry as SERussianTurret; the cast fails if either is
    // registered with another class.
    for (int type : {24, 49}) {
        SCOPED_TRACE(type);
        auto* turret = dynamic_cast<SERussianTurret*>(g_pBLAllUnits->CreateUnit(type, "", 0, true));
        ASSERT_NE(turret, nullptr);
        // The turret does not come from Make, so it has to be listed here for the destructor to
        // delete it.
        App.m_Units.push_back(turret);
        EXPECT_NE(turret->m_pRocketFrame, nullptr);
        EXPECT_NE(turret->m_pGunFrameL, nullptr);
        EXPECT_NE(turret->m_pGunFrameR, nullptr);
        // Finding one frame for both guns would pass the null checks above.
        EXPECT_NE(turret->m_pGunFrameL, turret->m_pGunFrameR);
    }
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

} // namespace
