// The sandbox and test missions of "level00", "level77" and "level88".
#include <cfloat>

#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Simulation/Match/BL_Player.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Missions/BL_Mission00.h"
#include "Missions/BL_Mission77.h"
#include "Missions/BL_Mission88.h"
#include "Window/Window.h"

#include "AI/BL_Brain.h"

namespace {
namespace BLTestMissionsFile {

// Marker mode passed as the last argument of BLPlayer::GetGroup; mode 1 is the one the developer
// overlay labels ACTIVE.
constexpr int Controllable = 1;

// Without a game process the number is -1, which no player-numbered call here should take for
// player 0.
int HumansPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_iHumansPlayerNumber : -1;
}

int DemonsPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_iDemonsPlayerNumber : -1;
}

int Minerals(int playerNumber) {
    // Either a missing game process or an unknown number ends as a null player and shows as 0
    // minerals, so the Draw methods can call this unconditionally.
    const BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(playerNumber) : nullptr;
    return player ? player->GetMinerals() : 0;
}

void MarkObjectiveDone(int index) {
    BLObjectives::SetDone(index);
}

bool KeyDown(int virtualKey) {
    // The high bit says the key is down at this moment; the mask drops the low bit, which would
    // also report a press made since an earlier call.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

} // namespace BLTestMissionsFile
} // namespace

// ---- level00 ----

void BLMission00::Init() {
    using namespace BLTestMissionsFile;
    // A true result skips the whole set-up, so the group binding and both grants of 5000 are not
    // applied again on that path.
    if (PassStep("Start"))
        return;
    BLPlayer::GetGroup("H_01", 0, Controllable);
    BLPlayer::SetMainGroup("H_01", HumansPlayer());
    BLScript::ChangeMinerals(5000, HumansPlayer());
    BLScript::ChangeMinerals(5000, DemonsPlayer());
}

void BLMission00::OnEvent(int function) {
    using namespace BLTestMissionsFile;
    switch (function) {
    case 1:
        BLScript::GroupUnloadTransports("H_01");
        break;
    // Functions 2 and 3 share one objective, so whichever event fires first completes it.
    case 2:
    case 3:
        MarkObjectiveDone(m_nObjective1);
        break;
    default:
        break;
    }
}

void BLMission00::OnDeadGroup(int function) {
    if (function == 1)
        BLScript::ActivateCheckPoint("Center");
    else if (function == 2)
        BLScript::ActivateCheckPoint("Garage");
}

void BLMission00::Draw() {
    using namespace BLTestMissionsFile;
    // The base overlay returns early when it is switched off, but only from its own Draw; the
    // minerals row below is drawn either way.
    BLMission::Draw();
    Zelkor::ZK.Graphics.printf(500, 990, "Minerals = %i", Minerals(1));
}

// ---- level77 ----

void BLMission77::Init() {
    using namespace BLTestMissionsFile;
    BLPlayer::SetMainGroup("rus", HumansPlayer());
    BLPlayer::SetMainGroup("chi", DemonsPlayer());
    // Player -1 keeps the owner each group already has, so only the marker mode changes here.
    BLPlayer::GetGroup("rus", -1, Controllable);
    BLPlayer::GetGroup("chi", -1, Controllable);
}

// ---- level88 ----

BLMission88::BLMission88() {
    // The plain values go through RegisterVar, while the group pointer needs RegisterGroupPtr.
    // Each string repeats its member's name.
    RegisterVar("m_1_int", &m_1_int);
    RegisterVar("m_2_string", &m_2_string);
    RegisterVar("m_3_umax", &m_3_umax);
    RegisterGroupPtr("m_4_group", &m_4_group);
}

void BLMission88::Init() {
    using namespace BLTestMissionsFile;
    if (BLPlayer* computer = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr)
        if (computer->m_pBrain)
            computer->m_pBrain->SetEnable(false); // switches it on, first idle group included
    BLPlayer::GetGroup("Units", -1, Controllable);
    BLPlayer::GetGroup("ChineseBld", 1, Controllable);
    BLPlayer::SetMainGroup("Main_Russian", HumansPlayer());
    BLPlayer::SetMainGroup("Main_Chinese", DemonsPlayer());
    // Players 0 and 1 swap armies with the local side: on side 0 player 0 gets Main_Chinese and
    // player 1 Main_Russian, on any other side the reverse.
    if (BLScript::GetLocalPlayerCombatSide() != 0) {
        BLPlayer::GetGroup("Main_Russian", 0, Controllable);
        BLPlayer::GetGroup("Main_Chinese", 1, Controllable);
    } else {
        BLPlayer::GetGroup("Main_Chinese", 0, Controllable);
        BLPlayer::GetGroup("Main_Russian", 1, Controllable);
    }
    BLScript::ChangeMinerals(100000, DemonsPlayer());
    // This grant names player 0 by number, whichever side that player has.
    BLScript::ChangeMinerals(100000, 0);
    m_4_group = g_pBLAI ? g_pBLAI->FindGroup("Main_Russian") : nullptr;
    BLScript::EnableUpgrade(4);
}

void BLMission88::OnDeadGroup(int function) {
    if (function == 1)
        Lose();
}

void BLMission88::Draw() {
    using namespace BLTestMissionsFile;
    // The counter shows as M left it before this frame's press.
    m_bCounterShown = m_bShowCounter;
    BLMission::Draw();
    Zelkor::ZK.Graphics.printf(500, 990, "Minerals = %i", Minerals(0));

    // Holding K runs the test once: the first frame clears the guard, and it is set again only in
    // a frame that finds K up. Until then M is ignored too.
    if (m_bKeyGuard && KeyDown(KeyK)) {
        m_bKeyGuard = false;
        KeyTest();
    }
    if (m_bKeyGuard && KeyDown(KeyM))
        m_bShowCounter = !m_bShowCounter;
    if (!KeyDown(KeyK))
        m_bKeyGuard = true;
}

BLMissionHUD BLMission88::HUDShown() {
    // The HUD is built afresh on each call, so the counter disappears as soon as the flag copied
    // in Draw is false. The timer is a constant 120, not a countdown.
    BLMissionHUD shown;
    shown.ShowTimer(120.0f);
    if (m_bCounterShown)
        shown.ShowCounter(-1, 130, "HUDTxtGroups", false);
    return shown;
}

void BLMission88::KeyTest() {
    using namespace BLTestMissionsFile;
    constexpr unsigned TextColour = 0xFFC8FFC8u, Background = 0xC8000000u;
    constexpr int Portrait = 0x10000000;
    if (g_pMatchUI) {
        g_pMatchUI->ShowMissionMessage("Test message.", 10.0f, TextColour, Background, Portrait);
        g_pMatchUI->ShowMissionMessage("A longer test message:\nits second line,\nand its third.",
                                       8.0f, TextColour, Background, Portrait);
    }
    // The new objective's index goes straight into SetDone, giving one completed entry beside two
    // open ones, the last of them not primary.
    MarkObjectiveDone(BLScript::AddObjective("Level88Task01", true));
    BLScript::AddObjective("Level88Task02", true);
    BLScript::AddObjective("Level88Task03", false);
    // Off the terrain there is no point to strike.
    const D3DXVECTOR3 target = BLGameProcess::GroundPoint();
    // FLT_MAX in x marks a missing ground point. By now the messages and objectives have been
    // issued, so returning here leaves out only the air strike.
    if (target.x == FLT_MAX || !g_pBLAI || !g_pBLGameProcess)
        return;
    g_pBLAI->LaunchAirStrike(g_pBLGameProcess->GetPlayer(0), target, 1500.0f, 10);
}
