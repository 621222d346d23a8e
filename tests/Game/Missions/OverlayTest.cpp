// The developer overlay of the mission objects, seen through a spy on the
// engine's built-in font: nothing until Ctrl+- with the cheat keys, then the
// tables at their places in their colours.
#include <gtest/gtest.h>

#include <cstdio>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Missions/MissionWorld.h"
#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/BL_Mission00.h"
#include "Presentation/Input/BL_Input.h"

namespace {

using MissionDoubles::Print;
using Zelkor::ZKGraphics;

// In the expected tables below, orange is the colour of rows set active and grey that of rows left
// inactive; grey also serves groups of mode 0.
const std::uint32_t White = ZKGraphics::MakeColor(255, 255, 255);
const std::uint32_t Grey = ZKGraphics::MakeColor(150, 150, 150);
const std::uint32_t Orange = ZKGraphics::MakeColor(255, 200, 0);

class OverlayTest : public MissionWorld::Fixture {
protected:
    // The Ctrl flag is held only around the key, so each call is one complete press and leaves no
    // modifier set for the next.
    void CtrlMinus() {
        Input.m_bCtrl = 1;
        Input.HandleKey(12);
        Input.m_bCtrl = 0;
    }
    // The units are null pointers, since a row shows only how many there are; code that looks into
    // a unit cannot be run on such a group. The mode is cast unchecked, so a value without a
    // label, such as 9, can be given too.
    BLGroup* Group(const std::string& name, int mode, int units) {
        auto* group = new BLGroup();
        group->m_sName = name;
        group->m_iMode = static_cast<BLOwnership>(mode);
        group->m_Units.resize(units, nullptr);
        AI->m_Groups.push_back(group);
        return group;
    }

    BLInput Input;
};

// Prints pile up from one Draw to the next, so they are cleared before the last press; otherwise
// the final check would still find those of the second draw.
TEST_F(OverlayTest, CtrlMinusNeedsTheCheatSwitch) {
    BLMission mission;
    g_GameSettings.DebugKeysEnabled = 0;
    CtrlMinus();
    mission.Draw();
    EXPECT_TRUE(MissionDoubles::Prints().empty());
    g_GameSettings.DebugKeysEnabled = 1;
    // This press must turn the overlay on, which also shows that the press made with the switch
    // off was dropped and not remembered: a remembered one would make this the second toggle and
    // leave nothing drawn.
    CtrlMinus();
    mission.Draw();
    EXPECT_FALSE(MissionDoubles::Prints().empty());
    MissionDoubles::Prints().clear();
    CtrlMinus(); // off again
    mission.Draw();
    EXPECT_TRUE(MissionDoubles::Prints().empty());
}

// An empty table takes 20 in height, so the headings of a column stand at 30, 50 and 70.
TEST_F(OverlayTest, WithNoObjectsTheTablesStartAtTheirTops) {
    BLMission mission;
    mission.ToggleDebugOverlay();
    mission.Draw();
    const std::vector<Print> expected = {
        {10, 30, White, "Groups (0):"},       {10, 50, White, "Dead Groups (0):"},
        {310, 30, White, "Events (0):"},      {310, 50, White, "Actions (0):"},
        {310, 70, White, "Time events (0):"}, {600, 30, White, "Mission process log:"},
    };
    // Comparing whole vectors also fixes the order and number of prints: the column at 10 first,
    // then the one at 310, then the log at 600.
    EXPECT_EQ(MissionDoubles::Prints(), expected);
}

TEST_F(OverlayTest, RowsShowModesStatesAndCounts) {
    const struct {
        int Mode;
        const char* Label;
        std::uint32_t Color;
    } modes[] = {
        {0, "  N_ACT ", Grey},
        {1, "  ACTIVE", ZKGraphics::MakeColor(0, 255, 0)},
        {2, "  N_CTRL", ZKGraphics::MakeColor(255, 255, 0)},
        {3, "  ENEMY ", ZKGraphics::MakeColor(255, 0, 0)},
        {4, "  ENE_NC", ZKGraphics::MakeColor(255, 0, 0)},
        {5, "  N_SEL ", White},
        {9, "", White}, // no label; the colour stays
    };
    // Each group gets a different size, mode + 1, so a count shown in the wrong row is noticed.
    // Mode 3 has 4 units and reads "ENEMY", "04", "G3"; mode 9 has 10.
    for (const auto& m : modes)
        Group("G" + std::to_string(m.Mode), m.Mode, m.Mode + 1);
    BLDeadGroup* watcher = new BLDeadGroup();
    watcher->m_sName = "DG_on";
    watcher->m_bActive = true;
    AI->m_DeadGroups.push_back(watcher);
    BLDeadGroup* off = new BLDeadGroup();
    off->m_sName = "DG_off";
    AI->m_DeadGroups.push_back(off);
    BLEvent* inside = new BLEvent();
    inside->m_sName = "E_in";
    inside->m_bActive = true;
    AI->m_Events.push_back(inside);
    BLEvent* other = new BLEvent();
    other->m_sName = "E_cam";
    other->m_iEventType = 5;
    AI->m_Events.push_back(other);
    // The attack flag is expected as "A+" and type 5 as "Go points".
    BLAction* action = new BLAction();
    action->m_sName = "A_go";
    action->m_bUseAttack = true;
    action->m_iType = 5;
    action->m_bActive = true;
    AI->m_Actions.push_back(action);
    // The time is padded to three digits and the repeat number to two: 30.0 gives "030" and 3
    // gives "03".
    BLEventTime* timed = new BLEventTime();
    timed->m_sName = "ET_wait";
    timed->m_fTimeEvent = 30.0f;
    timed->m_iRepeatNumber = 3;
    AI->m_EventTimes.push_back(timed);

    BLMission mission;
    mission.ToggleDebugOverlay();
    mission.Draw();
    std::vector<Print> expected = {{10, 30, White, "Groups (7):"}};
    // Rows begin 10 below their heading and are 10 apart, so the seven groups fill 40 to 100.
    long y = 40;
    for (const auto& m : modes) {
        char units[12];
        std::snprintf(units, sizeof units, "%02d", m.Mode + 1);
        expected.push_back(
            {20, y, m.Color, std::string(m.Label) + "  " + units + "  G" + std::to_string(m.Mode)});
        y += 10;
    }
    // A heading follows the one above it by 20 plus 10 for each row between: 30 + 20 + 7 * 10 =
    // 120 for the dead groups, 30 + 20 + 2 * 10 = 70 for the actions, and 70 + 20 + 10 = 100 for
    // the time events.
    const std::vector<Print> rest = {
        {10, 120, White, "Dead Groups (2):"},
        {20, 130, Orange, "   DG_on"},
        {20, 140, Grey, "   DG_off"},
        {310, 30, White, "Events (2):"},
        {320, 40, Orange, "   IN  E_in"},
        {320, 50, Grey, "   OUT E_cam"},
        {310, 70, White, "Actions (1):"},
        {320, 80, Orange, "   A+  Go points   A_go"},
        {310, 100, White, "Time events (1):"},
        {320, 110, Grey, "   030  03  ET_wait"},
        {600, 30, White, "Mission process log:"},
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(MissionDoubles::Prints(), expected);
}

// The overlay is not switched on here: this line belongs to the sandbox's own drawing.
TEST_F(OverlayTest, TheSandboxShowsTheComputersMinerals) {
    Process.GetPlayer(1)->SetMinerals(4321);
    BLMission00 mission;
    // Read before Draw, because the text is expected in whatever colour the graphics already hold.
    const std::uint32_t colour = Zelkor::ZK.Graphics.Color;
    mission.Draw();
    EXPECT_EQ(MissionDoubles::Prints(),
              (std::vector<Print>{{500, 990, colour, "Minerals = 4321"}}));
}

} // namespace
