// A match for the mission scripts: the unit world's players and application,
// a logic core, the game interface with its HUD, and the recording doubles
// reset, with the groups a level would hold.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Game/Missions/MissionDoubles.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "UI/Frame/BL_GameUI.h"

namespace MissionWorld {

using List = std::vector<std::string>;

// The logic core's air strike is recorded with the other calls.
class StrikeRecordingAI : public BLAI {
public:
    void LaunchAirStrike(BLPlayer* player, const D3DXVECTOR3& target, float spread,
                         int count) override {
        MissionDoubles::Calls().push_back(
            "LaunchAirStrike(" + std::to_string(player ? player->m_iNumber : -1) + "," +
            std::to_string(static_cast<int>(target.x)) + "," +
            std::to_string(static_cast<int>(target.z)) + "," +
            std::to_string(static_cast<int>(spread)) + "," + std::to_string(count) + ")");
    }
};

class Fixture : public UnitWorld::Fixture {
protected:
    Fixture() {
        MissionDoubles::Install();
        // No worker thread: nothing runs beside the test.
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<StrikeRecordingAI>();
        UI = std::make_unique<BLGameUI>();
        Process.m_pLocalPlayer = Process.GetPlayer(0);
    }
    ~Fixture() override {
        delete g_pBLMission;
        UI.reset();
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
        MissionDoubles::Uninstall();
    }
    void Groups(const List& names) {
        for (const std::string& name : names)
            MissionDoubles::AddGroup(name);
    }
    BLHUDInterface& HUD() { return *UI->m_pHUD; }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    std::unique_ptr<BLGameUI> UI;
};

// Appends the lists' texts to the first.
// The keys format ("Level02Msg%02d") gives each number, numbers in first..last
// less the skipped ones.
inline std::vector<std::string> NumberedKeys(const char* format, int first, int last,
                                             const std::vector<int>& skipped = {}) {
    std::vector<std::string> keys;
    for (int n = first; n <= last; ++n)
        if (std::find(skipped.begin(), skipped.end(), n) == skipped.end()) {
            char key[32];
            std::snprintf(key, sizeof key, format, n);
            keys.push_back(key);
        }
    return keys;
}

// Every key a mission shows names a template with a text in the game's
// templates file.
inline void ExpectKeysInTemplates(const std::vector<std::string>& keys) {
    BLGameUI ui;
    ui.LoadUITemplatesFrom(std::string(ORVANE_BINARY_DIR) + "/Media/GUI/UITemplates.xml", 1024.0f,
                           768.0f);
    ASSERT_GT(ui.GetUITemplateCount(), 0);
    for (const std::string& key : keys) {
        const BLUITemplate* found = ui.FindUITemplate(key, false);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_FALSE(found->Text.empty()) << key;
    }
}

inline void Append(List& to, const List& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace MissionWorld
