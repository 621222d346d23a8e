// "level07"'s story: what each numbered event, dead-group watcher and timed
// event of the level does. Numbers the level does not use do nothing.
#include "Missions/Campaign/BL_Mission07.h"

#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Missions/Campaign/BL_Mission07Steps.h"

namespace {

// The Chinese portals of this level open facing west, at no distance.
void Ghost(float x, float y, float z) {
    using namespace CampaignSteps;
    // Player 1 pays 600 for each portal: the seven calls in this file, each made once, cost 7 ×
    // 600 = 4200 of the 5000 granted in Init. An eighth would still fit at 4800, a ninth would not
    // on that grant alone.
    TimeGhost(3, x, y, z, -90.0f, 0.0f);
}

} // namespace

void BLMission07::OnEvent(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Bind("Scene01AttackGroup01", Controllable, 0);
        AttackMove("Scene01AttackGroup01", 16800.0f, 400.0f, 15108.0f);
        Bind("Scene01AttackGroup02", Controllable, 0);
        AttackMove("Scene01AttackGroup02", 16300.0f, 400.0f, 17708.0f);
        // The watchers are armed only here, together with the handover to player 1, so the deaths
        // of these groups are not acted on before this event.
        for (const char* group : {"Scene01DefGroup01", "Scene01TimeGhost", "Scene02TimeGhost"}) {
            Bind(group, Controllable, 1);
            BLScript::ActivateDeadGroup(group);
        }
        break;
    case 2:
        Ghost(32000.0f, 400.0f, 42300.0f);
        break;
    case 3:
        Ghost(29700.0f, 400.0f, 41880.0f);
        break;
    case 4:
        Ghost(42913.0f, 400.0f, 8119.0f);
        break;
    case 5:
        Ghost(25290.0f, 400.0f, 12220.0f);
        // Stays a separate, locked group until OnTimer case 6 merges it into the main force.
        Bind("HelpGroup01", Locked, 0);
        AttackMove("HelpGroup01", 27690.0f, 400.0f, 12850.0f);
        Timer("AddHelp01");
        break;
    case 6:
        Ghost(42742.0f, 400.0f, 15430.0f);
        break;
    case 7:
        Line("Level08Msg11", IvanPortrait);
        Timer("ObjTwoGreatQorr");
        break;
    default:
        break;
    }
}

void BLMission07::OnDeadGroup(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        Lose();
        break;
    case 2:
        AttackMove("Bridge01Def", 23600.0f, 500.0f, 39800.0f);
        break;
    case 3:
        // Once merged, these units count in the "MainRussian" totals that TopUp and the hero check
        // read, so surviving riflemen here can hold reinforcements back.
        for (const char* group :
             {"Scene01AttackGroup01", "Scene01AttackGroup02", "Scene01AfterGhost"})
            Join(m_pGroup1, m_pGroup2, "MainRussian", group);
        Timer("CycledAttack");
        break;
    case 4:
        // Kept from the story as it was written: this portal opens high above
        // the others.
        Ghost(12950.0f, 6360.0f, 13900.0f);
        Bind("Scene01AfterGhost", Controllable, 0);
        AttackMove("Scene01AfterGhost", 16800.0f, 400.0f, 15108.0f);
        break;
    case 5:
        Line("Level08Msg06", SecondSpecial);
        // The loss waits for the timed event, so play goes on after the line; case 1 ends the
        // match directly.
        Timer("Lose");
        break;
    case 6:
        Ghost(58580.0f, 400.0f, 44800.0f);
        break;
    case 7:
        Line("Level08Msg12", SecondSpecial);
        // If the objective has not been given yet, m_nObj4 is -1 and this does nothing; the flag
        // set next lets OnTimer case 12 complete it. The same flag lets Victory start comparing
        // held control points with the total.
        Done(m_nObj4);
        b_QorrDef = true;
        break;
    default:
        break;
    }
}

void BLMission07::OnTimer(int function) {
    using namespace CampaignSteps;
    switch (function) {
    case 1:
        BLScript::ActivateAction("BTR1move", 0);
        BLScript::ActivateAction("BTR2move", 0);
        Timer("UnloadFromTransport");
        Bind("FirstAttack", Locked, 1);
        AttackMove("FirstAttack", 19950.0f, 462.0f, 53020.0f);
        Line("Level08Msg01", FirstSpecial);
        Timer("Message01");
        break;
    case 2:
        BLScript::DeactivateAction("BTR1move");
        BLScript::DeactivateAction("BTR2move");
        BLScript::GroupUnloadTransports("BTR1");
        BLScript::GroupUnloadTransports("BTR2");
        // Unloading comes first, then the merge; the watcher and the hero check below read
        // "MainRussian", which may lack the landed units, Ivan included, until both joins are
        // done.
        Join(m_pGroup1, m_pGroup2, "MainRussian", "BTR1");
        Join(m_pGroup1, m_pGroup2, "MainRussian", "BTR2");
        Bind("MainRussian", Controllable, 0);
        BLScript::ActivateDeadGroup("MainRussian");
        BLScript::ActivateEvent("Scene01");
        m_bHeroEnable = true;
        Line("Level08Msg08", FirstSpecial);
        m_nObj1 = ObjectiveWith("Level08Task01", "Level08Msg03", true);
        MarkControlPoints(m_nObj1);
        m_nObjPt1 = ObjectiveWith("Level08TaskPt1", "Level08TaskPt1", true);
        Mark(m_nObjPt1, 15697.0f, 800.0f, 15886.0f);
        Timer("Message02");
        // Arms TopUp from the next Update, so it must follow the joins. With 3 riflemen, 1 angel
        // and 4 snipers, TopUp adds 5 - 3 = 2 riflemen and 4 angels, but no snipers.
        m_bShowTimer = true;
        Timer("ThirdObjective");
        for (const char* trap : {"Trap01", "Trap02", "Trap03", "Trap04", "Trap05"})
            BLScript::ActivateEvent(trap);
        break;
    case 3:
        Timer("Lose");
        break;
    case 4:
        Win();
        break;
    case 5:
        Lose();
        break;
    case 6:
        // The help joins the group of the last join: "MainRussian" once the
        // force has landed.
        m_pGroup1 = g_pBLAI ? g_pBLAI->FindGroup("HelpGroup01") : nullptr;
        // CycledWaves also joins a Chinese group, but its Russian join comes last and leaves
        // m_pGroup2 on "MainRussian". Swapping the two would send this help to the Chinese side.
        BLScript::AddGroupToGroup(m_pGroup2, m_pGroup1, true);
        break;
    case 7:
        CycledWaves();
        break;
    case 9:
        Line("Level08Msg07", IvanPortrait);
        break;
    case 10:
        Line("Level08Msg02", SecondSpecial);
        // ControlPointStages restarts this same event by name on each of the first four captures
        // and only stops it on the fifth.
        Timer("FirstObjective");
        break;
    case 11:
        Line("Level08Msg09", SecondSpecial);
        Timer("Victory");
        break;
    case 12:
        Line("Level08Msg10", SecondSpecial);
        m_nObj4 = ObjectiveWith("Level08Task04", "Level08Msg15", true);
        // Found and destroyed before the task came: it is done at once.
        if (b_QorrDef)
            Done(m_nObj4);
        break;
    default:
        break;
    }
}
