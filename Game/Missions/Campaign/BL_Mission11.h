// The eleventh campaign level, "level11": the Russian main force "Rus_main",
// led by the hero and reinforced whenever it has no riflemen left, takes the
// Chinese command post and hunts the general's escort while the Chinese
// computer player joins the fight. Set-up and the checks of every update
// (the hero, the computer player's start, the reinforcements, the objective
// markers that follow the general's plane and transport, and the tasks done
// at the base and the depots) live in BL_Mission11.cpp; the numbered story
// handlers in BL_Mission11Story.cpp.
#pragma once

#include <iterator>

#include "Missions/BL_Mission.h"

class BLMission11 : public BLMission {
public:
    BLMission11();
    ~BLMission11() override = default;

    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1, m_nObj4 = -1, m_nObj5 = -1, m_nObj6 = -1;
    BLGroup* m_pGroup1 = nullptr; // scratch: the group merged into
    BLGroup* m_pGroup2 = nullptr; // scratch: the group being merged
    bool b_task_1_2 = false;      // the command-post objective was given
    bool b_idead = true;          // the hero-death check is armed
    bool b_rusm = false;          // the first column has joined the main force
    bool b_ai = false;            // the next update starts the computer player
    bool b_10sec = true;          // the reinforcement check is armed

    // The Chinese depots in the west that "Захватить склады" names: empty
    // bunkers, each taken by the first of the player's riflemen to enter it.
    struct Depot {
        const char* Name;
        float X, Y, Z;
    };
    static constexpr Depot Depots[] = {{"Depot_1", 9300.0f, 583.0f, 18600.0f},
                                       {"Depot_2", 8600.0f, 612.0f, 48000.0f},
                                       {"Depot_3", 8000.0f, 600.0f, 36000.0f},
                                       {"Depot_4", 8000.0f, 530.0f, 27000.0f},
                                       {"Depot_5", 8700.0f, 768.0f, 10600.0f}};
    // Each depot the player has taken. The Chinese computer player sends
    // riflemen to take the depots for itself once it plays: a depot it takes
    // back stays counted, so the task does not have to be won again.
    bool b_depots[std::size(Depots)] = {};
    // Notes the depots the player holds now; true once each has been taken.
    bool DepotsTaken();

private:
    void Reinforce();
    void FollowEscort();
    void CommandPostObjective();
    void DepotsObjective();
    void AirRaid();
};
