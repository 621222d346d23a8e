// The mission base with the real logic core, players and interface: its
// saved state written and read back, the records a bad save holds, the end
// of the match, the every-third-frame update and the factory's choices.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_MainMenu.h"
#include "Missions/BL_Mission.h"
#include "Missions/BL_Mission00.h"
#include "Missions/BL_Mission60.h"
#include "Missions/BL_Mission88.h"
#include "Missions/BL_Mission99.h"
#include "Missions/BL_SkirmishMission.h"
#include "Missions/Campaign/BL_Mission03.h"
#include "Missions/Campaign/BL_Mission14.h"
#include "UI/Frame/BL_GameUI.h"
#include "Support/MatchObjectives.h"

namespace {

using UnitWorld::Fatals;

// A mission with one registered member of every kind the saved state holds,
// and a record of the hooks called on it.
class ProbeMission : public BLMission {
public:
    // Each name becomes a child element of StateVars in the saved state, such as <i x="9"/>, and
    // the load writes the value back through the pointer given here. The pointers are into this
    // object, so they hold good just as long as it does.
    ProbeMission() {
        RegisterVar("i", &m_Int);
        RegisterVar("b", &m_Bool);
        RegisterVar("f", &m_Float);
        RegisterVar("u", &m_Unsigned);
        RegisterVar("s", &m_String);
        RegisterGroupPtr("g", &m_pGroup);
    }
    void Init() override { Calls.push_back("Init"); }
    void OnStart() override { Calls.push_back("OnStart"); }
    void Update() override { Calls.push_back("Update"); }
    // The one hook here that also runs the base version. The tests read the name back with
    // GetName, so it has to be stored as well as recorded.
    void SetName(const std::string& name) override {
        Calls.push_back("SetName " + name);
        BLMission::SetName(name);
    }
    void OnCreated() override { Calls.push_back("OnCreated"); }
    using BLMission::Named;

    int m_Int = 0;
    bool m_Bool = false;
    float m_Float = 0.0f;
    unsigned m_Unsigned = 0;
    std::string m_String;
    BLGroup* m_pGroup = nullptr;
    // Hook names in call order. The tick test clears the list after every frame to tell which
    // frames called the mission.
    std::vector<std::string> Calls;
};

// The interface that records the end-of-match windows it is asked for.
class RecordingUI : public BLGameUI {
public:
    // Keeps one entry per window asked for, so a second end of the match would show as a second
    // element. The two numbers are ignored.
    void ShowStatistics(bool victory, int, int) override { Ends.push_back(victory); }
    std::vector<bool> Ends;
};

// Sets up a logic core and an interface on top of the unit world and puts back the shared Process
// and App settings it changed, so no test sees what an earlier one left.
class MissionBaseTest : public UnitWorld::Fixture {
protected:
    MissionBaseTest() {
        // No worker thread: nothing runs beside the test.
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        UI = std::make_unique<RecordingUI>();
    }
    // Tests leave the missions they made with new to this destructor, which reaches them through
    // g_pBLMission. A mission on the stack has already cleared that pointer, and deleting null
    // does nothing. The mission goes first, while the interface and the logic core still exist.
    ~MissionBaseTest() override {
        delete g_pBLMission;
        UI.reset();
        AI.reset();
        // Process holds a plain pointer to Worker. The member is destroyed after this body ends,
        // so the pointer must be turned back to Process's own worker before that.
        Process.m_pWorker = Process.m_OwnWorker.get();
        App.BLNetMode = 0;
        App.m_SkirmishChoice = {};
        App.m_bLoadingSavedState = false;
    }

    // The group's number is its place in the core's list, so the first one made gets 0 and the
    // second 1. The list keeps the pointer and the tests don't delete it.
    BLGroup* Group(const std::string& name) {
        auto* group = new BLGroup();
        group->m_sName = name;
        group->m_nNumber = static_cast<int>(AI->m_Groups.size());
        AI->m_Groups.push_back(group);
        return group;
    }
    // The root element of the text, parsed from a per-process scratch file.
    TXMLNode* Parse(const std::string& text) {
        const std::string path =
            Folders.Temp.Path + "/mission-" + std::to_string(getpid()) + ".xml";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        // The returned node belongs to its document, so the document is kept in Docs for the rest
        // of the test. A text that gives no document yields nullptr.
        Docs.emplace_back(TXMLDoc::CreateFromFile(path));
        return Docs.back() ? Docs.back()->GetRoot("") : nullptr;
    }
    // What the mission saves, as text, and the document that holds it.
    std::string Saved(BLMission& mission) {
        // The document stays last in Docs after the text is returned. A test can therefore load
        // from the very nodes the mission wrote, by way of Docs.back().
        Docs.emplace_back(TXMLDoc::Create());
        TXMLDoc& doc = *Docs.back();
        doc.SetRoot(doc.CreateNode("Mission"));
        mission.SaveState(doc.GetRoot("Mission"));
        const std::string path = Folders.Temp.Path + "/saved-" + std::to_string(getpid()) + ".xml";
        doc.Save(path);
        return UnitWorld::ReadFile(path);
    }
    // A reference to the live history, so a test can empty it before a load as well as look at
    // what the load put there.
    std::vector<BLHUDInterface::MissionMessage>& Messages() {
        return UI->m_pHUD->m_MissionMessages;
    }
    std::vector<std::string> FatalTexts() const {
        std::vector<std::string> texts;
        for (const auto& fatal : Fatals())
            texts.push_back(fatal.Text);
        return texts;
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    std::unique_ptr<RecordingUI> UI;
    // Owns every document parsed or saved in a test, since the tests hold plain node pointers into
    // them.
    std::vector<std::unique_ptr<TXMLDoc>> Docs;
};

// Goes through three stages: fill the shared state and a mission and save them, wipe all that the
// load should bring back, then load into a fresh mission and compare.
TEST_F(MissionBaseTest, SavedStateComesBackWhole) {
    BLGroup* main = Group("Main_Russian");
    BLGroup* enemy = Group("Main_Chinese");
    BLGroup* pointed = Group("Pointed");
    Process.GetPlayer(0)->m_pMainGroup = main;
    Process.GetPlayer(1)->m_pMainGroup = enemy;
    UI->m_pHUD->ShowMissionMessage("first", 10.0f, 0xFF112233u, 0xC8000000u, 4);
    UI->m_pHUD->ShowMissionMessage("second", 8.0f, 0x01020304u, 0u, 0x10000003);
    UI->m_pHUD->ShowMissionMessage("third", 5.0f, 0xFFC8FFC8u, 0u, 17);
    // Restored objectives announce nothing (this interface has no templates).
    App.m_bLoadingSavedState = true;
    MatchObjectives::Give("Level01Task01", "", true);
    MatchObjectives::Done(0);
    {
        ProbeMission mission;
        mission.SetName("level07");
        // PassStep answers false the first time a step is passed and records it, then true from
        // then on. The repeated "Start" adds no second entry, so the list to be saved is Start,
        // Bridge.
        EXPECT_FALSE(mission.PassStep("Start"));
        EXPECT_FALSE(mission.PassStep("Bridge"));
        EXPECT_TRUE(mission.PassStep("Start"));
        mission.m_Int = -7;
        mission.m_Bool = true;
        mission.m_Float = 2.5f;
        // The largest 32-bit unsigned value, which a reader that goes through a signed number and
        // stops at 2147483647 would not bring back.
        mission.m_Unsigned = 4294967295u;
        mission.m_String = "two words";
        mission.m_pGroup = pointed;
        const std::string text = Saved(mission);
        // The order of the state's children is the file's contract.
        const char* order[] = {"<MissionState Name=\"level07\"",
                               "<State>",
                               "<MissionSteps>",
                               "<Step Name=\"Start\"",
                               "<Step Name=\"Bridge\"",
                               "<MainGroup Name=\"Main_Russian\"",
                               "<AIMainGroup Name=\"Main_Chinese\"",
                               "<Messages>",
                               "Text=\"first\" Icon=\"4\" nColor=\"-15654349\"",
                               "<StateVars",
                               "<UIObjectives>"};
        // Each search starts where the last piece was found, so a piece that stands too early in
        // the file is not found and the test fails. The colour 0xFF112233 is written as a signed
        // number: 4279312947 - 4294967296 = -15654349.
        std::size_t at = 0;
        for (const char* piece : order) {
            const std::size_t found = text.find(piece, at);
            ASSERT_NE(found, std::string::npos) << piece << "\n" << text;
            at = found;
        }
    }
    TXMLNode* root = Docs.back()->GetRoot("Mission");
    // Without this wipe the old main groups, messages and objectives would still be in place, and
    // a load that restored nothing would pass the checks below.
    Process.GetPlayer(0)->m_pMainGroup = nullptr;
    Process.GetPlayer(1)->m_pMainGroup = nullptr;
    Messages().clear();
    UI->m_vObjectives.clear();
    BLObjectives::Clear();

    // Made on the heap and not deleted here: the constructor makes it the current mission, and the
    // fixture's destructor frees it.
    auto* loaded = new ProbeMission();
    loaded->LoadState(root->FindChild("MissionState"));
    EXPECT_EQ(loaded->GetName(), "level07");
    EXPECT_EQ(loaded->m_Steps, (std::vector<std::string>{"Start", "Bridge"}));
    EXPECT_TRUE(loaded->PassStep("Start"));
    // The file names the main groups, and the load must find the same group objects in the core's
    // list by those names, not make new ones.
    EXPECT_EQ(Process.GetPlayer(0)->m_pMainGroup, main);
    EXPECT_EQ(Process.GetPlayer(1)->m_pMainGroup, enemy);
    EXPECT_EQ(loaded->m_Int, -7);
    EXPECT_TRUE(loaded->m_Bool);
    EXPECT_EQ(loaded->m_Float, 2.5f);
    EXPECT_EQ(loaded->m_Unsigned, 4294967295u);
    EXPECT_EQ(loaded->m_String, "two words");
    EXPECT_EQ(loaded->m_pGroup, pointed);
    // The first two join the history unseen; the last is shown again briefly.
    ASSERT_EQ(Messages().size(), 3u);
    const struct {
        const char* Text;
        unsigned Color;
        int Icon;
        bool Shown;
    } expected[] = {{"first", 0xFF112233u, 4, false},
                    {"second", 0x01020304u, 0x10000003, false},
                    {"third", 0xFFC8FFC8u, 17, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Messages()[i].Text, expected[i].Text);
        EXPECT_EQ(Messages()[i].TextColor, expected[i].Color) << i;
        EXPECT_EQ(Messages()[i].Portrait, expected[i].Icon) << i;
        EXPECT_EQ(Messages()[i].Shown, expected[i].Shown) << i;
    }
    EXPECT_EQ(Messages()[2].Seconds, 0.1f);
    // The third message was shown for 5 seconds on background 0. It comes back with 0.1 seconds
    // and this background, so neither value is taken over from the message as it was first shown.
    EXPECT_EQ(Messages()[2].BackgroundColor, 0xC8000000u);
    // The objective has to be back in two places, the interface's list and BLObjectives, with its
    // done mark kept.
    ASSERT_EQ(UI->m_vObjectives.size(), 1u);
    ASSERT_EQ(BLObjectives::Count(), 1);
    EXPECT_TRUE(BLObjectives::Get(0)->IsDone);
    EXPECT_TRUE(Fatals().empty());
}

// A mission that passed no step writes no MissionSteps element at all. An element that is there
// but empty is a different thing: it replaces the list, so "Old" goes.
TEST_F(MissionBaseTest, StepsAreWrittenOnlyWhenPassedAndAnEmptyListEmptiesThem) {
    ProbeMission mission;
    EXPECT_EQ(Saved(mission).find("MissionSteps"), std::string::npos);
    mission.AddStep("Old");
    mission.LoadState(
        Parse("<MissionState Name=\"x\"><State><MissionSteps/></State></MissionState>"));
    EXPECT_TRUE(mission.m_Steps.empty());
}

TEST_F(MissionBaseTest, WithoutStateOnlyTheNameComesBack) {
    ProbeMission mission;
    mission.AddStep("Kept");
    mission.m_Int = 3;
    MatchObjectives::Give("Kept", "", true);
    // The steps and objectives here stand directly under MissionState with no State element around
    // them, so the load must pass them over: step "A" is not added and the objective given above
    // is not dropped.
    mission.LoadState(Parse("<MissionState Name=\"level05\"><MissionSteps><Step Name=\"A\"/>"
                            "</MissionSteps><Objectives/></MissionState>"));
    EXPECT_EQ(mission.GetName(), "level05");
    EXPECT_EQ(mission.m_Steps, std::vector<std::string>{"Kept"});
    EXPECT_EQ(mission.m_Int, 3);
    EXPECT_EQ(UI->m_vObjectives.size(), 1u);
}

// Each bad record is reported and left out; the rest loads the same way
// every time.
TEST_F(MissionBaseTest, BadRecordsAreReportedAndSkipped) {
    Group("Main_Russian");
    const struct {
        const char* State;
        const char* Fatal;
        std::vector<std::string> Steps;
        std::vector<std::string> Messages;
    } cases[] = {
        {"<MissionSteps><Step Name=\"A\"/><Step/><Step Name=\"B\"/></MissionSteps>",
         "BLGameProcess::LoadState, NULL-Step loaded!!!",
         {"A", "B"},
         {}},
        {"<Messages><Message Text=\"one\" Icon=\"1\" nColor=\"-1\"/><Message Text=\"\"/>"
         "<Message Text=\"two\" Icon=\"2\" nColor=\"5\"/></Messages>",
         "BLMission::LoadState, bad Message load!",
         {},
         {"one", "two"}},
        {"<MainGroup Name=\"Gone\"/><AIMainGroup Name=\"Main_Russian\"/>",
         "BLPlayer::SetMainGroup, Group <Gone> not found!!!",
         {},
         {}},
    };
    for (const auto& c : cases) {
        // The second run starts from emptied reports and messages and a new mission, and must give
        // the same result as the first.
        for (int run = 0; run < 2; ++run) {
            Fatals().clear();
            Messages().clear();
            ProbeMission mission;
            // The StateVars record follows the bad one in every case, so m_Int becoming 9 proves
            // that the load went on past it.
            mission.LoadState(Parse(std::string("<MissionState Name=\"m\"><State>") + c.State +
                                    "<StateVars><i x=\"9\"/></StateVars></State></MissionState>"));
            ASSERT_FALSE(Fatals().empty()) << c.Fatal;
            EXPECT_EQ(Fatals()[0].Text, c.Fatal);
            EXPECT_EQ(Fatals()[0].Caption, "Error");
            EXPECT_EQ(mission.m_Steps, c.Steps) << c.Fatal;
            std::vector<std::string> texts;
            for (const auto& message : Messages())
                texts.push_back(message.Text);
            EXPECT_EQ(texts, c.Messages) << c.Fatal;
            // The last good message is the one shown again, even with a bad record before it: in
            // the message case that is "two".
            if (!Messages().empty()) {
                EXPECT_TRUE(Messages().back().Shown);
            }
            // The records after the bad one still load.
            EXPECT_EQ(mission.m_Int, 9) << c.Fatal;
        }
    }
    // The third case names an unknown group for the first player and "Main_Russian" for the
    // second. The failure of the first must not stop the second from being set.
    EXPECT_EQ(Process.GetPlayer(1)->m_pMainGroup, AI->m_Groups[0]);
}

TEST_F(MissionBaseTest, TheFirstEndOfTheMatchHolds) {
    Process.m_pLocalPlayer = Process.GetPlayer(0);
    Process.GetPlayer(0)->m_iController = 0;
    auto* mission = new ProbeMission();
    mission->Win();
    // The match is already over when Lose is called, so it must ask for no further window.
    mission->Lose();
    EXPECT_EQ(UI->Ends, std::vector<bool>{true});
    EXPECT_TRUE(Process.m_bGameOver);
}

TEST_F(MissionBaseTest, LosingANetworkGameMakesThePeerTheWinner) {
    ConnectPeer(1);
    // Plays the loss from both seats: with local 0 the peer is player 1, with local 1 it is player
    // 0. Controller 0 marks the local player and 1 the connected peer.
    for (int local : {0, 1}) {
        UI->Ends.clear();
        // The first end of a match holds, so without this reset the second turn of the loop would
        // record no window.
        Process.m_bGameOver = false;
        Process.m_pLocalPlayer = Process.GetPlayer(local);
        Process.GetPlayer(local)->m_iController = 0;
        Process.GetPlayer(1 - local)->m_iController = 1;
        BLMission mission;
        mission.Lose();
        // A victory for the local player would show here instead.
        EXPECT_EQ(UI->Ends, std::vector<bool>{false}) << local;
    }
}

TEST_F(MissionBaseTest, TheLogicTickUpdatesTheMissionEveryThirdFrame) {
    auto* mission = new ProbeMission();
    // Nine updates take the counter from 999990 to 999999, the tenth wraps it to 0 and the
    // sixteenth leaves it at 6. As 999999 is itself a multiple of three, the mission is updated on
    // two frames in a row at the wrap.
    AI->m_iFrameCounter = 999990;
    std::vector<int> updatedAt;
    for (int frame = 0; frame < 16; ++frame) {
        AI->Update();
        if (!mission->Calls.empty())
            updatedAt.push_back(AI->m_iFrameCounter);
        mission->Calls.clear();
    }
    // The counter wraps after 999999 to 0.
    EXPECT_EQ(updatedAt, (std::vector<int>{999993, 999996, 999999, 0, 3, 6}));
}

TEST_F(MissionBaseTest, DeletingTheMissionClearsTheGlobalPointer) {
    auto* mission = new ProbeMission();
    EXPECT_EQ(g_pBLMission, mission);
    delete mission;
    EXPECT_EQ(g_pBLMission, nullptr);
}

// ---- The factory ----

struct FactoryCase {
    const char* Name;
    bool Skirmish, SavedSkirmish, LoadingSave;
    const std::type_info* Class; // null: no mission
};

// Names are compared exactly, case and trailing blank included. "mainmenu" wins even in a
// skirmish, where the other names tried all give the skirmish mission.
TEST_F(MissionBaseTest, TheFactoryPicksTheMissionByNameAndGame) {
    const FactoryCase cases[] = {
        {"mainmenu", false, false, false, &typeid(BLMainMenu)},
        {"mainmenu", true, false, false, &typeid(BLMainMenu)},
        {"MainMenu", false, false, false, nullptr},
        {"mainmenu ", false, false, false, nullptr},
        {"MainMenu", true, false, false, &typeid(BLSkirmishMission)},
        {"level03", true, false, false, &typeid(BLSkirmishMission)},
        {"level03", false, true, true, &typeid(BLSkirmishMission)},
        // A skirmish slot flag left from an earlier load is not this game.
        {"level03", false, true, false, &typeid(BLMission03)},
        {"level00", false, false, false, &typeid(BLMission00)},
        {"level88", false, false, false, &typeid(BLMission88)},
        {"level60", false, false, false, &typeid(BLMission60)},
        {"level14", false, false, false, &typeid(BLMission14)},
        {"level99", false, false, false, &typeid(BLMission99)},
        {"level15", false, false, false, nullptr},
        {"level64", false, false, false, nullptr},
        {"", false, false, false, nullptr},
    };
    for (const FactoryCase& c : cases) {
        Fatals().clear();
        App.m_SkirmishChoice.Skirmish = c.Skirmish;
        // The saved slot's flag counts just while a saved state is loading: "level03" with both
        // set is a skirmish, and with the flag alone it is the campaign mission.
        App.m_SkirmishChoice.Third = c.SavedSkirmish ? 1 : 0;
        App.m_bLoadingSavedState = c.LoadingSave;
        // Owned inside the loop, so each mission is gone before the next case is created.
        std::unique_ptr<BLMission> mission(BLMission::Create(c.Name));
        if (!c.Class) {
            EXPECT_EQ(mission, nullptr) << c.Name;
            EXPECT_EQ(FatalTexts(),
                      std::vector<std::string>{std::string("Mission <") + c.Name + "> not found!"});
            continue;
        }
        ASSERT_NE(mission, nullptr) << c.Name;
        // typeid on the object gives its dynamic type, so a class derived from the expected one
        // would fail too.
        EXPECT_EQ(typeid(*mission), *c.Class) << c.Name;
        EXPECT_EQ(mission->GetName(), c.Name);
        EXPECT_TRUE(Fatals().empty()) << c.Name;
    }
}

TEST_F(MissionBaseTest, TheNewMissionIsNamedBeforeItHearsItWasCreated) {
    auto* mission = new ProbeMission();
    EXPECT_EQ(ProbeMission::Named(mission, "level02"), mission);
    // The order matters to missions that look at their own name in OnCreated: it has to be set by
    // then.
    EXPECT_EQ(mission->Calls, (std::vector<std::string>{"SetName level02", "OnCreated"}));
}

TEST_F(MissionBaseTest, NetworkGamesGetTheNetworkMissionNamedLevel99) {
    for (int mode : {1, 2}) {
        App.BLNetMode = mode;
        // The level asked for is level60, yet in both network modes the mission's class and its
        // name are those of level99.
        App.CreateMission("level60");
        ASSERT_NE(g_pBLMission, nullptr);
        EXPECT_EQ(typeid(*g_pBLMission), typeid(BLMission99));
        EXPECT_EQ(g_pBLMission->GetName(), "level99");
    }
    // The creator replaces the mission; an unknown level leaves none.
    App.BLNetMode = 0;
    Fatals().clear();
    App.CreateMission("level64");
    EXPECT_EQ(g_pBLMission, nullptr);
    EXPECT_EQ(FatalTexts(), std::vector<std::string>{"Mission <level64> not found!"});
}

} // namespace
