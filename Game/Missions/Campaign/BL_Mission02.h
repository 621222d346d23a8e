// The second campaign level, "level02": the Russian column lands, builds up
// its base (a power station, infantry, a carrier), takes the factory and the
// four village bunkers and escorts the column out, while the Chinese side's
// production group "Cycled" is fed and sent to attack by this script. Set-up
// and the checks of every update live in BL_Mission02.cpp; the numbered story
// handlers in BL_Mission02Story.cpp.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission02 : public BLMission {
public:
    BLMission02();
    ~BLMission02() override = default;

    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    BLGroup* m_pGroup1 = nullptr; // scratch: the group being merged
    BLGroup* m_pGroup2 = nullptr; // scratch: the group merged into
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1, m_nObj4 = -1, m_nObj5 = -1, m_nObj6 = -1,
        m_nObj7 = -1, m_nObj8 = -1, m_nObj9 = -1;
    // The checks of Update, armed by the timers that give their objectives.
    bool m_pConq_zavod = false;
    bool m_pTaskBuildInfantry = false;
    bool m_pTaskBuildBMP = false;
    bool m_pTaskBuildPS = false;
    bool m_pConqVillage = false;

private:
    void InfantryReward();
    void CarrierReward();
    void Garrisons();
    void AttackWave();
    void ChineseProduction();
};
