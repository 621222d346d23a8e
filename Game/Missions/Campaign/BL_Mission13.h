// The thirteenth campaign level, "level13": with the Chinese rebels on their
// side the Russians free the village, take or destroy the rebels' factory,
// hold it against the Chinese and destroy the Chinese base. Set-up, the
// factory outcome and victory live in BL_Mission13.cpp; the numbered story
// handlers in BL_Mission13Story.cpp.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission13 : public BLMission {
public:
    BLMission13();
    ~BLMission13() override = default;

    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    BLGroup* m_pGroup1 = nullptr; // scratch: the group merged into
    BLGroup* m_pGroup2 = nullptr; // scratch: the group being merged
    bool b_f_def_d = false;       // the factory's outcome waits for the next update
    bool b_factory = false;       // the factory's defenders are gone
    bool b_fdestroyed = false;    // the factory is destroyed
    bool b_bdestroyed = false;    // the Chinese base is destroyed
    bool bConqNoakDone = false;
    // Objective indices; -1 until given, which marking done ignores.
    int i_Obj1 = -1, i_Obj2 = -1, i_Obj3 = -1;

private:
    void FactoryOutcome();
    void RebelWave();
    void VillageSaved();
};
