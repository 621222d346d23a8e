// "level14"'s story: what each numbered event, dead-group watcher and timed
// event of the level does, with the base counter, the shields, the clone
// waves and the general's return. Numbers the level does not use do nothing.
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Missions/Campaign/BL_Mission14.h"

#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

constexpr int ChineseGeneral = 38, ChineseGeneralClone = 42;
// A unit type's icon: the general speaks.
constexpr int GeneralPortrait = ChineseGeneral;

// The timed event stops where it is (nothing when the level lacks it).
void Stop(const std::string& name) {
    if (BLEventTime* timed = g_pBLAI ? g_pBLAI->FindEventTime(name) : nullptr)
        timed->m_bActive = false;
}

} // namespace

// A group of the Chinese side made afresh at the clones' spawn point and sent
// at the Russians.
void BLMission14::Clones(const std::string& group, int count) {
    using namespace CampaignSteps;
    CampaignSteps::Reset(group);
    BLGroup* made = BLScript::GetOrCreateGroup(group, DemonsPlayer());
    BLScript::AddUnitsToGroup(
        made, {{ChineseGeneralClone, count}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint(group, "SP_clones");
    Bind(group, Locked);
    AttackMove(group, 61000.0f, 300.0f, 36000.0f);
}

void BLMission14::OnEvent(int function) {
    if (function == 1)
        b_factory = true;
}

// Every call counts, a fourth too: it repeats the third's message. The base
// that fell leaves the task's markers (one a base, in the watchers' order).
void BLMission14::BaseDestroyed(int base) {
    using namespace CampaignSteps;
    if (m_nObj1 >= 0)
        Unmark(m_nObj1, base);
    ++m_iBaseCount;
    if (m_iBaseCount == 1) {
        Line("Level14Msg04", SecondSpecial);
    } else if (m_iBaseCount == 2) {
        Line("Level14Msg05", SecondSpecial);
    } else {
        Line("Level14Msg06", IvanPortrait);
        Done(m_nObj1);
        b_vesk = true;
    }
}

// One of the general's last positions fell (watchers 5 to 8). With the last
// of them he is beaten: the task that asked for it is done before the
// victory's list shows it.
void BLMission14::PositionFell(int function) {
    using namespace CampaignSteps;
    bool* const fell[] = {&b_b5_d, &b_b2_d, &b_b3_d, &b_b4_d};
    *fell[function - 5] = true;
    if (b_b2_d && b_b3_d && b_b4_d && b_b5_d)
        Done(m_nObj2);
}

void BLMission14::General() {
    using namespace CampaignSteps;
    if (b_cc_d)
        return;
    b_vesk_d = true;
    CampaignSteps::Reset("Vesk");
    BLGroup* general = BLScript::GetOrCreateGroup("Vesk", DemonsPlayer());
    BLScript::AddUnitsToGroup(
        general, {{ChineseGeneral, 1}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint("Vesk", "SP_clones");
    Bind("Vesk", Locked);
    AttackMove("Vesk", 61000.0f, 300.0f, 36000.0f);
    BLScript::ActivateDeadGroup("DG_vesk");
}

void BLMission14::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Lose();
        break;
    case 2:
    case 3:
    case 4:
        BaseDestroyed(function - 2);
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        PositionFell(function);
        break;
    case 9:
        b_cc_d = true;
        break;
    case 10:
        General();
        break;
    case 11:
        b_b1_d = true;
        break;
    case 12:
        Hint("Level14Msg11");
        Timer("Lose");
        break;
    default:
        break;
    }
}

// Two shields of the Chinese player over their positions, for twelve seconds.
void BLMission14::Shields() {
    if (b_b1_d) {
        Stop("ET_shields");
        return;
    }
    if (!g_pEffectSpawner)
        return;
    g_pEffectSpawner->SpawnProtectionShield(D3DXVECTOR3(28400.0f, 270.0f, 29400.0f), 3000.0f,
                                            1650.0f, 12.0f, 1, true);
    g_pEffectSpawner->SpawnProtectionShield(D3DXVECTOR3(26150.0f, 215.0f, 25830.0f), 3000.0f,
                                            1650.0f, 12.0f, 1, true);
}

void BLMission14::CloneWave() {
    using namespace CampaignSteps;
    if (b_cc_d) {
        Stop("ET_clones");
        return;
    }
    BLScript::ChangeMinerals(5000, DemonsPlayer());
    Clones("Vesk_clones1", 4);
    Join(m_pGroup2, m_pGroup1, "Vesk_clones", "Vesk_clones1");
    AttackMove("Vesk", 61000.0f, 300.0f, 36000.0f);
}

void BLMission14::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        BLScript::DeactivateAction("BMP01");
        BLScript::GroupUnloadTransports("BMP01");
        Timer("Message01");
        break;
    case 2:
        Line("Level14Msg01", SecondSpecial);
        Timer("Message02");
        break;
    case 3:
        Line("Level14Msg02", IvanPortrait);
        m_nObj1 = Objective("Level14Task01", "Level14Msg03");
        MarkBases();
        for (const char* group : {"BMP01", "Shershen", "Kolona01", "Infantry"})
            Join(m_pGroup2, m_pGroup1, "MainRussian", group);
        break;
    case 4:
        Line("Level14Msg07", SecondSpecial);
        Timer("FinalMessage02");
        break;
    case 5:
        Line("Level14Msg08", ProfessorPortrait);
        break;
    case 6:
        Shields();
        break;
    case 7:
        CloneWave();
        break;
    case 8:
        Timer("FinalMessage01");
        Line("Level14Msg11", GeneralPortrait);
        m_nObj2 = Objective("Level14Task02", "Level14Msg03");
        Mark(m_nObj2, 12767.0f, 320.0f, 31219.0f);
        break;
    case 9:
        Lose();
        break;
    default:
        break;
    }
}
