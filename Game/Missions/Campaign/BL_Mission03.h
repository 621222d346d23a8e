// The third campaign level, "level03": the Russian force "soldier" takes four
// garrison buildings and the power station "bunker_05", holds it through the
// defence countdown while Chinese shields and air raids recur, and destroys the
// Chinese houses. Set-up, the checks of every update, the countdown and the
// ten mission-timer procedures live in BL_Mission03.cpp; the numbered story
// handlers in BL_Mission03Story.cpp.
#pragma once

#include <string>

#include "Missions/BL_Mission.h"

class BLMission03 : public BLMission {
public:
    BLMission03();
    ~BLMission03() override = default;

    BLMissionHUD HUDShown() override;
    void Init() override;
    void OnStart() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    // The whole seconds left on "Defense_Timer", never below 0.
    float DefenseSecondsLeft() const;

    // The procedures of the mission timers "TimerProc03_1" to "_10" (the
    // running mission's; nothing when another mission runs).
    static void TimerProc1();
    static void TimerProc2();
    static void TimerProc3();
    static void TimerProc4();
    static void TimerProc5();
    static void TimerProc6();
    static void TimerProc7();
    static void TimerProc8();
    static void TimerProc9();
    static void TimerProc10();

    BLGroup* b_pGroup1 = nullptr; // scratch: the group merged into
    BLGroup* b_pGroup2 = nullptr; // scratch: the group being merged
    bool b_bunk_01 = false, b_bunk_02 = false, b_bunk_03 = false, b_bunk_04 = false,
         b_bunk_05 = false, b_bunk_all = false;
    bool b_patrol_1 = false, b_patrol_1_1 = false, b_patrol_1_2 = false;
    bool b_ges = false;
    bool b_change = false;
    bool b_final_air = false;
    bool b_victory = false;
    bool b_idead = true;
    bool b_10sec = true;
    // Objective indices; -1 until given, which marking done ignores.
    int i_Obj1 = -1, i_Obj2 = -1, i_Obj3 = -1, i_Obj4 = -1, i_Obj5 = -1, i_Obj6 = -1, i_Obj7 = -1;
    int i_ShowKT = 0;
    int i_reinforce = 0;
    // Saved too, so that angel reinforcements still come after a load.
    bool b_reinforced = false;

private:
    void Shields();
    void Reinforce(const std::string& group, float x, float y, float z);
    void AngelReinforcement();
};
