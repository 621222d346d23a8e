// The fourth campaign level, "level04": the Russians hold out against the
// Chinese computer player, hold two positions, see the train through the
// dragon waves, save the civilians and destroy the two Chinese barracks. Set-up,
// the regrouping of carriers and Shershens, the position objective and the two
// countdowns live in BL_Mission04.cpp; the numbered story handlers in
// BL_Mission04Story.cpp.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission04 : public BLMission {
public:
    BLMission04();
    ~BLMission04() override = default;

    BLMissionHUD HUDShown() override;
    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    // The whole seconds left on a countdown's timed event, never below 0.
    static float SecondsLeft(const std::string& timedEvent);

    BLGroup* m_pGroup1 = nullptr; // scratch: the group being merged
    BLGroup* m_pGroup2 = nullptr; // scratch: the group merged into
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1, m_nObj4 = -1;
    int m_iPositions = 0;       // position events received (events 1 and 2)
    bool m_bShowTimer = false;  // the countdown of "Timer" is drawn
    bool m_bShowTimer2 = false; // the countdown of "Timer2" is drawn under it
    int m_iBarracksLeft = 2;    // Chinese barracks still standing
    // Saved too: the position objective is completed once only.
    bool m_bPositionsDone = false;

private:
    void DragonWave();
    void BarracksDown(int markSlot);
};
