// The first campaign level, "level01": the player's Russian group reaches
// its base, holds two bunkers against the Chinese assault and escapes. Set-up,
// the bunker check and the countdown live in BL_Mission01.cpp; the numbered
// story handlers of the level's events, timed events and dead groups in
// BL_Mission01Story.cpp.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Missions/BL_Mission.h"

class BLMission01 : public BLMission {
public:
    BLMission01();
    ~BLMission01() override = default;

    BLMissionHUD HUDShown() override;
    void Init() override;
    void Win() override;
    void Update() override;
    void OnEvent(int function) override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    // The seconds the countdown shows: what is left of "Defense_Timer",
    // never below 0.
    float DefenseSecondsLeft() const;

    BLGroup* m_pGroup1 = nullptr; // scratch: the group being merged
    BLGroup* m_pGroup2 = nullptr; // scratch: the group merged into
    bool m_pShowTimer = false;
    bool m_pBeginAttack = true;
    bool m_pNeedSU = true;
    bool m_pNeedMessage = true;
    bool b_base = false;
    bool b_base_1 = false;
    bool b_ivan = true;
    bool b_syob = false;
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1, m_nObj4 = -1, m_nObj5 = -1, m_nObj6 = -1,
        m_nObj7 = -1, m_nObj8 = -1, m_nObj9 = -1, m_nObj10 = -1, m_nObj11 = -1, m_nObj12 = -1,
        m_nObj13 = -1;
    // Saved too, so that a won game loaded from a save marks the right one.
    int m_nFinalObj = -1;

private:
    void ArriveAtBase();
    void RandomStrikeAndWave();
    // Every Russian group ends up in the player's main group.
    void Merge(const std::string& group);
    void Garrison(const std::string& group, const std::string& bunker);
    void Wave(const std::string& group, const std::string& spawnPoint,
              const std::vector<std::pair<int, int>>& units);
};
