// "level11": the mission's saved state, its set-up and the checks of every
// update, with the tasks done at the Russian base and at the depots.
#include "Missions/Campaign/BL_Mission11.h"

#include <string>

#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/Campaign/BL_Mission09Steps.h"

namespace {

constexpr int RussianInfantry = 0, RussianSniper = 1, RussianIvan = 4, RussianBMP = 7;
constexpr int NeutralSide = 2;
// The Russian base (its command centre Rus_CC), which "Дойти до базы" points
// at; the square T_rus_base around it completes the task.
constexpr float BaseX = 24000.0f, BaseY = 1400.0f, BaseZ = 64000.0f;

// The objective marker in the slot follows the group's first unit while it
// lives and it or its group is in play: the general's plane flies its patrol
// in play from a group the story has let go of.
bool FollowFirstUnit(const BLGroup* group, int objective, int slot) {
    using namespace CampaignSteps;
    if (!group || group->m_Units.empty() ||
        (group->m_iMode == BLOwnership::Outside &&
         group->m_Units.front()->GetOwnership() == BLOwnership::Outside))
        return false;
    BLUnit* first = group->m_Units.front();
    if (first->IsTargetable()) {
        Unmark(objective, slot);
        const D3DXVECTOR3 at = first->GetPosition();
        Mark(objective, at.x, at.y, at.z);
    }
    return true;
}

} // namespace

BLMission11::BLMission11() {
    int* objectives[] = {&m_nObj1, &m_nObj2, &m_nObj3, &m_nObj4, &m_nObj5, &m_nObj6};
    for (int i = 0; i < 6; ++i)
        RegisterVar("m_nObj" + std::to_string(i + 1), objectives[i]);
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("b_task_1_2", &b_task_1_2);
    RegisterVar("b_idead", &b_idead);
    RegisterVar("b_rusm", &b_rusm);
    RegisterVar("b_ai", &b_ai);
    RegisterVar("b_10sec", &b_10sec);
    for (std::size_t i = 0; i < std::size(Depots); ++i)
        RegisterVar("b_depot_" + std::to_string(i + 1), &b_depots[i]);
}

void BLMission11::Init() {
    using namespace CampaignSteps;
    // The level loader leaves a group that no script has bound in play, so the
    // two bands of riflemen would stand on the map as the player's own from
    // the start. They belong to nobody's force until the story brings them in
    // (events 1 and 2): until then they are out of play, unseen and unordered.
    Reset("Neutral_1");
    Reset("Neutral_2");
    BLScript::SetUpgradeFlag(11, false);
    Bind("First_transport", Locked);
    Move("First_transport", 15700.0f, 640.0f, 69200.0f);
    Bind("Chi_plane_1", Locked);
    BLScript::GroupSetSpecies("Chi_plane_1");
    Bind("Guard_1", Locked);
    Bind("Guard_2", Locked);
    Bind("Chi_base", Controllable);
    for (const char* group : {"Chi_factory", "Chi_hold_1", "Chi_hold_2", "Transport"})
        Bind(group, Locked);
    BLScript::GroupHold("Transport");
    for (const char* action :
         {"A_patrol_1", "A_patrol_2", "A_patrol_3", "A_patrol_4", "A_patrol_5", "A_tiger_1"})
        BLScript::ActivateAction(action, 1);
    Line("Level11Msg01", SecondSpecial);
    m_nObj1 = ObjectiveWith("Level11Task01", "Level11_Descrip1", true);
    m_nObj5 = ObjectiveWith("Level11Task05", "Level11_Descrip5", true);
    // The barrier by the road: its grenadiers, with the white tiger behind.
    Mark(m_nObj5, 26250.0f, 1400.0f, 50000.0f);
    m_nObj6 = ObjectiveWith("Level01Task07", "Level01Msg40", true);
    Mark(m_nObj6, BaseX, BaseY, BaseZ);
    Reveal(14000.0f, 57000.0f, 11000.0f, 4.0f);
    Reveal(14000.0f, 51000.0f, 11000.0f, 4.0f);
    Reveal(14000.0f, 44000.0f, 11000.0f, 4.0f);
    for (const char* event : {"E_antelope_1", "E_antelope_2", "E_gotcha", "E_first", "E_in"})
        BLScript::ActivateEvent(event);
    // "Прорвать заслон" is done by beating the barrier.
    BLScript::ActivateDeadGroup("DG_barrier");
    BLScript::ActivateDeadGroup("DG_blockpost_1");
    BLScript::ActivateDeadGroup("DG_plane_5");
    Camera("Camera_Path.xml");
    BLScript::ActivateDeadGroup("DG_rus");
}

void BLMission11::Update() {
    using namespace CampaignSteps;
    BLMission::Update();
    if (b_idead && b_rusm && BLScript::GroupGetUnitCountByUnitClass("Rus_main", RussianIvan) == 0) {
        b_idead = false;
        Hint("Level07Msg20");
        Timer("ET_ivan_dead");
    }
    if (b_ai) {
        Timer("ET_bombs");
        StartComputer();
        BLPlayer::SetMainGroup("Chi_base", DemonsPlayer());
        BLScript::ChangeMinerals(5000, DemonsPlayer());
        if (BLBrain* brain = ComputerBrain()) {
            brain->SetUnitClassFlags();
            brain->ResetUnitClassTable();
        }
        b_ai = false;
    }
    if (b_10sec && BLScript::GroupGetUnitCountByUnitClass("Rus_main", RussianInfantry) == 0)
        Reinforce();
    FollowEscort();
    // "Дойти до базы" ("Доведите Ивана ... до базы") is done by Ivan at the
    // base its marker shows; "Захватить склады" once every depot is taken.
    if (TaskOpen(m_nObj6) && InSquare("Rus_main", "T_rus_base", {RussianIvan}))
        Done(m_nObj6);
    if (TaskOpen(m_nObj3) && DepotsTaken())
        Done(m_nObj3);
}

bool BLMission11::DepotsTaken() {
    bool all = true;
    for (std::size_t i = 0; i < std::size(Depots); ++i) {
        const BLUnit* bunker = CampaignSteps::Bunker(Depots[i].Name);
        if (bunker && bunker->m_iPlayer == CampaignSteps::HumansPlayer() &&
            bunker->enCombatSide != NeutralSide)
            b_depots[i] = true;
        all = all && b_depots[i];
    }
    return all;
}

// A carrier with riflemen and a sniper for the main force; made for the
// Russian side's player, since a group of the computer player could not join
// "Rus_main". Timer 11 sends it on and re-arms the check.
void BLMission11::Reinforce() {
    using namespace CampaignSteps;
    Hint("Level01Msg21");
    Signal(4, 27156.0f, 74023.0f);
    Reset("Reinforce");
    Wave("Reinforce", HumansPlayer(), {{RussianBMP, 1}, {RussianInfantry, 8}, {RussianSniper, 1}});
    BLScript::PlaceGroupToSpawnPoint("Reinforce", "SP_reinforce");
    Bind("Reinforce", Controllable);
    BLScript::GroupPutIntoTransport("Reinforce");
    b_10sec = false;
    Timer("ET_10sec");
}

// The general's objective shows where his plane (slot 0) and his transport
// (slot 1) are; a level without those objects shows nothing.
void BLMission11::FollowEscort() {
    if (m_nObj4 >= 0)
        FollowFirstUnit(g_pBLAI ? g_pBLAI->FindGroup("Plane_vesk") : nullptr, m_nObj4, 0);
    const BLDeadGroup* escort = g_pBLAI ? g_pBLAI->FindDeadGroup("DG_bmp") : nullptr;
    if (escort && escort->m_bActive)
        FollowFirstUnit(g_pBLAI->FindGroup("Transport"), m_nObj4, 1);
}
