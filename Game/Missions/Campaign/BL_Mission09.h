// The ninth campaign level, "level09": three loaded transport columns cross
// the mined border and join the Russian main force "Rus_main", which holds a
// position through the defence countdown, takes over the Russian base with
// the reinforcement waves, and destroys the Chinese railway position and the
// Chinese base while the Chinese computer player fights back. Set-up, the
// hero check and the countdown live in BL_Mission09.cpp; the numbered story
// handlers in BL_Mission09Story.cpp.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission09 : public BLMission {
public:
    BLMission09();
    ~BLMission09() override = default;

    BLMissionHUD HUDShown() override;
    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    BLGroup* b_pGroup1 = nullptr; // scratch: the group merged into
    BLGroup* b_pGroup2 = nullptr; // scratch: the group being merged
    bool m_pShowTimer = false;    // the countdown of "Defense_Timer" is drawn
    bool b_b_air = false;         // the Chinese aircraft are gone: no more air attacks
    bool b_tr_1 = false, b_tr_2 = false, b_tr_3 = false; // a transport column was lost
    bool b_g2g = false;
    bool b_idead = false; // the hero check is armed (the columns have joined)
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1, m_nObj4 = -1, m_nObj5 = -1, m_nObj6 = -1,
        m_nObj7 = -1, m_nObj8 = -1;
    // The hero check's second condition, until the Russian base is handed
    // over; saved too, so that a loaded game keeps it disarmed.
    bool b_ihero = true;

    // The objective's marker at the Russian base, in the square that
    // completes the base's tasks.
    static void MarkBase(int objective);

private:
    void FirstWave();
    void SecondWave();
    void RoadColumn();
};
