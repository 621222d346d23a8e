#include "App/Shell/BL_NetTestSteps.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "App/Base/BL_NetBaseObject.h"
#include "App/Base/BL_UnitRoster.h"
#include "App/Shell/BL_TestScript.h"
#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Units/Model/BL_Unit.h"

namespace BLNetTestSteps {

namespace {

constexpr int Building = 3;
constexpr int Infantry = 1, Vehicle = 2;

Logger_t& Log() {
    return BL_Util::GetMainLog();
}

const BLPlayer* LocalPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

// Live units of the local player of the given kinds, in the unit list's order.
std::vector<BLUnit*> OwnUnits(std::initializer_list<int> kinds) {
    std::vector<BLUnit*> found;
    const BLPlayer* local = LocalPlayer();
    if (!local || !g_pUnitRoster)
        return found;
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        if (!unit || unit->m_iPlayer != local->m_iNumber || !unit->IsTargetable() ||
            unit->m_bMarkedForDeletion || unit->m_bImmortal)
            continue;
        for (const int kind : kinds)
            if (ToInt(unit->m_iUnitKind) == kind)
                found.push_back(unit);
    }
    return found;
}

// A hit larger than the unit's health, taken as any other hit is.
void DeadlyHit(BLUnit* unit) {
    unit->TakeDamage(nullptr, unit->m_fHealth + unit->m_fMaxHealth + 1.0f, 0);
}

bool NetRunning(const std::string&, int) {
    const bool running =
        g_pBLNetServer ? g_pBLNetServer->GetState() == BLNetServer::RunningState
                       : g_pBLNetClient && g_pBLNetClient->GetState() == BLNetClient::RunningState;
    if (running)
        Log().Message("Net test: the match runs the mission \"%s\"",
                      g_pBLMission ? g_pBLMission->GetName().c_str() : "");
    return running;
}

bool Kill(const std::string& path, int) {
    // Heroes and the like end the match when they die: an ordinary unit only.
    for (BLUnit* unit : OwnUnits({Infantry, Vehicle})) {
        if (unit->m_bIsImportant || unit->m_bInTransport ||
            unit->GetOwnership() != BLOwnership::LocalCounted)
            continue;
        const std::uint32_t id = unit->GetNetId();
        Log().Message("Net test: unit %d (%s, network id: %u) takes a deadly hit", unit->m_nLoadId,
                      unit->GetTypeName(), id);
        // Written whole under another name first: the other program polls for it.
        if (!path.empty()) {
            std::ofstream(path + ".part", std::ios::trunc) << id << '\n';
            std::rename((path + ".part").c_str(), path.c_str());
        }
        DeadlyHit(unit);
        return true;
    }
    Log().Error("Net test: the local player has no unit to kill");
    return true;
}

bool Gone(const std::string& path, int frame) {
    std::uint32_t id = BLNetBaseObject::NoNetId;
    std::ifstream(path) >> id;
    if (id == BLNetBaseObject::NoNetId)
        return false; // the other machine has not written it yet
    if (BLNetBaseObject::FindByNetId(id))
        return false;
    Log().Message("Net test: network id %u is free here (after %d frames)", id, frame);
    return true;
}

bool Raze(const std::string&, int) {
    const std::vector<BLUnit*> buildings = OwnUnits({Building});
    Log().Message("Net test: %zu buildings of the local player take a deadly hit",
                  buildings.size());
    for (BLUnit* unit : buildings)
        DeadlyHit(unit);
    return true;
}

bool MatchOver(const std::string&, int) {
    return g_pBLGameProcess && g_pBLGameProcess->m_bGameOver;
}

} // namespace

void Register() {
    BLTestScript::Add("netrunning", NetRunning);
    BLTestScript::Add("kill", Kill);
    BLTestScript::Add("gone", Gone);
    BLTestScript::Add("raze", Raze);
    BLTestScript::Add("matchover", MatchOver);
}

} // namespace BLNetTestSteps
