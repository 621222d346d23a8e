// The sandbox and test missions against the recording doubles: their set-up,
// handlers and drawing, the K and M keys of "level88" read from the window
// layer's key table, "level88"'s saved variables, and which of Init and
// OnStart the start of play calls.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <unistd.h>

#include "AI/BL_Brain.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Missions/MissionWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/BL_Mission00.h"
#include "Missions/BL_Mission77.h"
#include "Missions/BL_Mission88.h"
#include "App/Shell/BL_MissionShown.h"
#include "Window/Window.h"
#include "Window/WindowTest.h"
#include "Presentation/Input/BL_Input.h"

namespace TestMissionsTestFile {

namespace {

using MissionWorld::List;

// Holds what the missions below look up by name or number, and a key window for the tests that ask
// for one.
class TestMissionsTest : public MissionWorld::Fixture {
protected:
    TestMissionsTest() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        // Level00 uses H_01, level77 uses rus and chi, and level88 the other four. They are added
        // before a test creates its mission, so Init can find them.
        Groups({"H_01", "rus", "chi", "Units", "ChineseBld", "Main_Russian", "Main_Chinese"});
    }
    // Some tests end with K still down. Both keys are released while the window still exists, so
    // that the next test does not begin with a held key. Reading K once more uses up the "pressed
    // since the last call" mark that GetAsyncKeyState can keep after the release.
    ~TestMissionsTest() override {
        if (Window) {
            for (int key : {BLMission88::KeyK, BLMission88::KeyM})
                Platform::WindowTest::InjectKey(Window, key, false);
            GetAsyncKeyState(BLMission88::KeyK);
            DestroyWindow(Window);
        }
    }
    // A window for the key events the test sends.
    void OpenWindow() {
        // Several tests may register this class in one process. In Win32 a repeated registration
        // fails and leaves the first in force, so the result is not looked at; the check on the
        // window below is the one that counts.
        WNDCLASSA wc{};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "MissionKeys";
        RegisterClassA(&wc);
        Window = CreateWindowExA(0, "MissionKeys", "keys", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Window, nullptr);
    }
    // Only changes the key's state; a mission reacts to it at its next Draw.
    void Key(int key, bool down) { Platform::WindowTest::InjectKey(Window, key, down); }

    HWND Window = nullptr;
};

TEST_F(TestMissionsTest, Level00SetsUpOnce) {
    // The test does not delete the mission: the fixture's destructor deletes g_pBLMission.
    auto* mission = new BLMission00();
    mission->Init();
    EXPECT_EQ(MissionDoubles::Take(), (List{"GetGroup(H_01,0,1)", "SetMainGroup(H_01,0)",
                                            "ChangeMinerals(5000,0)", "ChangeMinerals(5000,1)"}));
    // Take has emptied the record, so the check that follows sees only what this second Init does.
    // Without the once-only rule both sides would be given their 5000 minerals again.
    mission->Init();
    EXPECT_TRUE(MissionDoubles::Take().empty());
}

// Events and dead groups number their functions separately: 1 unloads the transports as an event
// but activates a check point as a dead group. The last number tried of each kind has no handler
// and must do nothing.
TEST_F(TestMissionsTest, Level00Handlers) {
    auto* mission = new BLMission00();
    const struct {
        bool Dead;
        int Function;
        List Calls;
    } cases[] = {
        {false, 1, {"GroupUnloadTransports(H_01)"}},
        {false, 2, {"SetObjectiveDone(0)"}},
        {false, 3, {"SetObjectiveDone(0)"}},
        {false, 4, {}},
        {true, 1, {"ActivateCheckPoint(Center)"}},
        {true, 2, {"ActivateCheckPoint(Garage)"}},
        {true, 3, {}},
    };
    for (const auto& c : cases) {
        if (c.Dead)
            mission->OnDeadGroup(c.Function);
        else
            mission->OnEvent(c.Function);
        EXPECT_EQ(MissionDoubles::Take(), c.Calls) << c.Dead << " " << c.Function;
    }
}

// The lists are compared in order, so both main groups must be set before either group is fetched.
TEST_F(TestMissionsTest, Level77GivesEachSideItsGroup) {
    auto* mission = new BLMission77();
    mission->Init();
    EXPECT_EQ(MissionDoubles::Take(), (List{"SetMainGroup(rus,0)", "SetMainGroup(chi,1)",
                                            "GetGroup(rus,-1,1)", "GetGroup(chi,-1,1)"}));
}

TEST_F(TestMissionsTest, Level88SetUpFollowsTheLocalSide) {
    const List common = {"GetGroup(Units,-1,1)", "GetGroup(ChineseBld,1,1)",
                         "SetMainGroup(Main_Russian,0)", "SetMainGroup(Main_Chinese,1)"};
    const List tail = {"ChangeMinerals(100000,1)", "ChangeMinerals(100000,0)", "EnableUpgrade(4)"};
    // Sides 1 and 2 give the same result. Side 0 swaps the player numbers: player 0 gets
    // Main_Chinese and player 1 Main_Russian.
    const struct {
        int Side;
        List Groups;
    } cases[] = {
        {1, {"GetGroup(Main_Russian,0,1)", "GetGroup(Main_Chinese,1,1)"}},
        {2, {"GetGroup(Main_Russian,0,1)", "GetGroup(Main_Chinese,1,1)"}},
        {0, {"GetGroup(Main_Chinese,0,1)", "GetGroup(Main_Russian,1,1)"}},
    };
    // Records how the mission switches the brain on: as a fresh start, not
    // as a restored one.
    struct SwitchBrain : BLBrain {
        // Replaces the brain's own switching on, so only the flag changes and the argument is kept
        // for the checks.
        void SetEnable(bool restoring) override {
            m_bEnable = true;
            Restoring = restoring;
        }
        bool Restoring = true;
    };
    Process.GetPlayer(1)->m_pBrain = std::make_unique<SwitchBrain>();
    for (const auto& c : cases) {
        MissionDoubles::LocalCombatSide() = c.Side;
        Process.GetPlayer(1)->m_pBrain->m_bEnable = false;
        // Set to the wrong answer before each case, so the check fails if Init never calls
        // SetEnable, and a result from the case before cannot pass for a new one.
        static_cast<SwitchBrain*>(Process.GetPlayer(1)->m_pBrain.get())->Restoring = true;
        BLMission88 mission;
        mission.Init();
        List expected = common;
        MissionWorld::Append(expected, c.Groups);
        MissionWorld::Append(expected, tail);
        EXPECT_EQ(MissionDoubles::Take(), expected) << c.Side;
        EXPECT_TRUE(Process.GetPlayer(1)->m_pBrain->m_bEnable);
        EXPECT_FALSE(static_cast<SwitchBrain*>(Process.GetPlayer(1)->m_pBrain.get())->Restoring);
        // The member holds the Russian group whichever side is local, even for side 0, where that
        // group is fetched second and for player 1.
        EXPECT_EQ(mission.m_4_group, MissionDoubles::Groups()["Main_Russian"].get());
    }
    // Without a brain the rest still runs.
    Process.GetPlayer(1)->m_pBrain.reset();
    BLMission88 mission;
    mission.Init();
    // Switching on the brain is not a recorded call, so the count is the same as with one: 4 + 2 +
    // 3 = 9.
    EXPECT_EQ(MissionDoubles::Take().size(), common.size() + 2 + tail.size());
}

TEST_F(TestMissionsTest, Level88LosesOnItsDeadGroupOnly) {
    auto* mission = new BLMission88();
    for (int function : {0, 2, 7})
        mission->OnDeadGroup(function);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    mission->OnDeadGroup(1);
    EXPECT_EQ(MissionDoubles::Take(), List{"GameOver(1)"});
}

// What one press of K does, as recorded.
const List KeyTestCalls = {"AddObjective(Level88Task01,1)", "SetObjectiveDone(0)",
                           "AddObjective(Level88Task02,1)", "AddObjective(Level88Task03,0)"};

TEST_F(TestMissionsTest, KActsOncePerPress) {
    OpenWindow();
    BLInput input;
    // The strike is expected at this point's x and z; its height is not part of the recorded call.
    input.m_vGroundPoint = {2500.0f, 0.0f, 7000.0f};
    auto* mission = new BLMission88();
    // Each press adds three objectives and marks the first of them done.
    int press = 0;
    // Each call of the lambda counts one press, so it may run only for frames that act; the
    // conditional in the loop below sees to that. The first press expects SetObjectiveDone(0), the
    // second SetObjectiveDone(3).
    const auto pressCalls = [&press] {
        List calls = KeyTestCalls;
        calls[1] = "SetObjectiveDone(" + std::to_string(3 * press++) + ")";
        calls.push_back("LaunchAirStrike(0,2500,7000,1500,10)");
        return calls;
    };
    // Frames 2 and 3 keep K down and must do nothing. The release in frame 4 is what lets frame 5
    // act again.
    const struct {
        bool Down;
        bool Acts;
    } frames[] = {{false, false}, {true, true}, {true, false}, {true, false},
                  {false, false}, {true, true}, {false, false}};
    int frame = 0;
    std::size_t messages = 0;
    for (const auto& f : frames) {
        Key(BLMission88::KeyK, f.Down);
        mission->Draw();
        EXPECT_EQ(MissionDoubles::Take(), f.Acts ? pressCalls() : List{}) << "frame " << frame;
        // A press shows two messages and nothing here removes them, so the size runs 0, 2, 2, 2,
        // 2, 4, 4.
        messages += f.Acts ? 2 : 0;
        EXPECT_EQ(HUD().m_MissionMessages.size(), messages) << "frame " << frame;
        ++frame;
    }
    // The last message is the second one of the second press, and entry 0 the first one of the
    // first press, so both kinds have their time checked: 8 and 10 seconds.
    const BLHUDInterface::MissionMessage& shown = HUD().m_MissionMessages.back();
    EXPECT_EQ(shown.Seconds, 8.0f);
    EXPECT_EQ(shown.TextColor, 0xFFC8FFC8u);
    EXPECT_EQ(shown.BackgroundColor, 0xC8000000u);
    EXPECT_EQ(shown.Portrait, 0x10000000);
    EXPECT_EQ(HUD().m_MissionMessages[0].Seconds, 10.0f);
}

TEST_F(TestMissionsTest, KWithTheCursorOffTheTerrainStrikesNothing) {
    OpenWindow();
    BLInput input; // no ground point under the cursor
    auto* mission = new BLMission88();
    Key(BLMission88::KeyK, true);
    mission->Draw();
    // The list serves unchanged because this is the mission's first press, whose objective is
    // number 0. The strike alone is left out.
    EXPECT_EQ(MissionDoubles::Take(), KeyTestCalls);
}

// The objectives' keys are looked up as required templates when K is pressed
// in the game: a missing one ends the program.
TEST_F(TestMissionsTest, KsObjectivesNameTemplatesOfTheGame) {
    OpenWindow();
    BLInput input;
    auto* mission = new BLMission88();
    Key(BLMission88::KeyK, true);
    mission->Draw();
    std::vector<std::string> keys;
    const std::string call = "AddObjective(";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // In "AddObjective(Level88Task01,1)" the prefix is 13 long and the comma is at 26, which
    // leaves the 13 characters of "Level88Task01".
    for (const std::string& made : MissionDoubles::Take())
        if (made.rfind(call, 0) == 0)
            keys.push_back(made.substr(call.size(), made.find(',') - call.size()));
    // Checked first, because the template check would pass on an empty list.
    ASSERT_EQ(keys.size(), 3u);
    MissionWorld::ExpectKeysInTemplates(keys);
}

// Unlike K, M has no memory of the frame before. The counter is drawn before the key is looked at:
// in frame 1 it is still drawn, making 2, and then hidden; in frame 2 it is not drawn but switched
// back on; in frame 3 it is drawn as the third and hidden again, and the release keeps it so.
TEST_F(TestMissionsTest, MFlipsTheCounterEveryFrameItIsHeld) {
    OpenWindow();
    auto* mission = new BLMission88();
    const struct {
        bool Down;
        bool ShownAfter;
        int CounterDraws; // so far
    } frames[] = {{false, true, 1}, {true, false, 2},  {true, true, 2},
                  {true, false, 3}, {false, false, 3}, {false, false, 3}};
    int frame = 0;
    for (const auto& f : frames) {
        Key(BLMission88::KeyM, f.Down);
        BLMissionShown::Draw(*mission);
        EXPECT_EQ(mission->m_bShowCounter, f.ShownAfter) << "frame " << frame;
        EXPECT_EQ(HUD().m_iMissionCounterDraws, f.CounterDraws) << "frame " << frame;
        // Raised before the timer check, so that it equals the number of frames drawn so far.
        ++frame;
        // The countdown shows every frame, at two minutes.
        EXPECT_EQ(HUD().m_iMissionTimerDraws, frame);
        EXPECT_EQ(HUD().m_fMissionTimerSeconds, 120.0f);
    }
    // The counter is hidden by now; these are the values left from its last draw.
    EXPECT_EQ(HUD().m_MissionCounter.Value, 130);
    EXPECT_EQ(HUD().m_MissionCounter.LabelKey, "HUDTxtGroups");
}

TEST_F(TestMissionsTest, Level88VariablesSurviveASave) {
    // Kept as a pointer for the last check: after loading, the member must refer to this same
    // group object again.
    BLGroup* group = MissionDoubles::Groups()["Main_Russian"].get();
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Mission"));
    {
        // The block ends the saved mission's life before the loaded one is created, so the two
        // never exist together.
        BLMission88 saved;
        saved.Init();
        saved.m_1_int = -12;
        saved.m_2_string = "another word";
        saved.SaveState(doc->GetRoot("Mission"));
    }
    BLMission88 loaded;
    // Cleared so that 4294967295, the largest 32-bit unsigned value, can come only from the save.
    // It would not fit a signed 32-bit number on the way.
    loaded.m_3_umax = 0;
    loaded.m_1_int = 0;
    // SaveState was given the parent node and puts a MissionState child in it; LoadState takes
    // that child itself.
    loaded.LoadState(doc->GetRoot("Mission")->FindChild("MissionState"));
    EXPECT_EQ(loaded.m_1_int, -12);
    EXPECT_EQ(loaded.m_2_string, "another word");
    EXPECT_EQ(loaded.m_3_umax, 4294967295u);
    EXPECT_EQ(loaded.m_4_group, group);
}

// ---- Start of play ----

// Counts the two start hooks.
class StartProbe : public BLMission {
public:
    void Init() override { ++Inits; }
    void OnStart() override { ++Starts; }
    int Inits = 0, Starts = 0;
};

// Each hook only counts, so calling the wrong one or calling one twice both show up.
TEST_F(TestMissionsTest, PlayStartsWithInitOrOnStartNeverBoth) {
    App.m_bMissionLoaded = true;
    for (bool fromSave : {false, true}) {
        auto* probe = new StartProbe();
        App.m_bLevelFromSave = fromSave;
        // Taking the loading screen away is what starts play. The probe is not passed in: the
        // application finds the current mission by itself, which is why each probe is deleted
        // before the next is made.
        App.SetLoadingScreenShown(false);
        EXPECT_EQ(probe->Inits, fromSave ? 0 : 1) << fromSave;
        EXPECT_EQ(probe->Starts, fromSave ? 1 : 0) << fromSave;
        delete probe;
    }
    App.m_bLevelFromSave = false;
    App.m_bMissionLoaded = false;
}

TEST_F(TestMissionsTest, ANewGameRunsInitAndALoadedOneOnStart) {
    App.m_bMissionLoaded = true;
    auto* mission = new BLMission00();
    App.m_bLevelFromSave = false;
    App.SetLoadingScreenShown(false);
    EXPECT_EQ(MissionDoubles::Take().size(), 4u); // the set-up and its minerals
    // Init leaves this step behind, which makes it a sign of whether Init has run.
    EXPECT_TRUE(mission->HasStep("Start"));

    // A save of that game: Init is not run again, so no minerals are given.
    delete mission;
    mission = new BLMission00();
    App.m_bLevelFromSave = true;
    App.SetLoadingScreenShown(false);
    EXPECT_TRUE(MissionDoubles::Take().empty());
    // No saved state is loaded into this mission, so the step could be there only if Init had run.
    EXPECT_FALSE(mission->HasStep("Start"));
    App.m_bLevelFromSave = false;
    App.m_bMissionLoaded = false;
}

} // namespace

} // namespace TestMissionsTestFile
