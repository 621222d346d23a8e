// Graphs of the unit states that more than one kind of unit runs.
#pragma once

class IEGraphBuilder;

namespace BLUnitGraphs {

// The fighting unit's graph: idle, move, attack, cast, their turns and death.
// A hero also returns in time, and its turn goes on walking instead of
// ending idle.
void BuildFighter(IEGraphBuilder& g, bool hero);

} // namespace BLUnitGraphs
