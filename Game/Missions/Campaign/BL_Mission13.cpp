// "level13": the mission's saved state, its set-up, the factory's outcome
// (captured or destroyed, once) and the victory of every update.
#include "Missions/Campaign/BL_Mission13.h"

#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"

namespace {

// A unit type of player 0 the script allows or forbids, whatever the tech
// tree says.
void SwitchClass(int type, bool on) {
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(0) : nullptr;
    if (!player || type < 0 || type >= BLPlayer::NumUnitClasses)
        return;
    player->m_UnitClasses[type].IsEnabled = on;
    player->m_UnitClasses[type].IsScriptOverlay = true;
}

constexpr int RussianAngel = 2, RussianLaboratory = 20, RussianFactory = 21, RussianHelipad = 23;

} // namespace

BLMission13::BLMission13() {
    RegisterGroupPtr("m_pGroup1", &m_pGroup1);
    RegisterGroupPtr("m_pGroup2", &m_pGroup2);
    RegisterVar("b_f_def_d", &b_f_def_d);
    RegisterVar("b_factory", &b_factory);
    RegisterVar("b_fdestroyed", &b_fdestroyed);
    RegisterVar("b_bdestroyed", &b_bdestroyed);
    RegisterVar("bConqNoakDone", &bConqNoakDone);
    RegisterVar("i_Obj1", &i_Obj1);
    RegisterVar("i_Obj2", &i_Obj2);
    RegisterVar("i_Obj3", &i_Obj3);
}

void BLMission13::Init() {
    using namespace CampaignSteps;
    SwitchClass(RussianAngel, true);
    Timer("ET_first_cam_e");
    Timer("ET_ai");
    Bind("Factory_def", Controllable);
    BLScript::ActivateDeadGroup("DG_factory_def");
    Bind("Rus_main", Controllable);
    Bind("Rus_base", Controllable);
    BLScript::ChangeMinerals(2550, HumansPlayer());
    Bind("Chi_factories", Controllable);
    BLScript::ActivateDeadGroup("DG_factories");
    Line("Level13Msg01", IvanPortrait);
    Camera("Camera_Path_Start.xml");
    BLScript::AddVisibleArea(27000.0f, 49000.0f, 11000.0f, 10.0f);
    BLScript::AddVisibleArea(17000.0f, 59000.0f, 11000.0f, 10.0f);
    Bind("Factory_tanks", Locked);
    Bind("Factory_medics", Locked);
    Move("Factory_medics", 3661.0f, 1250.0f, 64055.0f);
    Move("Factory_tanks", 49061.0f, 1250.0f, 49255.0f);
    BLPlayer::SetMainGroup("Rus_main", HumansPlayer());
    BLScript::ActivateEvent("E_village");
    BLScript::ActivateEvent("E_medics");
    for (int type : {RussianFactory, RussianHelipad, RussianLaboratory})
        SwitchClass(type, false);
}

void BLMission13::Update() {
    BLMission::Update();
    if (b_f_def_d && b_factory)
        FactoryOutcome();
    // Tested on every update: the match ends on the first victory.
    if (b_bdestroyed && (b_fdestroyed || bConqNoakDone || b_factory))
        Win();
}

// The factory's defenders are gone: a standing factory is the player's, a
// destroyed one wakes the Chinese computer player. Handled once.
void BLMission13::FactoryOutcome() {
    using namespace CampaignSteps;
    b_f_def_d = false;
    if (!b_fdestroyed) {
        BLScript::GroupChangePlayer("Chi_factories");
        BLScript::ChangeMinerals(5000, 0);
        Line("Level13Msg09", IvanPortrait);
        Timer("ET_factory_b");
        i_Obj3 = Objective("Level13Task03", "Level13Descr03");
        Done(i_Obj1);
        Timer("ET_factory_recapture");
        return;
    }
    BLScript::ChangeMinerals(5000, 0);
    Done(i_Obj1);
    BLScript::DisableComputerBrain(); // switches the brain on
    Timer("ET_factory_recapture");
    i_Obj3 = Objective("Level13Task03", "Level13Descr03");
    Line("Level13Msg14", SecondSpecial);
    Mark(i_Obj3, 65000.0f, 1200.0f, 61530.0f);
    Timer("ET_factory_b");
}
