// The twelfth campaign level, "level12": the Russian column fights its way
// past the Chinese posts, picks up snipers and prisoners, destroys three
// anti-aircraft posts, passes the wall and takes the Chinese camp while its
// air strikes hit the camp and the Chinese dragons keep coming back. Set-up,
// the checks of every update and the dragon launches live in BL_Mission12.cpp;
// the numbered story handlers in BL_Mission12Story.cpp.
#pragma once

#include <string>

#include "Missions/BL_Mission.h"

class BLMission12 : public BLMission {
public:
    BLMission12();
    ~BLMission12() override = default;

    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    BLGroup* b_pGroup1 = nullptr;                        // scratch: the group merged into
    BLGroup* b_pGroup2 = nullptr;                        // scratch: the group being merged
    bool b_dra = false;                                  // the dragons have been made once
    bool b_aa_1 = false, b_aa_2 = false, b_aa_3 = false; // anti-aircraft posts down
    bool b_aa_once = false;                              // their reward is given
    bool b_win = false;
    bool b_bmps_dead = false, b_tigers_dead = false;
    bool b_idead = true;  // the hero's death is still to be told
    bool b_10sec = false; // the reinforcement check is armed
    bool b_cup = false;   // the civilians' check is armed
    // Objective indices; -1 until given, which marking done ignores.
    int m_Obj1 = -1, m_Obj2 = -1, m_Obj3 = -1, m_Obj4 = -1, m_Obj5 = -1, m_Obj6 = -1;

    // The objective's marker at the Chinese camp in the south.
    static void MarkCamp(int objective);

private:
    void Reinforce();
    void LaunchDragon();
    void CampTaken();
};
