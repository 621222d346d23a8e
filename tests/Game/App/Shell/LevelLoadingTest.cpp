// Level loading: the level-name rule, the next level after a movie, the logo
// sequence, the network announcement with recorded message pools, the video
// settings applied while the game runs, frame sequences that end, the movie
// fitted into the window and the tear-down's order around the path worker.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"
#include "Direct3D/D3D9Control.h"
#include "Engine/Services/Video/MovieFixtures.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetServer.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/DDSFile.h"
#include "Support/RecordingEngine.h"
#include "Sound/SoundControl.h"
#include "Support/TempFolder.h"
#include "Terrain/Shadows/ZK_ShadowMapEngine.h"
#include "Video/VideoControl.h"
#include "World/Environment/BL_Terrain.h"

namespace LevelLoadingTestFile {

using Zelkor::ZK;

namespace {

// Each pair is a level's name and the name expected after it. Counting keeps two digits, so
// "level09" gives "level10"; "level15" is followed by the main menu, and a name without a number,
// the empty one included, starts at "level01".
TEST(LevelNames, NextLevelAfterAMovie) {
    const char* cases[][2] = {{"level15", "mainmenu"}, {"level09", "level10"},
                              {"level01", "level02"},  {"skirmishmap", "level01"},
                              {"level14", "level15"},  {"", "level01"}};
    for (const auto& c : cases)
        EXPECT_EQ(BLGameApplication::NextLevelName(c[0]), c[1]) << c[0];
}

// The expected values are edges, not sizes. At 1024 x 768 an aspect of 1.25 gives a picture 768 *
// 1.25 = 960 wide; the 64 pixels left over are split into 32 on each side, so Right is 32 + 960 =
// 992. An aspect of 2 gives a height of 1024 / 2 = 512, with 128 above it, so Bottom is 640.
TEST(LevelNames, MovieFitsTheWindowKeepingItsAspect) {
    struct Case {
        float Width, Height, Aspect;
        BLGameApplication::MovieRect Expected;
    };
    const Case cases[] = {
        {1024, 768, 1.25f, {32, 0, 992, 768}},  // narrower: bars left and right
        {1024, 768, 2.0f, {0, 128, 1024, 640}}, // wider: bars above and below
        {1024, 768, 0.0f, {0, 0, 1024, 768}},   // no aspect: the whole window
        {800, 600, 4.0f / 3.0f, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        const auto r = BLGameApplication::FitMovie(c.Width, c.Height, c.Aspect);
        // The edges come out of float division, and 4/3 has no exact float, so they are compared
        // within a hundredth of a pixel.
        EXPECT_NEAR(r.Left, c.Expected.Left, 0.01f) << c.Aspect;
        EXPECT_NEAR(r.Top, c.Expected.Top, 0.01f) << c.Aspect;
        EXPECT_NEAR(r.Right, c.Expected.Right, 0.01f) << c.Aspect;
        EXPECT_NEAR(r.Bottom, c.Expected.Bottom, 0.01f) << c.Aspect;
    }
}

// The wait hook is a plain function pointer, so the lambda put into it can capture nothing and
// reaches its record through this static. The record is shared by all tests of the process, which
// is why the fixture clears it.
std::vector<unsigned>& Waits() {
    static std::vector<unsigned> waits;
    return waits;
}

// Tests level loading without real delays or a real peer: waits are written down instead of slept,
// and network messages are read back from the packet pools. The hook and the pools are global, so
// the constructor empties or replaces them and the destructor puts them back for the next test.
class LevelLoadingTest : public GameLevel::Fixture {
protected:
    LevelLoadingTest() {
        Waits().clear();
        PreviousWait = BLGameApplication::s_pWait;
        BLGameApplication::s_pWait = [](unsigned ms) { Waits().push_back(ms); };
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
    }
    ~LevelLoadingTest() override {
        // The level goes first, while the server or client it may have been loaded with still
        // exists. The wait hook is restored after that, so a wait made through it during the
        // unload is still recorded and costs no time.
        App.UnloadLevel();
        // Most tests create neither a server nor a client; deleting a null pointer does nothing,
        // so no check is needed.
        delete g_pBLNetServer;
        delete g_pBLNetClient;
        App.BLNetMode = 0;
        BLGameApplication::s_pWait = PreviousWait;
        BLNetPacketPools::Host().Clear();
        BLNetPacketPools::Client().Clear();
    }
    void (*PreviousWait)(unsigned) = nullptr;
    // The flushed messages' bytes.
    static std::vector<std::vector<std::uint8_t>> Flushed(BLNetPacketPools& pools) {
        std::vector<std::vector<std::uint8_t>> messages;
        for (const BitStream& stream : pools.m_Flushed)
            messages.push_back(stream.GetData());
        return messages;
    }
    // Builds the bytes a test expects to find in a pool. Message(83, {"level60", "human"}) gives
    // 83, 7, the seven letters, 5, the five letters: 15 bytes. Without texts the message is the id
    // alone.
    static std::vector<std::uint8_t> Message(std::uint8_t id,
                                             const std::vector<std::string>& texts) {
        std::vector<std::uint8_t> bytes{id};
        // Each text: one length byte, then its bytes (as the client reads it).
        for (const std::string& text : texts) {
            // The length has one byte, so a text of more than 255 bytes could not be written
            // correctly here.
            bytes.push_back(static_cast<std::uint8_t>(text.size()));
            bytes.insert(bytes.end(), text.begin(), text.end());
        }
        return bytes;
    }
};

// A name passes when it is in lower case, has no dots, blanks or slashes, and its level folder
// exists: "level61" is well formed but refused because there is no such folder. Upper case is
// refused here too, so callers must lower the name before they ask.
TEST_F(LevelLoadingTest, OnlyPlainNamesOfExistingLevelFolders) {
    const struct {
        const char* Name;
        bool Allowed;
    } cases[] = {{"level60", true},  {"mainmenu", true},    {"every", true},
                 {"Level60", false}, {"level61", false},    {"", false},
                 {"..", false},      {"../level60", false}, {"level60\\..\\every", false},
                 {"a b", false},     {"level60.", false},   {"/tmp", false}};
    for (const auto& c : cases)
        EXPECT_EQ(BLGameApplication::IsLevelNameAllowed(c.Name), c.Allowed) << c.Name;
}

TEST_F(LevelLoadingTest, MixedCaseNamesLoadTheLowerCaseLevel) {
    StartServices();
    App.RegisterCommands();
    // The command does not load anything itself; it leaves a pending request with the name already
    // in lower case. The test then does the load that the request asks for.
    ZK.Console.InterpretCommand("loadmap Level60");
    ASSERT_TRUE(App.m_bLevelLoadPending);
    App.LoadLevelSynch(App.m_strPendingLevel, false);
    EXPECT_TRUE(App.m_bLevelLoaded);
    EXPECT_EQ(g_GameSettings.LevelName, "level60");
}

TEST_F(LevelLoadingTest, AHostileNameIsRefusedAndTheLevelStays) {
    StartServices();
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    App.RequestLoadLevel("../../etc", false, false);
    EXPECT_FALSE(App.m_bLevelLoadPending);
    EXPECT_TRUE(App.m_bRenderWorld);
    // The direct load is a second way in that does not pass through the request, so the refusal is
    // checked on both. In both cases the running level must stay loaded, active and drawn.
    App.LoadLevelSynch("..\\..\\x", false);
    EXPECT_EQ(g_GameSettings.LevelName, "level60");
    EXPECT_TRUE(App.m_bInitialized && App.m_bRenderWorld && App.m_bWorldActive);
    EXPECT_NE(MainLog().find("Level name refused: ../../etc"), std::string::npos);
    // Without a level running, a refused name brings the main menu.
    App.UnloadLevel();
    App.LoadLevelSynch("no_such_level", false);
    EXPECT_EQ(g_GameSettings.LevelName, "mainmenu");
    EXPECT_TRUE(App.m_bLevelLoaded);
}

TEST_F(LevelLoadingTest, TheHostAnnouncesTheLevelAndItsSide) {
    StartServices();
    for (bool humans : {true, false}) {
        SCOPED_TRACE(humans);
        // The second pass has to start with no level, an empty pool and no recorded waits;
        // otherwise the message and waits of the first pass could be counted again below.
        App.UnloadLevel();
        BLNetPacketPools::Host().Clear();
        Waits().clear();
        App.BLNetMode = 1;
        delete g_pBLNetServer;
        // The constructor stores the new server in g_pBLNetServer, so the result of new is not
        // kept; the next line already uses the global. The client works the same way.
        new BLNetServer();
        g_pBLNetServer->m_iRemotePeerId = 0;
        App.m_bHostSideHumans = humans;
        App.LoadLevelSynch("level60", false);
        ASSERT_TRUE(App.m_bLevelLoaded);
        const auto sent = Flushed(BLNetPacketPools::Host());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], Message(83, {"level60", humans ? "human" : "demon"}));
        EXPECT_EQ(g_pBLNetServer->m_iSide, humans ? 0 : 1);
        EXPECT_EQ(g_pBLNetServer->m_iState, 9);
        // Two waits of 1500 ms are asked for by the host, against one by the client in the next
        // test. The hook records them, so the test does not spend the three seconds.
        EXPECT_EQ(Waits(), (std::vector<unsigned>{1500, 1500}));
    }
}

TEST_F(LevelLoadingTest, TheClientAnswersWhenItHasLoaded) {
    StartServices();
    App.BLNetMode = 2;
    new BLNetClient();
    g_pBLNetClient->m_iRemotePeerId = 0;
    App.m_bHostSideHumans = true;
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    const auto sent = Flushed(BLNetPacketPools::Client());
    ASSERT_EQ(sent.size(), 1u);
    // The client's answer is a bare id with no texts after it.
    EXPECT_EQ(sent[0], Message(144, {}));
    EXPECT_EQ(g_pBLNetClient->m_iState, 8);
    EXPECT_EQ(g_pBLNetClient->m_iSide, 0);
    EXPECT_EQ(Waits(), (std::vector<unsigned>{1500}));
}

// The set-up is the host's from the announcement test, down to the peer id, so the empty pool and
// the missing waits come from the level being the main menu and not from a missing server.
TEST_F(LevelLoadingTest, TheMainMenuSendsNothing) {
    StartServices();
    App.BLNetMode = 1;
    new BLNetServer();
    g_pBLNetServer->m_iRemotePeerId = 0;
    App.LoadLevelSynch("mainmenu", false);
    EXPECT_TRUE(App.m_bLevelLoaded);
    EXPECT_TRUE(Flushed(BLNetPacketPools::Host()).empty());
    EXPECT_TRUE(Waits().empty());
}

// Both logo states end the same way when the file is missing: the state returns to 0 and the main
// menu is loaded within the PlayMovie call, with no movie object left behind.
TEST_F(LevelLoadingTest, AMissingLogoGoesStraightToTheMainMenu) {
    StartServices();
    for (int state : {1, 2}) {
        App.UnloadLevel();
        App.m_iLogoState = state;
        App.PlayMovie("KT_Logo.avi", false, 1.333333f, 0);
        EXPECT_EQ(App.m_iLogoState, 0) << state;
        EXPECT_EQ(App.m_pMovie, nullptr);
        EXPECT_TRUE(App.m_bLevelLoaded) << state;
        EXPECT_EQ(g_GameSettings.LevelName, "mainmenu");
    }
    // Outside the logos a missing movie changes nothing.
    App.UnloadLevel();
    // Cleared by hand, so that a true value after the call could only come from a load started by
    // PlayMovie.
    App.m_bLevelLoaded = false;
    App.PlayMovie("none.avi", true, 1.25f, 0);
    EXPECT_FALSE(App.m_bLevelLoaded);
}

TEST_F(LevelLoadingTest, TheSecondLogoEndsInTheMainMenu) {
    StartServices();
    App.m_iLogoState = 2;
    App.OnMovieFinished();
    EXPECT_EQ(App.m_iLogoState, 0);
    EXPECT_EQ(g_GameSettings.LevelName, "mainmenu");
    // The first logo goes on to the second; without its file, to the menu.
    App.UnloadLevel();
    App.m_iLogoState = 1;
    App.OnMovieFinished();
    EXPECT_EQ(App.m_iLogoState, 0);
    EXPECT_TRUE(App.m_bLevelLoaded);
}

TEST_F(LevelLoadingTest, AMovieWithTheNextLevelFlagRequestsTheNextLevel) {
    StartServices();
    App.LoadLevelSynch("level60", false);
    // "level15" has no folder: the request is refused; the menu after 15 is.
    g_GameSettings.LevelName = "level14";
    // Only the name in the settings is changed; level60 stays loaded. From "level14" the next name
    // is "level15", which is refused for want of a folder, yet the flag is used up all the same.
    // From "level15" the next name is "mainmenu", which exists and becomes the pending request.
    App.m_bMovieNextLevel = true;
    App.OnMovieFinished();
    EXPECT_FALSE(App.m_bMovieNextLevel);
    EXPECT_FALSE(App.m_bLevelLoadPending);
    g_GameSettings.LevelName = "level15";
    App.m_bMovieNextLevel = true;
    App.OnMovieFinished();
    EXPECT_TRUE(App.m_bLevelLoadPending);
    EXPECT_EQ(App.m_strPendingLevel, "mainmenu");
}

TEST_F(LevelLoadingTest, UnloadStopsTheWorkerBeforeTheUnitsGo) {
    // Takes its picture at the first Lock after App is set: whether the worker had already stopped
    // and how many units were still there. Later locks are passed on without being recorded, since
    // by then units may be gone.
    struct SpyWorker : BLProcessWorker {
        SpyWorker() : BLProcessWorker(true) {}
        void Lock() override {
            if (App && !Seen) {
                Seen = true;
                StoppedAtLock = (GetFlags() & Stopped) != 0;
                UnitsAtLock = App->m_Units.size();
            }
            // The lock itself must still be taken, because this worker has a real thread.
            BLProcessWorker::Lock();
        }
        BLGameApplication* App = nullptr;
        bool Seen = false, StoppedAtLock = false;
        std::size_t UnitsAtLock = 0;
    } worker;
    StartServices();
    App.LoadLevelSynch("level60", false);
    ASSERT_FALSE(App.m_Units.empty());
    ASSERT_NE(g_pBLGameProcess, nullptr);
    g_pBLGameProcess->m_pWorker = &worker;
    worker.App = &App;
    App.UnloadLevel();
    EXPECT_TRUE(worker.Seen);
    EXPECT_TRUE(worker.StoppedAtLock);
    // All 17 units present at the first lock shows that none was removed before the worker had
    // stopped.
    EXPECT_EQ(worker.UnitsAtLock, 17u); // with four neutral bunkers, a cover and two helipads
    EXPECT_TRUE(App.m_Units.empty());
}

TEST_F(LevelLoadingTest, NoEmitterOutlivesItsLevel) {
    StartServices();
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bInitialized);
    Zelkor::ZKParticleEngine& engine = ZK.ParticleEngine;
    // The engine is global and its pools may already exist. The test allocates them only when they
    // are empty, and frees at the end only what it allocated.
    const bool ownPools = engine.EmitterPool.empty();
    if (ownPools) {
        engine.AllocParticles(8, 4);
        engine.AllocEmitters(4);
    }
    Zelkor::ZKParticleSystem system;
    system.AllocateEmitterType();
    Zelkor::ZKParticleSystem* const previous = engine.ActiveSystem;
    engine.SetActiveParticleSystem(&system);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR3 still(0, 0, 0);
    // The loaded level may have emitters of its own, so the two new ones are counted on top of
    // this number. After the unload the expected count is 0, not this number: the level's own
    // emitters must go as well.
    const int before = engine.GetNumLiveEmitters();
    ASSERT_GE(engine.CreateEmitter(0, &still, &still, identity), 0);
    ASSERT_GE(engine.CreateEmitter(0, &still, &still, identity), 0);
    ASSERT_EQ(engine.GetNumLiveEmitters(), before + 2);
    App.UnloadLevel();
    EXPECT_EQ(engine.GetNumLiveEmitters(), 0);
    // A live count of zero is not enough: each slot must also be back in the free list, or the
    // pool would shrink with every level.
    EXPECT_EQ(engine.FreeEmitterSlots.size(), engine.EmitterPool.size());
    // The system is a local object, so the engine's pointer to it has to be replaced before this
    // function returns.
    engine.ActiveSystem = previous;
    if (ownPools) {
        engine.FreeParticles();
        engine.FreeEmitters();
        engine.LiveEmitters = engine.LiveParticles = 0;
    }
}

TEST_F(LevelLoadingTest, AWorkerThatNeverStopsIsGivenUpAndLogged) {
    // Claims to have a thread but was built without one, so nothing will ever report the stop and
    // the wait must run out.
    struct Deaf : BLProcessWorker {
        Deaf() : BLProcessWorker(false) {}
        bool HasThread() const override { return true; }
    } worker;
    EXPECT_FALSE(BLGameApplication::StopAndWait(&worker, 30));
    EXPECT_NE(MainLog().find("The path worker did not stop within 30 ms"), std::string::npos);
    BLProcessWorker none(false);
    // A worker without a thread has nothing to wait for, so the call succeeds at once instead of
    // using up its 30 ms.
    EXPECT_TRUE(BLGameApplication::StopAndWait(&none, 30));
    BLProcessWorker threaded(true);
    EXPECT_TRUE(BLGameApplication::StopAndWait(&threaded, 5000));
    EXPECT_TRUE(threaded.GetFlags() & BLProcessWorker::Stopped);
}

// A worker busy in a long pass misses the wait; what the wait leaves behind
// must not hold the worker, which its owner deletes right after.
TEST_F(LevelLoadingTest, AStopThatTimesOutLeavesNoThreadHoldingTheWorker) {
    // On Linux this folder has one entry for each thread of the process, so equal counts before
    // and after the call show that the timed-out wait left no helper thread running.
    const auto threads = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    };
    std::promise<void> release;
    // A shared future can be waited on by more than one pass of the task. Once the promise is set,
    // later passes return immediately.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    bool signalled = false;
    auto worker = std::make_unique<BLProcessWorker>(true);
    worker->EnablePathTask(
        [&, released] {
            // Setting a promise twice throws, and the task may run again after the first pass, so
            // only the first pass signals.
            if (!signalled) {
                signalled = true;
                entered.set_value();
            }
            released.wait();
            return 0;
        },
        [] { return false; });
    // The stop must arrive while the worker is inside its pass. Without this wait the worker could
    // stop in time and the expected failure would not occur.
    entered.get_future().wait();
    const std::size_t before = threads();
    EXPECT_FALSE(BLGameApplication::StopAndWait(worker.get(), 30));
    EXPECT_EQ(threads(), before);
    // The stop stays asked: once the pass ends the worker reports it.
    EXPECT_TRUE(worker->GetFlags() & BLProcessWorker::StopAsked);
    release.set_value();
    for (int wait = 0; wait < 120000 && !(worker->GetFlags() & BLProcessWorker::Stopped);
         ++wait) // a hang guard
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(worker->GetFlags() & BLProcessWorker::Stopped);
    worker->DisablePathTask();
    worker.reset();
}

// ---- With the recording device ----

class DeviceSettingsTest : public LevelLoadingTest {
protected:
    DeviceSettingsTest() {
        Window = RecordingEngine::Start(1024, 768);
        // The engine starts afresh: fatal reports are recorded again.
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { GameLevel::FatalTexts().push_back(text); });
    }
    // Runs before the base destructor, so the device is already stopped when the base unloads the
    // level. A test here that loads a level should therefore unload it itself before it ends.
    ~DeviceSettingsTest() override {
        App.ReleaseCommonResources();
        // The shadow map's target is held by the global engine and not by App, so it is deleted
        // separately, while the device still exists, and its pointer is cleared for the next test.
        if (ZK.ShadowMapEngine.RenderTarget)
            ZK.DeleteResource(ZK.ShadowMapEngine.RenderTarget);
        ZK.ShadowMapEngine.RenderTarget = nullptr;
        ReleaseBodies();
        RecordingEngine::Stop(Window);
    }
    HWND Window = nullptr;
};

TEST_F(DeviceSettingsTest, ALoadFromASaveReadsTheFogOfWarAndSkipsTheIntro) {
    ASSERT_NE(Window, nullptr);
    namespace fs = std::filesystem;
    // Sound output and video clock are process-wide settings; the last lines of the test set them
    // back.
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::None);
    Platform::Video::SetClock(Platform::Video::ClockKind::Manual);
    fs::create_directories(Root + "/Media/Video");
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie(Root + "/Media/Video/intro.avi", fixture));
    StartServices();
    App.LoadLevelSynch("every", false); // its scene names "intro.avi"
    // The same level loaded normally does open its intro, which gives the null movie after the
    // load from the save its meaning.
    EXPECT_NE(App.m_pMovie, nullptr);
    App.CloseMovie();

    const std::string save = Folders.Temp.Path + "/save/";
    fs::create_directories(save);
    for (const fs::directory_entry& file : fs::directory_iterator(Level("every")))
        fs::copy_file(file.path(), save + file.path().filename().string());
    // The level's unit of an unknown type is skipped in a level, but a save
    // that names one is refused: the saved game holds the level's known units.
    std::string units = GameLevel::ReadFile(save + "units.xml");
    const std::size_t ghost = units.find("  <Unit Name=\"Ghost\"");
    ASSERT_NE(ghost, std::string::npos);
    // Removes the whole element: "</Unit>" has 7 characters and the eighth is the line break after
    // it. Subtracting the start turns the end position into a length.
    units.erase(ghost, units.find("</Unit>", ghost) + 8 - ghost);
    GameLevel::WriteFile(save + "units.xml", units);
    // An 18-byte TGA header: type 2 is uncompressed true colour, bytes 12 and 14 are the low bytes
    // of width and height (128 each), 32 is the bits per pixel, and 0x28 means 8 alpha bits with
    // the first row at the top. The pixels follow as 128 * 128 * 4 bytes.
    std::string fow(18, '\0');
    fow[2] = 2;
    fow[12] = fow[14] = static_cast<char>(128);
    fow[16] = 32;
    fow[17] = 0x28;
    fow.append(128 * 128 * 4, static_cast<char>(0x5A));
    GameLevel::WriteFile(save + "fow.tga", fow);
    App.m_strSaveFolder = save;
    App.LoadLevelSynch("every", true);
    EXPECT_TRUE(App.m_bLevelLoaded);
    EXPECT_EQ(App.m_pMovie, nullptr);
    ASSERT_NE(g_pBLTerrain->m_pFogOfWarTexture, nullptr);
    long pitch = 0;
    auto* bits = static_cast<unsigned char*>(g_pBLTerrain->m_pFogOfWarTexture->Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0x5A);
    // The last byte of the picture: row 127, and 128 pixels of 4 bytes make 512 bytes, so offset
    // 511. Rows are stepped by the pitch, which may be larger than 512.
    EXPECT_EQ(bits[127 * pitch + 511], 0x5A);
    g_pBLTerrain->m_pFogOfWarTexture->Unlock();
    App.UnloadLevel();
    Platform::Video::SetClock(Platform::Video::ClockKind::Real);
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
}

// The fog of war is marked every second frame. A level loaded after an odd
// number of frames still marks it on its first frame: a level played twice in
// one run sees its enemies as early the second time as the first.
TEST_F(DeviceSettingsTest, ALevelMarksItsFogOfWarOnItsFirstFrameWhateverCameBefore) {
    ASSERT_NE(Window, nullptr);
    StartServices();
    g_GameSettings.FogOfWarEnabled = 1;
    // The passes draw 1, 2 and 3 frames, so the second level is loaded after 1 frame in all and
    // the third after 3. Both totals are odd, the case in which a frame count carried over would
    // skip the first marking.
    for (int frames : {1, 2, 3}) {
        App.LoadLevelSynch("level60", false);
        ASSERT_TRUE(App.m_bLevelLoaded) << frames;
        ASSERT_NE(g_pBLTerrain, nullptr);
        // A marking frame starts the fog's own timer.
        ASSERT_EQ(g_pBLTerrain->m_fFogTimer, 0.0f);
        App.m_bLoadingScreenShown = false;
        App.Render();
        EXPECT_EQ(g_pBLTerrain->m_fFogTimer, 1.5f) << "after a level of " << frames << " frames";
        // Starts at 1 because the Render checked above was already the level's first frame.
        for (int frame = 1; frame < frames; ++frame)
            App.Render();
    }
    App.UnloadLevel();
}

TEST_F(DeviceSettingsTest, ShadowMapSizesAndTheTextureAdjustment) {
    ASSERT_NE(Window, nullptr);
    const int cases[][2] = {{1, 512}, {2, 1024}, {5, 2048}};
    for (const auto& c : cases) {
        g_GameSettings.r_ShadowQuality = c[0];
        App.ApplySettings(32);
        Zelkor::ZKShadowMapEngine& shadows = ZK.ShadowMapEngine;
        const float size = static_cast<float>(c[1]);
        EXPECT_EQ(shadows.MapWidth, c[1]);
        EXPECT_EQ(shadows.MapHeight, c[1]);
        ASSERT_NE(shadows.RenderTarget, nullptr);
        const D3DXMATRIX& m = shadows.TextureAdjustment;
        // Maps clip space, -1 to 1, to texture space, 0 to 1, with y turned over because texture
        // rows run downwards. The last row shifts by a half less half a texel: for 512 that is 0.5
        // - 0.5 / 512 = 0.4990234375.
        const float rows[4][4] = {{0.5f, 0, 0, 0},
                                  {0, -0.5f, 0, 0},
                                  {0, 0, 1, 0},
                                  {0.5f - 0.5f / size, 0.5f - 0.5f / size, 0, 1}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(m.m[r][k], rows[r][k]) << c[0] << " row " << r;
        // The viewport's right and bottom edges are inclusive, so a map of 512 ends at 511.
        EXPECT_EQ(shadows.MapViewport.Right, c[1] - 1);
        EXPECT_EQ(shadows.MapViewport.Bottom, c[1] - 1);
    }
    g_GameSettings.r_ShadowQuality = 0;
    App.ApplySettings(32);
    EXPECT_EQ(ZK.ShadowMapEngine.RenderTarget, nullptr);
}

TEST_F(DeviceSettingsTest, DepthTextureFollowsTheDepthSwitch) {
    ASSERT_NE(Window, nullptr);
    // With the switch off there is still a depth texture, but a tiny one of 8 by 8, and the
    // particle engine gets none. With it on, the texture has the screen's width and the particle
    // engine uses the same object.
    g_GameSettings.r_DepthRendering = 0;
    App.ApplySettings(16);
    ASSERT_NE(App.m_pDepthTexture, nullptr);
    D3DSURFACE_DESC desc{};
    App.m_pDepthTexture->D3DTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_R32F);
    EXPECT_EQ(ZK.ParticleEngine.RefractionTexture, nullptr);

    g_GameSettings.r_DepthRendering = 1;
    App.ApplySettings(16);
    ASSERT_NE(App.m_pDepthTexture, nullptr);
    App.m_pDepthTexture->D3DTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, static_cast<UINT>(g_GameSettings.r_ScreenWidth));
    EXPECT_EQ(ZK.ParticleEngine.RefractionTexture, App.m_pDepthTexture);
    App.ReleaseCommonResources();
    // The particle engine only shares the pointer, so the release must clear it there too, or it
    // would point to a deleted texture.
    EXPECT_EQ(ZK.ParticleEngine.RefractionTexture, nullptr);
}

TEST_F(DeviceSettingsTest, FrameSequencesStopAtTheFirstMissingFrame) {
    ASSERT_NE(Window, nullptr);
    TempFolder folder;
    // 4 by 4 pixels of 4 bytes each make the 64 bytes.
    const auto frame = DDSFile::Write(DDSFile::ARGB(4, 4, 1), std::vector<std::uint8_t>(64, 0x80));
    for (int i = 1; i <= 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TShell_%02d.dds", i);
        TempFolder::Write(name, frame);
    }
    TempFolder::Write("TShell_05.dds", frame); // after the gap: not reached
    std::vector<Zelkor::ZKTexture*> frames;
    // Frames are numbered from 1. Number 4 is missing, so the result is 3, and running out of
    // frames is a normal end that makes no fatal report.
    EXPECT_EQ(BLGameApplication::LoadTextureFrames("TShell_%02d.dds", 100, frames), 3);
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    // The loaded textures belong to the caller, who must delete them while the device is still
    // there.
    for (Zelkor::ZKTexture* texture : frames)
        ZK.DeleteResource(texture);
}

TEST_F(DeviceSettingsTest, CommonResourcesLoadTheirContent) {
    ASSERT_NE(Window, nullptr);
    // The generated explosion frames: sixteen, then the loop stops.
    std::filesystem::copy(std::string(ORVANE_BINARY_DIR) + "/Media/Textures/Particles",
                          Root + "/Media/Textures/Particles",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    App.PreloadCommonResources();
    EXPECT_EQ(App.m_TankShellFrames.size(), 16u);
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    EXPECT_NE(App.m_pWorldEffect, nullptr);
    EXPECT_NE(App.m_pUnitEffect, nullptr);
    EXPECT_NE(App.m_pPostProcessEffect, nullptr);
    EXPECT_EQ(App.m_ProjectileObjects.size(), 5u);
    EXPECT_NE(App.m_pSceneTarget, nullptr);
    ASSERT_NE(App.m_pLightingLookup, nullptr);
    // Without the file the lighting lookup is the 0..255 ramp.
    D3DLOCKED_RECT locked{};
    ASSERT_TRUE(SUCCEEDED(App.m_pLightingLookup->D3DTexture->LockRect(0, &locked, nullptr, 0)));
    const auto* ramp = static_cast<const std::uint8_t*>(locked.pBits);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[128], 128);
    EXPECT_EQ(ramp[255], 255);
    App.m_pLightingLookup->D3DTexture->UnlockRect(0);
    // The handles of the shared parameters are found in the effects.
    EXPECT_NE(App.m_EffectParams.MaxAnisotropy, nullptr);
    EXPECT_NE(App.m_EffectParams.SelectionBlink, nullptr);
    EXPECT_NE(App.m_EffectParams.Pointer, nullptr);
}

TEST_F(DeviceSettingsTest, TheSplashTakesItsWideFormOnAWideScreen) {
    ASSERT_NE(Window, nullptr);
    std::filesystem::copy(std::string(ORVANE_BINARY_DIR) + "/Media/Textures/Interface",
                          Root + "/Media/Textures/Interface",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const struct {
        int Width, Height;
        const char* Name;
    } cases[] = {{1280, 720, "SplashScreenLoading_wide.dds"},
                 {1024, 768, "SplashScreenLoading.dds"},
                 {1920, 1200, "SplashScreenLoading_wide.dds"}};
    for (const auto& c : cases) {
        // The edges are inclusive, so a 1280 by 720 screen is opened as 1279 and 719. The ratios
        // are 1.78 and 1.6 for the wide picture and 1.33 for the plain one.
        App.m_Viewport.Open(0, 0, c.Width - 1, c.Height - 1);
        App.ShowSplash();
        ASSERT_NE(App.m_pSplashTexture, nullptr) << c.Width;
        EXPECT_EQ(App.m_pSplashTexture->Name, c.Name) << c.Width;
        ZK.DeleteResource(App.m_pSplashTexture);
        // Cleared after the delete, so that the next pass cannot mistake the old pointer for a
        // newly loaded picture.
        App.m_pSplashTexture = nullptr;
    }
    // Without the wide file the plain one serves every screen.
    std::filesystem::remove(Root + "/Media/Textures/Interface/SplashScreenLoading_wide.dds");
    App.m_Viewport.Open(0, 0, 1279, 719);
    App.ShowSplash();
    ASSERT_NE(App.m_pSplashTexture, nullptr);
    EXPECT_EQ(App.m_pSplashTexture->Name, "SplashScreenLoading.dds");
    ZK.DeleteResource(App.m_pSplashTexture);
    App.m_pSplashTexture = nullptr;
}

TEST_F(LevelLoadingTest, SaveSlotRecordsOnlyForTheSixSlots) {
    StartServices();
    App.LoadLevelSynch("mainmenu", false);
    // Slots 0 and 5 are the two ends of the valid range; -1 and 6 are the first values outside it
    // and must give null.
    for (int slot : {0, 5})
        EXPECT_NE(App.GetSaveSlotInfo(slot), nullptr) << slot;
    for (int slot : {-1, 6, 100})
        EXPECT_EQ(App.GetSaveSlotInfo(slot), nullptr) << slot;
}

TEST_F(DeviceSettingsTest, AMissingProjectileModelIsReported) {
    ASSERT_NE(Window, nullptr);
    std::filesystem::remove(Root + "/Media/Textures/Tracers/grenade.X");
    App.PreloadCommonResources();
    // The report's text is the failing source expression itself, so rewording that expression in
    // the loader also means changing it here.
    EXPECT_TRUE(Fatal("bRes = pObject->Create(TracerName[i])"));
    // One missing model does not stop the loading: the other four of the five projectiles are
    // still there.
    EXPECT_EQ(App.m_ProjectileObjects.size(), 4u);
}

} // namespace

} // namespace LevelLoadingTestFile
