// "level00", the sandbox map: one controllable group, money for both sides,
// two check points opened by its dead groups, and the computer's minerals on
// screen.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission00 : public BLMission {
public:
    void Draw() override;
    void Init() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;

    // Objective indices of the level; it adds no objectives, so both stay 0.
    int m_nObjective1 = 0, m_nObjective2 = 0;
};
