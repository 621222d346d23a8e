// "level01": the mission's saved state, its set-up, the bunker checks (the
// first bunker taken, the gate's that start the Chinese assault), the defence
// countdown and the victory.
#include "Missions/Campaign/BL_Mission01.h"

#include <algorithm>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Units/Model/BL_Unit.h"

namespace {
namespace BLMission01File {

constexpr int Portrait = 0x10000000; // the first special portrait
constexpr int Locked = 0;

// The Russian unit classes the first level keeps from the player (sniper,
// angel, T690, TOS, Shershen, helicopter, Su, mine and every building but
// the command centre), and the upgrades it keeps back.
constexpr int LockedClasses[] = {1, 2, 8, 9, 10, 11, 14, 15, 19, 20, 21, 22, 23, 24};
constexpr int LockedUpgrades[] = {1, 2, 4, 5, 6, 7, 11, 12, 13, 14, 15};

void Bind(const std::string& group, int mode) {
    BLPlayer::GetGroup(group, -1, mode);
}

// The number of the player's units inside a bunker: a Chinese garrison holds
// the bunker for the other side and counts none. -1 when the building is
// missing or is no bunker.
int HeldCount(const std::string& name) {
    BLUnit* building = g_pBLAI ? g_pBLAI->FindBuildingByName(name) : nullptr;
    if (!building || building->m_iUnitKind != BLUnitKind::Bunker)
        return -1;
    const std::vector<BLUnit*>* inside = building->GetLoadedUnits();
    if (!inside)
        return 0;
    const int russian = CampaignSteps::HumansPlayer();
    return static_cast<int>(
        std::count_if(inside->begin(), inside->end(),
                      [russian](const BLUnit* u) { return u && u->m_iPlayer == russian; }));
}

} // namespace BLMission01File
} // namespace

BLMission01::BLMission01() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("m_pShowTimer", &m_pShowTimer);
    RegisterVar("m_pBeginAttack", &m_pBeginAttack);
    RegisterVar("m_pNeedSU", &m_pNeedSU);
    RegisterVar("m_pNeedMessage", &m_pNeedMessage);
    RegisterVar("b_base", &b_base);
    RegisterVar("b_base_1", &b_base_1);
    RegisterVar("b_ivan", &b_ivan);
    RegisterVar("b_syob", &b_syob);
    int* objectives[] = {&m_nObj1, &m_nObj2, &m_nObj3,  &m_nObj4,  &m_nObj5,  &m_nObj6, &m_nObj7,
                         &m_nObj8, &m_nObj9, &m_nObj10, &m_nObj11, &m_nObj12, &m_nObj13};
    for (int i = 0; i < 13; ++i)
        RegisterVar("m_nObj" + std::to_string(i + 1), objectives[i]);
    RegisterVar("m_nFinalObj", &m_nFinalObj);
}

void BLMission01::Init() {
    using namespace BLMission01File;
    if (PassStep("Start")) {
        m_pGroup1 = g_pBLAI ? g_pBLAI->FindGroup("H_01") : nullptr;
        return;
    }
    m_pGroup1 = BLPlayer::GetGroup("Main_Russian", -1, Locked);
    BLPlayer::SetMainGroup("Main_Russian",
                           g_pBLGameProcess ? g_pBLGameProcess->m_iHumansPlayerNumber : 0);

    Bind("Rus_lab", Locked);
    BLScript::ActivateDeadGroup("DG_ivan_main");
    Bind("Ivan_main", Locked);
    Bind("Group_01", Locked);
    Bind("Base_Defense", Locked);
    BLScript::GroupHold("Base_Defense");
    Bind("Tutor_Defense", Locked);
    BLScript::GroupHold("Tutor_Defense");
    for (const char* group : {"T690", "Base", "T690_On_Exp", "BMP", "Patrol", "FriendlyT690"})
        Bind(group, Locked);
    BLScript::GroupHold("FriendlyT690");

    BLScript::ActivateEvent("SelHero");
    for (const char* group : {"Ivan", "Professor", "DvaKlouna", "Tank"})
        Bind(group, Locked);

    m_nObj7 = BLScript::AddObjective("Level01Task07", "Level01Msg40", true);
    m_nFinalObj = BLScript::AddObjective("Level01Task14", true);

    BLScript::GroupAttackPoint("Ivan", D3DXVECTOR3(63836.0f, 228.0f, 49647.0f), false);
    BLScript::GroupAttackPoint("Professor", D3DXVECTOR3(63440.0f, 264.0f, 49983.0f), false);
    if (g_pAppShell)
        g_pAppShell->StartCameraPath(g_GameSettings.LevelDir + "Camera_Path_0.xml");
    for (const char* timer : {"End_C_Move", "Speaking_1_0", "Speaking_1_1", "Speaking_1_2",
                              "Speaking_1_3", "Speaking_1_4"})
        BLScript::StartEventTime(timer, false);

    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(0) : nullptr;
    if (!player)
        return;
    for (int type : LockedUpgrades)
        player->m_Upgrades[type].IsEnabled = false;
    for (int type : LockedClasses) {
        player->m_UnitClasses[type].IsEnabled = false;
        player->m_UnitClasses[type].IsScriptOverlay = true;
    }
}

void BLMission01::Update() {
    using namespace BLMission01File;
    BLMission::Update();
    // "Займите бункер: выберите отряд и щёлкните по бункеру": any squad of
    // the player's in the marked bunker does it, not only the one framed
    // before (the task's own event waits for that one).
    if (BLEvent* taken = g_pBLAI ? g_pBLAI->FindEvent("Freeze") : nullptr;
        taken && taken->m_bActive && !taken->m_bPending && HeldCount("Bunk02") > 0)
        taken->m_bPending = true;
    // "Займите оба бункера у ворот базы": the player's men in both gate
    // bunkers, two in each, complete the task and bring the assault.
    if (!m_pBeginAttack || HeldCount("Bunker_03") < 2 || HeldCount("Bunker_02") < 2)
        return;
    Bind("Chi_tigers_1", Locked);
    BLScript::GroupAttackPoint("Chi_tigers_1", D3DXVECTOR3(59000.0f, 680.0f, 21000.0f), false);
    BLScript::StartEventTime("ET_polamali", false);
    BLScript::ShowTextLineByKey("Level01Msg20", Portrait);
    m_nObj3 = BLScript::AddObjective("Level01Task03", "Level01Msg20", true);
    CampaignSteps::Done(m_nObj8);
    m_pShowTimer = true;
    BLScript::StartEventTime("AttackWave", false);
    BLScript::StartEventTime("BgnAttackWaveLeft", false);
    if (BLGroup* kenny = g_pBLAI ? g_pBLAI->FindGroup("TheyKilledKenny") : nullptr)
        kenny->ResetMode();
    BLScript::ActivateAction("FriendlyBMP", 0);
    BLScript::ActivateEvent("FriendlyBMP");
    for (const char* timer : {"Defense_Timer", "Ch_Army_Attack", "ChAssaultGroup"})
        BLScript::StartEventTime(timer, false);
    m_pBeginAttack = false;
}

float BLMission01::DefenseSecondsLeft() const {
    return CampaignSteps::SecondsLeft("Defense_Timer");
}

BLMissionHUD BLMission01::HUDShown() {
    BLMissionHUD shown;
    if (m_pShowTimer)
        shown.ShowTimer(DefenseSecondsLeft());
    return shown;
}

void BLMission01::Win() {
    CampaignSteps::Done(m_nFinalObj);
    BLMission::Win();
}
