// "level08": the mission's saved state and mission timers, its set-up, the
// shields raised again after a load, the checks of every update (victory, the
// hero, the Chinese armies), the shields and the objective of the power
// installation, and the four mission-timer procedures.
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Missions/Campaign/BL_Mission08.h"

#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Missions/Campaign/BL_Mission07Steps.h"

namespace {

constexpr int RussianIvan = 4;

BLMission08* Running() {
    return dynamic_cast<BLMission08*>(g_pBLMission);
}

namespace BLMission08File {

void Marker(int kind, float x, float z) {
    BLScript::MinimapSignal(kind, x, z, 18.0f, 0.3f);
}

} // namespace BLMission08File

} // namespace

BLMission08::BLMission08() {
    if (g_pBLAI) {
        g_pBLAI->SetMissionTimerFunction("TimerProc07_1", TimerProc1);
        g_pBLAI->SetMissionTimerFunction("TimerProc07_2", TimerProc2);
        g_pBLAI->SetMissionTimerFunction("TimerProc07_3", TimerProc3);
        g_pBLAI->SetMissionTimerFunction("TimerProc07_4", TimerProc4);
    }
    int* objectives[] = {&m_nObj1, &m_nObj2, &m_nObj3, &m_nObj4, &m_nObj5, &m_nObj6};
    for (int i = 0; i < 6; ++i)
        RegisterVar("m_nObj" + std::to_string(i + 1), objectives[i]);
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("b_b_kill", &b_b_kill);
    RegisterVar("b_command", &b_command);
    RegisterVar("b_no_energy", &b_no_energy);
    RegisterVar("b_lab_1d", &b_lab_1d);
    RegisterVar("b_lab_2d", &b_lab_2d);
    RegisterVar("b_lab_3d", &b_lab_3d);
    RegisterVar("b_satellite", &b_satellite);
    RegisterVar("b_info", &b_info);
    RegisterVar("b_chi_army", &b_chi_army);
    RegisterVar("b_chi_army_1", &b_chi_army_1);
}

void BLMission08::Init() {
    using namespace CampaignSteps;
    BLScript::SetUpgradeFlag(11, false);
    BLScript::ChangeMinerals(18500, DemonsPlayer());
    BLScript::AddVisibleArea(49900.0f, 56300.0f, 14000.0f, -1.0f);
    BLPlayer::SetMainGroup("Main_Russian", HumansPlayer());
    Bind("Main_Russian", Controllable, 0);
    Move("Main_Russian", 10800.0f, 1200.0f, 4455.0f);
    BLPlayer::SetMainGroup("Main_Chinese", DemonsPlayer());
    Bind("Main_Chinese", Locked, 1);
    for (const char* post : {"Blockpost_1", "Blockpost_2", "Blockpost_3"})
        Bind(post, Locked);
    for (int lab = 1; lab <= 3; ++lab) {
        Bind("Chi_lab_" + std::to_string(lab), Locked);
        BLScript::ActivateDeadGroup("DG_laboratory_" + std::to_string(lab));
    }
    BLScript::ActivateEvent("E_hidden");
    BLScript::ActivateDeadGroup("DG_blockpost_1");
    BLScript::ActivateDeadGroup("DG_loose");
    BLScript::ActivateAction("A_patrol_2", 1);
    Line("Level07Msg02", IvanPortrait);
    m_nObj2 = ObjectiveWith("Level07Task02", "Level07_Descrip2", true);
    MarkHiddenBase(m_nObj2);
    Camera("Camera_Path_Start.xml");
    Timer("ET_60_re");
    BLScript::ActivateEvent("E_60_1");
    m_nObj6 = ObjectiveWith("Level01Task07", "Level01Msg40", true);
    MarkHiddenBase(m_nObj6);
}

// The hidden base north of the landing, where the force is led: the square of
// E_hidden holds it.
void BLMission08::MarkHiddenBase(int objective) {
    CampaignSteps::Mark(objective, 10000.0f, 0.0f, 29900.0f);
}

// The shields are effects, not saved: a loaded game raises them again while
// the power installation stands. The Chinese side was paid for them when
// they rose first; a load does not pay it again.
void BLMission08::OnStart() {
    if (!b_no_energy)
        RaiseShields();
}

void BLMission08::RaiseShields() {
    if (!g_pEffectSpawner)
        return;
    const struct {
        float X, Y, Z, Width;
    } shields[] = {{32000.0f, 6200.0f, 55000.0f, 4000.0f},
                   {64000.0f, 6200.0f, 58000.0f, 3000.0f},
                   {48000.0f, 5100.0f, 37000.0f, 4000.0f}};
    for (const auto& shield : shields)
        g_pEffectSpawner->SpawnProtectionShield(D3DXVECTOR3(shield.X, shield.Y, shield.Z),
                                                shield.Width, 2000.0f, 12.0f, 1, true);
}

void BLMission08::Update() {
    using namespace CampaignSteps;
    BLMission::Update();
    // Repeats on every update; only the first end of the match counts.
    if (b_lab_1d && b_lab_2d && b_lab_3d) {
        Win();
        Done(m_nObj3);
    }
    if (BLScript::GroupGetUnitCountByUnitClass("Main_Russian", RussianIvan) == 0 && b_command) {
        b_command = false;
        Timer("ET_ivan_dead");
        Hint("Level07Msg20");
    }
    if (b_lab_3d && b_chi_army) {
        ChineseArmy("A_army");
        b_chi_army = false;
    }
    if (b_lab_1d && b_chi_army_1) {
        ChineseArmy("A_army_1");
        b_chi_army_1 = false;
    }
}

void BLMission08::ChineseArmy(const char* action) {
    using namespace CampaignSteps;
    Line("Level07Msg24", SecondSpecial);
    BLMission08File::Marker(4, 50045.0f, 73011.0f);
    BLScript::ActivateAction(action, 1);
    Timer("ET_army_re");
}

// Given once, by whichever of its three callers comes first.
void BLMission08::ObjectiveFive() {
    using namespace CampaignSteps;
    if (m_nObj5 >= 0)
        return;
    Line("Level07Msg09", SecondSpecial);
    m_nObj5 = ObjectiveWith("Level07Task05", "Level07_Descrip5", true);
    BLScript::AddVisibleArea(25000.0f, 68000.0f, 6000.0f, 10.0f);
    BLMission08File::Marker(12, 24045.0f, 68011.0f);
    Mark(m_nObj5, 24045.0f, 0.0f, 68011.0f);
}

void BLMission08::TimerProc1() {
    if (BLMission08* mission = Running())
        mission->MissionTimer1();
}
void BLMission08::TimerProc2() {
    if (BLMission08* mission = Running())
        mission->MissionTimer2();
}
void BLMission08::TimerProc3() {
    if (BLMission08* mission = Running())
        mission->ObjectiveFive();
}
void BLMission08::TimerProc4() {
    if (BLMission08* mission = Running())
        mission->MissionTimer4();
}

void BLMission08::MissionTimer1() {
    using namespace CampaignSteps;
    Line("Level07Msg05", ProfessorPortrait);
    Timer("ET_ok");
}

void BLMission08::MissionTimer2() {
    using namespace CampaignSteps;
    Line("Level07Msg06", ProfessorPortrait);
    m_nObj3 = ObjectiveWith("Level07Task03", "Level07_Descrip3", true);
    // The three laboratories to destroy.
    Mark(m_nObj3, 32000.0f, 0.0f, 56000.0f);
    Mark(m_nObj3, 64000.0f, 0.0f, 58000.0f);
    Mark(m_nObj3, 48000.0f, 0.0f, 38000.0f);
    Timer("ET_glai");
    Timer("ET_ok_1");
}

// The transport column tries to escape: the secondary objective.
void BLMission08::MissionTimer4() {
    using namespace CampaignSteps;
    Bind("Transport_1", Locked);
    Line("Level07Msg08", SecondSpecial);
    m_nObj4 = ObjectiveWith("Level07Task04", "Level07_Descrip4", false);
    b_b_kill = true;
    BLScript::ActivateDeadGroup("DG_transport_1");
    BLScript::ActivateEvent("E_escape");
    const float route[][2] = {{40000, 38000}, {37000, 40000}, {33000, 43000}, {29000, 50000},
                              {30000, 60000}, {32000, 70000}, {45000, 34000}};
    for (const auto& point : route)
        BLScript::AddVisibleArea(point[0], point[1], 6000.0f, 40.0f);
    BLMission08File::Marker(12, 45000.0f, 34000.0f);
    Timer("ET_escape");
    if (b_info) {
        Bind("Transport_2", Locked);
        BLScript::ActivateDeadGroup("DG_transport_2");
    }
}
