// The generic missions of the maps played side against side: the versus maps
// "level60" to "level63", every network game ("level99") and every skirmish.
// Each map's mission file holds the groups "Main_Russian" and "Main_Chinese"
// and the dead-group watchers "DG_chi_base" (Function 1) and "DG_rus_base"
// (Function 2); a match ends when one base is gone.
#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission60.h"
#include "Missions/BL_Mission61.h"
#include "Missions/BL_Mission62.h"
#include "Missions/BL_Mission63.h"
#include "Missions/BL_Mission99.h"
#include "Missions/BL_SkirmishMission.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Model/BL_Unit.h"

namespace {

constexpr int Controllable = 1;
constexpr int VersusMinerals = 3000;
constexpr int NetworkMinerals = 5000;
constexpr int MessageCameraLookAt = 138;
constexpr int RussianCC = 18, ChineseCC = 43;

int HumansPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_iHumansPlayerNumber : -1;
}

int DemonsPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_iDemonsPlayerNumber : -1;
}

bool LocalSideZero() {
    return g_pNetState && g_pNetState->IsLocalSideZero();
}

BLBrain* ComputerBrain() {
    if (!g_pBLGameProcess)
        return nullptr;
    for (auto& player : g_pBLGameProcess->m_Players)
        if (player && player->m_iNumber == 1)
            return player->m_pBrain.get();
    return nullptr;
}

// Steps 1 to 6 of the versus and skirmish set-up; the skirmish's preset
// comes right after the brain is switched on.
void VersusSetUp(int demonsMinerals, bool skirmish = false) {
    BLScript::ChangeMinerals(VersusMinerals, HumansPlayer());
    BLScript::ChangeMinerals(demonsMinerals, DemonsPlayer());
    if (LocalSideZero()) {
        BLPlayer::GetGroup("Main_Russian", 1, Controllable);
        BLPlayer::GetGroup("Main_Chinese", 0, Controllable);
    } else {
        BLPlayer::GetGroup("Main_Russian", 0, Controllable);
        BLPlayer::GetGroup("Main_Chinese", 1, Controllable);
    }
    if (BLBrain* brain = ComputerBrain()) {
        brain->SetEnable(false); // a fresh start, not a restored one
        // A skirmish's computer player fires its abilities sooner.
        if (skirmish)
            brain->m_spec_ability_props = BLBrain::SpecAbilityPresets[1];
    }
    BLPlayer::SetMainGroup("Main_Russian", HumansPlayer());
    BLPlayer::SetMainGroup("Main_Chinese", DemonsPlayer());
    BLScript::ActivateDeadGroup("DG_chi_base");
    BLScript::ActivateDeadGroup("DG_rus_base");
    BLScript::CameraToCommandCenter(0);
}

// 1: the demons' base is gone, 2: the humans'.
void VersusEnd(BLMission& mission, int function) {
    if (function == 1)
        mission.Win();
    else if (function == 2)
        mission.Lose();
}

} // namespace

void BLMission60::Init() {
    VersusSetUp(DemonsMinerals);
}
void BLMission60::OnDeadGroup(int function) {
    VersusEnd(*this, function);
}
void BLMission61::Init() {
    VersusSetUp(DemonsMinerals);
}
void BLMission61::OnDeadGroup(int function) {
    VersusEnd(*this, function);
}
void BLMission62::Init() {
    VersusSetUp(DemonsMinerals);
}
void BLMission62::OnDeadGroup(int function) {
    VersusEnd(*this, function);
}
void BLMission63::Init() {
    VersusSetUp(DemonsMinerals);
}
void BLMission63::OnDeadGroup(int function) {
    VersusEnd(*this, function);
}

// ---- Skirmish ----

BLSkirmishMission::BLSkirmishMission() {
    RegisterVar("m_fBrainDonationTimeRemain", &m_fBrainDonationTimeRemain);
}

void BLSkirmishMission::Init() {
    VersusSetUp(VersusMinerals, true);
}

void BLSkirmishMission::Update() {
    m_fBrainDonationTimeRemain -= g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    if (m_fBrainDonationTimeRemain > 0.0f)
        return;
    m_fBrainDonationTimeRemain += DonationInterval;
    BLScript::ChangeMinerals(Donation, 1);
}

void BLSkirmishMission::OnDeadGroup(int function) {
    const bool demonsLocal = LocalSideZero();
    if (function == 1) {
        if (demonsLocal)
            Lose();
        else
            Win();
    } else if (function == 2) {
        if (demonsLocal)
            Win();
        else
            Lose();
    }
}

// ---- Network ----

void BLMission99::Init() {
    BLPlayer::SetMainGroup("Main_Russian", HumansPlayer());
    BLPlayer::SetMainGroup("Main_Chinese", DemonsPlayer());
    BLPlayer::GetGroup("Main_Chinese", DemonsPlayer(), Controllable);
    BLPlayer::GetGroup("Main_Russian", HumansPlayer(), Controllable);
    BLScript::ChangeMinerals(NetworkMinerals, 0);
    BLScript::ActivateDeadGroup("DG_chi_base");
    BLScript::ActivateDeadGroup("DG_rus_base");
    BLScript::CameraToCommandCenter(0);
    if (!g_pNetState || g_pNetState->BLNetMode != 1)
        return;
    // The joining player's camera starts on its own command centre: one of
    // the side the host does not play (the host plays the humans unless it
    // chose the demons).
    const BLPlayer* host = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    const int clientSide = host && host->m_iCombatSide == 1 ? 0 : 1;
    const BLUnit* centre = nullptr;
    for (const BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit->enCombatSide == clientSide &&
            (unit->m_iUnitType == RussianCC || unit->m_iUnitType == ChineseCC))
            centre = unit;
    if (!centre)
        return;
    if (BitStream* stream =
            BLNetBeginMessage(MessageCameraLookAt, BLNetPacketPools::PoolReliable)) {
        const D3DXVECTOR3 at = const_cast<BLUnit*>(centre)->GetPosition();
        stream->Write(at.x);
        stream->Write(at.y);
        stream->Write(at.z);
    }
}

void BLMission99::Update() {
    if (!g_pBLAI || g_pBLAI->m_iFrameCounter % CheckEvery != 0 || !g_pUnitRoster ||
        !g_pBLGameProcess)
        return;
    // Each machine looks at its own player's buildings only: the side that
    // lost them loses here, and its defeat message makes the peer win.
    const BLPlayer* local = g_pBLGameProcess->m_pLocalPlayer;
    if (!local)
        return;
    for (const BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit->m_iPlayer == local->m_iNumber && unit->m_bAlive &&
            unit->GetOwnership() == BLOwnership::LocalCounted &&
            unit->m_iUnitKind == BLUnitKind::Building) // a bunker does not count
            return;
    Lose();
}
