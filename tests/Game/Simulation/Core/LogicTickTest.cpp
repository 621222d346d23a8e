// The logic tick: the periodic steps of the frame counter, the mission
// timers, "AISettings.xml" fixtures and the level's maps loaded by the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Missions/BL_Mission.h"

namespace {

// Shared record of what a tick ran, in call order, so comparing it with an expected list checks
// both which steps ran and their sequence. It must be emptied before each tick that is compared,
// as TickAt and the timer test's fired do.
std::vector<std::string> g_Calls;
bool g_SoundPlaying = false;
// The timer functions below capture nothing, so they reach the core through this pointer. It is
// set in the fixture's constructor and valid until the destructor resets the core.
BLAI* g_AI = nullptr;

class NoteEvent : public BLEvent {
public:
    void Evaluate() override { g_Calls.push_back("event"); }
};
class NoteWatcher : public BLDeadGroup {
public:
    void Evaluate() override { g_Calls.push_back("dead groups"); }
};
// No test hands this object to the core: having one alive is enough for Update to reach it. That
// is why the tests that need a mission just declare one as a local.
class NoteMission : public BLMission {
public:
    void Update() override { g_Calls.push_back("mission"); }
};

// Builds a fresh core for every test, with one event and one dead-group watcher that only note
// their calls. The blocking-sound hook reads g_SoundPlaying, so a test can start and stop a voice
// line between two ticks.
class LogicTickTest : public UnitWorld::Fixture {
protected:
    LogicTickTest() {
        g_Calls.clear();
        g_SoundPlaying = false;
        AI = std::make_unique<BLAI>();
        g_AI = AI.get();
        AI->m_Events.push_back(new NoteEvent);
        AI->m_DeadGroups.push_back(new NoteWatcher);
        AI->m_pBlockingSoundPlaying = [] { return g_SoundPlaying; };
        Clock(6.0f, 0.0f); // a tenth of a second per frame
    }
    ~LogicTickTest() override {
        // The core is destroyed here and not with the members, so that it goes while g_AI and
        // LevelDir still hold their values.
        AI.reset();
        g_AI = nullptr;
        g_GameSettings.LevelDir.clear();
    }
    // Update advances the counter before it picks the periodic steps, so a tick started at 20 runs
    // the steps of 21. The list is cleared first, so the result holds this tick's calls alone.
    std::vector<std::string> TickAt(int counter) {
        AI->m_iFrameCounter = counter;
        g_Calls.clear();
        AI->Update();
        return g_Calls;
    }
    std::unique_ptr<BLAI> AI;
};

TEST_F(LogicTickTest, PeriodicStepsByTheCounter) {
    using Calls = std::vector<std::string>;
    // The event runs on every tick, whatever the counter. 22 is a multiple of neither 7 nor 3, the
    // two periods that fit the dead groups and the mission in all cases below.
    EXPECT_EQ(TickAt(21), Calls{"event"}); // 22: neither
    NoteMission mission;
    struct Case {
        int Before;
        Calls Expected;
    } cases[] = {
        {20, {"event", "dead groups", "mission"}},     // 21: both, the watchers first
        {999999, {"event", "dead groups", "mission"}}, // wraps to 0
        {13, {"event", "dead groups"}},                // 14
        {2, {"event", "mission"}},                     // 3
        {0, {"event"}},
    };
    // Each case sets the counter itself, so the cases don't depend on each other. For example 13
    // becomes 14, a multiple of 7 only, and 2 becomes 3, a multiple of 3 only.
    for (const Case& c : cases)
        EXPECT_EQ(TickAt(c.Before), c.Expected) << c.Before;
    // The last case started from 0, so 1 shows that a tick advances the counter exactly once.
    EXPECT_EQ(AI->m_iFrameCounter, 1);
    g_SoundPlaying = true; // the scripted update waits for a blocking voice line
    // The same start gave "event" and "mission" above, so the missing mission call comes from the
    // sound alone.
    EXPECT_EQ(TickAt(2), Calls{"event"});
}

// An icon that finishes on its given update and notes its end.
class NoteIcon : public BLDamageIcon {
public:
    // The counter passed in is held by reference and must outlive the icon, including icons that
    // are freed only with the core.
    NoteIcon(int updates, int& deleted) : Left(updates), Deleted(deleted) {}
    ~NoteIcon() override { ++Deleted; }
    void Update() override {
        g_Calls.push_back("icon");
        // With 2 updates, the first call leaves 1 and the second leaves 0 and sets the flag. The
        // icon only reports that it is done; the core removes and deletes it.
        m_bFinished = --Left <= 0;
    }
    int Left;
    int& Deleted;
};

TEST_F(LogicTickTest, DamageIconsGoOnTheTickTheyFinish) {
    int deleted = 0;
    auto* first = new NoteIcon(2, deleted);
    auto* second = new NoteIcon(3, deleted);
    // The core owns the icons from here on. The test must not delete them, nor use first after the
    // second tick or second after the third.
    AI->m_DamageIcons = {first, second};
    using Calls = std::vector<std::string>;
    struct Case {
        Calls Expected;
        std::size_t Left;
        int Deleted;
    } cases[] = {
        {{"event", "icon", "icon"}, 2, 0},
        {{"event", "icon", "icon"}, 1, 1}, // the first finishes and goes at once
        {{"event", "icon"}, 0, 2},
        {{"event"}, 0, 2},
    };
    // On the second tick the first icon is removed during the pass, yet two "icon" calls are
    // expected: taking one out must not skip the one behind it.
    for (const Case& c : cases) {
        // Starting from 100 runs the steps of 101, a multiple of neither 7 nor 3, so only the
        // event and the icons are noted.
        EXPECT_EQ(TickAt(100), c.Expected);
        EXPECT_EQ(AI->m_DamageIcons.size(), c.Left);
        EXPECT_EQ(deleted, c.Deleted);
    }
    // Icons left when the logic core goes are freed with it.
    AI->m_DamageIcons = {new NoteIcon(5, deleted)};
    // This icon still had five updates to go, so only the core's destruction can raise the count
    // from 2 to 3. The fixture's destructor resets the pointer again, which does nothing on an
    // empty one.
    AI.reset();
    EXPECT_EQ(deleted, 3);
}

TEST_F(LogicTickTest, MissionTimers) {
    // Has to live through the whole test, because timers stand still while there is no mission.
    NoteMission mission;
    AI->SetMissionTimerFunction("Alpha", [] { g_Calls.push_back("alpha"); });
    // Names are matched without regard to case, so this replaces the function in the first slot
    // and adds no timer. From here on "alpha" notes "second".
    AI->SetMissionTimerFunction("ALPHA", [] { g_Calls.push_back("second"); });
    // Gets slot 1, before "Other" in slot 2. The order of the slots decides below which restart
    // still takes effect in the same tick.
    AI->SetMissionTimerFunction("Self", [] {
        g_Calls.push_back("self");
        g_AI->StartMissionTimer("self", 5.0f);
        g_AI->StartMissionTimer("other", 0.0f);
    });
    AI->SetMissionTimerFunction("Other", [] { g_Calls.push_back("other"); });
    ASSERT_EQ(AI->m_MissionTimers.size(), 3u); // "ALPHA" rebound "Alpha"
    // Runs one tick of 0.1 s and returns only what the timers noted. The counter goes from 1 to 2,
    // where neither the dead groups nor the mission is due, and the event is filtered out.
    const auto fired = [&] {
        g_Calls.clear();
        AI->m_iFrameCounter = 1; // no periodic steps
        AI->Update();
        std::vector<std::string> timers;
        for (const std::string& call : g_Calls)
            if (call != "event")
                timers.push_back(call);
        return timers;
    };
    using Calls = std::vector<std::string>;
    AI->StartMissionTimer("alpha", 0.0f); // fires on the next tick
    EXPECT_EQ(fired(), Calls{"second"});
    // A timer fires once and is then switched off, but its slot and its function stay for the next
    // start.
    EXPECT_FALSE(AI->m_MissionTimers[0].m_bActive);
    // At 0.1 s a tick, 0.25 s leaves 0.15 and then 0.05, so the first two ticks stay silent and
    // the third would fire.
    AI->StartMissionTimer("ALPHA", 0.25f);
    EXPECT_EQ(fired(), Calls{});
    EXPECT_EQ(fired(), Calls{});
    g_SoundPlaying = true; // runs out while a voice line plays: waits
    EXPECT_EQ(fired(), Calls{});
    // The time is used up but the timer stays active, so the call is put off, not lost, and comes
    // on the first tick without the sound.
    EXPECT_TRUE(AI->m_MissionTimers[0].m_bActive);
    g_SoundPlaying = false;
    EXPECT_EQ(fired(), Calls{"second"});
    AI->StartMissionTimer("Self", 0.0f);
    // Restarting another timer works (later in the list: the same tick);
    // restarting itself leaves it off.
    EXPECT_EQ(fired(), (Calls{"self", "other"}));
    // This flag is what proves that the restart from inside its own function was dropped. The
    // silent tick that follows could not, since a 5 s timer would be silent then too.
    EXPECT_FALSE(AI->m_MissionTimers[1].m_bActive);
    EXPECT_EQ(fired(), Calls{});
    AI->StartMissionTimer("nobody", 1.0f); // no such timer: nothing
    EXPECT_EQ(AI->m_MissionTimers.size(), 3u);
}

TEST_F(LogicTickTest, TimersWaitForAMission) {
    AI->SetMissionTimerFunction("T", [] { g_Calls.push_back("t"); });
    AI->StartMissionTimer("T", 0.05f);
    AI->Update();
    // 0.05 s is less than one frame, so a running timer would have expired in this tick. Exact
    // comparison is right because the value must not have been touched at all.
    EXPECT_EQ(AI->m_MissionTimers[0].m_fRemainedTime, 0.05f);
    EXPECT_TRUE(AI->m_MissionTimers[0].m_bActive);
}

class AISettingsTest : public LogicTickTest {
protected:
    // Replaces the level's settings file and points LevelDir at its folder, so a test can call it
    // repeatedly and load again after each call. LevelDir keeps its trailing slash, as in the
    // other tests.
    void Write(const std::string& text) {
        std::filesystem::create_directories(Folders.Temp.Path + "/level");
        TempFolder::Write(Folders.Temp.Path + "/level/AISettings.xml", text);
        g_GameSettings.LevelDir = Folders.Temp.Path + "/level/";
    }
    static std::uint32_t Color(int r, int g, int b) {
        return Zelkor::ZKGraphics::MakeColor(r, g, b);
    }
};

TEST_F(AISettingsTest, ColoursFromTheFile) {
    // A folder that does not exist: a level without the file keeps the default colours and raises
    // no fatal error, which the last check of the test confirms.
    g_GameSettings.LevelDir = Folders.Temp.Path + "/none/";
    AI->LoadAISettings();
    EXPECT_EQ(AI->m_DebugColors[BLAI::ObstacleCoverColor], Color(55, 255, 55));
    Write("<AISettings><Colors>"
          "<WalkableMapColor x=\"0\" y=\"0\" z=\"0\"/>"
          "<ObstacleColor x=\"10.7\" y=\"20\"/>"
          "<EditorColor x=\"300\" y=\"1\" z=\"1\"/>"
          "<UnitRadiusColor x=\"-1\" y=\"1\" z=\"1\"/>"
          "</Colors></AISettings>");
    AI->LoadAISettings();
    // An all-zero colour counts as not set, so black in the file leaves the default.
    EXPECT_EQ(AI->m_DebugColors[BLAI::WalkableMapColor], Color(155, 155, 155));
    // Fractions are cut off, 10.7 to 10, and the missing z counts as 0.
    EXPECT_EQ(AI->m_DebugColors[BLAI::ObstacleColor], Color(10, 20, 0));
    // One component out of range rejects the whole colour: 300, 1, 1 becomes neither 255, 1, 1 nor
    // a mix with the default. The -1 below is treated the same way.
    EXPECT_EQ(AI->m_DebugColors[BLAI::EditorColor], Color(255, 255, 255));
    EXPECT_EQ(AI->m_DebugColors[BLAI::UnitRadiusColor], Color(55, 55, 255));
    EXPECT_NE(MainLog().find("colour EditorColor outside 0 to 255, default kept"),
              std::string::npos);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

TEST_F(AISettingsTest, UnreadableFileOrMissingRootIsFatal) {
    // Well-formed XML with the wrong root. The fixture records fatal errors and the test carries
    // on, so the second failure below adds to the first and makes two.
    Write("<Other/>");
    AI->LoadAISettings();
    ASSERT_EQ(UnitWorld::Fatals().size(), 1u);
    EXPECT_EQ(UnitWorld::Fatals()[0].Caption, "Error");
    EXPECT_NE(UnitWorld::Fatals()[0].Text.find("AISettings"), std::string::npos);
    // The elements are never closed, so the parse itself fails. This time the message has to name
    // the file.
    Write("<AISettings><Colors>");
    AI->LoadAISettings();
    ASSERT_EQ(UnitWorld::Fatals().size(), 2u);
    EXPECT_NE(UnitWorld::Fatals()[1].Text.find("AISettings.xml"), std::string::npos);
    EXPECT_EQ(AI->m_DebugColors[BLAI::WalkableMapColor], Color(155, 155, 155));
}

TEST_F(LogicTickTest, ContentLevelsLoadTheirMaps) {
    // One core loads both levels in turn, so the second load also has to replace the maps of the
    // first.
    for (const char* level : {"mainmenu", "level60"}) {
        g_GameSettings.LevelDir = std::string(ORVANE_BINARY_DIR) + "/Media/Levels/" + level + "/";
        AI->LoadFromScene(nullptr, false);
        EXPECT_TRUE(UnitWorld::Fatals().empty()) << level;
        // Stops the test on a wrong size, since the loops below walk 256 x 256 cells.
        ASSERT_EQ(AI->m_pWalkableMap->m_iWidth, 256) << level;
        EXPECT_TRUE(AI->m_pWalkableMap->HasWideLayer());
        EXPECT_EQ(AI->m_pPathFinder->m_iWidth, 256);
        EXPECT_EQ(AI->m_fMeanCellSize, BLUnit::PathCellWidth);
        EXPECT_NE(AI->m_pObstacles->m_pImage, nullptr);
        // The level's own "AISettings.xml" colours, not the defaults.
        EXPECT_EQ(AI->m_DebugColors[0], Zelkor::ZKGraphics::MakeColor(150, 160, 140)) << level;
        EXPECT_EQ(AI->m_DebugColors[10], Zelkor::ZKGraphics::MakeColor(255, 255, 180)) << level;
        // Every entities kind and both obstacle kinds are there.
        int kinds[5] = {};
        bool cover = false, wall = false;
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j) {
                const std::uint32_t e = AI->m_pWalkableMap->EntitiesValue(i, j);
                // A cell is sorted by the first test that fits: the three exact constants, then
                // any value whose low 24 bits are zero whatever its top byte, then all the rest.
                kinds[e == BLWalkableMap::EntitiesFree           ? 0
                      : e == BLWalkableMap::EntitiesClosedGround ? 1
                      : e == BLWalkableMap::EntitiesClosedWide   ? 2
                      : (e & 0xFFFFFF) == 0                      ? 3
                                                                 : 4]++;
                const float v = AI->m_pObstacles->GetCellValue(i, j);
                // Negative values are cover, and values from Wall upwards are walls. Lower
                // positive heights set neither flag.
                cover = cover || v < 0;
                wall = wall || v >= BLObstacles::Wall;
            }
        for (int k = 0; k < 5; ++k)
            EXPECT_GT(kinds[k], 0) << level << " kind " << k;
        EXPECT_TRUE(cover && wall) << level;
        // The bases' gates connect them.
        std::vector<PathCell> path;
        PathCell end;
        double elapsed = 0;
        PathSearchRecord record;
        // The cells lie near opposite corners of the map, and this single call has to return a
        // finished path.
        EXPECT_EQ(
            AI->m_pPathFinder->FindPathAStar(0, path, end, elapsed, record, 1e9f, 40, 40, 215, 215),
            BLPathResult::Found);
        EXPECT_FALSE(path.empty()) << level;
    }
}

TEST_F(LogicTickTest, SavedGameKeepsTheGridsChangedInPlay) {
    g_GameSettings.LevelDir = std::string(ORVANE_BINARY_DIR) + "/Media/Levels/level60/";
    AI->LoadFromScene(nullptr, false);
    AI->m_pPathFinder->MarkRect(100, 100, 101, 101, false); // a building went up
    AI->m_sSaveSlotDir = Folders.Temp.Path + "/slot/";
    std::filesystem::create_directories(AI->m_sSaveSlotDir);
    AI->SaveToScene(nullptr, true);
    // Four bytes for each of the 256 x 256 cells, 262144 in all.
    EXPECT_EQ(std::filesystem::file_size(AI->m_sSaveSlotDir + "passb.dat"), 4u * 256 * 256);
    // A second core that shares only the slot folder with the first, so the building can reach it
    // through the saved files alone.
    BLAI loaded;
    loaded.m_sSaveSlotDir = AI->m_sSaveSlotDir;
    loaded.LoadFromScene(nullptr, true);
    EXPECT_EQ(loaded.m_pPathFinder->Grid(0, 100, 101), 9);
    EXPECT_FALSE(loaded.m_pPathFinder->IsCellPassable(100, 101, 0));
    // Loaded from the level instead: the building is not there.
    loaded.LoadFromScene(nullptr, false);
    EXPECT_EQ(loaded.m_pPathFinder->Grid(0, 100, 101), 0);
}

TEST_F(LogicTickTest, HostileGroundImageStopsTheLevel) {
    const std::string folder = Folders.Temp.Path + "/copy/";
    std::filesystem::create_directories(folder);
    const std::string source = std::string(ORVANE_BINARY_DIR) + "/Media/Levels/level60/";
    // The other images are genuine copies, which leaves "Passb.tga" as the only reason for the
    // load to fail. A missing source makes copy_file throw, so the test cannot pass by accident.
    for (const char* name : {"Passb_1.tga", "Passb_entities.tga", "Obstacles.tga"})
        std::filesystem::copy_file(source + name, folder + name);
    std::vector<std::uint32_t> wide(300 * 200, BLWalkableMap::PixelOpen);
    ASSERT_TRUE(BLWalkableMap::SaveLayer((folder + "Passb.tga").c_str(), wide.data(), 300, 200));
    g_GameSettings.LevelDir = folder;
    AI->LoadFromScene(nullptr, false);
    // Exactly one error: loading ends at the refused map and does not report follow-up failures.
    // The player gets the short text, while the log holds the reason and the size.
    ASSERT_EQ(UnitWorld::Fatals().size(), 1u);
    EXPECT_EQ(UnitWorld::Fatals()[0], (UnitWorld::Fatal{"Couldn't open Walkable Map", "Error"}));
    EXPECT_NE(MainLog().find("Passb.tga refused: not square (300 x 200)"), std::string::npos);
}

} // namespace
