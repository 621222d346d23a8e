// "level88", the developers' test of the mission services: saved variables of
// every kind, the mission countdown and counter, and the K key (messages,
// objectives and an air strike at the cursor) and M key (the counter on and
// off) read straight from the keyboard every drawn frame.
#pragma once

#include <string>

#include "Missions/BL_Mission.h"

class BLMission88 : public BLMission {
public:
    static constexpr int KeyK = 75, KeyM = 77; // virtual keys

    BLMission88();
    void Draw() override;
    BLMissionHUD HUDShown() override;
    void Init() override;
    void OnDeadGroup(int function) override;

    int m_1_int = 10;
    std::string m_2_string = "probe";
    unsigned m_3_umax = 4294967295u;
    BLGroup* m_4_group = nullptr;
    // Not saved: K acts once per press; M hides and shows the counter.
    bool m_bKeyGuard = true;
    bool m_bShowCounter = true;
    bool m_bCounterShown = true; // this frame's

private:
    void KeyTest();
};
