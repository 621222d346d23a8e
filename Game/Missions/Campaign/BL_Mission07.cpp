// "level07": the mission's saved state, its set-up, and the checks of every
// update (the hero, the control-point stages, victory, the top-up of the
// landed force), the countdown with the control-point counter, and the
// cycled waves of both sides.
#include "Missions/Campaign/BL_Mission07.h"

#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Missions/Campaign/BL_Mission07Steps.h"

namespace {

constexpr int RussianInfantry = 0, RussianSniper = 1, RussianAngel = 2, RussianIvan = 4;
constexpr int NoPortrait = 54;
constexpr const char* Countdown = "FirstObjective";
// Seven portals of kind 3 at 600 each, with some to spare.
constexpr int GhostBudget = 5000;

// Where the top-up groups appear and where they go before they join.
constexpr float ArrivalX = 3576.0f, ArrivalY = 492.0f, ArrivalZ = 60122.0f;
constexpr float RallyX = 17456.0f, RallyY = 600.0f, RallyZ = 60137.0f;

// The control points in the order they must be taken, each giving the next
// one's objective with its marker.
struct Stage {
    bool BLMission07::*Flag;
    bool BLMission07::*Previous; // null for the first
    const char* Bunker;
    int BLMission07::*Own;
    int BLMission07::*Next;
    const char* NextKey;
    float X, Y, Z;
};

const Stage Stages[] = {
    {&BLMission07::b_1Bunker, nullptr, "Bunker01", &BLMission07::m_nObjPt1, &BLMission07::m_nObjPt2,
     "Level08TaskPt2", 31966.0f, 800.0f, 27344.0f},
    {&BLMission07::b_2Bunker, &BLMission07::b_1Bunker, "Bunker02", &BLMission07::m_nObjPt2,
     &BLMission07::m_nObjPt3, "Level08TaskPt3", 46145.0f, 800.0f, 6853.0f},
    {&BLMission07::b_3Bunker, &BLMission07::b_2Bunker, "Bunker03", &BLMission07::m_nObjPt3,
     &BLMission07::m_nObjPt4, "Level08TaskPt4", 68713.0f, 800.0f, 24570.0f},
    {&BLMission07::b_4Bunker, &BLMission07::b_3Bunker, "Bunker04", &BLMission07::m_nObjPt4,
     &BLMission07::m_nObjPt5, "Level08TaskPt5", 61467.0f, 800.0f, 46195.0f},
};

} // namespace

BLMission07::BLMission07() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("m_bShowTimer", &m_bShowTimer);
    RegisterVar("m_bShowGG", &m_bShowGG);
    RegisterVar("m_bHeroEnable", &m_bHeroEnable);
    RegisterVar("b_QorrDef", &b_QorrDef);
    bool* stages[] = {&b_1Bunker, &b_2Bunker, &b_3Bunker, &b_4Bunker, &b_5Bunker};
    for (int i = 0; i < 5; ++i)
        RegisterVar("b_" + std::to_string(i + 1) + "Bunker", stages[i]);
    RegisterVar("m_nObj1", &m_nObj1);
    RegisterVar("m_nObj2", &m_nObj2);
    RegisterVar("m_nObj4", &m_nObj4);
    int* points[] = {&m_nObjPt1, &m_nObjPt2, &m_nObjPt3, &m_nObjPt4, &m_nObjPt5};
    for (int i = 0; i < 5; ++i)
        RegisterVar("m_nObjPt" + std::to_string(i + 1), points[i]);
}

void BLMission07::Init() {
    using namespace CampaignSteps;
    BLPlayer::SetMainGroup("MainRussian", HumansPlayer());
    BLPlayer::SetMainGroup("MainChinese", DemonsPlayer());
    Bind("MainChinese", Controllable, 1);
    Bind("MainRussian", Controllable, 0);
    Bind("BTR1", Controllable, 0);
    Bind("BTR2", Controllable, 0);
    Bind("BridgeSecurity01", Locked, 1);
    BLScript::ActivateDeadGroup("BridgeSecurity01");
    Bind("Bridge01Def", Controllable, 1);
    Bind("ChineseQorr", Controllable, 1);
    BLScript::ActivateDeadGroup("ChineseQorr");
    BLScript::ActivateEvent("TwoGreatQorrObj");
    BLScript::GroupPutIntoTransport("BTR1");
    BLScript::GroupPutIntoTransport("BTR2");
    Timer("LoadToTransport");
    Camera("Camera_Path01.xml");
    for (const char* action : {"TigrPatrol01", "TigrPatrol02", "TigrPatrol03"})
        BLScript::ActivateAction(action, 0);
    BLScript::ChangeMinerals(2000, HumansPlayer());
    BLScript::EnableUpgrade(5);
    BLScript::EnableUpgrade(6);
    BLScript::SetUpgradeFlag(7, false);
    LockClasses({0, 1, 2, 8, 10, 11, 14, 15, 19, 20, 21, 22, 23, 24});
    BLScript::SetUpgradeFlag(11, false);
    if (BLPlayer* chinese = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr)
        chinese->m_bUnitsMoveTogether = true;
    // The level cannot give a player minerals: the Chinese side gets the
    // price of the story's seven portals (600 each) here.
    BLScript::ChangeMinerals(GhostBudget, DemonsPlayer());
}

void BLMission07::Update() {
    using namespace CampaignSteps;
    if (m_bHeroEnable && BLScript::GroupGetUnitCountByUnitClass("MainRussian", RussianIvan) == 0) {
        Line("Level08Msg13", NoPortrait);
        m_bHeroEnable = false;
    }
    ControlPointStages();
    Victory();
    TopUp();
}

// Each stage needs the one before it; several may complete in one update when
// their bunkers are already held. Each capture restarts the countdown.
void BLMission07::ControlPointStages() {
    using namespace CampaignSteps;
    for (const Stage& stage : Stages) {
        if (this->*stage.Flag || (stage.Previous && !(this->*stage.Previous)) ||
            SideOf(stage.Bunker) != 1)
            continue;
        StopTimer(Countdown);
        Timer(Countdown);
        Done(this->*stage.Own);
        this->*stage.Next = ObjectiveWith(stage.NextKey, stage.NextKey, true);
        Mark(this->*stage.Next, stage.X, stage.Y, stage.Z);
        this->*stage.Flag = true;
    }
    // The fifth point is the last: nothing is left to race the countdown for.
    if (!b_5Bunker && b_4Bunker && SideOf("Bunker05") == 1) {
        StopTimer(Countdown);
        Done(m_nObjPt5);
        b_5Bunker = true;
    }
}

// Every control point on the map held by player 0 and the leaders dead; with
// no control point left at all the counts agree too.
void BLMission07::Victory() {
    using namespace CampaignSteps;
    if (!b_QorrDef || BLScript::CountCapturedNeutralBunkers() != BLScript::CountUnitsOfClass51())
        return;
    Line("Level08Msg04", IvanPortrait);
    Timer("FinalMessage");
    Done(m_nObj1);
    m_bShowGG = false;
    b_QorrDef = false;
}

// While the countdown is shown: a force down to fewer than 4 riflemen is
// brought back to 5, with 4 angels and 4 snipers when those are down to
// fewer than 2.
void BLMission07::TopUp() {
    if (!m_bShowTimer)
        return;
    const int infantry = BLScript::GroupGetUnitCountByUnitClass("MainRussian", RussianInfantry);
    const int angels = BLScript::GroupGetUnitCountByUnitClass("MainRussian", RussianAngel);
    const int snipers = BLScript::GroupGetUnitCountByUnitClass("MainRussian", RussianSniper);
    if (infantry >= 4)
        return;
    Reinforcement("Infantries", RussianInfantry, 5 - infantry);
    if (angels < 2)
        Reinforcement("Angels", RussianAngel, 4);
    if (snipers < 2)
        Reinforcement("Snipers", RussianSniper, 4);
}

void BLMission07::Reinforcement(const std::string& group, int type, int count) {
    using namespace CampaignSteps;
    BLGroup* made = BLScript::GetOrCreateGroup(group, 0);
    BLScript::AddUnitsToGroup(made,
                              {{type, count}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToPoint(group, D3DXVECTOR3(ArrivalX, ArrivalY, ArrivalZ));
    Bind(group, Controllable, 0);
    AttackMove(group, RallyX, RallyY, RallyZ);
    Join(m_pGroup1, m_pGroup2, "MainRussian", group);
}

// The survivors of the last waves join the main groups, then both groups are
// filled again and sent.
void BLMission07::CycledWaves() {
    using namespace CampaignSteps;
    Join(m_pGroup1, m_pGroup2, "MainChinese", "ChCycled");
    BLScript::AddUnitsToGroup(BLScript::GetOrCreateGroup("ChCycled", 1),
                              {{26, 12}, {27, 8}, {29, 1}, {28, 2}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint("ChCycled", "SP_CH_01");
    Bind("ChCycled", Controllable, 1);
    AttackMove("ChCycled", 3851.0f, 600.0f, 8133.0f);
    Join(m_pGroup1, m_pGroup2, "MainRussian", "RuCycled");
    BLScript::AddUnitsToGroup(BLScript::GetOrCreateGroup("RuCycled", 0),
                              {{0, 6}, {1, 6}, {6, 1}, {9, 2}, {12, 1}});
    BLScript::PlaceGroupToSpawnPoint("RuCycled", "SP_RU_01");
    Bind("RuCycled", Controllable, 0);
    AttackMove("RuCycled", 73654.0f, 500.0f, 35276.0f);
}

void BLMission07::MarkControlPoints(int objective) {
    using namespace CampaignSteps;
    Mark(objective, 15697.0f, 800.0f, 15886.0f);
    for (const Stage& stage : Stages)
        Mark(objective, stage.X, stage.Y, stage.Z);
}

float BLMission07::CountdownSecondsLeft() {
    using namespace CampaignSteps;
    return SecondsLeft(Countdown);
}

BLMissionHUD BLMission07::HUDShown() {
    BLMissionHUD shown;
    if (!m_bShowTimer)
        return shown;
    // A level without the countdown shows the counter alone.
    if (g_pBLAI && g_pBLAI->FindEventTime(Countdown))
        shown.ShowTimer(CountdownSecondsLeft());
    shown.ShowCounter(BLScript::CountUnitsOfClass51(), BLScript::CountCapturedNeutralBunkers(),
                      "HUDTxtControlPoints", false);
    return shown;
}
