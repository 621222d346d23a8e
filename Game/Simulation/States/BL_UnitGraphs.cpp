// Transitions of a state are tested in the order they are added; the first
// state is the initial one.
#include "Simulation/States/BL_UnitGraphs.h"

#include "Simulation/States/BL_BuildingStates.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Simulation/States/IE_StateMachine.h"

// Builds the state graph of a fighting unit, each Edge belonging to the State added just before
// it. Targets are given by name, so they must match the states' names. Edge order is priority:
// Dying comes first wherever there are edges, and in Attack a unit that was sent walks off before
// a turn is considered. NeedTurn also clears a forced turn when it reports one, so testing it
// earlier would change behaviour. Each turning state leads back to its own activity, except that a
// plain unit's Turn ends in Idle. Die has no way out.
void BLUnitGraphs::BuildFighter(IEGraphBuilder& g, bool hero) {
    g.State(new BLStates::Idle());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::NeedCast(), "Cast", __LINE__);
    if (hero)
        g.Edge(new BLStates::NeedTimeReturn(), "TimeReturn", __LINE__);
    g.Edge(new BLStates::Sent(), "Move", __LINE__);
    g.Edge(new BLStates::NeedAttack(), "Attack", __LINE__);
    g.State(new BLStates::Move());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndMove(), "Idle", __LINE__);
    g.Edge(new BLStates::NeedTurn(), "Turn", __LINE__);
    g.State(new BLStates::Attack());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::Sent(), "Move", __LINE__);
    g.Edge(new BLStates::NeedTurn(), "TurnAttack", __LINE__);
    g.Edge(new BLStates::EndAttack(), "Idle", __LINE__);
    g.State(new BLStates::Cast());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::NeedTurn(), "TurnCast", __LINE__);
    g.Edge(new BLStates::EndCast(), "Idle", __LINE__);
    if (hero) {
        g.State(new BLStates::TimeReturn());
        g.Edge(new BLStates::Dying(), "Die", __LINE__);
        g.Edge(new BLStates::EndTimeReturn(), "Idle", __LINE__);
    }
    g.State(new BLStates::Turn());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndTurn(), hero ? "Move" : "Idle", __LINE__);
    g.State(new BLStates::TurnAttack());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndTurn(), "Attack", __LINE__);
    g.State(new BLStates::TurnCast());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndTurn(), "Cast", __LINE__);
    g.State(new BLStates::Die());
}
