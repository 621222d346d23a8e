// The states and conditions of buildings (being placed, coming up, at work)
// and of two special abilities (the time return and the medic vehicles'
// siege mode). The building graph (BL_BuildingUnit.cpp) and the classes with
// these abilities put them together; every building state works on its unit
// as a BLBuildingUnit.
#pragma once

#include "Simulation/States/IE_StateMachine.h"

class BLBuildingUnit;

namespace BLStates {

IE_UNIT_CONDITION(Need_Placing);
IE_UNIT_CONDITION(EndPlacing);
IE_UNIT_CONDITION(Need_BAppear);
IE_UNIT_CONDITION(End_BAppear);
IE_UNIT_CONDITION(Need_BWork);
IE_UNIT_CONDITION(End_BWork);
IE_UNIT_CONDITION(NeedTimeReturn);
IE_UNIT_CONDITION(EndTimeReturn);
IE_UNIT_CONDITION(NeedSiege);
IE_UNIT_CONDITION(EndSiege);

#define BL_STATE(Name)                                                                             \
    class Name : public IEExec {                                                                   \
    public:                                                                                        \
        Name() { m_sName = #Name; }                                                                \
        bool start() override;                                                                     \
        bool update() override;                                                                    \
        bool finish() override;                                                                    \
    }

// A building that follows the cursor (or its builder) until it may be built.
BL_STATE(Placing);
// Construction: health follows the appear animation.
BL_STATE(BAppear);
// At work: advances the production queue.
BL_STATE(BWork);
BL_STATE(Siege);

#undef BL_STATE

class TimeReturn : public IEExec {
public:
    TimeReturn() { m_sName = "TimeReturn"; }
    bool start() override;
    bool update() override;
    bool finish() override { return true; }

    float m_fUnused = 0.0f;
};

} // namespace BLStates
