// A unit about to be deleted leaves everything that refers to it: its orders,
// bunker, groups, squad, player, the last order, the selection, the targets of
// others, a capture, its builder, its echelon and a transport carrying it, in
// that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Task.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_TransportUnit.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

// The log shared by the Note classes below. Each overrides the calls that BLAI::DetachUnit makes
// on it and appends a short word, so a test can compare the order of the whole detachment as one
// list of strings. It belongs to no object and outlives each test, so it has to be emptied before
// a sequence is compared.
std::vector<std::string> g_Steps;

class NoteUnit : public BLUnit {
public:
    // The base still runs after the note, because a test also checks that the unit's task list
    // ends up empty.
    void ClearOrders() override {
        g_Steps.push_back("orders");
        BLUnit::ClearOrders();
    }
};
class NoteBunker : public BLBunkerUnit {
public:
    // Only records the call: the base is not run, and Left keeps the unit that was passed in for
    // the test to compare.
    void RemoveFromGarrison(BLUnit* unit) override {
        g_Steps.push_back("garrison");
        Left = unit;
    }
    BLUnit* Left = nullptr;
};
class NoteSquad : public BLSquad {
public:
    using BLSquad::BLSquad;
    // Checks order as well as noting it: if either group number is not yet -1, the word becomes
    // "squad early" and the comparison of steps fails.
    void RemoveUnit(BLUnit* unit) override {
        // The groups were left before.
        g_Steps.push_back(unit->m_iGroupNumber == -1 && unit->m_iBackupGroup == -1 ? "squad"
                                                                                   : "squad early");
        // The base is not called, so the member has to be taken out here.
        std::erase(m_Members, unit);
    }
};
class NotePlayer : public BLPlayer {
public:
    void ForgetUnit(BLUnit*) override { g_Steps.push_back("player"); }
};
class NoteSelection : public BLSelection {
public:
    // This and DeselectUnit use different words because they come at different points: the list is
    // left before the capture step, the deselection is the last step.
    void RemoveUnit(BLUnit*) override { g_Steps.push_back("selection list"); }
    void DeselectUnit(BLUnit*, bool) override { g_Steps.push_back("deselect"); }
};
class NoteTransport : public BLTransportUnit {
public:
    // With Succeeds false the unit stays loaded and the caller is told so, which leaves the
    // removal to DetachUnit.
    bool UnloadUnit(BLUnit* unit) override {
        g_Steps.push_back("unload");
        if (Succeeds)
            std::erase(m_LoadedUnits, unit);
        return Succeeds;
    }
    bool Succeeds = false;
};

// A logic core that notes its own steps and what the application did before.
class NoteAI : public BLAI {
public:
    // The enemy's target is read before the base runs, so TargetsForgotten tells whether it was
    // already cleared on entry. Without an Enemy it stays false.
    void RemoveUnitFrom(BLUnit* unit) override {
        g_Steps.push_back("capture");
        TargetsForgotten = Enemy && Enemy->GetCurrentEnemy() == nullptr;
        BLAI::RemoveUnitFrom(unit);
    }
    void LeaveEchelon(BLUnit*) override { g_Steps.push_back("echelon"); }
    BLUnit* Enemy = nullptr;
    bool TargetsForgotten = false;
};

class DetachUnitTest : public UnitWorld::Fixture {
protected:
    DetachUnitTest() {
        g_Steps.clear();
        AI = std::make_unique<NoteAI>();
    }
    // The unit lists hold addresses of units local to a test body, which are gone by now. They are
    // emptied before the logic core and the base fixture are torn down, so that neither meets a
    // dangling pointer.
    ~DetachUnitTest() override {
        App.m_Units.clear();
        App.m_FadingUnits.clear();
        AI.reset();
    }
    // The group goes into the logic core's list and the returned pointer is only borrowed. A unit
    // refers to the group by this number, through m_iGroupNumber or m_iBackupGroup.
    BLGroup* AddGroup(int number) {
        auto* group = new BLGroup;
        group->m_nNumber = number;
        AI->m_Groups.push_back(group);
        return group;
    }
    std::unique_ptr<NoteAI> AI;
};

TEST_F(DetachUnitTest, EveryReferenceGoesInOrder) {
    // Never handed to the logic core: constructing it is enough for its two steps to appear in the
    // log.
    NoteSelection selection;
    NotePlayer player;
    NoteBunker bunker;
    NoteUnit unit;
    NoteUnit enemy;
    // Needed for the "unload" step, since a carrier is searched for only when the unit is
    // infantry.
    unit.m_iUnitKind = BLUnitKind::Infantry;
    unit.enCombatSide = 0;
    unit.AddTask(new BLTask(1));
    unit.m_pBunker = &bunker;
    unit.m_pPlayer = &player;
    BLGroup* group = AddGroup(3);
    group->m_Units = {&unit};
    BLGroup* backup = AddGroup(4);
    backup->m_SecondUnits = {&unit};
    unit.m_iGroupNumber = 3;
    unit.m_iBackupGroup = 4;
    auto squad = std::make_unique<NoteSquad>(0);
    squad->m_Members = {&unit};
    AI->m_Squads.push_back(std::move(squad));
    // Squad index 0 counts as valid only while it is below this number.
    AI->m_nSquadCount = 1;
    unit.m_iSquad = 0;
    AI->m_LastOrderUnits = {&enemy, &unit};
    enemy.enCombatSide = 1;
    enemy.SetCurrentEnemy(&unit);
    AI->Enemy = &enemy;
    NoteTransport transport;
    transport.m_iSquadCount = 4;
    transport.m_LoadedUnits = {&unit};
    unit.m_bInTransport = true;
    App.m_Units = {&enemy, &transport, &unit};
    App.m_FadingUnits = {&unit};

    AI->DetachUnit(&unit);

    // Groups, last order, targets and fading units add no word of their own; they are checked by
    // their end state below, and the groups also through the word "squad".
    EXPECT_EQ(g_Steps,
              (std::vector<std::string>{"orders", "garrison", "squad", "player", "selection list",
                                        "capture", "echelon", "unload", "deselect"}));
    EXPECT_TRUE(unit.m_Tasks.empty());
    EXPECT_EQ(bunker.Left, &unit);
    EXPECT_TRUE(group->m_Units.empty());
    EXPECT_TRUE(backup->m_SecondUnits.empty());
    EXPECT_EQ(unit.m_iGroupNumber, -1);
    EXPECT_EQ(unit.m_iBackupGroup, -1);
    EXPECT_EQ(AI->m_LastOrderUnits, std::vector<BLUnit*>{&enemy});
    EXPECT_EQ(enemy.GetCurrentEnemy(), nullptr);
    EXPECT_TRUE(AI->TargetsForgotten); // before the capture ends
    EXPECT_TRUE(App.m_FadingUnits.empty());
    EXPECT_TRUE(transport.m_LoadedUnits.empty()); // the failed unload falls back to removal
}

// Two transports both claim the unit, but only the first is asked. In the second case its unload
// fails, yet its list still goes from 1 to 0 by the fallback, while the second transport keeps its
// 1. No bunker, squad, player or selection is set up, so their words are absent.
TEST_F(DetachUnitTest, OnlyTheFirstCarrierLetsTheUnitOut) {
    struct Case {
        bool Succeeds;
        int Kind;
        bool InTransport;
        std::vector<std::string> Steps;
        std::size_t FirstKeeps, SecondKeeps;
    } cases[] = {
        {true, 1, true, {"orders", "capture", "echelon", "unload"}, 0, 1},
        {false, 1, true, {"orders", "capture", "echelon", "unload"}, 0, 1},
        {true, 2, true, {"orders", "capture", "echelon"}, 1, 1}, // only infantry is looked for
        {true, 1, false, {"orders", "capture", "echelon"}, 1, 1},
    };
    for (const Case& c : cases) {
        g_Steps.clear();
        NoteUnit unit;
        unit.m_iUnitKind = static_cast<BLUnitKind>(c.Kind);
        unit.m_bInTransport = c.InTransport;
        NoteTransport first, second;
        first.Succeeds = second.Succeeds = c.Succeeds;
        first.m_LoadedUnits = {&unit};
        second.m_LoadedUnits = {&unit};
        BLUnit bystander;
        // A plain unit comes first, so the search has to pass over something that is no transport.
        App.m_Units = {&bystander, &first, &second};
        AI->DetachUnit(&unit);
        EXPECT_EQ(g_Steps, c.Steps) << c.Succeeds << c.Kind << c.InTransport;
        EXPECT_EQ(first.m_LoadedUnits.size(), c.FirstKeeps);
        EXPECT_EQ(second.m_LoadedUnits.size(), c.SecondKeeps);
        // The units die at the end of each pass, so their addresses must not stay in the list.
        App.m_Units.clear();
    }
}

TEST_F(DetachUnitTest, UnknownGroupsAndSquadsAreSkipped) {
    NoteUnit unit;
    unit.m_iGroupNumber = 9;
    unit.m_iBackupGroup = 8;
    unit.m_iSquad = 1;
    AI->m_Squads.push_back(std::make_unique<NoteSquad>(0));
    AI->m_Squads.push_back(std::make_unique<NoteSquad>(1));
    // Both squads exist in the vector, so it is this count, not the vector's size, that rules
    // index 1 out.
    AI->m_nSquadCount = 1; // index 1 is past the next squad id
    AI->DetachUnit(&unit);
    EXPECT_EQ(std::count(g_Steps.begin(), g_Steps.end(), "squad"), 0);
    EXPECT_EQ(unit.m_iGroupNumber, -1);
    EXPECT_EQ(unit.m_iBackupGroup, -1);
    unit.m_iSquad = -1;
    AI->DetachUnit(&unit);
    EXPECT_EQ(std::count(g_Steps.begin(), g_Steps.end(), "squad"), 0);
    // A squad in range lets the unit go: no member list keeps it.
    auto squad = std::make_unique<BLSquad>(0);
    BLUnit other;
    squad->m_Members = {&other, &unit};
    unit.m_pSquad = squad.get();
    unit.m_iSquad = 0;
    // Replaces the noting squad in slot 0 with a plain BLSquad, so the real RemoveUnit runs; index
    // 0 is below the count of 1.
    AI->m_Squads[0] = std::move(squad);
    AI->DetachUnit(&unit);
    EXPECT_EQ(AI->m_Squads[0]->m_Members, std::vector<BLUnit*>{&other});
    EXPECT_EQ(unit.m_pSquad, nullptr);
    EXPECT_EQ(unit.m_iSquad, -1);
}

TEST_F(DetachUnitTest, CapturesAndBuildersAreUndone) {
    // A capturing unit goes: the bunker forgets it.
    BLBunkerUnit bunker;
    BLUnit capturer;
    capturer.m_pCaptureObject = &bunker;
    bunker.m_pCaptureUnit = &capturer;
    AI->DetachUnit(&capturer);
    EXPECT_EQ(capturer.m_pCaptureObject, nullptr);
    EXPECT_EQ(bunker.m_pCaptureUnit, nullptr);
    // The bunker goes: the capturing unit forgets it.
    capturer.m_pCaptureObject = &bunker;
    // Both ends are linked again, as the detachment above cleared them.
    bunker.m_pCaptureUnit = &capturer;
    AI->DetachUnit(&bunker);
    EXPECT_EQ(capturer.m_pCaptureObject, nullptr);
    EXPECT_EQ(bunker.m_pCaptureUnit, nullptr);
    // A capture object that is no bunker is reported and dropped.
    BLUnit notABunker;
    capturer.m_pCaptureObject = &notABunker;
    AI->DetachUnit(&capturer);
    EXPECT_EQ(capturer.m_pCaptureObject, nullptr);
    // Stops the test here if nothing was reported, since the next line reads the first entry.
    ASSERT_EQ(UnitWorld::Fatals().size(), 1u);
    EXPECT_EQ(UnitWorld::Fatals()[0].Text, "BLAI::RemoveUnitFrom, CaptureObject is not bunker!!!");
    // A building's builder is destroyed and leaves the spawn-point lists
    // (the logic core frees those lists: a kept pointer would be freed twice).
    BLBuildingUnit building;
    // Allocated with new because detaching the building deletes it; the test must not.
    auto* builder = new BLSpawnPoint;
    AI->m_SpawnPoints = {builder};
    AI->m_BuildPlaces = {builder};
    building.SetBuilder(builder);
    AI->DetachUnit(&building);
    EXPECT_EQ(building.GetBuilder(), nullptr);
    EXPECT_TRUE(AI->m_SpawnPoints.empty());
    EXPECT_TRUE(AI->m_BuildPlaces.empty());
}

} // namespace
