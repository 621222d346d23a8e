// Mission objectives: indices, announcements, marker slots that keep their
// numbers, a script's marks set after the logic step, the saved-game element,
// the modal objectives window, and the briefing's parser and scroll.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/BL_MatchEventsShown.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "HUDWorld.h"
#include "Support/MatchObjectives.h"

namespace HUDObjectivesTestFile {

namespace {

// The tests give, mark and finish mission objectives and compare what the match's list holds with
// what the interface and HUD show: lines, marker slots, messages and sound cues. The fixture swaps
// the interface for one whose pause, voice and state are set by the test, and hooks a flat minimap
// to it. Calls through MatchObjectives are visible as soon as they return, while calls on
// BLObjectives or CampaignSteps leave match events that reach the interface when the test shows
// them. The later tests cover a save and restore, the modal window and the briefing text.
class FlatMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return false; }
    void WorldSize(float& w, float& h) const override {
        w = 8000;
        h = 4000;
    }
};

// A game interface whose pause and voice line the test sets.
class ObjectivesUI : public BLGameUI {
public:
    // Records each pause request in order, so a test can also tell that a call made no request.
    std::vector<bool> Pauses;
    bool Voice = false;
    // Seconds one briefing draw advances by. At 1.0 the scroll grows by exactly its speed in
    // pixels per second.
    float Frame = 0.0f;
    // The window test is refused in state 5 and gets its window in state 0.
    int State = 0;
    void SetMatchPaused(bool paused) override { Pauses.push_back(paused); }
    bool OneTimeSoundPlaying() const override { return Voice; }
    float BriefingFrameSeconds() const override { return Frame; }
    int GetState() const override { return State; }
};

class HUDObjectivesTest : public HUDWorld {
protected:
    // Builds on the base fixture but exchanges the interface object under the HUD, so that the
    // overridden pause, voice and state calls are the ones the code reaches.
    void SetUp() override {
        HUDWorld::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the lines below would run on a half-built fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The HUD is taken out before the old interface is destroyed; otherwise it would be
        // destroyed with it.
        auto hud = std::move(UI->m_pHUD);
        UI.reset();
        UI = std::make_unique<ObjectivesUI>();
        // The new interface starts without templates. The size given here is the one the briefing
        // test counts its limits from.
        UI->LoadUITemplatesFrom(Root + "/Media/GUI/UITemplates.xml", 1024.0f, 768.0f);
        UI->m_pHUD = std::move(hud);
        // The interface gets a plain pointer to a fixture member, which TearDown has to take back.
        UI->m_pMiniMap = &Map;
    }
    void TearDown() override {
        // The interface may be missing when SetUp was skipped or failed.
        if (UI)
            UI->m_pMiniMap = nullptr;
        HUDWorld::TearDown();
    }
    // The cast holds because SetUp put an ObjectivesUI there; it must not be used before that.
    ObjectivesUI& Game() { return static_cast<ObjectivesUI&>(*UI); }
    // Gives one entry per marker slot, 1 for filled and 0 for emptied, so length and holes are
    // compared together: three markers with the middle one removed give {1, 0, 1}. The index must
    // be valid, as GetObjective returns null for others.
    std::vector<int> Slots(int index) {
        std::vector<int> filled;
        const auto& markers = UI->GetObjective(index)->m_vMarkers;
        for (std::size_t i = 0; i < markers.size(); ++i)
            filled.push_back(markers[i] ? 1 : 0);
        return filled;
    }
    // Expected messages are built from the loaded template, so a change of wording there does not
    // break the tests.
    std::string Text(const char* key) const { return UI->FindUITemplate(key, true)->Text; }

    FlatMiniMap Map;
};

// Two objectives with the same name are not merged: they get indices 0 and 1 and are announced
// separately.
TEST_F(HUDObjectivesTest, ObjectivesCountFromZeroAndAreAnnounced) {
    TestHUD& hud = Build();
    EXPECT_EQ(MatchObjectives::Give("Take the bridge", "Hold it.", true), 0);
    EXPECT_EQ(MatchObjectives::Give("Take the bridge", "", false), 1);
    ASSERT_EQ(UI->GetObjectiveCount(), 2);
    const BLUIObjective* first = UI->GetObjective(0);
    // Both pointers are read again after the Done calls below, so those have to change the
    // objective in place.
    const BLObjective* data = BLObjectives::Get(0);
    EXPECT_EQ(data->Name, "Take the bridge");
    EXPECT_EQ(data->Description, "Hold it.");
    EXPECT_TRUE(data->IsPrimary);
    EXPECT_FALSE(BLObjectives::Get(1)->IsPrimary);
    ASSERT_NE(first->m_pBtnSelection, nullptr);
    // The interface holds the line's button, but its parent is the HUD's objectives window.
    EXPECT_EQ(first->m_pBtnSelection->Window, hud.m_pObjectivesWindow);
    EXPECT_EQ(first->m_pBtnSelection->Width, 500);
    ASSERT_NE(first->m_pBtnDone, nullptr);
    EXPECT_EQ(first->m_pBtnDone->Width, 17);
    EXPECT_EQ(hud.m_pNewObjectiveMark->Visible, 1);
    // Messages are appended, so the first objective's stands at 0 and the newest at the back.
    ASSERT_EQ(hud.m_vScreenMessages.size(), 2u);
    EXPECT_EQ(hud.m_vScreenMessages[0].sText, Text("HUDTxtNewObjective") + ": Take the bridge");
    EXPECT_EQ(hud.m_vScreenMessages[0].fDuration, 5.0f);
    EXPECT_EQ(hud.m_vScreenMessages[0].dwColor, 0xFF00FF00u);
    EXPECT_EQ(UI->m_vQueuedCues,
              (std::vector<std::string>{"con_task_new.wav", "con_task_new.wav"}));

    // Finishing ticks the box, adds a message with its own prefix and queues a different cue.
    MatchObjectives::Done(0, true);
    EXPECT_TRUE(data->IsDone);
    EXPECT_EQ(first->m_pBtnDone->Ticked, 1);
    EXPECT_EQ(hud.m_vScreenMessages.back().sText,
              Text("HUDTxtObjectiveDone") + ": Take the bridge");
    EXPECT_EQ(UI->m_vQueuedCues.back(), "con_task_complete.wav");
    MatchObjectives::Done(0, false);
    EXPECT_FALSE(data->IsDone);
    EXPECT_EQ(first->m_pBtnDone->Ticked, 0);
    // Two gives and one done make three cues; taking the done back adds none.
    EXPECT_EQ(UI->m_vQueuedCues.size(), 3u);

    // Indices out of range change nothing.
    MatchObjectives::Done(2, true);
    // With two objectives the valid indices are 0 and 1, so 2 tests the first one past the end and
    // -1 the other side.
    MatchObjectives::Done(-1, true);
    EXPECT_EQ(UI->GetObjective(2), nullptr);
    EXPECT_EQ(UI->GetObjective(-1), nullptr);
    EXPECT_EQ(BLObjectives::Get(2), nullptr);
    EXPECT_EQ(BLObjectives::Get(-1), nullptr);
    EXPECT_EQ(UI->m_vQueuedCues.size(), 3u);
    // A marker for an objective that does not exist gets -1, which no real slot can have.
    EXPECT_EQ(UI->AddObjectiveMarker(7, 0, 0, 0), -1);
}

// The buttons find every image they name below the GUI folder of the
// generated tree; a missing one stops a played level at a message box.
TEST_F(HUDObjectivesTest, TheButtonsFindTheirImages) {
    Build();
    // Has to come before Give, which creates the buttons whose textures are checked below.
    ZK.GUI.SetPath(Root + "/Media/GUI"); // as a loaded level leaves it
    ASSERT_EQ(MatchObjectives::Give("Take the bridge", "", true), 0);
    const BLUIObjective* objective = UI->GetObjective(0);
    ASSERT_NE(objective->m_pBtnSelection, nullptr);
    ASSERT_NE(objective->m_pBtnDone, nullptr);
    EXPECT_NE(objective->m_pBtnSelection->CheckTexture, nullptr);
    EXPECT_NE(objective->m_pBtnSelection->UncheckTexture, nullptr);
    EXPECT_NE(objective->m_pBtnSelection->MouseOverTexture, nullptr);
    EXPECT_NE(objective->m_pBtnDone->CheckTexture, nullptr);
    EXPECT_NE(objective->m_pBtnDone->UncheckTexture, nullptr);
}

// A text that is too long is shortened, not refused: 600 characters become 511 and 5000 become
// 4095, one less than 512 and 4096.
TEST_F(HUDObjectivesTest, OverLongTextsAreCutToTheirFields) {
    Build();
    MatchObjectives::Give(std::string(600, 't'), std::string(5000, 'd'), true);
    EXPECT_EQ(BLObjectives::Get(0)->Name.size(), 511u);
    EXPECT_EQ(BLObjectives::Get(0)->Description.size(), 4095u);
}

// A caller refers to a marker by its slot number, so removing one may not shift the others.
TEST_F(HUDObjectivesTest, MarkerSlotsKeepTheirNumbers) {
    Build();
    const int primary = MatchObjectives::Give("Primary", "", true);
    const int secondary = MatchObjectives::Give("Secondary", "", false);
    EXPECT_EQ(UI->AddObjectiveMarker(primary, 1000, 0, 1000), 0);
    EXPECT_EQ(UI->AddObjectiveMarker(primary, 2000, 0, 1000), 1);
    EXPECT_EQ(UI->AddObjectiveMarker(primary, 3000, 0, 1000), 2);
    EXPECT_EQ(Map.m_ObjectiveMarkers.size(), 3u);
    // The marker leaves the map, three down to two, but its slot stays behind as a null entry.
    UI->RemoveObjectiveMarker(primary, 1);
    EXPECT_EQ(Slots(primary), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(Map.m_ObjectiveMarkers.size(), 2u);
    // Slots past the end or below zero are ignored.
    UI->RemoveObjectiveMarker(primary, 5);
    UI->RemoveObjectiveMarker(primary, -1);
    EXPECT_EQ(Slots(primary), (std::vector<int>{1, 0, 1}));
    // The hole at slot 1 is filled before the list grows, so the result is 1 and not 3.
    EXPECT_EQ(UI->AddObjectiveMarker(primary, 4000, 0, 1000), 1);
    EXPECT_EQ(Slots(primary), (std::vector<int>{1, 1, 1}));
    // The colour follows the kind of objective: green for a primary one, yellow for a secondary
    // one.
    EXPECT_EQ(UI->GetObjective(primary)->m_vMarkers[0]->color, 0xFF00FF00u);

    EXPECT_EQ(UI->AddObjectiveMarker(secondary, 500, 0, 500), 0);
    EXPECT_EQ(UI->GetObjective(secondary)->m_vMarkers[0]->color, 0xFFFFFF00u);

    // Done takes every marker away; the next one starts at slot 0 again.
    MatchObjectives::Done(primary, true);
    EXPECT_TRUE(UI->GetObjective(primary)->m_vMarkers.empty());
    // Four markers were on the map; the three of the finished objective go and the secondary one's
    // stays.
    EXPECT_EQ(Map.m_ObjectiveMarkers.size(), 1u);
    EXPECT_EQ(UI->AddObjectiveMarker(primary, 1000, 0, 1000), 0);
    EXPECT_EQ(UI->GetObjective(primary)->m_vMarkers[0]->color, 0xFF00FF00u);
}

// A script's marks are match events: none shows during the logic step, and
// presentation's turn sets and takes them off in the script's order, so the
// slots come out as the calls made them. An objective done in the step loses
// the marks still to be set with the ones it had, as it did when they were set
// at once; a mark asked for after the done shows.
TEST_F(HUDObjectivesTest, AScriptsMarksAreShownAfterTheStepInItsOrder) {
    Build();
    // The calls a case can make in its step. Unmark0 frees slot 0, whatever else is filled.
    enum Step { Mark, Unmark0, Done };
    struct Case {
        const char* What;
        std::vector<Step> Steps;
        std::vector<int> Shown;
        bool IsDone;
    };
    // In the third case the first mark takes slot 0, the unmark empties it and the second mark
    // takes it again, so one slot is expected. Had the calls been reordered, with both marks
    // first, the result would be {0, 1} as in the second case.
    const Case cases[] = {
        {"marks", {Mark, Mark, Mark}, {1, 1, 1}, false},
        {"a mark taken off keeps its slot", {Mark, Mark, Unmark0}, {0, 1}, false},
        {"taken off, then the next mark fills it", {Mark, Unmark0, Mark}, {1}, false},
        {"done after the marks", {Mark, Mark, Done}, {}, true},
        {"a mark after the done", {Mark, Done, Mark}, {1}, true},
    };
    // Events left from before would otherwise be shown together with the first case's.
    BLMatchEvents::Clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The list is not emptied between cases, so each case works on a new index and sees no
        // slots of an earlier one.
        const int objective = MatchObjectives::Give(c.What, "", true);
        for (const Step step : c.Steps)
            if (step == Mark)
                CampaignSteps::Mark(objective, 1000.0f, 0.0f, 1000.0f);
            else if (step == Unmark0)
                CampaignSteps::Unmark(objective, 0);
            else
                BLObjectives::SetDone(objective, true);
        EXPECT_TRUE(UI->GetObjective(objective)->m_vMarkers.empty()) << "not during the step";
        // Stands for presentation's turn: the events of the step are taken from the queue and
        // applied in order.
        BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
        EXPECT_EQ(Slots(objective), c.Shown);
        EXPECT_EQ(BLObjectives::Get(objective)->IsDone, c.IsDone);
    }
}

// The match keeps the list: the story reads an objective it gave and marked in
// the same step, while the interface lists and announces it only in
// presentation's turn, in the order the step made the calls.
TEST_F(HUDObjectivesTest, GivenAndDoneInAStepAreReadAtOnceAndShownAfterIt) {
    TestHUD& hud = Build();
    BLMatchEvents::Clear();
    // Adds straight to the match's list, without the showing that MatchObjectives::Give brings
    // with it.
    const int index = BLObjectives::Add("Take the bridge", "", true);
    BLObjectives::SetDone(index);
    const int next = BLObjectives::Add("Hold the bridge", "", false);
    BLObjectives::SetDone(next, true);
    // The second objective is finished and reopened within one step, so its final state differs
    // from a state it passed through.
    BLObjectives::SetDone(next, false);
    ASSERT_NE(BLObjectives::Get(index), nullptr);
    EXPECT_TRUE(BLObjectives::Get(index)->IsDone);
    EXPECT_FALSE(BLObjectives::Get(next)->IsDone);
    EXPECT_EQ(UI->GetObjectiveCount(), 0) << "not during the step";
    EXPECT_TRUE(hud.m_vScreenMessages.empty());

    // Now the interface catches up with the queued events.
    MatchObjectives::Show();
    ASSERT_EQ(UI->GetObjectiveCount(), 2);
    EXPECT_EQ(UI->GetObjective(index)->m_pBtnDone->Ticked, 1);
    EXPECT_EQ(UI->GetObjective(next)->m_pBtnDone->Ticked, 0);
    std::vector<std::string> shown;
    for (const auto& message : hud.m_vScreenMessages)
        shown.push_back(message.sText);
    const std::string given = Text("HUDTxtNewObjective") + ": ";
    const std::string done = Text("HUDTxtObjectiveDone") + ": ";
    // The second objective's done message appears although it was taken back before anything was
    // shown: events are played one by one, not reduced to the final state. Taking it back adds no
    // message, so there are four.
    EXPECT_EQ(shown,
              (std::vector<std::string>{given + "Take the bridge", done + "Take the bridge",
                                        given + "Hold the bridge", done + "Hold the bridge"}));
    EXPECT_EQ(UI->m_vQueuedCues,
              (std::vector<std::string>{"con_task_new.wav", "con_task_complete.wav",
                                        "con_task_new.wav", "con_task_complete.wav"}));
}

// Saves a list with a hole in its slots, empties both the match's list and the interface, and
// loads it again without any announcement.
TEST_F(HUDObjectivesTest, ASavedGameKeepsSlotsAndRestoresSilently) {
    TestHUD& hud = Build();
    const int open = MatchObjectives::Give("Open", "Its words.", false);
    MatchObjectives::Give("Finished", "", true);
    UI->AddObjectiveMarker(open, 1000, 0, 1000);
    UI->AddObjectiveMarker(open, 2000, 0, 3000);
    UI->AddObjectiveMarker(open, 4000, 0, 2000);
    // Leaves a hole at slot 1, which has to survive the save so that slot 2 keeps its number.
    UI->RemoveObjectiveMarker(open, 1);
    MatchObjectives::Done(1, true);
    // The expected positions are read from the markers themselves, in the minimap's own units, so
    // the restored ones have to match exactly.
    const int x0 = UI->GetObjective(open)->m_vMarkers[0]->x;
    const int y2 = UI->GetObjective(open)->m_vMarkers[2]->y;

    // The document is held until the end of the test, because Load reads the node after the list
    // has been emptied.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    ASSERT_NE(doc, nullptr);
    TXMLNode* state = doc->CreateNode("State");
    doc->SetRoot(state);
    BLObjectives::Save(state);
    // A later interface reads it while a saved game is restored.
    for (auto& objective : UI->m_vObjectives)
        for (BLMiniMap::Marker* marker : objective->m_vMarkers)
            if (marker)
                Map.RemoveMarker(marker);
    // The markers were taken off the map first, while the slots still pointed to them.
    UI->m_vObjectives.clear();
    // With both lists empty, whatever is found after Load can come from the saved node alone.
    BLObjectives::Clear();
    // Cues and messages from the setup are dropped, so the empty lists at the end prove that
    // restoring was silent.
    UI->m_vQueuedCues.clear();
    hud.m_vScreenMessages.clear();
    // The flag covers just the Load call.
    hud.Restoring = true;
    BLObjectives::Load(state);
    hud.Restoring = false;

    ASSERT_EQ(UI->GetObjectiveCount(), 2);
    ASSERT_EQ(BLObjectives::Count(), 2);
    const BLUIObjective* restored = UI->GetObjective(open);
    const BLObjective* data = BLObjectives::Get(open);
    EXPECT_EQ(data->Name, "Open");
    EXPECT_EQ(data->Description, "Its words.");
    EXPECT_FALSE(data->IsPrimary);
    EXPECT_FALSE(data->IsDone);
    // Stops the test on a mismatch, since the next lines dereference slots 0 and 2.
    ASSERT_EQ(Slots(open), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(restored->m_vMarkers[0]->x, x0);
    EXPECT_EQ(restored->m_vMarkers[2]->y, y2);
    EXPECT_EQ(restored->m_vMarkers[0]->color, 0xFFFFFF00u);
    EXPECT_TRUE(BLObjectives::Get(1)->IsDone);
    EXPECT_TRUE(BLObjectives::Get(1)->IsPrimary);
    EXPECT_EQ(UI->GetObjective(1)->m_pBtnDone->Ticked, 1);
    EXPECT_TRUE(BLMatchEvents::Take().empty()) << "a restored objective is no news";
    EXPECT_TRUE(hud.m_vScreenMessages.empty());
    EXPECT_TRUE(UI->m_vQueuedCues.empty());
}

TEST_F(HUDObjectivesTest, TheWindowOpensOnlyInTheGameAndTheMenuKeepsThePause) {
    TestHUD& hud = Build();
    // A time above zero, so that the drop to 0 on opening can be seen.
    hud.m_fMessageTimeLeft = 4.0f;
    Game().State = 5;
    UI->OpenObjectivesWindow();
    EXPECT_EQ(hud.m_pObjectivesWindow->Visible, 0);
    Game().State = 0;
    // Remembered to check that closing hands control back to the window that was current before.
    Zelkor::ZKGUIWindow* before = ZK.GUI.CurrentWindow;
    UI->OpenObjectivesWindow();
    EXPECT_EQ(hud.m_pObjectivesWindow->Visible, 1);
    EXPECT_EQ(ZK.GUI.CurrentWindow, hud.m_pObjectivesWindow);
    EXPECT_EQ(hud.m_fMessageTimeLeft, 0.0f);
    EXPECT_EQ(hud.m_pNewObjectiveMark->Visible, 0);
    UI->OpenObjectivesWindow(); // already open: nothing more
    // The second open call adds neither a pause request nor another modal window.
    EXPECT_EQ(Game().Pauses, std::vector<bool>{true});
    EXPECT_EQ(UI->m_vModalWindows.size(), 1u);

    // With the menu flag set, closing still closes the window but sends no unpause, so the list
    // stays at one entry.
    hud.m_bMenuChecked = true;
    EXPECT_TRUE(UI->CloseObjectivesWindow());
    EXPECT_EQ(Game().Pauses, std::vector<bool>{true});
    EXPECT_EQ(ZK.GUI.CurrentWindow, before);
    // Nothing is open any more, which the return value reports.
    EXPECT_FALSE(UI->CloseObjectivesWindow());
    hud.m_bMenuChecked = false;
    UI->OpenObjectivesWindow();
    EXPECT_TRUE(UI->CloseObjectivesWindow());
    // The second opening adds another true, and closing it without the menu flag adds the false.
    EXPECT_EQ(Game().Pauses, (std::vector<bool>{true, true, false}));
}

// Each line keeps its newline, an empty line counts as a line, and a last line without a newline
// is kept as it is. Carriage returns, tabs and other control bytes vanish, so "b\tc\x01\n" becomes
// "bc\n".
TEST_F(HUDObjectivesTest, TheBriefingParserKeepsLinesAndDropsControlBytes) {
    using Lines = std::vector<std::string>;
    const struct {
        // One case has bytes above 0x7F. They have to stay, though they are negative where char is
        // signed and would fail a plain "less than space" test.
        std::string Bytes;
        Lines Expected;
    } cases[] = {
        {"one\ntwo\nthree\n\n", {"one\n", "two\n", "three\n", "\n"}},
        {"one\ntwo", {"one\n", "two"}},
        {"one\ntwo\n", {"one\n", "two\n"}},
        {"a\r\nb\tc\x01\n", {"a\n", "bc\n"}},
        {"\xC7\xE0\xE4\xE0\xF7\xE0\n", {"\xC7\xE0\xE4\xE0\xF7\xE0\n"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLGameUI::SplitBriefingText(c.Bytes), c.Expected) << c.Bytes;

    Build();
    const std::string text = Folder.Path + "/Briefing.txt";
    // Binary mode writes the bytes as they stand. The temporary stream closes at the end of the
    // statement, so the file is complete before it is loaded.
    std::ofstream(text, std::ios::binary) << "First line.\r\nSecond line.\n\nLast.\n";
    // The test creates no none.dds, and loading still succeeds: the text decides the result.
    EXPECT_TRUE(UI->LoadBriefingTextFrom(text, Folder.Path + "/none.dds"));
    // Two lines of text, one empty line and the last one make four.
    EXPECT_EQ(UI->m_vBriefingLines.size(), 4u);
    EXPECT_FALSE(UI->LoadBriefingTextFrom(Folder.Path + "/missing.txt", ""));
    // A failed load also drops the lines of the briefing loaded before.
    EXPECT_TRUE(UI->m_vBriefingLines.empty());
    // As the game names it: the root ends in a backslash, the case may differ.
    EXPECT_TRUE(UI->LoadBriefingTextFrom(Folder.Path + "\\briefing.TXT", ""));
    EXPECT_EQ(UI->m_vBriefingLines.size(), 4u);
}

TEST_F(HUDObjectivesTest, TheBriefingScrollsFadesAtItsMarginsAndEnds) {
    TestHUD& hud = Build();
    EXPECT_FALSE(UI->DrawBriefingText(150, 250, 50)); // nothing loaded
    // Set directly, so the scroll is tested without a file.
    UI->m_vBriefingLines = {"one", "two", "three"};
    Game().Frame = 1.0f;
    Game().Voice = true;
    EXPECT_TRUE(UI->DrawBriefingText(150, 250, 50));
    // It starts at the bottom limit (768 - 150) and moves 18 px a second
    // while the voice speaks.
    EXPECT_EQ(UI->m_fBriefingScroll, 150.0f + 18.0f);
    Game().Voice = false;
    UI->DrawBriefingText(150, 250, 50);
    // Without the voice the scroll runs at 25 px a second: 150 + 18 + 25 = 193.
    EXPECT_EQ(UI->m_fBriefingScroll, 150.0f + 18.0f + 25.0f);

    // Drawn lines lie strictly between the limits; alpha falls off in the
    // fade bands and is full between them.
    hud.Texts.clear();
    bool faded = false, full = false;
    int frames = 0;
    // The cap keeps a scroll that does not end from hanging the test; the last check then reports
    // it.
    while (UI->DrawBriefingText(150, 250, 50) && frames < 10000)
        ++frames;
    for (const TestHUD::DrawnText& line : hud.Texts) {
        ASSERT_GT(line.Rect[1], 50);
        ASSERT_LT(line.Rect[1], 768 - 150);
        EXPECT_EQ(line.Rect[0], 200);
        EXPECT_EQ(line.Rect[2], 1024 - 200);
        EXPECT_EQ(line.Format, 0x111u);
        const std::uint32_t alpha = line.Colour >> 24;
        // The fade bands reach from 518 down to 618 and from 50 to 100. One fainter line in them
        // is enough for the test, as is one opaque line between them.
        if (line.Rect[1] > 768 - 250 || line.Rect[1] < 100)
            faded = faded || alpha < 255;
        else
            full = full || alpha == 255;
        // The shadow is black and fades with its line, since the shift leaves its colour bytes at
        // zero.
        EXPECT_EQ(line.Shadow, alpha << 24);
    }
    EXPECT_TRUE(faded);
    EXPECT_TRUE(full);
    // More than a few frames shows that the text really travels and does not end at once.
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 10000) << "the briefing never ends";
}

} // namespace

} // namespace HUDObjectivesTestFile
