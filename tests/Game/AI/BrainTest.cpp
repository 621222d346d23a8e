// The computer player's core: the task schedule on a stepped clock, switching
// on, the side tables, the fatal reports, the unit queries over its forms and
// the records a deleted group leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

using Task = BLBrain::TaskFunction;

// Runs every task through one recorder: the entry being run is the first
// one still due (the run clears an entry's flag after its task).
struct RecordingBrain : BLBrain {
    // Each row keeps the period, timer and order BLBrain gave it; just the member pointer is
    // swapped. The static_cast turns a pointer to a derived member into one to a base member,
    // which may be called because the object it is called on really is a RecordingBrain.
    RecordingBrain() {
        for (BrainTask& entry : m_Tasks)
            entry.task = static_cast<Task>(&RecordingBrain::Record);
    }
    // Called in place of each real task. It returns at the first match so that one call adds one
    // index: with rows 0 and 7 due, going on would log both in the first call.
    void Record() {
        for (std::size_t i = 0; i < m_Tasks.size(); ++i)
            if (m_Tasks[i].bDue) {
                Ran.push_back(static_cast<int>(i));
                return;
            }
    }
    // Row indexes in the order the calls came. It grows over successive runs, so a test that wants
    // one frame's tasks clears it first.
    std::vector<int> Ran;
};

// Schedule rows, by their place in the run order.
enum Row {
    // Counting starts at 0 and must follow the order of the brain's task table, so UnitReactions
    // is 7 and SpecAbilities 14. The enum is unscoped so that rows can index m_Tasks and sit in
    // lists of int.
    RepairBuildings,
    UnitOrderAvailability,
    CheckAttackBase,
    CountStrongpoints,
    OrderBuilding,
    GuardGroups,
    Groups,
    UnitReactions,
    DefendBase,
    BunkerGroups,
    AttackProgress,
    OrderUnit,
    BattleZones,
    BunkerCapture,
    SpecAbilities,
};

// Borrows players 0 and 1 of the running process instead of making its own, so whatever a test
// changes on the computer player has to be put back when the test ends.
class BrainTest : public ScriptWorld::Fixture {
protected:
    // Moving the brain out leaves the player without one until MakeBrain or the test itself
    // installs another.
    BrainTest() {
        Computer = Process.GetPlayer(1);
        Human = Process.GetPlayer(0);
        SavedBrain = std::move(Computer->m_pBrain);
        SavedUnlocked = Computer->m_bAllClassesUnlocked;
        SavedSide = Computer->m_iCombatSide;
    }
    // Moving the saved brain back destroys the one the test installed. The allies are emptied, not
    // restored from a copy. Squad links are cut on every unit because a test's squad is a local
    // object that is gone by now, also when a failed assertion ended the test early.
    ~BrainTest() override {
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_bAllClassesUnlocked = SavedUnlocked;
        Computer->m_iCombatSide = SavedSide;
        Computer->m_Allies.clear();
        for (BLUnit* unit : App.m_Units)
            unit->m_pSquad = nullptr;
    }
    // The computer player's brain, made as the player makes it.
    BLBrain& MakeBrain(int side = 1) {
        // The side has to be set before Create, which picks the unit and building tables by it.
        Computer->m_iCombatSide = side;
        // This destroys the player's previous brain, so a reference returned by an earlier call is
        // dead after the next one.
        Computer->m_pBrain = std::make_unique<BLBrain>();
        // The player must come before Create, which otherwise reports a fatal error.
        Computer->m_pBrain->SetPlayer(Computer);
        Computer->m_pBrain->Create();
        return *Computer->m_pBrain;
    }
    // Reads the flags without clearing them, so it has to be called before RunDueTasks to see what
    // a frame made due. The rows come out in ascending order.
    static std::vector<int> DueRows(const BLBrain& brain) {
        std::vector<int> rows;
        for (std::size_t i = 0; i < brain.m_Tasks.size(); ++i)
            if (brain.m_Tasks[i].bDue)
                rows.push_back(static_cast<int>(i));
        return rows;
    }
    // Lists the groups of the whole AI, whichever player they belong to, and keeps duplicates, so
    // a count of 1 shows that a name was registered exactly once.
    static std::vector<std::string> GroupNames() {
        std::vector<std::string> names;
        for (BLGroup* group : g_pBLAI->m_Groups)
            names.push_back(group->m_sName);
        return names;
    }

    BLPlayer* Computer = nullptr;
    BLPlayer* Human = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    bool SavedUnlocked = false;
    int SavedSide = -1;
};

TEST_F(BrainTest, TheScheduleHoldsTheFifteenTasksInRunOrder) {
    BLBrain brain;
    const struct {
        Task task;
        float period;
    } rows[] = {
        {&BLBrain::Update_RepairBuildings, 0.95f},
        {&BLBrain::Update_UnitOrderAvailabability, 4.37f},
        {&BLBrain::Update_CheckAttackBase, 4.0f},
        {&BLBrain::Update_CountStrongpoints, 5.03f},
        {&BLBrain::Update_OrderBuilding, 7.235f},
        {&BLBrain::Update_GuardGroups, 10.31f},
        {&BLBrain::Update_Groups, 1.17f},
        {&BLBrain::Update_UnitReactions, 0.7f},
        {&BLBrain::Update_DefendBase, 2.15f},
        {&BLBrain::Update_BunkerGroups, 2.13f},
        {&BLBrain::Update_AttackProgress, 9.45f},
        {&BLBrain::Update_OrderUnit, 1.02f},
        {&BLBrain::Update_BattleZones, 1.33f},
        {&BLBrain::Update_BunkerCapture, 11.0f},
        {&BLBrain::Update_SpecAbilities, 2.31f},
    };
    // An assertion, because the loop below indexes the brain's table by the expected number of
    // rows.
    ASSERT_EQ(brain.m_Tasks.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_TRUE(brain.m_Tasks[i].task == rows[i].task) << i;
        EXPECT_FLOAT_EQ(brain.m_Tasks[i].fPeriod, rows[i].period) << i;
        // A timer starts at its full period and counts down, so a new brain has nothing due and
        // each task first runs one period after the start.
        EXPECT_FLOAT_EQ(brain.m_Tasks[i].fTimer, rows[i].period) << i;
        EXPECT_FALSE(brain.m_Tasks[i].bDue) << i;
        EXPECT_FLOAT_EQ(brain.GetTaskPeriod(rows[i].task), rows[i].period) << i;
    }
    EXPECT_FALSE(brain.m_bEnable);
    EXPECT_EQ(brain.m_SpecAbilityFlags, std::vector<int>(10, 0));
}

// The steps sit close to the periods they tell apart: 0.69 and 0.71 lie on either side of the
// shortest, 0.7; 1.0 passes 0.95 but not 1.02; 2.2 passes 2.13 and 2.15 but not 2.31; 11.5 passes
// the longest, 11.0.
TEST_F(BrainTest, OneFrameMakesDueTheTasksWhosePeriodItPasses) {
    const struct {
        float dt;
        std::vector<int> due;
    } cases[] = {
        {0.69f, {}},
        {0.71f, {UnitReactions}},
        {1.0f, {RepairBuildings, UnitReactions}},
        {1.1f, {RepairBuildings, UnitReactions, OrderUnit}},
        {2.2f,
         {RepairBuildings, Groups, UnitReactions, DefendBase, BunkerGroups, OrderUnit,
          BattleZones}},
        {11.5f,
         {RepairBuildings, UnitOrderAvailability, CheckAttackBase, CountStrongpoints, OrderBuilding,
          GuardGroups, Groups, UnitReactions, DefendBase, BunkerGroups, AttackProgress, OrderUnit,
          BattleZones, BunkerCapture, SpecAbilities}},
    };
    for (const auto& c : cases) {
        // A new brain for each case, so that every timer starts from its full period and no
        // earlier step is carried over. The timers need no player.
        BLBrain brain;
        brain.TickTaskTimers(c.dt);
        EXPECT_EQ(DueRows(brain), c.due) << c.dt;
    }
}

TEST_F(BrainTest, ALongFrameLeavesTheTimerBehindSoTheTaskFallsDueAgain) {
    RecordingBrain brain;
    // 2.5 s against 0.7 s: one period is added back, the timer stays below 0.
    brain.TickTaskTimers(2.5f);
    // The result is -1.1. A timer below zero is the debt that makes the task due again on the next
    // tick, however short that is.
    EXPECT_NEAR(brain.m_Tasks[UnitReactions].fTimer, 0.7f - 2.5f + 0.7f, 1e-5f);
    brain.RunDueTasks();
    // Three periods of 0.7 fit into 2.5 s, yet the due flag holds a single run, so the task runs
    // once in this frame.
    EXPECT_EQ(std::count(brain.Ran.begin(), brain.Ran.end(), UnitReactions), 1);
    EXPECT_TRUE(DueRows(brain).empty());
    brain.Ran.clear();
    // From -1.1 the timer goes to -1.116, is due, and gets one period back: -0.416. The odd 0.016
    // also keeps the later crossings clear of zero, so rounding in the 0.1 s steps cannot move
    // them to another frame.
    brain.TickTaskTimers(0.016f);
    brain.RunDueTasks();
    EXPECT_EQ(std::count(brain.Ran.begin(), brain.Ran.end(), UnitReactions), 1);
    // Stepping on at 0.1 s, it catches up and then keeps its period.
    std::vector<int> frames;
    for (int frame = 1; frame <= 40; ++frame) {
        // Cleared every frame, so the count below speaks for this frame alone.
        brain.Ran.clear();
        brain.TickTaskTimers(0.1f);
        brain.RunDueTasks();
        if (std::count(brain.Ran.begin(), brain.Ran.end(), UnitReactions))
            frames.push_back(frame);
    }
    // Timer after the second frame: -1.1 - 0.016 + 0.7 = -0.416; frame 1
    // takes it to -0.516 (due, back to 0.184), frame 3 to -0.016 (due), and
    // from there every seventh frame.
    EXPECT_EQ(frames, (std::vector<int>{1, 3, 10, 17, 24, 31, 38}));
}

TEST_F(BrainTest, TasksDueTogetherRunInTableOrder) {
    RecordingBrain brain;
    // The order comes from the table, not from the period or from how late a task is:
    // OrderBuilding is row 4 and OrderUnit row 11, though OrderUnit's period is far shorter. Rows
    // with periods above 7.5, such as GuardGroups at 10.31, stay out.
    brain.TickTaskTimers(7.5f); // OrderBuilding (7.235) and OrderUnit (1.02) among others
    // Taken before the run, which clears the flags.
    const std::vector<int> due = DueRows(brain);
    brain.RunDueTasks();
    EXPECT_EQ(brain.Ran, due);
    EXPECT_TRUE(std::is_sorted(brain.Ran.begin(), brain.Ran.end()));
    const auto building = std::find(brain.Ran.begin(), brain.Ran.end(), OrderBuilding);
    const auto unit = std::find(brain.Ran.begin(), brain.Ran.end(), OrderUnit);
    // Both must be found before their places are compared: a missing OrderUnit would give the end
    // iterator, and any found row comes before that.
    ASSERT_NE(building, brain.Ran.end());
    ASSERT_NE(unit, brain.Ran.end());
    EXPECT_LT(building, unit);
    EXPECT_TRUE(DueRows(brain).empty());
}

TEST_F(BrainTest, AnOffBrainNeverTicksThroughThePlayer) {
    auto owned = std::make_unique<RecordingBrain>();
    // The player takes ownership on the next line; this raw pointer stays good as long as the
    // player keeps that brain.
    RecordingBrain* brain = owned.get();
    Computer->m_pBrain = std::move(owned);
    brain->SetPlayer(Computer);
    Clock(150.0f, 10.0f); // 2.5 s frames
    // Three frames come to 7.5 s, more than ten periods of UnitReactions, yet its timer must stay
    // at 0.7: time spent switched off is not saved up for later.
    for (int frame = 0; frame < 3; ++frame)
        Computer->Update();
    EXPECT_TRUE(brain->Ran.empty());
    EXPECT_FLOAT_EQ(brain->m_Tasks[UnitReactions].fTimer, 0.7f);
    // The flag is set directly because SetEnable would also create groups and unlock classes,
    // which this test does not need.
    brain->m_bEnable = true;
    Computer->Update();
    EXPECT_FALSE(brain->Ran.empty());
    // One 2.5 s frame takes the timer from 0.7 to -1.8, and one period added back leaves -1.1.
    EXPECT_LT(brain->m_Tasks[UnitReactions].fTimer, 0.0f);
}

TEST_F(BrainTest, SwitchingOnMakesOneMainIdleGroupAndNoneWhenRestoring) {
    BLBrain& brain = MakeBrain(1);
    // The argument does not mean on or off: both values switch the brain on, and true says that a
    // saved state is being restored. The second call must find the main idle group already there
    // and add no other.
    brain.SetEnable(false);
    brain.SetEnable(false);
    EXPECT_TRUE(brain.m_bEnable);
    EXPECT_TRUE(Computer->m_bAllClassesUnlocked);
    EXPECT_FLOAT_EQ(brain.m_fGuardRebuildTimer, 180.0f);
    ASSERT_EQ(brain.m_IdleGroups.size(), 1u);
    ASSERT_NE(brain.m_IdleGroups.front().pGroup, nullptr);
    EXPECT_EQ(brain.m_IdleGroups.front().pGroup->m_sName, "MainIdleGroup_1");
    // Still 1 after two calls, so the second one used up no number.
    EXPECT_EQ(brain.m_gen_group_number, 1);
    ASSERT_NE(brain.m_pUnitOrderGroup, nullptr);
    EXPECT_EQ(brain.m_pUnitOrderGroup->m_sName, "01_Rus_UOG");
    const auto names = GroupNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "MainIdleGroup_1"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "MainIdleGroup_2"), 0);

    // The first brain is destroyed here, so the reference to it must not be used below.
    BLBrain& restored = MakeBrain(0);
    restored.SetEnable(true);
    EXPECT_TRUE(restored.m_bEnable);
    EXPECT_TRUE(restored.m_IdleGroups.empty());
    // Restoring makes no main idle group and takes no number, but the unit-order group is made
    // either way.
    EXPECT_EQ(restored.m_gen_group_number, 0);
    ASSERT_NE(restored.m_pUnitOrderGroup, nullptr);
    EXPECT_EQ(restored.m_pUnitOrderGroup->m_sName, "01_Chi_UOG");
}

// One counter serves every prefix: the two names take 1 and 2, so the loaded brain must go on with
// 3. If Save or Load dropped the counter, the first name after loading would repeat
// AttackBaseGroup_1.
TEST_F(BrainTest, GroupNamesCountOnAfterALoad) {
    BLBrain saved;
    EXPECT_EQ(saved.GenerateGroupName("AttackBaseGroup"), "AttackBaseGroup_1");
    EXPECT_EQ(saved.GenerateGroupName("MainIdleGroup"), "MainIdleGroup_2");
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Brain");
    doc->SetRoot(root); // the document owns the element
    saved.Save(root);
    BLBrain loaded;
    loaded.Load(root);
    EXPECT_EQ(loaded.GenerateGroupName("AttackBaseGroup"), "AttackBaseGroup_3");
}

TEST_F(BrainTest, EachSideGetsItsTablesAndAnyOtherSideNone) {
    const struct {
        int side;
        std::vector<int> units, buildings;
    } cases[] = {
        {1, {0, 2, 1, 7, 8, 9, 10}, {18, 22, 19, 21, 20}},
        {0, {26, 27, 28, 35, 33, 34, 29, 42}, {43, 47, 44, 46, 45}},
        {2, {}, {}},
    };
    for (const auto& c : cases) {
        // Create runs anew for each side on a new brain, so no row of the previous side can
        // remain.
        BLBrain& brain = MakeBrain(c.side);
        std::vector<int> units, buildings;
        for (const auto& entry : brain.m_UnitTable) {
            units.push_back(entry.type);
            EXPECT_EQ(entry.producer, 54);
            EXPECT_FALSE(entry.bAvailable);
            EXPECT_EQ(entry.fWeight, 0.0f);
        }
        for (const auto& entry : brain.m_BuildingTable) {
            buildings.push_back(entry.type);
            EXPECT_FALSE(entry.bAccessible);
        }
        // Compared as sequences, so the order of the rows counts as well as their contents.
        EXPECT_EQ(units, c.units) << c.side;
        EXPECT_EQ(buildings, c.buildings) << c.side;
    }
}

TEST_F(BrainTest, BrokenStateIsReportedAsFatalAndTheBrainGoesOn) {
    const struct {
        const char* what;
        bool player;
        int side;
        // The lambdas capture nothing and so convert to plain function pointers; the brain is
        // handed in.
        void (*call)(BLBrain&);
        std::string text;
    } cases[] = {
        {"create", false, 1, [](BLBrain& b) { b.Create(); }, "BLBrain::Create, Where Player???"},
        {"side", false, 1, [](BLBrain& b) { EXPECT_EQ(b.GetCombatSide(), -1); },
         "BLBrain::GetCombatSide, Where Player???"},
        {"enable", true, 2, [](BLBrain& b) { b.SetEnable(false); },
         "BLBrain::SetEnable, Unknown Player's CombatSide!!!"},
    };
    for (const auto& c : cases) {
        // Emptied before each case, so that the front entry is the first report this case caused.
        UnitWorld::Fatals().clear();
        Computer->m_iCombatSide = c.side;
        // Apart from the case that calls it, Create is not run here. The check for an empty unit
        // table shows that Create without a player stops short of filling it.
        BLBrain brain;
        if (c.player)
            brain.SetPlayer(Computer);
        c.call(brain);
        ASSERT_FALSE(UnitWorld::Fatals().empty()) << c.what;
        EXPECT_EQ(UnitWorld::Fatals().front().Text, c.text) << c.what;
        EXPECT_EQ(UnitWorld::Fatals().front().Caption, "Error") << c.what;
        EXPECT_TRUE(brain.m_UnitTable.empty()) << c.what;
    }
    // Without a side word the unit-order group has no owner.
    const auto names = GroupNames();
    // SetEnable carried on after its report: the group was still made, with nothing between the
    // underscores where side 1 has Rus.
    EXPECT_EQ(std::count(names.begin(), names.end(), "01__UOG"), 1);
    UnitWorld::Fatals().clear();
}

TEST_F(BrainTest, FormsListAUnitOncePerFormAndCountSquadsOnce) {
    BLBrain& brain = MakeBrain(1);
    BLUnit* a = Place(1, 1);
    BLUnit* b = Place(1, 1);
    BLUnit* c = Place(1, 2);
    BLUnit* dead = Place(1, 1);
    // The dead and the inactive unit stay in their group's list, to show which queries skip them.
    dead->m_bAlive = false;
    BLUnit* away = Place(1, 1);
    away->SetActiveState(0); // out of play, as inside a transport
    BLGroup idle, guard, attack;
    idle.m_Units = {a, b, dead, away};
    guard.m_Units = {a, c};
    attack.m_Units = {c};
    // The brain stores pointers to groups that live on this function's stack, so the records have
    // to be removed before the function returns.
    brain.m_IdleGroups.push_back({&idle, 0.0f});
    brain.m_GuardGroups.push_back({&guard, {}, 0.0f, false, {}, 0});
    brain.m_attack.groups.push_back({});
    brain.m_attack.groups.back().pGroup = &attack;

    struct All : BLBrain::QUCF_IsMatch {
        // Accepts everything, so the lists below show what the query offers. The dead and the
        // inactive unit are among it, so a matcher that wants neither has to refuse them itself.
        bool IsMatch(BLUnit*) override { return true; }
    } all;
    // A unit in two forms is listed twice, like a under idle and guard. The order is fixed by the
    // query and not by the mask: attack with guard gives c from the attack group first, then a and
    // c from the guard group.
    const struct {
        int mask;
        std::vector<BLUnit*> listed;
    } cases[] = {
        {BLBrain::FORM_IDLE, {a, b, dead, away}},
        {BLBrain::FORM_GUARD, {a, c}},
        {BLBrain::FORM_IDLE | BLBrain::FORM_GUARD, {a, b, dead, away, a, c}},
        {BLBrain::FORM_ATTACK | BLBrain::FORM_GUARD, {c, a, c}},
        {BLBrain::FORM_BUNKER, {}},
    };
    for (const auto& cs : cases) {
        std::vector<BLUnit*> out;
        brain.QueryUnitsInForms(all, cs.mask, out);
        EXPECT_EQ(out, cs.listed) << cs.mask;
    }
    // Counts take the living units that stand for themselves.
    EXPECT_EQ(brain.QueryUnitCountInForms(BLBrain::FORM_IDLE), 2);
    // Idle gives a and b, guard gives a and c: 4, because a unit is counted again for each form
    // that holds it.
    EXPECT_EQ(brain.QueryUnitCountInForms(BLBrain::FORM_IDLE | BLBrain::FORM_GUARD), 4);
    a->m_iUnitType = 0;
    b->m_iUnitType = 0;
    c->m_iUnitType = 7;
    EXPECT_EQ(brain.QueryUnitCountInForms(0, BLBrain::FORM_IDLE), 2);
    // Unit c is the one of type 7 and stands in the guard group, hence 1.
    EXPECT_EQ(brain.QueryUnitCountInForms(7, BLBrain::FORM_IDLE | BLBrain::FORM_GUARD), 1);
    // a leads b: the squad counts once.
    BLSquad squad;
    // The first member leads. Unit b no longer stands for itself, so idle falls from 2 to 1, and
    // so does the count by type.
    squad.m_Members = {a, b};
    a->m_pSquad = b->m_pSquad = &squad;
    EXPECT_EQ(brain.QueryUnitCountInForms(BLBrain::FORM_IDLE), 1);
    EXPECT_EQ(brain.QueryUnitCountInForms(0, BLBrain::FORM_IDLE), 1);
    // Undone by hand because the squad and the three groups are local objects that the units and
    // the brain would otherwise still point to.
    a->m_pSquad = b->m_pSquad = nullptr;
    brain.m_IdleGroups.clear();
    brain.m_GuardGroups.clear();
    brain.m_attack.groups.clear();
}

TEST_F(BrainTest, TheEnemyFormAndTestSkipTheOwnPlayerAndAllies) {
    BLBrain& brain = MakeBrain(1);
    BLUnit* own = Place(1, 1);
    BLUnit* enemy = Place(0, 1);
    BLUnit* enemyTank = Place(0, 2);
    BLUnit* neutral = Place(-1, 1);
    struct All : BLBrain::QUCF_IsMatch {
        bool IsMatch(BLUnit*) override { return true; }
    } all;
    std::vector<BLUnit*> out;
    // The brain has no groups here: the enemy form is drawn from the units in the world. The unit
    // of player -1 is left out along with the player's own.
    brain.QueryUnitsInForms(all, BLBrain::FORM_ENEMY, out);
    EXPECT_EQ(out, (std::vector<BLUnit*>{enemy, enemyTank}));

    BLBrain::BLIsEnemy test(&brain);
    EXPECT_TRUE(test.IsEnemy(enemy));
    EXPECT_FALSE(test.IsEnemy(own));
    EXPECT_FALSE(test.IsEnemy(neutral));
    enemyTank->m_bAlive = false;
    // Being alive is part of the test, so a dead unit of a hostile player is no enemy.
    EXPECT_FALSE(test.IsEnemy(enemyTank));

    // Allies are held as player numbers and read at each call, so the test object made earlier
    // gives the new answer too. The unit asked about is still alive, so the alliance alone
    // explains the change.
    Computer->m_Allies.push_back(0);
    out.clear();
    brain.QueryUnitsInForms(all, BLBrain::FORM_ENEMY, out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(test.IsEnemy(enemy));
}

TEST_F(BrainTest, AGroupAMissionDeletesLeavesNoRecordAndTheMainIdleGroupComesBack) {
    BLBrain& brain = MakeBrain(1);
    brain.SetEnable(false);
    // The numbers 7 and 8 are written by hand and do not advance the brain's counter, which stays
    // at 1 after SetEnable. That is why the replacement idle group below is number 2.
    BLGroup* attack = BLScript::GetOrCreateGroup("AttackBaseGroup_7", 1);
    BLGroup* guard = BLScript::GetOrCreateGroup("GuardGroup_8", 1);
    brain.m_attack.groups.push_back({});
    brain.m_attack.groups.back().pGroup = attack;
    brain.m_GuardGroups.push_back({guard, {}, 500.0f, false, {}, 0});

    // Deleting a group drops the record that points to it and leaves the guard group's record
    // alone.
    BLScript::DeleteGroup("AttackBaseGroup_7");
    EXPECT_TRUE(brain.m_attack.groups.empty());
    EXPECT_EQ(brain.m_GuardGroups.size(), 1u);

    BLScript::DeleteGroup("01_Rus_UOG");
    EXPECT_EQ(brain.m_pUnitOrderGroup, nullptr);

    // This group is replaced within the delete call, under the next free number instead of its old
    // name.
    BLScript::DeleteGroup("MainIdleGroup_1");
    ASSERT_EQ(brain.m_IdleGroups.size(), 1u);
    ASSERT_NE(brain.m_IdleGroups.front().pGroup, nullptr);
    EXPECT_EQ(brain.m_IdleGroups.front().pGroup->m_sName, "MainIdleGroup_2");
    const auto names = GroupNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "MainIdleGroup_2"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "MainIdleGroup_1"), 0);

    // Switching on again keeps the new one as the only main idle group.
    brain.SetEnable(false);
    EXPECT_EQ(brain.m_IdleGroups.size(), 1u);
    // The unit-order group was not replaced when it was deleted; switching on again makes it anew.
    ASSERT_NE(brain.m_pUnitOrderGroup, nullptr);
}

TEST_F(BrainTest, AbilityPresetsPaceANewBrainAndTravelWithItsSavedState) {
    using Props = BLBrain::SpecAbilityProps;
    const struct {
        unsigned groupSize;
        float force;
        // The steps are tried from the highest count down, and a count must exceed the step's
        // units. With the first preset 8 enemies wait 0 s, 6 or 7 wait 30 s, and 1 to 5 wait 90 s.
        int units[3];
        float next[3];
    } presets[] = {
        {3, 90.0f, {7, 5, 0}, {0.0f, 30.0f, 90.0f}},
        {2, 45.0f, {7, 5, 0}, {0.0f, 25.0f, 45.0f}},
        {2, 0.0f, {7, 5, 0}, {0.0f, 15.0f, 30.0f}},
    };
    // Gathers the three separately named fields so that loops can index them. The pointers lead
    // into the argument, which must outlive them.
    auto steps = [](const Props& p) {
        return std::vector<const Props::Step*>{&p.gs_to_time_0, &p.gs_to_time_1, &p.gs_to_time_2};
    };
    for (int i = 0; i < 3; ++i) {
        const Props& preset = BLBrain::SpecAbilityPresets[i];
        EXPECT_EQ(preset.nSpecAbilityGroupSize, presets[i].groupSize) << i;
        EXPECT_FLOAT_EQ(preset.fForceTimeToApply, presets[i].force) << i;
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(steps(preset)[s]->units, presets[i].units[s]) << i << " step " << s;
            EXPECT_FLOAT_EQ(steps(preset)[s]->next_time, presets[i].next[s]) << i << " step " << s;
        }
    }

    // A new brain starts with the first preset.
    BLBrain fresh;
    EXPECT_EQ(fresh.m_spec_ability_props.nSpecAbilityGroupSize, 3u);
    EXPECT_FLOAT_EQ(fresh.m_spec_ability_props.gs_to_time_2.next_time, 90.0f);

    // A mission copies the second preset; a save and load keeps every field.
    BLBrain skirmish;
    // This preset differs from the starting one in group size, force time and two waiting times,
    // so a Load that left the starting values in place would show.
    skirmish.m_spec_ability_props = BLBrain::SpecAbilityPresets[1];
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Brain");
    doc->SetRoot(root); // the document owns the element
    skirmish.Save(root);
    BLBrain loaded;
    loaded.Load(root);
    const Props& got = loaded.m_spec_ability_props;
    EXPECT_EQ(got.nSpecAbilityGroupSize, 2u);
    EXPECT_FLOAT_EQ(got.fForceTimeToApply, 45.0f);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(steps(got)[s]->units, presets[1].units[s]) << s;
        EXPECT_FLOAT_EQ(steps(got)[s]->next_time, presets[1].next[s]) << s;
    }
}

TEST_F(BrainTest, TheUnitClassTableIsFlaggedWholeThenClearedForCategoryEight) {
    // The new registry is reached through g_pBLAllUnits on the next lines, so it has to exist
    // before prototypes are stored.
    new BLAllUnits(); // the fixture deletes the registry
    for (int type : {0, 1, 2, 18})
        g_pBLAllUnits->m_Prototypes[type] = BLAllUnits::NewUnit("Prototype", type);
    BLBrain brain;
    for (int flags : brain.m_UnitClassFlags)
        EXPECT_EQ(flags, 0);
    // Type 5 has no prototype here. It must still be flagged, and end at 4 + 1 = 5, which shows
    // that the flag is added to the value and does not replace it.
    brain.m_UnitClassFlags[5] = 4; // other bits stay as they are
    brain.SetUnitClassFlags();
    for (int type = 0; type < BLAllUnits::NumTypes; ++type)
        EXPECT_EQ(brain.m_UnitClassFlags[type], type == 5 ? 5 : 1) << type;

    // Clears bit 1 for classes of category 8 and leaves the others set.
    brain.ResetUnitClassTable();
    int cleared = 0;
    for (int type = 0; type < BLAllUnits::NumTypes; ++type) {
        const bool eight = BLBrain::GetUnitClassCategory(type) == 8;
        cleared += eight;
        EXPECT_EQ(brain.m_UnitClassFlags[type] & 1, eight ? 0 : 1) << type;
    }
    // Of the classes made, the sniper (type 1) is the one of category 8.
    EXPECT_EQ(BLBrain::GetUnitClassCategory(1), 8);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(brain.m_UnitClassFlags[5] & 4, 4);
}

TEST_F(BrainTest, TwoBrainsNeverShareAGroupOfTheSameGeneratedName) {
    // Switching on unlocks every class for the brain's player. The fixture saves this flag for the
    // computer player alone, so the human's is kept here.
    const bool humanUnlocked = Human->m_bAllClassesUnlocked;
    BLBrain& computer = MakeBrain(1);
    computer.SetEnable(false);
    BLBrain other;
    other.SetPlayer(Human);
    other.Create();
    // This brain's own counter starts at 0 and would also give MainIdleGroup_1. That name is taken
    // by the other player's group, so it moves on to 2, and its counter ends there.
    other.SetEnable(false);
    ASSERT_EQ(other.m_IdleGroups.size(), 1u);
    BLGroup* mine = computer.m_IdleGroups.front().pGroup;
    BLGroup* theirs = other.m_IdleGroups.front().pGroup;
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine->m_sName, "MainIdleGroup_1");
    EXPECT_EQ(theirs->m_sName, "MainIdleGroup_2");
    EXPECT_EQ(other.m_gen_group_number, 2);
    Human->m_bAllClassesUnlocked = humanUnlocked;
}

} // namespace
