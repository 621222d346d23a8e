// The state-machine framework every unit, building and squad runs: states and
// conditions (both IEExec), the graph of one owner (BLStateMachine) and the
// owner's building and per-frame operations (IEOwner). Orders never switch a
// state: they write unit data that the current state's conditions test here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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

// A condition named Name that reads only its unit: its test, Name::Holds, is
// defined where the condition is, and the step calls it through GetOwnerTest.
#define IE_UNIT_CONDITION(Name)                                                                    \
    class Name : public IEExec {                                                                   \
    public:                                                                                        \
        Name() { m_sName = #Name; }                                                                \
        static bool Holds(BLUnit* owner);                                                          \
        bool update() override { return Holds(m_pOwner); }                                         \
        OwnerTest GetOwnerTest() const override { return &Holds; }                                 \
    }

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
// in their node instead of behind a pointer each, 16 bytes each.
struct IEEdge {
    // The condition's own test where it has one (IEExec::GetOwnerTest), given
    // the machine's m_pUnit; otherwise the condition, asked through update().
    union {
        IEExec::OwnerTest Test = nullptr;
        IEExec* Condition;
    };
    std::uint32_t Target = 0; // the state it leads to: its machine's m_Nodes[Target]
    bool HasTest = false;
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

// A machine's active states, oldest first. Every unit's step walks them each
// frame: the first few lie inside the machine, beside its current state,
// instead of in a block of memory of their own.
class IEActiveStates {
public:
    IEActiveStates() = default;
    IEActiveStates& operator=(std::initializer_list<IEStateNode*> nodes) {
        clear();
        for (IEStateNode* node : nodes)
            push_back(node);
        return *this;
    }
    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    IEStateNode* const* begin() const { return Data(); }
    IEStateNode* const* end() const { return Data() + m_Size; }
    IEStateNode* front() const { return Data()[0]; }
    IEStateNode* back() const { return Data()[m_Size - 1]; }
    void push_back(IEStateNode* node) {
        if (m_Size < Inline) {
            m_Inline[m_Size++] = node;
            return;
        }
        if (m_Size == Inline)
            m_More.assign(m_Inline, m_Inline + Inline);
        m_More.push_back(node);
        ++m_Size;
    }
    void pop_back() {
        if (m_Size > Inline) {
            m_More.pop_back();
            if (--m_Size == Inline) {
                std::copy(m_More.begin(), m_More.end(), m_Inline);
                m_More.clear();
            }
            return;
        }
        --m_Size;
    }
    void clear() {
        m_Size = 0;
        m_More.clear();
    }

private:
    static constexpr std::size_t Inline = 3;
    // Past Inline states all of them lie in m_More.
    IEStateNode* const* Data() const { return m_Size > Inline ? m_More.data() : m_Inline; }
    std::size_t m_Size = 0;
    IEStateNode* m_Inline[Inline] = {};
    std::vector<IEStateNode*> m_More;
};

class BLStateMachine {
public:
    std::string m_sName;
    IEStateNode* m_pCurrent = nullptr;
    IETransition* m_pBuilding = nullptr;
    IEStateNode* m_pPending = nullptr;
    std::list<IEStateNode*> m_States;
    IEActiveStates m_Active; // oldest first
    IEOwner* m_pOwner = nullptr;
    BLUnit* m_pUnit = nullptr; // m_pOwner as a unit, whose conditions' own tests are given it
    std::vector<IEStateNode*> m_Nodes; // m_States by place, which the edges name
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
