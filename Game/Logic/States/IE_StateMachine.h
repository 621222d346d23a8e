// The state-machine framework every unit, building and squad runs: states and
// conditions (both IEExec), the graph of one owner (BLStateMachine) and the
// owner's building and per-frame operations (IEOwner). Orders never switch a
// state: they write unit data that the current state's conditions test here.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class BLUnit;
class IEOwner;

// A state (start, update, finish, leave) or a condition (update is its test).
class IEExec {
public:
    IEExec() = default;
    // Virtual: the machine deletes states and conditions through this base.
    virtual ~IEExec() = default;
    IEExec(const IEExec&) = delete;
    IEExec& operator=(const IEExec&) = delete;

    virtual void set_owner(IEOwner* owner);
    virtual bool start() { return false; }
    virtual bool update() { return false; }
    virtual bool finish() { return false; }
    virtual void leave() {}
    virtual IEOwner* get_owner() const;
    virtual const std::string& get_name() const { return m_sName; }
    // A condition whose test reads its owner and nothing of its own gives
    // that test here: the step calls it with the owner and never reads the
    // condition object, one line of memory less per edge, unit and frame.
    using OwnerTest = bool (*)(BLUnit* owner);
    virtual OwnerTest GetOwnerTest() const { return nullptr; }

    std::int32_t m_iPhase = -1;
    std::string m_sName;
    BLUnit* m_pOwner = nullptr;
};

struct IEStateNode;

struct IETransition {
    IEExec* Condition = nullptr; // owned
    std::string TargetName;
    IEStateNode* Target = nullptr;
    std::string DisplayName; // "If_<condition>_Goto_<target>"
    std::string SourceText;  // "File:%s Line %d" of the code that added it
};

// A transition that leads to a state, as the per-frame step reads it: every
// unit tests its active states' edges each frame, so they lie side by side
// in their node instead of behind a pointer each, with the condition's own
// test where it has one (IEExec::GetOwnerTest), 32 bytes each.
struct IEEdge {
    IEExec::OwnerTest Test = nullptr; // given the machine's m_pUnit; null: Condition->update()
    IEExec* Condition = nullptr;
    IEStateNode* Target = nullptr;
    bool Fired = false; // fired since its state last started: not tested again
};

struct IEStateNode {
    IEExec* State = nullptr; // owned
    bool StartPending = true;
    bool Leaving = false;
    std::vector<IEEdge> Edges; // the transitions with a target, in order (ResolveTargets)
    std::vector<IETransition*> Transitions; // owned
    std::string Name;
    std::vector<IETransition*> EdgeTransitions; // each edge's transition, beside Edges
};

class BLStateMachine {
public:
    std::string m_sName;
    IEStateNode* m_pCurrent = nullptr;
    IETransition* m_pBuilding = nullptr;
    IEStateNode* m_pPending = nullptr;
    std::list<IEStateNode*> m_States;
    std::vector<IEStateNode*> m_Active; // oldest first
    IEOwner* m_pOwner = nullptr;
    BLUnit* m_pUnit = nullptr; // m_pOwner as a unit, whose conditions' own tests are given it
};

class IEOwner {
public:
    IEOwner() = default;
    virtual ~IEOwner();
    IEOwner(const IEOwner&) = delete;
    IEOwner& operator=(const IEOwner&) = delete;

    // Builds the owner's graph; the owner itself has none.
    virtual void CreateStateMachine() {}

    static void AddState(BLStateMachine* machine, IEExec* state);
    static void AddTransition(BLStateMachine* machine, IEExec* condition);
    static void SetTransitionTarget(const std::string& source, BLStateMachine* machine,
                                    const std::string& target);
    static void Finalize(BLStateMachine* machine);
    static void ResolveTargets(BLStateMachine* machine);
    static void PushActiveState(BLStateMachine* machine, IEStateNode* node);
    static void PopActiveState(BLStateMachine* machine, IEStateNode* node);
    static void Update(BLStateMachine* machine);
    static void Clear(BLStateMachine* machine);
    // "File:%s Line %d", the source text of a transition.
    static std::string SourceText(const char* file, int line);

    // The name of the current state, or "" without one (tests, debug text).
    std::string GetCurrentStateName() const;

    BLStateMachine* m_pStateMachine = nullptr;
    std::string m_sClassName;

private:
    static void CompleteLeave(BLStateMachine* machine);
};

// Builds one owner's graph: states in order, each followed by its edges, every
// edge recording the source line that added it; Install resolves the targets
// and puts the graph in place of the owner's old one.
class IEGraphBuilder {
public:
    IEGraphBuilder(IEOwner& owner, const char* machineName, const char* file);
    void State(IEExec* state);
    void Edge(IEExec* condition, const char* target, int line);
    void Install();

private:
    IEOwner& m_Owner;
    const char* m_pFile;
    BLStateMachine* m_pMachine;
};
