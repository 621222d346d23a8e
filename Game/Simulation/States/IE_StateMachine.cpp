// The state-machine framework: building a graph, and the per-frame step that
// enters, tests, switches and steps the states.
#include "Simulation/States/IE_StateMachine.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Units/Model/BL_Unit.h"

// The cast yields null when the owner is not a BLUnit, so get_owner then returns null as well,
// even though an owner was passed in.
void IEExec::set_owner(IEOwner* owner) {
    m_pOwner = dynamic_cast<BLUnit*>(owner);
}

IEOwner* IEExec::get_owner() const {
    return m_pOwner;
}

// Derived parts of the owner are already destroyed when this runs, and Clear calls neither finish
// nor leave. Destructors of states and conditions must therefore not touch their unit.
IEOwner::~IEOwner() {
    if (m_pStateMachine) {
        Clear(m_pStateMachine);
        delete m_pStateMachine;
        m_pStateMachine = nullptr;
    }
}

std::string IEOwner::SourceText(const char* file, int line) {
    char text[512];
    std::snprintf(text, sizeof text, "File:%s Line %d", file, line);
    return text;
}

// The machine takes ownership of the state. During building, m_pCurrent means the state added
// last, which is where AddTransition hangs its conditions; Finalize later resets it to the state
// the unit begins in.
void IEOwner::AddState(BLStateMachine* machine, IEExec* state) {
    if (!machine || !state)
        return;
    auto* node = new IEStateNode();
    node->Name = state->get_name();
    node->State = state;
    machine->m_pCurrent = node;
    state->set_owner(machine->m_pOwner);
    machine->m_States.push_back(node);
}

void IEOwner::AddTransition(BLStateMachine* machine, IEExec* condition) {
    if (!machine || !condition)
        return;
    if (machine->m_States.empty() || !machine->m_pCurrent) {
        // Nothing to hang it on: the condition would be lost otherwise.
        delete condition;
        return;
    }
    auto* transition = new IETransition();
    transition->Condition = condition;
    // SetTransitionTarget works on this transition, so it has to be called before the next
    // AddTransition.
    machine->m_pBuilding = transition;
    condition->set_owner(machine->m_pOwner);
    machine->m_pCurrent->Transitions.push_back(transition);
}

void IEOwner::SetTransitionTarget(const std::string& source, BLStateMachine* machine,
                                  const std::string& target) {
    if (!machine || !machine->m_pBuilding)
        return;
    IETransition* transition = machine->m_pBuilding;
    // Only the name is stored, so an edge may lead to a state that is added later; ResolveTargets
    // looks it up. A condition named "Sent" with the target "Move" gets the display name
    // "If_Sent_Goto_Move".
    transition->TargetName = target;
    transition->SourceText = source;
    transition->DisplayName = "If_" + transition->Condition->get_name() + "_Goto_" + target;
}

namespace {

// A condition's own test stands in for it only where the condition's owner is
// the unit the step gives the test.
IEEdge MakeEdge(const BLStateMachine& machine, const IETransition& transition, bool fired) {
    IEEdge edge;
    IEExec* condition = transition.Condition;
    const IEExec::OwnerTest test = condition->GetOwnerTest();
    edge.HasTest = test && condition->m_pOwner == machine.m_pUnit;
    if (edge.HasTest)
        edge.Test = test;
    else
        edge.Condition = condition;
    // The target is kept as an index into m_Nodes: the third state added becomes 2. The caller
    // must have filled m_Nodes and checked that Target is set, since Update indexes with this
    // number unchecked.
    const auto target =
        std::find(machine.m_Nodes.begin(), machine.m_Nodes.end(), transition.Target);
    edge.Target = static_cast<std::uint32_t>(target - machine.m_Nodes.begin());
    edge.Fired = fired;
    return edge;
}

// Both ways ask the same question: the plain test is handed the machine's unit, while update
// relies on the owner stored in the condition.
bool Holds(const BLStateMachine& machine, const IEEdge& edge) {
    return edge.HasTest ? edge.Test(machine.m_pUnit) : edge.Condition->update();
}

} // namespace

void IEOwner::ResolveTargets(BLStateMachine* machine) {
    if (!machine)
        return;
    machine->m_pUnit = dynamic_cast<BLUnit*>(machine->m_pOwner);
    machine->m_Nodes.assign(machine->m_States.begin(), machine->m_States.end());
    for (IEStateNode* node : machine->m_States) {
        for (IETransition* transition : node->Transitions) {
            if (transition->TargetName.empty())
                continue;
            for (IEStateNode* candidate : machine->m_States)
                if (candidate->Name == transition->TargetName) {
                    // If two states share a name, the one added first wins. A name without a match
                    // leaves Target as it was.
                    transition->Target = candidate;
                    break;
                }
        }
        // The edges again. Resolving a running machine (a transport's dead
        // passengers) finds the same ones: they stay where they are, marks and
        // all, since the step may be walking them.
        std::size_t targeted = 0;
        bool same = true;
        for (IETransition* transition : node->Transitions)
            if (transition->Target) {
                // Compares the n-th targeted transition with the n-th existing edge, so a changed
                // order counts as a difference too.
                same = same && targeted < node->EdgeTransitions.size() &&
                       node->EdgeTransitions[targeted] == transition;
                ++targeted;
            }
        // The count catches edges left over at the end: with three old edges and two targeted
        // transitions, both comparisons can match although the lists differ.
        if (same && targeted == node->Edges.size()) {
            // Assigning in place keeps the vector's storage, so the pointers and iterators Update
            // holds into it stay valid.
            for (std::size_t i = 0; i < node->Edges.size(); ++i)
                node->Edges[i] =
                    MakeEdge(*machine, *node->EdgeTransitions[i], node->Edges[i].Fired);
            continue;
        }
        std::vector<IEEdge> edges;
        std::vector<IETransition*> transitions;
        for (IETransition* transition : node->Transitions) {
            if (!transition->Target)
                continue;
            bool fired = false;
            // Edges and EdgeTransitions run in parallel, index for index. If A and C had edges and
            // B now has a target too, the new order is A, B, C: C takes over its mark from old
            // index 1, and B begins unfired.
            for (std::size_t i = 0; i < node->EdgeTransitions.size(); ++i)
                if (node->EdgeTransitions[i] == transition)
                    fired = node->Edges[i].Fired; // a transition that had an edge keeps its mark
            edges.push_back(MakeEdge(*machine, *transition, fired));
            transitions.push_back(transition);
        }
        node->Edges.swap(edges);
        node->EdgeTransitions.swap(transitions);
    }
}

void IEOwner::Finalize(BLStateMachine* machine) {
    if (!machine)
        return;
    ResolveTargets(machine);
    // A transition that leads nowhere would switch to no state: it is reported
    // here and never fires.
    for (IEStateNode* node : machine->m_States)
        for (IETransition* transition : node->Transitions)
            if (!transition->Target)
                BL_Util::GetMainLog().Error(
                    "State machine %s: transition %s of state %s names no state (%s)",
                    machine->m_sName.c_str(), transition->DisplayName.c_str(), node->Name.c_str(),
                    transition->SourceText.c_str());
    if (machine->m_States.empty())
        return;
    // The state added first is the initial one. Its start is not called here but left to Update.
    machine->m_pCurrent = machine->m_States.front();
    PushActiveState(machine, machine->m_pCurrent);
}

void IEOwner::PushActiveState(BLStateMachine* machine, IEStateNode* node) {
    auto& active = machine->m_Active;
    // A node already on the stack is not added twice; everything above it is dropped instead.
    // Pushing A onto A, B, C leaves just A.
    if (std::find(active.begin(), active.end(), node) != active.end()) {
        while (active.back() != node)
            active.pop_back();
        return;
    }
    active.push_back(node);
}

void IEOwner::PopActiveState(BLStateMachine* machine, IEStateNode* node) {
    auto& active = machine->m_Active;
    // Removes the node and all that was pushed after it. If the node is not on the stack, the
    // stack ends up empty.
    while (!active.empty()) {
        IEStateNode* newest = active.back();
        active.pop_back();
        if (newest == node)
            break;
    }
}

void IEOwner::CompleteLeave(BLStateMachine* machine) {
    IEStateNode* current = machine->m_pCurrent;
    // Set again so that the state runs its start, and has its edge marks cleared, the next time it
    // is entered.
    current->StartPending = true;
    current->Leaving = false;
    current->State->leave();
    machine->m_pCurrent = machine->m_pPending;
    PushActiveState(machine, machine->m_pCurrent);
}

void IEOwner::Update(BLStateMachine* machine) {
    if (!machine || !machine->m_pCurrent)
        return;
    IEStateNode* current = machine->m_pCurrent;
    if (current->StartPending) {
        current->State->start();
        current->StartPending = false;
        for (IEEdge& edge : current->Edges)
            edge.Fired = false;
    }
    // While finish returns false the step ends here, testing no edges and running no update. It is
    // asked again on each step until it returns true.
    if (current->Leaving) {
        if (!current->State->finish())
            return;
        CompleteLeave(machine);
    }
    IEEdge* fired = nullptr;
    for (IEStateNode* node : machine->m_Active) {
        // Edges are tested in the order they were added, and the first that holds ends the search.
        // That order is the priority: when two conditions hold at once, the earlier one decides
        // and the later is not evaluated.
        for (IEEdge& edge : node->Edges) {
            if (edge.Fired)
                continue;
            if (Holds(*machine, edge)) {
                fired = &edge;
                break;
            }
        }
        if (fired)
            break;
    }
    // Read again because CompleteLeave may have switched states above.
    current = machine->m_pCurrent;
    if (fired) {
        fired->Fired = true;
        machine->m_pPending = machine->m_Nodes[fired->Target];
        current->Leaving = true;
        // Taken off before finish is asked, so a state that needs several steps to finish has no
        // edges tested meanwhile.
        PopActiveState(machine, current);
        if (current->State->finish())
            CompleteLeave(machine);
        // A step that fires an edge does not update the state it leaves.
        return;
    }
    current->State->update();
}

// Frees the contents but not the machine itself, which the callers delete. With m_pCurrent null,
// Update on a cleared machine does nothing.
void IEOwner::Clear(BLStateMachine* machine) {
    if (!machine)
        return;
    for (IEStateNode* node : machine->m_States) {
        for (IETransition* transition : node->Transitions) {
            delete transition->Condition;
            delete transition;
        }
        delete node->State;
        delete node;
    }
    machine->m_States.clear();
    machine->m_Active.clear();
    machine->m_Nodes.clear();
    machine->m_sName.clear();
    machine->m_pCurrent = machine->m_pPending = nullptr;
    machine->m_pBuilding = nullptr;
}

// A state that is still finishing is reported until the switch completes. Without a machine or a
// current state the name is empty.
std::string IEOwner::GetCurrentStateName() const {
    return m_pStateMachine && m_pStateMachine->m_pCurrent ? m_pStateMachine->m_pCurrent->Name
                                                          : std::string();
}

// The machine is built apart from the owner, which keeps its old one until Install. The file
// pointer is kept, not copied, so the text must outlive the builder.
IEGraphBuilder::IEGraphBuilder(IEOwner& owner, const char* machineName, const char* file)
    : m_Owner(owner), m_pFile(file), m_pMachine(new BLStateMachine()) {
    m_pMachine->m_sName = machineName;
    m_pMachine->m_pOwner = &owner;
}

void IEGraphBuilder::State(IEExec* state) {
    IEOwner::AddState(m_pMachine, state);
}

// The edge belongs to the state most recently passed to State. File and line end up in the error
// Finalize logs if the target does not exist.
void IEGraphBuilder::Edge(IEExec* condition, const char* target, int line) {
    IEOwner::AddTransition(m_pMachine, condition);
    IEOwner::SetTransitionTarget(IEOwner::SourceText(m_pFile, line), m_pMachine, target);
}

// Ownership of the new machine passes to the owner here. The old machine's states are deleted
// without finish or leave, so the call must not come from within its step.
void IEGraphBuilder::Install() {
    IEOwner::Finalize(m_pMachine);
    if (m_Owner.m_pStateMachine) {
        IEOwner::Clear(m_Owner.m_pStateMachine);
        delete m_Owner.m_pStateMachine;
    }
    m_Owner.m_pStateMachine = m_pMachine;
}
