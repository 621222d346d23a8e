// "level12": the mission's saved state, its set-up, the checks of every
// update (the anti-aircraft reward, the camp victory, the hero, the
// reinforcement, the tasks done at the camp and the base, and the civilians)
// and the dragon launches.
#include "Missions/Campaign/BL_Mission12.h"

#include <algorithm>
#include <string>

#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Missions/Campaign/BL_Mission09Steps.h"
#include "System/Win32.h"

namespace {

constexpr int RussianCivil = 3, RussianIvan = 4, RussianShershen = 10, ChineseDragon = 31;
// The camp in the south, which the camp's tasks point at.
constexpr float CampX = 32061.0f, CampY = 1800.0f, CampZ = 13555.0f;
// The Russian base on the northern edge, which "Дойти до базы" points at; the
// square T_rus_base around it completes the task.
constexpr float BaseX = 37500.0f, BaseY = 1400.0f, BaseZ = 74500.0f;

// The Russian side's player has ordered an air strike, the last one aimed
// inside the trigger's square.
bool StruckByThePlayer(const std::string& trigger) {
    const BLPlayer* player =
        g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(CampaignSteps::HumansPlayer()) : nullptr;
    const BLTrigger* square = g_pBLAI ? g_pBLAI->FindTrigger(trigger) : nullptr;
    return player && square && player->m_iAirStrikesOrdered > 0 &&
           square->Contains(player->m_vLastAirStrike);
}

} // namespace

BLMission12::BLMission12() {
    RegisterGroupPtr("b_pGroup1", &b_pGroup1);
    RegisterGroupPtr("b_pGroup2", &b_pGroup2);
    RegisterVar("b_dra", &b_dra);
    RegisterVar("b_aa_1", &b_aa_1);
    RegisterVar("b_aa_2", &b_aa_2);
    RegisterVar("b_aa_3", &b_aa_3);
    RegisterVar("b_aa_once", &b_aa_once);
    RegisterVar("b_win", &b_win);
    RegisterVar("b_bmps_dead", &b_bmps_dead);
    RegisterVar("b_tigers_dead", &b_tigers_dead);
    RegisterVar("b_idead", &b_idead);
    RegisterVar("b_10sec", &b_10sec);
    RegisterVar("b_cup", &b_cup);
    int* objectives[] = {&m_Obj1, &m_Obj2, &m_Obj3, &m_Obj4, &m_Obj5, &m_Obj6};
    for (int i = 0; i < 6; ++i)
        RegisterVar("m_Obj" + std::to_string(i + 1), objectives[i]);
}

void BLMission12::Init() {
    using namespace CampaignSteps;
    Bind("Rus_main", Controllable);
    Bind("Rus_a", Controllable);
    for (const char* group :
         {"Chi_post_1", "Chi_post_12", "Chi_post_23", "Chi_aa_post_1", "Chi_tech_hold"})
        Bind(group, Locked);
    BLScript::GroupHold("Chi_tech_hold");
    BLScript::ActivateDeadGroup("DG_rus_main");
    Camera("Camera_Path_Start.xml");
    Move("Rus_main", 18297.0f, 570.0f, 66602.0f);
    Move("Rus_a", 19097.0f, 570.0f, 66725.0f);
    BLScript::ActivateDeadGroup("DG_aa_post_1");
    Timer("ET_inbox");
    m_Obj1 = Objective("Level12Task01", "Level12Descr01");
    MarkCamp(m_Obj1);
    m_Obj6 = Objective("Level01Task07", "Level01Msg40");
    Mark(m_Obj6, BaseX, BaseY, BaseZ);
    // The base is where the column is to come back to; it takes no orders.
    Bind("Rus_base", Locked);
    Timer("ET_dragons");
    BLScript::ChangeMinerals(2000, HumansPlayer());
    BLScript::AddVisibleArea(21000.0f, 62000.0f, 6000.0f, 5.0f);
}

void BLMission12::Update() {
    using namespace CampaignSteps;
    BLMission::Update();
    if (b_aa_1 && b_aa_2 && b_aa_3 && !b_aa_once) {
        Line("Level12Msg11", IvanPortrait);
        BLScript::EnableUpgrade(3);
        m_Obj5 = Objective("Level12Task05", "Level12Descr05");
        // Where the aviation is to be called: the camp.
        MarkCamp(m_Obj5);
        Done(m_Obj3);
        b_aa_once = true;
        Timer("ET_wall_elena");
    }
    if (b_bmps_dead && b_tigers_dead && !b_win) {
        CampTaken();
        Win();
        b_win = true;
    }
    if (b_idead && BLScript::GroupGetUnitCountByUnitClass("Rus_main", RussianIvan) == 0) {
        b_idead = false;
        Hint("Level07Msg20");
        Timer("ET_ivan_dead");
    }
    if (b_10sec && BLScript::GroupGetUnitCountByUnitClass("Rus_main", RussianShershen) == 0)
        Reinforce();
    // "Дойти до лагеря" ("Провести колонну к китайскому лагерю на юге") is
    // done by the column in the camp's square, which holds the task's marker.
    if (TaskOpen(m_Obj1) && InSquare("Rus_main", "T_camp"))
        Done(m_Obj1);
    // "Вызвать авиацию" ("Небо чистое: вызвать авиацию на лагерь") is done by
    // an air strike the player orders on the camp's square.
    if (TaskOpen(m_Obj5) && StruckByThePlayer("T_camp_air"))
        Done(m_Obj5);
    // "Дойти до базы" ("Доведите Ивана ... до базы") is done by Ivan at the
    // base its marker shows.
    if (TaskOpen(m_Obj6) && InSquare("Rus_main", "T_rus_base", {RussianIvan}))
        Done(m_Obj6);
    if (b_cup && BLScript::GetFrozenUnitsCountInGroup("Rus_civils") > 0) {
        b_cup = false;
        Timer("ET_win");
        Camera("Camera_Path_camp.xml");
    }
}

void BLMission12::MarkCamp(int objective) {
    CampaignSteps::Mark(objective, CampX, CampY, CampZ);
}

// The camp's defenders are beaten: "Взять лагерь" ("Взять китайский лагерь и
// освободить жителей") is done, when some of the camp's people live to be
// freed.
void BLMission12::CampTaken() {
    if (BLScript::GroupGetUnitCountByUnitClass("Rus_civils", RussianCivil) > 0)
        CampaignSteps::Done(m_Obj4);
}

// One Shershen for the column. Made for the Russian side's player: a group of
// the Chinese player could not join "Rus_main".
void BLMission12::Reinforce() {
    using namespace CampaignSteps;
    Hint("Level01Msg21");
    BLScript::MinimapSignal(4, 34156.0f, 74023.0f, 18.0f, 0.3f);
    CampaignSteps::Reset("Reinforce");
    BLGroup* group = BLScript::GetOrCreateGroup("Reinforce", HumansPlayer());
    BLScript::AddUnitsToGroup(
        group, {{RussianShershen, 1}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    BLScript::PlaceGroupToSpawnPoint("Reinforce", "SP_reinforce");
    Bind("Reinforce", Controllable);
    b_10sec = false;
    Timer("ET_10sec");
    Join(b_pGroup2, b_pGroup1, "Rus_main", "Reinforce");
    AttackMove("Reinforce", 35156.0f, 1400.0f, 57023.0f);
}

// One of three dragon groups takes off from its spawn point. Only the first
// launch makes a dragon; later ones send whatever the chosen group still has.
void BLMission12::LaunchDragon() {
    using namespace CampaignSteps;
    static const struct {
        const char* Group;
        const char* Point;
        const char* Action;
    } launches[] = {{"Chi_dragon_1", "SP_dra_7", "A_dragon_7"},
                    {"Chi_dragon_2", "SP_dra_8", "A_dragon_8"},
                    {"Chi_dragon_4", "SP_dra_12", "A_dragon_12"}};
    const auto& launch = launches[Platform::WinRand() % 3];
    CampaignSteps::Reset(launch.Group);
    if (!b_dra) {
        BLGroup* group = BLScript::GetOrCreateGroup(launch.Group, DemonsPlayer());
        BLScript::AddUnitsToGroup(
            group, {{ChineseDragon, 1}, {NoType, 0}, {NoType, 0}, {NoType, 0}, {NoType, 0}});
    }
    BLScript::PlaceGroupToSpawnPoint(launch.Group, launch.Point);
    BLScript::ActivateAction(launch.Action, 1);
    Timer("ET_dra_dis");
    b_dra = true;
}
