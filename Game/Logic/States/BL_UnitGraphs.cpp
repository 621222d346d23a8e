// Transitions of a state are tested in the order they are added; the first
// state is the initial one.
#include "Logic/States/BL_UnitGraphs.h"

#include "Logic/States/BL_UnitStates.h"
#include "Logic/States/IE_StateMachine.h"

// Wires a fighter's states into the builder, where each edge belongs to the state added last
// before it. Targets are names, so an edge may point to a state added further down. Every state
// but the last tests Dying first, so death wins over any other change due at the same time.
void BLUnitGraphs::BuildFighter(IEGraphBuilder& g, bool hero) {
    g.State(new ::Idle());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::NeedCast(), "Cast", __LINE__);
    // This edge and the state it names depend on the same flag; one without the other would leave
    // a dangling name or an unreachable state.
    if (hero)
        g.Edge(new ::NeedTimeReturn(), "TimeReturn", __LINE__);
    g.Edge(new ::Sent(), "Move", __LINE__);
    g.Edge(new ::NeedAttack(), "Attack", __LINE__);
    g.State(new ::Move());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndMove(), "Idle", __LINE__);
    g.Edge(new ::NeedTurn(), "Turn", __LINE__);
    g.State(new ::Attack());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::Sent(), "Move", __LINE__);
    g.Edge(new ::NeedTurn(), "TurnAttack", __LINE__);
    g.Edge(new ::EndAttack(), "Idle", __LINE__);
    g.State(new ::Cast());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::NeedTurn(), "TurnCast", __LINE__);
    g.Edge(new ::EndCast(), "Idle", __LINE__);
    if (hero) {
        g.State(new ::TimeReturn());
        g.Edge(new ::Dying(), "Die", __LINE__);
        g.Edge(new ::EndTimeReturn(), "Idle", __LINE__);
    }
    g.State(new ::Turn());
    g.Edge(new ::Dying(), "Die", __LINE__);
    // A hero resumes Move directly; others pass through Idle, whose edges choose again, Cast
    // before Move.
    g.Edge(new ::EndTurn(), hero ? "Move" : "Idle", __LINE__);
    g.State(new ::TurnAttack());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndTurn(), "Attack", __LINE__);
    g.State(new ::TurnCast());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndTurn(), "Cast", __LINE__);
    // No edges follow, so nothing leads out of death.
    g.State(new ::Die());
}
