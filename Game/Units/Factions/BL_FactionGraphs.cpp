// The hero and civilian graphs (BL_FactionGraphs.h). Transitions of a state
// are tested in the order they are added; the first state is the initial one.
#include "Units/Factions/BL_FactionGraphs.h"

#include "Logic/States/BL_BuildingStates.h"
#include "Logic/States/BL_UnitGraphs.h"
#include "Logic/States/BL_UnitStates.h"
#include "Units/Model/BL_Unit.h"

void BLFactionGraphs::CreateHeroGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    BLUnitGraphs::BuildFighter(g, true);
    g.Install();
}

void BLFactionGraphs::CreateCivilianGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new ::Idle());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::Sent(), "Move", __LINE__);
    g.State(new ::Move());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndMove(), "Idle", __LINE__);
    g.Edge(new ::NeedTurn(), "Turn", __LINE__);
    g.State(new ::Turn());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndTurn(), "Move", __LINE__);
    g.State(new ::Die());
    g.Install();
}

void BLFactionGraphs::CreateTurretGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new ::Idle());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::Need_Placing(), "Placing", __LINE__);
    g.Edge(new ::Need_BAppear(), "BAppear", __LINE__);
    g.Edge(new ::NeedAttack(), "Attack", __LINE__);
    g.State(new ::Placing());
    g.Edge(new ::EndPlacing(), "BAppear", __LINE__);
    g.State(new ::BAppear());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::End_BAppear(), "Idle", __LINE__);
    g.State(new ::Attack());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::NeedTurn(), "TurnAttack", __LINE__);
    g.Edge(new ::EndAttack(), "Idle", __LINE__);
    g.State(new ::TurnAttack());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndTurn(), "Attack", __LINE__);
    g.State(new ::Die());
    g.Install();
}

void BLFactionGraphs::CreateMedicGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new ::Idle());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::NeedSiege(), "Siege", __LINE__);
    g.Edge(new ::Sent(), "Move", __LINE__);
    g.State(new ::Siege());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndSiege(), "Idle", __LINE__);
    g.State(new ::Move());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::NeedTurn(), "Turn", __LINE__);
    g.Edge(new ::EndMove(), "Idle", __LINE__);
    g.State(new ::Turn());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.Edge(new ::EndTurn(), "Move", __LINE__);
    g.State(new ::Die());
    g.Install();
}

void BLFactionGraphs::CreateMineGraph(BLUnit& unit, const char* machineName, const char* file) {
    IEGraphBuilder g(unit, machineName, file);
    g.State(new ::Idle());
    g.Edge(new ::Dying(), "Die", __LINE__);
    g.State(new ::Die());
    g.Install();
}
