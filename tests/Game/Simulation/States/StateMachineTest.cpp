// The state-machine framework with scripted states and conditions that record
// every call: a table of graphs and update counts with the calls they must make.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Foundation/UserFolders.h"
#include "Simulation/States/IE_StateMachine.h"
#include "Units/Model/BL_Unit.h"

namespace StateMachineTestFile {

namespace {

std::vector<std::string>* g_Log = nullptr;

void Note(const std::string& text) {
    if (g_Log)
        g_Log->push_back(text);
}

// A state whose finish answers false a given number of times first.
class ScriptState : public IEExec {
public:
    ScriptState(const std::string& name, int refusals = 0) : m_iRefusals(refusals) {
        m_sName = name;
    }
    bool start() override {
        Note(m_sName + ".start");
        return false;
    }
    bool update() override {
        Note(m_sName + ".update");
        return false;
    }
    bool finish() override {
        Note(m_sName + ".finish");
        return m_iRefusals-- <= 0;
    }
    void leave() override { Note(m_sName + ".leave"); }

    int m_iRefusals;
};

// A condition that holds at one of its tests (counting from 1), or never (0).
class ScriptCondition : public IEExec {
public:
    ScriptCondition(const std::string& name, int from) : m_iFrom(from) { m_sName = name; }
    bool update() override {
        ++m_iTests;
        Note(m_sName + "?");
        return m_iTests == m_iFrom;
    }

    int m_iFrom;
    int m_iTests = 0;
};

struct Edge {
    std::string Condition;
    int From; // the test at which it holds; 0 never
    std::string Target;
};
struct ScriptedState {
    std::string Name;
    int Refusals;
    std::vector<Edge> Edges;
};

std::unique_ptr<BLUnit> Build(const std::vector<ScriptedState>& states) {
    auto unit = std::make_unique<BLUnit>();
    auto* machine = new BLStateMachine();
    machine->m_sName = "Test";
    machine->m_pOwner = unit.get();
    for (const ScriptedState& state : states) {
        IEOwner::AddState(machine, new ScriptState(state.Name, state.Refusals));
        for (const Edge& edge : state.Edges) {
            IEOwner::AddTransition(machine, new ScriptCondition(edge.Condition, edge.From));
            IEOwner::SetTransitionTarget(IEOwner::SourceText("test.cpp", 1), machine, edge.Target);
        }
    }
    IEOwner::Finalize(machine);
    unit->m_pStateMachine = machine;
    return unit;
}

struct FrameworkCase {
    const char* Name;
    std::vector<ScriptedState> Graph;
    int Updates;
    std::vector<std::string> Calls;
};

TEST(StateMachine, ScriptedGraphsMakeTheirCalls) {
    UserFolders folders; // the unresolved target's log line
    const std::vector<FrameworkCase> cases = {
        {"one state, no transitions",
         {{"A", 0, {}}},
         3,
         {"A.start", "A.update", "A.update", "A.update"}},
        {"first-added of two true conditions wins, the second is not tested",
         {{"A", 0, {{"c1", 1, "B"}, {"c2", 1, "C"}}}, {"B", 0, {}}, {"C", 0, {}}},
         2,
         {"A.start", "c1?", "A.finish", "A.leave", "B.start", "B.update"}},
        {"while finish refuses, nothing is tested and no update runs",
         {{"A", 2, {{"c", 1, "B"}}}, {"B", 0, {}}},
         3,
         {"A.start", "c?", "A.finish", "A.finish", "A.finish", "A.leave", "B.update"}},
        {"finish false three times holds the state three updates",
         {{"A", 3, {{"c", 1, "B"}}}, {"B", 0, {{"d", 0, "A"}}}},
         6,
         {"A.start", "c?", "A.finish", "A.finish", "A.finish", "A.finish", "A.leave", "d?",
          "B.update", "B.start", "d?", "B.update", "d?", "B.update"}},
        {"self-transition: finish, leave, start again next update",
         {{"A", 0, {{"c", 2, "A"}}}},
         3,
         {"A.start", "c?", "A.update", "c?", "A.finish", "A.leave", "A.start", "c?", "A.update"}},
        {"a target naming no state never fires",
         {{"A", 0, {{"c", 1, "Nowhere"}}}},
         2,
         {"A.start", "A.update", "A.update"}},
    };
    for (const FrameworkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> log;
        g_Log = &log;
        std::unique_ptr<BLUnit> unit = Build(c.Graph);
        for (int i = 0; i < c.Updates; ++i)
            IEOwner::Update(unit->m_pStateMachine);
        g_Log = nullptr;
        EXPECT_EQ(log, c.Calls);
    }
    BL_Util::CloseGameLogs();
    std::string mainLog;
    BL_Util::ReadTextFile(folders.State() + "main_log.txt", mainLog);
    EXPECT_NE(mainLog.find("State machine Test: transition If_c_Goto_Nowhere of state A names "
                           "no state (File:test.cpp Line 1)"),
              std::string::npos)
        << mainLog;
}

TEST(StateMachine, ABuildingStepOutOfOrderIsIgnored) {
    UserFolders folders;
    BLUnit owner;
    auto* machine = new BLStateMachine();
    machine->m_pOwner = &owner;
    IEOwner::AddTransition(machine, new ScriptCondition("early", 1));
    IEOwner::SetTransitionTarget("x", machine, "A");
    IEOwner::AddState(machine, nullptr);
    EXPECT_TRUE(machine->m_States.empty());
    EXPECT_EQ(machine->m_pBuilding, nullptr);
    auto* state = new ScriptState("A");
    IEOwner::AddState(machine, state);
    EXPECT_EQ(state->m_pOwner, &owner);
    IEOwner::AddTransition(machine, new ScriptCondition("c", 1));
    IEOwner::SetTransitionTarget(IEOwner::SourceText("..\\Units\\BL_Unit.cpp", 12), machine, "A");
    const IETransition* transition = machine->m_States.front()->Transitions.front();
    EXPECT_EQ(transition->DisplayName, "If_c_Goto_A");
    EXPECT_EQ(transition->SourceText, "File:..\\Units\\BL_Unit.cpp Line 12");
    owner.m_pStateMachine = machine; // the owner deletes it with its states
}

TEST(StateMachine, FinalizeWhileRunningKeepsTheOldStateBeforeTheFirst) {
    UserFolders folders;
    std::vector<std::string> log;
    g_Log = &log;
    std::unique_ptr<BLUnit> unit = Build({{"A", 0, {{"toB", 1, "B"}}}, {"B", 0, {{"b", 0, "A"}}}});
    BLStateMachine* machine = unit->m_pStateMachine;
    IEOwner::Update(machine); // A starts, toB fires, A is left
    IEOwner::Update(machine); // B starts
    log.clear();
    IEOwner::Finalize(machine);
    ASSERT_EQ(machine->m_Active.size(), 2u);
    EXPECT_EQ(machine->m_Active.front()->Name, "B");
    EXPECT_EQ(machine->m_Active.back()->Name, "A");
    EXPECT_EQ(machine->m_pCurrent->Name, "A");
    // A's start is pending (it was left), so it runs; B's condition is tested first.
    IEOwner::Update(machine);
    g_Log = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"A.start", "b?", "toB?", "A.update"}));
}

TEST(StateMachine, ResolvingARunningMachineKeepsWhatFired) {
    // A transition of a state lower on the active stack that fired is not
    // tested again until that state starts anew, also after the targets are
    // resolved again (a dead transport does so for its passengers).
    UserFolders folders;
    std::vector<std::string> log;
    g_Log = &log;
    std::unique_ptr<BLUnit> unit =
        Build({{"A", 0, {{"toB", 1, "B"}}}, {"B", 0, {{"b", 1, "C"}}}, {"C", 0, {}}});
    BLStateMachine* machine = unit->m_pStateMachine;
    IEOwner::Update(machine);   // A starts, toB fires: B is current
    IEOwner::Finalize(machine); // A again, over B
    IEOwner::Update(machine);   // B's b fires from below: C over B
    ASSERT_EQ(machine->m_Active.size(), 2u);
    EXPECT_EQ(machine->m_Active.front()->Name, "B");
    EXPECT_EQ(machine->m_pCurrent->Name, "C");
    log.clear();
    IEOwner::ResolveTargets(machine);
    IEOwner::Update(machine);
    IEOwner::Update(machine);
    g_Log = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"C.start", "C.update", "C.update"}));
}

TEST(StateMachine, ClearDeletesEveryNodeAndTheOwnerDeletesTheMachine) {
    UserFolders folders;
    std::unique_ptr<BLUnit> unit = Build({{"A", 0, {{"c", 0, "B"}}}, {"B", 0, {}}});
    IEOwner::Clear(unit->m_pStateMachine);
    EXPECT_TRUE(unit->m_pStateMachine->m_States.empty());
    EXPECT_TRUE(unit->m_pStateMachine->m_Active.empty());
    EXPECT_EQ(unit->m_pStateMachine->m_pCurrent, nullptr);
    IEOwner::Update(unit->m_pStateMachine); // nothing to run
}

TEST(StateMachine, ActiveStatesStackAndUnwindAtAnyDepth) {
    // Pushing a state already active drops the newer ones; popping one drops
    // it and every newer one. The first few are kept in the machine itself,
    // the rest elsewhere: the order holds across that line both ways.
    IEStateNode nodes[6];
    BLStateMachine machine;
    const auto active = [&machine, &nodes] {
        std::vector<int> at;
        for (IEStateNode* node : machine.m_Active)
            at.push_back(int(node - nodes));
        return at;
    };
    for (IEStateNode& node : nodes)
        IEOwner::PushActiveState(&machine, &node);
    EXPECT_EQ(active(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(machine.m_Active.front(), &nodes[0]);
    EXPECT_EQ(machine.m_Active.back(), &nodes[5]);
    IEOwner::PushActiveState(&machine, &nodes[3]);
    EXPECT_EQ(active(), (std::vector<int>{0, 1, 2, 3}));
    IEOwner::PopActiveState(&machine, &nodes[3]);
    EXPECT_EQ(active(), (std::vector<int>{0, 1, 2}));
    IEOwner::PushActiveState(&machine, &nodes[5]);
    IEOwner::PushActiveState(&machine, &nodes[4]);
    EXPECT_EQ(active(), (std::vector<int>{0, 1, 2, 5, 4}));
    IEOwner::PopActiveState(&machine, &nodes[1]);
    EXPECT_EQ(active(), (std::vector<int>{0}));
    EXPECT_EQ(machine.m_Active.back(), &nodes[0]);
    IEOwner::PopActiveState(&machine, &nodes[0]);
    EXPECT_TRUE(machine.m_Active.empty());
}

// A condition that gives the step its own test of its owner (whether the unit
// was sent), noting whom it was asked about; its update() only notes the call.
class OwnerCondition : public IEExec {
public:
    OwnerCondition() { m_sName = "sent"; }
    static bool Holds(BLUnit* owner) {
        Note(owner ? "test of " + owner->m_sClassName : "test of none");
        return owner && owner->m_bSent;
    }
    bool update() override {
        Note("update");
        return Holds(m_pOwner);
    }
    OwnerTest GetOwnerTest() const override { return &Holds; }
};

TEST(StateMachine, AConditionsOwnTestIsAskedAboutItsOwnerOnly) {
    // The step gives a condition's own test the machine's unit, and asks a
    // condition that was given another owner through its update().
    struct Case {
        const char* Name;
        bool OtherOwner;
        std::vector<std::string> Calls;
    };
    const std::vector<Case> cases = {
        {"the machine's unit",
         false,
         {"A.start", "test of mover", "A.update", "test of mover", "A.finish", "A.leave", "B.start",
          "B.update"}},
        {"another owner",
         true,
         {"A.start", "update", "test of other", "A.update", "update", "test of other", "A.finish",
          "A.leave", "B.start", "B.update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLUnit unit;
        unit.m_sClassName = "mover";
        BLUnit other;
        other.m_sClassName = "other";
        auto* machine = new BLStateMachine();
        machine->m_sName = "Test";
        machine->m_pOwner = &unit;
        IEOwner::AddState(machine, new ScriptState("A"));
        auto* condition = new OwnerCondition();
        IEOwner::AddTransition(machine, condition);
        IEOwner::SetTransitionTarget(IEOwner::SourceText("test.cpp", 1), machine, "B");
        if (c.OtherOwner)
            condition->set_owner(&other);
        IEOwner::AddState(machine, new ScriptState("B"));
        IEOwner::Finalize(machine);
        unit.m_pStateMachine = machine;
        std::vector<std::string> log;
        g_Log = &log;
        IEOwner::Update(machine); // neither sent: A stays
        unit.m_bSent = other.m_bSent = true;
        IEOwner::Update(machine); // the edge fires: A is left for B
        IEOwner::Update(machine); // B has no edges
        g_Log = nullptr;
        EXPECT_EQ(log, c.Calls);
        EXPECT_EQ(unit.GetCurrentStateName(), "B");
    }
}

} // namespace

} // namespace StateMachineTestFile
