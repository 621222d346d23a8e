// The last campaign level, "level14": the Russians destroy the three Chinese
// bases under shields and waves of the general's clones, then the general's
// last positions; the general comes back each time he falls until his command
// post is gone. Set-up, the final phase and victory live in BL_Mission14.cpp;
// the numbered story handlers in BL_Mission14Story.cpp.
#pragma once

#include <string>

#include "Missions/BL_Mission.h"

class BLMission14 : public BLMission {
public:
    BLMission14();
    ~BLMission14() override = default;

    void Init() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    BLGroup* m_pGroup1 = nullptr; // scratch: the group merged into
    BLGroup* m_pGroup2 = nullptr; // scratch: the group being merged
    int m_iBaseCount = 0;         // Chinese bases destroyed
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1;
    bool b_factory = false; // the final phase may start without the bases
    bool b_1 = true;        // the final phase is still to come
    bool b_vesk = false;    // the three bases are destroyed
    bool b_vesk_d = false;  // the general has been made again
    bool b_b1_d = false;    // the shields stop
    bool b_b2_d = false, b_b3_d = false, b_b4_d = false, b_b5_d = false;
    bool b_cc_d = false; // the command post is gone: no more clones or generals

private:
    void FinalPhase();
    void BaseDestroyed(int base);
    void MarkBases();
    void PositionFell(int function);
    void Shields();
    void CloneWave();
    void General();
    void Clones(const std::string& group, int count);
};
