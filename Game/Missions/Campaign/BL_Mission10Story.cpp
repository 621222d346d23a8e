// "level10"'s story: what each numbered dead-group watcher and timed event of
// the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission10.h"

#include "Missions/Campaign/BL_Mission09Steps.h"

namespace {

constexpr int ChineseFlametank = 29;
constexpr int ReserveMinerals = 1500;

} // namespace

void BLMission10::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Line("Level10Msg14", SecondSpecial);
        Win();
        break;
    case 2:
        Lose();
        break;
    case 3:
        Line("Level10Msg06", SecondSpecial);
        m_nObj2 = ObjectiveWith("Level10Task02", "Level10Msg06", true);
        // The base in the north-east: its command centre and barracks.
        Mark(m_nObj2, 70000.0f, 600.0f, 70000.0f);
        Mark(m_nObj2, 74000.0f, 600.0f, 66000.0f);
        break;
    case 4:
        Line("Level10Msg15", IvanPortrait);
        Timer("Message02_2");
        break;
    case 5:
        Line("Level10Msg12", IvanPortrait);
        Timer("SayDestroy");
        break;
    case 6:
        Line("Level10Msg13", SecondSpecial);
        break;
    case 7:
        Line("Level10Msg16", SecondSpecial);
        Timer("Message02_3");
        break;
    case 8:
        Line("Level10Msg11", IvanPortrait);
        break;
    case 9: {
        // The Chinese keep a reserve: flame tanks only from what is above it.
        const BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
        if (chinese && chinese->GetMinerals() > ReserveMinerals)
            BLScript::OrderUnit(2, "ChineseHelipad", ChineseFlametank, "HelipadFrom");
        break;
    }
    case 10:
        Line("Level10Msg17", FirstSpecial);
        m_nObj3 = ObjectiveWith("Level10Task03", "Level10Task03", false);
        Mark(m_nObj3, 62000.0f, 600.0f, 73000.0f);
        m_nObj4 = ObjectiveWith("Level10Task04", "Level10Task04", false);
        // The helipad's yard: its foundry and the aerie.
        Mark(m_nObj4, 73000.0f, 600.0f, 60000.0f);
        Mark(m_nObj4, 75000.0f, 600.0f, 56000.0f);
        break;
    default:
        break;
    }
}

void BLMission10::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Lose();
        break;
    case 2:
        Line("Level10Msg04", SecondSpecial);
        Timer("Lose");
        break;
    case 3:
        m_bBaseDestroyed = true;
        Done(m_nObj2);
        break;
    case 4:
        Hint("Level10Msg18");
        Done(m_nObj3);
        break;
    case 5:
        Hint("Level10Msg19");
        Done(m_nObj4);
        break;
    default:
        break;
    }
}
