// The fifth campaign level, "level05": a three-lane battle. The Russian force
// "reinforce_start" is driven up in transports, takes the three bunkers and
// destroys the Chinese artillery, anti-air and supply of the top, middle and
// bottom lanes while Chinese waves, bombers and helicopters come. Set-up, the
// checks of every update and the twelve mission-timer procedures live in
// BL_Mission05.cpp; the numbered story handlers in BL_Mission05Story.cpp.
#pragma once

#include <string>

#include "Missions/BL_Mission.h"

class BLMission05 : public BLMission {
public:
    BLMission05();
    ~BLMission05() override = default;

    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    // The procedures of the mission timers of the same names (the running
    // mission's; nothing when another mission runs).
    static void TimerProc05_1();
    static void TimerProc05_2();
    static void TimerProc05_3();
    static void TimerProc05_4();
    static void TimerProc05_5();
    static void TimerTest();
    static void TimerTest_1();
    static void Timerbottom();
    static void Timerc();
    static void Timerhutor();
    static void Timerroad_1();
    static void Timerroad_2();

    BLGroup* b_pGroup1 = nullptr; // scratch: the group merged into
    BLGroup* b_pGroup2 = nullptr; // scratch: the group being merged
    bool b_bunk_all = false;
    bool b_ch_ar_top = false, b_ch_ar_middle = false, b_ch_ar_bottom = false, b_ch_ar_all = false;
    bool b_ch_aa_bottom = false, b_ch_aa_middle = false, b_ch_aa_top = false, b_ch_aa_all = false;
    bool b_second0 = false, b_second1 = false, b_second2 = false;
    bool b_ch_sup_top = false, b_ch_sup_middle = false, b_ch_sup_bottom = false;
    bool b_bomb1 = false;
    bool b_chi_a = false;
    bool b_hutor = false;
    bool b_atop = false, b_amiddle = false, b_abottom = false;
    bool b_pvo = false; // saved, never read
    bool b_command = true;
    bool b_first = false;
    bool b_ivan = false;
    // Saved with the others (empty), never read; the mission's own name is
    // the base's.
    std::string m_sName;
    // Objective indices; -1 until given, which marking done ignores.
    int i_Obj1 = -1, i_Obj2 = -1, i_Obj3 = -1, i_Obj4 = -1, i_Obj5 = -1, i_Obj6 = -1, i_Obj7 = -1,
        i_Obj8 = -1, i_Obj9 = -1, i_Obj10 = -1, i_Obj11 = -1;

private:
    void LaneReinforcement();
    // Events 2 to 4: the first of them acts, setting its flag.
    void SecondWave(int function);
};
