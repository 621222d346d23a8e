// The main menu's background battle: the "mainmenu" level's mission stages an
// endless fight of Russian and Chinese waves behind the menu windows, driven
// by the level's timed events (merges, new waves, an extra attack, air
// strikes). Nothing is won, lost or saved.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Missions/BL_Mission.h"

class BLMainMenu : public BLMission {
public:
    BLMainMenu();
    void Init() override;
    void OnTimer(int function) override;

    BLGroup* m_pGroup1 = nullptr; // a merge's target
    BLGroup* m_pGroup2 = nullptr; // and its source

private:
    using Units = std::vector<std::pair<const char*, int>>;
    void MakeGroup(const std::string& name, bool russian);
    void Spawn(const std::string& group, const Units& units, const std::string& spawnPoint);
    void Lock(const std::string& group);
    void Merge(const std::string& source, const std::string& target);
    void Regroup();
    // A new staging group of the side, filled at the spawn point and locked.
    void Stage(const std::string& group, bool russian, const Units& units,
               const std::string& spawnPoint);
    void NewWave();
};
