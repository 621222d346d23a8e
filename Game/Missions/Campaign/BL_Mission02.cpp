// "level02": the mission's saved state, its set-up, and the checks of every
// update: the factory and village captures, the build tasks and the Chinese
// production loop.
#include "Missions/Campaign/BL_Mission02.h"

#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

// Unit class numbers: the Russian ones are counted by Update, the Chinese ones ordered by
// ChineseProduction.
constexpr int RussianInfantry = 0, RussianBMP = 7, RussianPS = 22;
constexpr int ChineseInfantry = 26, ChineseGrenade = 27, ChineseWhitetiger = 33;

} // namespace

// Registers the members by name and address, so a new member that must be saved needs its own line
// here.
BLMission02::BLMission02() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    int* objectives[] = {&m_nObj1, &m_nObj2, &m_nObj3, &m_nObj4, &m_nObj5,
                         &m_nObj6, &m_nObj7, &m_nObj8, &m_nObj9};
    // Index 0 pairs "m_nObj1" with &m_nObj1, and so on to 9. The array must stay in numeric order,
    // and a tenth objective needs the bound raised as well.
    for (int i = 0; i < 9; ++i)
        RegisterVar("m_nObj" + std::to_string(i + 1), objectives[i]);
    RegisterVar("m_pConq_zavod", &m_pConq_zavod);
    RegisterVar("m_pTaskBuildInfantry", &m_pTaskBuildInfantry);
    RegisterVar("m_pTaskBuildBMP", &m_pTaskBuildBMP);
    RegisterVar("m_pTaskBuildPS", &m_pTaskBuildPS);
    RegisterVar("m_pConqVillage", &m_pConqVillage);
}

void BLMission02::Init() {
    using namespace CampaignSteps;
    BLPlayer::SetMainGroup("Main_Russian", HumansPlayer());
    BLPlayer::SetMainGroup("Main_Chinese", DemonsPlayer());
    Bind("Main_Chinese", Controllable, 1);
    Bind("Cycled", Controllable, 1);
    BLScript::ChangeMinerals(1800, HumansPlayer());
    BLScript::ChangeMinerals(1200, 1);
    LockClasses({23});
    // The carriers' groups are locked and boarded before the "Loading" timer starts the landing;
    // OnTimer unloads them in case 2 and hands them over in case 4.
    Bind("BTR1", Locked, 0);
    BLScript::GroupPutIntoTransport("BTR1");
    Bind("BTR2", Locked, 0);
    BLScript::GroupPutIntoTransport("BTR2");
    Timer("Loading");
    Camera("Camera_Path_0.xml");
    LockUpgrades({5, 6, 7, 12, 13, 11, 15});
    LockClasses({1, 2, 8, 10, 11, 14, 15, 23});
}

// Polls the tasks that OnTimer has armed. A block clears its flag when it pays out, so the reward
// comes once; left set, the factory's 3000 minerals would be paid on each update.
void BLMission02::Update() {
    using namespace CampaignSteps;
    BLMission::Update();
    if (m_pConq_zavod && SideOf("Zavod") == 1) {
        Hint("Level02Msg15");
        BLScript::ChangeMinerals(3000, HumansPlayer());
        m_pConq_zavod = false;
        Done(m_nObj5);
    }
    if (m_pTaskBuildInfantry &&
        BLScript::GroupGetUnitCountByUnitClass("Main_Russian", RussianInfantry) >= 1) {
        InfantryReward();
        m_pTaskBuildInfantry = false;
    }
    if (m_pTaskBuildBMP &&
        BLScript::GroupGetUnitCountByUnitClass("Main_Russian", RussianBMP) >= 1) {
        CarrierReward();
        m_pTaskBuildBMP = false;
    }
    // Counted in "Base", while infantry and carriers are counted in "Main_Russian".
    if (m_pTaskBuildPS && BLScript::GroupGetUnitCountByUnitClass("Base", RussianPS) >= 1) {
        Hint("Level02Msg21");
        Done(m_nObj2);
        Timer("TaskInfantries");
        AttackMove("AttackAfterEP", 6722.0f, 600.0f, 32667.0f);
        m_pTaskBuildPS = false;
    }
    // The four bunkers must be held at the same moment; one taken and lost again does not count.
    if (m_pConqVillage && SideOf("BunkerV01") == 1 && SideOf("BunkerV02") == 1 &&
        SideOf("BunkerV03") == 1 && SideOf("BunkerV04") == 1) {
        Line("Level02Msg23", SecondSpecial);
        Done(m_nObj8);
        Timer("Kolona_msg");
        m_pConqVillage = false;
    }
    ChineseProduction();
}

// Never disarmed: while player 1 is rich, "Cycled" is ordered ten more units
// on every update; whenever it has eight or more, it is sent to attack.
void BLMission02::ChineseProduction() {
    using namespace CampaignSteps;
    BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
    // With 2600 minerals and nothing spent by the orders, 500 is taken and 2100 stays, so the next
    // update orders nothing. With under 500 left, the charge is skipped and the balance cannot go
    // below zero.
    if (chinese && chinese->GetMinerals() > 2500) {
        BLScript::OrderUnit(3, "Barrack", ChineseInfantry, "Cycled");
        BLScript::OrderUnit(1, "Factory", ChineseWhitetiger, "Cycled");
        BLScript::OrderUnit(4, "Barrack", ChineseInfantry, "Cycled");
        BLScript::OrderUnit(2, "Barrack", ChineseGrenade, "Cycled");
        // The orders may have spent part of it.
        if (chinese->GetMinerals() >= 500)
            chinese->SubMinerals(500);
    }
    if (BLScript::GetGroupUnitsNumber("Cycled") > 7)
        AttackMove("Cycled", 10971.0f, 1816.0f, 34866.0f);
}

// Called by Update or by OnTimer case 10, whichever comes first. It leaves m_pTaskBuildInfantry
// alone, so the caller must clear it.
void BLMission02::InfantryReward() {
    using namespace CampaignSteps;
    Hint("Level02Msg10");
    Done(m_nObj3);
    Timer("TaskBMP");
    BLScript::ActivateEvent("ActivateBridge");
}

// Has the same two kinds of caller, with OnTimer case 11, and the caller clears m_pTaskBuildBMP.
// The main group is bound after the join, so the binding covers its new membership.
void BLMission02::CarrierReward() {
    using namespace CampaignSteps;
    Hint("Level02Msg12");
    Done(m_nObj4);
    Timer("Laboratory");
    Join(m_pGroup1, m_pGroup2, "Main_Russian", "BTR1");
    Bind("Main_Russian", Controllable, 0);
}
