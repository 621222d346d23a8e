// The eighth campaign level, "level08": the Russian force lands under Chinese
// time-ghost portals, takes over a hidden base, and destroys three Chinese
// laboratories that portals guard while a power installation keeps shields
// over the Chinese positions; an escaping transport column and later Chinese
// armies come between. Set-up, resumption, the checks of every update, the
// shields and the four mission-timer procedures live in BL_Mission08.cpp;
// the numbered story handlers in BL_Mission08Story.cpp. Its texts use the
// "Level07..." keys.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission08 : public BLMission {
public:
    BLMission08();
    ~BLMission08() override = default;

    void Init() override;
    void OnStart() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    // The procedures of the mission timers "TimerProc07_1" to "_4" (the
    // running mission's; nothing when another mission runs).
    static void TimerProc1();
    static void TimerProc2();
    static void TimerProc3();
    static void TimerProc4();
    // The objective's marker at the hidden base, which finding it and
    // reaching it ask for.
    static void MarkHiddenBase(int objective);

    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1, m_nObj4 = -1, m_nObj5 = -1, m_nObj6 = -1;
    BLGroup* m_pGroup1 = nullptr; // scratch: the group merged into
    BLGroup* m_pGroup2 = nullptr; // scratch: the group being merged
    bool b_b_kill = false;        // the transport objective was given
    bool b_command = true;        // the hero check is armed
    bool b_no_energy = false;     // the power installation is destroyed
    bool b_lab_1d = false, b_lab_2d = false, b_lab_3d = false;
    bool b_satellite = false;
    bool b_info = true;
    bool b_chi_army = true, b_chi_army_1 = true;
    // Not saved: a loaded game may show the portal warning once more.
    bool m_bGhostWarning = true;

private:
    void RaiseShields();
    void ObjectiveFive();
    void LaboratoryGhosts(int laboratory);
    void PortalWarning();
    void ChineseArmy(const char* action);
    void MissionTimer1();
    void MissionTimer2();
    void MissionTimer4();
};
