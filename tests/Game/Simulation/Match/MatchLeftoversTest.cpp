// The match's smaller duties: the user profile is written at the end of a
// won match only when there is one, pausing holds the sounds in single
// player only, and the mission commands that grant an upgrade outright and
// signal a point on the minimap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The pauses the match recorded for presentation: paused or resumed, and
// whether the sounds hold with it.
std::vector<std::pair<bool, bool>> RecordedPauses() {
    std::vector<std::pair<bool, bool>> pauses;
    for (const BLMatchEvent& event : BLMatchEvents::Take())
        if (event.What == BLMatchEvent::Kind::Paused)
            pauses.emplace_back(event.On, event.HoldSounds);
    return pauses;
}

class MatchLeftovers : public ::testing::Test {
protected:
    void SetUp() override {
        process.m_iMissionCombatSide = 1;
        process.Create(-1);
    }

    BLGameApplication app;
    BLGameProcess process;
};

TEST_F(MatchLeftovers, PausingHoldsTheSoundsInSinglePlayerOnly) {
    BLMatchEvents::Clear();
    process.SetPaused(true);
    process.SetPaused(true);
    process.SetPaused(false);
    process.SetPaused(false);
    using Pauses = std::vector<std::pair<bool, bool>>;
    EXPECT_EQ(RecordedPauses(), (Pauses{{true, true}, {false, true}})) << "only on a change";

    app.BLNetMode = 2;
    process.SetPaused(true);
    process.SetPaused(false);
    app.BLNetMode = 0;
    EXPECT_EQ(RecordedPauses(), (Pauses{{true, false}, {false, false}}))
        << "a network game keeps its sounds";
}

TEST_F(MatchLeftovers, AWonMatchSavesTheProfileOnlyWhenThereIsOne) {
    UserFolders folders;
    const std::string root = folders.Temp.Path + "/root/";
    const std::string source = std::string(ORVANE_TEST_DATA) + "/../Media/";
    Write(root + "default.cfg", Read(source + "default.cfg"));
    Write(root + "Media/ProfileTemplate/profile_template.xml",
          Read(source + "ProfileTemplate/profile_template.xml"));
    g_GameSettings.RootDir = root;
    g_GameSettings.RegisterAndLoad();
    g_GameSettings.LevelName = "level03";

    // No profile manager at all: the match ends all the same.
    process.GameOver(0);
    EXPECT_TRUE(process.m_bGameOver);

    SEUserProfileManager profiles;
    ASSERT_NE(profiles.GetCurrentProfile(), nullptr);
    const std::string file = folders.Data() + "Profiles/Player/profile.xml";
    ASSERT_TRUE(fs::exists(file));
    fs::remove(file);

    // Lost: nothing is written.
    process.m_bGameOver = false;
    process.GameOver(1);
    EXPECT_FALSE(fs::exists(file));

    // A manager without a current profile: nothing is written either.
    SEUserProfile* current = profiles.m_pCurrentProfile;
    profiles.m_pCurrentProfile = nullptr;
    process.m_bGameOver = false;
    process.GameOver(0);
    EXPECT_FALSE(fs::exists(file));
    profiles.m_pCurrentProfile = current;

    process.m_bGameOver = false;
    process.GameOver(0);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(MatchLeftovers, EnableUpgradeCompletesItForPlayerZero) {
    BLUpgradeManager upgrades;
    auto record = std::make_unique<BLUpgrade>();
    record->Type = 3;
    record->IncArmorDelta = 1;
    record->Price = 100;
    upgrades.m_Upgrades.push_back(std::move(record));
    BLPlayer* first = process.GetPlayer(0);
    BLPlayer* second = process.GetPlayer(1);
    ASSERT_TRUE(first && second);
    BLScript::EnableUpgrade(7); // no such record
    BLScript::EnableUpgrade(3);
    for (int type = 0; type < BLPlayer::NumUpgrades; ++type) {
        EXPECT_EQ(first->m_Upgrades[type].IsComplete, type == 3) << type;
        EXPECT_FALSE(second->m_Upgrades[type].IsComplete) << type;
    }
    EXPECT_TRUE(first->m_Upgrades[3].IsEnabled) << "only the complete flag changes";
}

class ScriptedMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return false; }
    void WorldSize(float& w, float& h) const override {
        w = 8000;
        h = 4000;
    }
};

TEST_F(MatchLeftovers, MinimapSignalPulsesWhiteAtTheGroundPoint) {
    // The script only records the signal; presentation marks the minimap
    // after the logic step, and without an interface shows nothing.
    BLScript::MinimapSignal(4, 100.0f, 200.0f, 18.0f, 0.3f);
    BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
    BLGameUI ui;
    ScriptedMiniMap map;
    ui.m_pMiniMap = &map;
    BLScript::MinimapSignal(4, 4000.0f, 2000.0f, 18.0f, 0.3f);
    EXPECT_TRUE(map.m_EventMarkers.empty());
    BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
    ASSERT_EQ(map.m_EventMarkers.size(), 1u);
    const BLMiniMap::Marker& marker = map.m_EventMarkers[0];
    EXPECT_EQ(marker.color, 0xFFFFFFFFu);
    EXPECT_EQ(marker.pulsesWanted, 4);
    EXPECT_FLOAT_EQ(marker.maxSize, 18.0f);
    EXPECT_FLOAT_EQ(marker.speed, 0.3f);
    // The same as the map's own marker at that point.
    map.AddEventMarker(D3DXVECTOR3(4000.0f, 0.0f, 2000.0f), 18.0f, 0.3f, 4, 0xFFFFFFFFu);
    EXPECT_EQ(map.m_EventMarkers[1].x, marker.x);
    EXPECT_EQ(map.m_EventMarkers[1].y, marker.y);
    ui.m_pMiniMap = nullptr;
}

} // namespace
