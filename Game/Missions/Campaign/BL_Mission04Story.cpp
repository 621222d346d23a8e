// "level04"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission04.h"

#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

constexpr int ChineseDragon = 31;

void Signal(float x, float z) {
    BLScript::MinimapSignal(5, x, z, 18.0f, 0.3f);
}

} // namespace

// Two dragons at the spawn point go for the train and join the Chinese main
// group; the wave group is reset first so that a second wave can reuse it.
void BLMission04::DragonWave() {
    using namespace CampaignSteps;
    Reset("RandAttack");
    BLGroup* wave = BLScript::GetOrCreateGroup("RandAttack", 1);
    BLScript::AddUnitsToGroup(
        wave, {{ChineseDragon, 2}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint("RandAttack", "SP_1");
    Bind("RandAttack", Locked);
    BLScript::GroupAttackGroup("RandAttack", "Train");
    Join(m_pGroup1, m_pGroup2, "MainChinese", "RandAttack");
}

// One of the two barracks is gone (its mark goes with it); the objective is
// done with the second.
void BLMission04::BarracksDown(int markSlot) {
    using namespace CampaignSteps;
    Unmark(m_nObj4, markSlot);
    --m_iBarracksLeft;
    if (m_iBarracksLeft == 0) {
        Done(m_nObj4);
        Line("Level04Msg12", IvanPortrait);
    }
}

void BLMission04::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
    case 2:
        ++m_iPositions;
        break;
    case 3:
        Bind("Civilians", Controllable, 0);
        BLScript::GroupToTransport("BMP", "Civilians");
        BLScript::ActivateEvent("SaveCivilians");
        // Found: the task's marker moves from the village to where they are
        // safe, the square that event 4 watches.
        Unmark(m_nObj3, 0);
        Mark(m_nObj3, 18000.0f, 400.0f, 58000.0f);
        break;
    case 4:
        // "Жители спасены": the rescue is what is done; holding out for the
        // train is done by the train (timer 5).
        Hint("Level04Msg09");
        Timer("Victory");
        Done(m_nObj3);
        break;
    default:
        break;
    }
}

void BLMission04::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Lose();
        break;
    case 2:
        Hint("Level04Msg06");
        Timer("Lose");
        break;
    case 3:
        Line("Level04Msg10", SecondSpecial);
        Done(m_nObj1);
        Timer("Victory");
        break;
    case 4:
        BarracksDown(0);
        break;
    case 5:
        BarracksDown(1);
        break;
    case 6:
        Hint("Level04Msg14");
        Timer("Lose");
        break;
    default:
        break;
    }
}

void BLMission04::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Win();
        break;
    case 2:
        Lose();
        break;
    case 3:
        Line("Level04Msg02", SecondSpecial);
        m_nObj1 = BLScript::AddObjective("Level04Task01", "Level04Msg02", true);
        Timer("Message02");
        Timer("Timer");
        m_bShowTimer = true;
        break;
    case 4:
        Line("Level04Msg03", FirstSpecial);
        Signal(19770.0f, 19580.0f);
        Signal(30300.0f, 19520.0f);
        m_nObj2 = BLScript::AddObjective("Level04Task02", "Level04Msg04", false);
        Mark(m_nObj2, 19770.0f, 400.0f, 19580.0f);
        Mark(m_nObj2, 30300.0f, 400.0f, 19520.0f);
        Timer("Timer2");
        Timer("Task04");
        m_bShowTimer2 = true;
        BLScript::ActivateEvent("Position01");
        BLScript::ActivateEvent("Position02");
        break;
    case 5:
        Done(m_nObj1);
        Line("Level04Msg07", IvanPortrait);
        Timer("Message03");
        m_bShowTimer = false;
        BLScript::GroupMakeNeutral("Train", true);
        BLScript::GroupForceToOneSquad("Train");
        break;
    case 6:
        DragonWave();
        Timer("WaveTimer");
        m_bShowTimer2 = false;
        break;
    case 7:
        DragonWave();
        break;
    case 8:
        BLScript::ActivateEvent("Civilians");
        Line("Level04Msg08", SecondSpecial);
        m_nObj3 = BLScript::AddObjective("Level04Task03", "Level04Msg08", true);
        Bind("Civilians", Controllable, 0);
        BLScript::ActivateDeadGroup("Civilians");
        Mark(m_nObj3, 29748.0f, 400.0f, 69775.0f);
        break;
    case 9:
        Line("Level04Msg11", SecondSpecial);
        m_nObj4 = BLScript::AddObjective("Level04Task04", "Level04Msg11", false);
        BLScript::ActivateDeadGroup("ChineseBarracks01");
        BLScript::ActivateDeadGroup("ChineseBarracks02");
        Mark(m_nObj4, 63175.0f, 400.0f, 56037.0f); // slot 0: ChineseBarracks01
        Mark(m_nObj4, 14462.0f, 400.0f, 8914.0f);  // slot 1: ChineseBarracks02
        Timer("Call");
        break;
    case 10:
        Line("Level04Msg13", FirstSpecial);
        BLScript::SetUpgradeFlag(6, true);
        break;
    default:
        break;
    }
}
