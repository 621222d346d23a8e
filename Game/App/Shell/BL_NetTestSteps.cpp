#include "App/Shell/BL_NetTestSteps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "App/Shell/BL_TestScript.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "Units/Model/BL_AllUnits.h"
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

// Whole numbers from the step's argument; false unless there are exactly
// that many, each in 0..limit.
bool ReadNumbers(const std::string& argument, std::vector<int>& numbers, std::size_t count,
                 int limit) {
    std::istringstream in(argument);
    numbers.clear();
    long value = 0;
    while (in >> value) {
        if (value < 0 || value > limit)
            return false;
        numbers.push_back(static_cast<int>(value));
    }
    return in.eof() && numbers.size() == count;
}

bool Stall(const std::string& argument, int) {
    std::vector<int> seconds;
    if (!ReadNumbers(argument, seconds, 1, 600)) {
        Log().Error("Net test: stall takes seconds, not \"%s\"", argument.c_str());
        return true;
    }
    // The whole frame stands still, the endpoint's update with it, as in a
    // level that loads this long.
    Log().Message("Net test: stalling %d s", seconds[0]);
    std::this_thread::sleep_for(std::chrono::seconds(seconds[0]));
    Log().Message("Net test: stalled %d s", seconds[0]);
    return true;
}

bool Slow(const std::string& argument, int frame) {
    std::vector<int> numbers; // frames, milliseconds
    if (!ReadNumbers(argument, numbers, 2, 100000)) {
        Log().Error("Net test: slow takes frames and milliseconds, not \"%s\"", argument.c_str());
        return true;
    }
    if (frame == 0)
        Log().Message("Net test: %d slow frames of %d ms", numbers[0], numbers[1]);
    if (frame >= numbers[0])
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(numbers[1]));
    return false;
}

// The units an order sent, by network id, and where each stood then.
std::vector<std::pair<std::uint32_t, D3DXVECTOR3>> g_Ordered;

// True once one of the ordered units has left its place.
bool OrderedSetOff() {
    for (const auto& [id, from] : g_Ordered) {
        const auto* unit = dynamic_cast<BLUnit*>(BLNetBaseObject::FindByNetId(id));
        if (unit && (unit->GetPosition() != from || unit->m_iUnitState == BLUnitState::Move))
            return true;
    }
    return false;
}

bool Order(const std::string& argument, int frame) {
    // Paths come from the path finder some frames later: the step lasts
    // until the units set off, so that a later "settled" sees them move.
    constexpr int SetOffFrames = 2000;
    if (frame > 0) {
        if (OrderedSetOff())
            return true;
        if (frame < SetOffFrames)
            return false;
        Log().Error("Net test: the ordered units did not set off in %d frames", SetOffFrames);
        return true;
    }
    std::istringstream in(argument);
    float dx = 0.0f, dz = 0.0f;
    if (!(in >> dx >> dz) || !std::isfinite(dx) || !std::isfinite(dz)) {
        Log().Error("Net test: order takes two distances, not \"%s\"", argument.c_str());
        return true;
    }
    std::vector<BLUnit*> units;
    g_Ordered.clear();
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    for (BLUnit* unit : OwnUnits({Infantry, Vehicle})) {
        if (unit->m_bInTransport || unit->GetOwnership() != BLOwnership::LocalCounted)
            continue;
        units.push_back(unit);
        g_Ordered.emplace_back(unit->GetNetId(), unit->GetPosition());
        centre += unit->GetPosition();
    }
    if (units.empty() || !g_pBLAI) {
        Log().Error("Net test: the local player has no unit to order");
        return true;
    }
    centre /= static_cast<float>(units.size());
    const D3DXVECTOR3 target = centre + D3DXVECTOR3(dx, 0.0f, dz);
    // As a right click on the ground sends the selection.
    g_pBLAI->SendUnits(0, units, target, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    Log().Message("Net test: %zu units ordered to %.1f %.1f", units.size(),
                  static_cast<double>(target.x), static_cast<double>(target.z));
    return false;
}

// One line a unit with a network id: id, type, player (0 this machine's),
// position, health and state; in the order of the ids.
std::map<std::uint32_t, std::string> UnitLines() {
    std::map<std::uint32_t, std::string> lines;
    if (!g_pUnitRoster)
        return lines;
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        if (!unit)
            continue;
        const std::uint32_t id = unit->GetNetId();
        if (id == BLNetBaseObject::NoNetId)
            continue;
        std::string state = BLAllUnits::GetStateName(unit->m_iUnitState);
        if (state.empty())
            state = std::to_string(ToInt(unit->m_iUnitState));
        const D3DXVECTOR3 at = unit->GetPosition();
        char line[256];
        std::snprintf(line, sizeof line, "%u %d %d %.1f %.1f %.1f %.1f %s", id, unit->m_iUnitType,
                      unit->m_iPlayer, static_cast<double>(at.x), static_cast<double>(at.y),
                      static_cast<double>(at.z), static_cast<double>(unit->m_fHealth),
                      state.c_str());
        lines[id] = line;
    }
    return lines;
}

// The positions and states of every unit, to see the world stand still.
std::string Motion() {
    std::string motion;
    for (const auto& [id, line] : UnitLines())
        motion += line + "\n";
    return motion;
}

std::string g_LastMotion;
int g_nStillFrames = 0;

bool Settled(const std::string& argument, int frame) {
    std::vector<int> frames;
    if (!ReadNumbers(argument, frames, 1, 100000)) {
        Log().Error("Net test: settled takes frames, not \"%s\"", argument.c_str());
        return true;
    }
    const std::string motion = Motion();
    if (frame == 0 || motion != g_LastMotion) {
        g_LastMotion = motion;
        g_nStillFrames = 0;
        return false;
    }
    if (++g_nStillFrames < frames[0])
        return false;
    Log().Message("Net test: no unit moved for %d frames (after %d)", frames[0], frame);
    return true;
}

// Everything this program sent is in the peer's hands: no message waits in
// the frame's pools, and the connection has all of them acknowledged. The
// peer's next update then takes them; a test holding both programs waits for
// this on each before it reads their states.
bool Delivered(const std::string&, int) {
    BLNetPacketPools* pools = nullptr;
    const RakPeerInterface* peer = nullptr;
    if (g_pBLNetServer) {
        pools = g_pBLNetServer;
        peer = g_pBLNetServer->m_pPeer;
    } else if (g_pBLNetClient) {
        pools = g_pBLNetClient;
        peer = g_pBLNetClient->m_pPeer;
    }
    if (!pools || !peer || !pools->HasRemotePeer())
        return true; // no connection: nothing can arrive
    for (const auto pool : {BLNetPacketPools::ReliableFrame, BLNetPacketPools::UnreliableFrame,
                            BLNetPacketPools::ImmediatePacket})
        if (pools->UsedCount(pool) > 0)
            return false;
    return peer->IsEverythingAcknowledged();
}

bool Units(const std::string& path, int) {
    const std::map<std::uint32_t, std::string> lines = UnitLines();
    {
        std::ofstream out(path + ".part", std::ios::trunc);
        for (const auto& [id, line] : lines)
            out << line << '\n';
    }
    // Whole under another name first: the other program polls for it.
    std::rename((path + ".part").c_str(), path.c_str());
    Log().Message("Net test: %zu units written to %s", lines.size(), path.c_str());
    return true;
}

// A unit line of a file written by Units.
struct UnitRecord {
    std::uint32_t Id = 0;
    int Type = 0, Player = 0;
    float X = 0, Y = 0, Z = 0, Health = 0;
    std::string State;
};

void ReadUnits(const std::string& text, std::map<std::uint32_t, UnitRecord>& units,
               std::map<std::uint32_t, std::string>& lines) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        UnitRecord unit;
        if (!(fields >> unit.Id >> unit.Type >> unit.Player >> unit.X >> unit.Y >> unit.Z >>
              unit.Health >> unit.State))
            continue;
        units[unit.Id] = unit;
        lines[unit.Id] = line;
    }
}

// The first way two unit lists differ, or empty. Each machine's own player
// is its player 0: a unit of player 0 there is one of player 1 here.
std::string FirstDifference(const std::map<std::uint32_t, UnitRecord>& mine,
                            const std::map<std::uint32_t, std::string>& mineLines,
                            const std::map<std::uint32_t, UnitRecord>& theirs,
                            const std::map<std::uint32_t, std::string>& theirLines) {
    constexpr float Near = 1.0f; // world units: a position sent packed comes back this close
    auto a = mine.begin();
    auto b = theirs.begin();
    while (a != mine.end() || b != theirs.end()) {
        if (b == theirs.end() || (a != mine.end() && a->first < b->first))
            return "unit " + std::to_string(a->first) + " only here: " + mineLines.at(a->first);
        if (a == mine.end() || b->first < a->first)
            return "unit " + std::to_string(b->first) + " only there: " + theirLines.at(b->first);
        const UnitRecord& x = a->second;
        const UnitRecord& y = b->second;
        const int theirPlayer = y.Player == 0 || y.Player == 1 ? 1 - y.Player : y.Player;
        const char* what = nullptr;
        if (x.Type != y.Type)
            what = "type";
        else if (x.Player != theirPlayer)
            what = "player";
        else if (std::fabs(x.X - y.X) > Near || std::fabs(x.Y - y.Y) > Near ||
                 std::fabs(x.Z - y.Z) > Near)
            what = "position";
        else if (std::fabs(x.Health - y.Health) > 0.05f)
            what = "health";
        else if (x.State != y.State)
            what = "state";
        if (what)
            return "unit " + std::to_string(a->first) + " " + what + ": here " +
                   mineLines.at(a->first) + ", there " + theirLines.at(b->first);
        ++a;
        ++b;
    }
    return {};
}

bool SameUnits(const std::string& argument, int) {
    std::istringstream in(argument);
    std::string minePath, theirPath;
    if (!(in >> minePath >> theirPath)) {
        Log().Error("Net test: sameunits takes two files, not \"%s\"", argument.c_str());
        return true;
    }
    std::ifstream mine(minePath), theirs(theirPath);
    if (!mine || !theirs)
        return false; // the other machine has not written its list yet
    std::ostringstream mineText, theirText;
    mineText << mine.rdbuf();
    theirText << theirs.rdbuf();
    const std::string mineList = mineText.str();
    const std::string difference = CompareUnitLists(mineList, theirText.str());
    if (difference.empty())
        Log().Message("Net test: the unit lists agree (%zu units)",
                      static_cast<std::size_t>(std::count(mineList.begin(), mineList.end(), '\n')));
    else
        Log().Error("Net test: the unit lists differ, first at %s", difference.c_str());
    return true;
}

} // namespace

std::string CompareUnitLists(const std::string& mine, const std::string& theirs) {
    std::map<std::uint32_t, UnitRecord> mineUnits, theirUnits;
    std::map<std::uint32_t, std::string> mineLines, theirLines;
    ReadUnits(mine, mineUnits, mineLines);
    ReadUnits(theirs, theirUnits, theirLines);
    return FirstDifference(mineUnits, mineLines, theirUnits, theirLines);
}

void Register() {
    BLTestScript::Add("netrunning", NetRunning);
    BLTestScript::Add("kill", Kill);
    BLTestScript::Add("gone", Gone);
    BLTestScript::Add("raze", Raze);
    BLTestScript::Add("matchover", MatchOver);
    BLTestScript::Add("stall", Stall);
    BLTestScript::Add("slow", Slow);
    BLTestScript::Add("order", Order);
    BLTestScript::Add("settled", Settled);
    BLTestScript::Add("delivered", Delivered);
    BLTestScript::Add("units", Units);
    BLTestScript::Add("sameunits", SameUnits);
}

} // namespace BLNetTestSteps
