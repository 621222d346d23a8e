// The seventh campaign level, "level07": transports land the Russian force,
// which then takes five neutral bunkers one after another against a countdown
// restarted by each capture, while Chinese waves, Russian support waves and
// Chinese time-ghost portals come in a cycle and two Chinese leaders must
// fall. Set-up, the checks of every update, the countdown and the control
// point counter live in BL_Mission07.cpp; the numbered story handlers in
// BL_Mission07Story.cpp. Its texts use the "Level08..." keys.
#pragma once

#include <string>

#include "Missions/BL_Mission.h"

class BLMission07 : public BLMission {
public:
    BLMission07();
    ~BLMission07() override = default;

    BLMissionHUD HUDShown() override;
    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    // The whole seconds left on the countdown "FirstObjective", never below
    // 0; 0 too when the level lacks it.
    static float CountdownSecondsLeft();
    // The main objective's markers: the five control points it asks to take
    // and hold ("Захватите пять контрольных точек").
    static void MarkControlPoints(int objective);

    BLGroup* m_pGroup1 = nullptr; // scratch: the group being merged
    BLGroup* m_pGroup2 = nullptr; // scratch: the group merged into ("MainRussian" once landed)
    bool m_bShowTimer = false;    // countdown and counter shown, top-up armed
    bool m_bShowGG = true;
    bool m_bHeroEnable = false;
    bool b_QorrDef = false; // the leaders are dead; consumed by the victory
    bool b_1Bunker = false, b_2Bunker = false, b_3Bunker = false, b_4Bunker = false,
         b_5Bunker = false;
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj4 = -1;
    int m_nObjPt1 = -1, m_nObjPt2 = -1, m_nObjPt3 = -1, m_nObjPt4 = -1, m_nObjPt5 = -1;

private:
    void ControlPointStages();
    void Victory();
    void TopUp();
    void CycledWaves();
    // One reinforcement group of the given type for the landed force.
    void Reinforcement(const std::string& group, int type, int count);
};
