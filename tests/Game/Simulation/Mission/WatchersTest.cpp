// Events, timed events and dead-group watchers on a clock the test drives,
// with a voice-line flag the test sets, calling a recording mission.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Game/Simulation/Mission/MissionDouble.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_Player.h"
#include "Presentation/Camera/BL_StrategicCamera.h"

namespace {

using Calls = std::vector<std::string>;
using UnitWorld::Fatal;
using UnitWorld::Fatals;

// File-wide so that the captureless lambda given to BLAI can read it. It outlives each test, which
// is why the fixture's constructor sets it back to false.
bool g_VoicePlaying = false;

// A unit whose selection the test sets (the real flag lives on the model).
class SelectableUnit : public BLUnit {
public:
    int GetSelectionFlag() const override { return m_iSelected; }
    int m_iSelected = 0;
};

// Holds the parts a watcher works with: a BLAI that lists groups and triggers, a game clock that
// stands still until At moves it, and a mission double that logs each handler call as text such as
// "timer 9". The watchers are not ticked here; a test sets the clock or the world, calls Evaluate
// itself and then takes the log.
class WatchersTest : public UnitWorld::Fixture {
protected:
    WatchersTest() {
        g_VoicePlaying = false;
        AI = std::make_unique<BLAI>();
        // The flag is read afresh on each call, so a test can start or end a voice line between
        // two Evaluate calls.
        AI->m_pBlockingSoundPlaying = [] { return g_VoicePlaying; };
        Clock(6.0f, 0.0f);
    }
    ~WatchersTest() override {
        // Camera tests point this at cameras on their own stack. Those are gone once the test body
        // has returned, so the pointer is dropped before anything is torn down.
        App.m_pCamera = nullptr;
        // The AI goes before the units because the groups listed in it still hold pointers to
        // them.
        AI.reset();
        for (BLUnit* unit : Units)
            delete unit;
    }

    // Listing the group in the AI lets loaders and BLScript commands find it by name. Names are
    // not kept unique: tests that loop add a new "G" on each pass, so they must work with the
    // returned pointer rather than look the name up.
    BLGroup* Group(const std::string& name) {
        auto* group = new BLGroup();
        group->m_sName = name;
        group->m_iMode = BLOwnership::LocalCounted;
        AI->m_Groups.push_back(group);
        return group;
    }
    // The area is a square from 0 to 100 in x and z, which is what the coordinates in the tests
    // are measured against: 50 lies inside, 100 is on the edge and 101 is outside.
    BLTrigger* Trigger(const std::string& name) {
        auto* trigger = new BLTrigger();
        trigger->m_sName = name;
        trigger->m_bActive = true;
        trigger->m_vCorner1 = {0.0f, 0.0f, 0.0f};
        trigger->m_vCorner2 = {100.0f, 0.0f, 100.0f};
        AI->m_Triggers.push_back(trigger);
        return trigger;
    }
    // A carried unit goes into the group's second list and is flagged as in transport, so m_Units
    // alone does not show whether a group still has members. T can be a subclass such as
    // SelectableUnit when a test needs to steer an override.
    template <class T = BLUnit> T* Unit(BLGroup* group, float x, float z, bool carried = false) {
        auto* unit = new T();
        unit->SetActiveState(1);
        unit->SetPosition({x, 0.0f, z});
        unit->m_bInTransport = carried;
        (carried ? group->m_SecondUnits : group->m_Units).push_back(unit);
        // The destructor deletes through this list, so a test may drop a unit from its group
        // without leaking it.
        Units.push_back(unit);
        return unit;
    }

    // The element parsed from text.
    TXMLNode* Element(const std::string& text) {
        // The text takes the detour through a file because the document is created from a path.
        // Each call overwrites the same file.
        const std::string path = Folders.Temp.Path + "/element.xml";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        // The document is kept for the whole test because the returned node belongs to it; a
        // caller may hold one node while it parses further elements.
        Docs.emplace_back(TXMLDoc::CreateFromFile(path));
        TXMLNode* root = Docs.back()->GetRoot("");
        return root;
    }
    // What the object writes, as text.
    template <class T> std::string Written(T& object, bool asState) {
        // The object is written as a child of a "List" root, so a caller that parses the result
        // again must first step down with FindChild to reach the element itself.
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        doc->SetRoot(doc->CreateNode("List"));
        TXMLNode* root = doc->GetRoot("List");
        if (asState)
            object.SaveState(root);
        else
            object.Save(root);
        const std::string path = Folders.Temp.Path + "/written.xml";
        doc->Save(path);
        return UnitWorld::ReadFile(path);
    }

    // Moves the clock and nothing else; a due event fires at the next Evaluate, not here.
    void At(float gameTime) { Timer.m_fGameTime = gameTime; }

    std::unique_ptr<BLAI> AI;
    MissionDouble Mission;
    std::vector<BLUnit*> Units;
    std::vector<std::unique_ptr<TXMLDoc>> Docs;
};

// ---- Timed events ----

struct TimedCase {
    // The total number of firings, with an immediate one counted in. Both 0 and -1 repeat without
    // end.
    int RepeatNumber;
    bool FireNow;
    int Expected; // firings over ten periods
    bool ActiveAfter, FinishedAfter;
};

// Runs each repeat setting over ten periods. With a count of 3 and no immediate firing the calls
// come at 110.5, 121 and 131.5; with one they come at 100, 110.5 and 121. In both cases the event
// then finishes and the remaining ticks add nothing.
TEST_F(WatchersTest, TimedEventsFireAsTheirRepeatNumberSays) {
    const TimedCase cases[] = {
        {3, false, 3, false, true},
        {3, true, 3, false, true}, // at once, then twice more
        {0, false, 10, true, false},
        {-1, false, 10, true, false},
    };
    for (const TimedCase& c : cases) {
        BLEventTime timed;
        timed.m_fTimeEvent = 10.0f;
        timed.m_iRepeatNumber = c.RepeatNumber;
        timed.m_iFunction = 4;
        At(100.0f);
        timed.Start(c.FireNow);
        // Taking the log also empties it, so this counts just what Start fired, and later calls
        // are added to it piece by piece.
        int fired = static_cast<int>(Mission.Take().size());
        EXPECT_EQ(fired, c.FireNow ? 1 : 0);
        // Exactly one period is not yet more than a period.
        At(110.0f);
        timed.Evaluate();
        EXPECT_TRUE(Mission.Take().empty()) << c.RepeatNumber;
        for (int period = 1; period <= 10; ++period) {
            // Steps of 10.5 are needed because a period must be exceeded and the next one starts
            // at the firing. Steps of exactly 10 would land on the boundary, where nothing fires.
            At(100.0f + 10.5f * period);
            timed.Evaluate();
            fired += static_cast<int>(Mission.Take().size());
        }
        EXPECT_EQ(fired, c.Expected) << c.RepeatNumber << " " << c.FireNow;
        EXPECT_EQ(timed.m_bActive, c.ActiveAfter) << c.RepeatNumber;
        EXPECT_EQ(timed.m_bFinished, c.FinishedAfter) << c.RepeatNumber;
    }
}

// A voice line holds a due event back without cancelling it. The period starts at 0, so the event
// is due from 11 on, stays silent through 35 and fires once at 36 when the line has ended.
TEST_F(WatchersTest, TimedEventWaitsForTheVoiceLineThenStartsANewPeriod) {
    BLEventTime timed;
    timed.m_fTimeEvent = 10.0f;
    timed.m_iRepeatNumber = 0;
    timed.m_iFunction = 9;
    At(0.0f);
    timed.Start(false);
    g_VoicePlaying = true;
    for (float t : {11.0f, 25.0f, 35.0f}) {
        At(t);
        timed.Evaluate();
    }
    EXPECT_TRUE(Mission.Take().empty());
    g_VoicePlaying = false;
    At(36.0f);
    timed.Evaluate(); // missed periods are not made up
    EXPECT_EQ(Mission.Take(), Calls{"timer 9"});
    // The new period runs from the late firing at 36, not from the time it was due: at 45 just 9
    // seconds have passed, at 46.5 it is 10.5.
    At(45.0f);
    timed.Evaluate();
    EXPECT_TRUE(Mission.Take().empty());
    At(46.5f);
    timed.Evaluate();
    EXPECT_EQ(Mission.Take(), Calls{"timer 9"});
}

// A state save stores how much of the period has passed rather than a clock time, so the event can
// resume under a different game clock.
TEST_F(WatchersTest, SavedTimedEventResumesMidPeriod) {
    BLEventTime timed;
    timed.m_sName = "Waves";
    timed.m_fTimeEvent = 10.0f;
    timed.m_iRepeatNumber = 3;
    timed.m_iFunction = 2;
    At(50.0f);
    timed.Start(false);
    At(60.5f);
    timed.Evaluate(); // first firing, the period restarts at 60.5
    Mission.Take();
    At(64.5f);
    // Saved at 64.5 with the period begun at 60.5, hence a past time of 4.
    const std::string saved = Written(timed, true);
    EXPECT_NE(saved.find("<PastTime x=\"4\""), std::string::npos) << saved;

    BLEventTime loaded;
    At(1000.0f);
    loaded.LoadState(Element(saved)->FindChild("EventTime"));
    EXPECT_TRUE(loaded.m_bActive);
    // Counts the firings still to come: three were asked for and one was used before the save.
    EXPECT_EQ(loaded.m_iRepeatI, 2);
    // The start is rebuilt backwards from the new clock: 1000 less the 4 seconds already passed.
    EXPECT_FLOAT_EQ(loaded.m_fPeriodStart, 996.0f);
    // Exactly 10 seconds after the rebuilt start, so still not due. Half a second later it is.
    At(1006.0f);
    loaded.Evaluate();
    EXPECT_TRUE(Mission.Take().empty());
    At(1006.5f);
    loaded.Evaluate();
    EXPECT_EQ(Mission.Take(), Calls{"timer 2"});
}

// A time that is not a number, infinite or negative loads as 0 and raises one fatal message, which
// must name both the element and the field so that a mission author can find it.
TEST_F(WatchersTest, HostileTimesAreRefused) {
    const char* texts[] = {"nan", "inf", "-5"};
    for (const char* text : texts) {
        Fatals().clear();
        BLEventTime timed;
        timed.Load(Element(std::string("<EventTime Name=\"Bad\"><TimeEvent x=\"") + text +
                           "\"/></EventTime>"));
        EXPECT_EQ(timed.m_fTimeEvent, 0.0f) << text;
        ASSERT_EQ(Fatals().size(), 1u) << text;
        EXPECT_NE(Fatals()[0].Text.find("EventTime <Bad>"), std::string::npos);
        EXPECT_NE(Fatals()[0].Text.find("TimeEvent"), std::string::npos);
    }
}

// ---- Events ----

TEST_F(WatchersTest, TriggerEventDuringAVoiceLineFiresOnceOnTheNextTick) {
    BLGroup* group = Group("G");
    BLUnit* unit = Unit(group, 50.0f, 50.0f);
    // The event type stays at its default, for which a group inside the square meets the
    // condition. The unit at 50, 50 does.
    BLEvent event;
    event.m_pGroup = group;
    event.m_pTrigger = Trigger("T");
    event.m_bUseTrigger = true;
    event.m_iFunction = 3;
    event.SetActive(true);
    g_VoicePlaying = true;
    event.Evaluate();
    EXPECT_TRUE(Mission.Take().empty());
    // The event remembers that its condition was met during the voice line. From here on it no
    // longer depends on where the unit stands.
    EXPECT_TRUE(event.m_bPending);
    unit->SetPosition({500.0f, 0.0f, 500.0f}); // left again: fires anyway
    // Three ticks but one call: firing switches the event off, so the later ticks find it
    // inactive.
    for (int tick = 0; tick < 3; ++tick)
        event.Evaluate();
    EXPECT_EQ(Mission.Take(), Calls{"event 3"});
    EXPECT_FALSE(event.m_bActive);
}

// Type 0 fires for a group inside the square and type 1 for one that is not. Type 2 and unknown
// types stay silent wherever the unit is, and without UseTrigger neither 0 nor 1 fires.
TEST_F(WatchersTest, TriggerEventsFireOnlyWhenAsked) {
    struct Case {
        int Type;
        bool UseTrigger, Inside, GroupEmpty;
        bool Fires;
    } cases[] = {
        {0, true, true, false, true},   {0, true, false, false, false},
        {1, true, false, false, true},  {1, true, true, false, false},
        {1, true, false, true, true}, // an empty group is excluded
        {0, false, true, false, false}, {1, false, false, false, false},
        {2, true, true, false, false},  {2, true, false, false, false},
        {9, true, true, false, false}, // unknown types never fire
    };
    for (const Case& c : cases) {
        BLGroup* group = Group("G");
        // For the empty group no unit is made at all, so that row's Inside value plays no part.
        if (!c.GroupEmpty)
            Unit(group, c.Inside ? 100.0f : 101.0f, 0.0f); // the edge is inside
        BLEvent event;
        event.m_iEventType = c.Type;
        event.m_pGroup = group;
        event.m_pTrigger = Trigger("T");
        event.m_bUseTrigger = c.UseTrigger;
        event.SetActive(true);
        event.Evaluate();
        EXPECT_EQ(Mission.Take().size(), c.Fires ? 1u : 0u)
            << c.Type << " " << c.UseTrigger << " " << c.Inside;
        // An event that fired is off again, while one whose condition was not met stays armed for
        // the next tick.
        EXPECT_EQ(event.m_bActive, !c.Fires);
    }
}

// A bunker event (7) asks for a unit of its group inside a bunker that stands
// in the square, wherever the bunker's places put the unit: a soldier who only
// walks through the square does not count.
TEST_F(WatchersTest, BunkerEventsFireForAUnitInsideABunkerInTheSquare) {
    // The two x positions are set apart on purpose, with z at 50 for both units. The first row has
    // the soldier at 500 and the bunker at 50 and fires; the last has them at 60 and 500 and does
    // not, so the bunker's position decides.
    struct Case {
        const char* Name;
        bool InBunker;
        float UnitX, BunkerX;
        bool Fires;
    } cases[] = {
        {"inside the bunker, its place beyond the square", true, 500.0f, 50.0f, true},
        {"inside the bunker, its place in the square", true, 60.0f, 50.0f, true},
        {"beside the bunker in the square", false, 60.0f, 50.0f, false},
        {"inside a bunker beyond the square", true, 60.0f, 500.0f, false},
    };
    for (const Case& c : cases) {
        BLGroup* group = Group("G");
        BLUnit* soldier = Unit(group, c.UnitX, 50.0f);
        // The bunker gets a group of its own, so it cannot be taken for a member of the group the
        // event watches.
        BLUnit* bunker = Unit(Group("Bunkers"), c.BunkerX, 50.0f);
        if (c.InBunker)
            soldier->m_pBunker = bunker;
        BLEvent event;
        event.m_iEventType = BLEvent::GroupInBunker;
        event.m_pGroup = group;
        event.m_pTrigger = Trigger("T");
        event.m_bUseTrigger = true;
        event.SetActive(true);
        event.Evaluate();
        EXPECT_EQ(Mission.Take().size(), c.Fires ? 1u : 0u) << c.Name;
        EXPECT_EQ(event.m_bActive, !c.Fires) << c.Name;
        // Both units live on until the fixture deletes them one after another. The link is cut
        // here so that no soldier still points at a bunker by then.
        soldier->m_pBunker = nullptr;
    }
}

// Types 5 and 6 each fire for a camera that is not a strategic one. With a strategic camera, 5
// answers to a change of yaw and 6 to a change of footprint.
TEST_F(WatchersTest, CameraEventsFireWhenTheCameraIsNotStrategic) {
    BLStrategicCamera strategic;
    BLCamera plain;
    for (int type : {5, 6}) {
        BLEvent event;
        event.m_iEventType = type;
        event.m_iFunction = type;
        // In the second pass this camera still carries the yaw added for type 5, and the type 6
        // event is expected to stay quiet all the same.
        App.m_pCamera = &strategic;
        event.SetActive(true);
        event.Evaluate();
        EXPECT_TRUE(Mission.Take().empty());
        App.m_pCamera = &plain;
        event.Evaluate();
        EXPECT_EQ(Mission.Take(), Calls{"event " + std::to_string(type)});
        // Turned or zoomed.
        App.m_pCamera = &strategic;
        // The first firing switched the event off, so it has to be armed again before the camera
        // is changed.
        event.SetActive(true);
        (type == 5 ? strategic.m_fYaw : strategic.m_fFootprint) += 1.0f;
        event.Evaluate();
        EXPECT_EQ(Mission.Take().size(), 1u) << type;
    }
}

// The two types combine their groups differently. Selection, type 3, waits until the units of both
// groups are selected; hiding, type 4, is met by the one hidden unit in B although A's unit is in
// plain view.
TEST_F(WatchersTest, SelectionAndHiddenUnitEvents) {
    BLGroup* a = Group("A");
    BLGroup* b = Group("B");
    auto* first = Unit<SelectableUnit>(a, 0.0f, 0.0f);
    auto* second = Unit<SelectableUnit>(b, 0.0f, 0.0f);
    BLEvent selected;
    selected.m_iEventType = 3;
    selected.m_Groups = {a, b};
    selected.SetActive(true);
    first->m_iSelected = 1;
    selected.Evaluate();
    EXPECT_TRUE(Mission.Take().empty());
    second->m_iSelected = 1;
    // The unit is selected but in another active state, which must not count. Going back to state
    // 1 is the single change before the event fires.
    second->SetActiveState(3); // not the local player's
    selected.Evaluate();
    EXPECT_TRUE(Mission.Take().empty());
    second->SetActiveState(1);
    selected.Evaluate();
    EXPECT_EQ(Mission.Take().size(), 1u);

    BLEvent hidden;
    hidden.m_iEventType = 4;
    hidden.m_Groups = {a, b};
    hidden.SetActive(true);
    second->m_bHidden = true;
    // State 0 keeps a hidden unit from counting, so the flag alone is not enough.
    second->SetActiveState(0); // carried
    hidden.Evaluate();
    EXPECT_TRUE(Mission.Take().empty());
    second->SetActiveState(1);
    hidden.Evaluate();
    EXPECT_EQ(Mission.Take().size(), 1u);
    EXPECT_FALSE(hidden.m_bActive);
}

// An event clears its active flag after the handler has run, a dead-group watcher before. A
// handler can therefore arm its dead-group watcher again, but arming its own event from inside the
// call has no effect.
TEST_F(WatchersTest, EventGoesOffAfterItsHandlerAWatcherBefore) {
    // One group without units meets both conditions: it is outside the square for the type 1 event
    // and dead for the watcher.
    BLGroup* group = Group("G");
    BLEvent event;
    event.m_iEventType = 1;
    event.m_pGroup = group;
    event.m_pTrigger = Trigger("T");
    event.m_bUseTrigger = true;
    event.SetActive(true);
    BLDeadGroup watcher;
    watcher.m_Groups = {group};
    watcher.m_bActive = true;
    Mission.m_OnCall = [&](const std::string&) {
        event.SetActive(true);
        watcher.m_bActive = true;
    };
    event.Evaluate();
    // Has to be checked before the watcher runs, because the watcher's call goes through the same
    // callback and arms the event again.
    EXPECT_FALSE(event.m_bActive);
    watcher.Evaluate();
    EXPECT_TRUE(watcher.m_bActive);
    EXPECT_EQ(Mission.Take(), (Calls{"event 0", "dead 0"}));
}

// ---- Dead groups ----

TEST_F(WatchersTest, DeadGroupsCountCarriedMembersAsAlive) {
    // A watcher with no groups at all counts as fulfilled and fires on its first tick.
    BLDeadGroup empty;
    empty.m_iFunction = 1;
    empty.m_bActive = true;
    empty.Evaluate();
    EXPECT_EQ(Mission.Take(), Calls{"dead 1"});

    BLGroup* first = Group("A");
    BLGroup* second = Group("B");
    Unit(second, 0.0f, 0.0f, true); // its last member rides in a transport
    BLDeadGroup watcher;
    watcher.m_iFunction = 2;
    watcher.m_Groups = {first, second};
    watcher.m_bActive = true;
    watcher.Evaluate();
    EXPECT_TRUE(Mission.Take().empty());
    // Removes the last member from the group. The second tick after it shows that the watcher
    // reports the death just once.
    second->m_SecondUnits.clear();
    watcher.Evaluate();
    watcher.Evaluate();
    EXPECT_EQ(Mission.Take(), Calls{"dead 2"});
    EXPECT_FALSE(watcher.m_bActive);
}

// Losing one of two groups leaves the watcher running, but losing the last one switches it off.
// Otherwise its empty list would count as dead and it would fire at once.
TEST_F(WatchersTest, ForgottenGroupsLeaveTheWatchers) {
    BLGroup* a = Group("A");
    BLGroup* b = Group("B");
    BLDeadGroup watcher;
    watcher.m_Groups = {a, b};
    watcher.m_bActive = true;
    watcher.ForgetGroup(a);
    EXPECT_TRUE(watcher.m_bActive);
    watcher.ForgetGroup(b);
    EXPECT_FALSE(watcher.m_bActive);
    EXPECT_TRUE(watcher.m_Groups.empty());

    BLEvent event;
    event.m_pGroup = a;
    event.m_pTrigger = Trigger("T");
    event.m_bUseTrigger = true;
    event.m_iEventType = 1;
    // The event is armed after it forgot its group, so its silence must come from the missing
    // group and not from being inactive. A group that exists but is empty would fire here.
    event.ForgetGroup(a);
    event.SetActive(true);
    event.Evaluate(); // would answer "excluded" for a null group
    EXPECT_TRUE(Mission.Take().empty());
    EXPECT_EQ(event.m_pGroup, nullptr);
}

// Script commands that remove a group must clear it from every object listed in the AI, since
// these hold plain pointers that would otherwise dangle.
TEST_F(WatchersTest, MergedAndDeletedGroupsLeaveEveryWatcher) {
    BLGroup* a = Group("A");
    BLGroup* b = Group("B");
    BLGroup* c = Group("C");
    auto* onlyB = new BLDeadGroup();
    onlyB->m_Groups = {b};
    onlyB->m_bActive = true;
    auto* both = new BLDeadGroup();
    both->m_Groups = {a, b, c};
    both->m_bActive = true;
    AI->m_DeadGroups = {onlyB, both};
    // Merges B into A, after which B must no longer be referred to. The watcher that had just B
    // goes off; the other keeps A and C in their order.
    ASSERT_TRUE(BLScript::AddGroupToGroup("A", "B"));
    EXPECT_FALSE(onlyB->m_bActive);
    EXPECT_EQ(both->m_Groups, (std::vector<BLGroup*>{a, c}));
    EXPECT_TRUE(both->m_bActive);

    auto* event = new BLEvent();
    event->m_pGroup = c;
    AI->m_Events.push_back(event);
    auto* action = new BLAction();
    action->m_pGroup = c;
    AI->m_Actions.push_back(action);
    // Deletion reaches events and actions too, where the single group pointer becomes null, while
    // the dead-group watcher drops C from its list.
    BLScript::DeleteGroup("C");
    EXPECT_EQ(event->m_pGroup, nullptr);
    EXPECT_EQ(action->m_pGroup, nullptr);
    EXPECT_EQ(both->m_Groups, std::vector<BLGroup*>{a});
}

// ---- The elements ----

TEST_F(WatchersTest, LoadFailuresAreReportedWithTheirCaptions) {
    // These two exist so that the names G and T resolve; X and Y are left undefined to provoke the
    // reports.
    Group("G");
    Trigger("T");
    struct Case {
        const char* Text;
        std::vector<Fatal> Expected;
    } cases[] = {
        {"<Event Name=\"E\"><EventType x=\"3\"/></Event>",
         {{"Event <E> load failed! Groups-list not found!", "Error"}}},
        {"<Event Name=\"E\"><Groups><Group Name=\"X\"/></Groups><EventType x=\"4\"/></Event>",
         {{"Event <E> load failed! Group <X> not found!", "error"}}},
        {"<Event Name=\"E\"><Group Name=\"X\"/><Trigger Name=\"Y\"/></Event>",
         {{"Event <E> load failed! Trigger <Y> not found!", "error"},
          {"Event <E> load failed! Group <X> not found!", "error"}}},
        {"<Event Name=\"E\"><Group Name=\"\"/><Trigger Name=\"T\"/><EventType x=\"2\"/></Event>",
         {}},
        {"<DeadGroup Name=\"D\"><Groups><Group/></Groups></DeadGroup>",
         {{"DeadGroup <D> load failed! Group <NoName> not found!", "error"}}},
    };
    for (const Case& c : cases) {
        // Reports pile up over the whole test, so they are cleared for each case. The comparison
        // is exact in number, order and caption: a missing trigger is reported ahead of a missing
        // group, and "Error" differs from "error".
        Fatals().clear();
        TXMLNode* node = Element(c.Text);
        if (node->GetName() == "Event") {
            BLEvent event;
            event.Load(node);
        } else {
            BLDeadGroup watcher;
            watcher.Load(node);
        }
        EXPECT_EQ(Fatals(), c.Expected) << c.Text;
    }
}

// A watcher whose named group cannot be found stays silent although it remains active. Leaving out
// the group list is a different matter: that watcher has nothing to wait for and fires, which is
// the one call expected below.
TEST_F(WatchersTest, BrokenWatchersNeverFire) {
    Fatals().clear();
    BLDeadGroup watcher;
    watcher.Load(Element("<DeadGroup Name=\"D\"><Active x=\"1\"/><Groups><Group Name=\"Gone\"/>"
                         "</Groups></DeadGroup>"));
    BLDeadGroup noList;
    noList.Load(Element("<DeadGroup Name=\"N\"><Active x=\"1\"/><Function x=\"5\"/></DeadGroup>"));
    watcher.Evaluate();
    noList.Evaluate();
    EXPECT_EQ(Mission.Take(), Calls{"dead 5"}); // no list: an empty list
    EXPECT_TRUE(watcher.m_bActive);
}

TEST_F(WatchersTest, ElementsRoundTrip) {
    // Loading resolves names against the AI, so the groups and the trigger must exist before an
    // element is read.
    Group("A");
    Group("B");
    Trigger("T");
    const std::vector<std::string> elements = {
        "<Event Name=\"E0\"><Active x=\"0\"/><Group Name=\"A\"/><Trigger Name=\"T\"/>"
        "<UseTrigger x=\"1\"/><EventType x=\"1\"/><Function x=\"7\"/></Event>",
        "<Event Name=\"E3\"><Active x=\"0\"/><Groups><Group Name=\"A\"/><Group Name=\"B\"/>"
        "</Groups><EventType x=\"3\"/><Function x=\"-2\"/></Event>",
        "<Event Name=\"E6\"><Active x=\"0\"/><EventType x=\"6\"/><Function x=\"1\"/></Event>",
        "<EventTime Name=\"W\"><Active x=\"0\"/><TimeEvent x=\"12.5\"/><RepeatNumber x=\"3\"/>"
        "<Function x=\"4\"/></EventTime>",
        "<DeadGroup Name=\"D\"><Active x=\"0\"/><Groups><Group Name=\"B\"/></Groups>"
        "<Function x=\"8\"/></DeadGroup>",
    };
    for (const std::string& text : elements) {
        TXMLNode* node = Element(text);
        std::string first, second;
        // Generic so that one body serves all three classes. The text is loaded and written, then
        // that output is loaded into a second, fresh object and written again.
        auto roundTrip = [&](auto& a, auto& b) {
            a.Load(node);
            first = Written(a, false);
            b.Load(Element(first)->FindChild(node->GetName()));
            second = Written(b, false);
        };
        if (node->GetName() == "Event") {
            BLEvent a, b;
            roundTrip(a, b);
        } else if (node->GetName() == "EventTime") {
            BLEventTime a, b;
            roundTrip(a, b);
        } else {
            BLDeadGroup a, b;
            roundTrip(a, b);
        }
        // The two outputs are compared with each other and not with the source text, so the writer
        // is free to lay out an element in its own way.
        EXPECT_EQ(first, second);
        // Guards against two outputs that match merely because nothing was written.
        EXPECT_NE(first.find(node->GetAttribute("Name", "")), std::string::npos) << first;
    }
    EXPECT_TRUE(Fatals().empty());
}

// Each command finds its object by name in the AI's lists, so the objects are added there by hand,
// with just the fields the commands need.
TEST_F(WatchersTest, ActivationCommandsSwitchTheMissionObjects) {
    auto* event = new BLEvent();
    event->m_sName = "E";
    event->m_iEventType = 6;
    AI->m_Events.push_back(event);
    auto* timed = new BLEventTime();
    timed->m_sName = "T";
    timed->m_iRepeatNumber = 2;
    timed->m_iFunction = 1;
    AI->m_EventTimes.push_back(timed);
    auto* watcher = new BLDeadGroup();
    watcher->m_sName = "D";
    AI->m_DeadGroups.push_back(watcher);
    auto* action = new BLAction();
    action->m_sName = "A";
    AI->m_Actions.push_back(action);
    // The second argument sets the selection test flag along with the active one; deactivating
    // clears both.
    BLScript::ActivateAction("A", 1);
    EXPECT_TRUE(action->m_bActive && action->m_bSelTest);
    BLScript::DeactivateAction("A");
    EXPECT_FALSE(action->m_bActive || action->m_bSelTest);
    BLScript::ActivateEvent("E");
    BLScript::StartEventTime("T", true);
    BLScript::ActivateDeadGroup("D");
    EXPECT_TRUE(event->m_bActive);
    EXPECT_TRUE(timed->m_bActive);
    // The immediate firing has used up one of the two repeats.
    EXPECT_EQ(timed->m_iRepeatI, 1);
    EXPECT_TRUE(watcher->m_bActive);
    // The timed event's immediate firing is the sole call. Arming the event and the watcher calls
    // no handler by itself, even though this watcher has no groups and would fire on its first
    // Evaluate.
    EXPECT_EQ(Mission.Take(), Calls{"timer 1"});
    EXPECT_TRUE(Fatals().empty());
}

} // namespace
