// The sixth campaign level, "level06": a rescue. The Russian force reaches
// three civilian groups, whose transports pick them up, while the Chinese
// computer player attacks; a Chinese helipad is taken by destroying its guard.
// The mission counts the civilian groups still to be reached (shown on
// screen), those picked up, and the two objectives whose completion wins.
#pragma once

#include <string>

#include "Missions/BL_Mission.h"

class BLMission06 : public BLMission {
public:
    BLMission06();
    ~BLMission06() override = default;

    BLMissionHUD HUDShown() override;
    void Init() override;
    void Update() override {}
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    BLGroup* m_pGroup1 = nullptr; // scratch: the civilian group being picked up
    BLGroup* m_pGroup2 = nullptr; // scratch: its transport's group
    int m_nPeoples = 0;           // civilian groups still to be reached
    int m_nSavedGroups = 0;       // civilian groups picked up
    int m_nHowObjectives = 0;     // objectives 1 and 2 completed
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1;
    // Saved too: each of the two objectives counts towards the win once.
    bool m_bObj1Counted = false, m_bObj2Counted = false;

private:
    void CivilianReached(const std::string& civilians);
    void CivilianPickedUp(const std::string& civilians, const std::string& transport);
    void ObjectiveOneDone();
    void CountObjective(bool& counted);
};
