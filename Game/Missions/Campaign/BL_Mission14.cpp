// "level14": the mission's saved state, its set-up, the final phase (once)
// and the victory of every update.
#include "Missions/Campaign/BL_Mission14.h"

#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

constexpr int ChineseInfantry = 26;

} // namespace

BLMission14::BLMission14() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("m_iBaseCount", &m_iBaseCount);
    RegisterVar("m_nObj1", &m_nObj1);
    RegisterVar("m_nObj2", &m_nObj2);
    RegisterVar("b_factory", &b_factory);
    RegisterVar("b_1", &b_1);
    RegisterVar("b_vesk", &b_vesk);
    RegisterVar("b_vesk_d", &b_vesk_d);
    RegisterVar("b_b1_d", &b_b1_d);
    RegisterVar("b_b2_d", &b_b2_d);
    RegisterVar("b_b3_d", &b_b3_d);
    RegisterVar("b_b4_d", &b_b4_d);
    RegisterVar("b_b5_d", &b_b5_d);
    RegisterVar("b_cc_d", &b_cc_d);
}

void BLMission14::Init() {
    using namespace CampaignSteps;
    Bind("Vesk_factory", Locked);
    BLScript::GroupHold("Vesk_factory");
    Timer("ET_shields");
    BLScript::ActivateEvent("E_factory");
    if (BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(0) : nullptr)
        player->m_bUnitsMoveTogether = true;
    BLPlayer::SetMainGroup("MainRussian", HumansPlayer());
    BLPlayer::SetMainGroup("MainChinese", DemonsPlayer());
    Bind("MainRussian", Controllable, 0);
    Bind("MainChinese", Controllable, 1);
    Bind("RussianBase", Controllable, 0);
    for (const char* base : {"ChBase01", "ChBase02", "ChBase03"})
        Bind(base, Controllable, 1);
    for (const char* watcher : {"ChBase01", "ChBase02", "ChBase03", "RussianBase"})
        BLScript::ActivateDeadGroup(watcher);
    Bind("BMP01", Controllable, 0);
    BLScript::DisableComputerBrain(); // switches player 1's brain on
    BLScript::GroupPutIntoTransport("BMP01");
    BLScript::ActivateAction("BMP01", 1);
    Timer("Unloading");
    for (const char* action : {"Shershen", "Kolona01", "Infantry"})
        BLScript::ActivateAction(action, 1);
    Camera("Camera_Path01.xml");
    BLScript::ChangeMinerals(10000, DemonsPlayer());
    BLScript::ChangeMinerals(2000, HumansPlayer());
}

void BLMission14::Update() {
    if (b_1 && (b_vesk || b_factory))
        FinalPhase();
    if (b_b2_d && b_b3_d && b_b4_d && b_b5_d)
        Win();
}

// The three bases the first task asks for, one mark each in the order of
// their watchers (ChBase01, ChBase02, ChBase03): the barracks in the north,
// the command post in the middle, the factory in the south.
void BLMission14::MarkBases() {
    using namespace CampaignSteps;
    Mark(m_nObj1, 30000.0f, 600.0f, 50000.0f);
    Mark(m_nObj1, 27000.0f, 600.0f, 27000.0f);
    Mark(m_nObj1, 30000.0f, 600.0f, 14000.0f);
}

// The general's last positions come into play and his clones set out. The
// level holds "Vesk" empty, so its watcher fires at once and makes him.
void BLMission14::FinalPhase() {
    using namespace CampaignSteps;
    for (const char* group :
         {"Vesk_b_1", "Vesk_b_2", "Vesk_b_3", "Vesk_b_4", "Vesk_cc", "Vesk_PS", "Vesk"})
        Bind(group, Locked);
    for (const char* watcher : {"DG_b_1", "DG_b_2", "DG_b_3", "DG_b_4", "DG_cc_vesk", "DG_vesk"})
        BLScript::ActivateDeadGroup(watcher);
    Timer("ET_message_vesk");
    Timer("ET_clones");
    // The Chinese may train no more infantry.
    if (BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr) {
        chinese->m_UnitClasses[ChineseInfantry].IsEnabled = false;
        chinese->m_UnitClasses[ChineseInfantry].IsScriptOverlay = true;
    }
    b_1 = false;
    Clones("Vesk_clones", 5);
}
