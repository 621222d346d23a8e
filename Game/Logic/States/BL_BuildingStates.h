// The states and conditions of buildings (being placed, coming up, at work)
// and of two special abilities (the time return and the medic vehicles'
// siege mode). The building graph (BL_BuildingUnit.cpp) and the classes with
// these abilities put them together; every building state works on its unit
// as a BLBuildingUnit.
#pragma once

#include "Logic/States/IE_StateMachine.h"

class BLBuildingUnit;

namespace BLStates {

#define BL_CONDITION(Name)                                                                         \
    class Name : public IEExec {                                                                   \
    public:                                                                                        \
        Name() { m_sName = #Name; }                                                                \
        static bool Holds(BLUnit* owner);                                                          \
        bool update() override { return Holds(m_pOwner); }                                         \
        OwnerTest GetOwnerTest() const override { return &Holds; }                                 \
    }

BL_CONDITION(Need_Placing);
BL_CONDITION(EndPlacing);
BL_CONDITION(Need_BAppear);
BL_CONDITION(End_BAppear);
BL_CONDITION(Need_BWork);
BL_CONDITION(End_BWork);
BL_CONDITION(NeedTimeReturn);
BL_CONDITION(EndTimeReturn);
BL_CONDITION(NeedSiege);
BL_CONDITION(EndSiege);

#undef BL_CONDITION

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
