// Mission files through the scene loader: both content levels' files become
// real objects and come back the same after a save; a file with every kind of
// mission element and every event and action type round-trips in the level
// form and in the saved-game form; and seeded random missions, with objects
// switched on, started and part-way through their periods, are written as a
// saved game, loaded back and written again with the same bytes.
#include "Game/Foundation/Data/GameLevel.h"

#include <algorithm>
#include <list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Presentation/Camera/BL_CameraMove.h"
#include "Simulation/Core/BL_CheckPoint.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "World/Objects/BL_Object.h"

namespace {

using GameLevel::ReadFile;
using GameLevel::WriteFile;

// Null prints as "-", so a lost reference differs from a group whose name is empty and the line
// keeps its number of fields.
std::string GroupName(const BLGroup* group) {
    return group ? group->m_sName : "-";
}

// A stream prints six significant digits by default, so two coordinates that differ beyond that
// look alike here. The comparisons of the written files are the finer check.
std::string Vector(const D3DXVECTOR3& v) {
    std::ostringstream text;
    text << '(' << v.x << ' ' << v.y << ' ' << v.z << ')';
    return text.str();
}

// The logic core's mission objects as text: every field the files carry and
// every reference resolved by name, one object a line.
std::string Describe() {
    // Needs a loaded logic core. The lists are walked in their own order, so objects that come
    // back in another order make the texts differ as well. How far a timer is into its period is
    // not printed; the tests check that directly or through the saved bytes.
    std::ostringstream out;
    const BLAI& ai = *g_pBLAI;
    for (const BLGroup* group : ai.m_Groups)
        out << "group " << group->m_sName << ' ' << group->m_nNumber << '\n';
    for (const BLTrigger* trigger : ai.m_Triggers)
        out << "trigger " << trigger->m_sName << ' ' << trigger->m_bActive << ' '
            << trigger->m_bDefroster << ' ' << (trigger->m_pEntity != nullptr) << '\n';
    for (const BLSpawnPoint* point : ai.m_SpawnPoints) {
        out << "spawn " << point->m_sName << ' ' << Vector(point->GetPosition()) << ' '
            << Vector(point->GetRotation()) << ' ' << point->m_bCanRise;
        // Build places sit in the same list as plain spawn points and are told apart by their
        // dynamic type. Their group name and classes are added to the end of the spawn line.
        if (const auto* place = dynamic_cast<const BLBuildPlacePoint*>(point)) {
            out << " place " << place->m_sGroupName;
            for (int type : place->m_BuildingClasses)
                out << ' ' << type;
        }
        out << '\n';
    }
    // The built-in "Cancel" is no object of the file.
    if (g_pBLCheckPointManager)
        for (const auto& point : g_pBLCheckPointManager->m_CheckPoints)
            if (!point->m_bIsCancel)
                out << "check " << point->m_sName << ' ' << point->m_bIsCancel << ' '
                    << (point->m_pSpawnPoint ? point->m_pSpawnPoint->m_sName : "-") << '\n';
    for (const BLEvent* event : ai.m_Events) {
        out << "event " << event->m_sName << ' ' << event->m_iEventType << ' ' << event->m_iFunction
            << ' ' << event->m_bActive << ' ' << GroupName(event->m_pGroup) << ' '
            << (event->m_pTrigger ? event->m_pTrigger->m_sName : "-") << ' '
            << event->m_bUseTrigger;
        // An event can watch one group or a list of them. The list follows the single group on the
        // line, and an unresolved entry would show as "-".
        for (const BLGroup* group : event->m_Groups)
            out << ' ' << GroupName(group);
        out << '\n';
    }
    // Both the number of repeats set in the file and the running counter are printed, so a timer
    // that comes back with its count started afresh is noticed.
    for (const BLEventTime* timed : ai.m_EventTimes)
        out << "timed " << timed->m_sName << ' ' << timed->m_fTimeEvent << ' '
            << timed->m_iRepeatNumber << ' ' << timed->m_iFunction << ' ' << timed->m_bActive << ' '
            << timed->m_iRepeatI << '\n';
    for (const BLAction* action : ai.m_Actions) {
        out << "action " << action->m_sName << ' ' << action->m_iType << ' '
            << GroupName(action->m_pGroup) << ' ' << action->m_bUseAttack << ' '
            << action->m_bActive << ' ' << action->m_bSelTest << ' ' << action->m_bCycled << ' '
            << action->m_iCombatSide << ' ' << action->m_bKillAll << ' '
            << Vector(action->m_vCorner1) << Vector(action->m_vCorner2);
        for (const D3DXVECTOR3& point : action->m_Points)
            out << ' ' << Vector(point);
        out << '\n';
    }
    for (const BLDeadGroup* watcher : ai.m_DeadGroups) {
        out << "dead " << watcher->m_sName << ' ' << watcher->m_iFunction << ' '
            << watcher->m_bActive;
        for (const BLGroup* group : watcher->m_Groups)
            out << ' ' << GroupName(group);
        out << '\n';
    }
    for (const BLBaseObject* object : ai.m_CameraMoves) {
        // The list is declared with the base type. The static cast checks nothing and is right as
        // long as camera moves are all that is put into this list.
        const auto* move = static_cast<const BLCameraMove*>(object);
        out << "camera " << move->m_sName << ' ' << move->m_Points.size() << '\n';
    }
    return out.str();
}

// The number of child elements of each container of a mission file.
std::size_t Children(const std::string& path, const char* container) {
    // A file that can't be read or has no Mission root counts as 0, which then disagrees with any
    // objects that were loaded. Just the direct children of the container are counted, not what is
    // nested in them.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc || !doc->GetRoot("Mission"))
        return 0;
    return TXMLGetChildren(doc->GetRoot("Mission")->FindChild(container)).size();
}

// The fatal errors other than the unit bodies' (their models need a device
// these tests do without).
std::vector<std::string> MissionFatals() {
    // A report is left out when its whole text matches, so a longer message that merely contains
    // the same words is still returned.
    std::vector<std::string> texts;
    for (const std::string& text : GameLevel::FatalTexts())
        if (text != "CreateZKChrEntity() failed")
            texts.push_back(text);
    return texts;
}

// Every mission element, every event type (and one out of range), every
// action type, a build place with classes and a group name, check points,
// triggers with and without the unused flag, a rising spawn point and a
// camera move.
const char* const EveryElement = R"(<Mission Name="Mission">
  <Triggers>
    <Trigger Name="T_in">
      <Active x="0"/>
      <Corner1 x="900" y="0" z="900"/>
      <Corner2 x="100" y="0" z="100"/>
      <Entity Name="T_in" ObjectName="Trigger/Trigger.zko">
        <Position x="500" y="0" z="500"/>
      </Entity>
    </Trigger>
    <Trigger Name="T_cold">
      <Defroster x="1"/>
      <Corner1 x="0" y="0" z="0"/>
      <Corner2 x="10" y="0" z="10"/>
      <Entity Name="T_cold" ObjectName="Trigger/Trigger.zko"/>
    </Trigger>
  </Triggers>
  <SpawnPoints>
    <SpawnPoint Name="SP_a">
      <Entity Name="SP_a" ObjectName="SpawnPoint/SpawnPoint.zko">
        <Position x="1000" y="20" z="2000"/>
        <Rotation x="0" y="90" z="0"/>
      </Entity>
      <CanRise x="1"/>
    </SpawnPoint>
    <SpawnPoint Name="SP_b">
      <Entity Name="SP_b" ObjectName="SpawnPoint/SpawnPoint.zko">
        <Position x="3000" y="0" z="500"/>
      </Entity>
    </SpawnPoint>
    <SpawnPoint Name="BP_a">
      <Entity Name="BP_a" ObjectName="SpawnPoint/SpawnPoint.zko">
        <Position x="4000" y="0" z="4000"/>
        <Rotation x="0" y="45" z="0"/>
      </Entity>
      <BuildPlacePoint>
        <BuildingClass Class="ChineseBarrack"/>
        <BuildingClass Class="ChineseFactory"/>
        <GroupName id="Base"/>
      </BuildPlacePoint>
    </SpawnPoint>
  </SpawnPoints>
  <CheckPoints>
    <CheckPoint Name="SP_b"/>
    <CheckPoint Name="SP_a"/>
  </CheckPoints>
  <Groups>
    <Group Name="Base"><Number x="3"/></Group>
    <Group Name="Wave"><Number x="4"/></Group>
    <Group Name="Guard"><Number x="6"/></Group>
  </Groups>
  <Events>
    <Event Name="E_reach"><Group Name="Wave"/><Trigger Name="T_in"/><UseTrigger x="1"/><EventType x="0"/><Function x="10"/></Event>
    <Event Name="E_leave"><Group Name="Guard"/><Trigger Name="T_in"/><UseTrigger x="0"/><EventType x="1"/><Function x="11"/></Event>
    <Event Name="E_script"><Group Name=""/><Trigger Name="T_cold"/><UseTrigger x="1"/><EventType x="2"/><Function x="12"/></Event>
    <Event Name="E_select"><Groups><Group Name="Wave"/><Group Name="Guard"/></Groups><EventType x="3"/><Function x="13"/></Event>
    <Event Name="E_hidden"><Groups><Group Name="Base"/></Groups><EventType x="4"/><Function x="14"/></Event>
    <Event Name="E_turn"><EventType x="5"/><Function x="15"/></Event>
    <Event Name="E_zoom"><EventType x="6"/><Function x="16"/></Event>
    <Event Name="E_odd"><Group Name="Wave"/><Trigger Name="T_in"/><UseTrigger x="1"/><EventType x="9"/><Function x="17"/></Event>
  </Events>
  <EventTimes>
    <EventTime Name="ET_once"><TimeEvent x="5"/><RepeatNumber x="1"/><Function x="20"/></EventTime>
    <EventTime Name="ET_three"><TimeEvent x="2.5"/><RepeatNumber x="3"/><Function x="21"/></EventTime>
    <EventTime Name="ET_ever"><TimeEvent x="30"/><RepeatNumber x="-1"/><Function x="22"/></EventTime>
  </EventTimes>
  <Actions>
    <Action Name="A_none"><Group Name="Base"/><UseAttack x="0"/><ActionType x="0"/></Action>
    <Action Name="A_go"><Group Name="Wave"/><UseAttack x="1"/><ActionType x="1"/><Corner1 x="100" y="0" z="900"/><Corner2 x="900" y="0" z="100"/></Action>
    <Action Name="A_patrol"><Group Name="Guard"/><UseAttack x="0"/><ActionType x="2"/><Points><Point x="1" y="0" z="1"/><Point x="2" y="0" z="2"/><Point x="3" y="0" z="3"/></Points></Action>
    <Action Name="A_wander"><Group Name=""/><UseAttack x="0"/><ActionType x="3"/><side CombatSide="humans"/><KillAll x="1"/></Action>
    <Action Name="A_area"><Group Name="Guard"/><UseAttack x="1"/><ActionType x="4"/><Corner1 x="0" y="0" z="500"/><Corner2 x="500" y="0" z="0"/></Action>
    <Action Name="A_walk"><Group Name="Wave"/><UseAttack x="0"/><ActionType x="5"/><Points><Point x="7" y="0" z="7"/><Point x="8" y="0" z="9"/></Points><Cycled x="1"/></Action>
  </Actions>
  <DeadGroups>
    <DeadGroup Name="DG_base"><Groups><Group Name="Base"/></Groups><Function x="1"/></DeadGroup>
    <DeadGroup Name="DG_all"><Groups><Group Name="Wave"/><Group Name="Guard"/></Groups><Function x="2"/></DeadGroup>
  </DeadGroups>
  <CameraMoves>
    <CameraMove Name="CM_intro">
      <TimePoints>
        <TimePoint><Point x="0" y="900" z="0"/><Speed x="100"/><Time x="1"/></TimePoint>
        <TimePoint><Point x="500" y="900" z="500"/><Speed x="50"/><Time x="2"/></TimePoint>
      </TimePoints>
    </CameraMove>
  </CameraMoves>
</Mission>
)";

// Gives each test a level to load and save at a known game time. Save and the two load helpers are
// meant to be chained: the text one returns is what the next loads.
class MissionRoundTripTest : public GameLevel::Fixture {
protected:
    // An existing timer is used as it is; otherwise one is made here, and creating it sets
    // g_pBLTimer. The game time is kept so that a timer which outlives the test gets it back.
    MissionRoundTripTest() {
        StartServices();
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        // At game time 0 a saved period's elapsed time reads back exactly.
        SavedGameTime = g_pBLTimer->m_fGameTime;
        g_pBLTimer->m_fGameTime = 0.0f;
    }
    // The level is unloaded while the timer still exists: OwnTimer is a member and is destroyed
    // after this body has run.
    ~MissionRoundTripTest() override {
        App.UnloadLevel();
        if (g_pBLTimer)
            g_pBLTimer->m_fGameTime = SavedGameTime;
    }

    // Writes the loaded mission in the level form, or in the saved-game form if asSave is true,
    // and returns the file's bytes. A failed save is reported with EXPECT, because ASSERT can't be
    // used in a function that returns a value.
    std::string Save(const std::string& name, bool asSave) {
        g_pBLTimer->m_fGameTime = 0.0f; // saved periods' elapsed times read back exactly
        const std::string path = Folders.Temp.Path + "/" + name;
        EXPECT_TRUE(g_pBLSceneLoader->MissionSave(path, asSave));
        return ReadFile(path);
    }
    // The level "every" with this mission file.
    void LoadEvery(const std::string& mission) {
        // Replaces the level's mission file before loading, so each call starts from the given
        // text alone. An ASSERT that fails in this helper leaves the helper but not the test that
        // called it.
        WriteFile(Level("every") + "mission.xml", mission);
        App.LoadLevelSynch("every", false);
        ASSERT_TRUE(App.m_bLevelLoaded);
        ASSERT_NE(g_pBLAI, nullptr);
    }
    // The level \"every\" with a saved game's mission file read in the saved
    // form, at game time 0 (the level's loading runs the clock on).
    void LoadEverySaved(const std::string& mission) {
        // The level is first loaded with an empty mission, so that the objects found afterwards
        // all come from the saved file.
        LoadEvery("<Mission Name=\"Mission\"/>\n");
        const std::string path = Folders.Temp.Path + "/saved.xml";
        WriteFile(path, mission);
        // A running period is saved as the time elapsed in it, and the load counts back from the
        // current game time. The clock therefore has to be set before MissionLoad: at time 0 an
        // elapsed 1.75 gives a start of -1.75.
        g_pBLTimer->m_fGameTime = 0.0f;
        g_pBLSceneLoader->MissionLoad(path, true);
        ASSERT_TRUE(App.m_bMissionLoaded);
    }
    std::unique_ptr<BLTimer> OwnTimer;
    float SavedGameTime = 0.0f;
};

TEST_F(MissionRoundTripTest, ContentLevelsMissionsBecomeRealObjectsAndComeBackTheSame) {
    for (const char* level : {"level60", "mainmenu"}) {
        SCOPED_TRACE(level);
        // The level's own mission file. The element counts are taken from it first; further down
        // it is overwritten with the test's own save, so the two steps can't change places.
        const std::string source = Level(level) + "mission.xml";
        App.LoadLevelSynch(level, false);
        ASSERT_TRUE(App.m_bLevelLoaded);
        const BLAI& ai = *g_pBLAI;
        // One object per element, the references resolved.
        EXPECT_EQ(ai.m_SpawnPoints.size(), Children(source, "SpawnPoints"));
        EXPECT_EQ(ai.m_Groups.size(), Children(source, "Groups"));
        EXPECT_EQ(ai.m_Events.size(), Children(source, "Events"));
        EXPECT_EQ(ai.m_EventTimes.size(), Children(source, "EventTimes"));
        EXPECT_EQ(ai.m_Actions.size(), Children(source, "Actions"));
        EXPECT_EQ(ai.m_DeadGroups.size(), Children(source, "DeadGroups"));
        for (const BLDeadGroup* watcher : ai.m_DeadGroups) {
            // An empty list or a null entry would mean that a group name in the file was not
            // resolved.
            EXPECT_FALSE(watcher->m_Groups.empty()) << watcher->m_sName;
            for (const BLGroup* group : watcher->m_Groups)
                EXPECT_NE(group, nullptr) << watcher->m_sName;
        }
        // Each point's marker is listed by the marker object, where the world
        // editor draws and picks it.
        for (BLSpawnPoint* point : ai.m_SpawnPoints) {
            EXPECT_TRUE(point->HasEntity()) << point->m_sName;
            // Checked with ASSERT because the next line reads through the pointer.
            ASSERT_NE(ai.m_pSpawnMarker, nullptr);
            const std::list<BLEntity*>& listed = ai.m_pSpawnMarker->m_Entities;
            EXPECT_NE(std::find(listed.begin(), listed.end(), point->GetEntity()), listed.end())
                << point->m_sName;
        }
        const std::string objects = Describe();
        const std::string written = Save("first.xml", false);

        // Puts the save in place of the level's file, so the second load reads what was just
        // written. The two saves are then compared with each other, not with the file as it first
        // was, whose layout may differ.
        WriteFile(source, written);
        App.LoadLevelSynch(level, false);
        ASSERT_TRUE(App.m_bLevelLoaded);
        EXPECT_EQ(Describe(), objects);
        EXPECT_EQ(Save("second.xml", false), written);
    }
    // level60's build places (five a side) name their classes.
    App.LoadLevelSynch("level60", false);
    // An ASSERT, since the first entry is read next and the list must not be empty.
    ASSERT_EQ(g_pBLAI->m_BuildPlaces.size(), 10u);
    const auto* place = dynamic_cast<const BLBuildPlacePoint*>(g_pBLAI->m_BuildPlaces[0]);
    ASSERT_NE(place, nullptr);
    // The loader turns the class names in the file into numbers. The comparison covers their order
    // too.
    EXPECT_EQ(place->m_BuildingClasses, (std::vector<int>{44, 46}));
}

TEST_F(MissionRoundTripTest, EveryElementRoundTripsInTheLevelForm) {
    // Loads the level form, saves it and loads the result twice over. The objects must match after
    // the first reload, and all three saves must be the same bytes.
    LoadEvery(EveryElement);
    const BLAI& ai = *g_pBLAI;
    // The sizes are asserted first because the checks below pick objects by their place in the
    // file.
    ASSERT_EQ(ai.m_Events.size(), 8u);
    ASSERT_EQ(ai.m_Actions.size(), 6u);
    ASSERT_EQ(ai.m_Triggers.size(), 2u);
    ASSERT_EQ(ai.m_SpawnPoints.size(), 3u);
    // SP_a alone carries CanRise and BP_a alone a BuildPlacePoint. Both are listed again in these
    // narrower lists while still counting among the three spawn points.
    EXPECT_EQ(ai.m_RisingPoints.size(), 1u);
    EXPECT_EQ(ai.m_BuildPlaces.size(), 1u);
    EXPECT_EQ(ai.m_CameraMoves.size(), 1u);
    // "Cancel" and the file's two.
    ASSERT_EQ(g_pBLCheckPointManager->m_CheckPoints.size(), 3u);
    // Index 0 is the built-in "Cancel", so index 1 is the first check point of the file. That one
    // names SP_b, which is the second spawn point, at index 1 of its own list.
    EXPECT_EQ(g_pBLCheckPointManager->GetByIndex(1)->m_pSpawnPoint, ai.m_SpawnPoints[1]);
    EXPECT_EQ(ai.m_Events[3]->m_Groups.size(), 2u);
    EXPECT_EQ(ai.m_Actions[2]->m_Points.size(), 3u);
    EXPECT_TRUE(ai.m_Triggers[1]->m_bDefroster);
    EXPECT_EQ(MissionFatals(), std::vector<std::string>{});

    const std::string objects = Describe();
    const std::string first = Save("first.xml", false);
    // If "Cancel" were written out, the next load would add it from the file beside the built-in
    // one.
    EXPECT_EQ(first.find("Cancel"), std::string::npos);
    LoadEvery(first);
    EXPECT_EQ(Describe(), objects);
    const std::string second = Save("second.xml", false);
    EXPECT_EQ(second, first);
    LoadEvery(second);
    EXPECT_EQ(Save("third.xml", false), first);
}

TEST_F(MissionRoundTripTest, ASavedGameAddsNoCheckPointsAndKeepsAnEmptyGroupsOwner) {
    // The mission has no CheckPoints element, so no manager exists to begin with. The saved form
    // must not write one either, or loading the save would bring a manager into being.
    LoadEvery("<Mission Name=\"Mission\"><Groups><Group Name=\"Later\"><Number x=\"4\"/>"
              "</Group></Groups></Mission>\n");
    ASSERT_EQ(g_pBLCheckPointManager, nullptr);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    BLPlayer* second = g_pBLGameProcess->GetPlayer(1);
    ASSERT_NE(second, nullptr);
    // A group a mission asked for on behalf of a player, its units still to come.
    ASSERT_EQ(g_pBLAI->m_Groups.size(), 1u);
    // With no units in the group there is nothing to work the owner out from, so it has to be
    // saved with the group itself.
    g_pBLAI->m_Groups[0]->m_pOwner = second;
    ASSERT_TRUE(g_pBLAI->m_Groups[0]->m_Units.empty());

    const std::string saved = Save("saved.xml", true);
    EXPECT_EQ(saved.find("CheckPoints"), std::string::npos);
    LoadEverySaved(saved);
    EXPECT_EQ(g_pBLCheckPointManager, nullptr);
    ASSERT_EQ(g_pBLAI->m_Groups.size(), 1u);
    // The player is asked for again, not compared with the pointer from before, as the level has
    // been loaded anew since then.
    EXPECT_EQ(g_pBLAI->m_Groups[0]->m_pOwner, g_pBLGameProcess->GetPlayer(1));
}

TEST_F(MissionRoundTripTest, LoadingALevelLeavesTheGameClockWhereItWas) {
    // This first load puts the level in place, so the second one, the one measured, replaces a
    // loaded level.
    LoadEvery(EveryElement);
    // Half a second a frame at full speed: a load that ran the clock on would show it.
    g_pBLTimer->ChangeSpeed(1.0f, 0.0f);
    // 30 ticks stand for the half second a frame, so even one frame counted during the load would
    // move the clock from 100 to 100.5.
    g_pBLTimer->m_fForcedFrameTicks = 30.0f;
    g_pBLTimer->m_fGameTime = 100.0f;
    LoadEvery(EveryElement);
    // Put back before the check, because a timer that was there before the test goes on being used
    // after it.
    g_pBLTimer->m_fForcedFrameTicks = 0.0f;
    EXPECT_EQ(g_pBLTimer->m_fGameTime, 100.0f);
}

TEST_F(MissionRoundTripTest, EveryElementRoundTripsInTheSavedForm) {
    LoadEvery(EveryElement);
    BLAI& ai = *g_pBLAI;
    // A match under way: some watchers on, timers part-way, actions running.
    ai.m_Events[0]->SetActive(true);
    ai.m_Events[4]->SetActive(true);
    // Start takes the current game time into account, so the clock is set to a known value before
    // the timers are started.
    g_pBLTimer->m_fGameTime = 0.0f;
    // This is ET_three, with a period of 2.5 seconds. With its start set to -1.75 at time 0, 1.75
    // seconds have passed and 0.75 are left.
    ai.m_EventTimes[1]->Start(true);
    ai.m_EventTimes[1]->m_fPeriodStart = -1.75f;
    ai.m_EventTimes[2]->Start(false);
    // A_patrol and A_walk are switched on with different second arguments, so both ways of
    // starting an action go through the save.
    ai.m_Actions[2]->SetActive(true, true);
    ai.m_Actions[5]->SetActive(true, false);
    ai.m_DeadGroups[1]->m_bActive = true;

    // Taken after the objects are switched on and before the save, so the flags and counters
    // changed above are part of what must come back.
    const std::string objects = Describe();
    const std::string first = Save("first.xml", true);
    LoadEverySaved(first);
    EXPECT_EQ(Describe(), objects);
    // Describe doesn't print the start of the period, so it is checked here by itself.
    EXPECT_FLOAT_EQ(g_pBLAI->m_EventTimes[1]->m_fPeriodStart, -1.75f);
    // The timer repeats three times and its counter already stands at 2 when it is saved. A load
    // that started the timer over from the file's repeat number would not necessarily keep it.
    EXPECT_EQ(g_pBLAI->m_EventTimes[1]->m_iRepeatI, 2);
    EXPECT_EQ(Save("second.xml", true), first);
}

// ---- Seeded random missions ----

// A random level-form mission file from the seed.
std::string RandomMission(std::mt19937& random) {
    // Both ends are included. Every draw moves the one generator on, so adding, removing or
    // reordering draws changes the rest of the mission for each seed. The distribution's results
    // are up to the standard library, so a seed names the same mission just within one library.
    const auto pick = [&](int least, int most) {
        return std::uniform_int_distribution<int>(least, most)(random);
    };
    const auto coordinate = [&]() { return std::to_string(pick(-500, 8000)); };
    // Whole numbers from -500 to 8000 for x and z and 0 to 50 for y, all of which a float holds
    // exactly.
    const auto point = [&](const char* name) {
        return std::string("<") + name + " x=\"" + coordinate() + "\" y=\"" +
               std::to_string(pick(0, 50)) + "\" z=\"" + coordinate() + "\"/>";
    };
    std::ostringstream out;
    out << "<Mission Name=\"Mission\">\n<Triggers>\n";
    // May be 0, which the events below have to allow for as they refer to triggers by number.
    const int triggers = pick(0, 3);
    for (int i = 0; i < triggers; ++i)
        out << "<Trigger Name=\"T" << i << "\">" << (pick(0, 1) ? "<Defroster x=\"1\"/>" : "")
            << point("Corner1") << point("Corner2") << "<Entity Name=\"T" << i
            << "\" ObjectName=\"Trigger/Trigger.zko\">" << point("Position")
            << "</Entity></Trigger>\n";
    out << "</Triggers>\n<SpawnPoints>\n";
    // The check points below take their names from these same points, so each name has a spawn
    // point to resolve to.
    const int spawns = pick(1, 4);
    static const char* const Classes[] = {"ChineseBarrack", "ChineseFactory", "RussianCC",
                                          "RussianBarrack", "ChineseTurret"};
    for (int i = 0; i < spawns; ++i) {
        out << "<SpawnPoint Name=\"SP" << i << "\"><Entity Name=\"SP" << i
            << "\" ObjectName=\"SpawnPoint/SpawnPoint.zko\">" << point("Position")
            << "<Rotation x=\"0\" y=\"" << pick(0, 359) << "\" z=\"0\"/></Entity>"
            << (pick(0, 3) == 0 ? "<CanRise x=\"1\"/>" : "");
        // About one point in three becomes a build place. It gets none to three classes, and the
        // same class can be drawn twice.
        if (pick(0, 2) == 0) {
            out << "<BuildPlacePoint>";
            for (int c = pick(0, 3); c > 0; --c)
                out << "<BuildingClass Class=\"" << Classes[pick(0, 4)] << "\"/>";
            // The name can be that of a group this mission doesn't have, for example G3 when two
            // groups are drawn. A build place keeps it as text, so it still has to come back
            // unchanged.
            if (pick(0, 1))
                out << "<GroupName id=\"G" << pick(0, 3) << "\"/>";
            out << "</BuildPlacePoint>";
        }
        out << "</SpawnPoint>\n";
    }
    out << "</SpawnPoints>\n<CheckPoints>\n";
    for (int i = 0; i < spawns; ++i)
        if (pick(0, 1))
            out << "<CheckPoint Name=\"SP" << i << "\"/>\n";
    out << "</CheckPoints>\n<Groups>\n";
    // At least one group is needed: with none, the group lambda below would draw from 0 to -1,
    // which the distribution doesn't allow.
    const int groups = pick(1, 4);
    for (int i = 0; i < groups; ++i)
        out << "<Group Name=\"G" << i << "\"><Number x=\"" << i << "\"/></Group>\n";
    const auto group = [&]() { return "G" + std::to_string(pick(0, groups - 1)); };
    const auto groupList = [&]() {
        // Each entry is drawn separately, so a list can name one group more than once. With two
        // groups, G1 followed by G1 is possible.
        std::string list = "<Groups>";
        for (int g = pick(1, groups); g > 0; --g)
            list += "<Group Name=\"" + group() + "\"/>";
        return list + "</Groups>";
    };
    out << "</Groups>\n<Events>\n";
    // The loop counts down, so three events are written as E3, E2, E1 and the order in the file is
    // not the order of the names.
    for (int i = pick(0, 6); i > 0; --i) {
        int type = pick(0, 7);
        if (type == 7)
            type = 8; // out of range: loads like type 0
        // Types 0, 1, 2 and the out-of-range 8 are written with a trigger. When there is none, the
        // event becomes type 5, which needs neither trigger nor group, and the draw from 0 to
        // triggers - 1 is never reached with an empty range.
        if ((type <= 2 || type > 6) && triggers == 0)
            type = 5;
        out << "<Event Name=\"E" << i << "\">";
        if (type == 3 || type == 4)
            out << groupList();
        else if (type <= 2 || type > 6)
            out << "<Group Name=\"" << (type == 2 ? "" : group()) << "\"/><Trigger Name=\"T"
                << pick(0, triggers - 1) << "\"/><UseTrigger x=\"" << pick(0, 1) << "\"/>";
        out << "<EventType x=\"" << type << "\"/><Function x=\"" << pick(-5, 50)
            << "\"/></Event>\n";
    }
    out << "</Events>\n<EventTimes>\n";
    // Periods run from 0 to 100 seconds in quarters, so they are exact both in binary and in the
    // printed text: 13 gives 3.25. Repeat numbers of -1 and 0 are included.
    for (int i = pick(0, 5); i > 0; --i)
        out << "<EventTime Name=\"ET" << i << "\"><TimeEvent x=\"" << pick(0, 400) / 4.0f
            << "\"/><RepeatNumber x=\"" << pick(-1, 4) << "\"/><Function x=\"" << pick(0, 30)
            << "\"/></EventTime>\n";
    out << "</EventTimes>\n<Actions>\n";
    static const char* const Sides[] = {"demons", "humans", "neutrals"};
    for (int i = pick(0, 6); i > 0; --i) {
        const int type = pick(0, 5);
        // One action in six gets an empty group name. Such actions are loaded and saved, but
        // RandomState leaves them switched off.
        out << "<Action Name=\"A" << i << "\"><Group Name=\"" << (pick(0, 5) ? group() : "")
            << "\"/><UseAttack x=\"" << pick(0, 1) << "\"/><ActionType x=\"" << type << "\"/>";
        // From here on an action gets the elements its type uses, in the same pairing as in
        // EveryElement: corners for 1 and 4, points for 2 and 5, a side for 3. Type 0 gets nothing
        // more.
        if (type == 1 || type == 4)
            out << point("Corner1") << point("Corner2");
        if (type == 2 || type == 5) {
            out << "<Points>";
            for (int p = pick(1, 5); p > 0; --p)
                out << point("Point");
            out << "</Points>";
        }
        if (type == 5)
            out << "<Cycled x=\"" << pick(0, 1) << "\"/>";
        if (type == 3)
            out << "<side CombatSide=\"" << Sides[pick(0, 2)] << "\"/><KillAll x=\"" << pick(0, 1)
                << "\"/>";
        out << "</Action>\n";
    }
    out << "</Actions>\n<DeadGroups>\n";
    for (int i = pick(0, 3); i > 0; --i)
        out << "<DeadGroup Name=\"DG" << i << "\">" << groupList() << "<Function x=\"" << pick(0, 9)
            << "\"/></DeadGroup>\n";
    out << "</DeadGroups>\n</Mission>\n";
    return out.str();
}

// Switches a random part of the loaded objects on, as a match under way has.
void RandomState(std::mt19937& random) {
    const auto pick = [&](int least, int most) {
        return std::uniform_int_distribution<int>(least, most)(random);
    };
    BLAI& ai = *g_pBLAI;
    for (BLEvent* event : ai.m_Events)
        if (pick(0, 1))
            event->SetActive(true);
    // One timer in three stays stopped. The others start up to 8 seconds back in steps of an
    // eighth: 13 gives -1.625. That can be more than the whole period, but no update runs between
    // here and the save, so nothing falls due.
    for (BLEventTime* timed : ai.m_EventTimes) {
        if (pick(0, 2) == 0)
            continue;
        timed->Start(pick(0, 1) == 0);
        // Part-way through its period (exact in binary, read back exactly).
        timed->m_fPeriodStart = -pick(0, 64) / 8.0f;
    }
    // The first draw is made for every action, whether or not it can be switched on; the second is
    // made just for those that are. Actions of type GoToArea are left off.
    for (BLAction* action : ai.m_Actions)
        // An action without a group comes back from a save switched off.
        if (pick(0, 1) && action->m_pGroup && action->m_iType != BLAction::GoToArea)
            action->SetActive(true, pick(0, 1) != 0);
    for (BLDeadGroup* watcher : ai.m_DeadGroups)
        watcher->m_bActive = pick(0, 1) != 0;
}

TEST_F(MissionRoundTripTest, SeededMissionsUnderWaySaveLoadSaveTheSameBytes) {
    constexpr unsigned Seeds = 40;
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // One generator serves both the mission and the state put on it later, so the seed in the
        // trace is enough to bring a failing case back.
        std::mt19937 random(seed);
        LoadEvery(RandomMission(random));
        // ASSERT ends the test at the first seed that fails, as the later steps build on the
        // earlier ones.
        ASSERT_EQ(MissionFatals(), std::vector<std::string>{});
        // The level form first: the file as the editor writes it.
        const std::string level = Save("level.xml", false);
        // The first save is the reference, not the random text. Once saved, the level form must be
        // stable through a further load and save.
        LoadEvery(level);
        ASSERT_EQ(Save("level2.xml", false), level);

        // The state is put on the objects from the reloaded level form, so the saved-game part
        // also starts from a file that the game wrote itself.
        RandomState(random);
        const std::string objects = Describe();
        const std::string first = Save("first.xml", true);
        LoadEverySaved(first);
        ASSERT_EQ(Describe(), objects);
        // Comparing the bytes also covers what Describe leaves out, such as how far each timer is
        // into its period.
        ASSERT_EQ(Save("second.xml", true), first);
        ASSERT_EQ(MissionFatals(), std::vector<std::string>{});
    }
}

} // namespace
