// "level09": the mission's saved state, its set-up, the hero check of every
// update and the defence countdown.
#include "Missions/Campaign/BL_Mission09.h"

#include <string>

#include "Missions/Campaign/BL_Mission09Steps.h"

namespace {

constexpr int RussianIvan = 4, RussianT34 = 6, RussianT690 = 8;
// The Russian base in the south, which the base's tasks point at.
constexpr float BaseX = 41500.0f, BaseY = 2200.0f, BaseZ = 5000.0f;

} // namespace

BLMission09::BLMission09() {
    RegisterGroupPtr("b_pGroup1", &b_pGroup1);
    RegisterGroupPtr("b_pGroup2", &b_pGroup2);
    RegisterVar("m_pShowTimer", &m_pShowTimer);
    RegisterVar("b_b_air", &b_b_air);
    RegisterVar("b_tr_1", &b_tr_1);
    RegisterVar("b_tr_2", &b_tr_2);
    RegisterVar("b_tr_3", &b_tr_3);
    RegisterVar("b_g2g", &b_g2g);
    RegisterVar("b_idead", &b_idead);
    int* objectives[] = {&m_nObj1, &m_nObj2, &m_nObj3, &m_nObj4,
                         &m_nObj5, &m_nObj6, &m_nObj7, &m_nObj8};
    for (int i = 0; i < 8; ++i)
        RegisterVar("m_nObj" + std::to_string(i + 1), objectives[i]);
    RegisterVar("b_ihero", &b_ihero);
}

void BLMission09::Init() {
    using namespace CampaignSteps;
    BLScript::SetUpgradeFlag(11, false);
    for (const char* column : {"Transport_1", "Transport_2", "Transport_3"})
        Bind(column, Controllable);
    for (const char* column : {"Transport_1", "Transport_2", "Transport_3"})
        BLScript::GroupPutIntoTransport(column);
    Bind("Chi_def_t", Locked);
    BLScript::GroupHold("Chi_def_t");
    for (const char* position : {"Chi_def_a_1", "Chi_def_a_2", "Chi_def_a_a"})
        Bind(position, Locked);
    for (const char* position : {"Chi_def_a_1", "Chi_def_a_2", "Chi_def_a_a"})
        BLScript::GroupHold(position);
    for (const char* group : {"Chi_inf_1", "Chi_base", "Chi_mines", "Road_mines"})
        Bind(group, Locked);
    BLScript::ActivateAction("A_patrol_1", 1);
    BLScript::ActivateAction("A_patrol_2", 1);
    Camera("Camera_Path.xml");
    Line("Level09Msg07", FirstSpecial);
    m_nObj1 = ObjectiveWith("Level09Task01", "Level09Descr01", true);
    Mark(m_nObj1, 10061.0f, 2200.0f, 54255.0f);
    m_nObj8 = ObjectiveWith("Level01Task07", "Level01Msg40", true);
    MarkBase(m_nObj8);
    Timer("ET_first_cam");
    Timer("ET_sec_cam");
    BLScript::ActivateDeadGroup("DG_kpp");
    Reveal(26000.0f, 53000.0f, 11000.0f, 6.0f);
    Reveal(14000.0f, 53000.0f, 11000.0f, 6.0f);
    Reveal(35000.0f, 53000.0f, 11000.0f, 6.0f);
    Reveal(14000.0f, 58000.0f, 11000.0f, 6.0f);
    Reveal(45000.0f, 58000.0f, 11000.0f, 6.0f);
}

void BLMission09::Update() {
    using namespace CampaignSteps;
    BLMission::Update();
    if (b_idead && b_ihero &&
        BLScript::GroupGetUnitCountByUnitClass("Rus_main", RussianIvan) == 0) {
        b_idead = false;
        Hint("Level07Msg20");
        Timer("ET_ivan_dead");
    }
    // The base's tasks are done where their markers point, by whom their
    // words name: Ivan ("Доведите Ивана ... до базы") and his tanks ("Танки
    // Ивана должны дойти до базы") inside the base's square.
    if (TaskOpen(m_nObj8) && InSquare("Rus_main", "T_rus_base", {RussianIvan}))
        Done(m_nObj8);
    if (TaskOpen(m_nObj7) && InSquare("Rus_main", "T_rus_base", {RussianT34, RussianT690}))
        Done(m_nObj7);
}

void BLMission09::MarkBase(int objective) {
    CampaignSteps::Mark(objective, BaseX, BaseY, BaseZ);
}

BLMissionHUD BLMission09::HUDShown() {
    using namespace CampaignSteps;
    BLMissionHUD shown;
    // A level without the countdown's timed event shows none.
    if (m_pShowTimer && HasTimedEvent("Defense_Timer"))
        shown.ShowTimer(SecondsLeft("Defense_Timer"));
    return shown;
}
