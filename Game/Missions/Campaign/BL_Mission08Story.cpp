// "level08"'s story: what each numbered event, dead-group watcher and timed
// event of the level does, and the portals that guard the laboratories.
// Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission08.h"

#include "AI/BL_Brain.h"
#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Missions/Campaign/BL_Mission07Steps.h"
#include "System/Win32.h"

namespace {

// Each of the three callbacks switches on a number and runs a short list of script calls. The
// handlers influence each other through mission flags: dead groups 3, 5, 7 and 8 record lost power
// and destroyed laboratories, timed event 2 records the satellite, and other handlers read these
// flags to keep portals shut, skip the shields or drop a message. Control also runs forward in
// chains, because many cases start further timed events by name or with a delay in seconds. The
// small helpers and tables at the top hold the fixed arguments, so the cases stay short.
void StartMissionTimer(const std::string& name, float seconds) {
    if (g_pBLAI)
        g_pBLAI->StartMissionTimer(name, seconds);
}

// Takes map x and z without a height. The last two arguments are the same for every signal sent
// through here, so a change affects all of the level's markers.
void Marker(int kind, float x, float z) {
    BLScript::MinimapSignal(kind, x, z, 18.0f, 0.3f);
}

// Shows a circle of radius 6000 for 10 seconds. Places closer together than 12000 therefore
// overlap.
void Reveal(float x, float z) {
    BLScript::AddVisibleArea(x, z, 6000.0f, 10.0f);
}

// The tables below fill this by position, so the field order must not change. In {4, 10000, 9500,
// 28738, 0, 3000} the first number is the kind, the next three the place, then direction 0 and
// spread 3000.
struct Portal {
    int Kind;
    float X, Y, Z, Direction, Spread;
};

void Open(const Portal& portal) {
    using namespace CampaignSteps;
    TimeGhost(portal.Kind, portal.X, portal.Y, portal.Z, portal.Direction, portal.Spread);
}

// The two portals of each laboratory, in the order they open.
const Portal LaboratoryPortals[3][2] = {
    {{3, 31171.0f, 6860.0f, 52738.0f, 0.0f, 0.0f}, {4, 10000.0f, 9500.0f, 28738.0f, 0.0f, 3000.0f}},
    {{3, 67171.0f, 6860.0f, 54738.0f, 0.0f, 0.0f}, {4, 12271.0f, 9500.0f, 33738.0f, 0.0f, 3000.0f}},
    {{4, 12271.0f, 9500.0f, 30738.0f, 0.0f, 3000.0f}, {3, 51071.0f, 6860.0f, 33573.0f, 0.0f, 0.0f}},
};

// Before the transport objective: one of these, at random.
const Portal RoadPortals[3] = {{3, 38071.0f, 6360.0f, 8738.0f, 0.0f, 0.0f},
                               {3, 38071.0f, 6360.0f, 11038.0f, 180.0f, 0.0f},
                               {3, 43071.0f, 6360.0f, 10038.0f, 90.0f, 0.0f}};
// After it: all of these.
const Portal LatePortals[3] = {{3, 38071.0f, 6860.0f, 8738.0f, 0.0f, 0.0f},
                               {3, 6771.0f, 7360.0f, 31738.0f, 0.0f, 0.0f},
                               {4, 10771.0f, 7360.0f, 28738.0f, 0.0f, 3000.0f}};

} // namespace

// Speaks at most once for each time m_bGhostWarning is set, since it clears the flag itself. The
// laboratories and the late portals share that flag, so whichever opens first gives the warning
// and the other stays silent.
void BLMission08::PortalWarning() {
    using namespace CampaignSteps;
    if (!m_bGhostWarning)
        return;
    Line("Level07Msg15", IvanPortrait);
    m_bGhostWarning = false;
}

// Portals keep opening around a laboratory until it is destroyed.
void BLMission08::LaboratoryGhosts(int laboratory) {
    using namespace CampaignSteps;
    // Rebuilt from the flags on each call, so a laboratory lost since the last call is noticed.
    // The order must match the rows of LaboratoryPortals.
    const bool destroyed[] = {b_lab_1d, b_lab_2d, b_lab_3d};
    // The laboratory number must be 1 to 3, as nothing checks it before it becomes an index.
    // Laboratory 3 reads element 2.
    if (destroyed[laboratory - 1])
        return;
    for (const Portal& portal : LaboratoryPortals[laboratory - 1])
        Open(portal);
    PortalWarning();
    // Starts "ET_info" only while the satellite timed event has not run. Clearing b_info keeps
    // later portal openings from starting it again.
    if (b_info && !b_satellite) {
        Timer("ET_info");
        b_info = false;
    }
}

void BLMission08::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        WatchOff("DG_blockpost_1");
        // The base is locked and told to hold here. Control over it comes only with timed event 1,
        // which binds it again as Controllable.
        Bind("Hidden_base", Locked);
        BLScript::GroupHold("Hidden_base");
        Bind("Hidden_base_comm", Locked);
        Bind("Chi_pvo", Locked);
        BLScript::GroupHold("Chi_pvo");
        Move("Main_Russian", 7671.0f, 7360.0f, 29738.0f);
        Timer("ETF_satellite");
        Timer("ETF_control");
        Bind("Chi_inf_pvo", Locked);
        BLScript::GroupHold("Chi_inf_pvo");
        // The force stands at the hidden base: it is found.
        Done(m_nObj2);
        break;
    case 2:
        if (!b_b_kill) {
            // The remainder picks index 0, 1 or 2, so the divisor must stay equal to the size of
            // RoadPortals. A roll of 7 gives 1, the portal at z 11038.
            Open(RoadPortals[Platform::WinRand() % 3]);
        } else {
            for (const Portal& portal : LatePortals)
                Open(portal);
            // Only this branch warns. The single road portal above opens without a word and leaves
            // the warning unspent.
            PortalWarning();
        }
        break;
    case 3:
    case 4:
    case 5:
        // Events 3, 4 and 5 become laboratories 1, 2 and 3, which keeps the argument in the range
        // LaboratoryGhosts needs.
        LaboratoryGhosts(function - 2);
        break;
    case 6:
        Marker(12, 39045.0f, 11011.0f);
        Line("Level07Msg01", IvanPortrait);
        Timer("ET_60_d");
        break;
    case 7:
        Reset("Transport_1");
        Line("Level07Msg14", SecondSpecial);
        StartMissionTimer("TimerProc07_3", 5.0f);
        break;
    default:
        break;
    }
}

// The laboratories do not have consecutive numbers: 5, 7 and 8 stand for laboratories 1, 2 and 3,
// while 6 in between loses the mission.
void BLMission08::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        BLScript::ActivateAction("A_patrol_1", 1);
        BLScript::ActivateAction("A_patrol_3", 1);
        Timer("ETF_blockpost");
        break;
    case 2:
        Line("Level07Msg18", SecondSpecial);
        Done(m_nObj4);
        Timer("ET_pp_sys");
        // Timed event 16 makes the same call, so the fifth objective can be reached by two routes.
        ObjectiveFive();
        break;
    case 3:
        Done(m_nObj5);
        // Timed event 7 reads this flag. Once it is set, neither the shields nor the 5000 minerals
        // that go with them are given.
        b_no_energy = true;
        Line("Level07Msg16", IvanPortrait);
        Timer("ET_remains");
        break;
    case 5:
        // Read by LaboratoryGhosts, which opens no more portals for this laboratory from now on.
        b_lab_1d = true;
        break;
    case 6:
        Lose();
        break;
    case 7:
        b_lab_2d = true;
        break;
    case 8:
        b_lab_3d = true;
        break;
    default:
        break;
    }
}

void BLMission08::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        BLScript::SetUpgradeFlag(15, false);
        Done(m_nObj6);
        b_command = false;
        Bind("Hidden_base", Controllable);
        Move("Main_Russian", 9571.0f, 7360.0f, 29538.0f);
        Line("Level07Msg12", ProfessorPortrait);
        Camera("Camera_Path_Base.xml");
        Timer("ETF_cam_base_2");
        // Three places are revealed one after another, each with a marker just beside the centre
        // of its circle. A moved place needs both calls changed.
        Reveal(32000.0f, 56000.0f);
        Marker(12, 32045.0f, 56011.0f);
        Reveal(48000.0f, 38000.0f);
        Marker(12, 48045.0f, 38011.0f);
        Reveal(64000.0f, 58000.0f);
        Marker(12, 64045.0f, 58011.0f);
        Timer("ET_shields");
        BLScript::ChangeMinerals(5000, HumansPlayer());
        break;
    case 2:
        // From here on LaboratoryGhosts no longer starts "ET_info", even if b_info is still set.
        b_satellite = true;
        StartMissionTimer("TimerProc07_4", 120.0f);
        break;
    case 3:
        Line("Level07Msg10", IvanPortrait);
        // With radius 6000 the three circles overlap into one strip along z 12000, from x 19000
        // (25000 - 6000) to x 44000 (38000 + 6000).
        for (float x : {38000.0f, 25000.0f, 29000.0f})
            Reveal(x, 12000.0f);
        Camera("Camera_Path_Post_1.xml");
        Marker(25, 11400.0f, 28000.0f);
        break;
    case 4:
        LineColoured("Level07Msg13", 0xffc8ffc8u, 0xc8000000u, IvanPortrait);
        StartMissionTimer("TimerProc07_1", 4.0f);
        // The base joins the player's force.
        Join(m_pGroup2, m_pGroup1, "Main_Russian", "Hidden_base");
        Bind("Chi_inf_pvo", Locked);
        break;
    case 5:
        for (const char* event : {"E_60", "E_60_lab_1", "E_60_lab_2", "E_60_lab_3", "E_power"})
            BLScript::ActivateEvent(event);
        break;
    case 7:
        // The money belongs to the shields: if dead group 3 came first, the computer player gets
        // neither.
        if (!b_no_energy) {
            RaiseShields();
            BLScript::ChangeMinerals(5000, DemonsPlayer());
        }
        break;
    case 8:
        BLScript::ActivateAction("A_escape", 1);
        break;
    case 9:
        // The Chinese computer player starts.
        if (BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr)
            if (chinese->m_pBrain) {
                chinese->m_pBrain->SetEnable(false);
                chinese->m_pBrain->SetUnitClassFlags();
            }
        Bind("Chi_base", Locked);
        break;
    case 10:
        // The message is dropped once LaboratoryGhosts has cleared b_info. Timed event 11 has the
        // same condition.
        if (b_info)
            Line("Level07Msg17", SecondSpecial);
        break;
    case 11:
        if (b_info)
            Line("Level07Msg09", SecondSpecial);
        break;
    case 12:
        Hint("Level07Msg19");
        BLScript::ChangeMinerals(5000, HumansPlayer());
        Timer("ET_pp");
        break;
    case 13:
        Lose();
        break;
    case 14:
        Line("Level07Msg22", ProfessorPortrait);
        StartMissionTimer("TimerProc07_2", 7.0f);
        break;
    case 15:
        Line("Level07Msg21", IvanPortrait);
        break;
    case 16:
        ObjectiveFive();
        Bind("Transport_2", Locked);
        BLScript::ActivateDeadGroup("DG_transport_2");
        break;
    case 17:
        BLScript::ActivateAction("A_army_2", 1);
        BLScript::ActivateAction("A_army_3", 1);
        break;
    default:
        break;
    }
}
