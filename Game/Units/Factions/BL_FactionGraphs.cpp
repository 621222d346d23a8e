// The hero and civilian graphs (BL_FactionGraphs.h). Transitions of a state
// are tested in the order they are added; the first state is the initial one.
#include "Units/Factions/BL_FactionGraphs.h"

#include "Simulation/States/BL_BuildingStates.h"
#include "Simulation/States/BL_UnitGraphs.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Units/Model/BL_Unit.h"

void BLFactionGraphs::CreateHeroGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    BLUnitGraphs::BuildFighter(g, true);
    g.Install();
}

// Each Edge belongs to the State added last before it and names its target by text, so a target
// such as Die may be added further down. Dying stands first in each state that has it, so a death
// wins over any other change due at the same time.
void BLFactionGraphs::CreateCivilianGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new BLStates::Idle());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::Sent(), "Move", __LINE__);
    g.State(new BLStates::Move());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    // Tested before NeedTurn, so a civilian that has arrived goes idle even if it would still have
    // to turn.
    g.Edge(new BLStates::EndMove(), "Idle", __LINE__);
    g.Edge(new BLStates::NeedTurn(), "Turn", __LINE__);
    g.State(new BLStates::Turn());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndTurn(), "Move", __LINE__);
    // Die has no edges, so nothing in this graph leads out of it.
    g.State(new BLStates::Die());
    g.Install();
}

// A turret goes from Idle through Placing and BAppear back to Idle, and only then can NeedAttack
// be reached with nothing ahead of it. No state here uses Sent or Move.
void BLFactionGraphs::CreateTurretGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new BLStates::Idle());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::Need_Placing(), "Placing", __LINE__);
    g.Edge(new BLStates::Need_BAppear(), "BAppear", __LINE__);
    g.Edge(new BLStates::NeedAttack(), "Attack", __LINE__);
    // The only way out is EndPlacing, so a death during placing is acted on in BAppear, whose
    // first test is Dying.
    g.State(new BLStates::Placing());
    g.Edge(new BLStates::EndPlacing(), "BAppear", __LINE__);
    g.State(new BLStates::BAppear());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::End_BAppear(), "Idle", __LINE__);
    g.State(new BLStates::Attack());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    // Turning comes before EndAttack, and TurnAttack leads back to Attack, so the end of an attack
    // is noticed only once the turn is done.
    g.Edge(new BLStates::NeedTurn(), "TurnAttack", __LINE__);
    g.Edge(new BLStates::EndAttack(), "Idle", __LINE__);
    g.State(new BLStates::TurnAttack());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndTurn(), "Attack", __LINE__);
    g.State(new BLStates::Die());
    g.Install();
}

void BLFactionGraphs::CreateMedicGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new BLStates::Idle());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    // Only Idle tests NeedSiege, so a moving medic has to reach Idle before it can deploy. Here it
    // stands before Sent, so a deploy request wins over a move order.
    g.Edge(new BLStates::NeedSiege(), "Siege", __LINE__);
    g.Edge(new BLStates::Sent(), "Move", __LINE__);
    g.State(new BLStates::Siege());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndSiege(), "Idle", __LINE__);
    g.State(new BLStates::Move());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::NeedTurn(), "Turn", __LINE__);
    g.Edge(new BLStates::EndMove(), "Idle", __LINE__);
    g.State(new BLStates::Turn());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::EndTurn(), "Move", __LINE__);
    g.State(new BLStates::Die());
    g.Install();
}

void BLFactionGraphs::CreateMineGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new BLStates::Idle());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.State(new BLStates::Die());
    g.Install();
}
